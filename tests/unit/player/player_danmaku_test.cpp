// The player's danmaku: the clock between position events, the jumps that start the timeline
// over, the switch, sending the viewer's own comment and its refusals, loading the backend's and
// the external feed's comments (and dropping those of an episode already left), the settings.

#include "player_fixture.h"

#include "support/envelope_server.h"
#include "support/loopback_http.h"

#include <QFile>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace playertest;
using Ms = std::chrono::milliseconds;

// A ticker the test beats by hand; each start begins at elapsed 0 again.
class HandTicks {
public:
    // The returned factory keeps a pointer to this object, so this object must outlive the player
    // that holds the factory and its tickers. Each call counts one start and replaces the stored
    // callback.
    DanmakuTickerFactory factory()
    {
        return [this](DanmakuTicker::Callback callback) -> std::unique_ptr<DanmakuTicker> {
            ++m_starts;
            m_callback = std::move(callback);
            return std::make_unique<Handle>(this);
        };
    }
    // True from a start until the player destroys its ticker handle; this is how the tests see
    // that a pause, buffering or the switch really let the ticker go.
    bool running() const { return bool(m_callback); }
    int starts() const { return m_starts; }
    // Runs the callback from a local copy, because a handle destroyed during the call empties
    // m_callback. With no ticker running, a beat does nothing.
    void tick(Ms elapsed)
    {
        // The callback may stop the ticker it runs in.
        if (DanmakuTicker::Callback callback = m_callback)
            callback(elapsed);
    }

private:
    struct Handle : DanmakuTicker {
        explicit Handle(HandTicks *owner) : owner(owner) { }
        // Stopping is the destruction of the handle. It clears the callback whichever start set
        // it, so an old handle must be gone before the next one is made.
        ~Handle() override { owner->m_callback = nullptr; }
        HandTicks *owner;
    };
    DanmakuTicker::Callback m_callback;
    int m_starts = 0;
};

// Looks at the published frame, that is, at what is on screen now; a comment that is loaded but
// not yet due is not found here.
bool shows(const AdvancedPlayerWindowState &state, const std::string &text)
{
    for (const ActiveDanmaku &comment : state.danmakuFrame().items()) {
        if (comment.item().text() == text)
            return true;
    }
    return false;
}

// Keeps the order of the loaded rows, so a comparison checks the sorting as well as the contents,
// whatever is on screen.
std::vector<std::string> rowTexts(const AdvancedPlayerWindowState &state)
{
    std::vector<std::string> texts;
    for (const DanmakuItem &row : state.danmakuRows())
        texts.push_back(row.text());
    return texts;
}

// The fixture owns the hand ticker and every test holds its player in a local variable, so the
// player is destroyed before the ticker it points to.
class PlayerDanmaku : public PlayerTest {
protected:
    // The first of two 100-second episodes playing, its comments given by the test.
    std::unique_ptr<AdvancedPlayerWindowState> playing(Json payload = seriesPayload(2))
    {
        auto state = make(argsOf(payload));
        // Set before initialize(), so that a ticker started while the media opens is already one
        // the test beats.
        state->setDanmakuTickerFactory(ticks.factory());
        fake()->setDefaultMedia(FakeMediaPlayer::Media { .duration = 100s });
        runTask(state->initialize());
        return state;
    }

    // The danmaku clock as the last published frame has it, which between position events runs
    // ahead of the engine's own position.
    static double clock(const AdvancedPlayerWindowState &state)
    {
        return state.danmakuFrame().position();
    }

    HandTicks ticks;
};

