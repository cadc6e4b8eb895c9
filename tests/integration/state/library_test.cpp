// Favorites and watch history against the reference backend and the shared store.

#include "state_fixture.h"

namespace statetest {
namespace {

using testsupport::DevServer;

// Drives a PcState through favorites and watch history and compares three places: the lists in the
// state, the JSON in the shared store and the requests the reference server received. Tests seed
// server and store first, restore a state, and bootstrap it where a catalogue is needed. Writing
// to the store behind the state's back plays the part of another process, and a reload call then
// has to pick the change up. Where time matters, a hand-moved clock goes in before bootstrap, and
// injected latency or failures hold a merge half-way while something else happens.
Json record(qint64 id, qint64 updatetime, qint64 progress, Json extra = Json::object())
{
    Json r = { { "vod_id", id }, { "vod_name", "片" + std::to_string(id) }, { "action", "update" },
        { "progress_seconds", progress }, { "duration_seconds", 2400 },
        { "updatetime", updatetime } };
    // Extra keys are written last, so they can replace a base key: passing an action of "delete"
    // overrides the default "update".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

class Library : public StateTest {
protected:
    // A clock the test moves; the history gate reads it.
    void useTestClock(PcState &state)
    {
        // The lambda captures the fixture, so the state must not outlive it; the tests keep their
        // states as locals. Install the clock before bootstrap, or the first merge is timed by a
        // different clock than the later gate checks.
        state.setMonotonicClock([this] { return m_now; });
    }
    // Moves time without sleeping: 7 s after a merge is still inside the eight-second gate, 9 s is
    // past it.
    void advance(std::chrono::seconds by) { m_now += by; }

    // Asks the server directly with the user's token, bypassing PcState, so it shows what an
    // upload really left there.
    Json serverHistory(const QString &token)
    {
        return server().data(QStringLiteral("/api/v1/vod/historyvod"),
            Json { { "action", "getlist" }, { "vods", Json::array() } }, token);
    }

    // Starts at the real time, then stands still until a test advances it.
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::now();
};

TEST_F(Library, ToggleLoveTwiceAndAgain)
{
    const QString token = storedLogin(QStringLiteral("fan01"));
    auto state = readyState();
    const Vod first = state->recommendVods()[0];
    const Vod second = state->recommendVods()[1];
    NotificationLog log(*state);

    runTask(state->toggleLove(first));
    EXPECT_TRUE(state->lovedIds().contains(first.id()));
    EXPECT_EQ(idsOf(state->lovedVods()), (QList<qint64> { first.id() }));
    EXPECT_EQ(stored(prefs::kLovedVods), Json::array({ first.map() }));
    // Read without spinning: the toggle's task may only finish once its request has reached the
    // server.
    Json sent = bodies("/api/v1/vod/lovevod");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["action"], "add");
    EXPECT_EQ(sent[0]["vods"], Json::array({ first.map() }));
    EXPECT_TRUE(sent[0].contains("auth_token"));
    EXPECT_EQ(idsOf(server().data(
                  QStringLiteral("/api/v1/vod/lovevod"), Json { { "action", "getlist" } }, token)),
        (QList<qint64> { first.id() }));
    // Empties the request log so that the next size check counts the second toggle alone.
    server().clearRequests();

    runTask(state->toggleLove(first));
    EXPECT_FALSE(state->lovedIds().contains(first.id()));
    EXPECT_TRUE(state->lovedVods().isEmpty());
    EXPECT_TRUE(state->favoriteVideos().isEmpty());
    EXPECT_EQ(stored(prefs::kLovedVods), Json::array());
    sent = bodies("/api/v1/vod/lovevod");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["action"], "delete");
    EXPECT_EQ(sent[0]["vods"], Json::array({ first.map() }));
    EXPECT_TRUE(
        server()
            .data(QStringLiteral("/api/v1/vod/lovevod"), Json { { "action", "getlist" } }, token)
            .empty());

    // Loved again after another title: back at the front.
    runTask(state->toggleLove(second));
    runTask(state->toggleLove(first));
    EXPECT_EQ(idsOf(state->lovedVods()), (QList<qint64> { first.id(), second.id() }));
    EXPECT_EQ(idsOf(state->favoriteVideos()), (QList<qint64> { first.id(), second.id() }));
    // One notification per toggle so far: add, remove, add the second title, add the first again.
    EXPECT_EQ(log.count(), 4u);

