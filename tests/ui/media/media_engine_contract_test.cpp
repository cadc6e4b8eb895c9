// What every media player promises, checked against the libmpv engine playing generated media
// over loopback HTTP and against the fake that other tests drive, with the same cases.

#include "engine_probe.h"
#include "test_media.h"

#include "media/mpv_player.h"
#include "support/fake_media_player.h"
#include "support/task_runner.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>

#include <cstdlib>

using namespace std::chrono_literals;
using mediatest::SignalLog;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;
using Ms = std::chrono::milliseconds;

namespace {

// Each engine type offers the same three static functions, which the tests reach through
// TypeParam: a new player, the address of a clip that opens, and one whose open stays pending.
struct RealEngine {
    static std::unique_ptr<MediaPlayer> create() { return std::make_unique<MpvPlayer>(); }
    static QString clip() { return mediatest::server().bandsUrl(); }
    static QString stalled() { return mediatest::server().stalledUrl(); }
};

// Gives the fake the real clip's length, so one set of expected numbers fits both engines.
// Addresses without media of their own get the default; only the stalled one is registered
// separately.
struct FakeEngine {
    static QString stalled() { return QStringLiteral("http://127.0.0.1:9/stalled.mp4"); }
    static QString clip() { return QStringLiteral("http://127.0.0.1:9/media-test-bands.mp4"); }
    static std::unique_ptr<MediaPlayer> create()
    {
        auto fake = std::make_unique<FakeMediaPlayer>();
        FakeMediaPlayer::Media media;
        media.duration = mediatest::kBandsLength;
        fake->setDefaultMedia(media);
        FakeMediaPlayer::Media never;
        // With no open delay the open does not finish by itself, which is what the replace and
        // dispose cases need.
        never.openDelay = std::nullopt;
        fake->setMedia(stalled(), never);
        // Its clock runs in real time, like the engine's.
        fake->setTickInterval(20ms);
        return fake;
    }
};

// Creates the player and attaches the log before the test body, so the log holds events from the
// first command on. Tests write `this->` because the base class depends on the type parameter.
template <typename Engine> class MediaEngineContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        player = Engine::create();
        log = std::make_unique<SignalLog>(player.get());
    }
    // Checked after each test, whatever it was about: handlers must run on the application's
    // thread.
    void TearDown() override { EXPECT_EQ(log->offThread, 0) << "signals off the UI thread"; }

    // Opens the clip and then waits for a length and the end of buffering, since the open may
    // complete before either is reported. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void openClip(bool play)
    {
        runTask(player->open(Engine::clip(), play), 20s);
        ASSERT_TRUE(
            spinUntil([&] { return player->duration() > Ms(0) && !player->buffering(); }, 10s))
            << "no length reported";
    }

    // Media time advanced over `wall` of real time.
    double mediaPerWall(Ms wall)
    {
        QElapsedTimer clock;
        const qint64 from = player->positionMs();
        clock.start();
        spinFor(wall);
        // Divides by the measured time because spinFor can overrun: 3000 ms of media in 1500 ms
        // gives 2.0.
        return static_cast<double>(player->positionMs() - from)
            / static_cast<double>(clock.elapsed());
    }

    // Declared before the log, so it is destroyed after it and the log never watches a dead
    // player.
    std::unique_ptr<MediaPlayer> player;
    std::unique_ptr<SignalLog> log;
};

using Engines = ::testing::Types<RealEngine, FakeEngine>;

// Makes the suites read as Mpv and Fake in test names instead of a bare index.
class EngineNames {
public:
    template <typename T> static std::string GetName(int)
    {
        return std::is_same_v<T, RealEngine> ? "Mpv" : "Fake";
    }
};

TYPED_TEST_SUITE(MediaEngineContract, Engines, EngineNames);

TYPED_TEST(MediaEngineContract, OpensPausedReportsTheLengthAndStaysPut)
{
    EXPECT_FALSE(this->player->playing());
    this->openClip(false);
    EXPECT_NEAR(this->player->durationMs(), mediatest::kBandsLength.count(), 300);
    EXPECT_FALSE(this->player->playing());
    EXPECT_FALSE(this->player->completed());
    EXPECT_EQ(this->player->url(), TypeParam::clip());
    spinFor(300ms);
    // A paused player may show a first position slightly above 0, but 300 ms of waiting must not
    // move it on.
    EXPECT_LT(this->player->positionMs(), 100);
    // Opening starts buffering, which ends once the media is ready; the length is announced
    // with the value the state holds.
    const QStringList states = this->log->states();
    EXPECT_EQ(states.value(0), QStringLiteral("buffering 1"));
    // The expected text is built from the player's own duration, so an announced value that
    // differs from the state fails even inside the 300 ms tolerance above.
    EXPECT_TRUE(states.contains(QStringLiteral("duration %1").arg(this->player->durationMs())));
    EXPECT_EQ(states.last(), QStringLiteral("buffering 0"));
    EXPECT_FALSE(states.contains(QStringLiteral("playing 1")));
}

