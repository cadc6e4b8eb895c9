/*
 * Turns a room map into the values the screens bind to. An identical map ends the work at once;
 * otherwise the display values are derived into locals and compared with the stored ones. They are
 * replaced together, before the one signal that announces them.
 */
#include "watch/watch_room_view.h"

#include "backend/json_variant.h"
#include "watch/watch_room.h"

#include <utility>

void AdvWatchRoomView::setRoom(const QVariantMap &room)
{
    if (room == m_room)
        return;
    m_room = room;
    // Sent before the derived values are updated, so a directly connected handler still reads the
    // previous code, members and count.
    emit roomChanged();

    const Json map = json::fromVariant(room);
    QVariantList members;
    for (const Json &member : watch::watchMembers(map)) {
        const QString name = watch::watchMemberName(member);
        members.append(QVariantMap { { QStringLiteral("name"), name },
            { QStringLiteral("initial"), watch::watchMemberInitial(name) } });
    }
    QVariantList messages;
    const QList<Json> chat = watch::watchMessages(map);
    for (auto it = chat.crbegin(); it != chat.crend(); ++it) {
        messages.append(QVariantMap { { QStringLiteral("name"), watch::watchMemberName(*it) },
            { QStringLiteral("content"), json::text(json::at(*it, "content")) } });
    }
    // An empty map means no room; the count is then 1.
    const bool inRoom = !room.isEmpty();
    const QString code = watch::watchRoomCode(map);
    const bool owner = watch::watchIsOwner(map);
    const int count = watch::watchMemberCount(map);
    if (inRoom == m_inRoom && code == m_code && owner == m_owner && members == m_members
        && messages == m_messages && count == m_memberCount)
        return;
    m_inRoom = inRoom;
    m_code = code;
    m_owner = owner;
    m_members = std::move(members);
    m_messages = std::move(messages);
    m_memberCount = count;
    emit changed();
}
