// Accounts, favorites, the server history, comments and danmaku, and that all of it survives a
// restart of the server while no password or token is ever kept in the clear.

#include "devserver_test_util.h"

#include <QDirIterator>
#include <QFile>

#include <chrono>

using namespace devserver_test;
using testing::HasSubstr;
using testing::Not;

class DevServerAccounts : public DevServerTest { };

TEST_F(DevServerAccounts, RegisterLoginAndUserInformation)
{
    // The blanks around the name are dropped before it is stored, and "group" comes back as
    // "group_id". The nickname was not sent, so it falls back to the trimmed name.
    const Json registered = ok("/api/v1/user/registe",
        { { "username", "  alice  " }, { "password", "pass word" }, { "group", 2 } });
    EXPECT_EQ(registered["username"], "alice");
    EXPECT_EQ(registered["user_nick_name"], "alice");
    EXPECT_EQ(registered["group_id"], 2);
    const QString first = json::text(registered["token"]);
    EXPECT_EQ(first.size(), 64);

    // The first account was sent as "  alice  ", so this refusal shows that the trimmed name is
    // the one that has to be unique.
    EXPECT_EQ(errorOf("/api/v1/user/registe", { { "username", "alice" }, { "password", "x" } }),
        "该账号已被注册");
    EXPECT_EQ(errorOf("/api/v1/user/registe", { { "username", "   " }, { "password", "x" } }),
        "请输入账号和密码");
    // Unlike the name, a password is taken exactly as typed: the extra blank at its end makes it a
    // different one. An unknown account below gets the same message as a wrong password, so the
    // answer does not tell which names exist.
    EXPECT_EQ(
        errorOf("/api/v1/user/login", { { "username", "alice" }, { "password", "pass word " } }),
        "账号或密码错误");
    EXPECT_EQ(
        errorOf("/api/v1/user/login", { { "username", "nobody" }, { "password", "pass word" } }),
        "账号或密码错误");

    // Login trims the name as registration does, so " alice" finds the account.
    const Json login
        = ok("/api/v1/user/login", { { "username", " alice" }, { "password", "pass word" } });
    const QString second = json::text(login["token"]);
    EXPECT_NE(second, first);
    // A second login adds a token and leaves the first one valid, so one account can be signed in
    // at several places. Both tokens must lead to the same user.
    for (const QString &token : { first, second }) {
        const Json info = ok("/api/v1/user/user_info", Json::object(), token);
        EXPECT_EQ(info["user_id"], registered["user_id"]);
        EXPECT_EQ(info["username"], "alice");
        EXPECT_FALSE(json::has(info, "password"));
    }
}

TEST_F(DevServerAccounts, PasswordsAndTokensAreNeverKeptOrAnsweredInClear)
{
    // Both secrets are long and unusual, so finding one in an answer, a request record or a file
    // cannot be a chance match.
    const std::string password = "S3cret-口令-4711";
    const std::string roomPassword = "RoomPass-9876";
    const Json reg
        = ok("/api/v1/user/registe", { { "username", "bob" }, { "password", password } });
    const QString token = json::text(reg["token"]);
    const Json room = ok("/api/v1/watch/create",
        { { "vod_id", 201 }, { "password", roomPassword }, { "progress_seconds", 0 } }, token);
    const Json login
        = ok("/api/v1/user/login", { { "username", "bob" }, { "password", password } });
    // Only the passwords are searched for here. The register and login answers have to carry a
    // token, so looking for tokens in them would fail by design.
    for (const Json &answer : { reg, room, login }) {
        EXPECT_THAT(json::dump(answer), Not(HasSubstr(password)));
        EXPECT_THAT(json::dump(answer), Not(HasSubstr(roomPassword)));
    }

    // The request record blanks the secrets the client sends.
    for (const Json &entry : server.lastRequests(10)) {
        // The token is searched for as well, because creating the room sent it along with the
        // request.
        const std::string dumped = json::dump(entry);
        EXPECT_THAT(dumped, Not(HasSubstr(password)));
        EXPECT_THAT(dumped, Not(HasSubstr(roomPassword)));
        EXPECT_THAT(dumped, Not(HasSubstr(token.toStdString())));
    }

    server.stop(); // every byte on disk, the write-ahead log included
    int files = 0;
    for (QDirIterator it(server.dataDir(), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ++files;
        // Both tokens are looked for, the one from registration and the one from login. The search
        // runs over raw bytes, so a copy inside a binary file is found just as in a text file.
        for (const std::string &secret : { password, roomPassword, token.toStdString(),
                 json::text(login["token"]).toStdString() })
            EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(secret)))
                << secret << " in " << file.fileName().toStdString();
    }
    // Without this the test would pass on an empty directory, where the loop above checks nothing.
    EXPECT_GE(files, 1);
}

