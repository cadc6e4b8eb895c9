// The shell without a backend: the offline home page and the window chrome.

#include "shell_window.h"

#include "shell/immersive_pc_shell_state.h"
#include "support/offline_state.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::runTask;
using testsupport::spinUntil;

// Fixture for a shell whose state was bootstrapped without a backend. SetUp builds the state on a
// temporary directory and runs the bootstrap to its end, so each test opens its window on a state
// that has already settled. A test's window is a local of its body and goes before the fixture, so
// the state it points to outlives it.
class ShellOffline : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc = testsupport::offlineState(dir.path(), options);
        runTask(pc->bootstrap());
    }

    // Declared before pc, so it is destroyed after it: the directory is still there while the
    // state shuts down.
    QTemporaryDir dir;
    PreferencesStore::Options options;
    std::unique_ptr<PcState> pc;
};

TEST_F(ShellOffline, HomeShowsTheReasonAndReconnect)
{
    shelltest::ShellWindow shell(pc.get());
    ASSERT_TRUE(shell.window()) << shell.errors().toStdString();
    // The element is looked up until it exists, since it may not be there right after the window
    // opens. The load errors are gathered only when the wait fails.
    ASSERT_TRUE(spinUntil([&] { return shell.find(QStringLiteral("heroEmptyText")) != nullptr; }))
        << shelltest::ShellWindow::loadErrors(QStringLiteral("qrc:/Yarlo/PcApp.qml")).toStdString();
    QQuickItem *text = shell.find(QStringLiteral("heroEmptyText"));
    EXPECT_EQ(text->property("text").toString(), pc->statusMessage());
    EXPECT_TRUE(shell.find(QStringLiteral("reconnectButton"))->isVisible());
    testsupport::spinFor(std::chrono::milliseconds(600));
    shell.screenshot(QStringLiteral("home-offline"));
}

TEST_F(ShellOffline, DialogOverDialogLeavesTheLowerOneAsItWas)
{
    shelltest::ShellWindow window(pc.get());
    ASSERT_TRUE(window.window()) << window.errors().toStdString();
    // The cast gives null both for a missing object and for one of another type, so the one
    // assertion below covers both.
    auto *shell
        = qobject_cast<ImmersivePcShellState *>(window.find<QObject>(QStringLiteral("shellState")));
    ASSERT_TRUE(shell);

    // The about dialog is up when the viewer asks to close the window: the question comes on
    // top, and the dialog below keeps its element (what was typed or scrolled in it stays).
    shell->startShowAbout();
    ASSERT_TRUE(spinUntil([&] { return window.find(QStringLiteral("dialog_ImmAboutDialog")); }));
    // A QPointer turns null when its item is destroyed. Comparing addresses alone would also pass
    // with both sides null, hence the separate checks that it is still set.
    QPointer<QQuickItem> below = window.find(QStringLiteral("dialog_ImmAboutDialog"));
    shell->requestClose();
    ASSERT_TRUE(spinUntil([&] { return window.find(QStringLiteral("confirmCancel")); }));
    EXPECT_EQ(window.find(QStringLiteral("dialog_ImmAboutDialog")), below.data());
    EXPECT_TRUE(below);

    // The point (10, 10) is relative to the button; mapToScene turns it into the window position
    // the click needs.
    QTest::mouseClick(window.window(), Qt::LeftButton, {},
        window.find(QStringLiteral("confirmCancel"))->mapToScene(QPointF(10, 10)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return !window.find(QStringLiteral("confirmCancel")); }));
    EXPECT_TRUE(below);
    EXPECT_EQ(window.find(QStringLiteral("dialog_ImmAboutDialog")), below.data());
    EXPECT_TRUE(window.window()->isVisible());

    // It has the keys again: Escape closes it.
    QTest::keyClick(window.window(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !window.find(QStringLiteral("dialog_ImmAboutDialog")); }));
}

TEST_F(ShellOffline, CategoryPickerWithoutCategoriesSaysSo)
{
    shelltest::ShellWindow window(pc.get());
    ASSERT_TRUE(window.window()) << window.errors().toStdString();
    auto *shell
        = qobject_cast<ImmersivePcShellState *>(window.find<QObject>(QStringLiteral("shellState")));
    ASSERT_TRUE(shell);
    // The precondition of this test: with any category loaded, the empty note would not be what
    // the picker has to show.
    ASSERT_TRUE(pc->categories().isEmpty());

    shell->startShowCategoryPicker();
    ASSERT_TRUE(spinUntil([&] { return window.find(QStringLiteral("noCategories")); }));
    QQuickItem *note = window.find(QStringLiteral("noCategories"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("后端暂未返回分类"));
    EXPECT_FALSE(window.find(QStringLiteral("categoryChip_0")));
    testsupport::spinFor(std::chrono::milliseconds(400));
    window.screenshot(QStringLiteral("category-picker-empty"));

    // The close icon closes it without a result: the page stays.
    QQuickItem *close = window.find(QStringLiteral("dialogClose"));
    // The icon's centre in window coordinates: a 24 by 24 icon is hit at (12, 12) from its own
    // corner.
    const QPoint at = close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint();
    QTest::mouseClick(window.window(), Qt::LeftButton, {}, at);
    // Waits on the shell's list of pending dialogs, not on the picker's elements.
    EXPECT_TRUE(spinUntil([&] { return shell->dialogs()->pending().empty(); }));
    EXPECT_EQ(shell->page(), ImmPage::Home);
}

} // namespace
