// The main window notices what a player process wrote once it gains the focus again. Its own
// test executable: the focus moves between windows of the display, which windows of other
// tests that ask for the activation would disturb (see the resource lock in CMakeLists.txt).

#include "shell_fixture.h"

#include <QProcess>

namespace {

using namespace shelltest;
using namespace std::chrono_literals;

TEST_F(ShellBackend, ContinueRowAppearsWhenTheWindowRegainsFocus)
{
    auto window = open();
    ImmersivePcShellState *shell = shellState(*window);
    dismissStartupDialogs(shell);
    QQuickItem *section = window->find(QStringLiteral("continueSection"));
    ASSERT_TRUE(section);
    EXPECT_FALSE(section->isVisible());

    // Another process (a player) saves progress meanwhile.
    const Vod vod = pc->recommendVods().at(0);
    Json record = vod.map();
    record["progress_seconds"] = 125.6;
    record["duration_seconds"] = 2700;
    record["url_index"] = 2;
    record["episode_name"] = "null";
    record["from_index"] = 0;
    const auto writeHistory = [&](const Json &list) {
        QProcess writer;
        writer.start(QStringLiteral(YARLO_BUILD_DIR "/tests/shell_history_writer"),
            { install.dataDir(), json::dumpText(list) });
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    };
    // Focus goes elsewhere and comes back.
    QQuickWindow other;
    other.resize(200, 200);
    // Under a loaded X server an activation can get lost; the focus change is then tried again
    // (the point is that regaining focus reloads, not that the first request is honoured).
    const auto refocusUntil = [&](const std::function<bool()> &shown) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            other.show();
            other.requestActivate();
            spinUntil([&] { return !window->window()->isActive(); }, 5s);
            window->window()->requestActivate();
            if (spinUntil(shown, 8s))
                return true;
        }
        return false;
    };
    writeHistory(Json::array({ record }));
    spinFor(200ms);
    EXPECT_FALSE(section->isVisible());

    ASSERT_TRUE(refocusUntil([&] { return section->isVisible(); }))
        << "active: " << window->window()->isActive();
    QQuickItem *progress = window->find(QStringLiteral("continueProgress"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->property("text").toString(), QStringLiteral("已看到 02:06 / 45:00"));

    QQuickItem *scroll = window->find(QStringLiteral("homeScroll"));
    scroll->setProperty("contentY", section->y() - 80);
    spinFor(800ms);
    window->screenshot(QStringLiteral("home-continue-row"));

    // The player goes on with the same title: the card shows the new position.
    record["progress_seconds"] = 600;
    writeHistory(Json::array({ record }));
    EXPECT_TRUE(refocusUntil([&] {
        QQuickItem *shown = window->find(QStringLiteral("continueProgress"));
        return shown && shown->property("text").toString() == u"已看到 10:00 / 45:00";
    })) << json::dumpText(pc->historyVods().at(0).map().value("progress_seconds", Json()))
               .toStdString();
}

} // namespace