TEST_F(DevServerAccounts, FavoritesAreKeptWholeAndCanBeRemoved)
{
    const QString token = server.registerUser("carol", "pw-carol");
    // The nested "custom" object is a field of the test's own. It has to come back unchanged,
    // which a store that kept only known columns would fail.
    const Json a
        = { { "vod_id", 101 }, { "vod_name", "雾港迷踪" }, { "custom", { { "kept", true } } } };
    // A favorite may name its title by "id", and as text, instead of a numeric "vod_id". The
    // history further down does not accept that.
    const Json b = { { "id", "202" }, { "vod_name", "锦绣人间" } };
    ok("/api/v1/vod/lovevod", { { "action", "add" }, { "vods", Json::array({ a }) } }, token);
    ok("/api/v1/vod/lovevod", { { "action", "add" }, { "vods", Json::array({ b }) } }, token);
    Json list = ok("/api/v1/vod/lovevod", { { "action", "getlist" } }, token);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], b); // newest first
    EXPECT_EQ(list[1], a);

    ok("/api/v1/vod/lovevod", { { "action", "delete" }, { "vods", Json::array({ a }) } }, token);
    list = ok("/api/v1/vod/lovevod", { { "action", "getlist" } }, token);
    EXPECT_EQ(idsOf(list).size(), 1u);
    EXPECT_EQ(list[0], b);

    // The three opening braces after "vods" build an array, an object in it and one pair in that
    // object. Dropping a level would send a different shape and test something else.
    EXPECT_EQ(errorOf("/api/v1/vod/lovevod",
                  { { "action", "add" }, { "vods", { { { "vod_id", 0 } } } } }, token),
        "影片编号无效");
    EXPECT_EQ(
        errorOf("/api/v1/vod/lovevod", { { "action", "toggle" } }, token), "不支持的操作：toggle");
    // A second account starts with an empty list, so favorites belong to the user behind the token
    // and not to the server as a whole.
    const QString other = server.registerUser("dave", "pw-dave");
    EXPECT_TRUE(ok("/api/v1/vod/lovevod", { { "action", "getlist" } }, other).empty());
}

TEST_F(DevServerAccounts, HistoryKeepsTheNewestRecordOfEachTitle)
{
    const QString token = server.registerUser("erin", "pw-erin");
    // Uploads one record in the list form the endpoint expects and fails the test if the server
    // refuses it.
    const auto upload = [&](Json record) {
        return ok("/api/v1/vod/historyvod",
            { { "action", "update" }, { "vods", Json::array({ record }) } }, token);
    };
    const auto history = [&] {
        return ok("/api/v1/vod/historyvod", { { "action", "getlist" }, { "vods", Json::array() } },
            token);
    };
    upload({ { "vod_id", 201 }, { "progress_seconds", 50 }, { "updatetime", 100 },
        { "episode_key", "from:0;url:1;第2集" } });
    upload(
        { { "vod_id", 201 }, { "progress_seconds", 10 }, { "updatetime", 90 } }); // older: ignored
    // The late upload at time 90 is dropped whole against the stored 100: the position stays at 50
    // and the episode key is not lost.
    Json list = history();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["progress_seconds"], 50);
    EXPECT_EQ(list[0]["episode_key"], "from:0;url:1;第2集");

    upload({ { "vod_id", 201 }, { "progress_seconds", 70 },
        { "updatetime", 100 } }); // as new: replaces
    // The id is sent as text here and still has to be listed as the number 102.
    upload({ { "vod_id", "102" }, { "progress_seconds", 5 }, { "updatetime", 300 } });
    // Taken before the upload, so the server's own stamp cannot lie earlier than this moment
    // except by rounding.
    const auto before = std::chrono::system_clock::now();
    upload(
        { { "vod_id", 305 }, { "progress_seconds", 8 } }); // no time of its own: stamped on arrival
    list = history();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(idsOf(list), (std::vector<std::int64_t> { 305, 102, 201 })); // newest first
    // Update times are whole seconds while the clock reading is finer, so one second of slack
    // keeps rounding from failing the test.
    EXPECT_GE(json::integer(list[0]["updatetime"]),
        std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count() - 1);
    // The third upload carried the same time as the stored record, 100, and replaced it: 70
    // instead of 50. Only a strictly older record is ignored.
    EXPECT_EQ(list[2]["progress_seconds"], 70);

    // The history is keyed by "vod_id" alone.
    EXPECT_EQ(
        errorOf("/api/v1/vod/historyvod",
            { { "action", "update" }, { "vods", { { { "id", 201 }, { "updatetime", 1 } } } } },
            token),
        "影片编号无效");
    // The id alone is enough to delete a record; position and time need not be sent. The two
    // records left keep their order.
    ok("/api/v1/vod/historyvod", { { "action", "delete" }, { "vods", { { { "vod_id", 305 } } } } },
        token);
    EXPECT_EQ(idsOf(history()), (std::vector<std::int64_t> { 102, 201 }));
    EXPECT_TRUE(ok("/api/v1/vod/historyvod", { { "action", "getlist" } },
        server.registerUser("frank", "pw-frank"))
                    .empty());
}

