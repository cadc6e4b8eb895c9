// What the main window looks like where words fall short: pixel checks of the grabbed window
// (the rail below the hero, the top bar's shade and backdrop, the hero's cross-fade), the window
// buttons, where tooltips stand, texts shown as plain text, and the start-up window.

#include "shell_fixture.h"

#include "media/mpv_player.h"
#include "shell/hero_stage_state.h"

#include "support/loopback_http.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

using shelltest::click;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;

double luminance(const QColor &c)
{
    return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
}

// The largest step in brightness between neighbours along the rows of `area`.
double largestStep(const QImage &image, const QRect &area)
{
    double largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x < area.right(); ++x) {
            largest = std::max(largest,
                std::abs(
                    luminance(image.pixelColor(x + 1, y)) - luminance(image.pixelColor(x, y))));
        }
    }
    return largest;
}

double meanLuminance(const QImage &image, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += luminance(image.pixelColor(x, y));
    }
    return sum / (double(area.width()) * area.height());
}

// An object named `name` under `root`, through items and their non-item children.
QObject *findObject(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *hit = findObject(child, name))
                return hit;
        }
    }
    for (QObject *child : root->children()) {
        if (qobject_cast<QQuickItem *>(child))
            continue;
        if (QObject *hit = findObject(child, name))
            return hit;
    }
    return nullptr;
}

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A button's tooltip popup, once made, and where it stands in the window.
struct Tip {
    QObject *popup = nullptr;
    bool shown() const { return popup && popup->property("visible").toBool(); }
    QRectF rect() const
    {
        auto *host = qobject_cast<QQuickItem *>(popup ? popup->parent() : nullptr);
        if (!host)
            return {};
        return host->mapRectToScene(
            QRectF(popup->property("x").toReal(), popup->property("y").toReal(),
                popup->property("width").toReal(), popup->property("height").toReal()));
    }
};

// The text elements of the window that would read markup (any format but plain text).
QStringList formatsOf(const shelltest::ShellWindow &window)
{
    QStringList rich;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
        // 0 is Text.PlainText (and TextEdit.PlainText).
        // The search field's own placeholder (a text of ours, not the backend's) is the
        // style's element.
        const bool placeholder = item->inherits("QQuickPlaceholderText");
        if (isText && !placeholder && item->property("textFormat").toInt() != 0)
            rich.append(item->property("text").toString());
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(window.window()->contentItem());
    return rich;
}

Tip tipOf(QQuickItem *button)
{
    return Tip { findObject(button, QStringLiteral("toolTip")) };
}

// Holds the pointer over `item` until `done`. The suite's windows share one display, and other
// tests' windows open over this one and take the pointer away now and then: the pointer then
// comes back (a pixel off and back, since a move to the very spot it is at is dropped).
bool hoverUntil(QQuickWindow *window, QQuickItem *item, const std::function<bool()> &done)
{
    const QPoint centre = sceneRect(item).center().toPoint();
    QTest::mouseMove(window, centre);
    return spinUntil(
        [&] {
            if (done())
                return true;
            if (!item->property("hovered").toBool()) {
                QTest::mouseMove(window, centre + QPoint(1, 0));
                QTest::mouseMove(window, centre);
            }
            return done();
        },
        8s);
}

// Plain-coloured pictures on loopback, for pixel checks of what lies over them. A picture may be
// held back before it is answered.
class Pictures {
public:
    Pictures()
    {
        m_http.server().Get(
            R"(/picture/(\w+)\.png)", [this](const httplib::Request &req, httplib::Response &res) {
                const std::string name = req.matches[1];
                int delay = 0;
                QByteArray png;
                {
                    std::lock_guard lock(m_mutex);
                    ++m_requests[name];
                    delay = m_delays[name];
                    png = m_png[name];
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                if (png.isEmpty()) {
                    res.status = 404;
                    return;
                }
                res.set_content(png.toStdString(), "image/png");
            });
        m_http.start();
    }

    // The address of a picture of one colour.
    QString add(const std::string &name, QColor colour, int delayMs = 0)
    {
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        std::lock_guard lock(m_mutex);
        m_png[name] = png;
        m_delays[name] = delayMs;
        return m_http.baseUrl() + QStringLiteral("/picture/") + QString::fromStdString(name)
            + QStringLiteral(".png");
    }
    int requests(const std::string &name)
    {
        std::lock_guard lock(m_mutex);
        return m_requests[name];
    }
    QString baseUrl() const { return m_http.baseUrl(); }

private:
    testsupport::LoopbackHttp m_http;
    std::mutex m_mutex;
    std::map<std::string, QByteArray> m_png;
    std::map<std::string, int> m_delays;
    std::map<std::string, int> m_requests;
};

class ShellLooks : public shelltest::ShellBackend {
protected:
    std::unique_ptr<shelltest::ShellWindow> openQuiet(QSize size = QSize(1440, 900))
    {
        auto window = open(size);
        shell = shellState(*window);
        EXPECT_TRUE(shell);
        dismissStartupDialogs(shell);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        return window;
    }

