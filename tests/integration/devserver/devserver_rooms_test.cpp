// Watch-together rooms: a host and a member through a room's whole life, passwords, the host's
// position moving on between its reports, and codes that do not name a room.

#include "devserver_test_util.h"

#include <QRegularExpression>

#include <thread>

using namespace devserver_test;
using testing::HasSubstr;
using testing::Not;

class DevServerRooms : public DevServerTest {
protected:
    // The two strings are login tokens, passed as the last argument of ok() and errorOf() to
    // choose who is calling. The server is a member of the base fixture, so it is already
    // constructed here.
    void SetUp() override
    {
        host = server.registerUser("房主", "pw-host");
        guest = server.registerUser("guest", "pw-guest");
    }

    // Creates a room as the host, paused at second 10. An empty password makes an open room, which
    // the tests see as has_password being false.
    Json createRoom(const std::string &password = "")
    {
        return ok("/api/v1/watch/create",
            { { "vod_id", 201 }, { "vod_name", "山海长歌" }, { "episode_name", "第1集" },
                { "from_index", 0 }, { "url_index", 0 }, { "play_url", "kvod://play/201/0/0" },
                { "progress_seconds", 10 }, { "is_playing", false }, { "password", password } },
            host);
    }

    QString host;
    QString guest;
};

TEST_F(DevServerRooms, LifeCycleWithAHostAndAMember)
{
    const Json created = createRoom();
    const std::string code = text(created, "room_code");
    // Eight digits without a leading zero, so codes run from 10000000 to 99999999.
    EXPECT_TRUE(
        QRegularExpression("^[1-9][0-9]{7}$").match(QString::fromStdString(code)).hasMatch());
    EXPECT_EQ(created["is_owner"], true);
    EXPECT_EQ(created["status"], "active");
    EXPECT_EQ(created["has_password"], false);
    // The host is a member from the moment of creation, without a join call.
    ASSERT_EQ(created["members"].size(), 1u);
    EXPECT_EQ(created["members"][0]["nick_name"], "房主");

    // The search by code needs no login and tells what the room plays.
    const Json found = ok("/api/v1/watch/search", { { "room_code", code } });
    EXPECT_EQ(found["vod_id"], 201);
    EXPECT_EQ(found["vod_name"], "山海长歌");
    EXPECT_EQ(found["episode_name"], "第1集");
    EXPECT_EQ(found["play_url"], "kvod://play/201/0/0");
    EXPECT_EQ(found["from_index"], 0);
    EXPECT_EQ(found["url_index"], 0);
    // The call carries no token, so the server cannot take the caller for the host.
    EXPECT_EQ(found["is_owner"], false);

    // The code is sent with a space on either side and must still find the room, as pasted text
    // often has them.
    const Json joined = ok(
        "/api/v1/watch/join", { { "room_code", " " + code + " " }, { "password", "" } }, guest);
    EXPECT_EQ(joined["is_owner"], false);
    EXPECT_EQ(joined["members"].size(), 2u);
    // The refused call must also leave the position alone. The state read further down shows the
    // host's 30, not 99.
    EXPECT_EQ(
        errorOf("/api/v1/watch/sync", { { "room_code", code }, { "progress_seconds", 99 } }, guest),
        "只有房主可以同步播放进度");

    // Every value differs from those given at creation, so a field that sync failed to store would
    // show up in the guest's state. Playback is paused, which lets the position be compared
    // exactly.
    const Json synced = ok("/api/v1/watch/sync",
        { { "room_code", code }, { "episode_name", "02" }, { "from_index", 1 }, { "url_index", 1 },
            { "play_url", "u" }, { "progress_seconds", 30 }, { "is_playing", false } },
        host);
    EXPECT_EQ(synced["is_owner"], true);
    Json state = ok("/api/v1/watch/state", { { "room_code", code } }, guest);
    EXPECT_EQ(state["from_index"], 1);
    EXPECT_EQ(state["url_index"], 1);
    EXPECT_EQ(state["episode_name"], "02");
    EXPECT_EQ(state["progress_seconds"], 30);
    EXPECT_EQ(state["is_playing"], false);

    // Spaces around a message are trimmed before it is stored, and a message of spaces alone
    // counts as empty. The count of one below also shows that the refused message was not kept.
    ok("/api/v1/watch/message", { { "room_code", code }, { "content", "  大家好  " } }, guest);
    EXPECT_EQ(
        errorOf("/api/v1/watch/message", { { "room_code", code }, { "content", "  " } }, guest),
        "消息内容不能为空");
    state = ok("/api/v1/watch/state", { { "room_code", code } }, host);
    ASSERT_EQ(state["messages"].size(), 1u);
    EXPECT_EQ(state["messages"][0]["content"], "大家好");
    EXPECT_EQ(state["messages"][0]["nick_name"], "guest");
    // Members are listed in the order they joined, the host at index 0 and the guest at index 1.
    EXPECT_EQ(state["messages"][0]["user_id"], state["members"][1]["user_id"]);

    // A member leaving keeps the room; the host leaving closes it for everyone.
    const QString third = server.registerUser("third", "pw-third");
    // The password field may be left out for an open room. After this join there are three
    // members, and the leave brings them back to two.
    ok("/api/v1/watch/join", { { "room_code", code } }, third);
    ok("/api/v1/watch/leave", { { "room_code", code } }, third);
    state = ok("/api/v1/watch/state", { { "room_code", code } }, guest);
    EXPECT_EQ(state["status"], "active");
    EXPECT_EQ(state["members"].size(), 2u);

    // A closed room is kept, not deleted: the guest, still a member, can read its state and learn
    // that it ended. Joining, searching and sending a message are refused with "closed" and not
    // with "does not exist".
    ok("/api/v1/watch/leave", { { "room_code", code } }, host);
    state = ok("/api/v1/watch/state", { { "room_code", code } }, guest);
    EXPECT_EQ(state["status"], "closed");
    EXPECT_EQ(errorOf("/api/v1/watch/join", { { "room_code", code } }, third), "房间已关闭");
    EXPECT_EQ(errorOf("/api/v1/watch/search", { { "room_code", code } }), "房间已关闭");
    EXPECT_EQ(
        errorOf("/api/v1/watch/message", { { "room_code", code }, { "content", "还在吗" } }, guest),
        "房间已关闭");
}

