// Log-in, registration, log-out and the account dialog against the reference backend; the
// token on disk.

#include "state/imm_account_dialog_state.h"
#include "state_fixture.h"

#include "support/keyring_session.h"

#include <sqlite3.h>

namespace statetest {
namespace {

using testsupport::DevServer;

// Checks account changes in three places at once: the state in memory, the record in the store and
// the requests the backend received. Records seeded with storedLogin() or putStored() must be
// written before readyState(), which starts a state from them, and a NotificationLog is created
// after it so that start-up changes are not counted. The dialog tests put ImmAccountDialogState on
// top of the same state and look at how it turns failures into text.
class Account : public StateTest { };

using testsupport::filesContaining;

TEST_F(Account, LoginStoresTheUserAndMergesAtOnce)
{
    server().registerUser(QStringLiteral("member01"), QStringLiteral("secret-01"));
    // Another user is logged in first, so the test covers replacing an account and its token, not
    // just filling an empty one.
    storedLogin(QStringLiteral("member00"));
    auto state = readyState();
    // The start-up merge of the first user has just run; the gate is closed.
    ASSERT_TRUE(state->lastHistorySync().isValid());

    NotificationLog log(*state);
    // The spaces around the name must be trimmed before sending: "  member01 " goes out as
    // "member01".
    runTask(state->login(QStringLiteral("  member01 "), QStringLiteral("secret-01")));
    const Json sent = bodies("/api/v1/user/login");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["username"], "member01");
    EXPECT_TRUE(sent[0].contains("password"));
    // The previous user's token must not travel with the log-in of the next one.
    EXPECT_FALSE(sent[0].contains("auth_token"));

    EXPECT_EQ(json::text(state->userInfo()["username"]), QStringLiteral("member01"));
    EXPECT_TRUE(state->isLogin());
    EXPECT_EQ(stored(prefs::kUserInfo), state->userInfo());
    EXPECT_GE(log.count(), 1u);
    // The new user's history is asked for with the new token, gate or not.
    ASSERT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 1; }));
    // The merge of the first user is not in this count, so the first body belongs to the merge
    // that the log-in started.
    EXPECT_EQ(bodies("/api/v1/vod/historyvod")[0]["action"], "getlist");
}

TEST_F(Account, RejectedLoginKeepsTheUser)
{
    const QString token = storedLogin(QStringLiteral("member02"));
    auto state = readyState();
    const Json before = state->userInfo();
    // Caught by hand because the error itself is needed for cleanError(); an exception of another
    // type would still fail the test.
    try {
        runTask(state->login(QStringLiteral("member02"), QStringLiteral("wrong")));
        FAIL() << "a wrong password logged in";
    } catch (const ApiError &e) {
        EXPECT_FALSE(cleanError(e).isEmpty());
    }
    EXPECT_EQ(state->userInfo(), before);
    // The token on disk is compared with the one seeded, so a rejected log-in must neither erase
    // nor replace the record.
    EXPECT_EQ(stored(prefs::kUserInfo)["token"], token.toStdString());

    // The next answer is a JSON array, which is a malformed reply and not a refusal, hence a
    // different exception type.
    server().injectFailure(QStringLiteral("/api/v1/user/login"), DevServer::Failure::JsonArray, 1);
    EXPECT_THROW(runTask(state->login(QStringLiteral("member02"), QStringLiteral("pass-1234"))),
        ResponseFormatError);
    EXPECT_EQ(state->userInfo(), before);
}

TEST_F(Account, RegisterSendsGroupTwoAndDoesNotMerge)
{
    auto state = readyState();
    runTask(state->registerAccount(QStringLiteral(" newbie01 "), QStringLiteral("pw-newbie")));
    const Json sent = bodies("/api/v1/user/registe");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["username"], "newbie01");
    EXPECT_EQ(sent[0]["group"], 2);
    EXPECT_TRUE(sent[0].contains("password"));
    EXPECT_TRUE(state->isLogin());
    EXPECT_EQ(stored(prefs::kUserInfo), state->userInfo());
    // Absence can only be shown by letting the event loop run; checked at once, the count would be
    // zero even if a merge were about to start.
    testsupport::spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(requests("/api/v1/vod/historyvod"), 0);
}

TEST_F(Account, LogoutErasesHistoryAndKeepsFavorites)
{
    storedLogin(QStringLiteral("member03"));
    // History and favorites hold different ids, 101 and 102, so the checks can tell which list
    // survived.
    putStored(
        prefs::kHistoryVods, Json::array({ Json { { "vod_id", 101 }, { "updatetime", 5 } } }));
    putStored(prefs::kLovedVods, Json::array({ Json { { "vod_id", 102 } } }));
    auto state = readyState();

    NotificationLog log(*state);
    runTask(state->logout());
    EXPECT_FALSE(state->isLogin());
    EXPECT_EQ(state->displayName(), QStringLiteral("登录"));
    EXPECT_TRUE(state->historyVods().isEmpty());
    // History stays in the store as an empty list, while the user record is removed altogether.
    EXPECT_EQ(store()->text(QLatin1String(prefs::kHistoryVods)), QStringLiteral("[]"));
    EXPECT_FALSE(store()->contains(QLatin1String(prefs::kUserInfo)));
    EXPECT_EQ(idsOf(state->lovedVods()), (QList<qint64> { 102 }));
    EXPECT_EQ(idsOf(state->favoriteVideos()), (QList<qint64> { 102 }));
    // User and history change together under a single notification, and the log-out needs no
    // request to the backend.
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(server().lastRequests().empty());

    // The next process starts logged out.
    EXPECT_FALSE(restoredState()->isLogin());
}