    // The first hero titles with plain pictures of these colours and no moving media.
    QList<Vod> plainHeroes(const std::vector<std::pair<std::string, QColor>> &colours,
        const std::string &late = std::string())
    {
        Json heroes = Json::array();
        QList<Vod> out;
        for (size_t i = 0; i < colours.size() && qsizetype(i) < pc->heroVods().size(); ++i) {
            Json map = pc->heroVods().at(qsizetype(i)).map();
            for (const char *key : { "pc_hero_video", "hero_video", "carousel_video", "pc_hero_gif",
                     "hero_gif", "carousel_gif" })
                map.erase(key);
            const auto &[name, colour] = colours[i];
            map["vod_pic_slide"] = pictures.add(name, colour, name == late ? 600 : 0).toStdString();
            heroes.push_back(map);
            out.append(Vod(map));
        }
        server.setValues(QStringLiteral("home"), Json { { "hero", heroes } });
        runTask(pc->bootstrap());
        EXPECT_TRUE(pc->ready());
        return out;
    }

    QQuickItem *liveBackground(const shelltest::ShellWindow &window)
    {
        for (QQuickItem *box : window.findAll(QStringLiteral("heroBackground"))) {
            if (box->property("live").toBool())
                return box;
        }
        return nullptr;
    }

    // Waits until the hero's live background has its picture.
    bool heroPictureReady(const shelltest::ShellWindow &window)
    {
        return spinUntil([&] {
            QQuickItem *live = liveBackground(window);
            return live && live->property("pictureReady").toBool();
        });
    }

    Pictures pictures;
    ImmersivePcShellState *shell = nullptr;
};

// Under the software renderer the rail's blur once sampled below the hero, where a layer holds
// whatever its memory held: a block of noise at the bottom left of the rail after a reconnect.
// Pixel check: below the hero the rail is its own dark colour, before and after a reconnect.
TEST_F(ShellLooks, RailBelowTheHeroIsPlainAfterAReconnect)
{
    auto window = openQuiet();
    QQuickItem *stage = window->find(QStringLiteral("heroStage"));
    ASSERT_TRUE(stage);
    const int below = int(sceneRect(stage).bottom()) + 8;
    ASSERT_LT(below, 860);
    const QRect area(4, below, 140, 880 - below);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "at the start" : "after a reconnect");
        if (round == 1) {
            // The reconnect may start and finish between two looks on a quick backend, so its
            // start is caught as it happens.
            bool sawLoading = false;
            const QMetaObject::Connection watch = QObject::connect(
                pc.get(), &PcState::changed, [&] { sawLoading = sawLoading || pc->loading(); });
            click(window->window(), window->find(QStringLiteral("refreshButton")));
            ASSERT_TRUE(spinUntil([&] { return sawLoading; }, 5s));
            QObject::disconnect(watch);
            ASSERT_TRUE(spinUntil([&] { return !pc->loading() && pc->ready(); }, 15s));
        }
        ASSERT_TRUE(heroPictureReady(*window));
        spinFor(700ms);
        const QImage image = window->window()->grabWindow();
        double brightest = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2) {
            for (int x = area.left(); x <= area.right(); x += 2)
                brightest = std::max(brightest, luminance(image.pixelColor(x, y)));
        }
        EXPECT_LT(brightest, 40);
    }
    window->screenshot(QStringLiteral("rail-after-reconnect"));
}