TEST_F(PlayerDanmaku, TheClockRunsAtThePlaybackRateBetweenPositionEvents)
{
    auto state = playing();
    EXPECT_FALSE(ticks.running()); // no comments, no ticker
    // The first comments start the ticker, as the episode is already playing. "a" at 10.3 s lies
    // between two beats below; "b" at 80 s stays far out of reach.
    state->applyDanmakuRows(
        Json::parse(R"([{"time":10.3,"content":"a"},{"time":80,"content":"b"}])"));
    ASSERT_TRUE(ticks.running());
    runTask(state->chooseSpeed(2));

    fake()->emitPosition(10s);
    ticks.tick(0ms);
    EXPECT_DOUBLE_EQ(state->danmakuAnchorSeconds(), 10);
    EXPECT_DOUBLE_EQ(clock(*state), 10);
    // 100 ms at double speed is 0.2 s of media: 10 + 0.2 = 10.2, still short of "a" at 10.3.
    ticks.tick(100ms);
    EXPECT_DOUBLE_EQ(clock(*state), 10.2);
    EXPECT_FALSE(shows(*state, "a"));
    ticks.tick(200ms);
    EXPECT_DOUBLE_EQ(clock(*state), 10.4);
    EXPECT_TRUE(shows(*state, "a"));
    // Never more than half a second ahead of the engine's last report.
    ticks.tick(400ms);
    EXPECT_DOUBLE_EQ(clock(*state), 10.5);

    // A report within 0.25 s of the anchor leaves it; one further off anchors anew.
    fake()->emitPosition(10200ms);
    ticks.tick(420ms);
    EXPECT_DOUBLE_EQ(state->danmakuAnchorSeconds(), 10);
    fake()->emitPosition(10400ms);
    ticks.tick(450ms);
    EXPECT_DOUBLE_EQ(state->danmakuAnchorSeconds(), 10.4);
    EXPECT_DOUBLE_EQ(clock(*state), 10.4);
    // 50 ms after the new anchor at double speed: 10.4 + 0.05 x 2 = 10.5.
    ticks.tick(500ms);
    EXPECT_DOUBLE_EQ(clock(*state), 10.5);

    // Paused: the ticker stops and the frame follows the position; the anchor stays.
    fake()->emitPlaying(false);
    fake()->emitPosition(10450ms);
    EXPECT_FALSE(ticks.running());
    EXPECT_DOUBLE_EQ(clock(*state), 10.45);
    EXPECT_TRUE(shows(*state, "a"));
    EXPECT_DOUBLE_EQ(state->danmakuAnchorSeconds(), 10.4);

    // Playing again at a rate below the clamp: a new ticker from elapsed 0, the rate taken as 0.5.
    runTask(state->chooseSpeed(0.25));
    // Counted before playback resumes, so that exactly one new start can be shown.
    const int starts = ticks.starts();
    fake()->emitPlaying(true);
    fake()->emitPosition(10450ms);
    EXPECT_TRUE(ticks.running());
    EXPECT_EQ(ticks.starts(), starts + 1);
    ticks.tick(0ms);
    EXPECT_DOUBLE_EQ(clock(*state), 10.4);
    // 200 ms at the clamped rate of 0.5 adds 0.1 s to the kept anchor of 10.4. At the chosen 0.25
    // the clock would read only 10.45.
    ticks.tick(200ms);
    EXPECT_DOUBLE_EQ(clock(*state), 10.5);

    // Buffering stops the ticker as pausing does.
    fake()->emitBuffering(true);
    fake()->emitPosition(10500ms);
    EXPECT_FALSE(ticks.running());
}