    // A failing backend does not undo the local change.
    server().injectFailure(QStringLiteral("/api/v1/vod/lovevod"), DevServer::Failure::Http500);
    // The second title is loved at this point, so this toggle is a removal, and it must hold in
    // memory and in the store although the server refuses it.
    runTask(state->toggleLove(second));
    EXPECT_EQ(idsOf(state->lovedVods()), (QList<qint64> { first.id() }));
    EXPECT_EQ(idsOf(stored(prefs::kLovedVods)), (QList<qint64> { first.id() }));
}

TEST_F(Library, LoveWithoutCatalogueStaysLocal)
{
    // Restored but not bootstrapped, and with no stored login: the toggle has to end at the local
    // store.
    auto state = restoredState();
    runTask(state->toggleLove(Vod(record(7, 1, 0))));
    EXPECT_EQ(idsOf(stored(prefs::kLovedVods)), (QList<qint64> { 7 }));
    EXPECT_TRUE(server().lastRequests().empty());
}

TEST_F(Library, ReloadLovedSeesWhatAnotherProcessStored)
{
    auto state = restoredState();
    // Gives the state a list of its own first, so the reload has something in memory to replace.
    runTask(state->toggleLove(Vod(record(1, 1, 0))));
    // The player's favorite button appends at the end, entries it cannot read included.
    putStored(prefs::kLovedVods,
        Json::array({ record(1, 1, 0), Json { { "vod_id", 0 } }, record(2, 1, 0), "junk" }));
    NotificationLog log(*state);
    runTask(state->reloadLoved());
    // The four stored entries are treated differently: the string "junk" is dropped altogether,
    // while the entry with id 0 keeps its place in lovedVods but counts neither as a loved id nor
    // as a favorite to show.
    EXPECT_EQ(state->lovedIds(), (QSet<qint64> { 1, 2 }));
    EXPECT_EQ(idsOf(state->lovedVods()), (QList<qint64> { 1, 0, 2 }));
    EXPECT_EQ(idsOf(state->favoriteVideos()), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(Library, RememberKeepsPlaybackKeysAndTheNewest50)
{
    Json history = Json::array();
    // Ids and times run in opposite directions: id 1 has time 999 and is the newest, id 50 has
    // time 950 and is the oldest. The list is therefore already in newest-first order and exactly
    // full.
    for (int id = 1; id <= 50; ++id)
        history.push_back(record(id, 1000 - id, id == 10 ? 321 : 0));
    // Index 9 is title 10, with progress 321 and time 990. These keys are what a later remember
    // call has to carry over or ignore.
    history[9]["episode_name"] = "第4集";
    history[9]["url_index"] = 3;
    history[9]["history_url"] = ""; // empty texts are not carried over
    history[9]["source_name"] = nullptr;
    putStored(prefs::kHistoryVods, history);
    auto state = readyState();
    NotificationLog log(*state);

    // The details of title 10, as the player launch hands them over.
    const Vod details(Json { { "vod_id", 10 }, { "vod_name", "新名字" }, { "progress_seconds", 0 },
        { "history_url", "https://media.example/10.m3u8" }, { "source_name", "线路 2" },
        { "vod_play_url", "第1集$https://media.example/10/1.m3u8" } });
    runTask(state->remember(details));
    // Title 10 was already among the 50, so it moves to the front and the size stays the same.
    ASSERT_EQ(state->historyVods().size(), 50);
    const Json &front = state->historyVods()[0].map();
    EXPECT_EQ(front["vod_id"], 10);
    EXPECT_EQ(front["vod_name"], "新名字");
    // The stored 321 beats the 0 in the details; otherwise opening a title would lose the resume
    // position.
    EXPECT_EQ(front["progress_seconds"], 321);
    // The details bring no time, so the old 990 stays. Title 10 leads because it was just
    // remembered, although title 1 has the later time 999.
    EXPECT_EQ(front["updatetime"], 990);
    EXPECT_EQ(front["episode_name"], "第4集");
    EXPECT_EQ(front["url_index"], 3);
    // The stored address was empty and the stored source name null, so for both the value from the
    // details is used.
    EXPECT_EQ(front["history_url"], "https://media.example/10.m3u8");
    EXPECT_EQ(front["source_name"], "线路 2");
    EXPECT_EQ(front["vod_play_url"], "第1集$https://media.example/10/1.m3u8");
    EXPECT_EQ(idsOf(state->historyVods()).count(10), 1);

    // A new title pushes out the oldest.
    runTask(state->remember(Vod(Json { { "vod_id", 99 }, { "vod_name", "新片" } })));
    const QList<qint64> ids = idsOf(state->historyVods());
    EXPECT_EQ(ids.size(), 50);
    EXPECT_EQ(ids[0], 99);
    EXPECT_EQ(ids[1], 10);
    // Title 99 makes 51 entries, and the last one, id 50, is cut off.
    EXPECT_FALSE(ids.contains(50));
    EXPECT_EQ(idsOf(stored(prefs::kHistoryVods)), ids);
    EXPECT_EQ(log.count(), 2u);
    // Remembering a title changes state and store only; sending it to the server is left to a
    // merge.
    EXPECT_EQ(requests("/api/v1/vod/historyvod"), 0);
}

TEST_F(Library, HistoryMergeUploadsNewerLocalRecordsWithProgress)
{
    const QString token = storedLogin(QStringLiteral("watcher01"));
    server().data(QStringLiteral("/api/v1/vod/historyvod"),
        Json { { "action", "update" },
            { "vods",
                Json::array({ record(101, 90, 10), record(105, 200, 20), record(106, 50, 30) }) } },
        token);
    // One local record per case: 101 is newer than the server's copy, 102 is unknown to the
    // server, 103 has no progress, 104 is marked as deleted, and 106 has the same time as the
    // server's copy but a different progress.
    putStored(prefs::kHistoryVods,
        Json::array({ record(101, 100, 50), record(102, 10, 5), record(103, 300, 0),
            record(104, 400, 60, { { "action", "delete" } }), record(106, 50, 99) }));
    server().clearRequests();

    auto state = restoredState();
    runTask(state->bootstrap());
    // Newest first by updatetime: 103 at 300, 105 at 200, 101 at 100, 106 at 50, 102 at 10. 105
    // comes from the server alone, and 104 is absent despite its time of 400 because of its delete
    // action.
    const QList<qint64> merged = { 103, 105, 101, 106, 102 };
    ASSERT_TRUE(spinUntil([&] { return idsOf(state->historyVods()) == merged; }));

    // Both bodies are read with no further wait, which relies on the upload going out before the
    // merged list appears in the state.
    const Json sent = bodies("/api/v1/vod/historyvod");
    EXPECT_EQ(sent[0]["action"], "getlist");
    EXPECT_EQ(sent[1]["action"], "update");
    // Newer than the server's, or unknown to it, and with progress: 103 has none.
    EXPECT_EQ(sent[1]["vods"], Json::array({ record(101, 100, 50), record(102, 10, 5) }));

    // At equal times the server's record wins.
    EXPECT_EQ(state->historyVods()[3].map()["progress_seconds"], 30);
    EXPECT_EQ(idsOf(stored(prefs::kHistoryVods)), merged);
    const Json remote = serverHistory(token);
    for (const Json &r : remote) {
        if (r["vod_id"] == 101) {
            EXPECT_EQ(r["updatetime"], 100);
        }
    }
    // Bootstrap leaves the shelves loading; this lets them finish before the state and the server
    // are destroyed.
    spinUntil([&] { return state->homeShelfRows().size() == 6; });
}

TEST_F(Library, FailedUploadStillStoresTheMergeAndOffersTheRecordsAgain)
{
    const QString token = storedLogin(QStringLiteral("watcher02"));
    putStored(prefs::kHistoryVods, Json::array({ record(102, 10, 5) }));
    auto state = restoredState();
    useTestClock(*state);
    runTask(state->bootstrap()); // merges and uploads once
    // Two requests make one full merge here: the list, then the upload of 102.
    ASSERT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 2; }));
    spinUntil([&] { return state->homeShelfRows().size() == 6; });
    ASSERT_EQ(idsOf(serverHistory(token)), (QList<qint64> { 102 }));

