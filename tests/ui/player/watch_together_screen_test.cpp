// Watch together on the screen: two player windows of two viewers side by side, the real
// engine, the reference backend. The host creates a room from the bottom bar's "一起看"; the
// member's window starts with the room's code, as the main window hands it over, and joins
// from the dialog; the host's pause and next episode reach the member; a message typed into
// the member's panel shows in the host's; the badge counts both. Then the member as a player
// process of its own, another viewer's, driven from outside: it joins from its dialog, follows
// the host's position, pause and episode, and its message reaches the host. Pictures of the
// dialog, the panel with a chat and the badge go to build/test-artifacts/player/.

#include "player_window_fixture.h"
#include "state/player_launch.h"
#include "watch/watch_room.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using namespace playertest;

class WatchTogetherScreen : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        storeAppConfig();
    }

    // Both windows share this process's store; the token is read once, when a player starts,
    // so each window keeps the viewer signed in when it opened.
    void signIn(const QString &name)
    {
        const QString token = server.registerUser(name, QStringLiteral("pw-") + name);
        storeUserInfo(Json { { "token", token.toStdString() } });
    }

    std::unique_ptr<AppWindow> open(
        int x, AdvancedPlayerWindowState *&state, Json extra = Json::object())
    {
        Opening opening;
        opening.size = QSize(950, 620);
        opening.extra = std::move(extra);
        opening.position = QPoint(x, 0);
        return openPlayer(opening, state);
    }
};