// The hero's shade and the rail's glass once vanished under the software renderer (pictures
// they are drawn into, made after the first frame, stayed empty), leaving the text and the rail
// over the bare picture. Pixel check over a light plain picture: the hero is dark at the left,
// where its text stands, and light at the right; the rail over it is dark.
TEST_F(ShellLooks, HeroAndRailDarkenThePictureUnderThem)
{
    plainHeroes({ { "light", QColor(230, 230, 230) }, { "lighter", QColor(240, 240, 240) } });
    auto window = openQuiet();
    ASSERT_TRUE(heroPictureReady(*window));
    spinFor(1500ms);
    const QImage image = window->window()->grabWindow();
    window->screenshot(QStringLiteral("hero-and-rail-shade"));
    // Left of the text, below the top shade; the right end at the same height; the rail below
    // its entries, still over the hero.
    const double left = meanLuminance(image, QRect(165, 200, 120, 100));
    const double right = meanLuminance(image, QRect(1300, 200, 100, 100));
    const double rail = meanLuminance(image, QRect(10, 600, 130, 80));
    EXPECT_GT(right, 150);
    EXPECT_LT(left, 0.4 * right);
    EXPECT_LT(rail, 40);
}

// The top bar's shade once ended in a lighter box at the top right, behind the title art.
// Pixel check over a plain picture: under the bar's buttons the shade fades without an edge.
TEST_F(ShellLooks, TopBarShadeHasNoEdgeOverTheHero)
{
    plainHeroes({ { "red", QColor(220, 70, 60) }, { "blue", QColor(60, 70, 220) } });
    auto window = openQuiet();
    ASSERT_TRUE(heroPictureReady(*window));
    spinFor(600ms);
    const QImage image = window->window()->grabWindow();
    // Below the buttons and the search field, over the whole width right of the rail.
    EXPECT_LT(largestStep(image, QRect(160, 56, 1270, 36)), 6);
    window->screenshot(QStringLiteral("hero-top-bar-shade"));
}

// On a rotation the backdrop once lagged the text: the next title's name over the previous
// title's picture while that picture was fetched, sometimes a black frame. Pixel check of the
// grabbed window through the whole fade: the new text is as far in as the new picture, and the
// picture is never dark. The next picture comes late, so it is in time only if it was fetched
// before the rotation.
TEST_F(ShellLooks, RotationFadesPictureAndTextTogether)
{
    const QList<Vod> heroes
        = plainHeroes({ { "red", QColor(220, 70, 60) }, { "blue", QColor(60, 70, 220) },
                          { "green", QColor(60, 200, 70) } },
            "blue");
    ASSERT_GE(heroes.size(), 2);
    auto window = openQuiet();
    // The test turns the rotation itself.
    const_cast<QTimer &>(shell->heroTimer()).stop();
    ASSERT_EQ(shell->currentHero()->id(), heroes.at(0).id());
    ASSERT_TRUE(heroPictureReady(*window));
    // Time for the late picture, if anything asks for it before the rotation.
    spinUntil([&] { return pictures.requests("blue") > 0; }, 3s);
    spinFor(900ms);

    const QPoint probe(1250, 300);
    const auto colourAt = [&] { return window->window()->grabWindow().pixelColor(probe); };
    const QColor from = colourAt();
    // How far the text of `vod` is in: the opacity of the text block that names it.
    const auto textIn = [&](const Vod &vod) {
        double in = 0;
        for (const QString &name :
            { QStringLiteral("heroText"), QStringLiteral("heroTextLeaving") }) {
            for (QQuickItem *block : window->findAll(name)) {
                QObject *title = findObject(block, QStringLiteral("heroTitle"))
                    ? findObject(block, QStringLiteral("heroTitle"))
                    : findObject(block, QStringLiteral("heroTitleLeaving"));
                if (title && title->property("text").toString() == vod.name() && block->isVisible())
                    in = std::max(in, block->opacity());
            }
        }
        return in;
    };
    ASSERT_NEAR(textIn(heroes.at(0)), 1.0, 0.01);

    struct Sample {
        QColor colour;
        double textIn;
    };
    std::vector<Sample> samples;
    shell->advanceHero();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2500) {
        samples.push_back({ colourAt(), textIn(heroes.at(1)) });
        if (samples.back().textIn > 0.999 && samples.size() > 3)
            break;
        spinFor(15ms);
    }
    spinFor(300ms);
    const QColor to = colourAt();
    window->screenshot(QStringLiteral("hero-after-rotation"));
    ASSERT_GT(std::abs(to.blue() - from.blue()), 80);
    ASSERT_GE(samples.size(), 4u);

    const auto progress = [&](const QColor &c) {
        const double d = (c.blue() - c.red()) - (from.blue() - from.red());
        return d / double((to.blue() - to.red()) - (from.blue() - from.red()));
    };
    const double dimmest = 0.45 * std::min(luminance(from), luminance(to));
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(samples[i].textIn, std::clamp(progress(samples[i].colour), 0.0, 1.0), 0.3);
        EXPECT_GT(luminance(samples[i].colour), dimmest);
    }
    EXPECT_NEAR(textIn(heroes.at(1)), 1.0, 0.01);
    EXPECT_NEAR(textIn(heroes.at(0)), 0.0, 0.01);
}

