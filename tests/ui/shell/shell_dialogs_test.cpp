// The account, upgrade, announcement and about dialogs in the real window, against the
// reference backend.

#include "shell_fixture.h"

#include "state/imm_account_dialog_state.h"
#include "state/pc_announcement.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using shelltest::click;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;

// A null item gives "<missing>" instead of a crash, so a failed lookup ends as an ordinary text
// mismatch that shows in the EXPECT_EQ output. An item without a `text` property gives an empty
// string, because an invalid QVariant converts to one.
QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Keys as a keyboard sends them (plain ASCII is all the tests type).
void keys(QQuickWindow *window, const QString &text)
{
    // The keys go to the window, which hands them to the item with active focus, so the caller
    // must have put the caret in place first. toLatin1() turns a character outside Latin-1 into 0;
    // Chinese text cannot be typed this way.
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// How many of the items named `name` are visible.
int visibleCount(const shelltest::ShellWindow &window, const QString &name)
{
    // isVisible() takes the ancestors into account, so an item inside a hidden parent is not
    // counted. Comparing this number, rather than the size of findAll(), lets a test accept items
    // that exist but are hidden.
    int count = 0;
    for (QQuickItem *item : window.findAll(name))
        count += item->isVisible() ? 1 : 0;
    return count;
}

// Dialog tests on top of the backend fixture. A test first opens a window and sets `shell` from
// it, through openQuiet() or by hand; dialogOpen() dereferences `shell` and must not be called
// earlier. Tests about start-up dialogs call open() themselves, because openQuiet() would answer
// the very dialog they look at.
class ShellDialogs : public shelltest::ShellBackend {
protected:
    // The window with no start-up dialog in the way.
    std::unique_ptr<shelltest::ShellWindow> openQuiet()
    {
        // The order matters: the shell is found in the opened window, and the start-up dialogs are
        // answered through that shell. The check is an EXPECT because gtest's ASSERT macros return
        // without a value and cannot be used in a function that returns one.
        auto window = open();
        shell = shellState(*window);
        EXPECT_TRUE(shell);
        dismissStartupDialogs(shell);
        return window;
    }

    bool dialogOpen(ImmDialog::Kind kind) const
    {
        // Asks the presenter, not the item tree, so the answer tells whether a dialog of this kind
        // is still waiting for its result, whatever the scene is drawing at that moment.
        return shell->dialogs()->newest(kind).has_value();
    }

    // Types into an input the way a user does: a click in it, then the keys.
    void type(QQuickWindow *window, QQuickItem *input, const QString &text)
    {
        // The click gives the input the focus that keys() relies on. It replaces nothing: text
        // already in the input stays unless the test selects it first.
        click(window, input);
        keys(window, text);
    }

    // Belongs to the window it was looked up in, so it has to be set again for every window a test
    // opens, as the upgrade test does in its loop.
    ImmersivePcShellState *shell = nullptr;
};

TEST_F(ShellDialogs, AccountFormSwitchesModesAndHoldsWhileBusy)
{
    auto window = openQuiet();
    QQuickWindow *w = window->window();
    click(w, window->find(QStringLiteral("accountButton")));
    // The dialog's items appear some time after the click. Once the submit button is found, the
    // remaining lookups below are done without waiting.
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("accountSubmit")); }));
    // The form's state object is found by object name like the items. Having both lets the test
    // compare what the state holds with what the inputs show.
    auto *form = window->find<ImmAccountDialogState>(QStringLiteral("accountForm"));
    ASSERT_TRUE(form);
    QQuickItem *title = window->find(QStringLiteral("dialogTitle"));
    QQuickItem *submit = window->find(QStringLiteral("accountSubmit"));
    QQuickItem *switchMode = window->find(QStringLiteral("accountSwitchMode"));
    QQuickItem *error = window->find(QStringLiteral("accountError"));
    QQuickItem *user = window->find(QStringLiteral("accountUserInput"));
    QQuickItem *password = window->find(QStringLiteral("accountPasswordInput"));
    // These three are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(user && password && error);
    EXPECT_EQ(textOf(title), QStringLiteral("登录账号"));
    EXPECT_EQ(textOf(submit), QStringLiteral("登录"));
    EXPECT_EQ(textOf(switchMode), QStringLiteral("没有账号？立即注册"));
    EXPECT_FALSE(error->isVisible());

    // Nothing typed: the form says so under the inputs and sends nothing.
    server.clearRequests();
    // The request log was emptied just before this click, so the check below on the login bodies
    // sees what this submit sent and nothing from the start-up.
    click(w, submit);
    ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(textOf(error), QStringLiteral("请输入账号和密码"));
    EXPECT_TRUE(server.requestBodies(QStringLiteral("/api/v1/user/login")).empty());
    // Gives the window time to settle for the picture; no check depends on this pause.
    spinFor(300ms);
    window->screenshot(QStringLiteral("dialog-account-login-error"));

    type(w, user, QStringLiteral("newviewer"));
    type(w, password, QStringLiteral("pass 123"));
    // Read from the state, not from the inputs: this shows that typing reaches the form that will
    // be submitted.
    EXPECT_EQ(form->account(), QStringLiteral("newviewer"));
    // "pass 123" has eight characters with its space, which is why eight dots are expected below.
    // It also shows that a space inside the password is kept.
    EXPECT_EQ(form->password(), QStringLiteral("pass 123"));
    // The password shows as dots only.
    EXPECT_EQ(password->property("displayText").toString(), QString(8, QChar(u'•')));

    // The other mode: new texts, the error goes, what was typed stays.
    click(w, switchMode);
    // Waits for the state's mode, then reads the texts at once, so title, buttons and error have
    // to follow the mode without a delay of their own.
    ASSERT_TRUE(spinUntil([&] { return form->registerMode(); }));
    EXPECT_EQ(textOf(title), QStringLiteral("注册账号"));
    EXPECT_EQ(textOf(submit), QStringLiteral("注册并登录"));
    EXPECT_EQ(textOf(switchMode), QStringLiteral("已有账号，返回登录"));
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(textOf(user), QStringLiteral("newviewer"));
    EXPECT_EQ(form->password(), QStringLiteral("pass 123"));

    // Enter in the password field registers; while it runs both buttons hold still.
    server.injectLatency(QStringLiteral("/api/v1/user/registe"), 1500, 1);
    // The latency is set before Enter is pressed. Without it the local server could answer before
    // the busy state was ever seen, and the checks on the disabled buttons would depend on luck.
    click(w, password);
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return form->busy(); }));
    EXPECT_EQ(textOf(submit), QStringLiteral("请稍候…"));
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_FALSE(switchMode->isEnabled());
    window->screenshot(QStringLiteral("dialog-account-busy"));
    // Both clicks land on disabled buttons while the request is still out. The mode check below
    // covers the first; the second is covered at the end of the test, where exactly one
    // registration body has arrived.
    click(w, switchMode);
    click(w, submit);
    EXPECT_TRUE(form->registerMode());

    // The registration goes through: the dialog closes and the state is logged in.
    ASSERT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Account); }, 10s));
    // Registering alone is enough: no separate login is made by the test before the state counts
    // as logged in.
    EXPECT_TRUE(pc->isLogin());
    EXPECT_EQ(server.requestBodies(QStringLiteral("/api/v1/user/registe")).size(), 1u);
}

