// Watch together in the player, with the fake engine and a scripted backend: the way into a
// room (the switch, the token, the dialog), what create and join send, a member following the
// host, the polls, the chat, announcements and leaving.

#include "player_fixture.h"

#include "support/envelope_server.h"
#include "watch/watch_dialog_state.h"

#include <QElapsedTimer>

namespace {

using namespace playertest;
using backendtest::EnvelopeServer;

constexpr char kCreate[] = "/api/v1/watch/create";
constexpr char kJoin[] = "/api/v1/watch/join";
constexpr char kSync[] = "/api/v1/watch/sync";
constexpr char kState[] = "/api/v1/watch/state";
constexpr char kMessage[] = "/api/v1/watch/message";
constexpr char kLeave[] = "/api/v1/watch/leave";

QByteArray envelope(const Json &data)
{
    return json::dumpUtf8(Json { { "code", 0 }, { "msg", "ok" }, { "data", data } });
}

// A room of the title 7 as the backend answers it.
Json room(bool owner, Json extra = Json::object())
{
    Json map { { "room_code", "12345678" }, { "status", "active" }, { "is_owner", owner },
        { "vod_id", 7 }, { "from_index", 0 }, { "url_index", 0 }, { "progress_seconds", 0 },
        { "is_playing", true },
        { "members",
            Json::array({ Json { { "user_id", 1 }, { "nick_name", "房主" } },
                Json { { "user_id", 2 }, { "nick_name", "阿青" } } }) },
        { "messages", Json::array() } };
    map.update(extra);
    return map;
}

AdvWatchRequest createRequest(const QString &password = QString())
{
    return AdvWatchRequest { true, false, QString(), password };
}

AdvWatchRequest joinRequest(const QString &code, const QString &password = QString())
{
    return AdvWatchRequest { false, false, code, password };
}

class PlayerWatch : public PlayerTest {
protected:
    PlayerWatch()
    {
        timings.roomPoll = 60ms;
        timings.roomLeave = 300ms;
        signIn();
        server.answer("/api/v1/vod/analysis", envelope(Json::object()));
        server.answer(kLeave, envelope(Json::object()));
        server.answer(kMessage, envelope(Json::object()));
    }

    void signIn(const char *config = R"({"watchTogetherEnabled":"on"})")
    {
        auto prefs = store();
        prefs->setText(QLatin1String(prefs::kUserInfo), QStringLiteral(R"({"token":"tk-9"})"));
        prefs->setText(QLatin1String(prefs::kAppConfig), QString::fromUtf8(config));
    }

    // Opens the dialog, answers it with `request` and waits for the way in to finish.
    static void enter(AdvancedPlayerWindowState &state, const AdvWatchRequest &request)
    {
        QCoro::Task<> opening = state.openWatchTogether();
        ASSERT_TRUE(state.watchDialogOpen());
        state.finishWatchDialog(QVariant::fromValue(request));
        runTask(std::move(opening));
    }

    // A member in the room that `answer` describes, joined without its first poll disturbing
    // the test (polls every 10 s).
    std::unique_ptr<AdvancedPlayerWindowState> member(const Json &answer, int episodes = 4)
    {
        timings.roomPoll = 10s;
        server.answer(kJoin, envelope(answer));
        server.answer(kState, envelope(answer));
        auto state = opened(argsOf(seriesPayload(episodes)));
        enter(*state, joinRequest(QStringLiteral("12345678")));
        spinUntil([&] { return !state->watchPolling(); });
        return state;
    }

    Json bodyOf(const backendtest::ReceivedRequest &request) const
    {
        return Json::parse(request.plaintext);
    }