// A title with a preview video: a new video surface draws black until the engine has decoded a
// frame for it, and the still once gave way to those black frames (a black hero between the
// picture and the video). Pixel check of the grabbed window from the rotation until the video
// has been showing for a while: the hero is never dark.
TEST_F(ShellLooks, PreviewVideoTakesOverWithoutABlackFrame)
{
    // The first without moving media, then one with a video.
    Json heroes = Json::array();
    for (const Vod &vod : pc->heroVods()) {
        if (heroes.empty()) {
            Json map = vod.map();
            for (const char *key : { "pc_hero_video", "hero_video", "carousel_video", "pc_hero_gif",
                     "hero_gif", "carousel_gif" })
                map.erase(key);
            heroes.push_back(map);
        } else if (!vod.heroVideoUrl().isEmpty()) {
            heroes.push_back(vod.map());
            break;
        }
    }
    ASSERT_EQ(heroes.size(), 2u);
    // A still as light as the video, so that black stands out from both.
    heroes[0]["vod_pic_slide"] = pictures.add("first", QColor(200, 200, 200)).toStdString();
    heroes[1]["vod_pic_slide"] = pictures.add("second", QColor(210, 210, 210)).toStdString();
    server.setValues(QStringLiteral("home"), Json { { "hero", heroes } });
    runTask(pc->bootstrap());
    ASSERT_TRUE(pc->ready());
    auto window = openQuiet();
    const_cast<QTimer &>(shell->heroTimer()).stop();
    ASSERT_TRUE(heroPictureReady(*window));
    spinFor(600ms);

    // The upper right of the hero, where the text and the posters do not stand.
    const QRect area(900, 90, 480, 260);
    const auto stillShown = [&] {
        QQuickItem *live = liveBackground(*window);
        for (QQuickItem *item :
            live ? window->findAll(QStringLiteral("heroStill")) : QList<QQuickItem *>()) {
            if (item->parentItem() == live)
                return item->isVisible();
        }
        return true;
    };
    // What the preview's engine decodes for, looked at all along: the surface from the start.
    // Opened before its surface existed, the engine showed its first pictures to no output and
    // started them over a tenth of a second later, once the surface came.
    std::set<std::string> outputs;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *stage = window->find<ImmHeroStageState>(QStringLiteral("heroState"));
        if (auto *engine = stage ? qobject_cast<MpvPlayer *>(stage->player()) : nullptr)
            outputs.insert(engine->currentVideoOutput().toStdString());
    });
    watch.start(1);
    shell->advanceHero();
    std::vector<double> samples;
    QElapsedTimer clock;
    clock.start();
    qint64 videoSince = -1;
    while (clock.elapsed() < 12000) {
        samples.push_back(meanLuminance(window->window()->grabWindow(), area));
        if (videoSince < 0 && !stillShown())
            videoSince = clock.elapsed();
        if (videoSince >= 0 && clock.elapsed() - videoSince > 1000)
            break;
        spinFor(10ms);
    }
    window->screenshot(QStringLiteral("hero-preview-video"));
    ASSERT_GE(videoSince, 0) << "the video never took over";
    const double darkest = *std::min_element(samples.begin(), samples.end());
    EXPECT_GT(darkest, 40) << "over " << samples.size() << " samples";
    watch.stop();
    outputs.erase(std::string());
    EXPECT_EQ(outputs, (std::set<std::string> { "libmpv" }));
}

