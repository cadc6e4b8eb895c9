// The player state's life: what it reads from the store at start, the keys it stores under,
// what it writes into the shared history, the position bookkeeping, closing and teardown.

#include "player_fixture.h"

#include "support/envelope_server.h"

#include "support/loopback_http.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <thread>

namespace {

using namespace playertest;

// Runs the player state through its life against a fake engine and the settings store, with a
// loopback server where the upload counts. Order matters: settings, media and timings are put in
// place first and the state is built from a payload afterwards, since initialize reads the stored
// values and opens the first episode. Tests that take their state from make run initialize
// themselves if they need it. Fake positions then drive the state, and its effects are read from
// its getters, its signals, the fake's calls and the stored history.
TEST_F(PlayerTest, InitializeReadsThePreferencesClampedOrTheirDefaults)
{
    {
        auto prefs = store();
        prefs->setText(QLatin1String(prefs::kUserInfo),
            QStringLiteral(R"({"token":"tk-1","nickname":"阿青"})"));
        prefs->setText(QLatin1String(prefs::kAppConfig), QStringLiteral(R"({"danmakuApi":"x"})"));
        // A favourite counts under vod_id or id. The title here is 7, so the second entry makes it
        // loved.
        prefs->setText(
            QLatin1String(prefs::kLovedVods), QStringLiteral(R"([{"vod_id":"9"},{"id":7}])"));
        prefs->setInteger(QStringLiteral("pc_skip_intro_vod_7"), 400);
        prefs->setInteger(QStringLiteral("pc_skip_outro_vod_7"), -5);
        prefs->setTruth(QStringLiteral("pc_auto_skip_vod_7"), false);
        prefs->setTruth(QStringLiteral("pc_danmaku_enabled"), false);
        // Values out of range move to the nearest bound: opacity 0.05 to 0.2, font size 40 to 32,
        // display area 0.1 to 0.25, volume 150 to 100. The speed of 1.5 is within its range and
        // stays.
        prefs->setReal(QStringLiteral("pc_danmaku_opacity"), 0.05);
        prefs->setReal(QStringLiteral("pc_danmaku_font_size"), 40);
        prefs->setReal(QStringLiteral("pc_danmaku_speed"), 1.5);
        prefs->setReal(QStringLiteral("pc_danmaku_display_area"), 0.1);
        prefs->setReal(QStringLiteral("pc_volume"), 150);
    }
    auto state = opened(argsOf(seriesPayload(1)));
    EXPECT_EQ(state->token(), QStringLiteral("tk-1"));
    EXPECT_EQ(state->appConfig()["danmakuApi"], "x");
    EXPECT_TRUE(state->loved());
    EXPECT_EQ(state->introSeconds(), 300);
    EXPECT_EQ(state->outroSeconds(), 0);
    EXPECT_FALSE(state->autoSkip());
    EXPECT_FALSE(state->danmakuEnabled());
    EXPECT_EQ(state->currentDanmakuSettings(), (AdvDanmakuSettings { 0.2, 32, 1.5, 0.25 }));
    EXPECT_EQ(state->volume(), 100);
    EXPECT_TRUE(fake()->calls().contains(QStringLiteral("volume 100")));

    // Damaged or missing values leave the defaults, silently.
    {
        auto prefs = store();
        prefs->setText(QLatin1String(prefs::kUserInfo), QStringLiteral("{broken"));
        prefs->setText(QLatin1String(prefs::kAppConfig), QStringLiteral("[1,2]"));
        prefs->setText(QLatin1String(prefs::kLovedVods), QStringLiteral(R"({"vod_id":7})"));
        for (const char *key : { "pc_skip_intro_vod_7", "pc_skip_outro_vod_7", "pc_auto_skip_vod_7",
                 "pc_danmaku_enabled", "pc_danmaku_opacity", "pc_danmaku_font_size",
                 "pc_danmaku_speed", "pc_danmaku_display_area" })
            prefs->remove(QLatin1String(key));
        // The volume is set rather than removed, so this run reaches its lower bound, 0.
        prefs->setReal(QStringLiteral("pc_volume"), -3);
    }
    state = opened(argsOf(seriesPayload(1)));
    EXPECT_TRUE(state->token().isEmpty());
    EXPECT_EQ(state->appConfig(), Json::object());
    EXPECT_FALSE(state->loved());
    EXPECT_EQ(state->introSeconds(), 0);
    EXPECT_TRUE(state->autoSkip());
    EXPECT_TRUE(state->danmakuEnabled());
    EXPECT_EQ(state->currentDanmakuSettings(), AdvDanmakuSettings {});
    EXPECT_EQ(state->volume(), 0);
}

TEST_F(PlayerTest, ScopeTitleAndFavoritesWithoutIdentifiers)
{
    struct Case {
        Json payload;
        const char *title;
        const char *scope;
    };
    // An identifier is trimmed and put after vod_; a null vod_id falls through to id, so the last
    // row gives vod_8. A vod_id of 0 counts as none, and the scope is then the title in Base64
    // without padding: ab gives YWI. Stored keys such as pc_skip_intro_vod_7 end in this scope, so
    // changing its form would lose sight of saved settings.
    const Case cases[] = {
        { Json { { "vod_id", 123 } }, "任意", "vod_123" },
        { Json { { "id", " 45 " } }, "任意", "vod_45" },
        { Json { { "vod_id", 0 } }, "ab", "YWI" },
        { Json::object(), "ab", "YWI" },
        { Json { { "vod_id", nullptr }, { "id", 8 } }, "x", "vod_8" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scope);
        auto state = make(
            argsOf(c.payload, QStringLiteral("http://m.test/v.mp4"), QString::fromUtf8(c.title)));
        EXPECT_EQ(state->scope(), QString::fromUtf8(c.scope));
        EXPECT_EQ(state->displayTitle(), QString::fromUtf8(c.title) + QStringLiteral(" · 正片"));
    }
    // Favorites without identifiers and a title without one: both sides are empty texts.
    store()->setText(QLatin1String(prefs::kLovedVods), QStringLiteral(R"([{"vod_name":"某片"}])"));
    EXPECT_TRUE(opened(argsOf(Json::object(), QStringLiteral("http://m.test/v.mp4")))->loved());
}

TEST_F(PlayerTest, SavingPutsOneRecordOfTheTitleAtTheFrontOfFifty)
{
    // Three older records of this title among 52 of others.
    Json older = Json::array();
    // Records of title 7 go in after i = 0, 20 and 40: the text "7" under vod_id, the number under
    // id, the number under vod_id. That makes 55 in all. Saving must drop these three, put the new
    // record in front of the other 52 and cut at 50, so 49 older ones stay and the last is 1048.
    for (int i = 0; i < 52; ++i) {
        older.push_back(Json { { "vod_id", 1000 + i } });
        if (i % 20 == 0)
            older.push_back(Json { { i % 40 == 0 ? "vod_id" : "id", i == 0 ? Json("7") : Json(7) },
                { "progress_seconds", 1 } });
    }
    store()->setTextUtf8(QLatin1String(prefs::kHistoryVods), json::dumpUtf8(older));

    Json payload = seriesPayload(3, { { "vod_remarks", "更新至3集" } });
    payload["from_index"] = 0;
    payload["url_index"] = 1;
    auto state = make(argsOf(payload));
    fake()->setDefaultMedia(FakeMediaPlayer::Media { .duration = 1500s });
    runTask(state->initialize());
    fake()->emitPosition(95400ms);
    runTask(state->saveHistory());

    const Json history = storedHistory();
    ASSERT_EQ(history.size(), 50u);
    const Json &record = history[0];
    EXPECT_EQ(record["action"], "update");
    EXPECT_EQ(record["vod_id"], 7);
    EXPECT_EQ(record["vod_name"], "星际旅人");
    EXPECT_EQ(record["vod_remarks"], "更新至3集"); // the payload's own keys travel along
    EXPECT_EQ(record["from_index"], 0);
    EXPECT_EQ(record["url_index"], 1);
    EXPECT_EQ(record["source_name"], "主线");
    EXPECT_EQ(record["source_key"], "source:0");
    EXPECT_EQ(record["episode_name"], "第2集");
    EXPECT_EQ(record["episode_key"], "from:0;url:1;第2集");
    EXPECT_EQ(record["history_url"], "http://media.test/ep2.mp4");
    EXPECT_EQ(record["history_source_url"], "http://media.test/ep2.mp4");
    EXPECT_EQ(record["progress_seconds"], 95);
    EXPECT_EQ(record["duration_seconds"], 1500);
    EXPECT_NEAR(record["updatetime"].get<double>(), double(QDateTime::currentSecsSinceEpoch()), 5);
    // Compared as trimmed text and under either key, so a leftover in any of the three stored
    // forms would be counted.
    int ofThisTitle = 0;
    for (const Json &entry : history)
        ofThisTitle += json::trimmedText(json::either(entry, "vod_id", "id")) == u"7";
    EXPECT_EQ(ofThisTitle, 1);
    EXPECT_EQ(history[1]["vod_id"], 1000);
    EXPECT_EQ(history[49]["vod_id"], 1048);

    // A damaged list is replaced by one holding the new record.
    store()->setText(QLatin1String(prefs::kHistoryVods), QStringLiteral("{oops"));
    runTask(state->saveHistory());
    EXPECT_EQ(storedHistory().size(), 1u);
}

TEST_F(PlayerTest, NothingIsRecordedWithoutAnIdentifierOrAnAddress)
{
    // "abc" is no number and so no identifier. The address is checked before saving, to make sure
    // that the identifier alone keeps the record out.
    auto state = make(argsOf(seriesPayload(1, { { "vod_id", "abc" } })));
    runTask(state->initialize());
    ASSERT_FALSE(state->currentUrl().isEmpty());
    runTask(state->saveHistory());
    EXPECT_EQ(storedHistory(), Json::array());

    // Closing while the first episode still opens leaves at once and keeps what was stored: a
    // title opened to resume at 5:00 must not come back at 0:00 next time.
    const Json stored = Json::array({ Json { { "vod_id", 7 }, { "progress_seconds", 300 } } });
    store()->setTextUtf8(QLatin1String(prefs::kHistoryVods), json::dumpUtf8(stored));
    auto opening = make(argsOf(seriesPayload(1, { { "progress_seconds", 300 } })));
    // Without an openDelay the open stays pending, which holds initialize at the point where the
    // viewer closes the window. Its task is therefore only started here, as waiting for it now
    // would hang.
    fake()->setDefaultMedia(
        FakeMediaPlayer::Media { .duration = 1500s, .openDelay = std::nullopt });
    auto init = opening->initialize();
    ASSERT_TRUE(spinUntil([&] { return fake()->openPending(); }));
    QSignalSpy left(opening.get(), &AdvancedPlayerWindowState::leave);
    runTask(opening->close());
    EXPECT_EQ(left.count(), 1);
    // The state is closed and disposed before the wait for init, since the pending open would not
    // end that task by itself.
    opening->dispose();
    runTask(std::move(init));
    EXPECT_EQ(storedHistory(), stored);
}

TEST_F(PlayerTest, TheUploadCarriesTheTokenAndHoldsNothingUp)
{
    store()->setText(QLatin1String(prefs::kUserInfo), QStringLiteral(R"({"token":"tk-9"})"));
    {
        backendtest::EnvelopeServer server;
        server.answer(R"({"code":0,"data":{}})");
        const ScopedBackendBaseUrl reachable(server.baseUrl());
        auto state = opened(argsOf(seriesPayload(2)));
        ASSERT_TRUE(state->loadError().isEmpty());
        // The save after the first open's start went up with the token.
        const auto upload = [&]() -> std::optional<backendtest::ReceivedRequest> {
            for (const auto &request : server.requests()) {
                if (request.path == "/api/v1/vod/historyvod")
                    return request;
            }
            return std::nullopt;
        };
        ASSERT_TRUE(spinUntil([&] { return upload().has_value(); }));
        EXPECT_EQ(upload()->header("Authorization"), "Bearer tk-9");
        const Json body = Json::parse(upload()->plaintext);
        EXPECT_EQ(body["action"], "update");
        EXPECT_EQ(body["vods"][0]["vod_id"], 7);
    }

    // A backend that takes its time over the upload does not hold closing: the local record is
    // in at once, the window goes.
    testsupport::LoopbackHttp slow;
    // Only the history upload sleeps for 3 s. Other posts get their 404 at once, so they do not
    // slow the opening down.
    slow.server().Post(".*", [](const httplib::Request &request, httplib::Response &response) {
        if (request.path == "/api/v1/vod/historyvod")
            std::this_thread::sleep_for(std::chrono::seconds(3));
        response.status = 404;
    });
    slow.start();
    const ScopedBackendBaseUrl sluggish(slow.baseUrl());
    auto state = opened(argsOf(seriesPayload(2)));
    ASSERT_TRUE(state->loadError().isEmpty());
    // The record saved at opening goes, so the one found at the end must come from close.
    store()->remove(QLatin1String(prefs::kHistoryVods));
    QElapsedTimer clock;
    clock.start();
    QSignalSpy left(state.get(), &AdvancedPlayerWindowState::leave);
    runTask(state->close());
    EXPECT_EQ(left.count(), 1);
    // Half of the 3 s the backend sleeps, so a close that waited for the upload would fail here.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(storedHistory()[0]["vod_id"], 7);
}

TEST_F(PlayerTest, PositionEventsReachListenersAndRedrawEveryHalfSecond)
{
    auto state = opened(argsOf(seriesPayload(1)));
    QSignalSpy positions(state.get(), &AdvancedPlayerWindowState::positionMsChanged);
    QSignalSpy redraws(state.get(), &AdvancedPlayerWindowState::changed);
    // 1250 and 1499 lie within 500 ms of the redraw at 1000, and 1700 within 500 ms of the one at
    // 1500. The loop does not wait between events, so the gap is measured on the reported
    // positions and not on the clock.
    for (int ms : { 1000, 1250, 1499, 1500, 1700, 2100 })
        fake()->emitPosition(std::chrono::milliseconds(ms));
    EXPECT_EQ(positions.count(), 6);
    EXPECT_EQ(state->positionMs(), 2100);
    // The first event always redraws; then 1500 and 2100 (500 ms or more from the last one).
    EXPECT_EQ(redraws.count(), 3);

    // Once the screen has gone, events are dropped.
    state->dispose();
    fake()->emitPosition(9000ms);
    EXPECT_EQ(state->positionMs(), 2100);
}

TEST_F(PlayerTest, HintsReplaceEachOtherAndGoAfterTheirTime)
{
    timings.hint = 60ms;
    auto state = make(argsOf(seriesPayload(1)));
    state->showHint(QStringLiteral("甲"));
    // The two waits add up to 80 ms, past the 60 ms of the first hint but only 40 ms into the
    // second. If the first hint's time still ran, it would clear 乙 before the check.
    spinFor(40ms);
    state->showHint(QStringLiteral("乙"));
    spinFor(40ms);
    EXPECT_EQ(state->hintText(), QStringLiteral("乙"));
    ASSERT_TRUE(spinUntil([&] { return state->hintText().isEmpty(); }, 1s));
    // The payload has one episode, so there is no next one and the call ends in a hint.
    state->startNextEpisode();
    EXPECT_EQ(state->hintText(), QStringLiteral("已经是最后一集"));
}

} // namespace
