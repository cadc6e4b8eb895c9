// The libmpv engine on what only a real engine meets: HLS, broken and endless media, several
// players at once, and the pace of its position reports.

#include "engine_probe.h"
#include "test_media.h"

#include "media/mpv_core.h"
#include "media/mpv_player.h"
#include "support/task_runner.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>

using namespace std::chrono_literals;
using mediatest::SignalLog;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;
using Ms = std::chrono::milliseconds;

namespace {

QString openError(MediaPlayer &player, const QString &url)
{
    try {
        runTask(player.open(url, true), 25s);
    } catch (const AppError &e) {
        return e.text();
    }
    return QString();
}

TEST(MpvPlayer, PlaysHlsOverHttp)
{
    MpvPlayer player;
    SignalLog log(&player);
    runTask(player.open(mediatest::server().hlsUrl(), true), 20s);
    ASSERT_TRUE(spinUntil([&] { return player.duration() > Ms(0); }, 10s));
    EXPECT_NEAR(player.durationMs(), mediatest::kBandsLength.count(), 500);
    EXPECT_TRUE(spinUntil([&] { return player.positionMs() > 500; }, 10s));
    runTask(player.seek(7000ms), 15s);
    EXPECT_NEAR(player.positionMs(), 7000, 500);
    EXPECT_TRUE(spinUntil([&] { return player.bufferedPositionMs() > 7000; }, 10s))
        << "the buffered position follows the read-ahead";
    EXPECT_EQ(log.offThread, 0);
}

TEST(MpvPlayer, BrokenMediaFailsTheOpenWithAReadableText)
{
    const QString unreadable = QStringLiteral("视频打开失败：地址无法访问，或内容无法读取。");
    const QString unknown = QStringLiteral("视频打开失败：无法识别的媒体格式。");
    struct Case {
        const char *name;
        QString url;
        QString error;
    };
    mediatest::MediaServer &server = mediatest::server();
    const Case cases[] = {
        { "404", server.url(QStringLiteral("/media/media-test-missing.mp4")), unreadable },
        { "nobody listening", QStringLiteral("http://127.0.0.1:1/video.mp4"), unreadable },
        { "garbage", server.url(QStringLiteral("/garbage.mp4")), unknown },
        { "truncated before its index", server.url(QStringLiteral("/truncated-tail.mp4")),
            unknown },
    };
    MpvPlayer player;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openError(player, c.url), c.error);
        EXPECT_EQ(player.error(), c.error);
        EXPECT_FALSE(player.playing());
        EXPECT_FALSE(player.buffering());
        EXPECT_EQ(player.durationMs(), 0);
    }
    // Nothing of it sticks to the player.
    runTask(player.open(server.bandsUrl(), false), 20s);
    EXPECT_TRUE(player.error().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return player.duration() > Ms(0); }, 10s));
}

TEST(MpvPlayer, APlaylistAddressPlaysItsFirstEntryAsTheMedia)
{
    // The engine reads the playlist and goes on to its entry: the open completes when that
    // entry is open, the state follows it, and its end is the end (no second entry behind it).
    MpvPlayer player;
    SignalLog log(&player);
    runTask(player.open(mediatest::server().url(QStringLiteral("/playlist.m3u")), true), 20s);
    ASSERT_TRUE(spinUntil([&] { return player.duration() > Ms(0); }, 10s));
    EXPECT_NEAR(player.durationMs(), mediatest::kBandsLength.count(), 300);
    EXPECT_TRUE(spinUntil([&] { return player.positionMs() > 500; }, 10s));
    EXPECT_TRUE(player.playing());
    EXPECT_TRUE(player.error().isEmpty());

    runTask(player.seek(Ms(player.durationMs() - 500)), 15s);
    ASSERT_TRUE(spinUntil([&] { return player.completed(); }, 6s));
    spinFor(500ms);
    EXPECT_TRUE(player.completed());
    EXPECT_FALSE(player.playing());
    runTask(player.seek(1000ms), 15s);
    EXPECT_NEAR(player.positionMs(), 1000, 500);
    EXPECT_FALSE(player.completed());
}

TEST(MpvPlayer, APlaylistWhoseFirstEntryFailsOpensTheNext)
{
    // The engine goes on to the next entry; the open goes with it instead of failing while the
    // engine plays on unseen.
    MpvPlayer player;
    runTask(player.open(mediatest::server().url(QStringLiteral("/mixed.m3u")), false), 20s);
    EXPECT_TRUE(player.error().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return player.duration() > Ms(0); }, 10s));
    EXPECT_NEAR(player.durationMs(), mediatest::kBandsLength.count(), 300);
    runTask(player.seek(3000ms), 15s);
    EXPECT_NEAR(player.positionMs(), 3000, 500);
}