TEST_F(DevServerAccounts, CommentsListNewestFirstAndTakeTheAuthorFromTheToken)
{
    // Read without a token, so comments are open to visitors. The answer also serves as the
    // baseline for the total compared below.
    const Json seeded
        = ok("/api/v1/vod/comments", { { "vod_id", 101 }, { "page", 1 }, { "limit", 50 } });
    ASSERT_FALSE(seeded["list"].empty());
    EXPECT_FALSE(text(seeded["list"][0], "user_nick_name").empty());
    EXPECT_FALSE(text(seeded["list"][0], "content").empty());

    const QString token = server.registerUser("gina", "pw-gina");
    const Json added
        = ok("/api/v1/vod/comment_add", { { "vod_id", 101 }, { "content", "  好看！  " } }, token);
    // The text is trimmed before it is stored, and the answer to the upload already shows the
    // stored form.
    EXPECT_EQ(added["content"], "好看！");
    const Json list
        = ok("/api/v1/vod/comments", { { "vod_id", 101 }, { "page", 1 }, { "limit", 50 } });
    EXPECT_EQ(list["list"][0]["content"], "好看！");
    // The request named no author. Both name fields are filled from the account behind the token,
    // so a client cannot post under another name.
    EXPECT_EQ(list["list"][0]["user_nick_name"], "gina");
    EXPECT_EQ(list["list"][0]["user_name"], "gina");
    // Compared with the earlier total rather than a fixed number, so changing the seed comments
    // does not break this.
    EXPECT_EQ(list["total"], seeded["total"].get<int>() + 1);
    // "page" and "limit" may both be left out.
    EXPECT_TRUE(ok("/api/v1/vod/comments", { { "vod_id", 102 } })["list"].is_array());

    // A single blank is trimmed away first and then counts as empty.
    EXPECT_EQ(errorOf("/api/v1/vod/comment_add", { { "vod_id", 101 }, { "content", " " } }, token),
        "评论内容不能为空");
    EXPECT_EQ(errorOf("/api/v1/vod/comment_add",
                  { { "vod_id", 101 }, { "content", QString(501, u'长').toStdString() } }, token),
        "评论内容不能超过 500 个字");
    EXPECT_EQ(
        errorOf("/api/v1/vod/comment_add", { { "vod_id", 9999 }, { "content", "嗯" } }, token),
        "影片不存在或已下架");
}

