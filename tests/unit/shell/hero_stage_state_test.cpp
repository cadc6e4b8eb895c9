// What moves behind the hero title, with the fake media engine.

#include "backend/backend_address.h"
#include "shell/hero_stage_state.h"
#include "shell/hero_texts.h"
#include "support/fake_media_player.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::spinFor;
using testsupport::spinUntil;

namespace {

Vod title(qint64 id, const char *video, const char *gif, const char *name = "片名")
{
    Json map { { "vod_id", id }, { "vod_name", name } };
    if (video)
        map["pc_hero_video"] = video;
    if (gif)
        map["pc_hero_gif"] = gif;
    return Vod(map);
}

class HeroStage : public ::testing::Test {
protected:
    void SetUp() override { stage.setStillBetweenRuns(40ms); }

    FakeMediaPlayer::Factory fakes;
    ImmHeroStageState stage;
};

TEST_F(HeroStage, VideoRunsMutedThenStillThenVideoAgain)
{
    stage.setVod(title(7, "http://127.0.0.1:9/hero/7.mp4", "http://127.0.0.1:9/hero/7.gif"));
    EXPECT_TRUE(FakeMediaPlayer::all().isEmpty()); // nothing before the first frame
    stage.start();
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    FakeMediaPlayer *player = FakeMediaPlayer::last();
    ASSERT_TRUE(player);
    EXPECT_EQ(stage.player(), player);
    EXPECT_EQ(player->role(), media::PlayerRole::Preview);
    EXPECT_EQ(player->calls(),
        (QStringList { "volume 0", "open http://127.0.0.1:9/hero/7.mp4 play", "volume 0" }));
    EXPECT_EQ(stage.mediaKey(),
        QStringLiteral("7|http://127.0.0.1:9/hero/7.mp4|http://127.0.0.1:9/hero/7.gif"));

    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        player->clearCalls();
        player->advance(61s); // to the end of the (60 s) media
        EXPECT_FALSE(stage.showMedia());
        EXPECT_EQ(stage.mediaCycle(), cycle);
        EXPECT_TRUE(stage.stillTimerActive());
        ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
        EXPECT_EQ(player->calls(), (QStringList { "seek 0", "play" }));
    }
    EXPECT_EQ(FakeMediaPlayer::all().size(), 1);
}

TEST_F(HeroStage, SameMediaKeyKeepsThePlayerAnyChangeReconfigures)
{
    stage.setVod(title(7, "http://127.0.0.1:9/v.mp4", nullptr));
    stage.start();
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    FakeMediaPlayer *first = FakeMediaPlayer::last();

    // Another record of the same title and media (a new name, say): nothing restarts.
    stage.setVod(title(7, "http://127.0.0.1:9/v.mp4", nullptr, "新片名"));
    spinFor(20ms);
    EXPECT_EQ(FakeMediaPlayer::all().size(), 1);
    EXPECT_TRUE(stage.showMedia());

    // A GIF added to the same title is a new configuration: the player goes, the video stays
    // first in line, so a new one opens.
    stage.setVod(title(7, "http://127.0.0.1:9/v.mp4", "http://127.0.0.1:9/g.gif"));
    EXPECT_TRUE(first->calls().contains(QStringLiteral("dispose")));
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    EXPECT_NE(stage.player(), first);

    // A title without media: the still picture, no player.
    stage.setVod(title(8, nullptr, nullptr));
    EXPECT_FALSE(stage.showMedia());
    EXPECT_EQ(stage.player(), nullptr);
    EXPECT_EQ(stage.mediaKey(), QStringLiteral("8||"));

    stage.setVod(std::nullopt);
    EXPECT_EQ(stage.mediaKey(), QString());
    EXPECT_FALSE(stage.showMedia());
}

TEST_F(HeroStage, VideoThatFailsKeepsTheStillAndDoesNotTryTheGif)
{
    stage.setVod(title(3, "http://127.0.0.1:9/broken.mp4", "http://127.0.0.1:9/g.gif"));
    stage.start();
    FakeMediaPlayer *player = FakeMediaPlayer::last();
    ASSERT_TRUE(player && player->openPending());
    player->failOpen(QStringLiteral("无法打开"));
    spinFor(50ms);
    EXPECT_FALSE(stage.showMedia());
    EXPECT_EQ(stage.mediaCycle(), 0);
    // The player that could not open is let go, not kept idle until the next title.
    EXPECT_EQ(stage.player(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return FakeMediaPlayer::all().isEmpty(); }));
}