TEST_F(ShellDialogs, AccountLogsInShowsTheCentreAndLogsOut)
{
    // Registered straight at the server, so the account exists there while `pc` stays logged out
    // and the dialog opens with its log-in form.
    server.registerUser(QStringLiteral("alice"), QStringLiteral("secret-1"));
    auto window = openQuiet();
    QQuickWindow *w = window->window();
    shell->startShowAccount();
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("accountSubmit")); }));
    QQuickItem *user = window->find(QStringLiteral("accountUserInput"));
    QQuickItem *password = window->find(QStringLiteral("accountPasswordInput"));
    QQuickItem *error = window->find(QStringLiteral("accountError"));
    // The blanks around the name are deliberate. They stay in the input, and the check on the last
    // request body further down expects plain "alice", so the form has to trim before it sends.
    type(w, user, QStringLiteral("  alice "));
    type(w, password, QStringLiteral("wrong"));
    spinFor(300ms);
    window->screenshot(QStringLiteral("dialog-account-login"));

    // A wrong password: the server's own words under the inputs, still logged out.
    QTest::keyClick(w, Qt::Key_Return);
    // Real round trips to the server get 10 s; waits on the window alone use the shorter default.
    ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }, 10s));
    EXPECT_EQ(textOf(error), QStringLiteral("账号或密码错误"));
    EXPECT_FALSE(pc->isLogin());
    EXPECT_TRUE(dialogOpen(ImmDialog::Account));

    // Corrected, it logs in and closes.
    click(w, password);
    // Select all, so that the next keys replace the wrong password. Without it they would be added
    // to "wrong" and the second attempt would fail too.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    keys(w, QStringLiteral("secret-1"));
    click(w, window->find(QStringLiteral("accountSubmit")));
    ASSERT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Account); }, 10s));
    ASSERT_TRUE(pc->isLogin());
    EXPECT_FALSE(pc->token().isEmpty());
    const Json bodies = server.requestBodies(QStringLiteral("/api/v1/user/login"));
    // Two bodies: the rejected attempt and the corrected one. back() is therefore the attempt that
    // logged in, and its user name was not retyped in between.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(json::text(json::at(bodies.back(), "username")), QStringLiteral("alice"));

    // Open again: the account centre for who is logged in.
    shell->startShowAccount();
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("accountLogout")); }));
    // Finding the button is not enough. The log-in view also exists in the centre, merely hidden,
    // so these checks have to look at visibility.
    ASSERT_TRUE(
        spinUntil([&] { return window->find(QStringLiteral("accountLogout"))->isVisible(); }));
    EXPECT_EQ(textOf(window->find(QStringLiteral("dialogTitle"))), QStringLiteral("账号中心"));
    EXPECT_EQ(textOf(window->find(QStringLiteral("accountDisplayName"))), pc->displayName());
    EXPECT_FALSE(window->find(QStringLiteral("accountLoginView"))->isVisible());
    spinFor(300ms);
    window->screenshot(QStringLiteral("dialog-account-centre"));

    // Logging out closes the dialog by itself; there is no second click for that.
    click(w, window->find(QStringLiteral("accountLogout")));
    ASSERT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Account); }, 10s));
    EXPECT_FALSE(pc->isLogin());

    // The form starts afresh: log-in mode, nothing typed.
    shell->startShowAccount();
    // The inputs are looked up again rather than reusing `user` and `password`, which belong to
    // the first dialog. Empty texts here mean that neither "alice" nor her password is carried
    // over.
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("accountSubmit")); }));
    EXPECT_EQ(textOf(window->find(QStringLiteral("dialogTitle"))), QStringLiteral("登录账号"));
    EXPECT_EQ(textOf(window->find(QStringLiteral("accountUserInput"))), QString());
    EXPECT_EQ(textOf(window->find(QStringLiteral("accountPasswordInput"))), QString());
    click(w, window->find(QStringLiteral("dialogClose")));
    ASSERT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Account); }));

    // Escape closes it too, even while the caret is in an input.
    shell->startShowAccount();
    // The test does not click the input: the form has to give it the focus on opening. Waiting for
    // the focus makes sure that Escape is sent while an input would receive it first.
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *input = window->find(QStringLiteral("accountUserInput"));
        return input && input->hasActiveFocus();
    }));
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Account); }));
}