// Posters once slid under the transparent top bar. Pixel check with the recommended cards under
// the bar: there, it is dark and without the cards' edges (blurred, or drawn small and scaled
// up where the renderer cannot blur).
TEST_F(ShellLooks, TopBarBlursAndDarkensWhatScrollsUnderIt)
{
    auto window = openQuiet();
    QQuickItem *scroll = window->find(QStringLiteral("homeScroll"));
    QQuickItem *section = window->find(QStringLiteral("recommendLoader"));
    ASSERT_TRUE(scroll && section);
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("recommendGrid")); }));
    QQuickItem *content = scroll->property("contentItem").value<QQuickItem *>();
    // The second row of cards (picture, names and all) under the bar.
    QQuickItem *grid = window->find(QStringLiteral("recommendGrid"));
    const qreal gridTop = grid->mapToItem(content, QPointF(0, 0)).y();
    QQuickItem *backdrop = window->find(QStringLiteral("topBarBackdrop"));
    ASSERT_TRUE(backdrop);
    scroll->setProperty("contentY", gridTop + 120);
    // The backdrop fades in with the scroll; its blurred sample is drawn a frame or more later.
    ASSERT_TRUE(spinUntil([&] { return backdrop->opacity() >= 1; }));
    spinFor(1500ms);
    const QRectF under = sceneRect(grid);
    ASSERT_LT(under.top(), 0);
    ASSERT_GT(under.bottom(), 66);

    QQuickItem *search = window->find(QStringLiteral("searchField"));
    QQuickItem *filter = window->find(QStringLiteral("filterButton"));
    const QRectF field = sceneRect(search);
    const QRectF tools = sceneRect(filter);
    // The empty stretches of the bar on both sides of the search field.
    const QRect left(200, 4, int(field.left()) - 210, 58);
    const QRect right(int(field.right()) + 10, 4, int(tools.left()) - int(field.right()) - 20, 58);
    ASSERT_GT(left.width(), 40);
    ASSERT_GT(right.width(), 40);
    // Each stretch is measured against the same columns just below the bar, whose card edges are
    // sharp: the bar's shade (74 % of a near black) alone leaves 26 % of such an edge, the blur
    // less (how much less depends on where the edge falls on the reduced sample). A loaded
    // machine may show the blur of the scroll a few frames late, so the picture is taken again
    // until it holds (or the time is up).
    QString failed;
    spinUntil(
        [&] {
            const QImage image = window->window()->grabWindow();
            failed.clear();
            for (const QRect &area : { left, right }) {
                const double sharp = largestStep(image, QRect(area.x(), 72, area.width(), 20));
                const double step = largestStep(image, area);
                const double mean = meanLuminance(image, area);
                if (step >= std::max(6.0, 0.2 * sharp) || mean >= 70)
                    failed += QStringLiteral("at %1: step %2 (edge below %3), mean %4; ")
                                  .arg(area.x())
                                  .arg(step)
                                  .arg(sharp)
                                  .arg(mean);
            }
            return failed.isEmpty();
        },
        6s);
    EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
    window->screenshot(QStringLiteral("home-scrolled-under-the-bar"));

    // Back at the top the hero runs under the bar as before.
    scroll->setProperty("contentY", 0);
    ASSERT_TRUE(spinUntil([&] { return !backdrop->isVisible(); }));
}