    advance(std::chrono::seconds(9));
    // 103 is new to the server, while 102 is already there with the same time, so 103 is all this
    // merge has to upload.
    putStored(prefs::kHistoryVods, Json::array({ record(103, 20, 7), record(102, 10, 5) }));
    server().clearRequests();
    // The list answer is slow; the upload that follows it fails.
    server().injectLatency(QStringLiteral("/api/v1/vod/historyvod"), 400, 1);
    // The call starts the work at once; the returned task is only needed to wait for its end. That
    // is why its request can be seen before runTask.
    auto task = state->reloadHistory();
    ASSERT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 1; }));
    // Injected only after the list request has arrived, so that the single failure hits the
    // upload. Set earlier, it would break the list request instead.
    server().injectFailure(
        QStringLiteral("/api/v1/vod/historyvod"), DevServer::Failure::Http500, 1);
    runTask(std::move(task));
    EXPECT_EQ(requests("/api/v1/vod/historyvod"), 2);
    EXPECT_EQ(idsOf(state->historyVods()), (QList<qint64> { 103, 102 }));
    EXPECT_EQ(idsOf(stored(prefs::kHistoryVods)), (QList<qint64> { 103, 102 }));
    EXPECT_EQ(idsOf(serverHistory(token)), (QList<qint64> { 102 }));

    // The next merge after the gate offers it again.
    advance(std::chrono::seconds(9));
    server().clearRequests();
    runTask(state->reloadHistory());
    const Json sent = bodies("/api/v1/vod/historyvod");
    ASSERT_EQ(sent.size(), 2u);
    // Nothing records the failed upload separately: 103 is offered again because the server's list
    // still lacks it, and 102 is not because the times are equal.
    EXPECT_EQ(idsOf(sent[1]["vods"]), (QList<qint64> { 103 }));
}