TEST_F(WatchTogetherScreen, TheHostDrivesTheMemberAndTheyChat)
{
    signIn(QStringLiteral("房主"));
    AdvancedPlayerWindowState *host = nullptr;
    auto hostWindow = open(0, host);

    // "一起看" opens the dialog over the dimmed player.
    click(*hostWindow, QStringLiteral("actionWatch"));
    ASSERT_TRUE(spinUntil([&] { return hostWindow->find(QStringLiteral("watchDialog")); }));
    spinFor(300ms);
    hostWindow->screenCapture(QStringLiteral("watch-dialog"));
    click(*hostWindow, QStringLiteral("watchCreate"));
    ASSERT_TRUE(spinUntil([&] { return host->inRoom(); }, 10s)) << host->hintText().toStdString();
    const QString code = watch::watchRoomCode(host->watchRoom());
    EXPECT_EQ(host->panel(), QStringLiteral("watch"));
    EXPECT_FALSE(hostWindow->find(QStringLiteral("watchDialog")));
    EXPECT_EQ(textOf(*hostWindow, QStringLiteral("watchPanelTitle")),
        QStringLiteral("一起看房间 ") + code);
    EXPECT_EQ(textOf(*hostWindow, QStringLiteral("watchBadgeText")),
        QStringLiteral("房间 ") + code + QStringLiteral(" · 1 人"));
    EXPECT_TRUE(hostWindow->find(QStringLiteral("watchNoMessages"))->isVisible());

    // The member's player starts with the code, as a join from the main window's search does:
    // the dialog shows it, and nothing is joined before the viewer says so.
    signIn(QStringLiteral("阿青"));
    AdvancedPlayerWindowState *member = nullptr;
    auto memberWindow = open(960, member, Json { { "watch_room_code", code.toStdString() } });
    ASSERT_TRUE(spinUntil([&] { return memberWindow->find(QStringLiteral("watchDialog")); }, 10s));
    spinFor(300ms);
    EXPECT_EQ(textOf(*memberWindow, QStringLiteral("watchCodeInput")), code);
    EXPECT_FALSE(member->inRoom());
    memberWindow->screenCapture(QStringLiteral("watch-dialog-join"));
    click(*memberWindow, QStringLiteral("watchJoin"));
    ASSERT_TRUE(spinUntil([&] { return member->inRoom(); }, 10s))
        << member->hintText().toStdString();
    EXPECT_TRUE(
        spinUntil([&] { return host->hintText() == QStringLiteral("阿青 加入了一起看房间"); }, 5s));
    EXPECT_TRUE(spinUntil([&] {
        return textOf(*hostWindow, QStringLiteral("watchBadgeText")).endsWith(u" · 2 人");
    }));
    EXPECT_EQ(textsOf(*hostWindow, QStringLiteral("watchMemberName")),
        QStringList({ QStringLiteral("房主"), QStringLiteral("阿青") }));

    // The host pauses with its play button, then goes to the next episode: the member follows.
    MediaPlayer *memberEngine = member->player();
    click(*hostWindow, QStringLiteral("playerPlayPause"));
    ASSERT_TRUE(spinUntil([&] { return !host->playing(); }));
    EXPECT_TRUE(spinUntil([&] { return !memberEngine->playing(); }, 6s));
    click(*hostWindow, QStringLiteral("playerPlayPause"));
    ASSERT_TRUE(spinUntil([&] { return host->playing(); }));
    EXPECT_TRUE(spinUntil([&] { return memberEngine->playing(); }, 6s));
    const int next = host->urlIndex() + 1;
    click(*hostWindow, QStringLiteral("playerNext"));
    ASSERT_TRUE(spinUntil([&] { return host->urlIndex() == next && host->playing(); }, 30s));
    EXPECT_TRUE(
        spinUntil([&] { return member->urlIndex() == next && memberEngine->playing(); }, 30s));

    // A message typed into the member's panel shows in both panels.
    runTask(member->openWatchTogether());
    ASSERT_TRUE(spinUntil([&] { return memberWindow->find(QStringLiteral("watchMessageInput")); }));
    click(*memberWindow, QStringLiteral("watchMessageInput"));
    for (const QChar c : QStringLiteral("hello room"))
        QTest::keyClick(memberWindow->window(), c.toLatin1());
    QTest::keyClick(memberWindow->window(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil(
        [&] { return textsOf(*memberWindow, QStringLiteral("watchMessageContent")).size() == 1; },
        5s));
    EXPECT_TRUE(member->watchMessageInput().isEmpty());
    EXPECT_TRUE(spinUntil(
        [&] {
            return textsOf(*hostWindow, QStringLiteral("watchMessageContent"))
                == QStringList({ QStringLiteral("hello room") });
        },
        5s));
    EXPECT_EQ(textsOf(*hostWindow, QStringLiteral("watchMessageSender")),
        QStringList({ QStringLiteral("阿青：") }));
    // A second message, from the host, stands below the first.
    host->setWatchMessageInput(QStringLiteral("欢迎 <b>来</b>"));
    runTask(host->sendWatchMessage());
    ASSERT_TRUE(spinUntil(
        [&] { return textsOf(*hostWindow, QStringLiteral("watchMessageContent")).size() == 2; }));
    spinFor(400ms);
    QList<QQuickItem *> lines = hostWindow->findAll(QStringLiteral("watchMessageContent"));
    std::sort(lines.begin(), lines.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    EXPECT_EQ(lines.back()->property("text").toString(), QStringLiteral("欢迎 <b>来</b>"));
    EXPECT_TRUE(spinUntil(
        [&] { return textsOf(*memberWindow, QStringLiteral("watchMessageContent")).size() == 2; },
        5s));
    // The next episode closed the host's panel; "一起看" brings it back.
    click(*hostWindow, QStringLiteral("actionWatch"));
    ASSERT_TRUE(spinUntil([&] { return host->panel() == QStringLiteral("watch"); }));
    spinFor(300ms);
    hostWindow->screenCapture(QStringLiteral("watch-panel-chat-host"));
    memberWindow->screenCapture(QStringLiteral("watch-panel-chat-member"));

    // The open panel covers the badge's corner, so the badge waits for it to close; then it
    // opens the panel again.
    EXPECT_FALSE(memberWindow->find(QStringLiteral("watchBadge"))->isVisible());
    click(*memberWindow, QStringLiteral("watchPanelClose"));
    ASSERT_TRUE(spinUntil([&] { return member->panel().isEmpty(); }));
    spinFor(300ms);
    EXPECT_TRUE(memberWindow->find(QStringLiteral("watchBadge"))->isVisible());
    memberWindow->screenCapture(QStringLiteral("watch-badge"));
    // Full screen, the badge stands lower, clear of the top bar.
    runTask(member->toggleFullScreen());
    spinFor(500ms);
    EXPECT_TRUE(memberWindow->find(QStringLiteral("watchBadge"))->isVisible());
    memberWindow->screenCapture(QStringLiteral("watch-badge-full-screen"));
    runTask(member->toggleFullScreen());
    spinFor(300ms);
    click(*memberWindow, QStringLiteral("watchBadge"));
    ASSERT_TRUE(spinUntil([&] { return member->panel() == QStringLiteral("watch"); }));

    // The member leaves from its panel; the host's badge counts one again.
    click(*memberWindow, QStringLiteral("watchPanelLeave"));
    ASSERT_TRUE(spinUntil([&] { return !member->inRoom(); }));
    EXPECT_TRUE(
        spinUntil([&] { return member->hintText() == QStringLiteral("已退出一起看房间"); }));
    EXPECT_FALSE(memberWindow->find(QStringLiteral("watchBadge"))->isVisible());
    EXPECT_TRUE(spinUntil(
        [&] { return textOf(*hostWindow, QStringLiteral("watchBadgeText")).endsWith(u" · 1 人"); },
        5s));
}

// The member as a player process of its own, as the main window starts one for a room found
// by its code: its own store and account, the code in its payload. It is driven from outside
// (xdotool) and told about by its position marks (YARLO_BENCH_MARKS); the host is this
// process's window, whose screen the test reads.
class MemberProcess {
public:
    MemberProcess(const testsupport::TestInstall &install, const testsupport::DevServer &server,
        const QString &code)
    {
        // A display of its own: on the suite's shared one, windows other tests open in the
        // meantime take the pointer's clicks and the keys meant for the member.
        m_display.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        spinUntil([&] { return m_display.canReadLine(); }, 10s);
        const QString number = QString::fromLatin1(m_display.readLine()).trimmed();
        if (!number.isEmpty())
            s_displayName = u':' + number;
        PreferencesStore::Options options;
        options.dataDir = m_data.path();
        {
            auto store = runTask(PreferencesStore::open(options));
            const QString token = server.registerUser(kName, QStringLiteral("pw-member"));
            store->setText(QLatin1String(prefs::kUserInfo),
                json::dumpText(Json { { "token", token.toStdString() } }));
            store->setText(QLatin1String(prefs::kAppConfig),
                json::dumpText(server.data(QStringLiteral("/api/v1/load/config"))));
        }
        testsupport::pointAtDevServer(install, server);
        Json payload
            = server.data(QStringLiteral("/api/v3/vod/vodinfo"), Json { { "vod", kSeries } });
        payload["watch_room_code"] = code.toStdString();
        const QString path
            = payload::write(payload, m_runtime.path(), QDateTime::currentMSecsSinceEpoch() * 1000);
        QProcessEnvironment env = install.environment();
        if (!s_displayName.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), s_displayName);
        env.insert(QStringLiteral("YARLO_DATA_DIR"), m_data.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("YARLO_BENCH_MARKS"), marksPath());
        m_process.setProcessEnvironment(env);
        m_process.setProgram(install.executable());
        m_process.setArguments(PlayerArgs::build(json::text(payload["vod_name"]), QString(), path));
        m_process.start();
    }

    ~MemberProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
        s_displayName.clear();
        m_display.terminate();
        m_display.waitForFinished(5000);
    }

    static inline const QString kName = QStringLiteral("阿青");

    // The process's window, once it shows.
    QString window()
    {
        if (m_window.isEmpty()) {
            spinUntil(
                [&] {
                    m_window = tool({ "search", "--onlyvisible", "--pid",
                                        QString::number(m_process.processId()) })
                                   .split(u'\n')
                                   .first();
                    return !m_window.isEmpty();
                },
                20s);
        }
        return m_window;
    }

    // A click at a point of the window (its default size, 1280 x 760), with the keyboard
    // focus on it.
    void click(int x, int y)
    {
        tool({ "windowraise", window() });
        tool({ "windowfocus", "--sync", window() });
        tool({ "mousemove", "--window", window(), QString::number(x), QString::number(y) });
        spinFor(200ms);
        tool({ "click", "1" });
    }

    void type(const QString &text)
    {
        tool({ "type", "--delay", "30", text });
        tool({ "key", "Return" });
    }

    void clearInput() { tool({ "key", "ctrl+a", "BackSpace" }); }

    void screenshot(const QString &name)
    {
        const QString dir = testsupport::artifactsDir() + QStringLiteral("/player");
        QProcess shot;
        shot.setProcessEnvironment(toolEnvironment());
        shot.start(QStringLiteral("import"),
            { QStringLiteral("-window"), window(), dir + u'/' + name + QStringLiteral(".png") });
        shot.waitForFinished(10000);
    }

    bool hasMark(const QString &name) const { return !lastMark(name).isEmpty(); }

    // Where the player stands at its last position mark: "source:episode" and milliseconds.
    std::optional<std::pair<QString, qint64>> position() const
    {
        const QStringList parts = lastMark(QStringLiteral("watch-position")).split(u' ');
        if (parts.size() < 4)
            return std::nullopt;
        return std::pair { parts[2], parts[3].toLongLong() };
    }

    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QString marksPath() const { return m_data.path() + QStringLiteral("/marks"); }

    QString lastMark(const QString &name) const
    {
        QFile file(marksPath());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QString last;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith(name.toUtf8() + ' '))
                last = QString::fromUtf8(line);
        }
        return last;
    }

    static QProcessEnvironment toolEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!s_displayName.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), s_displayName);
        return env;
    }

    static QString tool(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(toolEnvironment());
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The member's display, ":N" (empty: the suite's own, when Xvfb could not start).
    static inline QString s_displayName;
    QProcess m_display;
    QTemporaryDir m_data;
    QTemporaryDir m_runtime;
    QProcess m_process;
    QString m_window;
};

