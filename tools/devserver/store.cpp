/*
 * Creates and seeds the database on the first start, then serves accounts, session tokens,
 * favorites and watch history from it. Methods that touch the database hold the connection's mutex
 * until their statements are done. Signing in takes two steps: registerUser or checkPassword
 * yields a User, and issueToken turns its id into a token, which userForToken later maps back to
 * the account. Favorites and history keep each record as whole JSON text, beside the few columns
 * needed for its key and order.
 */
#include "store.h"

#include "api.h"
#include "secrets.h"

#include <chrono>

namespace devserver {

namespace {

// Compared with the file's user_version, which SQLite reports as 0 for a new database. Raising
// this number alone would run the plain CREATE TABLE statements against existing tables, where
// they fail, so a schema change also needs an upgrade step.
constexpr int kSchemaVersion = 1;
// The refusal text in registerUser spells out this 32, so the two must change together.
constexpr size_t kMaxUsernameLength = 32;
constexpr size_t kMaxPasswordLength = 128;

constexpr char kSchema[] = R"sql(
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL UNIQUE,
    nick_name TEXT NOT NULL,
    group_id INTEGER NOT NULL,
    password_salt BLOB NOT NULL,
    password_digest BLOB NOT NULL,
    password_iterations INTEGER NOT NULL,
    created_at INTEGER NOT NULL);
CREATE TABLE tokens (
    token_digest TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    created_at INTEGER NOT NULL);
CREATE TABLE favorites (
    user_id INTEGER NOT NULL REFERENCES users(id),
    vod_id INTEGER NOT NULL,
    record TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, vod_id));
CREATE TABLE history (
    user_id INTEGER NOT NULL REFERENCES users(id),
    vod_id INTEGER NOT NULL,
    record TEXT NOT NULL,
    updatetime INTEGER NOT NULL,
    PRIMARY KEY (user_id, vod_id));
CREATE TABLE comments (
    id INTEGER PRIMARY KEY,
    vod_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    user_name TEXT NOT NULL,
    user_nick_name TEXT NOT NULL,
    content TEXT NOT NULL,
    created_at INTEGER NOT NULL);
CREATE INDEX comments_by_vod ON comments (vod_id, id);
CREATE TABLE danmaku (
    id INTEGER PRIMARY KEY,
    vod_id INTEGER NOT NULL,
    episode_key TEXT NOT NULL,
    user_id INTEGER NOT NULL,
    user_nick_name TEXT NOT NULL,
    content TEXT NOT NULL,
    position_seconds REAL NOT NULL,
    color TEXT NOT NULL,
    mode TEXT NOT NULL,
    play_url TEXT NOT NULL,
    created_at INTEGER NOT NULL);
CREATE INDEX danmaku_by_episode ON danmaku (vod_id, episode_key, position_seconds);
CREATE TABLE rooms (
    id INTEGER PRIMARY KEY,
    room_code TEXT NOT NULL UNIQUE,
    owner_id INTEGER NOT NULL REFERENCES users(id),
    vod_id INTEGER NOT NULL,
    vod_name TEXT NOT NULL,
    episode_name TEXT NOT NULL,
    from_index INTEGER NOT NULL,
    url_index INTEGER NOT NULL,
    play_url TEXT NOT NULL,
    progress_ms INTEGER NOT NULL,
    is_playing INTEGER NOT NULL,
    synced_at_ms INTEGER NOT NULL,
    password_salt BLOB,
    password_digest BLOB,
    password_iterations INTEGER,
    status TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL);
