// Playing from the main window for real: a poster starts a player process of the product
// against the reference backend, with its payload file in a runtime directory of the test's
// own; a continue-watching card resumes in the in-window player of a development run.

#include "shell_fixture.h"

#include "backend/crypto.h"
#include "state/player_launch.h"
#include "support/dev_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

namespace {

using namespace shelltest;
using testsupport::runTask;
using testsupport::spinFor;
using testsupport::spinUntil;
using namespace std::chrono_literals;

// A player process of the product: its id and its arguments, decoded.
struct PlayerProcess {
    qint64 pid = 0;
    QString title;
    QString url;
    QString payload;
};

QString decoded(const QByteArray &value)
{
    const auto bytes = crypto::base64Decode(value);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// The player processes whose payload lies in `dir`.
std::vector<PlayerProcess> playersIn(const QString &dir)
{
    std::vector<PlayerProcess> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (!args.contains("--player"))
            continue;
        PlayerProcess player;
        player.pid = pid;
        for (qsizetype i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "--title")
                player.title = decoded(args[i + 1]);
            else if (args[i] == "--url")
                player.url = decoded(args[i + 1]);
            else if (args[i] == "--payload")
                player.payload = decoded(args[i + 1]);
        }
        if (player.payload.startsWith(dir + u'/'))
            found.push_back(player);
    }
    return found;
}

// Scrolls the home page until `item` stands wholly inside the window.
void bringIntoView(const ShellWindow &window, QQuickItem *item)
{
    QQuickItem *scroll = window.find(QStringLiteral("homeScroll"));
    const qreal bottom = item->mapToScene(QPointF(0, item->height())).y();
    const qreal limit = window.window()->height() - 24;
    if (scroll && bottom > limit) {
        scroll->setProperty("contentY", scroll->property("contentY").toReal() + bottom - limit);
        spinFor(300ms);
    }
}

class ShellPlayer : public ShellBackend {
protected:
    void SetUp() override
    {
        ShellBackend::SetUp();
        // The player processes share the test's store and find the backend through the
        // install's package file; their payload files go to a directory of this test's own.
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        install.useDataDirInThisProcess();
        testsupport::pointAtDevServer(install, server);
    }

    void TearDown() override
    {
        for (const PlayerProcess &player : playersIn(runtime.path()))
            ::kill(pid_t(player.pid), SIGKILL);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        ShellBackend::TearDown();
    }

    // The shell as the program has it: players start as processes of the install's executable.
    ImmersivePcShellState *realShell(const ShellWindow &window)
    {
        ImmersivePcShellState *shell = shellState(window);
        shell->setPlayerSpawner(nullptr);
        shell->setPlayerExecutable(install.executable());
        dismissStartupDialogs(shell);
        return shell;
    }

    // The history record of `id` once a player saved it after its playback started.
    Json playedRecord(qint64 id)
    {
        Json found;
        spinUntil(
            [&] {
                const auto text = runTask(PreferencesStore::open(options))
                                      ->textUtf8(QLatin1String(prefs::kHistoryVods));
                const Json list = text ? json::parse(*text) : Json::array();
                if (!list.is_array())
                    return false;
                for (const Json &record : list) {
                    if (json::integer(json::at(record, "vod_id")) == id
                        && json::has(record, "history_url")) {
                        found = record;
                        return true;
                    }
                }
                return false;
            },
            40s);
        return found;
    }

    QTemporaryDir runtime;
    QByteArray savedRuntime;
};