TEST_F(WatchTogetherScreen, AMemberInAPlayerProcessOfItsOwnFollowsAndChats)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    signIn(QStringLiteral("房主"));
    AdvancedPlayerWindowState *host = nullptr;
    auto hostWindow = open(0, host);
    click(*hostWindow, QStringLiteral("actionWatch"));
    ASSERT_TRUE(spinUntil([&] { return hostWindow->find(QStringLiteral("watchDialog")); }));
    click(*hostWindow, QStringLiteral("watchCreate"));
    ASSERT_TRUE(spinUntil([&] { return host->inRoom(); }, 10s)) << host->hintText().toStdString();
    const QString code = watch::watchRoomCode(host->watchRoom());

    // The member's player opens the title with the join dialog up and the code in it; the
    // viewer's click on "加入房间" (centred in the window) lets it in.
    MemberProcess member(install, server, code);
    ASSERT_FALSE(member.window().isEmpty()) << member.errors().toStdString();
    ASSERT_TRUE(spinUntil([&] { return member.hasMark("watch-dialog"); }, 30s));
    spinFor(800ms);
    member.screenshot(QStringLiteral("watch-process-join"));
    // A busy machine may draw the dialog late; a click that found none is made again.
    for (int attempt = 0; attempt < 3 && !member.hasMark("watch-entered"); ++attempt) {
        member.click(774, 535);
        spinUntil([&] { return member.hasMark("watch-entered"); }, 5s);
    }
    ASSERT_TRUE(member.hasMark("watch-entered")) << member.errors().toStdString();
    EXPECT_TRUE(spinUntil(
        [&] {
            return host->hintText() == MemberProcess::kName + QStringLiteral(" 加入了一起看房间");
        },
        5s));
    EXPECT_TRUE(spinUntil([&] {
        return textOf(*hostWindow, QStringLiteral("watchBadgeText")).endsWith(u" · 2 人");
    }));

    // Where the host is, within a poll.
    const auto episodeOfHost
        = [&] { return QStringLiteral("%1:%2").arg(host->fromIndex()).arg(host->urlIndex()); };
    const auto inStep = [&] {
        const auto at = member.position();
        return at && at->first == episodeOfHost()
            && std::abs(at->second - host->positionMs()) <= 3000;
    };
    EXPECT_TRUE(spinUntil(inStep, 6s));

    // The host pauses: the member stops where the host stopped.
    click(*hostWindow, QStringLiteral("playerPlayPause"));
    ASSERT_TRUE(spinUntil([&] { return !host->playing(); }));
    EXPECT_TRUE(spinUntil(
        [&] {
            const auto before = member.position();
            spinFor(800ms);
            return before && member.position() == before && inStep();
        },
        8s));
    click(*hostWindow, QStringLiteral("playerPlayPause"));
    ASSERT_TRUE(spinUntil([&] { return host->playing(); }));

    // The next episode reaches the member.
    const int next = host->urlIndex() + 1;
    click(*hostWindow, QStringLiteral("playerNext"));
    ASSERT_TRUE(spinUntil([&] { return host->urlIndex() == next && host->playing(); }, 30s));
    EXPECT_TRUE(spinUntil(inStep, 30s));

    // A message typed into the member's room panel shows in the host's, within a poll. The
    // episode's open closed both panels; the member's badge (over the video's top right
    // corner) opens it again.
    runTask(host->openWatchTogether());
    member.click(808, 98);
    spinFor(1000ms);
    // The keys go where the display's focus is; a window another test opens in that moment
    // can take some of them, and then the member clears the input and types again.
    const QString said = QStringLiteral("hello from the member");
    const auto arrived = [&] {
        const QStringList shown = textsOf(*hostWindow, QStringLiteral("watchMessageContent"));
        return !shown.isEmpty() && shown.last() == said;
    };
    for (int attempt = 0; attempt < 3 && !arrived(); ++attempt) {
        member.click(1020, 706);
        member.clearInput();
        member.type(said);
        spinUntil(arrived, 6s);
    }
    EXPECT_TRUE(arrived());
    const QStringList senders = textsOf(*hostWindow, QStringLiteral("watchMessageSender"));
    ASSERT_FALSE(senders.isEmpty());
    EXPECT_EQ(senders.last(), MemberProcess::kName + QStringLiteral("："));
    spinFor(2500ms);
    member.screenshot(QStringLiteral("watch-process-member"));
}

} // namespace