// The account centre of a logged-in user: what is typed there reaches no hidden log-in form,
// so Enter logs nobody else in over the user.
TEST_F(ShellDialogs, KeysInTheAccountCentreSendNothing)
{
    server.registerUser(QStringLiteral("carol"), QStringLiteral("secret-3"));
    // "dave" is a real account with the password typed below. Were the keys to reach a hidden
    // form, that login would succeed and the display name would change, so the test would notice.
    server.registerUser(QStringLiteral("dave"), QStringLiteral("secret-4"));
    // Logged in before the window opens, so the account button leads directly to the centre.
    runTask(pc->login(QStringLiteral("carol"), QStringLiteral("secret-3")));
    ASSERT_TRUE(pc->isLogin());
    auto window = openQuiet();
    QQuickWindow *w = window->window();
    const QString who = pc->displayName();
    click(w, window->find(QStringLiteral("accountButton")));
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *logout = window->find(QStringLiteral("accountLogout"));
        return logout && logout->isVisible();
    }));
    // Focus may still move after the dialog has appeared; the pause lets it come to rest before
    // the hidden inputs are checked.
    spinFor(300ms);
    EXPECT_FALSE(window->find(QStringLiteral("accountUserInput"))->hasActiveFocus());
    EXPECT_FALSE(window->find(QStringLiteral("accountPasswordInput"))->hasActiveFocus());

    server.clearRequests();
    // The keys follow what a user of the log-in form would do: name, Enter, password, Enter.
    keys(w, QStringLiteral("dave"));
    QTest::keyClick(w, Qt::Key_Return);
    keys(w, QStringLiteral("secret-4"));
    QTest::keyClick(w, Qt::Key_Return);
    // That nothing is sent can only be seen by waiting. The pause gives a wrongly sent login time
    // to arrive before the log is checked.
    spinFor(800ms);
    EXPECT_TRUE(server.requestBodies(QStringLiteral("/api/v1/user/login")).empty());
    EXPECT_EQ(pc->displayName(), who);
    EXPECT_EQ(textOf(window->find(QStringLiteral("dialogTitle"))), QStringLiteral("账号中心"));
    EXPECT_TRUE(dialogOpen(ImmDialog::Account));
    window->screenshot(QStringLiteral("dialog-account-centre-keys"));

    // Escape still closes it.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Account); }));
}