    EnvelopeServer server;
    ScopedBackendBaseUrl reachable { server.baseUrl() };
};

TEST_F(PlayerWatch, TheFeatureSwitchAndTheTokenComeFirst)
{
    struct Case {
        const char *config;
        bool signedIn;
        const char *hint; // empty: the dialog opens
    };
    const Case cases[] = {
        { R"({})", true, "后台暂未开启一起看功能" },
        { R"({"watchTogetherEnabled":"off"})", true, "后台暂未开启一起看功能" },
        { R"({"watchTogetherEnabled":0})", true, "后台暂未开启一起看功能" },
        { R"({"watchTogetherEnabled":true})", false, "请先在主窗口登录后再使用一起看" },
        { R"({"watchTogetherEnabled":" YES "})", true, "" },
        { R"({"watchTogetherEnabled":1})", true, "" },
    };
    for (const Case &c : cases) {
        signIn(c.config);
        if (!c.signedIn)
            store()->setText(QLatin1String(prefs::kUserInfo), QStringLiteral("{}"));
        auto state = opened(argsOf(seriesPayload(2)));
        QCoro::Task<> opening = state->openWatchTogether();
        EXPECT_EQ(state->hintText(), QString::fromUtf8(c.hint)) << c.config;
        EXPECT_EQ(state->watchDialogOpen(), *c.hint == 0) << c.config;
        // Cancelling changes nothing.
        state->finishWatchDialog();
        runTask(std::move(opening));
        EXPECT_FALSE(state->inRoom());
        EXPECT_TRUE(state->panel().isEmpty());
    }
    EXPECT_TRUE(server.requestsTo(kCreate).empty());
    EXPECT_TRUE(server.requestsTo(kJoin).empty());
}

TEST_F(PlayerWatch, CreatingARoomSendsThePlaybackAndEntersAsHost)
{
    server.answer(kCreate, envelope(room(true, { { "progress_seconds", "12" } })));
    server.answer(kSync, envelope(room(true)));
    auto state = opened(argsOf(seriesPayload(3, { { "url_index", 1 }, { "from_index", 0 } })));
    fake()->emitPosition(12900ms);

    enter(*state, createRequest());
    const auto created = server.requestsTo(kCreate);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].header("Authorization"), "Bearer tk-9");
    const Json body = bodyOf(created[0]);
    EXPECT_EQ(body["vod_id"], 7);
    EXPECT_EQ(body["vod_name"], "星际旅人");
    EXPECT_EQ(body["episode_name"], "第2集");
    EXPECT_EQ(body["from_index"], 0);
    EXPECT_EQ(body["url_index"], 1);
    EXPECT_EQ(body["play_url"], "http://media.test/ep2.mp4");
    EXPECT_EQ(body["progress_seconds"], 12); // whole seconds, cut
    EXPECT_EQ(body["is_playing"], true);
    EXPECT_EQ(body["password"], ""); // an empty password is sent empty

    EXPECT_TRUE(state->inRoom());
    EXPECT_EQ(state->panel(), QStringLiteral("watch"));
    EXPECT_EQ(state->hintText(), QStringLiteral("已进入一起看房间 12345678"));
    EXPECT_EQ(state->announcedMembers(), (QSet<qint64> { 1, 2 }));
    // The host follows nobody: no seek, however far the room's position is.
    EXPECT_FALSE(calls().join(u' ').contains(QStringLiteral("seek")));

    // The poll ran at once and goes on: the host reports, nothing is fetched.
    ASSERT_TRUE(spinUntil([&] { return server.requestsTo(kSync).size() >= 3; }, 5s));
    EXPECT_TRUE(server.requestsTo(kState).empty());
    const Json sync = bodyOf(server.requestsTo(kSync).back());
    EXPECT_EQ(sync["room_code"], "12345678");
    EXPECT_EQ(sync["url_index"], 1);
    EXPECT_EQ(sync["episode_name"], "第2集");
    EXPECT_EQ(sync["progress_seconds"], 12);
    EXPECT_FALSE(sync.contains("password"));

    // In a room, the way in opens the room panel instead of the dialog, and never closes it.
    for (int i = 0; i < 2; ++i) {
        runTask(state->openWatchTogether());
        EXPECT_FALSE(state->watchDialogOpen());
        EXPECT_EQ(state->panel(), QStringLiteral("watch"));
    }
    EXPECT_EQ(server.requestsTo(kCreate).size(), 1u);
}

