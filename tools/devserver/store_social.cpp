// Comments and danmaku of the reference backend's store.

#include "store.h"

#include "api.h"

#include <QRegularExpression>

#include <algorithm>

namespace devserver {

namespace {

constexpr size_t kMaxCommentLength = 500;
constexpr size_t kMaxDanmakuLength = 100;

// Ends in a space because callers append their WHERE clause directly. commentRow() reads the
// columns by position, so the two must change together.
constexpr char kCommentColumns[]
    = "SELECT id, vod_id, user_id, user_name, user_nick_name, content, created_at FROM comments ";

// Expects a statement already stepped onto a row. Both the list and the reply to a new comment use
// it, so clients see one format.
Json commentRow(Statement &row)
{
    Json c;
    c["id"] = row.integer(0);
    c["vod_id"] = row.integer(1);
    c["user_id"] = row.integer(2);
    c["user_name"] = row.text(3);
    c["user_nick_name"] = row.text(4);
    c["content"] = row.text(5);
    c["created_at"] = row.integer(6);
    return c;
}

constexpr char kDanmakuColumns[]
    = "SELECT id, vod_id, episode_key, user_id, user_nick_name, content, position_seconds, "
      "color, mode, created_at FROM danmaku ";

// Column positions follow kDanmakuColumns, and the statement must already stand on a row.
Json danmakuRow(Statement &row)
{
    Json out;
    out["id"] = row.integer(0);
    out["vod_id"] = row.integer(1);
    out["episode_key"] = row.text(2);
    out["user_id"] = row.integer(3);
    out["user_nick_name"] = row.text(4);
    out["content"] = row.text(5);
    // The position is sent twice: exact in "time" and cut to whole seconds in "position_seconds".
    // A stored 12.7 gives 12.7 and 12.
    out["time"] = row.real(6);
    out["position_seconds"] = std::int64_t(row.real(6));
    out["color"] = row.text(7);
    out["mode"] = row.text(8);
    out["created_at"] = row.integer(9);
    return out;
}

} // namespace

// Returns one page of a title's comments, newest first, with the total for paging. Both queries
// run under one lock, so no comment added by another thread can fall between the list and its
// count.
Json Store::comments(std::int64_t vodId, std::int64_t page, std::int64_t limit)
{
    // The size is forced into 1 to 100, and the reply reports the size actually used: a limit of
    // 1000 gives 100, a limit of 0 gives 1.
    const std::int64_t size = std::clamp<std::int64_t>(limit, 1, 100);
    const std::int64_t offset = pageOffset(page, size);
    std::lock_guard lock(m_db.mutex());
    auto rows = m_db.prepare(
        std::string(kCommentColumns) + "WHERE vod_id = ?1 ORDER BY id DESC LIMIT ?2 OFFSET ?3");
    rows.bind(1, vodId).bind(2, size).bind(3, offset);
    Json list = Json::array();
    while (rows.step())
        list.push_back(commentRow(rows));
    auto count = m_db.prepare("SELECT COUNT(*) FROM comments WHERE vod_id = ?1");
    // COUNT(*) yields a row even when nothing matches, so the result of step() needs no test.
    count.bind(1, vodId).step();
    return Json { { "list", std::move(list) }, { "total", count.integer(0) },
        { "page", std::max<std::int64_t>(page, 1) }, { "limit", size } };
}

// Stores the user's names in the comment row itself, and comments() reads them from there without
// consulting the users table.
Json Store::addComment(const User &user, std::int64_t vodId, const std::string &content)
{
    const std::string text = trimmed(content);
    if (text.empty())
        fail(400, "评论内容不能为空");
    if (utf8Length(text) > kMaxCommentLength)
        fail(400, "评论内容不能超过 500 个字");
    const std::int64_t now = nowSeconds();
    std::lock_guard lock(m_db.mutex());
    auto insert = m_db.prepare(
        "INSERT INTO comments (vod_id, user_id, user_name, user_nick_name, content, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, vodId)
        .bind(2, user.id)
        .bind(3, user.username)
        .bind(4, user.nickName)
        .bind(5, text)
        .bind(6, now)
        .run();
    // Reads the new row back so that the reply matches an entry of the list. The lock is still
    // held, so the last insert id belongs to the insert above.
    auto row = m_db.prepare(std::string(kCommentColumns) + "WHERE id = ?1");
    row.bind(1, m_db.lastInsertId()).step();
    return commentRow(row);
}

// Orders by playback position, then by id for equal positions. When there are more rows than the
// limit, the earliest are kept: positions 5, 1 and 9 with a limit of 2 give 1 and 5.
Json Store::danmaku(std::int64_t vodId, const std::string &episodeKey, int limit)
{
    std::lock_guard lock(m_db.mutex());
    auto rows = m_db.prepare(std::string(kDanmakuColumns)
        + "WHERE vod_id = ?1 AND episode_key = ?2 ORDER BY position_seconds, id LIMIT ?3");
    rows.bind(1, vodId).bind(2, episodeKey).bind(3, limit);
    Json out = Json::array();
    while (rows.step())
        out.push_back(danmakuRow(rows));
    return out;
}

// Checks text, position and colour before locking, then inserts and reads the row back as
// addComment() does. play_url is stored but is not part of the reply.
Json Store::addDanmaku(const User &user, const DanmakuPost &post)
{
    const std::string text = trimmed(post.content);
    if (text.empty())
        fail(400, "弹幕内容不能为空");
    if (utf8Length(text) > kMaxDanmakuLength)
        fail(400, "弹幕内容不能超过 100 个字");
    if (post.positionSeconds < 0)
        fail(400, "弹幕时间不能为负数");
    // Accepts six or eight hex digits with an optional "#": "#FFFFFF", "FFFFFF" and "#FFFFFF80"
    // pass, "#FFF" does not. The colour is stored as it was sent, so readers meet it with and
    // without "#". Being static, the pattern is built once.
    static const QRegularExpression kColour(QStringLiteral("^#?[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$"));
    if (!kColour.match(QString::fromStdString(post.color)).hasMatch())
        fail(400, "弹幕颜色格式错误");
    std::lock_guard lock(m_db.mutex());
    auto insert = m_db.prepare(
        "INSERT INTO danmaku (vod_id, episode_key, user_id, user_nick_name, content, "
        "position_seconds, color, mode, play_url, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    insert.bind(1, post.vodId)
        .bind(2, post.episodeKey)
        .bind(3, user.id)
        .bind(4, user.nickName)
        .bind(5, text)
        .bind(6, post.positionSeconds)
        .bind(7, post.color)
        .bind(8, post.mode)
        .bind(9, post.playUrl)
        .bind(10, nowSeconds())
        .run();
    auto row = m_db.prepare(std::string(kDanmakuColumns) + "WHERE id = ?1");
    row.bind(1, m_db.lastInsertId()).step();
    return danmakuRow(row);
}

} // namespace devserver
