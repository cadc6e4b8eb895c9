// The end of an episode: the outro skip and its conditions, the sleep options, completion, the
// intro and outro settings and their panel, the sleep panel's clock.

#include "player_fixture.h"

#include "player/player_helpers.h"
#include "player/player_panels.h"

#include <QSignalSpy>

namespace {

using namespace playertest;
using Media = FakeMediaPlayer::Media;

// Drives the end of an episode by hand: a test opens a series on the fake engine, emits positions
// and completion signals, and reads the player's hints, episode index and engine calls. Skip
// settings reach the player through the preferences store, so they are written before it
// initialises. Reactions such as pausing or switching finish later in the event loop, so tests
// spin until they show, or spin briefly to see that nothing came. The panel tests at the end need
// no player and work on form values and text alone.
class EpisodeEnd : public PlayerTest {
protected:
    // Set here because make() hands the timings to the state, and several tests read the hint only
    // after spinning.
    EpisodeEnd() { timings.hint = 5s; }

    // Playing episode `episode` of `count`, each `length` long, with the skip settings given.
    std::unique_ptr<AdvancedPlayerWindowState> playing(
        std::chrono::milliseconds length, int intro, int outro, int count = 3, int episode = 0)
    {
        // The keys end in vod_7 because seriesPayload gives the title that id.
        auto prefs = store();
        prefs->setInteger(QStringLiteral("pc_skip_intro_vod_7"), intro);
        prefs->setInteger(QStringLiteral("pc_skip_outro_vod_7"), outro);
        auto state
            = make(argsOf(seriesPayload(count, { { "from_index", 0 }, { "url_index", episode } })));
        // fake() is the player created last, so this has to follow make(), and it has to precede
        // the open in initialize().
        fake()->setDefaultMedia(Media { .duration = length });
        runTask(state->initialize());
        // Drops the calls of the first open, so an "open" found later means a switch of episode.
        fake()->clearCalls();
        return state;
    }
};

TEST_F(EpisodeEnd, TheOutroIsSkippedOnlyWhenEveryConditionHolds)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds length;
        int intro;
        int outro;
        int episode;
        std::chrono::milliseconds position;
        bool paused;
        bool skips;
    };
    // The time left counts in whole seconds: 120.9 s is 120 and lies within an outro of 120, while
    // 121 s does not. Intro and outro must also leave some episode between them: 300 + 120 fills
    // all 420 s, and 300 + 300 leaves 3 s of 603, still too little, but 4 s of 604, which is
    // enough.
    const Case cases[] = {
        { "120.9 s before the end of 24 minutes", 1440s, 90, 120, 0, 1440s - 120900ms, false,
            true },
        { "121 s before the end", 1440s, 90, 120, 0, 1440s - 121000ms, false, false },
        { "the last episode", 1440s, 90, 120, 2, 1440s - 60s, false, false },
        { "paused inside the outro", 1440s, 90, 120, 0, 1440s - 60s, true, false },
        { "7 minutes, intro 300 and outro 120", 420s, 300, 120, 0, 400s, false, false },
        { "603 s with 300 and 300", 603s, 300, 300, 0, 500s, false, false },
        { "604 s with 300 and 300", 604s, 300, 300, 0, 500s, false, true },
        { "no outro set", 1440s, 0, 0, 0, 1439s, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, with both settings overwritten, so nothing carries over from
        // the case before.
        auto state = playing(c.length, c.intro, c.outro, 3, c.episode);
        if (c.paused)
            runTask(fake()->pause());
        fake()->emitPosition(c.position);
        if (c.skips) {
            EXPECT_EQ(state->hintText(), QStringLiteral("已跳过片尾，正在播放下一集"));
            // The hint is set at once, but the switch runs on, so both the index and the end of
            // switching are awaited.
            ASSERT_TRUE(spinUntil(
                [&] { return state->urlIndex() == c.episode + 1 && !state->switching(); }));
            // The next episode starts after its intro.
            EXPECT_TRUE(fake()->calls().contains(
                QStringLiteral("open http://media.test/ep%1.mp4 paused at %2")
                    .arg(c.episode + 2)
                    .arg(c.intro * 1000)));
        } else {
            // A wrong skip would also come through the event loop, so it gets time to show before
            // the checks.
            spinFor(20ms);
            EXPECT_EQ(state->urlIndex(), c.episode);
            EXPECT_NE(state->hintText(), QStringLiteral("已跳过片尾，正在播放下一集"));
        }
    }
}