TEST_F(ShellDialogs, ClosingTheAccountDialogLetsARunningLoginFinish)
{
    server.registerUser(QStringLiteral("bob"), QStringLiteral("secret-2"));
    auto window = openQuiet();
    QQuickWindow *w = window->window();
    shell->startShowAccount();
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("accountSubmit")); }));
    type(w, window->find(QStringLiteral("accountUserInput")), QStringLiteral("bob"));
    type(w, window->find(QStringLiteral("accountPasswordInput")), QStringLiteral("secret-2"));
    // Set after the typing and just before Enter, so the delayed answer leaves 1200 ms in which to
    // see the busy state, close the dialog and check that the login is still open.
    server.injectLatency(QStringLiteral("/api/v1/user/login"), 1200, 1);
    QTest::keyClick(w, Qt::Key_Return);
    auto *form = window->find<ImmAccountDialogState>(QStringLiteral("accountForm"));
    ASSERT_TRUE(spinUntil([&] { return form && form->busy(); }));

    // Closed while the request runs: the dialog goes at once, the answer still logs in.
    click(w, window->find(QStringLiteral("dialogClose")));
    ASSERT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Account); }));
    // Has to run before the delayed answer arrives. It shows that closing did not wait for the
    // login, and the next wait shows that closing did not cancel it either.
    EXPECT_FALSE(pc->isLogin());
    ASSERT_TRUE(spinUntil([&] { return pc->isLogin(); }, 10s));
    EXPECT_EQ(pc->displayName(), QStringLiteral("bob"));
    // The late answer must not bring the dialog back.
    EXPECT_FALSE(dialogOpen(ImmDialog::Account));
}