TEST_F(ShellPlayer, APosterStartsAPlayerProcessThatPlaysTheFirstEpisode)
{
    auto window = open();
    ImmersivePcShellState *shell = realShell(*window);
    ASSERT_TRUE(
        spinUntil([&] { return window->findAll(QStringLiteral("cardPicture")).size() > 1; }));
    const auto clickPoster = [&](int index) {
        QQuickItem *poster = window->findAll(QStringLiteral("cardPicture")).at(index);
        bringIntoView(*window, poster);
        click(window->window(), poster);
        // The title played goes to the head of the history.
        EXPECT_TRUE(spinUntil([&] { return !shell->preparingPlayback(); }));
        return pc->historyVods().at(0);
    };
    const Vod first = clickPoster(0);
    ASSERT_TRUE(spinUntil([&] { return playersIn(runtime.path()).size() == 1; }, 20s));
    const PlayerProcess player = playersIn(runtime.path()).front();
    EXPECT_EQ(player.title, first.name());
    EXPECT_FALSE(player.url.isEmpty());
    EXPECT_TRUE(QFileInfo(player.payload).fileName().startsWith(QLatin1String("orvane_player_")));

    // It played the first episode: its progress save after the start is in the shared store,
    // and its payload file went once it was read.
    const Json record = playedRecord(first.id());
    ASSERT_FALSE(record.is_null()) << "the player never saved its progress";
    EXPECT_EQ(json::text(json::at(record, "episode_key")).left(12), QStringLiteral("from:0;url:0"));
    EXPECT_FALSE(json::text(json::at(record, "history_url")).isEmpty());
    EXPECT_FALSE(QFile::exists(player.payload));

    // A second title: a second payload file of another name, a second process beside the first.
    const Vod second = clickPoster(1);
    ASSERT_NE(second.id(), first.id());
    ASSERT_TRUE(spinUntil([&] { return playersIn(runtime.path()).size() == 2; }, 20s));
    std::vector<PlayerProcess> both = playersIn(runtime.path());
    EXPECT_NE(both[0].pid, both[1].pid);
    EXPECT_NE(both[0].payload, both[1].payload);
    EXPECT_FALSE(playedRecord(second.id()).is_null());
}

TEST_F(ShellPlayer, NamesWithSpacesQuotesAndChineseArriveUnchanged)
{
    auto window = open();
    ImmersivePcShellState *shell = realShell(*window);
    const Vod vod = pc->recommendVods().at(2);
    const QString title = QStringLiteral("  星河 & 大海 \"上\" 'x' $HOME `id` ; ");
    Json payload = vod.map();
    runTask(shell->spawnPlayer(payload, title, vod.playUrl()));
    ASSERT_TRUE(spinUntil([&] { return playersIn(runtime.path()).size() == 1; }, 20s));
    EXPECT_EQ(playersIn(runtime.path()).front().title, title);
    // The player took it whole (its title is trimmed, as the player's arguments are read).
    const Json record = playedRecord(vod.id());
    ASSERT_FALSE(record.is_null());
    EXPECT_EQ(json::text(json::at(record, "vod_name")), title.trimmed());
}

TEST_F(ShellPlayer, AContinueCardResumesInTheInWindowPlayer)
{
    // A title watched to 0:07 of its first episode before.
    const Vod vod = pc->recommendVods().at(0);
    Json record = vod.map();
    record["progress_seconds"] = 7;
    record["from_index"] = 0;
    record["url_index"] = 0;
    record["updatetime"] = 1700000000;
    runTask(PreferencesStore::open(options))
        ->setTextUtf8(QLatin1String(prefs::kHistoryVods), json::dumpUtf8(Json::array({ record })));
    runTask(pc->reloadHistory());

    auto window = open();
    ImmersivePcShellState *shell = shellState(*window);
    shell->setPlayerSpawner(nullptr);
    shell->setInWindowPlayer(true);
    dismissStartupDialogs(shell);
    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("continueCard")); }));
    QQuickItem *card = window->find(QStringLiteral("continueCard"));
    bringIntoView(*window, card);
    click(window->window(), card);

    ASSERT_TRUE(spinUntil([&] { return window->find(QStringLiteral("playerDialog")); }));
    QQuickItem *hint = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            hint = window->find(QStringLiteral("playerHintText"));
            return hint && hint->property("text").toString().startsWith(QStringLiteral("已继续"));
        },
        30s));
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("已继续上次播放位置 00:07"));
    // The player has the title's sources, not just the address it was started with.
    auto *playerState = window->find<QObject>(QStringLiteral("playerState"));
    EXPECT_GT(playerState->property("groups").toList().size(), 1);
    // The busy layer stays underneath while the player is up.
    EXPECT_TRUE(shell->preparingPlayback());
    spinFor(300ms);
    window->screenshot(QStringLiteral("player-in-window-resumed"));

    // Escape does not end it; the player's own close button does.
    QTest::keyClick(window->window(), Qt::Key_Escape);
    spinFor(200ms);
    EXPECT_TRUE(window->find(QStringLiteral("playerDialog")));
    // The main window's top bar has window buttons too: the player's own is the one inside
    // the player's top bar.
    auto *playerTop = window->find(QStringLiteral("playerTop"));
    ASSERT_TRUE(playerTop);
    click(window->window(), playerTop->findChild<QQuickItem *>(QStringLiteral("closeButton")));
    ASSERT_TRUE(spinUntil([&] { return !window->find(QStringLiteral("playerDialog")); }));
    EXPECT_TRUE(spinUntil([&] { return !shell->preparingPlayback(); }));
}

