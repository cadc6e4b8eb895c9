/*
 * Reads a room map afresh on each call and keeps no state. Members and messages pass through one
 * filter that drops entries that are not maps, so the per-member readers get maps. Names and the
 * identifier set both rest on the same identifier reader.
 */
#include "watch/watch_room.h"

#include "watch/watch_texts.h"

#include <cstdlib>

namespace watch {

namespace {

constexpr qint64 kInStepSeconds = 2;

QList<Json> mapsUnder(const Json &room, std::string_view key)
{
    QList<Json> maps;
    const Json &list = json::at(room, key);
    if (!list.is_array())
        return maps;
    for (const Json &entry : list) {
        if (entry.is_object())
            maps.append(entry);
    }
    return maps;
}

} // namespace

QList<Json> watchMembers(const Json &room)
{
    return mapsUnder(room, "members");
}

QList<Json> watchMessages(const Json &room)
{
    return mapsUnder(room, "messages");
}

qint64 watchMemberId(const Json &member)
{
    return json::integer(json::either(member, "user_id", "id"), 0);
}

QString watchMemberName(const Json &member)
{
    // A field holding the text "null" is skipped like an empty one: nick_name "null", username ""
    // and name "Li" give "Li".
    for (const char *key : { "nick_name", "username", "name" }) {
        const QString name = json::trimmedText(json::at(member, key));
        if (!name.isEmpty() && name != u"null")
            return name;
    }
    const qint64 id = watchMemberId(member);
    return id >= 1 ? texts::kMemberFallback + QString::number(id) : texts::kMemberFallback;
}

QString watchMemberInitial(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // An emoji such as U+1F600 takes two UTF-16 units; cutting after one would leave half a pair.
    const int length = name.size() > 1 && name.at(0).isHighSurrogate() ? 2 : 1;
    return name.left(length);
}

QSet<qint64> watchMemberIds(const Json &room)
{
    QSet<qint64> ids;
    for (const Json &member : watchMembers(room)) {
        const qint64 id = watchMemberId(member);
        // 0 stands for an unreadable identifier, so it must not enter the set.
        if (id > 0)
            ids.insert(id);
    }
    return ids;
}

QString watchRoomCode(const Json &room)
{
    return json::trimmedText(json::at(room, "room_code"));
}

bool watchIsOwner(const Json &room)
{
    const Json &owner = json::at(room, "is_owner");
    return owner.is_boolean() && owner.get<bool>();
}

bool watchIsPlaying(const Json &room)
{
    const Json &playing = json::at(room, "is_playing");
    return playing.is_boolean() && playing.get<bool>();
}

bool watchRoomClosed(const Json &room)
{
    // A null status is no status, as everywhere the backend's values are read.
    const Json &status = json::at(room, "status");
    return !status.is_null() && json::text(status) != u"active";
}

int watchMemberCount(const Json &room)
{
    const Json &members = json::at(room, "members");
    // Counts raw entries, so it can exceed the length of watchMembers; an empty list gives 0, not
    // 1.
    return members.is_array() ? int(members.size()) : 1;
}

bool watchNeedsSeek(qint64 ownSeconds, qint64 hostSeconds)
{
    // 10 against 12 stays put, 10 against 13 seeks.
    return std::llabs(ownSeconds - hostSeconds) > kInStepSeconds;
}

} // namespace watch