// The maximise button shows "restore" while the window is maximised; both it and a double click
// on the bar's empty space switch between the two.
TEST_F(ShellLooks, MaximiseButtonShowsRestoreWhileMaximised)
{
    auto window = openQuiet();
    QQuickWindow *w = window->window();
    QQuickItem *button = window->find(QStringLiteral("maximiseButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("icon").toString(), QStringLiteral("crop_square"));
    const QImage normal = w->grabWindow().copy(sceneRect(button).toRect());

    click(w, button);
    ASSERT_TRUE(spinUntil([&] { return w->visibility() == QWindow::Maximized; }));
    ASSERT_TRUE(spinUntil([&] { return button->property("icon").toString() == u"filter_none"; }));
    spinFor(300ms);
    // The glyph on screen changed too.
    QTest::mouseMove(w, QPoint(700, 450));
    spinFor(200ms);
    const QImage maximised = w->grabWindow().copy(sceneRect(button).toRect());
    EXPECT_NE(maximised, normal);
    window->screenshot(QStringLiteral("window-maximised"));

    click(w, button);
    ASSERT_TRUE(spinUntil([&] { return w->visibility() != QWindow::Maximized; }));
    EXPECT_EQ(button->property("icon").toString(), QStringLiteral("crop_square"));

    QQuickItem *drag = window->find(QStringLiteral("dragRight"));
    const QPoint spot = sceneRect(drag).center().toPoint();
    QTest::mouseDClick(w, Qt::LeftButton, {}, spot);
    ASSERT_TRUE(spinUntil([&] { return w->visibility() == QWindow::Maximized; }));
    EXPECT_TRUE(spinUntil([&] { return button->property("icon").toString() == u"filter_none"; }));
    QTest::mouseDClick(w, Qt::LeftButton, {}, spot);
    ASSERT_TRUE(spinUntil([&] { return w->visibility() != QWindow::Maximized; }));
}

// Tooltips stand where the pointer is not heading: the rail's over their own entry (not over the
// page's filter panel and cards), the top bar's below their buttons, and "更多"'s never over its
// own menu.
TEST_F(ShellLooks, TooltipsStandClearOfWhereThePointerGoes)
{
    auto window = openQuiet();
    QQuickWindow *w = window->window();
    const QStringList channels = shell->railChannels();
    ASSERT_GT(channels.size(), 3);
    click(w, window->find(QStringLiteral("railEntry_1")));
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *panel = window->find(QStringLiteral("filterPanel"));
        return panel && panel->isVisible() && !shell->categoryLoading();
    }));
    spinFor(300ms);
    QQuickItem *panel = window->find(QStringLiteral("filterPanel"));

    // Hovered long enough, a rail entry shows its name over itself, inside the rail.
    QQuickItem *entry = window->find(QStringLiteral("railEntry_2"));
    QQuickItem *railTip = nullptr;
    ASSERT_TRUE(hoverUntil(w, entry, [&] {
        railTip = window->find(QStringLiteral("railTip"));
        return railTip && railTip->isVisible();
    }));
    EXPECT_EQ(
        window->find(QStringLiteral("railTipText"))->property("text").toString(), channels.at(2));
    const QRectF railTipRect = sceneRect(railTip);
    EXPECT_LE(railTipRect.right(), 152);
    EXPECT_TRUE(sceneRect(entry).contains(railTipRect.center()));
    EXPECT_FALSE(railTipRect.intersects(sceneRect(panel)));
    EXPECT_FALSE(tipOf(entry).shown());
    window->screenshot(QStringLiteral("tooltip-rail"));
    // It lets the click through to its entry.
    QTest::mouseClick(w, Qt::LeftButton, {}, sceneRect(entry).center().toPoint());
    EXPECT_TRUE(spinUntil([&] { return shell->channelIndex() == 2; }));

    // A toolbar button's tooltip stands below it, inside the window.
    QQuickItem *history = window->find(QStringLiteral("historyButton"));
    ASSERT_TRUE(hoverUntil(w, history, [&] { return tipOf(history).shown(); }));
    EXPECT_GE(tipOf(history).rect().top(), sceneRect(history).bottom());
    EXPECT_LE(tipOf(history).rect().bottom(), w->height());

    // "更多": its tooltip goes as its menu opens, and stays away while the menu is open.
    QQuickItem *more = window->find(QStringLiteral("moreButton"));
    ASSERT_TRUE(hoverUntil(w, more, [&] { return tipOf(more).shown(); }));
    EXPECT_GE(tipOf(more).rect().top(), sceneRect(more).bottom());
    QTest::mouseClick(w, Qt::LeftButton, {}, sceneRect(more).center().toPoint());
    QQuickItem *about = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        about = window->find(QStringLiteral("aboutItem"));
        return about && about->isVisible();
    }));
    EXPECT_FALSE(tipOf(more).shown());
    // Still over the button after a tooltip's wait: still no tooltip over the menu.
    QTest::mouseMove(w, sceneRect(more).center().toPoint() + QPoint(1, 0));
    spinFor(900ms);
    EXPECT_FALSE(tipOf(more).shown());
    window->screenshot(QStringLiteral("tooltip-more-menu"));
    QTest::keyClick(w, Qt::Key_Escape);
}