// A start position given to the open is where the media opens: no seek is needed after it.
TYPED_TEST(MediaEngineContract, OpensAtTheStartPositionItIsGiven)
{
    runTask(this->player->open(TypeParam::clip(), false, 6s), 20s);
    ASSERT_TRUE(spinUntil(
        [&] { return this->player->duration() > Ms(0) && !this->player->buffering(); }, 10s));
    EXPECT_NEAR(this->player->positionMs(), 6000, 300);
    EXPECT_FALSE(this->player->playing());
    // Playing goes on from there.
    runTask(this->player->play());
    spinFor(600ms);
    // Of the 600 ms waited only 200 ms must show up as progress, which leaves room for a slow
    // start.
    EXPECT_GT(this->player->positionMs(), 6200);
}

TYPED_TEST(MediaEngineContract, PlayAndPauseStartAndStopTheClock)
{
    this->openClip(true);
    ASSERT_TRUE(spinUntil([&] { return this->player->playing(); }, 5s));
    ASSERT_TRUE(spinUntil([&] { return this->player->positionMs() > 600; }, 5s));
    // Guarantees that the loop below compares at least three pairs. Equal neighbours pass; only a
    // step backwards fails.
    ASSERT_GE(this->log->positions.size(), 4u);
    for (size_t i = 1; i < this->log->positions.size(); ++i)
        EXPECT_GE(this->log->positions[i].positionMs, this->log->positions[i - 1].positionMs);

    runTask(this->player->pause());
    EXPECT_FALSE(this->player->playing()) << "the state follows once pause completed";
    EXPECT_EQ(this->log->states().last(), QStringLiteral("playing 0"));
    // Lets a position already under way at the pause arrive before the baseline is taken.
    spinFor(100ms);
    const qint64 stopped = this->player->positionMs();
    spinFor(400ms);
    EXPECT_NEAR(this->player->positionMs(), stopped, 50);

    runTask(this->player->play());
    EXPECT_TRUE(this->player->playing());
    // Measured from the paused position, so playback has to carry on and gain 300 ms.
    EXPECT_TRUE(spinUntil([&] { return this->player->positionMs() > stopped + 300; }, 5s));
}

TYPED_TEST(MediaEngineContract, SeekCompletesWhereItLanded)
{
    struct Case {
        const char *name;
        bool playing;
        Ms target;
        Ms expected;
    };
    // The cases share one player, and each starts where the one before ended: the seek to 0 comes
    // from 6000 ms and so really goes back, and the one to -5000 ms comes from about 3000 ms and
    // must stop at 0.
    const Case cases[] = {
        { "paused, forward", false, 6000ms, 6000ms },
        { "paused, back to the start", false, 0ms, 0ms },
        { "playing, forward", true, 3000ms, 3000ms },
        { "before the start", false, -5000ms, 0ms },
    };
    this->openClip(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.playing)
            runTask(this->player->play());
        else
            runTask(this->player->pause());
        // Only positions logged after this count as the landing; older entries could match the
        // target by chance.
        const size_t before = this->log->positions.size();
        runTask(this->player->seek(c.target));
        EXPECT_NEAR(this->player->positionMs(), c.expected.count(), 500);
        ASSERT_GT(this->log->positions.size(), before) << "the landing was announced";
        EXPECT_NEAR(this->log->positions.back().positionMs, c.expected.count(), 500);
        // A seek must leave playing or paused as it was.
        EXPECT_EQ(this->player->playing(), c.playing);
    }
}

TYPED_TEST(MediaEngineContract, SeekRightAfterTheOpenLandsOnItsTarget)
{
    // Resuming where the viewer left off: the seek follows the open at once, before the engine
    // has shown its first picture, so the start of playback must not pass for the seek's landing.
    for (const bool play : { false, true }) {
        SCOPED_TRACE(play ? "playing" : "paused");
        // The second pass reopens the clip on the same player, which still stands near 6000 ms
        // from the first.
        runTask(this->player->open(TypeParam::clip(), play), 20s);
        runTask(this->player->seek(6000ms), 15s);
        EXPECT_NEAR(this->player->positionMs(), 6000, 500);
        // The last announced position must agree with the state, so a stray 0 from the start of
        // the media shows up here.
        EXPECT_NEAR(this->log->positions.back().positionMs, 6000, 500);
    }
}

