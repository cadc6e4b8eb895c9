/*
 * Drives the preferences store from the test process and, through short-lived peer processes, from
 * outside it, to check typing, file modes, locking, crash recovery and sealing of the user record.
 * Each test gets its own temporary directory, and the peers find the same store because the
 * fixture passes that directory in their environment. Peers answer in lines on stdout, which the
 * tests compare with what their own connection reads. Where the store's own view is not enough, a
 * test opens the database with plain SQLite or searches the raw files for the token.
 */
#include "state/preferences_store.h"
#include "state/store_key.h"
#include "support/keyring_session.h"
#include "support/task_runner.h"

#include <gmock/gmock.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <optional>

#include <sys/stat.h>

namespace {

using testing::HasSubstr;

const QString kToken = QStringLiteral("tok-3f9a1c77e2b84d10");
// Holds the same token text as kToken. Change both together, or the searches on disk would look
// for bytes that were not written and pass for nothing.
const QString kUserJson = QStringLiteral(R"({"username":"viewer","token":"tok-3f9a1c77e2b84d10"})");

// gtest builds a new fixture for every test, so no test sees another's database or key.
class StoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A subdirectory that does not exist yet, so the first open has to create it.
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data"); }

    // Each call asks for a new store on the same directory. The key file is forced, so the result
    // does not depend on a keyring running on the desktop.
    std::shared_ptr<PreferencesStore> open()
    {
        PreferencesStore::Options options;
        options.dataDir = dataDir();
        options.useSecretService = false;
        return testsupport::runTask(PreferencesStore::open(options));
    }