// Texts of the backend are plain text: markup in a title is shown as it is, and its picture
// address is never fetched. Every text element of the main window says so.
TEST_F(ShellLooks, BackendTextsArePlainText)
{
    const QString probe = pictures.add("probe", QColor(255, 0, 0));
    const QString markup = QStringLiteral("<b>粗体</b><img src=\"%1\">").arg(probe);
    Json hero = pc->heroVods().at(0).map();
    hero["vod_name"] = markup.toStdString();
    hero["vod_remarks"] = "<i>斜体</i>";
    server.setValues(QStringLiteral("home"), Json { { "hero", Json::array({ hero }) } });
    server.setValues(QStringLiteral("announcement"),
        Json {
            { "enabled", 1 }, { "title", markup.toStdString() }, { "content", "<h1>公告</h1>" } });
    runTask(pc->bootstrap());
    ASSERT_TRUE(pc->ready());

    auto window = open();
    shell = shellState(*window);
    // The announcement dialog stays up while the texts are looked at.
    ASSERT_TRUE(spinUntil(
        [&] { return window->find(QStringLiteral("dialog_ImmAnnouncementDialog")) != nullptr; }));
    spinFor(1200ms);
    EXPECT_EQ(window->find(QStringLiteral("heroTitle"))->property("text").toString(), markup);
    EXPECT_EQ(pictures.requests("probe"), 0);

    window->screenshot(QStringLiteral("plain-text-announcement"));
    EXPECT_EQ(formatsOf(*window), QStringList());
    dismissStartupDialogs(shell);

    // The pages with titles of the backend.
    shell->setSearchText(QStringLiteral("粗体"));
    runTask(shell->search(QStringLiteral("粗体")));
    spinFor(600ms);
    EXPECT_EQ(formatsOf(*window), QStringList());
    click(window->window(), window->find(QStringLiteral("railEntry_1")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("categoryPage")); }));
    spinFor(600ms);
    EXPECT_EQ(formatsOf(*window), QStringList());
    EXPECT_EQ(pictures.requests("probe"), 0);
}

// The start-up window while the start-up requests run: no content, but the logo with a quiet
// progress indicator, a top strip to move the window by and a close button. Pixel check: the
// logo's accent square is drawn.
TEST(StartupWindow, ShowsTheLogoAStripToMoveByAndClose)
{
    std::unique_ptr<QQuickWindow> window(yarlo::openWindow(yarlo::kMainWindowOptions));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    spinFor(400ms);
    const auto find = [&](const char *name) {
        return qobject_cast<QQuickItem *>(
            findObject(window->contentItem(), QString::fromLatin1(name)));
    };
    for (const char *name :
        { "startupLogo", "startupSpinner", "startupDragStrip", "startupClose" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(find(name));
        EXPECT_TRUE(find(name)->isVisible());
    }
    EXPECT_GE(sceneRect(find("startupDragStrip")).width(), window->width());
    const QImage image = window->grabWindow();
    int accent = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            accent
                += std::abs(c.red() - 0xF0) + std::abs(c.green() - 0x4A) + std::abs(c.blue() - 0x36)
                < 40;
        }
    }
    EXPECT_GT(accent, 250);
    // The logo's flame is drawn with the compiled-in icon font under its own name, never with
    // an installed copy of the same font (or, that name missing, a text font without the glyph).
    const QList<QQuickItem *> logoItems = find("startupLogo")->childItems();
    ASSERT_EQ(logoItems.size(), 1);
    EXPECT_EQ(QFontInfo(logoItems.front()->property("font").value<QFont>()).family(),
        QStringLiteral("Kestrova Icons"));
    const QRect logo = sceneRect(find("startupLogo")).toRect();
    int white = 0;
    for (int y = logo.top(); y <= logo.bottom(); ++y) {
        for (int x = logo.left(); x <= logo.right(); ++x)
            white += QColor(image.pixel(x, y)).lightness() > 230;
    }
    EXPECT_GT(white, 300);
    const QDir dir(testsupport::artifactsDir() + QStringLiteral("/shell"));
    QDir().mkpath(dir.path());
    image.save(dir.filePath(QStringLiteral("startup-window.png")));

    click(window.get(), find("startupClose"));
    EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }));
}

} // namespace
