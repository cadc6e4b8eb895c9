// The video surface in a real window: where the picture lands in each fit, players opened before
// their surface, surfaces replaced under a playing player, and the display kept awake.

#include "engine_probe.h"
#include "test_media.h"

#include "media/display_awake.h"
#include "media/mpv_player.h"
#include "media/video_surface.h"
#include "support/fake_media_player.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gmock/gmock.h>

#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;
using Ms = std::chrono::milliseconds;

namespace {

constexpr int kSide = 300;

struct Probe {
    QPoint at;
    QColor colour;
};

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);
const QColor kCyan(0, 255, 255);
const QColor kMagenta(255, 0, 255);

// Compares each channel on its own, leaving room for the colour shift of video encoding and
// scaling. A channel of 190 still counts as 255 (65 off), 180 does not (75 off); the test colours
// differ by 255 in at least one channel, so none passes for another.
bool near(const QColor &a, const QColor &b)
{
    const int tolerance = 70;
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A shown 300 x 300 window with one surface to start with, plus the helpers that grab the surface
// and compare its pixels. The surface member names the latest one added; addSurface() does not
// delete the one before, so a test that needs both keeps its own pointer.
class SurfaceWindow {
public:
    SurfaceWindow()
    {
        window.resize(kSide, kSide);
        window.setColor(Qt::darkGray);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        addSurface();
    }

    VideoSurface *addSurface()
    {
        surface = new VideoSurface(window.contentItem());
        surface->setSize(QSizeF(kSide, kSide));
        return surface;
    }

    // grabToImage() only asks for the picture, which comes with a later rendered frame; spinning
    // until ready lets that happen. A null image means the grab could not be started, and
    // waitFor() then simply tries again.
    QImage grab()
    {
        QSharedPointer<QQuickItemGrabResult> result = surface->grabToImage();
        if (!result)
            return QImage();
        bool ready = false;
        QObject::connect(result.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
        spinUntil([&] { return ready; }, 5s);
        return result->image();
    }

    // Probe points are in view coordinates while the image may have more pixels: in one 600 wide
    // the scale is 2 and (150,30) is read at (300,60).
    static QColor at(const QImage &image, QPoint point)
    {
        const double scale = image.width() / static_cast<double>(kSide);
        return image.pixelColor(
            static_cast<int>(point.x() * scale), static_cast<int>(point.y() * scale));
    }

    // Grabs until every probe shows its colour or the time is up; gives the last picture.
    QImage waitFor(const std::vector<Probe> &probes, Ms timeout = 8s)
    {
        QImage image;
        spinUntil(
            [&] {
                image = grab();
                return !image.isNull()
                    && std::all_of(probes.begin(), probes.end(),
                        [&](const Probe &p) { return near(at(image, p.at), p.colour); });
            },
            timeout);
        // Returned on a timeout too, so that expectProbes() can name the pixel and colour that
        // were wrong.
        return image;
    }

    static void expectProbes(const QImage &image, const std::vector<Probe> &probes)
    {
        ASSERT_FALSE(image.isNull());
        for (const Probe &p : probes) {
            EXPECT_TRUE(near(at(image, p.at), p.colour))
                << "at " << p.at.x() << "," << p.at.y() << ": "
                << describe(at(image, p.at)).toStdString() << " instead of "
                << describe(p.colour).toStdString();
        }
    }

    QQuickWindow window;
    VideoSurface *surface = nullptr;
};

// The 400 x 200 picture in a 300 x 300 view.
const std::vector<Probe> kContain = {
    { { 150, 30 }, kBlack },
    { { 150, 270 }, kBlack },
    { { 20, 110 }, kRed },
    { { 150, 110 }, kLime },
    { { 280, 110 }, kBlue },
    { { 20, 190 }, kYellow },
    { { 150, 190 }, kCyan },
    { { 280, 190 }, kMagenta },
};
// Scaled to 600 x 300: only the middle bands remain.
const std::vector<Probe> kCover = {
    { { 10, 20 }, kLime },
    { { 290, 20 }, kLime },
    { { 10, 280 }, kCyan },
    { { 290, 280 }, kCyan },
};
// Stretched to 300 x 300.
const std::vector<Probe> kFill = {
    { { 20, 20 }, kRed },
    { { 150, 20 }, kLime },
    { { 280, 20 }, kBlue },
    { { 20, 280 }, kYellow },
    { { 150, 280 }, kCyan },
    { { 280, 280 }, kMagenta },
};
// In the contained picture (20,20) lies in the black bar anyway, so there it is the centre that
// tells a cleared surface; the corner counts when the picture fills the view.
const std::vector<Probe> kAllBlack = { { { 150, 150 }, kBlack }, { { 20, 20 }, kBlack } };

TEST(VideoSurface, EachFitShowsThePictureAsAsked)
{
    MpvPlayer player;
    SurfaceWindow view;
    view.surface->setPlayer(&player);
    runTask(player.open(mediatest::clips().bands, false), 20s);
    ASSERT_TRUE(spinUntil([&] { return view.surface->framesRendered() > 0; }, 10s));

    struct Case {
        const char *name;
        PictureFit::Value fit;
        const std::vector<Probe> &probes;
    };
    const Case cases[] = {
        { "contain", PictureFit::Contain, kContain },
        { "cover", PictureFit::Cover, kCover },
        { "fill", PictureFit::Fill, kFill },
        { "contain again", PictureFit::Contain, kContain },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.surface->setFit(c.fit);
        const QImage image = view.waitFor(c.probes);
        // Saved before the check, so the picture is there when it fails. The name is cut at the
        // first space, so the "contain again" case writes over the file of the first one.
        image.save(testsupport::artifactsDir()
            + QStringLiteral("/media-surface-%1.png")
                  .arg(QString::fromLatin1(c.name).split(' ')[0]));
        SurfaceWindow::expectProbes(image, c.probes);
    }
}

TEST(VideoSurface, ShowsAPlayerThatOpenedBeforeIt)
{
    // The home page opens its muted preview and shows the surface once the video plays.
    MpvPlayer player(media::PlayerRole::Preview);
    runTask(player.open(mediatest::server().bandsUrl(), true), 20s);
    // Shows that the position moves with no surface attached, before one is created.
    ASSERT_TRUE(spinUntil([&] { return player.positionMs() > 200; }, 10s));

    SurfaceWindow view;
    view.surface->setPlayer(&player);
    SurfaceWindow::expectProbes(view.waitFor(kContain), kContain);
    EXPECT_EQ(player.currentVideoOutput(), QByteArray("libmpv"));
    EXPECT_TRUE(player.playing());
}

TEST(VideoSurface, ThePictureMovesToTheNextSurface)
{
    // A layout switch rebuilds the items while the episode plays on.
    MpvPlayer player;
    SurfaceWindow view;
    view.surface->setPlayer(&player);
    runTask(player.open(mediatest::server().bandsUrl(), true), 20s);
    SurfaceWindow::expectProbes(view.waitFor(kContain), kContain);

    delete view.surface;
    spinFor(200ms);
    const qint64 before = player.positionMs();
    view.addSurface()->setPlayer(&player);
    // A different fit lets the probes tell the new surface's picture from the old layout: (150,20)
    // is lime when filled, but inside the black bar when contained.
    view.surface->setFit(PictureFit::Fill);
    SurfaceWindow::expectProbes(view.waitFor(kFill), kFill);
    EXPECT_TRUE(spinUntil([&] { return player.positionMs() > before + 300; }, 5s));
    EXPECT_TRUE(player.error().isEmpty());
    EXPECT_TRUE(player.playing());
}

TEST(VideoSurface, ASurfaceThatWaitedTakesThePictureWhenTheOtherLetsGo)
{
    // During a layout switch the new layout's surface may bind the player while the old one
    // still shows it; the engine draws into one surface at a time.
    for (const bool deleted : { true, false }) {
        SCOPED_TRACE(deleted ? "the other is deleted" : "the other lets the player go");
        MpvPlayer player;
        SurfaceWindow view;
        VideoSurface *first = view.surface;
        first->setPlayer(&player);
        runTask(player.open(mediatest::server().bandsUrl(), true), 20s);
        SurfaceWindow::expectProbes(view.waitFor(kContain), kContain);

        view.addSurface()->setPlayer(&player);
        view.surface->setFit(PictureFit::Fill);
        // Gives both surfaces time bound to the same player, so that the handover starts from the
        // contested state.
        spinFor(300ms);
        if (deleted)
            delete first;
        else
            first->setPlayer(nullptr);
        SurfaceWindow::expectProbes(view.waitFor(kFill), kFill);
        EXPECT_TRUE(player.playing());
    }
}

TEST(VideoSurface, ADisposedPlayerLeavesItBlack)
{
    SurfaceWindow view;
    {
        // The inner scope ends the player's life before the surface's: dispose() has to blank the
        // picture while the object still exists, and once the object is gone player() has to read
        // null.
        MpvPlayer player;
        view.surface->setPlayer(&player);
        runTask(player.open(mediatest::clips().bands, true), 20s);
        SurfaceWindow::expectProbes(view.waitFor(kContain), kContain);
        player.dispose();
        SurfaceWindow::expectProbes(view.waitFor(kAllBlack), kAllBlack);
    }
    // The player object is gone as well; the surface stays usable for the next one.
    EXPECT_EQ(view.surface->player(), nullptr);
    MpvPlayer next;
    view.surface->setPlayer(&next);
    runTask(next.open(mediatest::clips().bands, false), 20s);
    SurfaceWindow::expectProbes(view.waitFor(kContain), kContain);
}

TEST(VideoSurface, AFakePlayerShowsBlack)
{
    FakeMediaPlayer fake;
    SurfaceWindow view;
    view.surface->setPlayer(&fake);
    runTask(fake.open(QStringLiteral("http://127.0.0.1:9/clip.mp4"), true));
    // waitFor() stops at the first match, so without this pause a surface that is black only at
    // the start would pass.
    spinFor(200ms);
    SurfaceWindow::expectProbes(view.waitFor(kAllBlack), kAllBlack);
}

// The steps run in order on one player, each starting from the state the last one left: hiding
// releases the display with no pause() in between, and showing takes it again without a new
// play(). DisplayAwake is shared by the process, so held() is false at the start only if surfaces
// of earlier tests have let go.
TEST(VideoSurface, KeepsTheDisplayAwakeWhileItsPlayerPlaysOnScreen)
{
    media::DisplayAwake &awake = media::DisplayAwake::instance();
    FakeMediaPlayer fake;
    SurfaceWindow view;
    view.surface->setPlayer(&fake);
    EXPECT_FALSE(view.surface->keepsDisplayAwake());
    EXPECT_FALSE(awake.held());

    struct Step {
        const char *name;
        std::function<void()> act;
        bool awake;
    };
    const Step steps[] = {
        { "playing", [&] { runTask(fake.open(QStringLiteral("http://127.0.0.1:9/a.mp4"), true)); },
            true },
        { "paused", [&] { runTask(fake.pause()); }, false },
        { "playing again", [&] { runTask(fake.play()); }, true },
        { "hidden", [&] { view.surface->setVisible(false); }, false },
        { "shown", [&] { view.surface->setVisible(true); }, true },
        { "disposed", [&] { fake.dispose(); }, false },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Nothing spins between a step and these checks, so hiding, showing and disposing have to
        // take effect at once.
        EXPECT_EQ(view.surface->keepsDisplayAwake(), step.awake);
        EXPECT_EQ(awake.held(), step.awake);
    }
}

} // namespace
