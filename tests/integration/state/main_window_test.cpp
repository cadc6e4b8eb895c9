// The main window's start-up against the reference backend: the state holds the catalogue and
// the user before the root screen is attached, while the shelves and the history merge run on.

#include "core/app_settings.h"
#include "startup/app_main.h"
#include "state/pc_state.h"
#include "state/preferences_store.h"
#include "support/dev_server.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gmock/gmock.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

using testsupport::runTask;
using testsupport::spinUntil;

TEST(MainWindowStart, StateIsReadyBeforeTheRootScreenAndBackgroundLoadsFollow)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/yarlo-test-bus");
    testsupport::TestInstall install;
    install.useDataDirInThisProcess();
    testsupport::DevServer server(install);

    // A user from an earlier run, as the store keeps it.
    const Json user = server.data(QStringLiteral("/api/v1/user/registe"),
        Json { { "username", "starter01" }, { "password", "pass-1234" } });
    runTask(PreferencesStore::open())
        ->setText(QLatin1String(prefs::kUserInfo), json::dumpText(user));

    RuntimePackageConfig package;
    package.backendTxtUrl = server.backendTxtUrl();
    const ScopedRuntimePackageConfig packaged(package);
    // Start-up discovers the address; the test leaves none behind.
    const ScopedBackendBaseUrl discovered(std::nullopt);
    // Slow enough that the window is up long before the first shelf and the merge return.
    server.injectLatency(QStringLiteral("/api/v1/vod/library"), 1500, 1);
    server.injectLatency(QStringLiteral("/api/v1/vod/historyvod"), 1500, 1);

    runTask(yarlo::main({}), std::chrono::seconds(30));

    QQuickWindow *window = nullptr;
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(candidate))
            window = quick;
    }
    ASSERT_NE(window, nullptr);
    auto *root = window->property("root").value<QQuickItem *>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->objectName(), QStringLiteral("pcApp"));
    auto *state = qobject_cast<PcState *>(root->property("state").value<QObject *>());
    ASSERT_NE(state, nullptr);

    EXPECT_FALSE(state->loading());
    EXPECT_TRUE(state->ready());
    EXPECT_FALSE(state->heroVods().isEmpty());
    EXPECT_FALSE(state->categories().isEmpty());
    EXPECT_EQ(state->token(), json::text(user["token"]));
    EXPECT_EQ(state->displayName(), json::text(user["user_nick_name"]));
    EXPECT_EQ(server.requestBodies(QStringLiteral("/api/v1/user/user_info")).size(), 1u);
    // Both background loads have started, neither has answered yet.
    EXPECT_TRUE(state->homeShelfRows().isEmpty());
    EXPECT_TRUE(state->lastHistorySync().isValid());

    ASSERT_TRUE(
        spinUntil([&] { return state->homeShelfRows().size() == 6; }, std::chrono::seconds(20)));
    EXPECT_EQ(server.requestBodies(QStringLiteral("/api/v1/vod/historyvod")).size(), 1u);
    window->close();
}

} // namespace