TEST_F(ShellDialogs, UpgradeShowsWhatTheOfferSays)
{
    // One upgrade offer as the server sends it, with what the dialog must make of it. `upgrade` is
    // raw JSON so that the cases can vary the types of the fields as well as their values.
    struct Case {
        const char *name;
        Json upgrade;
        bool forced;
        QString codeLine; // empty: no code line
        QString notes;
    };
    // The first offer is plain: `force` 0 leaves a way out and code "92" gives a code line. The
    // second is the awkward one: `force` is the word "yes" and still counts as forced, a null code
    // hides the line, and empty content is replaced by a stock sentence.
    const Case cases[] = {
        { "offer",
            { { "version", "9.2.0" }, { "version_code", "92" }, { "force", 0 },
                { "content", "新增一起看房间密码；\n优化弹幕显示。" } },
            false, QStringLiteral("版本 Code：92"),
            QStringLiteral("新增一起看房间密码；\n优化弹幕显示。") },
        { "forced",
            { { "version", "9.3.0" }, { "version_code", nullptr }, { "force", "yes" },
                { "content", "" } },
            true, QString(), QStringLiteral("新版本已经发布，请前往下载更新。") },
    };
    // Keeps the announcement out of the way, so that the upgrade dialog is the one standing at the
    // start.
    server.setValues(QStringLiteral("announcement"), { { "enabled", 0 } });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setValues(QStringLiteral("upgrade"), c.upgrade);
        // SetUp() already ran bootstrap() with other values, so it has to run again after the
        // offer changes and before the window opens, which builds its start-up dialogs from `pc`.
        runTask(pc->bootstrap());
        ASSERT_TRUE(pc->hasAvailableUpgrade());
        auto window = open();
        QQuickWindow *w = window->window();
        shell = shellState(*window);
        QList<QUrl> opened;
        // Replaced before anything is clicked, so no browser starts. The recorder returns true,
        // which tells the shell that the address was opened.
        shell->setUrlOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QSignalSpy exits(shell, &ImmersivePcShellState::exitRequested);
        ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("upgradeNow")); }));
        spinFor(400ms);
        window->screenshot(QStringLiteral("dialog-upgrade-") + QLatin1String(c.name));

        // Expected for the first case: "发现 PC 新版本 9.2.0".
        EXPECT_EQ(textOf(window->find(QStringLiteral("dialogTitle"))),
            QStringLiteral("发现 PC 新版本 ") + json::text(c.upgrade["version"]));
        QQuickItem *code = window->find(QStringLiteral("upgradeVersionCode"));
        // Without a code the line is expected to be hidden, and its text is then not compared.
        EXPECT_EQ(code->isVisible(), !c.codeLine.isEmpty());
        if (!c.codeLine.isEmpty()) {
            EXPECT_EQ(textOf(code), c.codeLine);
        }
        EXPECT_EQ(textOf(window->find(QStringLiteral("upgradeNotes"))), c.notes);
        EXPECT_EQ(window->find(QStringLiteral("upgradeLater"))->isVisible(), !c.forced);
        EXPECT_EQ(window->find(QStringLiteral("dialogClose"))->isVisible(), !c.forced);
        EXPECT_EQ(textOf(window->find(QStringLiteral("upgradeNow"))),
            c.forced ? QStringLiteral("立即更新后继续使用") : QStringLiteral("立即更新"));

        if (c.forced) {
            // Neither Escape nor a click beside it lets the user past a forced upgrade.
            QTest::keyClick(w, Qt::Key_Escape);
            // Near the lower left corner of the 1440 by 900 window. The short wait that follows
            // gives a dialog that wrongly closes the time to do so.
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(60, 860));
            spinFor(100ms);
            ASSERT_TRUE(dialogOpen(ImmDialog::Upgrade));
            click(w, window->find(QStringLiteral("upgradeNow")));
            // Updating a forced offer both opens the download page and asks for the exit. The
            // signal is counted by the spy, so the test process itself goes on.
            ASSERT_TRUE(spinUntil([&] { return exits.count() == 1; }));
            ASSERT_EQ(opened.size(), 1);
            // Compares the path alone and leaves the rest of the address open.
            EXPECT_EQ(opened.front().path(), QStringLiteral("/download/"));
        } else {
            click(w, window->find(QStringLiteral("upgradeLater")));
            ASSERT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Upgrade); }));
            spinFor(100ms);
            // Putting the upgrade off opens no page and asks for no exit, so the user carries on
            // in the same window.
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(exits.count(), 0);
        }
    }
}

