// The player screen as a viewer uses it: the product's player window over the real engine,
// playing the reference backend's media; keys and clicks change what the engine does, the
// details column shows the title's discussion and related titles, and every state of the screen
// leaves a picture under build/test-artifacts/player/.

#include "player_window_fixture.h"

namespace {

using namespace playertest;

// The texts of the screen that are not shown as plain text. Titles, comments and chat come from
// the backend and other viewers: as rich text a title's <img> would be fetched by the window.
QStringList richTexts(QQuickItem *item)
{
    QStringList rich;
    // 0 is Text.PlainText. An input's placeholder and a switch's empty label are the style's
    // elements.
    if (item->inherits("QQuickText") && !item->inherits("QQuickPlaceholderText")
        && !textOf(item).isEmpty() && item->property("textFormat").toInt() != 0)
        rich.append(item->objectName() + u'=' + textOf(item));
    for (QQuickItem *child : item->childItems())
        rich.append(richTexts(child));
    return rich;
}

class PlayerScreen : public PlayerWindowTest {
protected:
    std::unique_ptr<AppWindow> open(QSize size = QSize(1280, 760), qint64 vod = kSeries)
    {
        Opening opening;
        opening.size = size;
        opening.vod = vod;
        return openPlayer(opening, state);
    }

    // A key as the viewer presses it, with the player's keys focused the way a tap on the
    // picture focuses them (windows of tests side by side on one display take the activation
    // from each other, so none asks for it).
    void key(const AppWindow &window, int key)
    {
        QQuickItem *keys = window.find(QStringLiteral("playerKeys"));
        if (!keys->hasActiveFocus()) {
            QQuickItem *picture = window.find(QStringLiteral("pictureArea"));
            QTest::mouseClick(window.window(), Qt::LeftButton, {},
                picture->mapToScene(QPointF(picture->width() / 2, 40)).toPoint());
            spinUntil([&] { return keys->hasActiveFocus(); }, 2s);
        }
        QTest::keyClick(window.window(), Qt::Key(key));
        spinFor(50ms);
    }

    // Moves the pointer over the picture, which shows the controls.
    void wake(const AppWindow &window)
    {
        moveOverPicture(window);
        spinUntil(
            [&] { return state->locked() ? state->lockButtonVisible() : state->controlsVisible(); },
            2s);
        spinFor(250ms);
    }

    AdvancedPlayerWindowState *state = nullptr;
};

TEST_F(PlayerScreen, KeysAndClicksDriveTheEngine)
{
    auto window = open();
    MediaPlayer *player = state->player();
    ASSERT_TRUE(player);
    spinFor(300ms);
    window->screenCapture(QStringLiteral("windowed-playing"));

    // Space pauses and plays; the arrows seek and change the volume, with a hint.
    key(*window, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return !player->playing(); }));
    const qint64 before = player->positionMs();
    key(*window, Qt::Key_Right);
    ASSERT_TRUE(spinUntil([&] { return player->positionMs() >= before + 9000; }, 10s));
    key(*window, Qt::Key_Down);
    ASSERT_TRUE(spinUntil([&] { return player->volume() == 95; }));
    EXPECT_EQ(state->hintText(), QStringLiteral("音量 95%"));
    key(*window, Qt::Key_Escape); // windowed: nothing
    EXPECT_FALSE(state->fullScreen());
    click(window->window(), window->find(QStringLiteral("playerPlayPause")));
    ASSERT_TRUE(spinUntil([&] { return player->playing(); }));

    // The speed panel: a speed sets the engine's rate and closes the panel.
    wake(*window);
    click(window->window(), window->find(QStringLiteral("actionSpeed")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("panelSheet")); }));
    spinFor(350ms);
    window->screenCapture(QStringLiteral("panel-speed"));
    QList<QQuickItem *> options = window->findAll(QStringLiteral("option4"));
    ASSERT_FALSE(options.isEmpty());
    click(window->window(), options.front());
    ASSERT_TRUE(spinUntil([&] { return player->rate() == 1.5; }));
    EXPECT_TRUE(spinUntil([&] { return state->panel().isEmpty(); }));

    // The fit panel from the top bar sets the surface's fit.
    click(window->window(), window->find(QStringLiteral("playerFit")));
    ASSERT_TRUE(spinUntil([&] { return !window->findAll(QStringLiteral("option1")).isEmpty(); }));
    spinFor(350ms);
    window->screenCapture(QStringLiteral("panel-ratio"));
    click(window->window(), window->findAll(QStringLiteral("option1")).front());
    ASSERT_TRUE(spinUntil([&] {
        return window->find(QStringLiteral("playerSurface"))->property("fit").toInt()
            == PictureFit::Cover;
    }));

    // Source, episode, skip and sleep panels, each open once for a picture.
    for (const char *panel : { "source", "episode", "skip", "sleep" }) {
        state->openPanel(QString::fromLatin1(panel));
        spinFor(400ms);
        EXPECT_EQ(textOf(window->find(QStringLiteral("panelTitle"))), state->panelTitle());
        window->screenCapture(QStringLiteral("panel-") + QLatin1String(panel));
        EXPECT_EQ(richTexts(window->window()->contentItem()), QStringList()) << panel;
        state->closePanel();
    }
    // A tap beside the panel closes it.
    state->openPanel(QStringLiteral("episode"));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("panelSurround")); }));
    QTest::mouseClick(window->window(), Qt::LeftButton, {}, QPoint(60, 300));
    ASSERT_TRUE(spinUntil([&] { return state->panel().isEmpty(); }));

    // An episode from the details column plays.
    click(window->window(), window->find(QStringLiteral("episodeTile2")));
    ASSERT_TRUE(spinUntil([&] { return state->urlIndex() == 2 && state->playing(); }, 30s));

    // Locked: only the picture; the lock button comes back with activity and unlocks.
    click(window->window(), window->find(QStringLiteral("lockButton")));
    ASSERT_TRUE(state->locked());
    spinFor(300ms);
    window->screenCapture(QStringLiteral("locked"));
    EXPECT_FALSE(window->find(QStringLiteral("videoDetails"))->isVisible());
    wake(*window);
    click(window->window(), window->find(QStringLiteral("lockButton")));
    EXPECT_FALSE(state->locked());

    // The controls hide after a while without activity.
    state->setTimings([] {
        AdvTimings t;
        t.controlsHide = 300ms;
        return t;
    }());
    state->armControls();
    ASSERT_TRUE(spinUntil([&] { return !state->controlsVisible(); }, 3s));
    spinFor(400ms);
    window->screenCapture(QStringLiteral("controls-hidden"));
    state->setTimings(AdvTimings {});

    // Full screen, and Escape leaves it.
    runTask(state->toggleFullScreen());
    ASSERT_TRUE(state->fullScreen());
    wake(*window);
    spinFor(500ms);
    window->screenCapture(QStringLiteral("full-screen"));
    EXPECT_TRUE(window->find(QStringLiteral("fullScreenTop"))->isVisible());
    key(*window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !state->fullScreen(); }));
}