// Two limits are at work, and they differ by direction: a step forward of 1.8 s is still playback
// while 1.9 s is a jump, and a step back of 0.25 s is tolerated while 0.3 s is a jump.
TEST_F(PlayerDanmaku, PositionJumpsStartTheTimelineOver)
{
    auto state = playing();
    state->applyDanmakuRows(Json::parse(R"([{"time":49.5,"content":"a"}])"));
    struct Case {
        qint64 from;
        qint64 to;
        bool resets;
    };
    const Case cases[] = {
        { 50000, 51900, true },
        { 50000, 51800, false },
        { 50000, 51700, false },
        { 50000, 49700, true },
        { 50000, 49750, false },
        { 50000, 49800, false },
        { 30000, 20000, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // All cases share one player, so each begins by reporting its own start and beating once;
        // the assertion makes sure that the anchor is there, whatever the previous case left
        // behind.
        fake()->emitPosition(Ms(c.from));
        ticks.tick(0ms);
        ASSERT_DOUBLE_EQ(state->danmakuAnchorSeconds(), double(c.from) / 1000);
        fake()->emitPosition(Ms(c.to));
        // A negative anchor stands for none. It lasts until the next beat, which anchors at the
        // position reported by then.
        EXPECT_EQ(state->danmakuAnchorSeconds() < 0, c.resets);
        if (c.resets) {
            EXPECT_TRUE(state->danmakuFrame().items().empty());
        }
        // The ticker goes on either way.
        EXPECT_TRUE(ticks.running());
    }
}

// Switching off must clear the timeline as well as the frame: comments left active there could
// return with the next frame that is built from it.
TEST_F(PlayerDanmaku, SwitchingOffTakesEveryCommentAwayAtOnce)
{
    auto state = playing();
    state->applyDanmakuRows(Json::parse(R"([{"time":1,"content":"a"},{"time":1,"content":"b"},
        {"time":4,"content":"later"}])"));
    fake()->emitPosition(1s);
    // Two comments due at the same second are both shown; neither displaces the other.
    ticks.tick(0ms);
    ticks.tick(50ms);
    ASSERT_TRUE(shows(*state, "a"));
    ASSERT_TRUE(shows(*state, "b"));

    runTask(state->setDanmakuEnabled(false));
    EXPECT_FALSE(state->danmakuEnabled());
    EXPECT_TRUE(state->danmakuFrame().items().empty());
    EXPECT_TRUE(state->danmakuTimeline().active().empty());
    EXPECT_FALSE(ticks.running());
    EXPECT_EQ(store()->truth(QStringLiteral("pc_danmaku_enabled")), false);
    // Position events do not bring it back.
    fake()->emitPosition(1200ms);
    EXPECT_FALSE(ticks.running());
    EXPECT_TRUE(state->danmakuFrame().items().empty());

    // On again: what is due from now on comes; what already showed does not come again.
    runTask(state->setDanmakuEnabled(true));
    // The ticker is back before a new position event, since the rows stayed loaded while the
    // switch was off.
    EXPECT_TRUE(ticks.running());
    EXPECT_EQ(store()->truth(QStringLiteral("pc_danmaku_enabled")), true);
    fake()->emitPosition(4s);
    ticks.tick(0ms);
    EXPECT_TRUE(shows(*state, "later"));
    EXPECT_FALSE(shows(*state, "a"));
}

TEST_F(PlayerDanmaku, SettingsArePreviewedClampedAndStored)
{
    auto state = playing();
    // The four values are opacity, font size, speed and display area. Each one here is outside its
    // range: 0.1 rises to 0.2, 40 falls to 32, 3 falls to 2, and 0.1 rises to 0.25.
    state->previewDanmakuSettings({ 0.1, 40, 3, 0.1 });
    EXPECT_EQ(state->currentDanmakuSettings(), (AdvDanmakuSettings { 0.2, 32, 2, 0.25 }));
    EXPECT_EQ(state->activeDanmakuLaneCount(), 2);
    // A preview is not stored.
    EXPECT_FALSE(store()->real(QStringLiteral("pc_danmaku_opacity")).has_value());

    // Only the display area is out of range here, and 1.5 becomes 1. The lanes grow with that
    // area: 2 at a quarter, 8 at the full height.
    runTask(state->saveDanmakuSettings({ 0.55, 25, 1.3, 1.5 }));
    EXPECT_EQ(state->currentDanmakuSettings(), (AdvDanmakuSettings { 0.55, 25, 1.3, 1 }));
    EXPECT_EQ(state->activeDanmakuLaneCount(), 8);
    const std::pair<const char *, double> stored[]
        = { { "pc_danmaku_opacity", 0.55 }, { "pc_danmaku_font_size", 25 },
              { "pc_danmaku_speed", 1.3 }, { "pc_danmaku_display_area", 1 } };
    // What is stored is the clamped value, so the display area is read back as 1 and not as the
    // 1.5 that was passed in.
    for (const auto &[key, value] : stored)
        EXPECT_EQ(store()->real(QLatin1String(key)), value) << key;

    // Placed with the current settings: font size / 20 and the lanes of the display area.
    state->applyDanmakuRows(Json::parse(R"([{"time":5,"content":"x"}])"));
    // The width is set before the beat that places the comment, because the placed comment carries
    // the canvas width it was given.
    state->setViewportWidth(900);
    fake()->emitPosition(5s);
    ticks.tick(0ms);
    ASSERT_EQ(state->danmakuFrame().items().size(), 1u);
    // The font size of 25 saved above, divided by 20.
    EXPECT_DOUBLE_EQ(state->danmakuFrame().items()[0].fontScale(), 1.25);
    EXPECT_DOUBLE_EQ(state->danmakuFrame().items()[0].canvasWidth(), 900);

    // The frames outlive nothing of the timeline: disposed, the state publishes the empty frame.
    state->dispose();
    EXPECT_TRUE(state->danmakuFrames()->released());
    EXPECT_TRUE(state->danmakuFrame().items().empty());

    // The next player starts with them.
    auto next = opened(argsOf(seriesPayload(1)));
    EXPECT_EQ(next->currentDanmakuSettings(), (AdvDanmakuSettings { 0.55, 25, 1.3, 1 }));
}

// Adds two local servers: one answers the backend's requests, the other plays the external feed. A
// test sets its answers and switches before it opens the player, because loading starts with the
// episode.
class PlayerDanmakuBackend : public PlayerDanmaku {
protected:
    PlayerDanmakuBackend()
    {
        // Harmless default answers, so a test states only what it is about; with an empty list
        // every comment shown must come from the feed.
        server.answer("/api/v1/vod/analysis", R"({"code":0,"data":{}})");
        server.answer("/api/v1/vod/danmaku", R"({"code":0,"data":[]})");
        // Runs on the feed server's own threads, so the request list is guarded by the mutex and
        // the switches are atomics.
        feed.server().Get("/feed", [this](const httplib::Request &req, httplib::Response &res) {
            const std::string url = req.get_param_value("src");
            {
                // The request is recorded before any delay or failure, so refused ones count too.
                // The lock ends with this block; held through the sleep, it would block the second
                // episode's request and feedSeen().
                std::lock_guard lock(mutex);
                feedRequests.push_back(req);
            }
            // Only the first episode's address is delayed, which lets the second episode's answer
            // overtake it.
            if (url.find("ep1") != std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(feedDelayMs.load()));
            if (feedFails) {
                res.status = 500;
                return;
            }
            if (hostile(req, res))
                return;
            // One comment naming the address it was asked for, one too short to have a text.
            const Json answer { { "code", 23 },
                { "danmuku",
                    Json::array({ Json::array({ 2.5, "top", "#00ff00", "", "feed " + url }),
                        Json::array({ 1.0, "right", "#ffffff", "" }) }) } };
            // A comment is an array of time, mode, colour, an unused field and text. The second
            // one stops after four entries and must be dropped by the reader, so each good answer
            // adds exactly one row.
            res.set_content(answer.dump(), "application/json");
        });
        feed.start();
    }

    // The pattern either holds {url}, which is replaced by the encoded source address, or ends
    // where the address is to be appended; the tests use both forms.
    void configureFeed(const QString &pattern)
    {
        const Json config { { "danmakuApi", pattern.toStdString() } };
        store()->setText(QLatin1String(prefs::kAppConfig), json::dumpText(config));
    }

    void signIn()
    {
        store()->setText(QLatin1String(prefs::kUserInfo), QStringLiteral(R"({"token":"tk-9"})"));
    }

    // Compares the whole path, so requests to danmaku_add are not counted among those to danmaku.
    std::vector<backendtest::ReceivedRequest> requestsTo(const std::string &path) const
    {
        std::vector<backendtest::ReceivedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }

    // What a broken or hostile feed service may answer instead of its comments.
    enum class Hostile { None, Garbage, WrongShape, CutOff, Oversized, RedirectLoop };

    // Returns true once it has written an answer of its own, and the handler then stops; false
    // lets the normal comments go out.
    bool hostile(const httplib::Request &, httplib::Response &res)
    {
        switch (feedHostile.load()) {
        case Hostile::None:
            return false;
        case Hostile::Garbage:
            res.set_content("<html><body>502 Bad Gateway</body></html>\xff\xfe", "text/html");
            return true;
        case Hostile::WrongShape:
            // Valid JSON, but "danmuku" is an object where the reader expects an array.
            res.set_content(
                R"({"code":23,"danmuku":{"0":[1,"top","#fff","","x"]}})", "application/json");
            return true;
        case Hostile::CutOff:
            // A declared length the connection closes well before.
            res.set_content_provider(
                1 << 20, "application/json", [](size_t offset, size_t, httplib::DataSink &sink) {
                    // The first call, at offset 0, sends a fragment of the promised 1 MiB; the
                    // next call returns false, which makes the server drop the connection with the
                    // body incomplete.
                    if (offset > 0)
                        return false;
                    const std::string start = R"({"code":23,"danmuku":[[1,"top","#fff","","cut)";
                    sink.write(start.data(), start.size());
                    return true;
                });
            return true;
        case Hostile::Oversized:
            // More than any real episode's comments come to, sent without a declared length.
            res.set_chunked_content_provider(
                "application/json", [sent = size_t(0)](size_t, httplib::DataSink &sink) mutable {
                    static const std::string chunk(1 << 20, ' ');
                    // Forty pieces of 1 MiB, counted per response. They are all blanks, which JSON
                    // allows before a value, so it is the size and not an early syntax error that
                    // puts the reader to the test.
                    if (sent >= (40u << 20)) {
                        sink.done();
                        return true;
                    }
                    sent += chunk.size();
                    // The write fails once the client has hung up, and passing that on ends the
                    // response early.
                    return sink.write(chunk.data(), chunk.size());
                });
            return true;
        case Hostile::RedirectLoop:
            // The target is this same route, which redirects again. Every hop passes through the
            // handler and is recorded as a request.
            res.set_redirect("/feed?src=again");
            return true;
        }
        return false;
    }

    // Returns a copy made under the lock, since a server thread may add a request while the test
    // still reads the result.
    std::vector<httplib::Request> feedSeen()
    {
        std::lock_guard lock(mutex);
        return feedRequests;
    }

    backendtest::EnvelopeServer server;
    // Declared after the server because it needs the server's address, and therefore also
    // destroyed before it.
    ScopedBackendBaseUrl reachable { server.baseUrl() };
    testsupport::LoopbackHttp feed;
    std::mutex mutex;
    std::vector<httplib::Request> feedRequests;
    std::atomic<int> feedDelayMs { 0 };
    std::atomic<bool> feedFails { false };
    std::atomic<Hostile> feedHostile { Hostile::None };
};

TEST_F(PlayerDanmakuBackend, CommentsOfTheBackendAndTheExternalFeedAreMergedInTimeOrder)
{
    // Signed in on purpose: only then does the missing token further down show that the loading
    // request leaves it out.
    signIn();
    configureFeed(feed.baseUrl() + QStringLiteral("/feed?src={url}&k=1"));
    // Times may be strings or numbers, and a colour may lack its "#". The bare 7 and the blank
    // text are dropped, leaving two rows here and one from the feed.
    server.answer("/api/v1/vod/danmaku", R"({"code":0,"data":[
        {"time":"12.5","content":"  hi  ","color":"ff0000"},
        {"time":0.5,"content":"early","mode":"5"},
        7,
        {"time":3,"content":"   "}]})");
    auto state = playing();
    // The two sources may answer in either order, so the test waits for the full count of three
    // before it looks at the order.
    ASSERT_TRUE(spinUntil([&] { return state->danmakuRows().size() == 3; }))
        << state->danmakuRows().size();
    EXPECT_EQ(rowTexts(*state),
        (std::vector<std::string> { "early", "feed http://media.test/ep1.mp4", "hi" }));
    // Mode "5" from the backend becomes "top"; the colours become opaque ARGB values, with 0xFF in
    // the highest byte.
    EXPECT_EQ(state->danmakuRows()[0].mode(), "top");
    EXPECT_EQ(state->danmakuRows()[1].color(), 0xFF00FF00u);
    EXPECT_EQ(state->danmakuRows()[2].color(), 0xFFFF0000u);
    EXPECT_TRUE(ticks.running());

    // The backend: the title, the episode, the limit, and no token.
    const auto asked = requestsTo("/api/v1/vod/danmaku");
    ASSERT_EQ(asked.size(), 1u);
    const Json body = Json::parse(asked[0].plaintext);
    EXPECT_EQ(body["vod_id"], 7);
    EXPECT_EQ(body["episode_key"], state->episodeKey().toStdString());
    EXPECT_EQ(body["limit"], 5000);
    EXPECT_FALSE(asked[0].hasHeader("Authorization"));

    // The feed: a plain GET with the source address as one encoded parameter, and none of the
    // backend transport's headers.
    const auto seen = feedSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].get_param_value("src"), "http://media.test/ep1.mp4");
    EXPECT_EQ(seen[0].get_param_value("k"), "1");
    // The parameter values above are already decoded, so only the raw target can show that the
    // address was encoded and that the "&" after it begins the next parameter.
    EXPECT_NE(seen[0].target.find("src=http%3A%2F%2Fmedia.test%2Fep1.mp4&"), std::string::npos)
        << seen[0].target;
    for (const char *header : { "Authorization", "XRequestKey", "src" })
        EXPECT_FALSE(seen[0].has_header(header)) << header;
}