TYPED_TEST(MediaEngineContract, SeeksInQuickSuccessionEndOnTheLastTarget)
{
    // A dragged slider: each seek is asked for while the one before is still under way.
    this->openClip(false);
    // The gaps let the next seek meet the previous one at different stages. Even a gap of 0 runs
    // the event loop until the first 5 ms poll tick.
    for (const Ms gap : { 0ms, 20ms, 60ms, 120ms }) {
        SCOPED_TRACE(gap.count());
        auto first = mediatest::start(this->player->seek(2000ms));
        spinFor(gap);
        auto second = mediatest::start(this->player->seek(5000ms));
        spinFor(gap);
        runTask(this->player->seek(8000ms), 15s);
        EXPECT_NEAR(this->player->positionMs(), 8000, 500);
        // The overtaken seeks must finish as well, or their callers would wait forever; whether
        // they end with an error is left open.
        EXPECT_TRUE(spinUntil([&] { return first->done && second->done; }, 5s));
        spinFor(300ms);
        EXPECT_NEAR(this->player->positionMs(), 8000, 500) << "nothing lands after the last";
        // Back to the start, so the next gap begins from the same position.
        runTask(this->player->seek(0ms), 15s);
    }
}

TYPED_TEST(MediaEngineContract, RateTwoRunsTheClockTwiceAsFast)
{
    this->openClip(true);
    // Waits until the clock is moving, so start-up time does not lower the measured rate.
    ASSERT_TRUE(spinUntil([&] { return this->player->positionMs() > 200; }, 5s));
    runTask(this->player->setRate(2));
    EXPECT_EQ(this->player->rate(), 2);
    // Time for the new rate to take hold before measuring; the same pause follows the change back
    // to 1.
    spinFor(200ms);
    const double fast = this->mediaPerWall(1500ms);
    runTask(this->player->setRate(1));
    EXPECT_EQ(this->player->rate(), 1);
    spinFor(200ms);
    const double normal = this->mediaPerWall(1500ms);
    // Over 1500 ms, 1.6 to 2.4 passes, that is 2400 to 3600 ms of media. The normal rate must stay
    // within 0.75 to 1.25, so the two ranges cannot overlap.
    EXPECT_NEAR(fast, 2.0, 0.4);
    EXPECT_NEAR(normal, 1.0, 0.25);
}

TYPED_TEST(MediaEngineContract, VolumeIsClampedAndReported)
{
    this->openClip(false);
    struct Case {
        double asked;
        double kept;
    };
    // The range is 0 to 100: 150 is kept as 100 and -5 as 0. Each kept value differs from the one
    // before, so each call after the first is a real change.
    for (const Case &c :
        { Case { 40, 40 }, Case { 150, 100 }, Case { -5, 0 }, Case { 72.5, 72.5 } }) {
        runTask(this->player->setVolume(c.asked));
        EXPECT_EQ(this->player->volume(), c.kept) << c.asked;
        // The signal must carry the clamped value: asking for 150 reports "volume 100".
        EXPECT_EQ(this->log->states().last(), QStringLiteral("volume %1").arg(c.kept));
    }
}

TYPED_TEST(MediaEngineContract, ReportsTheEndAndPlaysAgainFromTheStart)
{
    this->openClip(false);
    const qint64 length = this->player->durationMs();
    // Starting 800 ms before the end keeps the wait for completion short.
    runTask(this->player->seek(Ms(length - 800)));
    runTask(this->player->play());
    ASSERT_TRUE(spinUntil([&] { return this->player->completed(); }, 6s));
    // Completion and the stop are separate signals, so playing may turn false a little after
    // completed turns true.
    EXPECT_TRUE(spinUntil([&] { return !this->player->playing(); }, 2s))
        << "the end stops playback";
    EXPECT_GE(this->player->positionMs(), length - 300);
    // The end must be announced once, not again as the engine settles.
    EXPECT_EQ(this->log->count(QStringLiteral("completed 1")), 1);

    // What the home page's preview does after each run.
    runTask(this->player->seek(0ms));
    // The seek itself clears the completed state; no play is needed for that.
    EXPECT_FALSE(this->player->completed());
    runTask(this->player->play());
    EXPECT_TRUE(spinUntil([&] { return this->player->playing(); }, 2s));
    EXPECT_TRUE(spinUntil([&] { return this->player->positionMs() > 300; }, 5s));
    // Tells a restart from the beginning apart from playback that went on near the end.
    EXPECT_LT(this->player->positionMs(), 3000);
}