TEST_F(EpisodeEnd, SleepAtTheEndPausesBeforeCompletionAndOnlyOnce)
{
    auto state = playing(600s, 0, 0);
    state->setSleepAtEnd(true);
    EXPECT_TRUE(state->sleepActive());
    // One millisecond too early. The pause is due from 650 ms before the end, that limit included.
    fake()->emitPosition(600s - 651ms);
    EXPECT_TRUE(state->sleepAtEnd());
    fake()->emitPosition(600s - 650ms);
    // The flag drops as soon as it fires, so later positions in the same stretch do not trigger it
    // again.
    EXPECT_FALSE(state->sleepAtEnd());
    EXPECT_EQ(state->hintText(), QStringLiteral("本集播放完成，已暂停播放"));
    ASSERT_TRUE(spinUntil([&] { return !fake()->playing(); }));
    // It stays there: paused short of the end, the episode never completes by itself.
    fake()->emitPosition(600s - 640ms);
    spinFor(30ms);
    EXPECT_EQ(state->urlIndex(), 0);
    EXPECT_TRUE(fake()->calls().filter(QStringLiteral("open")).isEmpty());
}

TEST_F(EpisodeEnd, CompletionMovesOnOrSaysItWasTheLast)
{
    auto state = playing(60s, 0, 0, 2);
    fake()->emitPosition(60s);
    fake()->emitCompleted(true);
    ASSERT_TRUE(spinUntil([&] { return state->urlIndex() == 1 && !state->switching(); }));
    EXPECT_FALSE(storedHistory().empty());
    // Index 1 of two episodes is the last, so the same signals now have nowhere to go.
    fake()->emitPosition(60s);
    fake()->emitCompleted(true);
    ASSERT_TRUE(spinUntil(
        [&] { return state->hintText() == QStringLiteral("本集播放完成，已经是最后一集"); }));
    EXPECT_EQ(state->urlIndex(), 1);

    // With the sleep option, completion pauses instead.
    state->setSleepAtEnd(true);
    // Lowered first, so that the next signal is a new completion and not a repeat of the old one.
    fake()->emitCompleted(false);
    fake()->emitCompleted(true);
    ASSERT_TRUE(
        spinUntil([&] { return state->hintText() == QStringLiteral("本集播放完成，已暂停播放"); }));
    EXPECT_FALSE(state->sleepAtEnd());
}

TEST_F(EpisodeEnd, TheOutroSkipComesBeforeTheSleepAtTheEnd)
{
    auto state = playing(1500s, 0, 120);
    state->setSleepAtEnd(true);
    // 110 s before the end lies inside the outro of 120 s but far from the 650 ms at which the
    // sleep pause fires.
    fake()->emitPosition(1500s - 110s);
    ASSERT_TRUE(spinUntil([&] { return state->urlIndex() == 1 && !state->switching(); }));
    // The flag waits for the end of the next episode.
    EXPECT_TRUE(state->sleepAtEnd());
}

TEST_F(EpisodeEnd, SavingTheSkipSettingsJumpsOverTheIntroOnlyWhereItMakesSense)
{
    auto state = playing(1500s, 0, 0);
    fake()->emitPosition(20s);
    // At 20 s playback is still inside the new intro of 90 s, so saving also seeks to its end. The
    // outro of 400 is capped at 300 before it is stored.
    runTask(state->saveSkip(90, 400, true));
    EXPECT_EQ(state->introSeconds(), 90);
    EXPECT_EQ(state->outroSeconds(), 300);
    EXPECT_EQ(store()->integer(QStringLiteral("pc_skip_intro_vod_7")), 90);
    EXPECT_EQ(store()->integer(QStringLiteral("pc_skip_outro_vod_7")), 300);
    EXPECT_EQ(store()->truth(QStringLiteral("pc_auto_skip_vod_7")), true);
    EXPECT_TRUE(fake()->calls().contains(QStringLiteral("seek 90000")));
    EXPECT_EQ(state->hintText(), QStringLiteral("片头片尾设置已保存，后续集数自动生效"));

    // Past the intro, or with skipping off: stored, no jump.
    fake()->clearCalls();
    fake()->emitPosition(95s);
    // 95 s is already past an intro of 60. The next call sets 200, which would be ahead, but with
    // skipping switched off.
    runTask(state->saveSkip(60, 0, true));
    runTask(state->saveSkip(200, 0, false));
    EXPECT_TRUE(fake()->calls().filter(QStringLiteral("seek")).isEmpty());
    EXPECT_EQ(store()->truth(QStringLiteral("pc_auto_skip_vod_7")), false);

    // After a failed open there is no position to jump from.
    auto failed = make(argsOf(seriesPayload(1)));
    fake()->setDefaultMedia(Media { .openError = QStringLiteral("坏") });
    runTask(failed->initialize());
    fake()->clearCalls();
    // No seek may go out, and none may be left pending either, or a later open would pick it up.
    runTask(failed->saveSkip(90, 0, true));
    EXPECT_TRUE(fake()->calls().filter(QStringLiteral("seek")).isEmpty());
    EXPECT_FALSE(failed->pendingSeekSeconds().has_value());
}

