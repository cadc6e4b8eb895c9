#pragma once

// The rules of a watch-together room as the backend hands it over: a room map with its members
// and chat, read loosely (identifiers and positions may come as numbers or as text). Pure
// functions; the player keeps the room and does the talking.

#include "core/json.h"

#include <QList>
#include <QSet>
#include <QString>

namespace watch {

// The map elements of the room's "members" (of "messages"), in the backend's order; empty when
// the value is not a list.
QList<Json> watchMembers(const Json &room);
QList<Json> watchMessages(const Json &room);

// "user_id", else "id", read as an integer; 0 when absent or not an integer.
qint64 watchMemberId(const Json &member);

// The first of "nick_name", "username" and "name" that, as trimmed text, is neither empty nor
// "null"; else "用户" followed by the identifier when it is 1 or more; else "用户".
QString watchMemberName(const Json &member);

// The first character of a name (a whole code point, so an emoji stays whole).
QString watchMemberInitial(const QString &name);

// The identifiers above 0 of the room's members.
QSet<qint64> watchMemberIds(const Json &room);

// The room's "room_code" as trimmed text.
QString watchRoomCode(const Json &room);

// Whether the requesting user hosts the room: "is_owner" is the boolean true, nothing else.
bool watchIsOwner(const Json &room);

// Whether the host plays: "is_playing" is the boolean true.
bool watchIsPlaying(const Json &room);

// A room whose "status" is there and is not "active" was closed; no status counts as active.
bool watchRoomClosed(const Json &room);

// How many people the badge counts: the length of "members" when it is a list, else 1.
int watchMemberCount(const Json &room);

// Whether a member at `ownSeconds` is far enough from the host's `hostSeconds` to seek: more
// than 2 seconds either way. Closer than that the two are in step, and a seek would only make
// the member's picture jump.
bool watchNeedsSeek(qint64 ownSeconds, qint64 hostSeconds);

} // namespace watch
