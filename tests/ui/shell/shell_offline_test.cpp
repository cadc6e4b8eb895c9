// The shell without a backend: the offline home page and the window chrome.

#include "shell_window.h"

#include "shell/immersive_pc_shell_state.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::runTask;
using testsupport::spinUntil;

class ShellOffline : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.dataDir = dir.path();
        options.useSecretService = false;
        pc = std::make_unique<PcState>(PcApi(std::nullopt));
        pc->setStoreOptions(options);
        runTask(pc->restore());
        runTask(pc->bootstrap());
    }

    QTemporaryDir dir;
    PreferencesStore::Options options;
    std::unique_ptr<PcState> pc;
};

TEST_F(ShellOffline, HomeShowsTheReasonAndReconnect)
{
    shelltest::ShellWindow shell(pc.get());
    ASSERT_TRUE(shell.window()) << shell.errors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return shell.find(QStringLiteral("heroEmptyText")) != nullptr; }))
        << shelltest::ShellWindow::loadErrors(QStringLiteral("qrc:/Yarlo/PcApp.qml")).toStdString();
    QQuickItem *text = shell.find(QStringLiteral("heroEmptyText"));
    EXPECT_EQ(text->property("text").toString(), pc->statusMessage());
    EXPECT_TRUE(shell.find(QStringLiteral("reconnectButton"))->isVisible());
    testsupport::spinFor(std::chrono::milliseconds(600));
    shell.screenshot(QStringLiteral("home-offline"));
}

} // namespace