TEST_F(Library, TitleRememberedWhileTheServerListIsOnItsWayStays)
{
    const QString token = storedLogin(QStringLiteral("watcher05"));
    server().data(QStringLiteral("/api/v1/vod/historyvod"),
        Json { { "action", "update" }, { "vods", Json::array({ record(201, 50, 10) }) } }, token);
    auto state = restoredState();
    useTestClock(*state);
    runTask(state->bootstrap());
    ASSERT_TRUE(spinUntil([&] { return idsOf(state->historyVods()) == QList<qint64> { 201 }; }));
    spinUntil([&] { return state->homeShelfRows().size() == 6; });

    advance(std::chrono::seconds(9));
    server().clearRequests();
    server().injectLatency(QStringLiteral("/api/v1/vod/historyvod"), 400, 1);
    // The list request is held for 400 ms, which leaves room to remember a title before the answer
    // arrives.
    auto merge = state->reloadHistory();
    ASSERT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 1; }));
    // The viewer starts a title meanwhile.
    runTask(state->remember(Vod(record(77, 300, 12))));
    ASSERT_EQ(idsOf(state->historyVods()), (QList<qint64> { 77, 201 }));
    runTask(std::move(merge));

    // The merge has to work from the history as it is when the answer arrives. A copy taken when
    // the request left would hold 201 alone and wipe out 77.
    EXPECT_EQ(idsOf(state->historyVods()), (QList<qint64> { 77, 201 }));
    EXPECT_EQ(idsOf(stored(prefs::kHistoryVods)), (QList<qint64> { 77, 201 }));
    // Unknown to the server and with progress: it goes up with this merge.
    const Json sent = bodies("/api/v1/vod/historyvod");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(idsOf(sent[1]["vods"]), (QList<qint64> { 77 }));
}