TEST_F(PlayerWatch, AJoinSendsTheCodeAsTypedAndARoomOfAnotherTitleIsLeft)
{
    server.answer(kJoin, envelope(room(false, { { "vod_id", "8" } })));
    server.answer(kState, envelope(room(false)));
    auto state = opened(argsOf(seriesPayload(2)));
    enter(*state, joinRequest(QStringLiteral(" 1234567"), QStringLiteral("pw ")));

    const Json body = bodyOf(server.requestsTo(kJoin).at(0));
    EXPECT_EQ(body["room_code"], " 1234567");
    EXPECT_EQ(body["password"], "pw ");
    EXPECT_EQ(
        state->hintText(), QStringLiteral("该房间播放的不是当前影片，请先打开对应影片后加入"));
    EXPECT_FALSE(state->inRoom());
    EXPECT_TRUE(state->panel().isEmpty());
    // The backend had counted the viewer in; it is told otherwise.
    ASSERT_TRUE(spinUntil([&] { return !server.requestsTo(kLeave).empty(); }, 5s));
    EXPECT_EQ(bodyOf(server.requestsTo(kLeave).at(0))["room_code"], "12345678");
    spinFor(200ms);
    EXPECT_TRUE(server.requestsTo(kState).empty());

    // A refusal of the backend is shown as it says it.
    server.answer(kJoin, R"({"code":403,"msg":"房间密码错误"})");
    enter(*state, joinRequest(QStringLiteral("12345678")));
    EXPECT_EQ(state->hintText(), QStringLiteral("房间密码错误"));
    EXPECT_FALSE(state->inRoom());
    // An answer that is no room is a failure too.
    server.answer(kJoin, envelope(Json::array({ 1 })));
    enter(*state, joinRequest(QStringLiteral("12345678")));
    EXPECT_EQ(state->hintText(), QStringLiteral("响应格式错误"));
    EXPECT_FALSE(state->inRoom());
}

TEST_F(PlayerWatch, ANewMemberFollowsTheHostAtOnce)
{
    auto state = member(
        room(false, { { "url_index", "2" }, { "progress_seconds", 30 }, { "is_playing", false } }));
    EXPECT_TRUE(state->inRoom());
    EXPECT_EQ(state->urlIndex(), 2);
    EXPECT_EQ(state->currentUrl(), QStringLiteral("http://media.test/ep3.mp4"));
    EXPECT_EQ(fake()->positionMs(), 30000);
    EXPECT_FALSE(fake()->playing());
    EXPECT_FALSE(state->applyingWatchState());
}

TEST_F(PlayerWatch, TheTwoSecondRuleAndTheClampedIndexes)
{
    auto state = member(room(false, { { "progress_seconds", 0 } }), 3);
    ASSERT_EQ(state->urlIndex(), 0);
    struct Case {
        qint64 positionMs;
        Json room;
        qint64 seekedTo; // -1: no seek
        int urlIndex;
    };
    const Case cases[] = {
        // 2 s either side is in step; 3 s is not.
        { 28000, { { "progress_seconds", 30 } }, -1, 0 },
        { 32500, { { "progress_seconds", "30" } }, -1, 0 },
        { 27000, { { "progress_seconds", 30 } }, 30000, 0 },
        { 33000, { { "progress_seconds", " 30 " } }, 30000, 0 },
        // Not an integer: 0.
        { 10000, { { "progress_seconds", "12.5" } }, 0, 0 },
        { 10000, { { "progress_seconds", 12.5 } }, 0, 0 },
        { 1000, { { "progress_seconds", nullptr } }, -1, 0 },
        // Indexes beyond the lists: the last episode of the only source; then a seek.
        { 1000, { { "from_index", 5 }, { "url_index", 99 }, { "progress_seconds", 20 } }, 20000,
            2 },
        { 20000, { { "from_index", -1 }, { "url_index", "x" }, { "progress_seconds", 20 } }, 20000,
            0 },
    };
    for (const Case &c : cases) {
        fake()->emitPosition(std::chrono::milliseconds(c.positionMs));
        fake()->clearCalls();
        Json map = room(false);
        map.update(c.room);
        runTask(state->applyWatchRoomState(map));
        const QStringList seeks = fake()->calls().filter(QStringLiteral("seek"));
        if (c.seekedTo < 0)
            EXPECT_TRUE(seeks.isEmpty()) << c.room.dump() << " " << c.positionMs;
        else
            EXPECT_EQ(seeks.value(seeks.size() - 1), QStringLiteral("seek %1").arg(c.seekedTo))
                << c.room.dump();
        EXPECT_EQ(state->urlIndex(), c.urlIndex) << c.room.dump();
        EXPECT_TRUE(fake()->playing());
    }

    // Playing and paused follow the host's "is_playing", which is true only as a boolean.
    for (const auto &[value, playing] : std::vector<std::pair<Json, bool>> {
             { false, false }, { true, true }, { "true", false }, { true, true }, { 1, false } }) {
        Json map = room(false, { { "is_playing", value }, { "progress_seconds", 20 } });
        runTask(state->applyWatchRoomState(map));
        EXPECT_EQ(fake()->playing(), playing) << value.dump();
    }

    // During an open the host's state waits for a later poll.
    FakeMediaPlayer::Media waiting;
    waiting.openDelay = std::nullopt;
    fake()->setDefaultMedia(waiting);
    QCoro::Task<> switching = state->switchEpisode(0, 1);
    ASSERT_TRUE(state->switching());
    ASSERT_TRUE(spinUntil([] { return fake()->openPending(); }));
    fake()->clearCalls();
    runTask(state->applyWatchRoomState(room(false, { { "url_index", 2 } })));
    EXPECT_TRUE(fake()->calls().isEmpty());
    EXPECT_FALSE(state->applyingWatchState());
    fake()->completeOpen();
    runTask(std::move(switching));
}

