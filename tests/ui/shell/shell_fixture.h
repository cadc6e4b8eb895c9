#pragma once

// The shell in a real window over a PcState that talks to the reference backend, and the mouse
// click the tests share.

#include "shell_window.h"

#include "backend/backend_address.h"
#include "shell/immersive_pc_shell_state.h"
#include "state/preferences_store.h"
#include "support/dev_server.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTest>

#include <chrono>
#include <memory>

namespace shelltest {

using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;

inline void click(QQuickWindow *window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseMove(window, centre.toPoint());
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

class ShellBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.emplace(server.baseUrl());
        options.dataDir = install.dataDir();
        options.useSecretService = false;
        pc = std::make_unique<PcState>(PcApi(server.baseUrl()));
        pc->setStoreOptions(options);
        runTask(pc->restore());
        runTask(pc->bootstrap());
        ASSERT_TRUE(pc->ready()) << pc->statusMessage().toStdString();
    }

    std::unique_ptr<shelltest::ShellWindow> open(QSize size = QSize(1440, 900))
    {
        auto window = std::make_unique<shelltest::ShellWindow>(pc.get(), size);
        EXPECT_TRUE(window->window()) << window->errors().toStdString();
        EXPECT_TRUE(spinUntil([&] { return window->find(QStringLiteral("heroTitle")); }))
            << shelltest::ShellWindow::loadErrors(QStringLiteral("qrc:/Yarlo/PcApp.qml"))
                   .toStdString();
        return window;
    }

    // The window's shell; what it would start a player with is recorded in `launches`
    // instead, so that no test starts a player process it did not ask for.
    ImmersivePcShellState *shellState(const shelltest::ShellWindow &window)
    {
        auto *shell = qobject_cast<ImmersivePcShellState *>(
            window.find<QObject>(QStringLiteral("shellState")));
        if (shell) {
            shell->setPlayerSpawner([this](const ImmersivePcShellState::PlayerLaunch &launch) {
                launches.push_back(launch);
            });
        }
        return shell;
    }

    // Answers the start-up dialogs (announcement, upgrade) so they do not stand in the way.
    void dismissStartupDialogs(ImmersivePcShellState *shell)
    {
        using namespace std::chrono_literals;
        for (int i = 0; i < 2; ++i) {
            if (!spinUntil([&] { return !shell->dialogs()->pending().empty(); }, 3s))
                return;
            shell->dialogs()->complete(shell->dialogs()->newest()->id);
            spinFor(50ms);
        }
    }

    testsupport::TestInstall install;
    testsupport::DevServer server { install };
    std::optional<ScopedBackendBaseUrl> backend;
    PreferencesStore::Options options;
    std::unique_ptr<PcState> pc;
    std::vector<ImmersivePcShellState::PlayerLaunch> launches;
};

} // namespace shelltest
