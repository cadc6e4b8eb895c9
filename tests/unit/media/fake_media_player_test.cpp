// The fake player other tests drive: that it plays the story it was told, in the engine's order.

#include "support/fake_media_player.h"
#include "support/task_runner.h"

#include "core/errors.h"
#include "media/mpv_player.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;
using Ms = std::chrono::milliseconds;

namespace {

const QString kUrl = QStringLiteral("http://127.0.0.1:9/episode.m3u8");

// Writes the player's change signals down as text in the order they arrive, so one list comparison
// checks values and order together. The lambdas hold this, so a Story must not be moved or copied
// once follow has run.
struct Story {
    QStringList states;
    // Last, so it goes first: the connections end before the list does.
    QObject context;
    void follow(MediaPlayer *player)
    {
        // arg turns the bool into a number, so the entries read "buffering 1" and "buffering 0".
        QObject::connect(player, &MediaPlayer::bufferingChanged, &context,
            [this](bool on) { states << QStringLiteral("buffering %1").arg(on); });
        QObject::connect(player, &MediaPlayer::playingChanged, &context,
            [this](bool on) { states << QStringLiteral("playing %1").arg(on); });
        QObject::connect(player, &MediaPlayer::durationChanged, &context,
            [this](Ms d) { states << QStringLiteral("duration %1").arg(d.count()); });
        QObject::connect(player, &MediaPlayer::completedChanged, &context,
            [this](bool on) { states << QStringLiteral("completed %1").arg(on); });
    }
};

// Runs the task to its end and turns an AppError into its text. Success gives a null QString,
// which equals the empty error of the cases that should pass; other exceptions go on to the test
// framework.
QString failure(QCoro::Task<> task)
{
    try {
        runTask(std::move(task));
    } catch (const AppError &e) {
        return e.text();
    }
    return QString();
}

TEST(FakeMediaPlayer, OpensAsScripted)
{
    FakeMediaPlayer::Media quick;
    quick.duration = 90s;
    FakeMediaPlayer::Media slowStart = quick;
    slowStart.openDelay = 300ms;
    slowStart.bufferingAfter = 200ms;
    FakeMediaPlayer::Media live = quick;
    // Without a time for the announcement the length is never reported: durationMs stays 0
    // although duration still holds 90 s.
    live.durationAfter = std::nullopt;
    FakeMediaPlayer::Media broken = quick;
    broken.openError = QStringLiteral("视频打开失败：无法识别的媒体格式。");

    struct Case {
        const char *name;
        FakeMediaPlayer::Media media;
        bool play;
        QString error;
        QStringList states;
        qint64 duration;
    };
    // With play set, "playing 1" comes before the duration, not after loading. The broken case
    // also asks to play but must never report playing, and its buffering still has to end.
    const Case cases[] = {
        { "quick, paused", quick, false, {}, { "buffering 1", "duration 90000", "buffering 0" },
            90000 },
        { "quick, playing", quick, true, {},
            { "buffering 1", "playing 1", "duration 90000", "buffering 0" }, 90000 },
        { "slow start", slowStart, false, {}, { "buffering 1", "duration 90000", "buffering 0" },
            90000 },
        { "live", live, false, {}, { "buffering 1", "buffering 0" }, 0 },
        { "broken", broken, true, broken.openError, { "buffering 1", "buffering 0" }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMediaPlayer fake;
        fake.setMedia(kUrl, c.media);
        Story story;
        // Follow before open, or the first "buffering 1" would be missed.
        story.follow(&fake);
        EXPECT_EQ(failure(fake.open(kUrl, c.play)), c.error);
        // Buffering may end after open has finished. The slow start therefore gets 200 + 50 = 250
        // ms more before its list is read.
        spinFor(c.media.bufferingAfter + 50ms);
        EXPECT_EQ(story.states, c.states);
        EXPECT_EQ(fake.durationMs(), c.duration);
        EXPECT_EQ(fake.error(), c.error);
        EXPECT_EQ(fake.calls(),
            QStringList {
                QStringLiteral("open %1 %2")
                    .arg(kUrl, c.play ? QStringLiteral("play") : QStringLiteral("paused")) });
    }
}

TEST(FakeMediaPlayer, AnOpenThatWaitsEndsWhenTheTestSays)
{
    FakeMediaPlayer::Media waits;
    // No delay at all means that open stays pending until completeOpen or failOpen is called.
    waits.openDelay = std::nullopt;
    FakeMediaPlayer fake;
    fake.setDefaultMedia(waits);

    auto first = fake.open(kUrl, true);
    spinFor(100ms);
    EXPECT_TRUE(fake.openPending());
    fake.completeOpen();
    runTask(std::move(first));
    EXPECT_TRUE(fake.playing());

    auto second = fake.open(kUrl, false);
    // A QCoro task starts running when it is called, so this open is already pending here. Its
    // error stays in the task until failure waits for it.
    fake.failOpen(QStringLiteral("视频加载超时"));
    EXPECT_EQ(failure(std::move(second)), QStringLiteral("视频加载超时"));
    // The first open succeeded, so this also checks that a failed one does not leave the player
    // loaded.
    EXPECT_FALSE(fake.loaded());
}

TEST(FakeMediaPlayer, SeeksLandAsScripted)
{
    struct Case {
        const char *name;
        FakeMediaPlayer::Landing landing;
        Ms landingDelay;
        Ms seekDelay;
        qint64 atCompletion;
        qint64 later;
    };
    const Case cases[] = {
        { "exact", FakeMediaPlayer::Landing::Exact, 0ms, 0ms, 30000, 30000 },
        { "exact after a while", FakeMediaPlayer::Landing::Exact, 0ms, 200ms, 30000, 30000 },
        { "late", FakeMediaPlayer::Landing::Late, 300ms, 0ms, 5000, 30000 },
        { "never", FakeMediaPlayer::Landing::Never, 0ms, 0ms, 5000, 5000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMediaPlayer fake;
        runTask(fake.open(kUrl, false));
        // Done before the landing is scripted, so it lands at once. Starting from 5000 instead of
        // 0 shows where an unlanded seek leaves the position: "late" and "never" still read 5000
        // at completion.
        runTask(fake.seek(5000ms));
        fake.setSeekLanding(c.landing, c.landingDelay);
        fake.setSeekDelay(c.seekDelay);
        QElapsedTimer clock;
        clock.start();
        runTask(fake.seek(30000ms));
        // Allows for a timer that fires slightly early: a 200 ms delay passes from 195 ms on.
        // Cases without a delay pass at any time.
        EXPECT_GE(clock.elapsed(), c.seekDelay.count() - 5);
        EXPECT_EQ(fake.positionMs(), c.atCompletion);
        // The seek task can finish before the position moves. The late case waits 300 + 100 = 400
        // ms, by which time 30000 must have arrived; "never" must still be at 5000.
        spinFor(c.landingDelay + 100ms);
        EXPECT_EQ(fake.positionMs(), c.later);
    }

    FakeMediaPlayer fake;
    runTask(fake.open(kUrl, false));
    fake.setSeekError(QStringLiteral("跳转失败"));
    EXPECT_EQ(failure(fake.seek(1000ms)), QStringLiteral("跳转失败"));
}

TEST(FakeMediaPlayer, ItsClockRunsAtTheRateToTheEnd)
{
    FakeMediaPlayer::Media media;
    media.duration = 10s;
    FakeMediaPlayer fake;
    fake.setDefaultMedia(media);
    Story story;
    // Opened before the story follows, so the signals of opening stay out of the list compared
    // below.
    runTask(fake.open(kUrl, false));
    story.follow(&fake);

    fake.advance(1000ms);
    EXPECT_EQ(fake.positionMs(), 0) << "paused";
    runTask(fake.play());
    runTask(fake.setRate(2));
    // Media time is elapsed time multiplied by the rate: 1500 ms at rate 2 gives 3000. The second
    // spent paused added nothing.
    fake.advance(1500ms);
    EXPECT_EQ(fake.positionMs(), 3000);
    runTask(fake.seek(9000ms));
    // 9000 + 2 x 1000 would be 11000, so the position is held at the 10 s duration. Completion is
    // reported before playing turns off.
    fake.advance(1000ms);
    EXPECT_EQ(fake.positionMs(), 10000);
    EXPECT_TRUE(fake.completed());
    EXPECT_FALSE(fake.playing());
    EXPECT_EQ(story.states, (QStringList { "playing 1", "completed 1", "playing 0" }));
    runTask(fake.play());
    EXPECT_FALSE(fake.playing()) << "at the end it stays stopped until moved away";
    runTask(fake.seek(0ms));
    EXPECT_FALSE(fake.completed());

    // The call list shows the volume after it was limited to 100, not the 140 asked for. It also
    // keeps the play that had no effect and both dispose calls, while advance leaves no entry.
    runTask(fake.setVolume(140));
    fake.dispose();
    fake.dispose();
    EXPECT_EQ(fake.calls(),
        (QStringList { QStringLiteral("open %1 paused").arg(kUrl), "play", "rate 2", "seek 9000",
            "play", "seek 0", "volume 100", "dispose", "dispose" }));
}

TEST(FakeMediaPlayer, StandsInForTheEngineWhenInstalled)
{
    QObject owner;
    // While this factory lives, createPlayer hands out fakes and all() lists them in creation
    // order.
    auto fakes = std::make_unique<FakeMediaPlayer::Factory>();
    MediaPlayer *main = media::createPlayer(media::PlayerRole::Main, &owner);
    MediaPlayer *preview = media::createPlayer(media::PlayerRole::Preview, &owner);
    ASSERT_EQ(FakeMediaPlayer::all().size(), 2);
    EXPECT_EQ(FakeMediaPlayer::all().first(), main);
    EXPECT_EQ(FakeMediaPlayer::last(), preview);
    EXPECT_EQ(FakeMediaPlayer::last()->role(), media::PlayerRole::Preview);
    EXPECT_EQ(preview->parent(), &owner);
    // Deleting a fake takes it off the list, so last() falls back to the one made before it. The
    // QObject destructor also removes it from owner, which will not delete it again.
    delete preview;
    EXPECT_EQ(FakeMediaPlayer::last(), main);

    // Ends the replacement: the next player is a real MpvPlayer. The main fake still exists, as
    // owner holds it until the test ends, but all() no longer lists it.
    fakes.reset();
    MediaPlayer *real = media::createPlayer(media::PlayerRole::Main, &owner);
    EXPECT_NE(qobject_cast<MpvPlayer *>(real), nullptr);
    EXPECT_TRUE(FakeMediaPlayer::all().isEmpty());
}

} // namespace
