// The shell in a window of this process over a PcState talking to the reference backend.

#include "shell_fixture.h"

#include "backend/backend_address.h"
#include "shell/continue_texts.h"
#include "shell/hero_texts.h"
#include "shell/immersive_pc_shell_state.h"
#include "shell/rail_channels.h"
#include "support/dev_server.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using shelltest::click;
using shelltest::ShellBackend;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;

TEST_F(ShellBackend, RailShowsTheCategories)
{
    auto window = open();
    QStringList expected { QStringLiteral("首页") };
    for (const Json &category : pc->categories()) {
        const QString name = imm::categoryName(category);
        if (!name.isEmpty() && name != u"全部" && !expected.contains(name))
            expected.append(name);
    }
    if (!expected.contains(QStringLiteral("会员中心")))
        expected.append(QStringLiteral("会员中心"));
    ASSERT_GT(expected.size(), 3);

    ASSERT_TRUE(spinUntil([&] {
        return window->find(QStringLiteral("railEntry_") + QString::number(expected.size() - 1));
    }));
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        QQuickItem *entry = window->find(QStringLiteral("railEntry_") + QString::number(i));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->property("modelData").toString(), expected.at(i));
        EXPECT_EQ(entry->property("current").toBool(), i == 0);
    }

    // A tap on a category highlights it and opens its page.
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    click(window->window(), window->find(QStringLiteral("railEntry_1")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("categoryPage")); }));
    EXPECT_TRUE(window->find(QStringLiteral("railEntry_1"))->property("current").toBool());
    ASSERT_TRUE(spinUntil([&] {
        return json::integer(json::at(pc->selectedCategory(), "type_id"))
            == json::integer(json::at(pc->categories().at(0), "type_id"));
    }));
    window->screenshot(QStringLiteral("category-rail-tap"));
}

TEST_F(ShellBackend, HeroShowsATitleAndItsFacts)
{
    auto window = open();
    ImmersivePcShellState *shell = shellState(*window);
    ASSERT_TRUE(shell);
    ASSERT_FALSE(pc->heroVods().isEmpty());
    const Vod first = *shell->currentHero();
    QQuickItem *title = window->find(QStringLiteral("heroTitle"));
    QQuickItem *facts = window->find(QStringLiteral("heroFacts"));
    EXPECT_EQ(title->property("text").toString(), first.name());
    EXPECT_EQ(facts->property("text").toString(), imm::heroFacts(first));
    EXPECT_FALSE(facts->property("text").toString().isEmpty());
    EXPECT_EQ(window->find(QStringLiteral("heroDescription"))->property("text").toString(),
        imm::heroDescription(first));

    // A poster of the strip picks its title.
    dismissStartupDialogs(shell);
    const int other = pc->heroVods().size() > 1 ? 1 : 0;
    click(window->window(), window->find(QStringLiteral("poster_") + QString::number(other)));
    ASSERT_TRUE(spinUntil([&] { return shell->heroIndex() == other; }));
    // The text comes with the picture: the front text block bears the names.
    EXPECT_TRUE(spinUntil([&] {
        title = window->find(QStringLiteral("heroTitle"));
        return title && title->property("text").toString() == pc->heroVods().at(other).name();
    }));
    spinFor(800ms);
    window->screenshot(QStringLiteral("home-online-1440x900"));
}

