#pragma once

// The watch-together dialog's answer and the dialog's own state. The dialog holds the two inputs
// (the code, filled with a suggested code when it opens, and the password) and turns them into
// a request as they were typed; whether a code names a room is the backend's to judge.

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// What the viewer chose in the dialog. Immutable once made.
struct AdvWatchRequest {
    Q_GADGET
    QML_VALUE_TYPE(advWatchRequest)
    Q_PROPERTY(bool create MEMBER create CONSTANT)
    Q_PROPERTY(bool leave MEMBER leave CONSTANT)
    Q_PROPERTY(QString roomCode MEMBER roomCode CONSTANT)
    Q_PROPERTY(QString password MEMBER password CONSTANT)

public:
    bool create = false;
    bool leave = false;
    QString roomCode; // as typed; empty for create and leave
    QString password; // as typed; empty for leave

    bool operator==(const AdvWatchRequest &) const = default;
};

class AdvWatchDialogState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString roomCode READ roomCode WRITE setRoomCode NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)

public:
    // The code field takes this many characters.
    static constexpr int kCodeLength = 8;

    explicit AdvWatchDialogState(QObject *parent = nullptr) : QObject(parent) { }

    QString roomCode() const { return m_roomCode; }
    void setRoomCode(const QString &code);
    QString password() const { return m_password; }
    void setPassword(const QString &password);

    // The dialog opens: the code field shows the suggested code.
    Q_INVOKABLE void open(const QString &suggestedCode);

    Q_INVOKABLE AdvWatchRequest createRequest() const;
    Q_INVOKABLE AdvWatchRequest joinRequest() const;
    Q_INVOKABLE AdvWatchRequest leaveRequest() const;

signals:
    void changed();

private:
    QString m_roomCode;
    QString m_password;
};