TEST_F(ShellDialogs, AnnouncementsListTheirEntries)
{
    // The start-up notice of the server, which has no title.
    server.setValues(QStringLiteral("announcement"),
        { { "enabled", 1 }, { "title", "" }, { "content", "今晚 23:00 起维护一小时。" } });
    // The notice is set after SetUp() loaded its values, so `pc` has to fetch them again before
    // the window opens.
    runTask(pc->bootstrap());
    auto window = open();
    QQuickWindow *w = window->window();
    shell = shellState(*window);
    // Two waits, because the presenter knows of the dialog before its items need to exist.
    ASSERT_TRUE(spinUntil([&] { return dialogOpen(ImmDialog::Announcement); }));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("announcementContent")); }));
    EXPECT_EQ(textOf(window->find(QStringLiteral("dialogTitle"))), QStringLiteral("公告"));
    EXPECT_EQ(window->find(QStringLiteral("dialogClose"))->property("tooltip").toString(),
        QStringLiteral("关闭公告"));
    // Zero whether the title item is absent or merely hidden. The same goes for the divider, which
    // a single notice does not need.
    EXPECT_EQ(visibleCount(*window, QStringLiteral("announcementTitle")), 0);
    EXPECT_EQ(textOf(window->find(QStringLiteral("announcementContent"))),
        QStringLiteral("今晚 23:00 起维护一小时。"));
    EXPECT_EQ(visibleCount(*window, QStringLiteral("announcementDivider")), 0);
    // A click beside it closes it.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(60, 860));
    ASSERT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::Announcement); }));
    // Answers whatever start-up dialog is still queued behind the notice, so that the one opened
    // below is not covered. It returns once a wait brings no further dialog.
    dismissStartupDialogs(shell);

    // Three notices, one of them long: two dividers, titles only where there are titles, and
    // the list scrolls.
    const QString longText = QStringLiteral("片库更新：") + QString(40, QChar(u'新'))
        + QStringLiteral("\n")
        + QStringLiteral("一起看房间现在可以设置密码，只有知道密码的朋友才能加入。\n").repeated(16);
    QVariantList list;
    list.append(QVariant::fromValue(
        PcAnnouncement::fromJson({ { "title", "系统维护" }, { "content", "周二凌晨维护。" } })));
    // Has no title key at all, while the start-up notice above had an empty one. Both must show no
    // title.
    list.append(
        QVariant::fromValue(PcAnnouncement::fromJson({ { "content", "只有内容的一条。" } })));
    list.append(QVariant::fromValue(PcAnnouncement::fromJson(
        { { "title", "新功能" }, { "content", longText.toStdString() } })));
    QVariantMap args;
    args.insert(QStringLiteral("announcements"), list);
    bool closed = false;
    // The lambda takes parameters and captures nothing. It is a temporary, gone before the
    // coroutine resumes, and captures would go with it, whereas parameters live in the coroutine
    // frame. `closed` is a reference, so the test's variable has to outlive the dialog.
    [](ImmDialogPresenter *dialogs, QVariantMap args, bool &closed) -> QCoro::Task<> {
        co_await dialogs->open(ImmDialog::Announcement, args);
        closed = true;
    }(shell->dialogs(), args, closed);
    ASSERT_TRUE(spinUntil(
        [&] { return window->findAll(QStringLiteral("announcementEntry")).size() == 3; }));
    spinFor(400ms);
    window->screenshot(QStringLiteral("dialog-announcements"));
    EXPECT_EQ(visibleCount(*window, QStringLiteral("announcementDivider")), 2);
    EXPECT_EQ(visibleCount(*window, QStringLiteral("announcementTitle")), 2);
    const QList<QQuickItem *> entries = window->findAll(QStringLiteral("announcementEntry"));
    QStringList titles;
    for (QQuickItem *title : window->findAll(QStringLiteral("announcementTitle"))) {
        // The entry without a title may still have a hidden title item; filtering leaves the two
        // visible ones, in the order of the list.
        if (title->isVisible())
            titles.append(textOf(title));
    }
    EXPECT_EQ(titles, (QStringList { QStringLiteral("系统维护"), QStringLiteral("新功能") }));
    QQuickItem *scroll = window->find(QStringLiteral("announcementList"));
    ASSERT_TRUE(scroll);
    // The long notice has to overflow the visible height by more than 50 pixels, otherwise the
    // scrolling and fade checks below would mean little.
    EXPECT_GT(scroll->property("contentHeight").toReal(), scroll->height() + 50);
    EXPECT_LE(scroll->height(), scroll->property("maxHeight").toReal());
    // A fade hints at the text below until the list is scrolled to its end.
    QQuickItem *fade = window->find(QStringLiteral("scrollFade"));
    ASSERT_TRUE(fade);
    EXPECT_TRUE(fade->isVisible());
    // The end of a list is its content height less its own height: 900 of content in a height of
    // 500 ends at 400.
    scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
    EXPECT_TRUE(spinUntil([&] { return !fade->isVisible(); }));
    scroll->setProperty("contentY", 0);
    // The dialog stays inside the window.
    QQuickItem *frame = window->find(QStringLiteral("dialogTitle"));
    // A negative scene y would mean that the heading has been pushed out over the top edge.
    EXPECT_GE(frame->mapToScene(QPointF(0, 0)).y(), 0);

    click(w, window->find(QStringLiteral("dialogClose")));
    // Waits for the coroutine, not for the items: closing has to resume whoever awaits open().
    EXPECT_TRUE(spinUntil([&] { return closed; }));
}