CREATE TABLE room_members (
    room_id INTEGER NOT NULL REFERENCES rooms(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    joined_at INTEGER NOT NULL,
    PRIMARY KEY (room_id, user_id));
CREATE TABLE room_messages (
    id INTEGER PRIMARY KEY,
    room_id INTEGER NOT NULL REFERENCES rooms(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    content TEXT NOT NULL,
    created_at INTEGER NOT NULL);
CREATE INDEX room_messages_by_room ON room_messages (room_id, id);
)sql";

// Expects a row that step() has just delivered, with id, username, nick_name, group_id and
// created_at as its first five columns in that order. A query may append more columns, as
// checkPassword does from column 5 on.
User readUser(Statement &row)
{
    User user;
    user.id = row.integer(0);
    user.username = row.text(1);
    user.nickName = row.text(2);
    user.group = row.integer(3);
    user.createdAt = row.integer(4);
    return user;
}

bool hasControlCharacters(std::string_view text)
{
    // The bytes must be read as unsigned: where char is signed, a UTF-8 byte such as 0xE8 would be
    // -24, fall below 0x20 and get every Chinese name refused.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

std::int64_t nowSeconds()
{
    // Wall-clock time, since these values are stored and must still compare sensibly after a
    // restart.
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Store::Store(const std::string &path, const Json &seedComments) : m_db(path)
{
    std::lock_guard lock(m_db.mutex());
    auto version = m_db.prepare("PRAGMA user_version");
    version.step();
    // A new file reads 0, so 0 >= 1 fails and setup goes on; a file already set up reads 1 and is
    // left as it is.
    if (version.integer(0) >= kSchemaVersion)
        return;
    // Tables, seeds and version number commit together. If any step throws, the rollback leaves
    // the version at 0 and the next start begins again from an empty file. Being declared after
    // the lock, the transaction also ends before the mutex is released.
    Transaction tx(m_db);
    m_db.exec(kSchema);
    // Seeded once, so that comments removed later do not come back at the next start.
    for (const Json &c : seedComments) {
        const std::string nick = json::trimmedText(json::at(c, "user_nick_name")).toStdString();
        // The seed's nickname fills both name columns through ?2, and the creation time is set one
        // hour back.
        auto insert = m_db.prepare(
            "INSERT INTO comments (vod_id, user_id, user_name, user_nick_name, content, "
            "created_at) VALUES (?1, 0, ?2, ?2, ?3, ?4)");
        insert.bind(1, json::integer(json::at(c, "vod_id")))
            .bind(2, nick)
            .bind(3, json::trimmedText(json::at(c, "content")).toStdString())
            .bind(4, nowSeconds() - 3600)
            .run();
    }
    m_db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    tx.commit();
}

User Store::registerUser(
    const std::string &username, const std::string &password, std::int64_t group)
{
    // Only the name is trimmed; spaces in a password count.
    const std::string name = trimmed(username);
    if (name.empty() || password.empty())
        fail(400, "请输入账号和密码");
    if (utf8Length(name) > kMaxUsernameLength || hasControlCharacters(name))
        fail(400, "账号需为 1 到 32 个字符，且不能包含控制字符");
    if (utf8Length(password) > kMaxPasswordLength)
        fail(400, "密码过长");
    // The slow hash runs outside the lock, so that one registration does not stall the server.
    const auto hash = secrets::hashPassword(QByteArray::fromStdString(password));
    // One lock spans the lookup, the insert and the read of the new id. Of two simultaneous
    // registrations of a name, the second finds the first's row and gets the 409 instead of
    // hitting the UNIQUE constraint.
    std::lock_guard lock(m_db.mutex());
    auto exists = m_db.prepare("SELECT 1 FROM users WHERE username = ?1");
    exists.bind(1, name);
    if (exists.step())
        fail(409, "该账号已被注册");
    // The nickname starts out as the username, and the id stays 0 until the insert has assigned
    // one.
    User user { 0, name, name, group, nowSeconds() };
    auto insert = m_db.prepare(
        "INSERT INTO users (username, nick_name, group_id, password_salt, password_digest, "
        "password_iterations, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind(1, user.username)
        .bind(2, user.nickName)
        .bind(3, user.group)
        .bindBlob(4, hash.salt)
        .bindBlob(5, hash.digest)
        .bind(6, hash.iterations)
        .bind(7, user.createdAt)
        .run();
    // SQLite keeps the last insert id per connection, so it has to be read before another thread
    // can insert.
    user.id = m_db.lastInsertId();
    return user;
}

User Store::checkPassword(const std::string &username, const std::string &password)
{
    const std::string name = trimmed(username);
    if (name.empty() || password.empty())
        fail(400, "请输入账号和密码");
    std::optional<User> user;
    // Filled inside the block below, which ends before the slow verification so that other
    // requests can use the database meanwhile.
    secrets::PasswordHash stored;
    {
        std::lock_guard lock(m_db.mutex());
        auto row
            = m_db.prepare("SELECT id, username, nick_name, group_id, created_at, password_salt, "
                           "password_digest, password_iterations FROM users WHERE username = ?1");
        row.bind(1, name);
        if (row.step()) {
            user = readUser(row);
            stored = { row.blob(5), row.blob(6), int(row.integer(7)) };
        }
    }
    // An unknown account costs the same hash as a known one, so timing tells nothing.
    if (!user)
        stored = { QByteArray(16, '\0'), QByteArray(32, '\0'), secrets::kPasswordIterations };
    // The hash check comes first because || stops early: with !user in front, an unknown name
    // would skip the hash and answer sooner. Both cases share one message, and the dereference
    // below relies on fail() not returning.
    if (!secrets::verifyPassword(QByteArray::fromStdString(password), stored) || !user)
        fail(401, "账号或密码错误");
    return *user;
}

std::string Store::issueToken(std::int64_t userId)
{
    // Each call adds a row, so a user can hold several valid tokens at once. The plain token
    // exists only in the return value; the table gets its digest.
    const QByteArray token = secrets::newToken();
    std::lock_guard lock(m_db.mutex());
    auto insert = m_db.prepare(
        "INSERT INTO tokens (token_digest, user_id, created_at) VALUES (?1, ?2, ?3)");
    insert.bind(1, secrets::tokenDigest(token).toStdString()).bind(2, userId).bind(3, nowSeconds());
    insert.run();
    return token.toStdString();
}

std::optional<User> Store::userForToken(const std::string &token)
{
    if (token.empty())
        return std::nullopt;
    // Must be the same digest issueToken stored, as the lookup is an exact match on the primary
    // key.
    const std::string digest = secrets::tokenDigest(QByteArray::fromStdString(token)).toStdString();
    std::lock_guard lock(m_db.mutex());
    auto row = m_db.prepare(
        "SELECT u.id, u.username, u.nick_name, u.group_id, u.created_at FROM tokens t "
        "JOIN users u ON u.id = t.user_id WHERE t.token_digest = ?1");
    row.bind(1, digest);
    if (!row.step())
        return std::nullopt;
    return readUser(row);
}

Json Store::userJson(const User &user, const std::string &token)
{
    Json out;
    out["user_id"] = user.id;
    out["username"] = user.username;
    out["user_nick_name"] = user.nickName;
    out["group_id"] = user.group;
    out["reg_time"] = user.createdAt;
    // The key is left out entirely, not sent empty, when no token is given.
    if (!token.empty())
        out["token"] = token;
    return out;
}

void Store::putFavorite(std::int64_t userId, std::int64_t vodId, const Json &record)
{
    std::lock_guard lock(m_db.mutex());
    // The list is newest first: a favorite added within the same millisecond as the one before
    // still counts as later than it.
    auto upsert = m_db.prepare(
        "INSERT INTO favorites (user_id, vod_id, record, updated_at) VALUES (?1, ?2, ?3, "
        "MAX(?4, (SELECT COALESCE(MAX(updated_at), 0) + 1 FROM favorites WHERE user_id = ?1))) "
        "ON CONFLICT (user_id, vod_id) DO UPDATE SET record = excluded.record, "
        "updated_at = excluded.updated_at");
    // With the user's newest entry at 5000, a clock reading of 5000 or less is stored as 5001,
    // while 7000 is stored as it is. Adding a title again replaces its record and moves it to the
    // top.
    upsert.bind(1, userId).bind(2, vodId).bind(3, json::dump(record)).bind(4, nowMilliseconds());
    upsert.run();
}

void Store::removeFavorite(std::int64_t userId, std::int64_t vodId)
{
    std::lock_guard lock(m_db.mutex());
    auto remove = m_db.prepare("DELETE FROM favorites WHERE user_id = ?1 AND vod_id = ?2");
    // Deleting a title that is not there changes no rows and raises no error.
    remove.bind(1, userId).bind(2, vodId).run();
}

Json Store::favorites(std::int64_t userId)
{
    std::lock_guard lock(m_db.mutex());
    auto rows = m_db.prepare(
        "SELECT record FROM favorites WHERE user_id = ?1 ORDER BY updated_at DESC, vod_id");
    rows.bind(1, userId);
    Json out = Json::array();
    while (rows.step())
        out.push_back(json::parse(rows.text(0)));
    return out;
}

void Store::putHistory(std::int64_t userId, std::int64_t vodId, Json record)
{
    std::int64_t updatetime = json::integer(json::at(record, "updatetime"), 0);
    // A record without a usable time counts as watched now. The time is also written into the
    // JSON, so that the record handed back agrees with the column it is sorted by.
    if (updatetime <= 0) {
        updatetime = nowSeconds();
        record["updatetime"] = updatetime;
    }
    std::lock_guard lock(m_db.mutex());
    // An upload of an older state (a second device, a retried request) never replaces a newer.
    auto upsert = m_db.prepare(
        "INSERT INTO history (user_id, vod_id, record, updatetime) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (user_id, vod_id) DO UPDATE SET record = excluded.record, "
        "updatetime = excluded.updatetime WHERE excluded.updatetime >= history.updatetime");
    // With 200 stored, an upload stamped 150 is dropped without an error, while 200 or 250
    // replaces the record; the equal case lets the same second be written again.
    upsert.bind(1, userId).bind(2, vodId).bind(3, json::dump(record)).bind(4, updatetime);
    upsert.run();
}

void Store::removeHistory(std::int64_t userId, std::int64_t vodId)
{
    std::lock_guard lock(m_db.mutex());
    auto remove = m_db.prepare("DELETE FROM history WHERE user_id = ?1 AND vod_id = ?2");
    remove.bind(1, userId).bind(2, vodId).run();
}

Json Store::history(std::int64_t userId, int limit)
{
    std::lock_guard lock(m_db.mutex());
    auto rows = m_db.prepare("SELECT record FROM history WHERE user_id = ?1 "
                             "ORDER BY updatetime DESC, vod_id LIMIT ?2");
    // SQLite treats a negative LIMIT as no limit, and 0 gives an empty array.
    rows.bind(1, userId).bind(2, limit);
    Json out = Json::array();
    while (rows.step())
        out.push_back(json::parse(rows.text(0)));
    return out;
}

} // namespace devserver