    QProcessEnvironment peerEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The same directory open() uses; without it the peer would work on some other store.
        env.insert(QStringLiteral("YARLO_DATA_DIR"), dataDir());
        // No session bus: the peer keeps its key in the key file, like open() above.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=/nonexistent/yarlo-test-bus"));
        return env;
    }

    // Returns without waiting for the process to start or end. A given env replaces the default
    // one whole and is not merged with it, so it must carry YARLO_DATA_DIR itself.
    std::unique_ptr<QProcess> startPeer(
        const QStringList &args, const std::optional<QProcessEnvironment> &env = {}) const
    {
        auto peer = std::make_unique<QProcess>();
        peer->setProcessEnvironment(env.value_or(peerEnvironment()));
        // The peer's stderr goes straight to the test's own, which keeps it out of the stdout
        // lines that are compared.
        peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer->start(QStringLiteral(STORE_PEER), args);
        return peer;
    }

    // Runs a peer to the end and returns its output lines.
    QStringList runPeer(
        const QStringList &args, const std::optional<QProcessEnvironment> &env = {}) const
    {
        auto peer = startPeer(args, env);
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method has one to
        // return. After a timeout the caller gets whatever lines had arrived.
        EXPECT_TRUE(peer->waitForFinished(60000)) << args.join(u' ').toStdString();
        EXPECT_EQ(peer->exitCode(), 0) << args.join(u' ').toStdString();
        // The final newline would otherwise add an empty last entry and break the exact list
        // comparisons.
        return QString::fromUtf8(peer->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    QStringList filesContaining(const QByteArray &needle) const
    {
        return testsupport::filesContaining(dataDir(), needle);
    }

    // Removes the directory when the fixture goes, after the stores and peers local to the test
    // body are gone.
    QTemporaryDir m_dir;
};

TEST_F(StoreTest, TypedValuesReadBackOnlyAsTheirType)
{
    auto store = open();
    store->setText(QStringLiteral("t"), QStringLiteral("文本 with \"quotes\""));
    // This is -(2^53 + 1), which a double cannot hold: a trip through one would give back
    // -9007199254740992.
    store->setInteger(QStringLiteral("i"), -9007199254740993LL);
    store->setReal(QStringLiteral("r"), 0.35);
    // Without a fractional part, 50.0 would show up a store that saves it as an integer, because
    // real() refuses integers.
    store->setReal(QStringLiteral("whole"), 50.0);
    store->setTruth(QStringLiteral("b"), false);

    EXPECT_EQ(store->text(QStringLiteral("t")), QStringLiteral("文本 with \"quotes\""));
    EXPECT_EQ(store->integer(QStringLiteral("i")), -9007199254740993LL);
    EXPECT_EQ(store->real(QStringLiteral("r")), 0.35);
    EXPECT_EQ(store->real(QStringLiteral("whole")), 50.0);
    // An empty optional does not equal false, so this also tells a stored false from a missing
    // value.
    EXPECT_EQ(store->truth(QStringLiteral("b")), false);

    // A value of another type is not silently converted.
    EXPECT_EQ(store->integer(QStringLiteral("t")), std::nullopt);
    EXPECT_EQ(store->text(QStringLiteral("i")), std::nullopt);
    EXPECT_EQ(store->integer(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(store->truth(QStringLiteral("i")), std::nullopt);
    EXPECT_EQ(store->real(QStringLiteral("i")), std::nullopt);

    // A write replaces the value whatever its type was; remove leaves nothing.
    store->setTruth(QStringLiteral("t"), true);
    EXPECT_EQ(store->text(QStringLiteral("t")), std::nullopt);
    EXPECT_EQ(store->truth(QStringLiteral("t")), true);
    store->remove(QStringLiteral("t"));
    // Removing a key that does not exist must pass quietly.
    store->remove(QStringLiteral("never-written"));
    EXPECT_FALSE(store->contains(QStringLiteral("t")));
    EXPECT_EQ(store->truth(QStringLiteral("t")), std::nullopt);

    // Values survive a new connection.
    store.reset();
    store = open();
    EXPECT_EQ(store->integer(QStringLiteral("i")), -9007199254740993LL);
}

TEST_F(StoreTest, FilesArePrivateToTheUser)
{
    auto store = open();
    store->setText(QLatin1String(prefs::kUserInfo), kUserJson);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(store->filePath()).constData(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0600 is read and
    // write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(store->keyFilePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The directory holding the key is checked as well; 0700 keeps other users from listing or
    // entering it.
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(store->keyFilePath()).absolutePath()).constData(),
                  &info),
        0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(StoreTest, SecondProcessSeesEachWriteAtOnce)
{
    auto store = open();
    const QString history = QLatin1String(prefs::kHistoryVods);
    store->setText(history, QStringLiteral(R"([{"vod_id":1}])"));
    // runPeer returns after the peer has exited, so the order of write and read is fixed while
    // this process keeps its connection open.
    EXPECT_EQ(runPeer({ QStringLiteral("get"), history }),
        QStringList { QStringLiteral(R"(value:[{"vod_id":1}])") });

    // The peer's write is seen by this process's next read on the connection it already had.
    EXPECT_EQ(runPeer({ QStringLiteral("set"), history, QStringLiteral(R"([{"vod_id":2}])") }),
        QStringList { QStringLiteral("ok") });
    EXPECT_EQ(store->text(history), QStringLiteral(R"([{"vod_id":2}])"));

    // Sealed values cross too: both processes find the same key.
    store->setText(QLatin1String(prefs::kUserInfo), kUserJson);
    EXPECT_EQ(runPeer({ QStringLiteral("get"), QLatin1String(prefs::kUserInfo) }),
        QStringList { QStringLiteral("value:") + kUserJson });
    runPeer({ QStringLiteral("set"), QLatin1String(prefs::kUserInfo), QStringLiteral("{}") });
    EXPECT_EQ(store->text(QLatin1String(prefs::kUserInfo)), QStringLiteral("{}"));
}

TEST_F(StoreTest, ConcurrentWritersNeverFail)
{
    auto store = open();
    // Both peers write the same keys with the same values, so the final contents do not depend on
    // which one commits last. This process writes keys of its own in between.
    auto a = startPeer({ QStringLiteral("write-run"), QStringLiteral("300") });
    auto b = startPeer({ QStringLiteral("write-run"), QStringLiteral("300") });
    for (int i = 0; i < 300; ++i)
        store->setInteger(QStringLiteral("main_%1").arg(i), i);
    for (QProcess *peer : { a.get(), b.get() }) {
        // Output is first collected here. The 300 ack lines come to about 2 KB, which fits in the
        // pipe, so a peer does not block while the loop above runs.
        ASSERT_TRUE(peer->waitForFinished(90000));
        EXPECT_EQ(peer->exitCode(), 0);
        const QString out = QString::fromUtf8(peer->readAllStandardOutput());
        EXPECT_THAT(out.toStdString(), testing::Not(HasSubstr("error:")));
        // The last ack shows that the run got to its end; counting starts at 0.
        EXPECT_THAT(out.toStdString(), HasSubstr("ack 299"));
    }
    EXPECT_EQ(store->text(QStringLiteral("run_299")), QStringLiteral("value_299"));
    EXPECT_EQ(store->integer(QStringLiteral("main_299")), 299);
}

// Processes that open the store and let it go again, side by side: the last connection to close
// must not take the journal away from one that is opening.
TEST_F(StoreTest, OpeningWhileOthersOpenAndCloseNeverFails)
{
    open()->setText(QStringLiteral("churn"), QStringLiteral("x"));
    auto a = startPeer({ QStringLiteral("open-run"), QStringLiteral("300") });
    auto b = startPeer({ QStringLiteral("open-run"), QStringLiteral("300") });
    // The store returned by open() is a temporary, released at the end of the statement, so each
    // round is a full open, read and close.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(open()->text(QStringLiteral("churn")), QStringLiteral("x")) << "open " << i;
    for (QProcess *peer : { a.get(), b.get() }) {
        ASSERT_TRUE(peer->waitForFinished(90000));
        const QString out = QString::fromUtf8(peer->readAllStandardOutput());
        EXPECT_THAT(out.toStdString(), HasSubstr("opened 300"));
        EXPECT_EQ(peer->exitCode(), 0) << out.toStdString();
    }
}

// A process that opens the store a second time while it holds it open keeps its file locks, so
// another process that closes its own connection does not take itself for the last one and
// delete the journal the first still writes to.
TEST_F(StoreTest, ASecondOpenInOneProcessKeepsTheOthersOffItsJournal)
{
    auto held = open();
    held->setText(QStringLiteral("before"), QStringLiteral("1"));
    // POSIX file locks belong to the process, and closing any descriptor of a file drops them all.
    // Opening and closing a second store here would expose that.
    auto second = open();
    second.reset();
    EXPECT_THAT(
        runPeer({ QStringLiteral("open-run"), QStringLiteral("1") }).join(u' ').toStdString(),
        HasSubstr("opened 1"));
    // Written through the first connection after the peer has closed its own. Had the peer deleted
    // the journal, this write would be lost to the reader below.
    held->setText(QStringLiteral("after"), QStringLiteral("2"));
    EXPECT_EQ(runPeer({ QStringLiteral("get"), QStringLiteral("after") }),
        QStringList({ QStringLiteral("value:2") }));
    // The journal must still be there because held is still open.
    EXPECT_TRUE(QFile::exists(held->filePath() + QStringLiteral("-wal")));
}

TEST_F(StoreTest, KilledWriterLeavesEveryAcknowledgedWrite)
{
    open(); // creates the file, as the main window would have
    auto writer = startPeer({ QStringLiteral("write-run"), QStringLiteral("1000000") });
    ASSERT_TRUE(writer->waitForStarted());
    // Stands for no ack yet. The loop runs until index 400 is seen, which means at least 401
    // committed writes.
    int acknowledged = -1;
    QByteArray pending;
    // Bounds the wait, so a writer that fails or stalls ends in the assertion below and not in a
    // hang.
    const QDateTime deadline = QDateTime::currentDateTime().addSecs(60);
    while (acknowledged < 400 && QDateTime::currentDateTime() < deadline) {
        writer->waitForReadyRead(1000);
        pending += writer->readAllStandardOutput();
        qsizetype newline;
        // A read can end in the middle of a line. Only whole lines are parsed, or "ack 123" cut
        // after "12" would count as 12; the rest waits in pending.
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline);
            pending.remove(0, newline + 1);
            if (line.startsWith("ack "))
                acknowledged = line.mid(4).toInt();
        }
    }
    ASSERT_GE(acknowledged, 400);
    writer->kill(); // SIGKILL, in the middle of the next write
    // Acks still unread in the pipe are not counted, so acknowledged can be too low but not too
    // high.
    ASSERT_TRUE(writer->waitForFinished());
    // Confirms that the writer was killed at work and had not finished its million writes.
    ASSERT_EQ(writer->exitStatus(), QProcess::CrashExit);

    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error and not a new, empty database that
    // would pass the check. Plain SQLite looks at the file before the store reopens it.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dataDir() + "/preferences.sqlite3").constData(),
                  &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    sqlite3_stmt *check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    auto store = open();
    int missing = 0;
    // The bound is inclusive: with a last ack of 412, the 413 keys run_0 to run_412 must be there.
    for (int i = 0; i <= acknowledged; ++i) {
        if (store->text(QStringLiteral("run_%1").arg(i)) != QStringLiteral("value_%1").arg(i))
            ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << acknowledged + 1 << " acknowledged writes";
}

TEST_F(StoreTest, RacingKeyFileCreatorsAllUseOneKey)
{
    // No store is opened first, so the peers also race to create the directories above the key.
    const QString path = dataDir() + QStringLiteral("/keys/preferences.key");
    // The 700 ms give all eight processes time to start; each then waits for this same moment, so
    // that their calls collide.
    const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 700);
    std::vector<std::unique_ptr<QProcess>> peers;
    for (int i = 0; i < 8; ++i)
        peers.push_back(startPeer({ QStringLiteral("key-file"), path, start }));
    QSet<QString> keys;
    for (auto &peer : peers) {
        ASSERT_TRUE(peer->waitForFinished(30000));
        ASSERT_EQ(peer->exitCode(), 0) << peer->readAllStandardOutput().toStdString();
        keys.insert(QString::fromUtf8(peer->readAllStandardOutput()).trimmed());
    }
    // Equal keys collapse in the set, so eight agreeing peers leave one entry.
    ASSERT_EQ(keys.size(), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Agreement among the peers is not enough: the key they used must also be the one later
    // processes will load.
    EXPECT_EQ(QString::fromLatin1(file.readAll().toHex()), *keys.begin());
    // No half-written temporaries are left beside it.
    EXPECT_EQ(QDir(dataDir() + QStringLiteral("/keys")).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("preferences.key") });
}

TEST_F(StoreTest, TokenIsNeverInClearOnDisk)
{
    auto store = open();
    store->setText(QLatin1String(prefs::kUserInfo), kUserJson);
    store->setText(QLatin1String(prefs::kUserInfo), kUserJson); // a replaced value, too
    EXPECT_EQ(store->text(QLatin1String(prefs::kUserInfo)), kUserJson);
    EXPECT_EQ(store->protection(), PreferencesStore::Protection::KeyFile);
    EXPECT_THAT(filesContaining(kToken.toUtf8()), testing::IsEmpty()); // database and WAL, open
    store.reset();
    EXPECT_THAT(filesContaining(kToken.toUtf8()), testing::IsEmpty()); // after the checkpoint
}

TEST_F(StoreTest, ValueStoredInClearIsReadAndThenSealed)
{
    // Creates the database and its table, then closes it, so the row below can be inserted from
    // outside the store.
    open().reset();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataDir() + "/preferences.sqlite3").constData(), &db),
        SQLITE_OK);
    // A row is key, type tag and value, with 't' for text. The JSON has no single quotes, so it
    // can stand in the SQL literal as it is.
    const std::string insert
        = "INSERT INTO preferences VALUES ('pc_user_info', 't', '" + kUserJson.toStdString() + "')";
    ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Shows that the search does find a token in clear; without this the empty result further down
    // would prove nothing.
    ASSERT_THAT(filesContaining(kToken.toUtf8()), testing::Not(testing::IsEmpty()));

    auto store = open();
    EXPECT_EQ(store->text(QLatin1String(prefs::kUserInfo)), kUserJson);
    store.reset();
    // Nothing was written through setText since the insert, so opening and reading alone must have
    // sealed the value and cleared the old bytes from the files.
    EXPECT_THAT(filesContaining(kToken.toUtf8()), testing::IsEmpty());
    EXPECT_EQ(open()->text(QLatin1String(prefs::kUserInfo)), kUserJson);
}

