// Starts the real executable from a private install and looks at its window from outside.

#include "backend/crypto.h"
#include "backend/package_file.h"
#include "support/loopback_http.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct WindowFacts {
    QString id;
    QString title;
    QString geometry;
};

QString runTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The first visible window of the process, once it is shown.
std::optional<WindowFacts> waitForWindow(qint64 pid)
{
    std::optional<WindowFacts> facts;
    testsupport::spinUntil(
        [&] {
            const QString ids
                = runTool({ "search", "--onlyvisible", "--pid", QString::number(pid) });
            if (ids.isEmpty())
                return false;
            const QString id = ids.split(u'\n').first();
            facts = WindowFacts { id, runTool({ "getwindowname", id }),
                runTool({ "getwindowgeometry", id }) };
            return true;
        },
        std::chrono::seconds(20));
    return facts;
}

class StartupProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
    }

    std::optional<WindowFacts> start(const QStringList &args = {})
    {
        process.setProcessEnvironment(install.environment());
        process.setProgram(install.executable());
        process.setArguments(args);
        process.start();
        if (!process.waitForStarted(5000))
            return std::nullopt;
        return waitForWindow(process.processId());
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }

    testsupport::TestInstall install;
    QProcess process;
};

TEST_F(StartupProcess, WithoutPackageFileTheWindowIsTitledYarlo)
{
    const auto window = start();
    ASSERT_TRUE(window.has_value()) << process.readAllStandardError().toStdString();
    EXPECT_EQ(window->title, "Yarlo");
    EXPECT_TRUE(window->geometry.contains("1440x900")) << window->geometry.toStdString();
}

TEST_F(StartupProcess, PackageNameTitlesBothRoles)
{
    install.writePackage({ { "app_name", " 星河影院 " } });
    const auto mainWindow = start();
    ASSERT_TRUE(mainWindow.has_value());
    EXPECT_EQ(mainWindow->title, "星河影院");
    TearDown();

    const QString url = QString::fromLatin1(crypto::base64UrlEncode("http://127.0.0.1:1/a.mp4"));
    const auto player = start({ "--player", "--url", url });
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->title, "星河影院");
    EXPECT_TRUE(player->geometry.contains("1280x760")) << player->geometry.toStdString();
}

// The toolkit reads "--title" as its own "-title" (the first window's title) when it sees the
// command line; the arguments are the application's alone.
TEST_F(StartupProcess, PlayerArgumentsDoNotReachTheToolkit)
{
    const QString title = QString::fromLatin1(crypto::base64UrlEncode("星河"));
    const QString url = QString::fromLatin1(crypto::base64UrlEncode("http://127.0.0.1:1/a.mp4"));
    const auto player = start({ "--player", "--title", title, "--url", url });
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->title, "Yarlo");
}

TEST_F(StartupProcess, TamperedPackageFileFallsBackSilently)
{
    QByteArray file = package::encryptFile(R"({"app_name":"篡改"})");
    file[file.size() - 1] = char(file[file.size() - 1] ^ 1);
    install.writePackageBytes(file);
    const auto window = start();
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->title, "Yarlo");
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
}

// A backend that gives its address at once and then answers no start-up request: the window
// stays as start-up left it for as long as they run. It shows the logo with a progress
// indicator (not one flat colour), and its close button ends the process at once, cleanly.
TEST_F(StartupProcess, StartupWindowShowsTheLogoAndItsCloseButtonEndsTheProcess)
{
    using namespace std::chrono_literals;
    std::atomic<bool> stopping { false };
    testsupport::LoopbackHttp backend;
    backend.server().Get("/backend.txt", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(backend.baseUrl().toStdString() + "\n", "text/plain");
    });
    backend.server().Post(R"(/api/.*)", [&](const httplib::Request &, httplib::Response &res) {
        for (int i = 0; i < 600 && !stopping; ++i)
            std::this_thread::sleep_for(50ms);
        res.status = 503;
    });
    backend.start();
    install.writePackage({ { "backend_txt_url",
        (backend.baseUrl() + QStringLiteral("/backend.txt")).toStdString() } });

    const auto window = start();
    ASSERT_TRUE(window.has_value()) << process.readAllStandardError().toStdString();
    // The suite's other windows share the display and open centred over this one: this one goes
    // to the top left corner, where only a maximised window reaches its close button, and to the
    // top of the stack before it is looked at and clicked.
    runTool({ "windowmove", "--sync", window->id, "0", "0" });
    const auto toTop = [&] { runTool({ "windowraise", window->id }); };
    const QString geometry = runTool({ "getwindowgeometry", window->id });
    const QRegularExpressionMatch position
        = QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(geometry);
    const QRegularExpressionMatch size
        = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
    ASSERT_TRUE(position.hasMatch() && size.hasMatch()) << geometry.toStdString();
    const int x = position.captured(1).toInt();
    const int y = position.captured(2).toInt();
    const int width = size.captured(1).toInt();

    // What the window shows, looked at from outside (a pixel check of the captured window):
    // the logo's accent square is there.
    testsupport::spinFor(1500ms);
    const QString dir = testsupport::artifactsDir() + QStringLiteral("/startup");
    QDir().mkpath(dir);
    const QString shot = dir + QStringLiteral("/startup-window.png");
    toTop();
    QProcess import;
    import.start(QStringLiteral("import"), { "-window", window->id, shot });
    ASSERT_TRUE(import.waitForFinished(10000));
    QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    int accent = 0;
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            const QColor c = picture.pixelColor(px, py);
            accent
                += std::abs(c.red() - 0xF0) + std::abs(c.green() - 0x4A) + std::abs(c.blue() - 0x36)
                < 40;
        }
    }
    EXPECT_GT(accent, 1000);
    ASSERT_EQ(process.state(), QProcess::Running);

    // The close button, where the main window's own will stand.
    QElapsedTimer closing;
    closing.start();
    toTop();
    runTool({ "mousemove", "--sync", QString::number(x + width - 30), QString::number(y + 33),
        "click", "1" });
    EXPECT_TRUE(process.waitForFinished(5000)) << "still running after the close button";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    stopping = true;
}

} // namespace
