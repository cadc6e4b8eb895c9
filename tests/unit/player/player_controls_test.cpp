// Driving the player: the key table, the controls' timers and the lock, seeking at both ends,
// volume by keys and by the slider, speed and picture fit, the side panels.

#include "player_fixture.h"

#include "player/player_controls_rules.h"

#include <QSignalSpy>

namespace {

using namespace playertest;
using KeyPhase = AdvancedPlayerWindowState::KeyPhase;

// Shortens the hide delays so a test can wait them out in real time. A hint lasts 5 s, so its text
// is still there when a later line compares it. The values are set in the constructor, before a
// test body can build a state through playing().
class PlayerControls : public PlayerTest {
protected:
    PlayerControls()
    {
        timings.controlsHide = 80ms;
        timings.lockButtonHide = 40ms;
        timings.hint = 5s;
    }

    // A state playing the first of `episodes` episodes of 100 seconds.
    std::unique_ptr<AdvancedPlayerWindowState> playing(int episodes = 2)
    {
        // The default media is given to the fake player before initialize() runs, so the opened
        // episode has its 100 s length. The calls made while opening are then dropped, and a test
        // compares only the calls it causes itself.
        auto state = make(argsOf(seriesPayload(episodes)));
        fake()->setDefaultMedia(FakeMediaPlayer::Media { .duration = 100s });
        runTask(state->initialize());
        fake()->clearCalls();
        return state;
    }
};

TEST_F(PlayerControls, TheKeyTable)
{
    auto state = playing();
    struct Case {
        const char *name;
        int key;
        KeyPhase phase;
        bool handled;
        QStringList calls;
    };
    fake()->emitPosition(50s);
    // The rows share one state and run in order, so some build on the row before: the second space
    // plays only because the first paused, and down gives 95 because up had left the volume at
    // 100. The seeks are 10 s either way from 50 s, hence 40000 and 60000 ms.
    const Case cases[] = {
        { "space pauses", Qt::Key_Space, KeyPhase::Down, true, { "pause" } },
        { "space again plays", Qt::Key_Space, KeyPhase::Repeat, true, { "play" } },
        { "left seeks back", Qt::Key_Left, KeyPhase::Down, true, { "seek 40000" } },
        { "right seeks ahead", Qt::Key_Right, KeyPhase::Repeat, true, { "seek 60000" } },
        { "up raises the volume", Qt::Key_Up, KeyPhase::Down, true, { "volume 100" } },
        { "down lowers it", Qt::Key_Down, KeyPhase::Down, true, { "volume 95" } },
        { "a release does nothing", Qt::Key_Space, KeyPhase::Up, false, {} },
        { "escape in the window is free", Qt::Key_Escape, KeyPhase::Down, false, {} },
        { "another key", Qt::Key_A, KeyPhase::Down, false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake()->clearCalls();
        // Put back to 50 s for each row, or the seek rows would depend on where an earlier row
        // left the position.
        fake()->emitPosition(50s);
        EXPECT_EQ(state->handlePlayerKey(c.key, c.phase), c.handled);
        // The handler returns its answer directly, while the player call it starts may come a
        // little later; the short spin lets it arrive before the lists are compared.
        spinFor(10ms);
        EXPECT_EQ(fake()->calls(), c.calls);
    }
    // Escape leaves full screen.
    runTask(state->toggleFullScreen());
    ASSERT_TRUE(state->fullScreen());
    EXPECT_TRUE(state->handlePlayerKey(Qt::Key_Escape, KeyPhase::Down));
    ASSERT_TRUE(spinUntil([&] { return !state->fullScreen(); }));
    // Keys work while locked.
    state->toggleLock();
    fake()->clearCalls();
    // Read before the key is pressed, because space flips it and the expected call depends on the
    // state before.
    const bool wasPlaying = fake()->playing();
    EXPECT_TRUE(state->handlePlayerKey(Qt::Key_Space, KeyPhase::Down));
    EXPECT_EQ(fake()->calls(),
        QStringList({ wasPlaying ? QStringLiteral("pause") : QStringLiteral("play") }));
}

TEST_F(PlayerControls, SeeksStayInsideTheMedia)
{
    // One episode: reaching the end moves nowhere.
    auto state = playing(1);
    // 97 s + 10 s would be 107 s and is cut to the 100 s length; 4 s - 10 s would be -6 s and is
    // cut to 0.
    fake()->emitPosition(97s);
    runTask(state->seekBy(10s));
    fake()->emitPosition(4s);
    runTask(state->seekBy(-10s));
    EXPECT_EQ(
        fake()->calls(), QStringList({ QStringLiteral("seek 100000"), QStringLiteral("seek 0") }));
}

TEST_F(PlayerControls, VolumeKeysHintAndLeaveTheStoredVolume)
{
    // Stored before playing() creates the state, which therefore starts at 60. Twelve steps of 5
    // would reach 120, so the last ones run into the cap of 100.
    store()->setReal(QStringLiteral("pc_volume"), 60);
    auto state = playing();
    for (int i = 0; i < 12; ++i)
        runTask(state->changeVolume(5));
    EXPECT_EQ(fake()->volume(), 100);
    EXPECT_EQ(state->hintText(), QStringLiteral("音量 100%"));
    // 100 - 7.4 is 92.6, which the hint rounds to 93.
    runTask(state->changeVolume(-7.4));
    EXPECT_EQ(state->hintText(), QStringLiteral("音量 93%"));
    // The keys change the player's volume only; the state's own value and the stored one both stay
    // at 60.
    EXPECT_EQ(state->volume(), 60);
    EXPECT_EQ(store()->real(QStringLiteral("pc_volume")), 60);

    // The slider stores its value as a real and shows itself.
    runTask(state->setVolume(140));
    EXPECT_EQ(store()->real(QStringLiteral("pc_volume")), 100.0);
    EXPECT_EQ(state->volume(), 100);
    runTask(state->setVolume(33.5));
    // Fractions are kept: 33.5 reaches both the store and the player unrounded, while 140 above
    // was cut to 100.
    EXPECT_EQ(store()->real(QStringLiteral("pc_volume")), 33.5);
    EXPECT_EQ(fake()->volume(), 33.5);
    EXPECT_TRUE(state->volumeSliderVisible());
}

TEST_F(PlayerControls, ControlsHideAfterActivityButNotWithAPanelOrWhileLocked)
{
    auto state = playing();
    state->armControls();
    EXPECT_TRUE(state->controlsVisible());
    ASSERT_TRUE(spinUntil([&] { return !state->controlsVisible(); }, 1s));

    // A panel keeps them; its button again closes it and starts the timer anew.
    state->openPanel(QStringLiteral("speed"));
    EXPECT_TRUE(state->controlsVisible());
    EXPECT_EQ(state->panel(), QStringLiteral("speed"));
    // More than twice the 80 ms hide delay, so a timer still running would have hidden the
    // controls by now.
    spinFor(200ms);
    EXPECT_TRUE(state->controlsVisible());
    // Another panel's name replaces the open panel; the same name a second time closes it.
    state->openPanel(QStringLiteral("source"));
    EXPECT_EQ(state->panel(), QStringLiteral("source"));
    state->openPanel(QStringLiteral("source"));
    EXPECT_TRUE(state->panel().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !state->controlsVisible(); }, 1s));