TEST_F(PlayerWatch, PollsKeepOrLeaveTheRoomAndAnnounceOneNewcomer)
{
    auto state = member(room(false));
    ASSERT_EQ(state->announcedMembers(), (QSet<qint64> { 1, 2 }));

    // No status keeps the room; two newcomers give one announcement, the first in list order.
    Json next = room(false);
    next.erase("status");
    next["members"].push_back(Json { { "id", "5" }, { "username", " 小明 " } });
    next["members"].push_back(Json { { "user_id", 6 } });
    next["members"].push_back(Json { { "user_id", 0 }, { "nick_name", "无号" } });
    server.answer(kState, envelope(next));
    runTask(state->pollWatchRoom());
    EXPECT_TRUE(state->inRoom());
    EXPECT_EQ(state->hintText(), QStringLiteral("小明 加入了一起看房间"));
    EXPECT_EQ(state->announcedMembers(), (QSet<qint64> { 1, 2, 5, 6 }));
    // The second newcomer is never announced, and departures are not either.
    state->showHint(QString());
    next["members"].erase(0);
    server.answer(kState, envelope(next));
    runTask(state->pollWatchRoom());
    EXPECT_TRUE(state->hintText().isEmpty());
    EXPECT_EQ(state->announcedMembers(), (QSet<qint64> { 2, 5, 6 }));

    // A poll that fails keeps the room as it was.
    server.answer(kState, R"({"code":500,"msg":"忙"})");
    runTask(state->pollWatchRoom());
    EXPECT_TRUE(state->inRoom());
    EXPECT_FALSE(state->watchPolling());
    EXPECT_TRUE(state->hintText().isEmpty());

    // A closed room is left, with the hint and the leave request.
    server.answer(kState, envelope(room(false, { { "status", "closed" } })));
    runTask(state->pollWatchRoom());
    EXPECT_FALSE(state->inRoom());
    EXPECT_EQ(state->hintText(), QStringLiteral("一起看房间已解散"));
    EXPECT_TRUE(state->announcedMembers().isEmpty());
    EXPECT_FALSE(state->watchPolling());
    ASSERT_EQ(server.requestsTo(kLeave).size(), 1u);
    const std::size_t polls = server.requestsTo(kState).size();
    runTask(state->pollWatchRoom());
    spinFor(100ms);
    EXPECT_EQ(server.requestsTo(kState).size(), polls);
}

