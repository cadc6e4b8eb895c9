// Danmaku over a playing episode as the viewer sees it: the product's player window with the
// real engine, the reference backend's dense comment feed (its external feed and its own rows),
// the overlay drawing coloured comments over the picture, the viewer's own comment, the settings
// panel, and the switch that takes every comment away at once. Pictures of each state go to
// build/test-artifacts/player-danmaku/.

#include "danmaku/danmaku_overlay.h"
#include "danmaku/danmaku_painter.h"
#include "player_window_fixture.h"

#include <QDir>
#include <QScreen>

#include <algorithm>
#include <map>

namespace {

using namespace playertest;

// What the display shows of the window, video included; kept for people to look at.
QImage capture(const AppWindow &window, const QString &name)
{
    QImage image = window.window()->screen()->grabWindow(window.window()->winId()).toImage();
    const QString dir = testsupport::artifactsDir() + QStringLiteral("/player-danmaku");
    QDir().mkpath(dir);
    image.save(dir + u'/' + name + QStringLiteral(".png"));
    return image;
}

// Pixels inside `area` of the picture close to `colour` (each channel within 40).
int pixelsNear(const QImage &image, const QRect &area, QRgb colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40
                && std::abs(qBlue(p) - qBlue(colour)) < 40)
                ++count;
        }
    }
    return count;
}

class PlayerDanmakuScreen : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        storeAppConfig();
    }

    void signIn()
    {
        server.registerUser(QStringLiteral("viewer02"), QStringLiteral("pass-1234"));
        storeUserInfo(server.data(QStringLiteral("/api/v1/user/login"),
            Json { { "username", "viewer02" }, { "password", "pass-1234" } }));
    }

    std::unique_ptr<AppWindow> open(QSize size = QSize(1280, 760))
    {
        Opening opening;
        opening.size = size;
        opening.artifacts = QStringLiteral("player-danmaku");
        auto window = openPlayer(opening, state);
        overlay = window->find<DanmakuOverlay>(QStringLiteral("danmakuOverlay"));
        EXPECT_TRUE(overlay);
        return window;
    }

    // The overlay's area on the display.
    QRect overlayArea() const
    {
        const QPointF topLeft = overlay->mapToScene(QPointF(0, 0));
        return QRect(topLeft.toPoint(), QSize(int(overlay->width()), int(overlay->height())));
    }

    AdvancedPlayerWindowState *state = nullptr;
    DanmakuOverlay *overlay = nullptr;
};

TEST_F(PlayerDanmakuScreen, CommentsMoveOverThePictureAndTheSwitchTakesThemAway)
{
    auto window = open();
    // The feed is dense: the lanes fill within a few seconds.
    ASSERT_TRUE(spinUntil([&] { return overlay->shownCount() >= 8; }, 20s))
        << "shown " << overlay->shownCount() << ", rows " << state->danmakuRows().size();
    EXPECT_GT(state->danmakuRows().size(), 50u);

    // They move: some comment stands further left a moment later (fixed ones stand still).
    std::map<const DanmakuTextImage *, double> before;
    for (const DanmakuDrawn &drawn : overlay->lastLayout())
        before[drawn.image.get()] = drawn.x;
    spinFor(300ms);
    bool movedLeft = false;
    for (const DanmakuDrawn &drawn : overlay->lastLayout()) {
        const auto found = before.find(drawn.image.get());
        movedLeft = movedLeft || (found != before.end() && drawn.x < found->second - 10);
    }
    EXPECT_TRUE(movedLeft);

    // Coloured comments on screen: the pixels where one of them stands are of its colour.
    DanmakuPlacement coloured {};
    ASSERT_TRUE(spinUntil(
        [&] {
            std::vector<DanmakuPlacement> placed;
            DanmakuPainter(state->danmakuFrame(), overlay->danmakuOpacity(), overlay->fontScale(),
                overlay->displayArea(), overlay->laneCount())
                .place(overlay->width(), overlay->height(), placed);
            for (const DanmakuPlacement &p : placed) {
                const QRgb c = p.color;
                const bool inside = p.x > 40 && p.x + p.width < overlay->width() - 40;
                if (inside && (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))) {
                    coloured = p;
                    return true;
                }
            }
            return false;
        },
        20s));
    QImage shot = capture(*window, QStringLiteral("dense"));
    // Where it stands, give or take the few pixels it moves until the picture is taken.
    const QRect where = QRectF(overlayArea().topLeft() + QPointF(coloured.x - 40, coloured.y),
        QSizeF(coloured.width + 80, coloured.fontSize * 1.4))
                            .toRect();
    EXPECT_GT(pixelsNear(shot, where, coloured.color | 0xFF000000u), 20)
        << "colour " << std::hex << coloured.color;

    // Off: not one comment stays, at once.
    click(window->window(), window->find(QStringLiteral("danmakuSwitch")));
    ASSERT_FALSE(state->danmakuEnabled());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(state->danmakuFrame().items().empty());
    EXPECT_TRUE(state->danmakuTimeline().active().empty());
    spinFor(150ms);
    EXPECT_TRUE(state->danmakuFrame().items().empty());
    shot = capture(*window, QStringLiteral("switched-off"));
    EXPECT_LT(pixelsNear(shot, where, coloured.color | 0xFF000000u), 5);

    // On again: comments due from now on come up.
    click(window->window(), window->find(QStringLiteral("danmakuSwitch")));
    ASSERT_TRUE(spinUntil([&] { return overlay->isVisible() && overlay->shownCount() >= 2; }, 10s));

    // Hidden, the danmaku clock rests while the episode plays on; shown again, it runs.
    window->window()->hide();
    ASSERT_TRUE(spinUntil([&] { return !state->danmakuTickerRunning(); }, 5s));
    spinFor(300ms);
    EXPECT_FALSE(state->danmakuTickerRunning());
    EXPECT_TRUE(state->playing());
    window->window()->show();
    ASSERT_TRUE(spinUntil([&] { return state->danmakuTickerRunning(); }, 10s));
}