// The account in memory is what the store holds: a user record that cannot be written is no
// login here either, and a log-out the store refuses leaves the user and the history in place.
TEST_F(Account, StoreFailureLeavesTheAccountAsStored)
{
    // The account exists on the server, so the log-in is accepted there and only the local write
    // can fail.
    server().registerUser(QStringLiteral("member08"), QStringLiteral("secret-08"));
    // The key that seals the user record: once others may read it, no record is sealed.
    store()->setText(QLatin1String(prefs::kUserInfo), QStringLiteral("{}"));
    // The write before this was needed to have the key file created; removing the record leaves
    // the store without a user.
    store()->remove(QLatin1String(prefs::kUserInfo));
    const QString keyFile = m_install.dataDir() + QStringLiteral("/keys/preferences.key");
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    auto state = readyState();
    // The permissions change only after readyState(), so that start-up still works with a usable
    // key.
    ASSERT_TRUE(QFile::setPermissions(
        keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));

    NotificationLog log(*state);
    EXPECT_THROW(
        runTask(state->login(QStringLiteral("member08"), QStringLiteral("secret-08"))), StoreError);
    EXPECT_THROW(
        runTask(state->registerAccount(QStringLiteral("member09"), QStringLiteral("pw-09"))),
        StoreError);
    EXPECT_FALSE(state->isLogin());
    EXPECT_EQ(state->userInfo(), Json::object());
    // Listeners must not hear of an account that was never stored, so neither failed attempt may
    // notify.
    EXPECT_EQ(log.count(), 0u);
    EXPECT_FALSE(store()->contains(QLatin1String(prefs::kUserInfo)));

    // The dialog says why and stays open on the log-in form.
    ImmAccountDialogState dialog(state.get());
    dialog.setAccount(QStringLiteral("member08"));
    dialog.setPassword(QStringLiteral("secret-08"));
    // Unlike login(), submit() does not throw here: the store error ends up in the dialog's error
    // text.
    runTask(dialog.submit());
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_FALSE(dialog.errorText().isEmpty());
    EXPECT_FALSE(dialog.loggedIn());
}