TEST_F(PlayerWatch, ASlowPollNeverOverlapsTheNextAndAnswersNoRoomLeftSince)
{
    server.answer(kCreate, envelope(room(true)));
    server.answer(kSync, envelope(room(true)));
    server.delay(kSync, 250ms);
    auto state = opened(argsOf(seriesPayload(2)));
    enter(*state, createRequest());
    // Ticks every 60 ms for a little over a second: one poll at a time.
    QElapsedTimer clock;
    clock.start();
    spinFor(1100ms);
    const auto elapsed = clock.elapsed();
    EXPECT_EQ(server.maxInFlight(kSync), 1);
    const std::size_t polls = server.requestsTo(kSync).size();
    EXPECT_GE(polls, 3u);
    // One started before the clock, then at most one per answer.
    EXPECT_LE(polls, std::size_t(elapsed / 250 + 2));

    // A poll that answers after the viewer left does not bring the room back.
    ASSERT_TRUE(spinUntil([&] { return state->watchPolling(); }, 2s));
    runTask(state->leaveWatchRoom());
    EXPECT_FALSE(state->inRoom());
    EXPECT_EQ(state->hintText(), QStringLiteral("已退出一起看房间"));
    ASSERT_TRUE(spinUntil([&] { return !state->watchPolling(); }, 2s));
    spinFor(300ms);
    EXPECT_FALSE(state->inRoom());
    EXPECT_TRUE(state->watchRoom().empty());
}

TEST_F(PlayerWatch, ChatSendsTrimmedTextAndShowsItAtOnce)
{
    auto state = member(room(false));
    const std::size_t polls = server.requestsTo(kState).size();

    // Blanks are nothing to send.
    state->setWatchMessageInput(QStringLiteral("   \n "));
    runTask(state->sendWatchMessage());
    EXPECT_TRUE(server.requestsTo(kMessage).empty());
    EXPECT_FALSE(state->sendingWatchMessage());

    Json withChat = room(false);
    withChat["messages"].push_back(Json { { "user_id", 2 }, { "content", "你好" } });
    server.answer(kState, envelope(withChat));
    state->setWatchMessageInput(QStringLiteral("  你好 "));
    server.delay(kMessage, 150ms);
    QCoro::Task<> sending = state->sendWatchMessage();
    EXPECT_TRUE(state->sendingWatchMessage());
    runTask(std::move(sending));
    const auto sent = server.requestsTo(kMessage);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bodyOf(sent[0])["room_code"], "12345678");
    EXPECT_EQ(bodyOf(sent[0])["content"], "你好");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tk-9");
    EXPECT_TRUE(state->watchMessageInput().isEmpty());
    EXPECT_FALSE(state->sendingWatchMessage());
    // Polled right after, so the message is in the room the player holds.
    EXPECT_EQ(server.requestsTo(kState).size(), polls + 1);
    EXPECT_EQ(state->watchRoom()["messages"].size(), 1u);

    // A refused message keeps the text and says why.
    server.delay(kMessage, 0ms);
    server.answer(kMessage, R"({"code":400,"msg":"消息内容不能超过 500 个字"})");
    state->setWatchMessageInput(QStringLiteral("再说一句"));
    runTask(state->sendWatchMessage());
    EXPECT_EQ(state->hintText(), QStringLiteral("消息内容不能超过 500 个字"));
    EXPECT_EQ(state->watchMessageInput(), QStringLiteral("再说一句"));
}

