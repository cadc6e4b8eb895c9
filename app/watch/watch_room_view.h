#pragma once

// What the room's screens show of a room map: its code, the host flag, the member tiles, the
// chat lines and the head count. The player hands over its room on every redraw; the view
// tells its screens only when something they show has changed, so a poll that moved the host's
// position alone leaves the member strip and the chat (and where the chat is scrolled) as they
// are.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class AdvWatchRoomView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap room WRITE setRoom READ room NOTIFY roomChanged)
    Q_PROPERTY(bool inRoom READ inRoom NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(bool owner READ owner NOTIFY changed)
    // One per member in the room's order: {"name", "initial"}.
    Q_PROPERTY(QVariantList members READ members NOTIFY changed)
    // One per chat message, the newest first (the chat is laid out from the bottom up):
    // {"name", "content"}.
    Q_PROPERTY(QVariantList messages READ messages NOTIFY changed)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY changed)

public:
    explicit AdvWatchRoomView(QObject *parent = nullptr) : QObject(parent) { }

    QVariantMap room() const { return m_room; }
    void setRoom(const QVariantMap &room);

    bool inRoom() const { return m_inRoom; }
    QString code() const { return m_code; }
    bool owner() const { return m_owner; }
    QVariantList members() const { return m_members; }
    QVariantList messages() const { return m_messages; }
    int memberCount() const { return m_memberCount; }

signals:
    void roomChanged();
    void changed();

private:
    QVariantMap m_room;
    bool m_inRoom = false;
    QString m_code;
    bool m_owner = false;
    QVariantList m_members;
    QVariantList m_messages;
    int m_memberCount = 1;
};
