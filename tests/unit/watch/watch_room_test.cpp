// The room's rules as its screens and the player read them: members and their names, the
// chat, closed rooms, the 2-second rule, the dialog's requests and what the room's view tells
// its screens.

#include "backend/json_variant.h"
#include "watch/watch_dialog_state.h"
#include "watch/watch_room.h"
#include "watch/watch_room_view.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace watch;

TEST(WatchRoom, MembersTheirIdentifiersAndNames)
{
    struct Case {
        const char *member;
        qint64 id;
        const char *name;
    };
    // A user_id that is present decides, even if it is unusable: "x" gives 0 although id holds 6,
    // and null alone passes on to id. Names are tried as nick_name, username, name, skipping null,
    // blank and the text "null". The last resort adds the id when it is positive, so 6 gives "用户6"
    // but -1 just "用户".
    const Case cases[] = {
        { R"({"user_id":3,"nick_name":" 阿青 ","username":"aq"})", 3, "阿青" },
        { R"({"user_id":"4","nick_name":"null","username":"  ","name":"老王"})", 4, "老王" },
        { R"({"id":" 5 ","nick_name":null,"username":"bob"})", 5, "bob" },
        { R"({"user_id":null,"id":6})", 6, "用户6" },
        { R"({"user_id":"x","id":6})", 0, "用户" },
        { R"({"user_id":2.5})", 0, "用户" },
        { R"({"user_id":-1})", -1, "用户" },
        { R"({"user_id":0,"nick_name":7})", 0, "7" },
        { R"({})", 0, "用户" },
    };
    for (const Case &c : cases) {
        const Json member = Json::parse(c.member);
        EXPECT_EQ(watchMemberId(member), c.id) << c.member;
        EXPECT_EQ(watchMemberName(member), QString::fromUtf8(c.name)) << c.member;
    }
    EXPECT_EQ(watchMemberInitial(QStringLiteral("用户3")), QStringLiteral("用"));
    // The emoji takes two UTF-16 units, so cutting after one QChar would leave half a character.
    EXPECT_EQ(watchMemberInitial(QStringLiteral("😀乐")), QStringLiteral("😀"));
    EXPECT_EQ(watchMemberInitial(QString()), QString());

    const Json room = Json::parse(R"({"members":[{"user_id":1},7,"x",{"user_id":0},{"id":"9"},
        {"user_id":1}],"messages":{"content":"不是列表"}})");
    // Four of the six entries are objects. The set of ids is smaller still: it leaves out 0 and
    // holds the repeated 1 once.
    EXPECT_EQ(watchMembers(room).size(), 4);
    EXPECT_EQ(watchMemberIds(room), (QSet<qint64> { 1, 9 }));
    EXPECT_TRUE(watchMessages(room).isEmpty());
    EXPECT_EQ(watchMemberCount(room), 6); // the list's length, as the backend sent it
    // A value that is not a list counts as one member, like a missing one.
    EXPECT_EQ(watchMemberCount(Json::parse(R"({"members":"2"})")), 1);
    EXPECT_EQ(watchMemberCount(Json::object()), 1);
}

TEST(WatchRoom, StatusRoleAndTheTwoSecondRule)
{
    // A room without a status is open. Any status given must be exactly "active", with no trimming
    // and no change of letter case, or the room counts as closed.
    const std::pair<const char *, bool> closed[] = {
        { R"({})", false },
        { R"({"status":null})", false },
        { R"({"status":"active"})", false },
        { R"({"status":"closed"})", true },
        { R"({"status":"Active"})", true },
        { R"({"status":" active"})", true },
        { R"({"status":1})", true },
    };
    for (const auto &[room, isClosed] : closed)
        EXPECT_EQ(watchRoomClosed(Json::parse(room)), isClosed) << room;

    EXPECT_TRUE(watchIsOwner(Json::parse(R"({"is_owner":true})")));
    // The flags must be real booleans; unlike the switches of the home data, texts and numbers do
    // not count as true.
    for (const char *room : { R"({"is_owner":"true"})", R"({"is_owner":1})", R"({})" })
        EXPECT_FALSE(watchIsOwner(Json::parse(room))) << room;
    EXPECT_FALSE(watchIsPlaying(Json::parse(R"({"is_playing":"1"})")));
    EXPECT_EQ(watchRoomCode(Json::parse(R"({"room_code":" 12345678 "})")), u"12345678");
    EXPECT_EQ(watchRoomCode(Json::parse(R"({"room_code":12345678})")), u"12345678");

    // A gap of exactly 2 seconds is tolerated in both directions, and 3 seconds lead to a seek.
    EXPECT_FALSE(watchNeedsSeek(28, 30));
    EXPECT_FALSE(watchNeedsSeek(32, 30));
    EXPECT_TRUE(watchNeedsSeek(27, 30));
    EXPECT_TRUE(watchNeedsSeek(33, 30));
}