TYPED_TEST(MediaEngineContract, APlayAtTheEndDoesNotClaimToPlay)
{
    this->openClip(false);
    const qint64 length = this->player->durationMs();
    runTask(this->player->seek(Ms(length - 800)));
    runTask(this->player->play());
    ASSERT_TRUE(spinUntil([&] { return this->player->completed(); }, 6s));
    ASSERT_TRUE(spinUntil([&] { return !this->player->playing(); }, 2s));

    // Nothing moves at the end, so nothing may say it plays (the display would be kept awake
    // and progress saved for nothing).
    runTask(this->player->play());
    // Gives a late "playing" signal time to arrive before the state is checked.
    spinFor(300ms);
    EXPECT_FALSE(this->player->playing());
    EXPECT_TRUE(this->player->completed());
    EXPECT_GE(this->player->positionMs(), length - 300);

    // Leaving the end makes the player usable again: completed clears, and the next play runs on
    // from 1000 ms.
    runTask(this->player->seek(1000ms));
    EXPECT_FALSE(this->player->completed());
    runTask(this->player->play());
    EXPECT_TRUE(spinUntil([&] { return this->player->playing(); }, 2s));
    EXPECT_TRUE(spinUntil([&] { return this->player->positionMs() > 1300; }, 5s));
}

TYPED_TEST(MediaEngineContract, ASeekWhileOpeningLandsOnceTheMediaIsOpen)
{
    // A watch-together room may move the clock while the episode is still opening.
    auto open = mediatest::start(this->player->open(TypeParam::clip(), false));
    // The seek has to wait for the open that is still pending, hence the 20 s limit of an open.
    runTask(this->player->seek(4000ms), 20s);
    ASSERT_TRUE(spinUntil([&] { return open->done; }, 5s));
    EXPECT_TRUE(open->error.isEmpty()) << open->error.toStdString();
    EXPECT_NEAR(this->player->positionMs(), 4000, 500);
    spinFor(300ms);
    // Checked twice because the media's initial position could arrive after the landing and undo
    // it.
    EXPECT_NEAR(this->player->positionMs(), 4000, 500) << "the start of the media came after";
    EXPECT_FALSE(this->player->playing());
}

TYPED_TEST(MediaEngineContract, ASeekEndsWithTheOpenThatANewerOneReplaced)
{
    // The stalled address keeps the open pending, so the seek queued behind it has no media to
    // land on.
    auto first = mediatest::start(this->player->open(TypeParam::stalled(), false));
    auto seek = mediatest::start(this->player->seek(4000ms));
    spinFor(100ms);
    EXPECT_FALSE(seek->done) << "nothing to land on while the media opens";
    runTask(this->player->open(TypeParam::clip(), false), 20s);
    ASSERT_TRUE(spinUntil([&] { return first->done && seek->done; }, 3s));
    // The seek belongs to the open it waited for and fails with the same replaced error.
    EXPECT_EQ(seek->error, media::replacedText());
    spinFor(300ms);
    // The 4000 ms target must not carry over to the clip that replaced the stalled media.
    EXPECT_LT(this->player->positionMs(), 500) << "the new media starts at its beginning";
}

TYPED_TEST(MediaEngineContract, RefusesAddressesItDoesNotOpen)
{
    const QString unsupported
        = QStringLiteral("不支持的播放地址，只能播放 http、https 地址和本地文件。");
    const QString missing = QStringLiteral("找不到要播放的本地文件。");
    struct Case {
        QString url;
        QString error;
    };
    const Case cases[] = {
        { QStringLiteral(""), QStringLiteral("播放地址为空。") },
        { QStringLiteral("   "), QStringLiteral("播放地址为空。") },
        { QStringLiteral("lavfi://color=c=red"), unsupported },
        { QStringLiteral("av://lavfi:sine"), unsupported },
        { QStringLiteral("edl://%10%/etc/passwd"), unsupported },
        { QStringLiteral("ftp://127.0.0.1/video.mp4"), unsupported },
        { QStringLiteral("data:video/mp4;base64,AAAA"), unsupported },
        { QStringLiteral("http://"), QStringLiteral("播放地址无效。") },
        { QStringLiteral("/no/such/dir/video.mp4"), missing },
        { QStringLiteral("file:///no/such/dir/video.mp4"), missing },
    };
    for (const Case &c : cases) {
        try {
            // Asks to play as well, so the check after the loop also shows that a refused open
            // leaves nothing playing.
            runTask(this->player->open(c.url, true));
            ADD_FAILURE() << "opened " << c.url.toStdString();
        } catch (const AppError &e) {
            EXPECT_EQ(e.text(), c.error) << c.url.toStdString();
        }
    }
    EXPECT_FALSE(this->player->playing());
    // Not even "buffering 1" may be logged, so the address has to be checked before the open
    // announces its start.
    EXPECT_TRUE(this->log->states().isEmpty()) << "a refused address changes nothing";
    // The player still opens what it should.
    this->openClip(false);
}