TEST_F(ShellBackend, HeroFadesFromPictureToPicture)
{
    auto window = open();
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    const QList<Vod> heroes = shell->heroVods();
    ASSERT_GT(heroes.size(), 2);
    // The last title has not been up yet, so its picture is still to be fetched; it comes late.
    const Vod next = heroes.last();
    ASSERT_NE(shell->shownHeroIndex(), heroes.size() - 1);
    server.injectLatency(QUrl(next.slide()).path(), 400, 1);

    const auto liveBackground = [&]() -> QQuickItem * {
        for (QQuickItem *box : window->findAll(QStringLiteral("heroBackground"))) {
            if (box->property("live").toBool())
                return box;
        }
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *live = liveBackground();
        return live && live->property("pictureReady").toBool();
    }));
    // The wait for a late picture is capped; here the picture always comes within the cap, however
    // slow the machine.
    QQuickItem *stage = window->find(QStringLiteral("heroStage"));
    ASSERT_TRUE(stage);
    stage->setProperty("pictureWaitMs", 20000);
    shell->selectHero(int(heroes.size() - 1));
    // Until the new picture is there, the old one stays in front: never the empty placeholder.
    // Looked at through the whole wait (the scene draws on this thread too, so the looks are as
    // many as its frames leave room for).
    QElapsedTimer waited;
    waited.start();
    int samples = 0;
    const bool arrived = spinUntil(
        [&] {
            QQuickItem *live = liveBackground();
            EXPECT_TRUE(live && live->property("pictureReady").toBool()) << "sample " << samples;
            ++samples;
            return live && live->property("vod").value<Vod>().id() == next.id();
        },
        5s);
    EXPECT_TRUE(arrived);
    EXPECT_GE(waited.elapsed(), 350);
    EXPECT_GE(samples, 3);
}

TEST_F(ShellBackend, NotificationsThatKeepTheTitleLeaveTheHeroAlone)
{
    auto window = open();
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    const auto liveBackground = [&]() -> QQuickItem * {
        for (QQuickItem *box : window->findAll(QStringLiteral("heroBackground"))) {
            if (box->property("live").toBool())
                return box;
        }
        return nullptr;
    };
    const qint64 id = shell->currentHero()->id();
    // The first title's picture has faded in.
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *box = liveBackground();
        return box && box->property("vod").value<Vod>().id() == id
            && box->property("pictureReady").toBool();
    }));
    spinFor(600ms);
    QPointer<QQuickItem> live = liveBackground();
    QQuickItem *text = window->find(QStringLiteral("heroText"));
    ASSERT_TRUE(spinUntil([&] { return text->opacity() == 1.0; }));

    // State that changes while the same title stays up (a message, the history coming back
    // from another process, the favourites) must not start a new fade or swap the picture
    // (which would restart the preview video each time).
    for (int i = 0; i < 4; ++i) {
        shell->showMessage(QStringLiteral("消息 %1").arg(i));
        runTask(pc->reloadHistory());
        spinFor(30ms);
        if (shell->currentHero()->id() != id)
            GTEST_SKIP() << "the rotation moved on meanwhile";
        EXPECT_EQ(liveBackground(), live.data()) << i;
        EXPECT_EQ(text->opacity(), 1.0) << i;
    }
}

TEST_F(ShellBackend, PosterStripKeepsTheLitPosterInView)
{
    // At the smallest window the strip holds fewer posters than there are hero titles.
    auto window = open(QSize(1080, 680));
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    QQuickItem *strip = window->find(QStringLiteral("posterShelf"));
    ASSERT_TRUE(strip);
    const int count = int(shell->heroVods().size());
    ASSERT_GT(strip->property("contentWidth").toReal(), strip->width());

    const auto inView = [&](int index) {
        QQuickItem *poster = window->find(QStringLiteral("poster_") + QString::number(index));
        if (!poster)
            return false;
        const qreal x = poster->mapToItem(strip, QPointF(0, 0)).x();
        return x >= -0.5 && x + poster->width() <= strip->width() + 0.5;
    };
    for (int index : { count - 1, 0, count - 2 }) {
        SCOPED_TRACE(index);
        shell->selectHero(index);
        EXPECT_TRUE(spinUntil([&] { return inView(index); }, 3s));
    }
}

