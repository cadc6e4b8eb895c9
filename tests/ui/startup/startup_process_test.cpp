// Starts the real executable from a private install and looks at its window from outside.

#include "backend/crypto.h"
#include "backend/package_file.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

namespace {

struct WindowFacts {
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
            facts = WindowFacts { runTool({ "getwindowname", id }),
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

} // namespace