TEST_F(PlayerDanmakuBackend, AFailingFeedOrBackendLeavesItsCommentsOut)
{
    configureFeed(feed.baseUrl() + QStringLiteral("/feed?src="));
    feedFails = true;
    server.answer("/api/v1/vod/danmaku", R"({"code":0,"data":[{"time":1,"content":"kept"}]})");
    auto state = playing();
    ASSERT_TRUE(spinUntil([&] { return !state->danmakuRows().empty(); }));
    EXPECT_EQ(rowTexts(*state), (std::vector<std::string> { "kept" }));
    EXPECT_EQ(feedSeen().size(), 1u);

    // The backend down as well: no comments, no ticker, nothing said.
    feedFails = false;
    server.answer("/api/v1/vod/danmaku", "garbage", 500);
    runTask(state->switchEpisode(0, 1));
    // The feed counts a request before it answers, so the arrival of the comments needs the
    // separate wait that follows.
    ASSERT_TRUE(spinUntil([&] { return feedSeen().size() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return !state->danmakuRows().empty(); }));
    EXPECT_EQ(rowTexts(*state), (std::vector<std::string> { "feed http://media.test/ep2.mp4" }));
    EXPECT_TRUE(state->hintText().isEmpty());
}

TEST_F(PlayerDanmakuBackend, AHostileFeedLeavesOnlyItsOwnCommentsOut)
{
    const struct {
        const char *name;
        Hostile answer;
    } cases[] = {
        { "garbage", Hostile::Garbage },
        { "wrong shape", Hostile::WrongShape },
        { "cut off", Hostile::CutOff },
        { "40 MB", Hostile::Oversized },
        { "redirect loop", Hostile::RedirectLoop },
    };
    configureFeed(feed.baseUrl() + QStringLiteral("/feed?src="));
    server.answer("/api/v1/vod/danmaku", R"({"code":0,"data":[{"time":1,"content":"kept"}]})");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        feedHostile = c.answer;
        // Taken before the player opens. Later only an increase is asked for, because the redirect
        // loop adds several requests for one load.
        const size_t asked = feedSeen().size();
        auto state = playing();
        // The longer limit leaves time for the 40 MB answer.
        ASSERT_TRUE(spinUntil([&] { return !state->danmakuRows().empty(); }, 20s));
        EXPECT_GT(feedSeen().size(), asked);
        EXPECT_EQ(rowTexts(*state), (std::vector<std::string> { "kept" }));
        // A bad feed shows neither a hint nor a load error: the episode plays on with the
        // backend's comments.
        EXPECT_TRUE(state->hintText().isEmpty());
        EXPECT_TRUE(state->loadError().isEmpty());
        state->dispose();
    }
}