TEST_F(StoreTest, SealedValueWithoutItsKeyReadsAsMissing)
{
    auto store = open();
    store->setText(QLatin1String(prefs::kUserInfo), kUserJson);
    // Taken while the store is open, as the path comes from the store; the key is swapped only
    // after the store is released.
    const QString keyFile = store->keyFilePath();
    store.reset();

    // Another key in the file: the seal no longer opens, and the store still works.
    QFile::remove(keyFile);
    storekey::loadOrCreateKeyFile(keyFile);
    store = open();
    EXPECT_EQ(store->text(QLatin1String(prefs::kUserInfo)), std::nullopt);
    // A new write replaces the value that could not be opened and is sealed with the present key.
    store->setText(QLatin1String(prefs::kUserInfo), kUserJson);
    EXPECT_EQ(store->text(QLatin1String(prefs::kUserInfo)), kUserJson);
    store.reset();

    // A key file others may read is not used.
    QFile::setPermissions(
        keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    store = open();
    EXPECT_EQ(store->text(QLatin1String(prefs::kUserInfo)), std::nullopt);
    // A read can fall back to missing, but a write has to fail loudly, or the caller would believe
    // the login was saved.
    EXPECT_THROW(store->setText(QLatin1String(prefs::kUserInfo), kUserJson), StoreError);
}

// No bus address and no bus socket in the runtime directory: the key file serves at once, and
// no session bus is launched for the display just to ask it (GLib would run dbus-launch).
TEST_F(StoreTest, WithoutSessionBusNoBusIsLaunched)
{
    const QString bin = m_dir.path() + QStringLiteral("/bin");
    const QString runtime = m_dir.path() + QStringLiteral("/runtime");
    const QString marker = m_dir.path() + QStringLiteral("/launched");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(runtime));
    QFile launcher(bin + QStringLiteral("/dbus-launch"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\ntouch \"" + QFile::encodeName(marker) + "\"\nexit 1\n");
    launcher.close();
    launcher.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed, not pointed at a dead socket as in peerEnvironment(): only a missing address makes
    // GLib think of launching a bus.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Launching a bus is only tried for a display.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    // Put first in PATH so that the script is found before an installed dbus-launch.
    env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("YARLO_DATA_DIR"), dataDir());

    EXPECT_EQ(
        runPeer({ QStringLiteral("protection") }, env), QStringList { QStringLiteral("key-file") });
    EXPECT_EQ(runPeer({ QStringLiteral("set"), QLatin1String(prefs::kUserInfo), kUserJson }, env),
        QStringList { QStringLiteral("ok") });
    EXPECT_EQ(runPeer({ QStringLiteral("get"), QLatin1String(prefs::kUserInfo) }, env),
        QStringList { QStringLiteral("value:") + kUserJson });
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_THAT(filesContaining(kToken.toUtf8()), testing::IsEmpty());
}

