// The hero's preview while its window is minimised, with the fake media engine and a real
// window (the stage follows the window's visibility).

#include "shell/hero_stage_state.h"
#include "support/fake_media_player.h"
#include "support/task_runner.h"

#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::spinUntil;

namespace {

Vod title(qint64 id, const char *video)
{
    return Vod(Json { { "vod_id", id }, { "vod_name", "片名" }, { "pc_hero_video", video } });
}

class HeroMinimised : public ::testing::Test {
protected:
    void SetUp() override { stage.setStillBetweenRuns(40ms); }

    FakeMediaPlayer::Factory fakes;
    ImmHeroStageState stage;
};

} // namespace

TEST_F(HeroMinimised, ThePreviewStaysPausedUntilTheWindowIsBack)
{
    QWindow window;
    window.resize(320, 180);
    window.show();
    stage.setWindow(&window);
    stage.setVod(title(7, "http://127.0.0.1:9/v.mp4"));
    stage.start();
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    FakeMediaPlayer *player = FakeMediaPlayer::last();
    ASSERT_TRUE(player);
    player->clearCalls();

    window.setWindowState(Qt::WindowMinimized);
    ASSERT_EQ(window.visibility(), QWindow::Minimized);
    EXPECT_TRUE(spinUntil([&] { return player->calls() == QStringList { "pause" }; }));
    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(spinUntil([&] { return player->calls() == (QStringList { "pause", "play" }); }));

    // Minimised during the still pause between two runs: the next run waits at its start.
    player->clearCalls();
    player->advance(61s);
    EXPECT_FALSE(stage.showMedia());
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    EXPECT_EQ(player->calls(), QStringList { "seek 0" });
    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(spinUntil([&] { return player->calls() == (QStringList { "seek 0", "play" }); }));

    // A title that opens while the window is minimised is paused as soon as it is open.
    window.setWindowState(Qt::WindowMinimized);
    stage.setVod(title(8, "http://127.0.0.1:9/w.mp4"));
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    EXPECT_EQ(FakeMediaPlayer::last()->calls(),
        (QStringList { "volume 0", "open http://127.0.0.1:9/w.mp4 play", "volume 0", "pause" }));
}
