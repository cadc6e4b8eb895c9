// A player's first picture reaches the screen without the window's update delay. The window
// draws an asked-for update only after a delay (so that the changes made meanwhile go into the
// same frame); this test stretches that delay far beyond the time an open of a local clip takes,
// so a surface that waits for it at any step before its first picture (its render context, the
// picture itself) misses the deadline here by a wide margin. The toolkit reads the delay once,
// at the first update any window of the process asks for: this test has its own process.

#include "test_media.h"

#include "media/mpv_player.h"
#include "media/video_surface.h"
#include "support/task_runner.h"

#include <gmock/gmock.h>

#include <QQuickWindow>
#include <QTest>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinUntil;

namespace {

// Well under the update delay set below.
constexpr auto kDeadline = 20s;

TEST(FirstPicture, ComesWithoutTheWindowsUpdateDelay)
{
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "60000");
    mediatest::clips();
    struct Case {
        const char *name;
        bool surfaceFirst;
        bool play;
    };
    // The player window binds its surface before the open; the home page may open its muted
    // preview before the surface comes. Paused, the engine draws the first picture only.
    const Case cases[] = {
        { "surface, then a paused open", true, false },
        { "surface, then a playing open", true, true },
        { "a playing open, then the surface", false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *surface = new VideoSurface(window.contentItem());
        surface->setSize(QSizeF(200, 200));

        MpvPlayer player(c.play ? media::PlayerRole::Preview : media::PlayerRole::Main);
        if (c.surfaceFirst)
            surface->setPlayer(&player);
        runTask(player.open(mediatest::clips().bands, c.play), 20s);
        if (!c.surfaceFirst)
            surface->setPlayer(&player);
        EXPECT_TRUE(spinUntil([&] { return surface->framesRendered() > 0; }, kDeadline));
        EXPECT_EQ(player.currentVideoOutput(), QByteArray("libmpv"));
        if (c.play) {
            // Only the first picture skips the delay: the frames after it wait for the window's
            // own update (a minute here), where a surface that kept drawing at once would show
            // the clip's 25 a second.
            QTest::qWait(1000);
            EXPECT_LE(surface->framesRendered(), 3);
        }
        delete surface;
    }
}

} // namespace