// The desktop path: a keyring daemon of our own in a private session bus.
TEST_F(StoreTest, SecretServiceKeepsTheKeyOffDisk)
{
    if (!testsupport::KeyringSession::available())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon not installed";
    testsupport::KeyringSession session;
    QProcessEnvironment env;
    env.insert(QStringLiteral("YARLO_DATA_DIR"), dataDir());
    // Path and JSON travel as variables, so the quotes in the JSON need no escaping in the shell
    // script.
    env.insert(QStringLiteral("PEER"), QStringLiteral(STORE_PEER));
    env.insert(QStringLiteral("USER_JSON"), kUserJson);

    // Two processes in one session: the second finds the key the first stored.
    const auto result = session.run(
        QStringLiteral("\"$PEER\" protection && \"$PEER\" set pc_user_info \"$USER_JSON\" "
                       "&& \"$PEER\" get pc_user_info\n"),
        env);
    // The commands are chained with &&, so a zero exit code means that all three succeeded.
    ASSERT_EQ(result.exitCode, 0) << result.lines.join(u'\n').toStdString()
                                  << result.errors.toStdString();
    // The outer parentheses keep the commas in the braces from being taken as separators of macro
    // arguments.
    EXPECT_EQ(result.lines,
        (QStringList { QStringLiteral("secret-service"), QStringLiteral("ok"),
            QStringLiteral("value:") + kUserJson }));
    EXPECT_FALSE(QFileInfo::exists(dataDir() + QStringLiteral("/keys/preferences.key")));
    EXPECT_THAT(filesContaining(kToken.toUtf8()), testing::IsEmpty());

    // Outside that session the key is out of reach: the value reads as missing.
    EXPECT_EQ(runPeer({ QStringLiteral("get"), QLatin1String(prefs::kUserInfo) }),
        QStringList { QStringLiteral("missing") });
}

} // namespace