TEST(WatchDialog, RequestsCarryWhatWasTyped)
{
    AdvWatchDialogState dialog;
    dialog.open(QStringLiteral("87654321"));
    EXPECT_EQ(dialog.roomCode(), QStringLiteral("87654321"));
    // The first flag marks a request to create, the second one to leave, and a join sets neither.
    // The suggested code stays out of the create request.
    EXPECT_EQ(dialog.createRequest(), (AdvWatchRequest { true, false, QString(), QString() }));

    dialog.setRoomCode(QStringLiteral(" 1234 6 "));
    dialog.setPassword(QStringLiteral(" 密 码"));
    // Code and password are passed on with their spaces; the dialog does not tidy them.
    EXPECT_EQ(dialog.joinRequest(),
        (AdvWatchRequest { false, false, QStringLiteral(" 1234 6 "), QStringLiteral(" 密 码") }));
    EXPECT_EQ(dialog.createRequest(),
        (AdvWatchRequest { true, false, QString(), QStringLiteral(" 密 码") }));
    EXPECT_EQ(dialog.leaveRequest(), (AdvWatchRequest { false, true, QString(), QString() }));

    // The code field holds eight characters, a suggested code as well.
    dialog.setRoomCode(QStringLiteral("1234567890"));
    EXPECT_EQ(dialog.roomCode(), QStringLiteral("12345678"));
    dialog.open(QStringLiteral("abcdefghij"));
    EXPECT_EQ(dialog.roomCode(), QStringLiteral("abcdefgh"));
    // Opening the dialog again also clears the password typed before.
    EXPECT_TRUE(dialog.password().isEmpty());
}

TEST(WatchRoomView, ShowsTheRoomAndTellsOnlyOfWhatItShows)
{
    AdvWatchRoomView view;
    QSignalSpy changes(&view, &AdvWatchRoomView::changed);
    EXPECT_FALSE(view.inRoom());
    EXPECT_EQ(view.memberCount(), 1);

    Json room = Json::parse(R"({"room_code":"12345678","is_owner":true,"progress_seconds":3,
        "members":[{"user_id":1,"nick_name":"房主"},{"user_id":3}],
        "messages":[{"user_id":1,"nick_name":"房主","content":"<b>第一</b>"},
                    {"user_id":3},{"user_id":1,"content":"最新"}]})");
    // The view takes a QVariantMap, so each change is made on the Json record and then converted
    // and set as a whole.
    view.setRoom(json::toVariant(room).toMap());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(view.inRoom());
    EXPECT_TRUE(view.owner());
    EXPECT_EQ(view.code(), QStringLiteral("12345678"));
    EXPECT_EQ(view.memberCount(), 2);
    const QVariantList members = view.members();
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[1].toMap()["name"], QStringLiteral("用户3"));
    EXPECT_EQ(members[1].toMap()["initial"], QStringLiteral("用"));
    // Newest first: the chat is laid out from the bottom.
    const QVariantList messages = view.messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].toMap()["content"], QStringLiteral("最新"));
    // The name comes from the message itself, which has no nick name here, and is not looked up
    // among the members, where user 1 is "房主".
    EXPECT_EQ(messages[0].toMap()["name"], QStringLiteral("用户1"));
    EXPECT_EQ(messages[1].toMap()["content"], QString());
    // The markup is handed on unchanged; the view neither strips nor escapes it.
    EXPECT_EQ(messages[2].toMap()["content"], QStringLiteral("<b>第一</b>"));

    // The host's position moved on: nothing the screens show changed.
    room["progress_seconds"] = 5;
    // The signal depends on a comparison of what is shown, not on the call, so repeated updates of
    // the position do not make the screens rebuild their lists.
    view.setRoom(json::toVariant(room).toMap());
    EXPECT_EQ(changes.count(), 1);
    room["messages"].push_back(Json { { "user_id", 3 }, { "content", "又一条" } });
    view.setRoom(json::toVariant(room).toMap());
    EXPECT_EQ(changes.count(), 2);

    // Without a members list: an empty strip, and the badge counts one.
    room.erase("members");
    view.setRoom(json::toVariant(room).toMap());
    EXPECT_TRUE(view.members().isEmpty());
    EXPECT_EQ(view.memberCount(), 1);
    // An empty map is how the view is told that there is no room any more.
    view.setRoom(QVariantMap());
    EXPECT_FALSE(view.inRoom());
}

} // namespace