TEST_F(ShellBackend, CloseButtonAsksBeforeClosing)
{
    auto window = open();
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    QSignalSpy exits(shell, &ImmersivePcShellState::exitRequested);

    click(window->window(), window->find(QStringLiteral("closeButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("confirmAccept")); }));
    EXPECT_EQ(window->find(QStringLiteral("confirmText"))->property("text").toString(),
        QStringLiteral("确定要退出软件吗？"));
    spinFor(400ms);
    window->screenshot(QStringLiteral("close-confirmation"));

    click(window->window(), window->find(QStringLiteral("confirmCancel")));
    ASSERT_TRUE(spinUntil([&] { return !window->find(QStringLiteral("confirmAccept")); }));
    EXPECT_TRUE(window->window()->isVisible());

    // A click beside the question keeps the window too.
    click(window->window(), window->find(QStringLiteral("closeButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("confirmAccept")); }));
    QTest::mouseClick(window->window(), Qt::LeftButton, {}, QPoint(200, 800));
    ASSERT_TRUE(spinUntil([&] { return !window->find(QStringLiteral("confirmAccept")); }));
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(exits.count(), 0);

    click(window->window(), window->find(QStringLiteral("closeButton")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("confirmAccept")); }));
    click(window->window(), window->find(QStringLiteral("confirmAccept")));
    ASSERT_TRUE(spinUntil([&] { return !window->window()->isVisible(); }));
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(ShellBackend, LooksAtTheMinimumSizeAndWhileHovering)
{
    auto window = open(QSize(1080, 680));
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    spinFor(1200ms);
    window->screenshot(QStringLiteral("home-online-1080x680"));

    QQuickItem *scroll = window->find(QStringLiteral("homeScroll"));
    QQuickItem *grid = window->find(QStringLiteral("recommendGrid"));
    ASSERT_TRUE(scroll && grid);
    scroll->setProperty("contentY",
        grid->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y()
            - 120);
    spinFor(600ms);
    const QPointF firstCard = grid->mapToScene(QPointF(60, 80));
    QTest::mouseMove(window->window(), firstCard.toPoint());
    spinFor(700ms);
    window->screenshot(QStringLiteral("card-hover"));

    shell->showMessage(QStringLiteral("无法打开更新下载地址"), true);
    spinFor(500ms);
    window->screenshot(QStringLiteral("message-error"));
}

// Items named `name` in the visual tree under `item`.
void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, name, found);
}

int countItems(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    collectItems(item, name, found);
    return int(found.size());
}

TEST_F(ShellBackend, HomeCardsBelowTheFirstScreenAreMadeAsTheyComeIntoView)
{
    auto window = open();
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    const int shelfCount = int(pc->homeShelfRows().size());
    const int recommended = int(pc->recommendVods().size());
    ASSERT_GE(shelfCount, 1);
    ASSERT_GT(recommended, 12);
    // Found afresh each time: the sections are rebuilt when the home content arrives again.
    const auto shelves = [&] {
        QList<QQuickItem *> found;
        collectItems(window->window()->contentItem(), QStringLiteral("shelf"), found);
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return found;
    };
    const auto gridCards = [&] {
        QQuickItem *grid = window->find(QStringLiteral("recommendGrid"));
        return grid ? countItems(grid, QStringLiteral("cardHeart")) : -1;
    };
    const auto lastShelfCards = [&] {
        const QList<QQuickItem *> found = shelves();
        return found.isEmpty() ? -1 : countItems(found.last(), QStringLiteral("cardHeart"));
    };
    ASSERT_TRUE(spinUntil([&] {
        return shelves().size() == shelfCount && window->find(QStringLiteral("recommendGrid"));
    }));

    // The first screen shows the grid's first row; the rows far below wait.
    ASSERT_TRUE(spinUntil([&] { return gridCards() > 0; }));
    spinFor(500ms);
    const int firstCards = gridCards();
    EXPECT_GE(
        firstCards, window->find(QStringLiteral("recommendGrid"))->property("columns").toInt());
    EXPECT_LT(firstCards, recommended);
    EXPECT_EQ(lastShelfCards(), 0);

    // Scrolled to the end, everything passed on the way has its cards, and they stay when
    // the page goes back up.
    QQuickItem *scroll = window->find(QStringLiteral("homeScroll"));
    scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
    ASSERT_TRUE(spinUntil([&] { return lastShelfCards() > 0; }));
    EXPECT_EQ(gridCards(), recommended);
    for (QQuickItem *shelf : shelves())
        EXPECT_GT(countItems(shelf, QStringLiteral("cardHeart")), 0);
    window->screenshot(QStringLiteral("home-bottom"));
    // (A shelf made anew by a refresh of the home content waits again until it is near.)
    const QPointer<QQuickItem> last = shelves().last();
    scroll->setProperty("contentY", 0);
    spinFor(300ms);
    EXPECT_EQ(gridCards(), recommended);
    if (last) {
        EXPECT_GT(countItems(last, QStringLiteral("cardHeart")), 0);
    }
}

TEST_F(ShellBackend, LoadingShowsTheSpinner)
{
    auto window = open();
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    server.injectLatency(QStringLiteral("/api/v1/pc/home"), 3000, 1);
    shell->refresh();
    ASSERT_TRUE(spinUntil([&] { return pc->loading(); }));
    QQuickItem *spinner = window->find(QStringLiteral("heroSpinner"));
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_FALSE(window->find(QStringLiteral("heroTitle"))->isVisible());
    spinFor(500ms);
    window->screenshot(QStringLiteral("home-loading"));
    ASSERT_TRUE(spinUntil([&] { return !pc->loading(); }, 15s));
}

// The address text was unreachable when the window started: "重新连接" asks for it again until
// it answers; the address found then stays, also when the text fails again later.
TEST_F(ShellBackend, ReconnectFindsTheAddressTheStartCouldNotRead)
{
    RuntimePackageConfig package;
    package.backendTxtUrl = server.backendTxtUrl();
    const ScopedRuntimePackageConfig packaged(package);
    backend.emplace(std::nullopt);
    server.injectFailure(QStringLiteral("/backend.txt"), testsupport::DevServer::Failure::Http500);
    runTask(resolveBackendUrl());
    ASSERT_FALSE(backendBaseUrl().has_value());
    pc = std::make_unique<PcState>();
    pc->setStoreOptions(options);
    runTask(pc->restore());
    runTask(pc->bootstrap());
    ASSERT_EQ(pc->statusMessage(), PcState::kNoBackendMessage);

    shelltest::ShellWindow window(pc.get());
    ASSERT_TRUE(window.window()) << window.errors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return window.find(QStringLiteral("reconnectButton")); }));
    QQuickItem *reconnect = window.find(QStringLiteral("reconnectButton"));
    ASSERT_TRUE(spinUntil([&] { return reconnect->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    spinFor(300ms);
    window.screenshot(QStringLiteral("home-no-address"));
    // A click that starts a bootstrap, and its end.
    bool started = false;
    QObject context;
    QObject::connect(pc.get(), &PcState::changed, &context, [&] { started |= pc->loading(); });
    const auto bootstrapBy = [&](QQuickItem *button) {
        // The page has laid itself out again after the last load.
        spinFor(300ms);
        started = false;
        click(window.window(), button);
        return spinUntil([&] { return started && !pc->loading(); }, 15s);
    };

    // Still unreachable: the same message again.
    ASSERT_TRUE(bootstrapBy(reconnect));
    EXPECT_EQ(window.find(QStringLiteral("heroEmptyText"))->property("text").toString(),
        PcState::kNoBackendMessage);

    server.clearFaults();
    ASSERT_TRUE(bootstrapBy(reconnect));
    ASSERT_TRUE(pc->ready()) << pc->statusMessage().toStdString();
    EXPECT_EQ(backendBaseUrl(), server.baseUrl());
    QQuickItem *title = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        title = window.find(QStringLiteral("heroTitle"));
        return title && title->isVisible();
    }));
    EXPECT_FALSE(title->property("text").toString().isEmpty());
    spinFor(600ms);
    window.screenshot(QStringLiteral("home-reconnected"));

    // Found once, kept: "刷新" with the text failing again still reaches the backend.
    server.injectFailure(QStringLiteral("/backend.txt"), testsupport::DevServer::Failure::Http500);
    server.clearRequests();
    ASSERT_TRUE(bootstrapBy(window.find(QStringLiteral("refreshButton"))));
    EXPECT_TRUE(pc->ready());
    EXPECT_EQ(backendBaseUrl(), server.baseUrl());
    EXPECT_EQ(server.requestBodies(QStringLiteral("/api/v1/pc/home")).size(), 1u);
}

} // namespace
