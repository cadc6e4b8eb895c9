// The shell's start-up dialogs over a PcState that bootstrapped from the reference backend:
// the announcement first, then the upgrade offer and what its answer does.

#include "backend/backend_address.h"
#include "shell/immersive_pc_shell_state.h"
#include "support/dev_server.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using testsupport::runTask;
using testsupport::spinUntil;

// Brings up a PcState against a local development server, gives it to a shell and plays the user
// by completing the dialogs the shell queues. showStartupDialogs() returns a task that waits on
// those dialogs, so a test starts it, answers, and only then runs it to its end before checking
// what was opened, shown or requested. Values set on the server must be in place before
// bootstrapped(), which fetches them.
class StartupDialogs : public ::testing::Test {
protected:
    void SetUp() override { backend.emplace(server.baseUrl()); }

    std::unique_ptr<PcState> bootstrapped()
    {
        auto pc = std::make_unique<PcState>(PcApi(server.baseUrl()));
        PreferencesStore::Options options;
        options.dataDir = install.dataDir();
        options.useSecretService = false;
        // The options must be set before restore(), so that the store opens in the test's own data
        // directory and leaves the desktop keyring alone.
        pc->setStoreOptions(options);
        runTask(pc->restore());
        runTask(pc->bootstrap());
        return pc;
    }

    // Answers the newest dialog of `kind`; false when none opened.
    bool answer(ImmersivePcShellState &shell, ImmDialog::Kind kind, const QVariant &result)
    {
        // A follow-up dialog opens only once the task resumes, so the event loop has to turn
        // before it can be found.
        if (!spinUntil(
                [&] { return shell.dialogs()->newest(kind).has_value(); }, std::chrono::seconds(3)))
            return false;
        shell.dialogs()->complete(shell.dialogs()->newest(kind)->id, result);
        return true;
    }

    // Declaration order matters: the server is built on the install, and destruction runs in
    // reverse, so the directory outlives the server using it.
    testsupport::TestInstall install;
    testsupport::DevServer server { install };
    std::optional<ScopedBackendBaseUrl> backend;
};

TEST_F(StartupDialogs, AnnouncementThenUpgradeOnlyOnce)
{
    auto pc = bootstrapped();
    ASSERT_FALSE(pc->announcements().isEmpty());
    ASSERT_TRUE(pc->hasAvailableUpgrade());
    ImmersivePcShellState shell;
    // The shell gets a plain pointer; pc is declared first and is therefore destroyed after the
    // shell.
    shell.setPcState(pc.get());
    QList<QUrl> opened;
    shell.setUrlOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });

    auto task = shell.showStartupDialogs();
    // The announcement is already queued when the call returns, and the offer must wait for its
    // answer.
    EXPECT_EQ(shell.dialogs()->newest()->kind, ImmDialog::Announcement);
    EXPECT_FALSE(shell.dialogs()->newest(ImmDialog::Upgrade));
    ASSERT_TRUE(answer(shell, ImmDialog::Announcement, QVariant()));
    ASSERT_TRUE(answer(shell, ImmDialog::Upgrade, false));
    runTask(std::move(task));
    EXPECT_TRUE(opened.isEmpty());

    // A later refresh brings the same data; neither dialog comes back.
    runTask(pc->bootstrap());
    runTask(shell.showStartupDialogs());
    EXPECT_TRUE(shell.dialogs()->pending().empty());
}

TEST_F(StartupDialogs, UpgradeAnswer)
{
    struct Case {
        const char *name;
        Json upgrade;
        QVariant answer;
        bool openerWorks;
        // The address the opener must receive; nullopt means it must not be called at all. A
        // failing opener still records its address.
        std::optional<QString> opened;
        bool message;
        bool exits;
    };
    const QString site = QStringLiteral("https://downloads.example.com/kestrova/setup.exe");
    const Case cases[] = {
        { "update now", { { "url", site.toStdString() }, { "force", 0 } }, true, true, site, false,
            false },
        { "later", { { "url", site.toStdString() }, { "force", 0 } }, false, true, std::nullopt,
            false, false },
        { "clicked beside", { { "url", site.toStdString() }, { "force", 0 } }, QVariant(), true,
            std::nullopt, false, false },
        { "forced: opened, then the window goes",
            { { "url", site.toStdString() }, { "force", "yes" } }, true, true, site, false, true },
        { "the browser does not open", { { "url", site.toStdString() }, { "force", 1 } }, true,
            false, site, true, false },
        { "a local file is no download address",
            { { "url", "file:///etc/passwd" }, { "force", 0 } }, true, true, std::nullopt, true,
            false },
        { "nor a script", { { "url", "javascript:alert(1)" }, { "force", 0 } }, true, true,
            std::nullopt, true, false },
        { "nor a text that is no address", { { "url", "下载地址见官网" }, { "force", 0 } }, true,
            true, std::nullopt, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setValues(QStringLiteral("upgrade"), c.upgrade);
        // With the announcement off, the offer is the first dialog, so it can be read below
        // without waiting.
        server.setValues(QStringLiteral("announcement"), Json { { "enabled", 0 } });
        auto pc = bootstrapped();
        ASSERT_TRUE(pc->hasAvailableUpgrade());
        ImmersivePcShellState shell;
        shell.setPcState(pc.get());
        QSignalSpy exits(&shell, &ImmersivePcShellState::exitRequested);
        QList<QUrl> opened;
        shell.setUrlOpener([&](const QUrl &url) {
            opened.append(url);
            return c.openerWorks;
        });

        auto task = shell.showStartupDialogs();
        const auto offer = shell.dialogs()->newest(ImmDialog::Upgrade);
        ASSERT_TRUE(offer.has_value());
        // Only an optional upgrade may be waved away by a click beside it.
        EXPECT_EQ(offer->dismissible, !pc->upgrade().force());
        // An empty QVariant stands for a click beside the dialog and must open nothing, just like
        // false.
        shell.dialogs()->complete(offer->id, c.answer);
        runTask(std::move(task));

        if (c.opened) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.at(0).toString(), *c.opened);
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
        EXPECT_EQ(shell.messageShown(), c.message);
        if (c.message) {
            EXPECT_EQ(shell.messageText(), QStringLiteral("无法打开更新下载地址"));
            EXPECT_TRUE(shell.messageError());
        }
        // A forced upgrade asks for exit only after the address opened; the row with a failing
        // opener and force 1 expects none.
        EXPECT_EQ(exits.count(), c.exits ? 1 : 0);
    }
}

} // namespace