    // Locking closes the panel and hides everything but the lock button, which goes after 2 s
    // (here 40 ms) and comes back with activity; panels do not open while locked.
    state->openPanel(QStringLiteral("episode"));
    state->toggleLock();
    EXPECT_TRUE(state->locked());
    EXPECT_FALSE(state->controlsVisible());
    EXPECT_TRUE(state->panel().isEmpty());
    EXPECT_TRUE(state->lockButtonVisible());
    ASSERT_TRUE(spinUntil([&] { return !state->lockButtonVisible(); }, 1s));
    state->armControls();
    EXPECT_TRUE(state->lockButtonVisible());
    EXPECT_FALSE(state->controlsVisible());
    state->openPanel(QStringLiteral("speed"));
    EXPECT_TRUE(state->panel().isEmpty());
    state->toggleLock();
    EXPECT_FALSE(state->locked());
    EXPECT_TRUE(state->controlsVisible());
}

TEST_F(PlayerControls, SpeedAndFitOptions)
{
    const QStringList labels { "0.5x", "0.75x", "正常", "1.25x", "1.5x", "2.0x", "3.0x", "5.0x" };
    // A rate 0.0004 away from 1 still marks the normal entry as selected, while 0.002 away,
    // checked below, no longer does.
    const QVariantList options = adv::speedOptions(1.0004);
    ASSERT_EQ(options.size(), labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(options[i].toMap()[QStringLiteral("label")].toString(), labels[i]);
        EXPECT_EQ(options[i].toMap()[QStringLiteral("selected")].toBool(), i == 2) << i;
    }
    EXPECT_FALSE(adv::speedOptions(1.002)[2].toMap()[QStringLiteral("selected")].toBool());

    auto state = playing();
    state->openPanel(QStringLiteral("speed"));
    EXPECT_EQ(state->panelTitle(), QStringLiteral("播放倍速"));
    // The index counts along the labels above, so 5 is "2.0x". The call hands back no task to run,
    // so the test waits for the panel to close before it reads the rate.
    state->startChooseSpeed(5);
    ASSERT_TRUE(spinUntil([&] { return state->panel().isEmpty(); }));
    EXPECT_EQ(state->rate(), 2.0);
    EXPECT_EQ(fake()->rate(), 2.0);
    // The speed holds for the next episode of the window.
    fake()->clearCalls();
    // The calls were cleared just before, so a "rate 2" found afterwards comes from the switch and
    // not from the choice above.
    runTask(state->switchEpisode(0, 1));
    EXPECT_TRUE(fake()->calls().contains(QStringLiteral("rate 2")));

    state->openPanel(QStringLiteral("ratio"));
    EXPECT_EQ(state->panelTitle(), QStringLiteral("画面比例"));
    // A copy taken before any choice, so the first entry is the selected one.
    const QVariantList fits = state->fitOptions();
    EXPECT_EQ(fits[0].toMap()[QStringLiteral("label")].toString(), QStringLiteral("原始比例"));
    EXPECT_EQ(
        fits[1].toMap()[QStringLiteral("note")].toString(), QStringLiteral("保持比例并裁切边缘"));
    EXPECT_TRUE(fits[0].toMap()[QStringLiteral("selected")].toBool());
    // Checked without spinning: the fit is set and the panel closed by the time the call returns.
    state->startChooseFit(2);
    EXPECT_EQ(state->fit(), PictureFit::Fill);
    EXPECT_TRUE(state->panel().isEmpty());

    const std::pair<const char *, const char *> titles[]
        = { { "source", "切换播放源" }, { "episode", "选择剧集" }, { "skip", "跳过片头片尾" },
              { "sleep", "定时睡眠" }, { "danmaku", "弹幕设置" }, { "watch", "播放器设置" } };
    for (const auto &[panel, title] : titles)
        EXPECT_EQ(adv::panelTitle(QString::fromUtf8(panel)), QString::fromUtf8(title));
}

} // namespace