TEST_F(Account, LogoutTheStoreRefusesKeepsUserAndHistory)
{
    storedLogin(QStringLiteral("member10"));
    putStored(
        prefs::kHistoryVods, Json::array({ Json { { "vod_id", 101 }, { "updatetime", 5 } } }));
    auto state = readyState();
    ASSERT_TRUE(state->isLogin());
    // Taken after start-up instead of from the seed, because the start-up merge may already have
    // changed the list.
    const QList<qint64> history = idsOf(state->historyVods());
    ASSERT_FALSE(history.isEmpty());

    // Another connection holds the write lock past the store's patience.
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(store()->filePath()).constData(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so the
    // log-out's own write is blocked.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    NotificationLog log(*state);
    ImmAccountDialogState dialog(state.get());
    // The time limit has to outlast the store's own wait for the lock, or the task would be given
    // up before the store reports failure.
    runTask(dialog.logout(), std::chrono::seconds(20));
    // The lock is released before the checks, which read the store again.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    EXPECT_TRUE(state->isLogin());
    EXPECT_EQ(idsOf(state->historyVods()), history);
    EXPECT_EQ(log.count(), 0u);
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_FALSE(dialog.errorText().isEmpty());
    EXPECT_TRUE(store()->contains(QLatin1String(prefs::kUserInfo)));
    EXPECT_EQ(idsOf(stored(prefs::kHistoryVods)), history);
}

TEST_F(Account, DialogSubmit)
{
    server().registerUser(QStringLiteral("member04"), QStringLiteral("secret-04"));
    auto state = readyState();
    ImmAccountDialogState dialog(state.get());
    QSignalSpy closed(&dialog, &ImmAccountDialogState::closed);

    // Missing input: no request at all; a password of spaces is a password.
    const std::pair<const char *, const char *> missing[] = { { "   ", "pw" }, { "member04", "" } };
    // The account is trimmed before the test for emptiness and the password is not, so three
    // spaces count as missing only in the first field.
    for (const auto &[account, password] : missing) {
        dialog.setAccount(QString::fromUtf8(account));
        dialog.setPassword(QString::fromUtf8(password));
        runTask(dialog.submit());
        EXPECT_EQ(dialog.errorText(), ImmAccountDialogState::kMissingInput);
        EXPECT_FALSE(dialog.busy());
    }
    EXPECT_EQ(requests("/api/v1/user/login"), 0);

    dialog.setAccount(QStringLiteral("member04"));
    dialog.setPassword(QStringLiteral("   "));
    runTask(dialog.submit());
    EXPECT_EQ(requests("/api/v1/user/login"), 1);
    EXPECT_FALSE(dialog.errorText().isEmpty());
    // A different text than the missing-input one shows that the message came from the rejected
    // request.
    EXPECT_NE(dialog.errorText(), ImmAccountDialogState::kMissingInput);
    EXPECT_FALSE(dialog.busy());
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_FALSE(state->isLogin());

    // While a request runs the dialog is busy and the error line is cleared.
    server().injectLatency(QStringLiteral("/api/v1/user/login"), 300, 1);
    dialog.setPassword(QStringLiteral("secret-04"));
    // The call runs up to its first wait, so busy and the cleared error line can be checked before
    // the delayed answer arrives.
    auto running = dialog.submit();
    EXPECT_TRUE(dialog.busy());
    EXPECT_EQ(dialog.errorText(), QString());
    runTask(std::move(running));
    // The spy has been listening since the dialog was made, so one signal also means that the
    // rejected attempts did not close it.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(json::text(state->userInfo()["username"]), QStringLiteral("member04"));

    // Registering through the dialog.
    ImmAccountDialogState signup(state.get());
    signup.setRegisterMode(true);
    signup.setAccount(QStringLiteral("member05"));
    signup.setPassword(QStringLiteral("secret-05"));
    runTask(signup.submit());
    EXPECT_FALSE(signup.isOpen());
    // The newest registration is the one just sent through the dialog.
    EXPECT_EQ(bodies("/api/v1/user/registe").back()["group"], 2);
}

TEST_F(Account, DialogClosedWhileWaitingShowsNothing)
{
    auto state = readyState();
    ImmAccountDialogState dialog(state.get());
    dialog.setAccount(QStringLiteral("nobody"));
    dialog.setPassword(QStringLiteral("wrong"));
    server().injectLatency(QStringLiteral("/api/v1/user/login"), 300, 1);
    auto running = dialog.submit();
    // Closed while the delayed answer is outstanding; "nobody" is not registered, so the late
    // rejection would otherwise set an error text.
    dialog.close();
    // The task must finish before the dialog goes out of scope, and its late answer has to arrive
    // for the check to mean anything.
    runTask(std::move(running));
    EXPECT_EQ(dialog.errorText(), QString());
}

TEST_F(Account, TokenIsNotInClearOnDiskAfterALogin)
{
    server().registerUser(QStringLiteral("member06"), QStringLiteral("secret-06"));
    auto state = readyState();
    runTask(state->login(QStringLiteral("member06"), QStringLiteral("secret-06")));
    const QByteArray token = state->token().toUtf8();
    // An empty token would make the search through the files meaningless.
    ASSERT_FALSE(token.isEmpty());
    // Waits for the merge after the log-in, then a little longer, so that what it writes is on
    // disk before the files are searched.
    spinUntil([&] { return requests("/api/v1/vod/historyvod") >= 1; });
    testsupport::spinFor(std::chrono::milliseconds(200));

    EXPECT_TRUE(QFileInfo::exists(m_install.dataDir() + QStringLiteral("/keys/preferences.key")));
    EXPECT_THAT(filesContaining(m_install.dataDir(), token), testing::IsEmpty());
    // A second process reads the user with its token.
    EXPECT_EQ(restoredState()->token(), state->token());
}

// The desktop path: the key with a keyring daemon of our own in a private session bus.
TEST_F(Account, TokenIsNotInClearOnDiskWithTheSecretService)
{
    if (!testsupport::KeyringSession::available())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon not installed";
    server().registerUser(QStringLiteral("member07"), QStringLiteral("secret-07"));

    // The keyring is reachable only inside this session, so the log-in runs in a separate process
    // started there.
    testsupport::KeyringSession session;
    QProcessEnvironment env;
    // The peer process uses this test's data directory, which lets the checks below inspect the
    // files it wrote.
    env.insert(QStringLiteral("YARLO_DATA_DIR"), m_install.dataDir());
    env.insert(QStringLiteral("PEER"), QStringLiteral(STORE_PEER));
    env.insert(QStringLiteral("BACKEND"), server().baseUrl());
    const auto result
        = session.run(QStringLiteral("\"$PEER\" login \"$BACKEND\" member07 secret-07\n"), env);
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(result.lines[0], QStringLiteral("secret-service"));
    ASSERT_TRUE(result.lines[1].startsWith(QStringLiteral("token:")));
    // Drops the six characters of "token:", so "token:abcdefgh" leaves "abcdefgh".
    const QByteArray token = result.lines[1].mid(6).toUtf8();
    // A very short token could turn up in a file by chance and spoil the search.
    ASSERT_GE(token.size(), 8);

    // With the key held by the keyring, no key file may appear beside the data.
    EXPECT_FALSE(QFileInfo::exists(m_install.dataDir() + QStringLiteral("/keys/preferences.key")));
    EXPECT_THAT(filesContaining(m_install.dataDir(), token), testing::IsEmpty());
    EXPECT_TRUE(store()->contains(QLatin1String(prefs::kUserInfo)));
}

} // namespace
} // namespace statetest