TEST_F(EpisodeEnd, TheHistoryRecordDoesNotKeepARoomCode)
{
    // The extra fields are merged into the payload, so the code is present when the record is
    // made.
    auto state = make(argsOf(seriesPayload(1, { { "watch_room_code", "AB12" } })));
    fake()->setDefaultMedia(Media { .duration = 100s });
    runTask(state->initialize());
    runTask(state->saveHistory());
    EXPECT_FALSE(json::has(storedHistory()[0], "watch_room_code"));
}

TEST_F(EpisodeEnd, TheSleepCountdown)
{
    // Five "minutes" now last 50 ms. Set before playing(), which passes the timings on.
    timings.sleepMinute = 10ms;
    auto state = playing(600s, 0, 0);
    state->setSleepAtEnd(true);
    // Three is raised to the minimum of five, and starting a countdown cancels the pause at the
    // end.
    state->startSleep(3);
    EXPECT_EQ(state->sleepMinutes(), 5);
    EXPECT_FALSE(state->sleepAtEnd());
    EXPECT_EQ(state->hintText(), QStringLiteral("5 分钟后将暂停播放"));
    EXPECT_TRUE(state->sleepStatus().startsWith(QStringLiteral("剩余 ")));
    // Waits for both effects: the engine paused and the deadline cleared.
    ASSERT_TRUE(spinUntil([&] { return !fake()->playing() && !state->sleepDeadline(); }, 2s));
    EXPECT_EQ(state->hintText(), QStringLiteral("睡眠定时结束，已暂停播放"));
    EXPECT_EQ(state->sleepStatus(), QStringLiteral("睡眠模式未开启"));

    // The panel keeps the last length; the at-end switch cancels a countdown.
    state->startSleep(45);
    state->setSleepAtEnd(true);
    EXPECT_FALSE(state->sleepDeadline().has_value());
    EXPECT_EQ(state->sleepStatus(), QStringLiteral("本集播放完成后暂停"));
    EXPECT_EQ(state->sleepMinutes(), 45);
    state->disableSleep();
    EXPECT_FALSE(state->sleepActive());
}

TEST(PlayerPanels, SkipPanelInputsAndSliders)
{
    AdvSkipPanelState form;
    form.begin(90, 400, true);
    EXPECT_EQ(form.outro(), 300);
    EXPECT_EQ(form.introText(), QStringLiteral("90"));
    // Typed text takes effect on commit: 400 is capped at 300, and text that is no number is
    // replaced by the value held before.
    form.setIntroText(QStringLiteral("400"));
    form.setOutroText(QStringLiteral("abc"));
    form.commitText();
    EXPECT_EQ(form.intro(), 300);
    EXPECT_EQ(form.introText(), QStringLiteral("300"));
    EXPECT_EQ(form.outro(), 300);
    EXPECT_EQ(form.outroText(), QStringLiteral("300"));
    // Slider values land on multiples of five, 87.4 on 85, and the text field follows.
    form.slideIntro(87.4);
    EXPECT_EQ(form.intro(), 85);
    EXPECT_EQ(form.introText(), QStringLiteral("85"));
    form.slideOutro(-3);
    EXPECT_EQ(form.outro(), 0);

    AdvSleepPanelState sleep;
    sleep.begin(30);
    // 47.6 lands on 50, and the 200 further down is held at the maximum of 120.
    sleep.slide(47.6);
    EXPECT_EQ(sleep.minutes(), 50);
    sleep.slide(200);
    EXPECT_EQ(sleep.minutes(), 120);
    QSignalSpy ticks(&sleep, &AdvSleepPanelState::changed);
    sleep.setCounting(true);
    // wait() accepts only signals that arrive while it runs, so this proves a tick of the clock
    // and not a change made by setCounting() itself.
    ASSERT_TRUE(ticks.wait(1500));
    sleep.setCounting(false);
}

TEST(PlayerPanels, CountdownTexts)
{
    EXPECT_EQ(adv::format(std::chrono::minutes(45)), QStringLiteral("45:00"));
    // 7199 s is 3600 + 59 × 60 + 59. The hour appears only when there is one, as 45:00 above
    // shows.
    EXPECT_EQ(adv::format(std::chrono::seconds(7199)), QStringLiteral("1:59:59"));
}

} // namespace