TEST_F(ShellDialogs, AboutShowsNameVersionAndSlogan)
{
    auto window = openQuiet();
    QQuickWindow *w = window->window();
    click(w, window->find(QStringLiteral("moreButton")));
    // The menu entry must be visible before it is clicked, since click() aims at the item's place
    // on screen.
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *item = window->find(QStringLiteral("aboutItem"));
        return item && item->isVisible();
    }));
    spinFor(300ms);
    click(w, window->find(QStringLiteral("aboutItem")));
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("aboutSlogan")); }));
    QQuickItem *title = window->find(QStringLiteral("dialogTitle"));
    EXPECT_EQ(textOf(title), pc->appName());
    // The counterpart to the long name below: the usual name fits on one line, uncut.
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    EXPECT_FALSE(title->property("truncated").toBool());
    EXPECT_EQ(textOf(window->find(QStringLiteral("aboutVersion"))), pc->appVersion());
    EXPECT_EQ(textOf(window->find(QStringLiteral("aboutSlogan"))), pc->appSlogan());
    EXPECT_EQ(window->find(QStringLiteral("dialogClose"))->property("tooltip").toString(),
        QStringLiteral("关闭"));
    spinFor(400ms);
    window->screenshot(QStringLiteral("dialog-about"));
    QTest::keyClick(w, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !dialogOpen(ImmDialog::About); }));

    // A name too long for the heading takes two lines and is cut after them.
    QVariantMap args;
    args.insert(
        QStringLiteral("appName"), QStringLiteral("Kestrova 超长名字的桌面客户端 ").repeated(6));
    args.insert(QStringLiteral("appVersion"), QStringLiteral("1.0.0"));
    args.insert(QStringLiteral("appSlogan"), pc->appSlogan());
    // Passes its values as parameters for the same reason as in the announcement test. Nothing
    // waits for its end, because this dialog stays open until the test is over.
    [](ImmDialogPresenter *dialogs, QVariantMap args) -> QCoro::Task<> {
        co_await dialogs->open(ImmDialog::About, args);
    }(shell->dialogs(), args);
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("aboutSlogan")); }));
    // Looked up again, since the earlier pointer belongs to the dialog that was closed.
    title = window->find(QStringLiteral("dialogTitle"));
    EXPECT_EQ(title->property("lineCount").toInt(), 2);
    EXPECT_TRUE(title->property("truncated").toBool());
    // The close symbol keeps its place beside the heading.
    QQuickItem *close = window->find(QStringLiteral("dialogClose"));
    // Compares the right edge of the heading with the left edge of the close symbol, both in scene
    // coordinates because the two items may have different parents.
    EXPECT_LE(
        title->mapToScene(QPointF(title->width(), 0)).x(), close->mapToScene(QPointF(0, 0)).x());
    spinFor(400ms);
    window->screenshot(QStringLiteral("dialog-about-long-name"));
}

} // namespace