TEST_F(PlayerScreen, TheDetailsShowTheDiscussionAndRelatedTitles)
{
    server.registerUser(QStringLiteral("viewer01"), QStringLiteral("pass-1234"));
    const Json user = server.data(QStringLiteral("/api/v1/user/login"),
        Json { { "username", "viewer01" }, { "password", "pass-1234" } });
    storeUserInfo(user);
    auto window = open();
    ASSERT_FALSE(state->token().isEmpty());
    ASSERT_TRUE(
        spinUntil([&] { return !state->loadingComments() && !state->related().isEmpty(); }));

    click(window->window(), window->find(QStringLiteral("tab2")));
    ASSERT_TRUE(
        spinUntil([&] { return !window->findAll(QStringLiteral("relatedTile")).isEmpty(); }));
    spinFor(800ms);
    window->screenCapture(QStringLiteral("details-related"));

    click(window->window(), window->find(QStringLiteral("tab1")));
    spinFor(300ms);
    const int before = state->commentCount();
    // Typed as a viewer does: the keys go to the input, not to the player.
    QQuickItem *input = window->find(QStringLiteral("commentInput"));
    click(window->window(), input);
    for (const QChar c : QStringLiteral("hello player"))
        QTest::keyClick(window->window(), c.toLatin1());
    key(*window, Qt::Key_Left); // inside the input: no seek
    EXPECT_TRUE(
        state->hintText().isEmpty() || !state->hintText().startsWith(QStringLiteral("音量")));
    click(window->window(), window->find(QStringLiteral("commentSend")));
    ASSERT_TRUE(spinUntil(
        [&] { return state->commentCount() == before + 1 && !state->sendingComment(); }, 10s));
    EXPECT_EQ(state->hintText(), QStringLiteral("评论已发布"));
    EXPECT_TRUE(state->commentInput().isEmpty());
    bool shown = false;
    for (QQuickItem *content : window->findAll(QStringLiteral("commentContent")))
        shown = shown || textOf(content) == QStringLiteral("hello player");
    EXPECT_TRUE(shown);
    spinFor(300ms);
    window->screenCapture(QStringLiteral("details-discussion"));
    EXPECT_EQ(richTexts(window->window()->contentItem()), QStringList());
    click(window->window(), window->find(QStringLiteral("tab0")));
    spinFor(300ms);
    window->screenCapture(QStringLiteral("details-episodes"));

    // Favorite from the column.
    click(window->window(), window->find(QStringLiteral("favoriteButton")));
    ASSERT_TRUE(spinUntil([&] { return state->loved(); }));
    EXPECT_EQ(textOf(window->find(QStringLiteral("favoriteLabel"))), QStringLiteral("已收藏"));
}

TEST_F(PlayerScreen, TheErrorPanelAndTheNarrowWindow)
{
    // A title with the reference backend's flaky line, which fails the first time an episode is
    // asked for.
    auto window = open(QSize(900, 560), 102);
    spinFor(300ms);
    window->screenCapture(QStringLiteral("narrow-900x560"));
    // The text buttons scroll instead of pushing the other controls off.
    QQuickItem *actions = window->find(QStringLiteral("playerActions"));
    ASSERT_TRUE(actions);
    EXPECT_GT(actions->width(), 60);
    int flaky = -1;
    const QVariantList groups = state->property("groups").toList();
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].toMap()[QStringLiteral("name")].toString() == QStringLiteral("试验线路"))
            flaky = i;
    }
    ASSERT_GE(flaky, 0) << "the title has no flaky line";
    runTask(state->switchEpisode(flaky, 0));
    ASSERT_EQ(state->loadError(), QStringLiteral("视频加载失败"));
    spinFor(300ms);
    window->screenCapture(QStringLiteral("error-panel"));
    click(window->window(), window->find(QStringLiteral("playerRetry")));
    ASSERT_TRUE(spinUntil([&] { return state->loadError().isEmpty() && state->playing(); }, 30s));
}

} // namespace