TEST_F(DevServerRooms, PasswordProtectedRoomsCheckTheHashedPassword)
{
    const Json created = createRoom("芝麻开门");
    const std::string code = text(created, "room_code");
    EXPECT_EQ(created["has_password"], true);
    // The search tells anyone that a password is needed, so a client can ask for it before
    // joining.
    EXPECT_EQ(ok("/api/v1/watch/search", { { "room_code", code } })["has_password"], true);
    // The wrong password is the first half of the right one, so a comparison of prefixes would be
    // caught. A missing password gets the same answer as a wrong one.
    EXPECT_EQ(
        errorOf("/api/v1/watch/join", { { "room_code", code }, { "password", "芝麻" } }, guest),
        "房间密码错误");
    EXPECT_EQ(errorOf("/api/v1/watch/join", { { "room_code", code } }, guest), "房间密码错误");
    const Json joined
        = ok("/api/v1/watch/join", { { "room_code", code }, { "password", "芝麻开门" } }, guest);
    EXPECT_EQ(joined["members"].size(), 2u);
    // The answer to a join must not repeat the password in plain text, even to someone who has
    // just given it.
    EXPECT_THAT(json::dump(joined), Not(HasSubstr("芝麻开门")));
}

TEST_F(DevServerRooms, TheHostPositionMovesOnWhilePlaying)
{
    const std::string code = text(createRoom(), "room_code");
    ok("/api/v1/watch/join", { { "room_code", code } }, guest);
    // The host reports once and then stays silent. The server has to add the time passed since the
    // report: 100 plus 1.1 seconds is at least 101 in whole seconds. Only a lower bound is
    // checked, because a slow machine adds more.
    ok("/api/v1/watch/sync",
        { { "room_code", code }, { "progress_seconds", 100 }, { "is_playing", true } }, host);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const Json playing = ok("/api/v1/watch/state", { { "room_code", code } }, guest);
    EXPECT_GE(playing["progress_seconds"].get<int>(), 101);
    EXPECT_EQ(playing["is_playing"], true);

    // The same wait with playback paused must add nothing, so here the position is compared
    // exactly.
    ok("/api/v1/watch/sync",
        { { "room_code", code }, { "progress_seconds", 200 }, { "is_playing", false } }, host);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(ok("/api/v1/watch/state", { { "room_code", code } }, guest)["progress_seconds"], 200);
}

TEST_F(DevServerRooms, CodesThatNameNoRoomAreRefused)
{
    // This room really exists, but the guest never joins it. The state and message cases below
    // therefore test membership and not an unknown code.
    const std::string code = text(createRoom(), "room_code");
    // A well-formed code that is certain to differ from the room's: 99999999, or 99999998 should
    // the room have drawn that very number.
    const std::string missing = code == "99999999" ? "99999998" : "99999999";
    struct Case {
        const char *path;
        Json body;
        std::string message;
    };
    // "1234" fails on its length, while "12ab5678" has eight characters but not eight digits. The
    // last case has no room code: creating a room fails when the catalogue does not have the
    // title.
    const Case cases[] = {
        { "/api/v1/watch/join", { { "room_code", "1234" } }, "房间码应为 8 位数字" },
        { "/api/v1/watch/join", { { "room_code", "12ab5678" } }, "房间码应为 8 位数字" },
        { "/api/v1/watch/join", { { "room_code", missing } }, "房间不存在，请检查房间码" },
        { "/api/v1/watch/search", { { "room_code", missing } }, "房间不存在，请检查房间码" },
        { "/api/v1/watch/state", { { "room_code", code } }, "你不在该房间中，请先加入房间" },
        { "/api/v1/watch/message", { { "room_code", code }, { "content", "hi" } },
            "你不在该房间中，请先加入房间" },
        { "/api/v1/watch/create", { { "vod_id", 9999 } }, "影片不存在或已下架" },
    };
    for (const Case &t : cases) {
        // Several cases share a path, so the body is traced as well to tell which one failed.
        SCOPED_TRACE(std::string(t.path) + " " + json::dump(t.body));
        EXPECT_EQ(errorOf(t.path, t.body, guest), t.message);
    }
}
