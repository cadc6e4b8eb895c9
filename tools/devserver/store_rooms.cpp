// Watch-together rooms of the reference backend's store. The host's position is kept with the
// time it was reported, so that members polling later get the position the host has reached
// since, not a stale one that would make them seek back and forth.

#include "store.h"

#include "api.h"
#include "backend/crypto.h"
#include "secrets.h"

namespace devserver {

namespace {

// The error text in roomMessage() spells out 500, so a new limit has to be changed there too.
constexpr size_t kMaxMessageLength = 500;
constexpr int kChatLength = 100;

// Trims the input and lets through exactly eight ASCII digits: " 12345678 " becomes "12345678",
// while "1234567" or "1234 678" ends the request with 400. The room methods that take a code call
// this before they lock the database, so a malformed code costs no query. They must look up the
// returned value, not their raw argument.
std::string normalizedCode(const std::string &code)
{
    const std::string c = trimmed(code);
    if (c.size() != 8 || c.find_first_not_of("0123456789") != std::string::npos)
        fail(400, "房间码应为 8 位数字");
    return c;
}

std::string randomCode()
{
    const QByteArray bytes = crypto::randomBytes(4);
    std::uint32_t n = 0;
    // The cast to an unsigned byte matters where char is signed: a byte such as 0xFF would
    // otherwise widen to a negative number and set all the higher bits of n.
    for (char b : bytes)
        n = (n << 8) | std::uint8_t(b);
    // The offset keeps the result at eight digits without padding, from 10000000 to 99999999,
    // which is the shape normalizedCode() demands. For example n = 4294967295 leaves 64967295
    // after the modulo and gives 74967295.
    return std::to_string(10000000 + n % 90000000);
}

} // namespace

struct Store::RoomRow {
    std::int64_t id = 0;
    std::string code;
    std::int64_t ownerId = 0;
    // The progressSeconds inside this member is not filled by roomByCode(); the stored position is
    // in progressMs.
    RoomPlayback playback;
    std::int64_t progressMs = 0;
    // Wall-clock time at which progressMs was true. The two belong together: updating one without
    // the other shifts the position that roomJson() works out.
    std::int64_t syncedAtMs = 0;
    // Empty for a room that anyone with the code may join.
    std::optional<secrets::PasswordHash> password;
    // Either "active" or, once the host has left, "closed".
    std::string status;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

// Finds a room whatever its status, so callers must test for "active" themselves. It takes no
// lock; the callers here already hold the database mutex. The column numbers below follow the
// order of the SELECT list, so a column added in the middle shifts the ones after it.
std::optional<Store::RoomRow> Store::roomByCode(const std::string &code)
{
    auto row = m_db.prepare(
        "SELECT id, room_code, owner_id, vod_id, vod_name, episode_name, from_index, url_index, "
        "play_url, progress_ms, is_playing, synced_at_ms, password_salt, password_digest, "
        "password_iterations, status, created_at, updated_at FROM rooms WHERE room_code = ?1");
    row.bind(1, code);
    if (!row.step())
        return std::nullopt;
    RoomRow room;
    room.id = row.integer(0);
    room.code = row.text(1);
    room.ownerId = row.integer(2);
    room.playback.vodId = row.integer(3);
    room.playback.vodName = row.text(4);
    room.playback.episodeName = row.text(5);
    room.playback.fromIndex = row.integer(6);
    room.playback.urlIndex = row.integer(7);
    room.playback.playUrl = row.text(8);
    room.progressMs = row.integer(9);
    room.playback.playing = row.integer(10) != 0;
    room.syncedAtMs = row.integer(11);
    // createRoom() writes salt, digest and iterations together or leaves all three null, so
    // testing the digest alone is enough.
    if (!row.isNull(13))
        room.password = secrets::PasswordHash { row.blob(12), row.blob(13), int(row.integer(14)) };
    room.status = row.text(15);
    room.createdAt = row.integer(16);
    room.updatedAt = row.integer(17);
    return room;
}

Store::RoomRow Store::existingRoom(const std::string &code)
{
    auto room = roomByCode(code);
    if (!room)
        fail(404, "房间不存在，请检查房间码");
    // Relies on fail() not returning, since an empty optional must not be dereferenced.
    return std::move(*room);
}

bool Store::isMember(std::int64_t roomId, std::int64_t userId)
{
    auto row = m_db.prepare("SELECT 1 FROM room_members WHERE room_id = ?1 AND user_id = ?2");
    row.bind(1, roomId).bind(2, userId);
    return row.step();
}

// Builds the reply shared by the room methods. It queries members and chat itself, so the caller
// must hold the database mutex, and rows inserted just before the call show up even if the room
// was read earlier.
Json Store::roomJson(const RoomRow &room, std::int64_t requesterId, bool withChat)
{
    const bool active = room.status == "active";
    std::int64_t progressMs = room.progressMs;
    // Moves the position on by the time since the last sync. With 60000 ms reported and 4500 ms
    // passed, the result is 64500 ms, sent as 64 seconds. A paused or closed room keeps its stored
    // position, and the lower bound of 0 stops a clock set back from rewinding it.
    if (active && room.playback.playing)
        progressMs += std::max<std::int64_t>(0, nowMilliseconds() - room.syncedAtMs);

    Json out;
    out["room_code"] = room.code;
    out["status"] = room.status;
    // Requester 0 stands for nobody, as findRoom() passes it, and is never the owner.
    out["is_owner"] = requesterId != 0 && requesterId == room.ownerId;
    out["owner_id"] = room.ownerId;
    out["vod_id"] = room.playback.vodId;
    out["vod_name"] = room.playback.vodName;
    out["episode_name"] = room.playback.episodeName;
    out["from_index"] = room.playback.fromIndex;
    out["url_index"] = room.playback.urlIndex;
    out["play_url"] = room.playback.playUrl;
    out["progress_seconds"] = progressMs / 1000;
    out["is_playing"] = room.playback.playing;
    out["has_password"] = room.password.has_value();

    Json members = Json::array();
    auto rows = m_db.prepare(
        "SELECT u.id, u.nick_name, u.username FROM room_members m JOIN users u ON u.id = "
        "m.user_id WHERE m.room_id = ?1 ORDER BY m.joined_at, u.id");
    rows.bind(1, room.id);
    while (rows.step()) {
        members.push_back(Json { { "user_id", rows.integer(0) }, { "nick_name", rows.text(1) },
            { "username", rows.text(2) }, { "is_owner", rows.integer(0) == room.ownerId } });
    }
    // The count has to be taken before the array is moved away in the next statement.
    out["member_count"] = members.size();
    out["members"] = std::move(members);

    if (withChat) {
        Json messages = Json::array();
        // The inner query picks the newest kChatLength messages and the outer one puts them back
        // in ascending order. Of 250 messages a client gets the last 100, oldest first.
        auto chat = m_db.prepare(
            "SELECT id, user_id, nick_name, username, content, created_at FROM (SELECT m.id, "
            "m.user_id, u.nick_name, u.username, m.content, m.created_at FROM room_messages m "
            "JOIN users u ON u.id = m.user_id WHERE m.room_id = ?1 ORDER BY m.id DESC LIMIT ?2) "
            "ORDER BY id");
        chat.bind(1, room.id).bind(2, kChatLength);
        while (chat.step()) {
            messages.push_back(Json { { "id", chat.integer(0) }, { "user_id", chat.integer(1) },
                { "nick_name", chat.text(2) }, { "username", chat.text(3) },
                { "content", chat.text(4) }, { "created_at", chat.integer(5) } });
        }
        out["messages"] = std::move(messages);
    }
    out["created_at"] = room.createdAt;
    out["updated_at"] = room.updatedAt;
    return out;
}

// Creates the room and its host's membership in one transaction, so a room never appears without
// its host as a member. The mutex is held from the search for a code to the insert, which keeps
// another thread of this store from taking the same code in between.
Json Store::createRoom(const User &user, const RoomPlayback &playback, const std::string &password)
{
    std::optional<secrets::PasswordHash> hash;
    // Hashing is done before the lock is taken, so other requests need not wait for it. An empty
    // password means a room without one.
    if (!password.empty())
        hash = secrets::hashPassword(QByteArray::fromStdString(password));
    std::lock_guard lock(m_db.mutex());
    // Declared after the lock, so it is destroyed first, while the mutex is still held.
    Transaction tx(m_db);
    const std::int64_t nowMs = nowMilliseconds();
    std::string code;
    for (int attempt = 0; code.empty(); ++attempt) {
        // At most 50 candidates are tried. Closed rooms count as taken too, because roomByCode()
        // does not look at the status.
        if (attempt == 50)
            fail(503, "暂时无法分配房间码，请稍后再试");
        const std::string candidate = randomCode();
        if (!roomByCode(candidate))
            code = candidate;
    }
    auto insert = m_db.prepare(
        "INSERT INTO rooms (room_code, owner_id, vod_id, vod_name, episode_name, from_index, "
        "url_index, play_url, progress_ms, is_playing, synced_at_ms, password_salt, "
        "password_digest, password_iterations, status, created_at, updated_at) VALUES (?1, ?2, "
        "?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 'active', ?15, ?15)");
    insert.bind(1, code)
        .bind(2, user.id)
        .bind(3, playback.vodId)
        .bind(4, playback.vodName)
        .bind(5, playback.episodeName)
        .bind(6, playback.fromIndex)
        .bind(7, playback.urlIndex)
        .bind(8, playback.playUrl)
        .bind(9, playback.progressSeconds * 1000)
        .bind(10, playback.playing ? 1 : 0)
        .bind(11, nowMs);
    if (hash)
        insert.bindBlob(12, hash->salt).bindBlob(13, hash->digest).bind(14, hash->iterations);
    else
        insert.bindNull(12).bindNull(13).bindNull(14);
    insert.bind(15, nowSeconds()).run();
    // Must be read before the member insert, which can replace the last insert id.
    const std::int64_t roomId = m_db.lastInsertId();
    auto member = m_db.prepare(
        "INSERT INTO room_members (room_id, user_id, joined_at) VALUES (?1, ?2, ?3)");
    member.bind(1, roomId).bind(2, user.id).bind(3, nowMs).run();
    tx.commit();
    return roomJson(*roomByCode(code), user.id, true);
}

// Works in two locked stages with the password check between them. The first fetches the stored
// hash, the second adds the member. Someone who is already a member passes through the same checks
// again.
Json Store::joinRoom(const User &user, const std::string &code, const std::string &password)
{
    const std::string c = normalizedCode(code);
    std::optional<secrets::PasswordHash> stored;
    {
        std::lock_guard lock(m_db.mutex());
        const auto room = roomByCode(c);
        if (!room)
            fail(404, "房间不存在，请检查房间码");
        if (room->status != "active")
            fail(410, "房间已关闭");
        stored = room->password;
    }
    // The slow password check runs outside the lock.
    if (stored && !secrets::verifyPassword(QByteArray::fromStdString(password), *stored))
        fail(403, "房间密码错误");
    std::lock_guard lock(m_db.mutex());
    // The room is read again because its host may have closed it while the password was being
    // checked; the first result may be out of date.
    const auto room = roomByCode(c);
    if (!room || room->status != "active")
        fail(410, "房间已关闭");
    // Joining twice keeps the first row and its joined_at, so the member also keeps their place in
    // the list.
    auto member
        = m_db.prepare("INSERT INTO room_members (room_id, user_id, joined_at) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (room_id, user_id) DO NOTHING");
    member.bind(1, room->id).bind(2, user.id).bind(3, nowMilliseconds()).run();
    return roomJson(*room, user.id, true);
}

Json Store::roomState(const User &user, const std::string &code)
{
    const std::string c = normalizedCode(code);
    std::lock_guard lock(m_db.mutex());
    const RoomRow room = existingRoom(c);
    // Members of a closed room still learn that it closed.
    if (!isMember(room.id, user.id) && room.status == "active")
        fail(403, "你不在该房间中，请先加入房间");
    return roomJson(room, user.id, true);
}

// Stores the host's report together with the current time, the base from which roomJson() advances
// the position. vod_id and vod_name are not updated, so the room stays on the title it was created
// with.
Json Store::syncRoom(const User &user, const std::string &code, const RoomPlayback &playback)
{
    const std::string c = normalizedCode(code);
    std::lock_guard lock(m_db.mutex());
    const RoomRow room = existingRoom(c);
    if (room.ownerId != user.id)
        fail(403, "只有房主可以同步播放进度");
    // A sync to a closed room changes nothing and answers with the closed state instead of an
    // error, which tells the host's client to read the status.
    if (room.status != "active")
        return roomJson(room, user.id, true);
    auto update = m_db.prepare(
        "UPDATE rooms SET episode_name = ?2, from_index = ?3, url_index = ?4, play_url = ?5, "
        "progress_ms = ?6, is_playing = ?7, synced_at_ms = ?8, updated_at = ?9 WHERE id = ?1");
    update.bind(1, room.id)
        .bind(2, playback.episodeName)
        .bind(3, playback.fromIndex)
        .bind(4, playback.urlIndex)
        .bind(5, playback.playUrl)
        .bind(6, playback.progressSeconds * 1000)
        .bind(7, playback.playing ? 1 : 0)
        .bind(8, nowMilliseconds())
        .bind(9, nowSeconds())
        .run();
    // Read again because the local copy still holds the position from before the update.
    return roomJson(existingRoom(c), user.id, true);
}

// Text is trimmed and measured before the lock, so rejected messages never reach the database. The
// reply holds only the new id and the trimmed text; the rest of the chat comes with the room
// state.
Json Store::roomMessage(const User &user, const std::string &code, const std::string &content)
{
    const std::string c = normalizedCode(code);
    const std::string text = trimmed(content);
    if (text.empty())
        fail(400, "消息内容不能为空");
    if (utf8Length(text) > kMaxMessageLength)
        fail(400, "消息内容不能超过 500 个字");
    std::lock_guard lock(m_db.mutex());
    const RoomRow room = existingRoom(c);
    if (room.status != "active")
        fail(410, "房间已关闭");
    if (!isMember(room.id, user.id))
        fail(403, "你不在该房间中，请先加入房间");
    auto insert = m_db.prepare("INSERT INTO room_messages (room_id, user_id, content, created_at) "
                               "VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, room.id).bind(2, user.id).bind(3, text).bind(4, nowSeconds()).run();
    return Json { { "id", m_db.lastInsertId() }, { "content", text } };
}

// Removes the membership, and closes the room if the host is the one leaving. Both changes share a
// transaction, so an active room is not left without its host. Leaving without being a member
// deletes nothing and still succeeds.
Json Store::leaveRoom(const User &user, const std::string &code)
{
    const std::string c = normalizedCode(code);
    std::lock_guard lock(m_db.mutex());
    const RoomRow room = existingRoom(c);
    Transaction tx(m_db);
    auto remove = m_db.prepare("DELETE FROM room_members WHERE room_id = ?1 AND user_id = ?2");
    remove.bind(1, room.id).bind(2, user.id).run();
    // The host drives the playback; without it the room has nothing to follow.
    const bool closing = room.ownerId == user.id && room.status == "active";
    if (closing) {
        // The room row and the other memberships stay, so remaining members can still fetch the
        // state and see "closed". progress_ms is left at the last reported position.
        auto close = m_db.prepare(
            "UPDATE rooms SET status = 'closed', is_playing = 0, updated_at = ?2 WHERE id = ?1");
        close.bind(1, room.id).bind(2, nowSeconds()).run();
    }
    tx.commit();
    // room was read before the update, so its status is out of date when the room has just been
    // closed.
    return Json { { "room_code", c }, { "status", closing ? "closed" : room.status } };
}

// Needs no membership, so it asks roomJson() for no requester and no chat.
Json Store::findRoom(const std::string &code)
{
    const std::string c = normalizedCode(code);
    std::lock_guard lock(m_db.mutex());
    const RoomRow room = existingRoom(c);
    if (room.status != "active")
        fail(410, "房间已关闭");
    return roomJson(room, 0, false);
}

} // namespace devserver