TEST_F(DevServerAccounts, DanmakuIsKeptPerTitleAndEpisodeKey)
{
    const std::string key = "from:0;url:0;第1集";
    const Json seeded = ok(
        "/api/v1/vod/danmaku", { { "vod_id", 201 }, { "episode_key", key }, { "limit", 5000 } });
    // The seed holds six rows for exactly this title and key. The count after adding one, 7,
    // builds on it, so a change to the seed has to change both numbers.
    ASSERT_EQ(seeded.size(), 6u);
    std::set<std::string> modes;
    for (const Json &row : seeded) {
        modes.insert(text(row, "mode"));
        EXPECT_FALSE(text(row, "content").empty());
        EXPECT_TRUE(row["time"].is_number());
    }
    EXPECT_GE(modes.size(), 3u);

    const QString token = server.registerUser("hank", "pw-hank");
    // The answer is the stored row: its text is trimmed, it has an id of its own, and the author
    // comes from the token.
    const Json row = ok("/api/v1/vod/danmaku_add",
        { { "vod_id", 201 }, { "content", " 前方高能 " }, { "position_seconds", 12 },
            { "color", "#FFFFFF" }, { "episode_key", key }, { "play_url", "http://x/y.m3u8" } },
        token);
    EXPECT_GT(json::integer(row["id"]), 0);
    EXPECT_EQ(row["content"], "前方高能");
    EXPECT_EQ(row["position_seconds"], 12);
    // The position goes in as "position_seconds" and comes back under "time" too, the field that
    // the list is sorted by.
    EXPECT_EQ(row["time"], 12.0);
    EXPECT_EQ(row["user_nick_name"], "hank");

    const Json after = ok("/api/v1/vod/danmaku", { { "vod_id", 201 }, { "episode_key", key } });
    EXPECT_EQ(after.size(), 7u);
    // The new row sits at 12 seconds and has to be sorted in among the seeded ones, not put at the
    // end. Equal times are allowed.
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_LE(after[i - 1]["time"].get<double>(), after[i]["time"].get<double>());
    // Same title, other episode key: the row added above must not show up here.
    const Json elsewhere
        = ok("/api/v1/vod/danmaku", { { "vod_id", 201 }, { "episode_key", "from:1;url:0;01" } });
    for (const Json &r : elsewhere)
        EXPECT_NE(r["content"], "前方高能");

    // A body whose fields are meant to be valid. Each case below replaces or adds one field, so
    // the expected message can only be about that field.
    const Json base = { { "vod_id", 201 }, { "content", "嗨" }, { "position_seconds", 1 },
        { "episode_key", key } };
    struct Bad {
        const char *key;
        Json value;
        std::string message;
    };
    const Bad bad[] = {
        { "color", "red", "弹幕颜色格式错误" },
        { "content", "   ", "弹幕内容不能为空" },
        { "position_seconds", -3, "弹幕时间不能为负数" },
        { "vod_id", 9999, "影片不存在或已下架" },
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.key);
        Json body = base;
        body[b.key] = b.value;
        EXPECT_EQ(errorOf("/api/v1/vod/danmaku_add", body, token), b.message);
    }
}

TEST_F(DevServerAccounts, EverythingSurvivesARestart)
{
    // One entry goes into each kind of store before the restart: account, favorites, history,
    // comments, danmaku and a watch room.
    const QString token = server.registerUser("ivy", "pw-ivy");
    ok("/api/v1/vod/lovevod", { { "action", "add" }, { "vods", { { { "vod_id", 101 } } } } },
        token);
    ok("/api/v1/vod/historyvod",
        { { "action", "update" },
            { "vods",
                { { { "vod_id", 201 }, { "progress_seconds", 42 }, { "updatetime", 7 } } } } },
        token);
    ok("/api/v1/vod/comment_add", { { "vod_id", 102 }, { "content", "重启前的评论" } }, token);
    ok("/api/v1/vod/danmaku_add",
        { { "vod_id", 102 }, { "content", "重启前的弹幕" }, { "position_seconds", 3 },
            { "episode_key", "k" } },
        token);
    // The room code is handed out by the server, so it has to be kept here to find the room again.
    const std::string code
        = text(ok("/api/v1/watch/create", { { "vod_id", 102 } }, token), "room_code");

    server.restart();

    // The token was issued before the restart, so sessions must outlive the process and nobody has
    // to sign in again.
    EXPECT_EQ(ok("/api/v1/user/user_info", Json::object(), token)["username"], "ivy");
    // A fresh login as well: it checks that the password can still be verified from what was
    // stored, which the old token does not show.
    EXPECT_TRUE(
        ok("/api/v1/user/login", { { "username", "ivy" }, { "password", "pw-ivy" } }).is_object());
    EXPECT_EQ(idsOf(ok("/api/v1/vod/lovevod", { { "action", "getlist" } }, token)),
        std::vector<std::int64_t> { 101 });
    const Json history = ok("/api/v1/vod/historyvod", { { "action", "getlist" } }, token);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["progress_seconds"], 42);
    // The comment written before the restart is still ahead of the others on this title, so the
    // order survives along with the text.
    EXPECT_EQ(
        ok("/api/v1/vod/comments", { { "vod_id", 102 } })["list"][0]["content"], "重启前的评论");
    EXPECT_THAT(
        json::dump(ok("/api/v1/vod/danmaku", { { "vod_id", 102 }, { "episode_key", "k" } })),
        HasSubstr("重启前的弹幕"));
    const Json room = ok("/api/v1/watch/state", { { "room_code", code } }, token);
    // The room is still open, and its owner is still recognised by the old token.
    EXPECT_EQ(room["status"], "active");
    EXPECT_EQ(room["is_owner"], true);
}