TEST_F(HeroStage, GifCyclesWithAFreshIdentity)
{
    stage.setVod(title(5, nullptr, "http://127.0.0.1:9/g.gif"));
    stage.start();
    EXPECT_TRUE(stage.showMedia());
    EXPECT_TRUE(FakeMediaPlayer::all().isEmpty());
    const QString key = stage.mediaKey();
    EXPECT_EQ(stage.gifIdentity(), QStringLiteral("hero-gif-") + key + QStringLiteral("_0"));

    stage.showPosterBetweenMedia(key);
    EXPECT_FALSE(stage.showMedia());
    EXPECT_EQ(stage.gifIdentity(), QStringLiteral("hero-gif-") + key + QStringLiteral("_1"));
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));

    // A completion reported for another key is stale and changes nothing.
    stage.showPosterBetweenMedia(QStringLiteral("4||"));
    EXPECT_TRUE(stage.showMedia());
    EXPECT_EQ(stage.mediaCycle(), 1);
}

TEST_F(HeroStage, TitleChangeReleasesThePlayingPlayer)
{
    stage.setVod(title(1, "http://127.0.0.1:9/a.mp4", nullptr));
    stage.start();
    FakeMediaPlayer *stale = FakeMediaPlayer::last();
    ASSERT_TRUE(stale);
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    stage.setVod(title(2, "http://127.0.0.1:9/b.mp4", nullptr));
    EXPECT_TRUE(stale->calls().contains(QStringLiteral("dispose")));
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    EXPECT_EQ(stage.mediaKey(), QStringLiteral("2|http://127.0.0.1:9/b.mp4|"));
    EXPECT_NE(stage.player(), stale);
}

TEST_F(HeroStage, OpenStillRunningWhenTheTitleChangesIsDisposedAndIgnored)
{
    stage.start();
    stage.setVod(title(1, "http://127.0.0.1:9/a.mp4", nullptr));
    FakeMediaPlayer *first = FakeMediaPlayer::last();
    ASSERT_TRUE(first);
    // The title changes before the open could finish (it is still waiting on the event loop).
    stage.setVod(title(2, nullptr, "http://127.0.0.1:9/b.gif"));
    EXPECT_TRUE(first->calls().contains(QStringLiteral("dispose")));
    EXPECT_TRUE(stage.showMedia()); // the GIF of the new title
    spinFor(50ms);
    EXPECT_EQ(stage.mediaKey(), QStringLiteral("2||http://127.0.0.1:9/b.gif"));
    EXPECT_EQ(stage.player(), nullptr);
    EXPECT_TRUE(stage.showMedia());
}

TEST_F(HeroStage, LeavingTheStageDisposesItsPlayer)
{
    auto gone = std::make_unique<ImmHeroStageState>();
    gone->setVod(title(9, "http://127.0.0.1:9/v.mp4", nullptr));
    gone->start();
    ASSERT_TRUE(spinUntil([&] { return gone->showMedia(); }));
    QPointer<FakeMediaPlayer> player = FakeMediaPlayer::last();
    ASSERT_TRUE(player);
    gone.reset();
    // The player goes with the stage (at once, or disposed and deleted later).
    EXPECT_TRUE(!player || player->disposed());
    EXPECT_TRUE(spinUntil([&] { return FakeMediaPlayer::all().isEmpty(); }));
}

TEST_F(HeroStage, RelativeMediaAddressesAreTakenAgainstTheBackend)
{
    const ScopedBackendBaseUrl backend(QStringLiteral("http://127.0.0.1:9"));
    stage.setVod(title(4, "/media/hero/4.mp4", nullptr));
    stage.start();
    ASSERT_TRUE(spinUntil([&] { return stage.showMedia(); }));
    EXPECT_TRUE(FakeMediaPlayer::last()->calls().contains(
        QStringLiteral("open http://127.0.0.1:9/media/hero/4.mp4 play")));
}

} // namespace