TEST(MpvPlayer, APlaylistFromTheNetworkOpensNothingLocal)
{
    // Entries that are not web addresses are refused by the engine; the open fails instead of
    // waiting for an entry that never comes.
    MpvPlayer player;
    const QString error = openError(player, mediatest::server().url(QStringLiteral("/unsafe.m3u")));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, media::replacedText());
    EXPECT_EQ(player.error(), error);
    spinFor(500ms);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.durationMs(), 0);
}

TEST(MpvPlayer, MediaCutShortEndsWithoutHanging)
{
    MpvPlayer player;
    runTask(player.open(mediatest::server().url(QStringLiteral("/truncated.mp4")), true), 20s);
    ASSERT_TRUE(spinUntil([&] { return player.duration() > Ms(0); }, 10s));
    EXPECT_NEAR(player.durationMs(), mediatest::kBandsLength.count(), 300)
        << "the index at the front still tells the whole length";
    // Playback runs into the missing part and stops there, reporting the end or the failure.
    EXPECT_TRUE(spinUntil([&] { return !player.playing() && player.positionMs() > 1000; }, 15s));
    EXPECT_TRUE(player.completed() || !player.error().isEmpty());
    EXPECT_LT(player.positionMs(), 6000);
    player.dispose();
}

TEST(MpvPlayer, MediaWithoutALengthSaysSo)
{
    // A picture instead of a video: the engine opens it and never reports a length, which the
    // open sequence then turns into its own failure.
    MpvPlayer player;
    runTask(
        player.open(mediatest::server().url(QStringLiteral("/media/media-test-still.png")), false),
        20s);
    ASSERT_TRUE(spinUntil([&] { return !player.buffering(); }, 10s));
    spinFor(1000ms);
    EXPECT_EQ(player.durationMs(), 0);
    EXPECT_TRUE(player.error().isEmpty());
    player.dispose();
    EXPECT_FALSE(player.playing());
}

TEST(MpvPlayer, TwoPlayersPlayIndependently)
{
    MpvPlayer first;
    MpvPlayer second(media::PlayerRole::Preview);
    runTask(first.open(mediatest::server().bandsUrl(), true), 20s);
    runTask(second.open(mediatest::server().hlsUrl(), true), 20s);
    ASSERT_TRUE(
        spinUntil([&] { return first.positionMs() > 500 && second.positionMs() > 500; }, 10s));

    runTask(first.pause());
    const qint64 held = first.positionMs();
    const qint64 moving = second.positionMs();
    spinFor(500ms);
    EXPECT_NEAR(first.positionMs(), held, 50);
    EXPECT_GT(second.positionMs(), moving + 250);

    first.dispose();
    runTask(second.seek(2000ms), 15s);
    EXPECT_NEAR(second.positionMs(), 2000, 500);
    EXPECT_TRUE(spinUntil([&] { return second.positionMs() > 2400; }, 5s));
}

TEST(MpvPlayer, PositionReportsArePacedAtEverySpeed)
{
    struct Case {
        const char *name;
        QString url;
        double rate;
        // The engine on its own reports once per frame: 2 a second for the slow picture, 125 a
        // second for the 25-frame picture at five times the speed.
        size_t atLeast;
        size_t atMost;
    };
    const mediatest::Clips &clips = mediatest::clips();
    const Case cases[] = {
        { "two frames a second", clips.lowFps, 1.0, 8, 40 },
        { "two frames a second, half speed", clips.lowFps, 0.5, 8, 40 },
        { "25 frames a second, five times", clips.bands, 5.0, 8, 40 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MpvPlayer player;
        runTask(player.open(c.url, false), 20s);
        ASSERT_TRUE(spinUntil([&] { return player.duration() > Ms(0); }, 10s));
        runTask(player.setRate(c.rate));
        runTask(player.play());
        ASSERT_TRUE(spinUntil([&] { return player.positionMs() > 100; }, 5s));
        SignalLog log(&player);
        spinFor(1000ms);
        EXPECT_GE(log.positions.size(), c.atLeast);
        EXPECT_LE(log.positions.size(), c.atMost);
        for (size_t i = 1; i < log.positions.size(); ++i) {
            // An estimate never runs far ahead of what the engine reports next.
            EXPECT_GE(log.positions[i].positionMs, log.positions[i - 1].positionMs - 250);
        }
    }
}

TEST(MpvPlayer, PreviewsDisposedWhileConnectingShutDown)
{
    // A title change on the home page disposes a preview that may still be connecting.
    for (int i = 0; i < 3; ++i) {
        MpvPlayer player(media::PlayerRole::Preview);
        auto open = mediatest::start(player.open(mediatest::server().stalledUrl(), true));
        spinFor(100ms);
        player.dispose();
        EXPECT_TRUE(spinUntil([&] { return open->done; }, 2s));
        EXPECT_EQ(open->error, media::disposedText());
    }
    media::waitForEngineShutdown();
}

} // namespace
