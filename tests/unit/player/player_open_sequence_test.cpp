// Opening an episode with the fake engine: resolution, the paused open, readiness, the pending
// position and its verification, every bounded wait, and sequences overtaking each other.

#include "player_fixture.h"

#include "support/envelope_server.h"

#include <QFile>
#include <QSignalSpy>

namespace {

using namespace playertest;

using Media = FakeMediaPlayer::Media;

class OpenSequence : public PlayerTest {
protected:
    void setSkip(int intro, bool autoSkip, const QString &scope = QStringLiteral("vod_7"))
    {
        auto prefs = store();
        prefs->setInteger(QStringLiteral("pc_skip_intro_") + scope, intro);
        prefs->setTruth(QStringLiteral("pc_auto_skip_") + scope, autoSkip);
    }
};

TEST_F(OpenSequence, StartsAtTheStoredProgressOrAfterTheIntro)
{
    struct Case {
        const char *name;
        Json progress;
        int intro;
        bool autoSkip;
        std::chrono::milliseconds duration;
        std::optional<qint64> openAtMs; // the start the engine is opened at
        std::optional<qint64> seekMs; // a seek after the open, when one is needed
        const char *hint;
    };
    const Case cases[] = {
        { "resume", 125, 0, true, 1500s, 125000, std::nullopt, "已继续上次播放位置 02:05" },
        { "resume as text", " 125 ", 0, true, 1500s, 125000, std::nullopt,
            "已继续上次播放位置 02:05" },
        { "three seconds is no resume; the intro is skipped", 3, 90, true, 1500s, 90000,
            std::nullopt, "已自动跳过 01:30 片头" },
        { "a resume beats the intro", 200, 90, true, 1500s, 200000, std::nullopt,
            "已继续上次播放位置 03:20" },
        { "a fraction is no resume", "125.5", 0, true, 1500s, std::nullopt, std::nullopt, "" },
        { "a real number is no resume either", 125.5, 0, true, 1500s, std::nullopt, std::nullopt,
            "" },
        { "intro off", 0, 90, false, 1500s, std::nullopt, std::nullopt, "" },
        { "beyond the end: one second before it", 700, 0, true, 600s, 700000, 599000,
            "已继续上次播放位置 09:59" },
        { "media of one second", 9, 0, true, 1s, 9000, 0, "已继续上次播放位置 00:00" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setSkip(c.intro, c.autoSkip);
        auto state = make(argsOf(seriesPayload(3, { { "progress_seconds", c.progress } })));
        fake()->setDefaultMedia(Media { .duration = c.duration });
        runTask(state->initialize());

        QStringList expected { QStringLiteral("open http://media.test/ep1.mp4 paused")
                + (c.openAtMs ? QStringLiteral(" at %1").arg(*c.openAtMs) : QString()),
            QStringLiteral("rate 1") };
        if (c.seekMs)
            expected << QStringLiteral("seek %1").arg(*c.seekMs);
        expected << QStringLiteral("play");
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(state->hintText(), QString::fromUtf8(c.hint));
        EXPECT_TRUE(state->playing());
        EXPECT_FALSE(state->loading());
        EXPECT_FALSE(state->switching());
        EXPECT_TRUE(state->loadError().isEmpty());
        EXPECT_FALSE(state->pendingSeekSeconds().has_value());
    }
}

TEST_F(OpenSequence, EveryBoundedWaitEndsInTheErrorPanel)
{
    struct Case {
        const char *name;
        Media media;
        FakeMediaPlayer::Landing landing;
        std::chrono::milliseconds poll;
        const char *hint;
    };
    const Case cases[] = {
        { "the engine's open never completes", Media { .openDelay = std::nullopt },
            FakeMediaPlayer::Landing::Exact, 2ms, "" },
        { "the open fails", Media { .openError = QStringLiteral("无法打开") },
            FakeMediaPlayer::Landing::Exact, 2ms, "" },
        { "no length ever (a live stream)", Media { .durationAfter = std::nullopt },
            FakeMediaPlayer::Landing::Exact, 2ms, "" },
        { "buffering that never ends", Media { .bufferingAfter = 3600s },
            FakeMediaPlayer::Landing::Exact, 2ms, "" },
        // Each try verifies for 80 polls; 450 tries of it take a while even without a pause.
        { "the seek never arrives", Media { .duration = 1500s, .startIgnored = true },
            FakeMediaPlayer::Landing::Never, 0ms, "视频加载较慢，暂时无法恢复到目标位置。" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        timings.poll = c.poll;
        auto state = make(argsOf(seriesPayload(2, { { "progress_seconds", 300 } })));
        fake()->setDefaultMedia(c.media);
        fake()->setSeekLanding(c.landing);
        runTask(state->initialize(), 120s);
        EXPECT_EQ(state->loadError(), QStringLiteral("视频加载失败"));
        EXPECT_FALSE(calls().contains(QStringLiteral("play")));
        EXPECT_FALSE(state->loading());
        EXPECT_FALSE(state->switching());
        EXPECT_FALSE(state->pendingSeekSeconds().has_value());
        EXPECT_EQ(state->hintText(), QString::fromUtf8(c.hint));
        // The address resolved before the failure stays.
        EXPECT_EQ(state->currentUrl(), QStringLiteral("http://media.test/ep1.mp4"));
    }
}

TEST_F(OpenSequence, RetryOpensAgainFromTheStart)
{
    auto state = make(argsOf(seriesPayload(2, { { "progress_seconds", 100 } })));
    fake()->setDefaultMedia(Media { .openError = QStringLiteral("断开") });
    runTask(state->initialize());
    ASSERT_EQ(state->loadError(), QStringLiteral("视频加载失败"));

    fake()->setDefaultMedia(Media { .duration = 1500s, .openDelay = std::nullopt });
    fake()->clearCalls();
    state->startRetry();
    // The loading overlay is back and the error panel gone while the episode opens again.
    ASSERT_TRUE(spinUntil([&] { return fake()->openPending(); }));
    EXPECT_TRUE(state->loading());
    EXPECT_TRUE(state->loadError().isEmpty());
    EXPECT_TRUE(state->panel().isEmpty());
    fake()->completeOpen();
    ASSERT_TRUE(spinUntil([&] { return state->playing(); }));
    // No resume on a retry: the stored progress was the first open's.
    EXPECT_FALSE(calls().join(u' ').contains(QLatin1String("seek")));
    EXPECT_FALSE(state->switching());
}

TEST_F(OpenSequence, AClickDuringInitializeDoesNotSpoilTheNewerOpen)
{
    auto state = make(argsOf(seriesPayload(3)));
    fake()->setDefaultMedia(Media { .duration = 1500s, .openDelay = std::nullopt });
    // An episode tile clicked while the preferences are still being read starts a sequence;
    // the first open then starts a newer one, which replaces the tile's open in the engine.
    state->startSwitchEpisode(2);
    ASSERT_TRUE(spinUntil([&] { return fake()->openPending(); }));
    auto init = state->initialize();
    ASSERT_TRUE(spinUntil([&] { return state->loadGeneration() == 2 && fake()->openPending(); }));
    // The older sequence has failed meanwhile; the newer one still runs and owns the screen.
    spinFor(20ms);
    EXPECT_TRUE(state->switching());
    EXPECT_TRUE(state->loading());
    EXPECT_TRUE(state->loadError().isEmpty());

    fake()->completeOpen();
    runTask(std::move(init));
    EXPECT_TRUE(state->playing());
    EXPECT_TRUE(state->loadError().isEmpty());
    EXPECT_FALSE(state->switching());
    // The first open takes the indexes as they stand, which the tile had set.
    EXPECT_EQ(state->urlIndex(), 2);
    EXPECT_EQ(calls().count(QStringLiteral("play")), 1);
}

TEST_F(OpenSequence, ANewerSequenceMakesTheOlderGiveUpWithoutPlaying)
{
    auto state = make(argsOf(seriesPayload(3)));
    // Slow to be ready, so the first sequence still waits when the next one starts.
    fake()->setDefaultMedia(Media { .duration = 1500s, .bufferingAfter = 150ms });
    auto first = state->switchEpisode(0, 1, true);
    ASSERT_TRUE(spinUntil([&] { return fake()->loaded(); }));
    auto second = state->switchEpisode(0, 2, true);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(calls().count(QStringLiteral("play")), 1);
    EXPECT_EQ(state->urlIndex(), 2);
    EXPECT_TRUE(state->loadError().isEmpty());
    EXPECT_TRUE(state->playing());
}

TEST_F(OpenSequence, SwitchingKeepsTheEpisodeAndThePositionAcrossSources)
{
    Json payload = seriesPayload(3);
    payload["vod_all_play_list"].push_back(Json { { "name", "备用" },
        { "play_list", Json::parse(R"([{"name":"01","url":"http://b.test/1.mp4"},
                            {"name":"03","url":"http://b.test/3.mp4"}])") } });
    payload["from_index"] = 0;
    payload["url_index"] = 2;
    auto state = make(argsOf(payload));
    fake()->setDefaultMedia(Media { .duration = 1500s });
    runTask(state->initialize());
    ASSERT_EQ(state->episodeName(), QStringLiteral("第3集"));
    fake()->emitPosition(42800ms);
    fake()->clearCalls();

    runTask(state->switchSource(1));
    EXPECT_EQ(state->fromIndex(), 1);
    EXPECT_EQ(state->urlIndex(), 1); // 第3集 and 03 share the number
    EXPECT_EQ(calls(),
        QStringList({ QStringLiteral("open http://b.test/3.mp4 paused at 42000"),
            QStringLiteral("rate 1"), QStringLiteral("play") }));
    EXPECT_EQ(state->hintText(), QStringLiteral("已继续上次播放位置 00:42"));
    // The episode left was saved first, with where it was left.
    const Json history = storedHistory();
    ASSERT_FALSE(history.empty());

    // The current source again only closes the panel.
    fake()->clearCalls();
    runTask(state->switchSource(1));
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(OpenSequence, TheResolverIsAskedFirstAndDirectAddressesAreTheFallback)
{
    backendtest::EnvelopeServer server;
    const ScopedBackendBaseUrl resolver(server.baseUrl());
    QTemporaryDir media;
    const QString local = media.filePath(QStringLiteral("copy.mp4"));
    QFile copy(local);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("not really a video");
    copy.close();

    struct Case {
        const char *name;
        Json episode;
        QByteArray answer;
        QString opened; // empty: the open fails
        bool asked;
    };
    const Case cases[] = {
        { "resolved", Json { { "url", "kvod://x" } },
            R"({"code":0,"data":{"url":" http://r.test/real.m3u8 "}})",
            QStringLiteral("http://r.test/real.m3u8"), true },
        { "answer without url: the direct url", Json { { "url", "http://d.test/a.MP4?x=1" } },
            R"({"code":0,"data":{"other":1}})", QStringLiteral("http://d.test/a.MP4?x=1"), true },
        { "url before source url",
            Json { { "sourceUrl", "http://s.test/s.mp4" }, { "url", "http://d.test/u.mp4" } },
            R"({"code":0,"data":[]})", QStringLiteral("http://d.test/u.mp4"), true },
        { "backend error, direct source url",
            Json { { "sourceUrl", "http://s.test/s.flv" }, { "url", "kvod://y" } },
            R"({"code":500,"msg":"解析服务繁忙"})", QStringLiteral("http://s.test/s.flv"), true },
        { "backend error, nothing direct", Json { { "url", "kvod://y" } },
            R"({"code":500,"msg":"解析服务繁忙"})", QString(), true },
        { "nothing usable", Json { { "url", "kvod://z" } }, R"({"code":0,"data":{}})", QString(),
            true },
        { "a local copy is played without asking",
            Json { { "url", "kvod://z" }, { "local_path", local.toStdString() } },
            R"({"code":0,"data":{}})", local, false },
        { "a missing local copy asks as usual",
            Json { { "url", "http://d.test/v.webm" }, { "local_path", "/nonexistent/v.webm" } },
            R"({"code":0,"data":{}})", QStringLiteral("http://d.test/v.webm"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("/api/v1/vod/analysis", c.answer);
        const std::size_t before = server.requests().size();
        Json payload { { "vod_id", 7 },
            { "vod_all_play_list",
                Json::array({ Json { { "name", "线" },
                    { "analysis", Json::array({ Json { { "key", "k1" } } }) },
                    { "play_list", Json::array({ c.episode }) } } }) } };
        auto state = make(argsOf(payload));
        fake()->setDefaultMedia(Media { .duration = 1500s });
        runTask(state->initialize());
        if (c.opened.isEmpty()) {
            EXPECT_EQ(state->loadError(), QStringLiteral("视频加载失败"));
            EXPECT_FALSE(fake()->loaded());
        } else {
            EXPECT_TRUE(state->loadError().isEmpty());
            EXPECT_EQ(state->currentUrl(), c.opened);
            EXPECT_EQ(fake()->url(), c.opened);
        }
        // The resolver's requests of this open (the details column asks for others).
        std::vector<backendtest::ReceivedRequest> asked;
        const auto requests = server.requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            if (requests[i].path == "/api/v1/vod/analysis")
                asked.push_back(requests[i]);
        }
        EXPECT_EQ(!asked.empty(), c.asked);
        if (!asked.empty()) {
            const Json body = Json::parse(asked.front().plaintext);
            EXPECT_EQ(body["analysisList"], Json::array({ Json { { "key", "k1" } } }));
            EXPECT_EQ(body["playurl"],
                json::trimmedText(json::either(c.episode, "sourceUrl", "url")).toStdString());
        }
    }
}

TEST_F(OpenSequence, AnEpisodeWithoutAddressOrASourceWithoutEpisodesFails)
{
    // No address anywhere: neither the episode nor the start address has one.
    auto state = make(argsOf(Json { { "vod_id", 3 },
        { "vod_all_play_list",
            Json::array({ Json { { "play_list", Json::array({ Json { { "title", "1" } } }) } },
                Json { { "name", "空" }, { "play_list", Json::array() } } }) } }));
    runTask(state->initialize());
    EXPECT_EQ(state->loadError(), QStringLiteral("视频加载失败"));
    EXPECT_TRUE(state->currentUrl().isEmpty());
    EXPECT_TRUE(fake()->calls().filter(QStringLiteral("open")).isEmpty());

    // An empty source can be chosen; opening it fails the same way and keeps the indexes.
    runTask(state->switchEpisode(1, 0));
    EXPECT_EQ(state->loadError(), QStringLiteral("视频加载失败"));
    EXPECT_EQ(state->fromIndex(), 0);
}

TEST_F(OpenSequence, ReadinessThatComesLateStillSeeksOnce)
{
    // Duration first, buffering a while longer, and media that cannot open at a position: the
    // pending seek goes out once, when both are in.
    auto state = make(argsOf(seriesPayload(1, { { "progress_seconds", 61 } })));
    fake()->setDefaultMedia(Media {
        .duration = 1500s, .durationAfter = 30ms, .bufferingAfter = 60ms, .startIgnored = true });
    runTask(state->initialize());
    EXPECT_EQ(
        calls().filter(QStringLiteral("seek")), QStringList({ QStringLiteral("seek 61000") }));
    EXPECT_TRUE(state->playing());
    EXPECT_EQ(state->hintText(), QStringLiteral("已继续上次播放位置 01:01"));
}

} // namespace
