/*
 * Tests how long one run of an animated GIF lasts, first as a plain sum over the file's bytes and
 * then through the state object that fetches the image and times the run. The fixture serves
 * generated GIFs from a loopback server. A source is set, start() begins the measurement, timing()
 * turns true once the cycle length is known, and cycleCompleted marks the end. Fetching and timing
 * need the event loop, so the tests spin it while they wait.
 */
#include "gif_fixture.h"

#include "shell/gif_image_state.h"
#include "support/loopback_http.h"
#include "support/task_runner.h"
#include "ui/image_cache.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>

using namespace std::chrono_literals;
using testsupport::spinUntil;

namespace {

TEST(GifFrameTimes, SumOfTheStatedDisplayTimes)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<qint64> expectedMs;
    };
    // Cutting 12 bytes takes the trailer, the block terminator and 10 of the 13 bytes of pixel
    // data, so the last frame is incomplete. Cutting one byte takes the trailer alone, and the sum
    // stays (50 + 20) * 10 = 700 ms.
    const QByteArray twoFrames = makeGif({ 50, 20 });
    // Delays are in hundredths of a second and the sum in milliseconds. Zero means the frames were
    // readable but state no time; nullopt means no complete set of frames could be read.
    const Case cases[] = {
        { "stated times add up", makeGif({ 50, 50, 20 }), 1200 },
        { "frames without a control block count nothing", makeGif({ std::nullopt, 30 }), 300 },
        { "no durations at all", makeGif({ std::nullopt, std::nullopt, std::nullopt }), 0 },
        { "zero durations", makeGif({ 0, 0 }), 0 },
        { "a single still frame", makeGif({ std::nullopt }), 0 },
        { "without a trailer", twoFrames.left(twoFrames.size() - 1), 700 },
        { "cut inside a frame", twoFrames.left(twoFrames.size() - 12), std::nullopt },
        { "no frame at all", makeGif({}), std::nullopt },
        { "not a GIF", QByteArray("\x89PNG\r\n\x1a\n0000"), std::nullopt },
        { "empty", QByteArray(), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto sum = imm::gifFrameTimeSum(c.bytes);
        // Stops here on a mismatch, so that the comparison below does not dereference an empty
        // expected value.
        ASSERT_EQ(sum.has_value(), c.expectedMs.has_value());
        if (sum) {
            EXPECT_EQ(sum->count(), *c.expectedMs);
        }
    }
}

class GifCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is shared by the whole process; images loaded by an earlier test must not
        // stand in for a fetch.
        ImageCache::instance().clear();
        // All routes are registered before the server starts taking requests.
        server.server().Get("/none.gif", [this](const httplib::Request &, httplib::Response &res) {
            ++fetches;
            const QByteArray gif = makeGif({ std::nullopt, std::nullopt, std::nullopt });
            res.set_content(gif.toStdString(), "image/gif");
        });
        // (3 + 2) * 10 = 50 ms, short enough to wait for the end of a run.
        server.server().Get("/quick.gif", [](const httplib::Request &, httplib::Response &res) {
            const QByteArray gif = makeGif({ 3, 2 });
            res.set_content(gif.toStdString(), "image/gif");
        });
        // (150 + 100) * 10 = 2500 ms, long enough that the run is still going when the test looks.
        server.server().Get("/slow.gif", [](const httplib::Request &, httplib::Response &res) {
            const QByteArray gif = makeGif({ 150, 100 });
            res.set_content(gif.toStdString(), "image/gif");
        });
        server.server().Get("/broken.gif", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("GIF89a-no", "image/gif");
        });
        server.start();
    }

    QString url(const char *path) const { return server.baseUrl() + QString::fromLatin1(path); }

    testsupport::LoopbackHttp server;
    // Atomic because the handler counts on a server thread while the test reads on its own.
    std::atomic<int> fetches { 0 };
};

TEST_F(GifCycle, FramesWithoutDurationsRunSixSeconds)
{
    ImmGifImageState state;
    state.setSource(url("/none.gif"));
    state.start();
    ASSERT_TRUE(spinUntil([&] { return state.timing(); }));
    EXPECT_EQ(state.cycleMs(), 6000);
    EXPECT_FALSE(state.completed());
}

TEST_F(GifCycle, UnreadableOrMissingGifRunsSixSeconds)
{
    // The first has a GIF signature but no frames; the second has no route, so the server answers
    // 404.
    for (const char *path : { "/broken.gif", "/missing.gif" }) {
        SCOPED_TRACE(path);
        ImmGifImageState state;
        state.setSource(url(path));
        state.start();
        ASSERT_TRUE(spinUntil([&] { return state.timing(); }));
        EXPECT_EQ(state.cycleMs(), 6000);
    }
}

TEST_F(GifCycle, MeasuredCycleEndsOnceWithTheCompletionAction)
{
    ImmGifImageState state;
    QSignalSpy completions(&state, &ImmGifImageState::cycleCompleted);
    state.setSource(url("/quick.gif"));
    state.start();
    ASSERT_TRUE(spinUntil([&] { return completions.count() == 1; }));
    EXPECT_EQ(state.cycleMs(), 50);
    EXPECT_TRUE(state.completed());
    // The run has already ended by itself, so completing it again must not signal. The wait of 100
    // ms covers two more cycles of 50 ms, in which a repeating timer would show.
    state.complete();
    testsupport::spinFor(100ms);
    EXPECT_EQ(completions.count(), 1);
}

TEST_F(GifCycle, NewAddressMeasuresAgainAndDropsTheOldRun)
{
    ImmGifImageState state;
    QSignalSpy completions(&state, &ImmGifImageState::cycleCompleted);
    state.setSource(url("/quick.gif"));
    state.start();
    ASSERT_TRUE(spinUntil([&] { return completions.count() == 1; }));

    // A new source clears the completed flag at once and is measured without another start().
    state.setSource(url("/slow.gif"));
    EXPECT_FALSE(state.completed());
    ASSERT_TRUE(spinUntil([&] { return state.timing(); }));
    EXPECT_EQ(state.cycleMs(), 2500);
    EXPECT_EQ(completions.count(), 1);
}

TEST_F(GifCycle, NoMeasurementBeforeStart)
{
    ImmGifImageState state;
    state.setSource(url("/none.gif"));
    // Nothing can be awaited when no request is expected, so the test gives a stray one time to
    // arrive.
    testsupport::spinFor(200ms);
    EXPECT_EQ(fetches.load(), 0);
    EXPECT_FALSE(state.timing());
}

} // namespace