TEST_F(PlayerDanmakuBackend, CommentsOfAnEpisodeAlreadyLeftAreNotShown)
{
    configureFeed(feed.baseUrl() + QStringLiteral("/feed?src={url}"));
    // The first episode's feed answers late: by then the second episode plays.
    feedDelayMs = 500;
    auto state = playing();
    runTask(state->switchEpisode(0, 1));
    ASSERT_TRUE(spinUntil([&] { return !state->danmakuRows().empty(); }));
    EXPECT_EQ(rowTexts(*state), (std::vector<std::string> { "feed http://media.test/ep2.mp4" }));
    // Longer than the feed's 500 ms delay, so the first episode's answer has arrived by the time
    // the rows are compared again.
    spinFor(700ms);
    // Both episodes did ask the feed; without this, the test would also pass if the first request
    // had never been sent.
    ASSERT_EQ(feedSeen().size(), 2u);
    EXPECT_EQ(rowTexts(*state), (std::vector<std::string> { "feed http://media.test/ep2.mp4" }));
}

TEST_F(PlayerDanmakuBackend, SendingTheViewersOwnComment)
{
    signIn();
    server.answer("/api/v1/vod/danmaku_add",
        R"({"code":0,"data":{"content":" mine ","color":"#ff0000","mode":"top","time":1}})");
    server.answer("/api/v1/vod/danmaku",
        R"({"code":0,"data":[{"time":1,"content":"a"},{"time":90,"content":"z"}]})");
    auto state = playing();
    // The episode's own comments are in before the viewer sends.
    ASSERT_TRUE(spinUntil([&] { return state->danmakuRows().size() == 2; }));
    // 42.7 s is sent as 42: the fraction is cut off, where rounding would give 43. The comment on
    // screen keeps the exact 42.7.
    fake()->emitPosition(42700ms);
    state->setDanmakuInput(QStringLiteral("  mine  "));

    runTask(state->sendDanmaku());
    const auto sent = requestsTo("/api/v1/vod/danmaku_add");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tk-9");
    const Json body = Json::parse(sent[0].plaintext);
    EXPECT_EQ(body["vod_id"], 7);
    EXPECT_EQ(body["content"], "mine");
    EXPECT_EQ(body["position_seconds"], 42);
    EXPECT_EQ(body["color"], "#FFFFFF");
    EXPECT_EQ(body["episode_key"], state->episodeKey().toStdString());
    EXPECT_EQ(body["play_url"], state->currentUrl().toStdString());

    // On screen at once, on the first lane, as the answer describes it; kept with the rows.
    EXPECT_EQ(state->hintText(), QStringLiteral("弹幕已发送"));
    EXPECT_TRUE(state->danmakuInput().isEmpty());
    EXPECT_FALSE(state->sendingDanmaku());
    // No beat comes between sending and this check, so sending itself must have published a new
    // frame.
    ASSERT_TRUE(shows(*state, "mine"));
    const ActiveDanmaku &mine = state->danmakuFrame().items().back();
    EXPECT_EQ(mine.lane(), 0);
    EXPECT_EQ(mine.item().mode(), "top");
    EXPECT_EQ(mine.item().color(), 0xFFFF0000u);
    // The answer says time 1, but the comment starts at the position where the viewer sent it.
    EXPECT_DOUBLE_EQ(mine.startTime(), 42.7);
    EXPECT_DOUBLE_EQ(clock(*state), 42.7);
    EXPECT_EQ(rowTexts(*state), (std::vector<std::string> { "a", "mine", "z" }));
    EXPECT_TRUE(ticks.running());

    // An answer without a comment in it: the sent text, white, scrolling.
    server.answer("/api/v1/vod/danmaku_add", R"({"code":0,"data":null})");
    fake()->emitPosition(43s);
    // Text passed as an argument is sent in place of the input field's contents.
    runTask(state->sendDanmaku(QStringLiteral("second")));
    ASSERT_TRUE(shows(*state, "second"));
    EXPECT_EQ(state->danmakuFrame().items().back().item().mode(), "scroll");
    EXPECT_EQ(state->danmakuFrame().items().back().item().color(), 0xFFFFFFFFu);

    // A refusal says why and keeps what was typed.
    server.answer("/api/v1/vod/danmaku_add", R"({"code":429,"msg":"Exception: 发送太频繁"})");
    // The refusal is in the envelope's code, and its "Exception: " prefix is removed before the
    // message becomes the hint.
    state->setDanmakuInput(QStringLiteral("third"));
    runTask(state->sendDanmaku());
    EXPECT_EQ(state->hintText(), QStringLiteral("发送太频繁"));
    EXPECT_EQ(state->danmakuInput(), QStringLiteral("third"));
    EXPECT_FALSE(state->sendingDanmaku());
    EXPECT_FALSE(shows(*state, "third"));

    // Blank: nothing. A second send while one runs: nothing either.
    const std::size_t before = requestsTo("/api/v1/vod/danmaku_add").size();
    runTask(state->sendDanmaku(QStringLiteral("   ")));
    // The task runs as far as its request before anyone waits for it, so the sending flag is
    // already up and the second send returns without a request.
    auto first = state->sendDanmaku(QStringLiteral("one"));
    EXPECT_TRUE(state->sendingDanmaku());
    runTask(state->sendDanmaku(QStringLiteral("two")));
    runTask(std::move(first));
    // Only "one" reached the backend. The refusal set above is still the answer, which does not
    // matter here, as only requests are counted.
    EXPECT_EQ(requestsTo("/api/v1/vod/danmaku_add").size(), before + 1);
}

TEST_F(PlayerDanmakuBackend, SendingIsRefusedOfflineSignedOutOrWithoutATitle)
{
    QTemporaryDir media;
    const QString local = media.filePath(QStringLiteral("ep1.mp4"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Json offline = seriesPayload(1);
    // A path to a local file in place of a web address is what makes the player treat the episode
    // as offline. The empty file only has to exist.
    offline["vod_all_play_list"][0]["play_list"][0]["url"] = local.toStdString();

    struct Case {
        const char *name;
        Json payload;
        bool signedIn;
        const char *hint;
    };
    // Each case has just one reason for refusal: the offline and the no-title cases are signed in,
    // so their hints cannot come from a missing token.
    const Case cases[] = {
        { "offline", offline, true, "离线播放时暂不支持发送弹幕" },
        { "signed out", seriesPayload(1), false, "请先在主窗口登录后再发送弹幕" },
        { "no title id", seriesPayload(1, Json { { "vod_id", 0 } }), true,
            "当前视频缺少 ID，无法发送弹幕" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the token of an earlier case has to go first.
        store()->remove(QLatin1String(prefs::kUserInfo));
        if (c.signedIn)
            signIn();
        auto state = playing(c.payload);
        state->setDanmakuInput(QStringLiteral("hello"));
        runTask(state->sendDanmaku());
        EXPECT_EQ(state->hintText(), QString::fromUtf8(c.hint));
        EXPECT_EQ(state->danmakuInput(), QStringLiteral("hello"));
        EXPECT_FALSE(state->sendingDanmaku());
        // Signed out still loads comments (they need no token).
        if (!c.signedIn) {
            EXPECT_TRUE(spinUntil([&] { return !requestsTo("/api/v1/vod/danmaku").empty(); }));
        }
    }
    EXPECT_TRUE(requestsTo("/api/v1/vod/danmaku_add").empty());
    // Offline and a title without id load none.
    spinFor(200ms);
    // The wait above gives stray requests time to arrive; the single one counted belongs to the
    // signed-out case.
    EXPECT_EQ(requestsTo("/api/v1/vod/danmaku").size(), 1u);
}

} // namespace