TEST_F(Library, MergeOvertakenByALogoutLeavesTheHistoryErased)
{
    // The viewer logs out while the server's list, or the upload after it, is on its way.
    for (const bool duringUpload : { false, true }) {
        // Server and store live through both rounds, so each round has its own user and starts
        // with a server history that holds 301 alone.
        const QString user
            = duringUpload ? QStringLiteral("watcher07") : QStringLiteral("watcher06");
        const QString token = storedLogin(user);
        server().data(QStringLiteral("/api/v1/vod/historyvod"),
            Json { { "action", "update" }, { "vods", Json::array({ record(301, 50, 10) }) } },
            token);
        putStored(prefs::kHistoryVods, Json::array());
        auto state = restoredState();
        useTestClock(*state);
        runTask(state->bootstrap());
        ASSERT_TRUE(
            spinUntil([&] { return idsOf(state->historyVods()) == QList<qint64> { 301 }; }));
        spinUntil([&] { return state->homeShelfRows().size() == 6; });

        // A title the server lacks, so that the merge has something to upload.
        putStored(prefs::kHistoryVods, Json::array({ record(302, 60, 20), record(301, 50, 10) }));
        advance(std::chrono::seconds(9));
        server().clearRequests();
        server().injectLatency(QStringLiteral("/api/v1/vod/historyvod"), 400, 1);
        auto merge = state->reloadHistory();
        ASSERT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 1; }));
        if (duringUpload) {
            // The first delay was used up by the list request; this one keeps the upload pending
            // so that the logout falls in the middle of it.
            server().injectLatency(QStringLiteral("/api/v1/vod/historyvod"), 400, 1);
            ASSERT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 2; }));
        }
        runTask(state->logout());
        // The merge is still run to its end after the logout, because its last steps are the ones
        // that could write the history back.
        runTask(std::move(merge));

        // What the server answered belonged to the user who left: none of it comes back.
        EXPECT_TRUE(state->historyVods().isEmpty()) << duringUpload;
        EXPECT_EQ(store()->text(QLatin1String(prefs::kHistoryVods)), QStringLiteral("[]"))
            << duringUpload;
        // With the logout during the list request, the upload must not be sent at all; during the
        // upload, both requests were already out.
        EXPECT_EQ(requests("/api/v1/vod/historyvod"), duringUpload ? 2 : 1);
    }
}

TEST_F(Library, AtMostOneServerMergePerEightSeconds)
{
    storedLogin(QStringLiteral("watcher03"));
    auto state = restoredState();
    useTestClock(*state);
    runTask(state->bootstrap());
    // Neither side has any history yet, so this merge is a list request with no upload.
    ASSERT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 1; }));
    spinUntil([&] { return state->homeShelfRows().size() == 6; });

    // Within the gate the store is still reread (and announced), the server is not asked.
    putStored(prefs::kHistoryVods, Json::array({ record(7, 5, 0) }));
    NotificationLog log(*state);
    advance(std::chrono::seconds(7));
    runTask(state->reloadHistory());
    runTask(state->reloadHistory());
    EXPECT_EQ(requests("/api/v1/vod/historyvod"), 1);
    EXPECT_EQ(idsOf(state->historyVods()), (QList<qint64> { 7 }));
    EXPECT_EQ(log.count(), 2u);

    // 7 s and 2 s make 9 s since the first merge, which is past the gate.
    advance(std::chrono::seconds(2));
    runTask(state->reloadHistory());
    EXPECT_EQ(requests("/api/v1/vod/historyvod"), 2);

    // A failed list request leaves the local history, and the gate still applies.
    server().injectFailure(
        QStringLiteral("/api/v1/vod/historyvod"), DevServer::Failure::Garbage, 1);
    advance(std::chrono::seconds(9));
    runTask(state->reloadHistory());
    EXPECT_EQ(idsOf(state->historyVods()), (QList<qint64> { 7 }));
    EXPECT_EQ(idsOf(stored(prefs::kHistoryVods)), (QList<qint64> { 7 }));
    // The clock has not moved since the failed attempt, and the count stays at 3: a failed list
    // request closes the gate just as a successful one does.
    runTask(state->reloadHistory());
    EXPECT_EQ(requests("/api/v1/vod/historyvod"), 3);

    // A login opens the gate at once.
    runTask(state->login(QStringLiteral("watcher03"), QStringLiteral("pass-1234")));
    // The clock still has not moved, so this fourth request can only come from the login resetting
    // the gate. The merge may start after login's task has ended, hence the spin.
    EXPECT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 4; }));
}

TEST_F(Library, NoServerMergeWithoutUserOrCatalogue)
{
    putStored(prefs::kHistoryVods, Json::array({ record(5, 1, 1) }));
    // First half: the catalogue is loaded but nobody is logged in. The local history is still read
    // from the store.
    auto state = readyState();
    runTask(state->reloadHistory());
    EXPECT_EQ(idsOf(state->historyVods()), (QList<qint64> { 5 }));
    EXPECT_FALSE(state->lastHistorySync().isValid());

    storedLogin(QStringLiteral("watcher04"));
    // Second half: a user is stored but bootstrap has not run. The request count below covers both
    // halves, as the log is not cleared in between.
    auto notReady = restoredState();
    runTask(notReady->reloadHistory());
    EXPECT_FALSE(notReady->lastHistorySync().isValid());
    EXPECT_EQ(requests("/api/v1/vod/historyvod"), 0);
}

} // namespace
} // namespace statetest
