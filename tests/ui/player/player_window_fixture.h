#pragma once

// What the player screen tests share: a player window of the product over the real engine,
// opened on a title of the reference backend the way the main window hands one over, with this
// process's own data directory, and the clicks a viewer makes in it.

#include "core/app_settings.h"
#include "player/advanced_player_window_state.h"
#include "state/preferences_store.h"
#include "support/app_window.h"
#include "support/dev_server.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <optional>

namespace playertest {

using namespace std::chrono_literals;
using testsupport::AppWindow;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;

// Scrolls the scrolling ancestors of `item` until the item stands inside each of them: the
// details column downwards, a narrow window's bottom bar (its text buttons) sideways.
inline void bringIntoView(QQuickItem *item)
{
    for (QQuickItem *up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        if (up->property("contentY").isValid() && up->property("contentHeight").isValid()) {
            const qreal bottom = item->mapToItem(up, QPointF(0, item->height())).y();
            if (bottom > up->height()) {
                up->setProperty(
                    "contentY", up->property("contentY").toReal() + bottom - up->height() + 8);
                spinFor(100ms);
            }
        }
        if (up->property("contentX").isValid() && up->property("interactive").toBool()) {
            const qreal right = item->mapToItem(up, QPointF(item->width(), 0)).x();
            if (right > up->width()) {
                up->setProperty(
                    "contentX", up->property("contentX").toReal() + right - up->width());
                spinFor(100ms);
            }
        }
    }
}

inline void click(QQuickWindow *window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    bringIntoView(item);
    ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
    const QPoint centre
        = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseMove(window, centre);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
}

// Moves the pointer over the picture, which shows the controls.
inline void moveOverPicture(const AppWindow &window)
{
    QQuickItem *picture = window.find(QStringLiteral("pictureArea"));
    ASSERT_TRUE(picture);
    const QPoint at = picture->mapToScene(QPointF(picture->width() / 2, 60)).toPoint();
    QTest::mouseMove(window.window(), at + QPoint(1, 1));
    QTest::mouseMove(window.window(), at);
}

inline void click(const AppWindow &window, const QString &name)
{
    QQuickItem *item = window.find(name);
    ASSERT_TRUE(item) << name.toStdString();
    // The bars hide after a few seconds without the pointer moving; a viewer moves it first.
    if (!item->isVisible()) {
        moveOverPicture(window);
        spinUntil([&] { return item->isVisible(); }, 2s);
    }
    click(window.window(), item);
}

inline QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

inline QString textOf(const AppWindow &window, const QString &name)
{
    return textOf(window.find(name));
}

// Every text the items named `name` show.
inline QStringList textsOf(const AppWindow &window, const QString &name)
{
    QStringList all;
    for (QQuickItem *item : window.findAll(name))
        all.append(textOf(item));
    return all;
}

// The reference backend's series (several sources, 20 episodes).
constexpr qint64 kSeries = 201;

class PlayerWindowTest : public ::testing::Test {
protected:
    struct Opening {
        QSize size { 1280, 760 };
        qint64 vod = kSeries;
        // Keys added to the title's details, as the main window hands them over.
        Json extra = Json::object();
        // Where the window's pictures go under the test artifacts.
        QString artifacts = QStringLiteral("player");
        // Where the window stands on the display; left to the window system when unset.
        std::optional<QPoint> position;
    };

    void SetUp() override
    {
        install.useDataDirInThisProcess();
        options.dataDir = install.dataDir();
        options.useSecretService = false;
    }

    // What the main window keeps of the backend's configuration (the external danmaku feed's
    // address among it), as a player reads it from the store.
    void storeAppConfig()
    {
        runTask(PreferencesStore::open(options))
            ->setText(QLatin1String(prefs::kAppConfig),
                json::dumpText(server.data(QStringLiteral("/api/v1/load/config"))));
    }

    // The signed-in user's record; a player reads it once, when it starts.
    void storeUserInfo(const Json &user)
    {
        runTask(PreferencesStore::open(options))
            ->setText(QLatin1String(prefs::kUserInfo), json::dumpText(user));
    }

    // Opens the player window on the title and waits until it plays; `shown` is its state.
    std::unique_ptr<AppWindow> openPlayer(const Opening &opening, AdvancedPlayerWindowState *&shown)
    {
        PlayerArgs args;
        args.payload
            = server.data(QStringLiteral("/api/v3/vod/vodinfo"), Json { { "vod", opening.vod } });
        args.payload.update(opening.extra);
        args.title = json::text(args.payload["vod_name"]);
        auto window = std::make_unique<AppWindow>(
            yarlo::WindowOptions { opening.size.width(), opening.size.height(), 900, 560 },
            yarlo::RootScreen {
                yarlo::kPlayerAppUrl, { { QStringLiteral("args"), QVariant::fromValue(args) } } },
            opening.artifacts);
        EXPECT_TRUE(window->window()) << window->errors().toStdString();
        if (window->window() && opening.position)
            window->window()->setPosition(*opening.position);
        shown = window->find<AdvancedPlayerWindowState>(QStringLiteral("playerState"));
        EXPECT_TRUE(shown);
        AdvancedPlayerWindowState *const playing = shown;
        EXPECT_TRUE(spinUntil([&] { return playing && playing->playing(); }, 30s))
            << (playing ? playing->loadError().toStdString() : "no state");
        return window;
    }

    testsupport::TestInstall install;
    testsupport::DevServer server { install };
    ScopedBackendBaseUrl backend { server.baseUrl() };
    PreferencesStore::Options options;
};

} // namespace playertest