TEST_F(PlayerDanmakuScreen, TheViewersCommentAndTheSettingsPanel)
{
    signIn();
    auto window = open();
    ASSERT_FALSE(state->token().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return overlay->shownCount() >= 4; }, 20s));

    // Sent from the bottom bar: on screen at once, on the first lane.
    QQuickItem *input = window->find(QStringLiteral("danmakuInput"));
    ASSERT_TRUE(input);
    click(window->window(), input);
    for (const QChar c : QStringLiteral("this is mine"))
        QTest::keyClick(window->window(), c.toLatin1());
    ASSERT_EQ(state->danmakuInput(), QStringLiteral("this is mine"));
    QTest::keyClick(window->window(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return state->hintText() == QStringLiteral("弹幕已发送"); }));
    EXPECT_TRUE(state->danmakuInput().isEmpty());
    const auto mine = [&]() -> const ActiveDanmaku * {
        for (const ActiveDanmaku &comment : state->danmakuFrame().items()) {
            if (comment.item().text() == "this is mine")
                return &comment;
        }
        return nullptr;
    };
    ASSERT_TRUE(mine());
    EXPECT_EQ(mine()->lane(), 0);
    spinFor(600ms);
    capture(*window, QStringLiteral("own-comment"));
    const Json stored = server.data(QStringLiteral("/api/v1/vod/danmaku"),
        Json { { "vod_id", kSeries }, { "episode_key", state->episodeKey().toStdString() } });
    EXPECT_NE(json::dump(stored).find("this is mine"), std::string::npos);

    // The settings panel: moving a slider changes the picture as it moves.
    click(window->window(), window->find(QStringLiteral("danmakuSettings")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("danmakuPanel")); }));
    spinFor(400ms);
    QQuickItem *area = window->find(QStringLiteral("danmakuAreaSlider"));
    ASSERT_TRUE(area);
    // Dragged to the right end: the whole picture, 8 lanes.
    const QPointF from = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    const QPointF to = area->mapToScene(QPointF(area->width() - 2, area->height() / 2));
    QTest::mousePress(window->window(), Qt::LeftButton, {}, from.toPoint());
    for (int i = 1; i <= 8; ++i) {
        QTest::mouseMove(window->window(), (from + (to - from) * (i / 8.0)).toPoint());
        spinFor(20ms);
    }
    EXPECT_EQ(state->activeDanmakuLaneCount(), 8);
    EXPECT_EQ(overlay->laneCount(), 8);
    QTest::mouseRelease(window->window(), Qt::LeftButton, {}, to.toPoint());
    ASSERT_TRUE(spinUntil([&] {
        return runTask(PreferencesStore::open(options))
                   ->real(QStringLiteral("pc_danmaku_display_area"))
                   .value_or(0)
            == 1;
    }));
    EXPECT_EQ(window->find(QStringLiteral("danmakuAreaValue"))->property("text").toString(),
        QStringLiteral("100%"));
    spinFor(1500ms);
    const QImage shot = capture(*window, QStringLiteral("settings-panel"));
    // The surround dims the picture and its comments (42 % black): nothing left of the panel is
    // brighter than white dimmed. Video pictures whose pad byte reached the window's alpha came
    // out paler than the picture itself there.
    const QRect left(
        overlayArea().left() + 4, overlayArea().top() + 4, 600, overlayArea().height() - 120);
    int brightest = 0;
    for (int y = left.top(); y < left.bottom(); y += 3) {
        for (int x = left.left(); x < left.right(); x += 3) {
            const QColor c = shot.pixelColor(x, y);
            brightest = std::max({ brightest, c.red(), c.green(), c.blue() });
        }
    }
    EXPECT_LT(brightest, 175);
}

} // namespace