// The rules of starting playback, on the shell's state without a window: the details' address
// or the clicked one, the watch-room code, the access mode and the room join record.
TEST_F(ShellBackend, PlayRulesBeforeThePlayerStarts)
{
    ImmersivePcShellState shell;
    shell.setPcState(pc.get());
    std::vector<ImmersivePcShellState::PlayerLaunch> started;
    shell.setPlayerSpawner([&started](const ImmersivePcShellState::PlayerLaunch &launch) {
        started.push_back(launch);
    });

    // A title the backend does not know: its details fail, the clicked record and its address
    // play; a code of blanks adds no room.
    const Vod unknown(Json { { "vod_id", 99999 }, { "vod_name", "外片" },
        { "vod_play_url", "http://elsewhere.test/v.m3u8" } });
    runTask(shell.play(unknown, QStringLiteral("   ")));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].url, QStringLiteral("http://elsewhere.test/v.m3u8"));
    EXPECT_EQ(started[0].title, QStringLiteral("外片"));
    EXPECT_FALSE(json::has(started[0].payload, "watch_room_code"));
    EXPECT_EQ(pc->historyVods().at(0).id(), 99999);
    EXPECT_FALSE(shell.preparingPlayback());

    // No address anywhere: the message, no player, the history as it was.
    const Vod silent(Json { { "vod_id", 99998 }, { "vod_name", "无址" } });
    runTask(shell.play(silent));
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(
        shell.messageText(), QStringLiteral("后端没有返回可播放地址，请检查视频线路或解析配置。"));
    EXPECT_TRUE(shell.messageError());
    EXPECT_EQ(pc->historyVods().at(0).id(), 99999);

    // A known title plays with the details' record and the trimmed room code.
    const Vod known = pc->recommendVods().at(0);
    runTask(shell.play(Vod(Json { { "vod_id", known.id() } }), QStringLiteral(" AB12 ")));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_TRUE(json::has(started[1].payload, "vod_all_play_list"));
    EXPECT_EQ(started[1].payload["watch_room_code"], "AB12");
    EXPECT_EQ(started[1].title, known.name());

    // Another access mode than "free" wants a user: closing the account dialog without logging
    // in says so and starts nothing; a logged-in user plays at once.
    server.setValues(QStringLiteral("config"), Json { { "appAccessMode", "paid" } });
    runTask(pc->bootstrap());
    ASSERT_EQ(pc->accessMode(), QStringLiteral("paid"));
    auto refused = shell.play(known);
    ASSERT_TRUE(spinUntil([&] { return shell.dialogs()->newest(ImmDialog::Account).has_value(); }));
    shell.dialogs()->complete(shell.dialogs()->newest(ImmDialog::Account)->id);
    runTask(std::move(refused));
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(shell.messageText(), QStringLiteral("当前观看模式要求先登录账号"));
    runTask(pc->registerAccount(QStringLiteral("paidviewer"), QStringLiteral("pass-1234")));
    runTask(shell.play(known));
    EXPECT_EQ(started.size(), 3u);
    EXPECT_TRUE(shell.dialogs()->pending().empty());
}

TEST(ShellPlayRules, TheWatchRoomJoinRecord)
{
    EXPECT_EQ(json::dump(ImmersivePcShellState::watchRoomJoinRecord(Json::object())),
        R"({"vod_id":0,"vod_name":"一起看房间","play_url":"","from_index":0,"url_index":0,"episode_name":""})");
    EXPECT_EQ(json::dump(ImmersivePcShellState::watchRoomJoinRecord(Json { { "room_code", "X" },
                  { "vod_id", "12" }, { "vod_name", 345 }, { "play_url", "kvod://play/1/0/0" },
                  { "from_index", 1 }, { "url_index", "3" }, { "episode_name", "第4集" } })),
        R"({"vod_id":"12","vod_name":"345","play_url":"kvod://play/1/0/0","from_index":1,"url_index":"3","episode_name":"第4集"})");
}

} // namespace