TEST_F(PlayerWatch, LeavingClearsTheRoomAtOnceAndClosingLeavesSilentlyInBoundedTime)
{
    auto state = member(room(false));
    state->setWatchMessageInput(QStringLiteral("半句"));
    runTask(state->openWatchTogether());
    ASSERT_EQ(state->panel(), QStringLiteral("watch"));
    state->showHint(QString());

    // The room is gone before the backend has answered the leave.
    server.delay(kLeave, 400ms);
    QCoro::Task<> leaving = state->leaveWatchRoom();
    EXPECT_FALSE(state->inRoom());
    EXPECT_TRUE(state->panel().isEmpty());
    EXPECT_TRUE(state->watchMessageInput().isEmpty());
    EXPECT_TRUE(state->announcedMembers().isEmpty());
    EXPECT_TRUE(state->hintText().isEmpty());
    runTask(std::move(leaving));
    EXPECT_EQ(state->hintText(), QStringLiteral("已退出一起看房间"));
    ASSERT_EQ(server.requestsTo(kLeave).size(), 1u);
    EXPECT_EQ(bodyOf(server.requestsTo(kLeave)[0])["room_code"], "12345678");
    const std::size_t polls = server.requestsTo(kState).size();
    spinFor(200ms);
    EXPECT_EQ(server.requestsTo(kState).size(), polls);

    // Closing: the leave goes out, no hint, and a backend that does not answer holds the
    // window no longer than the bound.
    state = member(room(false));
    server.delay(kLeave, 1500ms);
    state->showHint(QString());
    bool left = false;
    QObject::connect(state.get(), &AdvancedPlayerWindowState::leave, [&] { left = true; });
    QElapsedTimer clock;
    clock.start();
    runTask(state->close());
    EXPECT_TRUE(left);
    EXPECT_LT(clock.elapsed(), 1200);
    EXPECT_FALSE(state->inRoom());
    EXPECT_TRUE(state->hintText().isEmpty());
    EXPECT_EQ(server.requestsTo(kLeave).size(), 2u);

    // Disposing: the leave goes out without anyone waiting for it.
    server.delay(kLeave, 0ms);
    state = member(room(false));
    state->dispose();
    ASSERT_TRUE(spinUntil([&] { return server.requestsTo(kLeave).size() == 3u; }, 5s));
    state.reset();

    // A window that goes while the backend lets it into a new room leaves that room, and
    // nothing polls for a window that is not there.
    server.answer(kCreate, envelope(room(true)));
    server.delay(kCreate, 200ms);
    state = opened(argsOf(seriesPayload(1)));
    {
        QCoro::Task<> entering = state->openWatchTogether();
        state->finishWatchDialog(QVariant::fromValue(createRequest()));
        ASSERT_TRUE(spinUntil([&] { return server.requestsTo(kCreate).size() == 1u; }, 5s));
        state->dispose();
        runTask(std::move(entering));
    }
    EXPECT_FALSE(state->inRoom());
    ASSERT_TRUE(spinUntil([&] { return server.requestsTo(kLeave).size() == 4u; }, 5s));
    spinFor(200ms);
    EXPECT_TRUE(server.requestsTo(kSync).empty());
    state.reset();

    // A window going away with its dialog open lets go of the dialog.
    state = opened(argsOf(seriesPayload(1)));
    QCoro::Task<> opening = state->openWatchTogether();
    ASSERT_TRUE(state->watchDialogOpen());
    state.reset();
    runTask(std::move(opening));
}

TEST_F(PlayerWatch, AStartWithARoomCodeOpensTheJoinDialogWithTheCode)
{
    server.answer(kJoin, envelope(room(false)));
    server.answer(kState, envelope(room(false)));
    auto state = make(argsOf(seriesPayload(2, { { "watch_room_code", " 87654321 " } })));
    QCoro::Task<> starting = state->initialize();
    ASSERT_TRUE(spinUntil([&] { return state->watchDialogOpen(); }, 5s));
    EXPECT_EQ(state->watchDialogCode(), QStringLiteral("87654321"));
    // Nothing is joined until the viewer says so.
    EXPECT_TRUE(server.requestsTo(kJoin).empty());
    AdvWatchDialogState dialog;
    dialog.open(state->watchDialogCode());
    state->finishWatchDialog(QVariant::fromValue(dialog.joinRequest()));
    runTask(std::move(starting));
    EXPECT_EQ(bodyOf(server.requestsTo(kJoin).at(0))["room_code"], "87654321");
    EXPECT_TRUE(state->inRoom());

    // Signed out, the code is ignored.
    store()->setText(QLatin1String(prefs::kUserInfo), QStringLiteral("{}"));
    state = opened(argsOf(seriesPayload(2, { { "watch_room_code", "87654321" } })));
    EXPECT_FALSE(state->watchDialogOpen());
    EXPECT_FALSE(state->hintText().contains(QStringLiteral("登录")));
}

} // namespace