TYPED_TEST(MediaEngineContract, OpensAnExistingLocalFile)
{
    // The clip's path is tried both plain and as a file URL.
    for (const QString &address :
        { mediatest::clips().bands, QStringLiteral("file://") + mediatest::clips().bands }) {
        runTask(this->player->open(address, false), 20s);
        EXPECT_TRUE(spinUntil([&] { return this->player->duration() > Ms(0); }, 10s));
    }
}

TYPED_TEST(MediaEngineContract, DisposeWhileOpeningFailsTheOpenAndIsFinal)
{
    auto open = mediatest::start(this->player->open(TypeParam::stalled(), true));
    spinFor(200ms);
    // Proves the open is still pending; otherwise the dispose below would test nothing.
    ASSERT_FALSE(open->done);
    this->player->dispose();
    ASSERT_TRUE(spinUntil([&] { return open->done; }, 3s));
    EXPECT_EQ(open->error, media::disposedText());
    // Disposal is the caller's own doing, so it reaches the awaiting open as an exception and not
    // as an error signal.
    EXPECT_TRUE(this->log->states().filter(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(this->player->disposed());
    EXPECT_FALSE(this->player->playing());

    // A second dispose and the commands after it must complete quietly, since runTask would
    // rethrow an error or time out on a task that never ends. Only open() reports that the player
    // is gone.
    this->player->dispose();
    runTask(this->player->play());
    runTask(this->player->pause());
    runTask(this->player->seek(1000ms));
    runTask(this->player->setVolume(10));
    runTask(this->player->setRate(2));
    try {
        runTask(this->player->open(TypeParam::clip(), true));
        ADD_FAILURE() << "a disposed player opened";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), media::disposedText());
    }
}

TYPED_TEST(MediaEngineContract, AListenerThatDisposesAtTheStartOfAnOpenFailsIt)
{
    // The open announces its start (buffering, nothing playing) before it asks the engine; a
    // screen that gives up the player right then must not leave the open going on without it.
    MediaPlayer *player = this->player.get();
    // The handler runs inside the emission, so dispose() is entered while open() is still on the
    // stack.
    QObject::connect(player, &MediaPlayer::bufferingChanged, player, [player](bool on) {
        if (on)
            player->dispose();
    });
    auto open = mediatest::start(player->open(TypeParam::clip(), true));
    ASSERT_TRUE(spinUntil([&] { return open->done; }, 3s));
    EXPECT_EQ(open->error, media::disposedText());
    spinFor(200ms);
    EXPECT_TRUE(player->disposed());
    EXPECT_FALSE(player->playing());
    // No length may arrive afterwards, which would mean the engine had gone on opening the clip.
    EXPECT_EQ(player->durationMs(), 0);
}

TYPED_TEST(MediaEngineContract, ANewerOpenReplacesAPendingOne)
{
    auto first = mediatest::start(this->player->open(TypeParam::stalled(), true));
    spinFor(100ms);
    // Uses the other play setting and address, so the state afterwards shows which open won.
    runTask(this->player->open(TypeParam::clip(), false), 20s);
    ASSERT_TRUE(spinUntil([&] { return first->done; }, 3s));
    EXPECT_EQ(first->error, media::replacedText());
    EXPECT_TRUE(this->log->states().filter(QStringLiteral("error")).isEmpty())
        << "being replaced is no failure of the media";
    // The replaced open must not put its own address or length back once it has failed.
    EXPECT_EQ(this->player->url(), TypeParam::clip());
    EXPECT_TRUE(spinUntil([&] { return this->player->duration() > Ms(0); }, 10s));
    EXPECT_NEAR(this->player->durationMs(), mediatest::kBandsLength.count(), 300);
}

} // namespace
