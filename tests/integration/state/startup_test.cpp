// Start-up data and home shelves against the reference backend.

#include "state_fixture.h"

namespace statetest {
namespace {

using testsupport::DevServer;

// Runs bootstrap and refresh against the reference server and checks what the state ends up with,
// which requests it sent and when it notified. The tests arrange server values, faults and stored
// data first, because restore reads the store and bootstrap then lays the server's answers over
// it. Home data decides whether the state becomes ready; failures in the later steps leave it
// ready with older or empty values. Shelves and the history merge run on after bootstrap has
// returned, so tests spin until those results or requests appear.
class Startup : public StateTest { };

TEST_F(Startup, BootstrapFillsTheStateAndNotifiesAtStartEndAndPerShelf)
{
    // The expected answers are fetched before the log is cleared, so the counts below hold only
    // what the state itself asked for.
    const Json home = server().data(QStringLiteral("/api/v1/pc/home"));
    const Json config = server().data(QStringLiteral("/api/v1/load/config"));
    server().clearRequests();

    auto state = restoredState();
    // Attached after restore, so the first entry is the start of bootstrap.
    NotificationLog log(*state);
    runTask(state->bootstrap());

    ASSERT_GE(log.count(), 2u);
    EXPECT_TRUE(log.entries().front().loading);
    EXPECT_FALSE(log.entries().front().ready);
    EXPECT_FALSE(state->loading());
    EXPECT_TRUE(state->ready());
    EXPECT_EQ(state->statusMessage(), QString());

    // The configuration's name replaces the home name (which loses its " PC").
    EXPECT_EQ(state->appName(), json::trimmedText(config["appName"]));
    EXPECT_EQ(state->appConfig(), config);
    EXPECT_EQ(stored(prefs::kAppConfig), config);
    EXPECT_EQ(idsOf(state->heroVods()), idsOf(home["hero"]));
    EXPECT_EQ(idsOf(state->recommendVods()), idsOf(home["recommend"]));
    EXPECT_EQ(state->categories().size(), qsizetype(home["categories"].size()));
    ASSERT_EQ(state->announcements().size(), 1);
    EXPECT_EQ(state->announcements()[0].title(), json::trimmedText(home["announcement"]["title"]));

    // The upgrade check reports this build, and the seed's notice is newer.
    EXPECT_EQ(bodies("/api/v1/app/upgrade"),
        Json::array({ Json { { "platform", "pc" },
            { "public",
                { { "platform", "pc" }, { "pf", "windows" }, { "on", "windows" }, { "av", "1.0.0" },
                    { "ac", "5" } } } } }));
    EXPECT_FALSE(state->upgradeInfo().empty());
    EXPECT_EQ(
        state->hasAvailableUpgrade(), state->upgrade().isAvailable(QStringLiteral("1.0.0"), 5));
    // Nobody is logged in: no user refresh, no history merge.
    EXPECT_EQ(requests("/api/v1/user/user_info"), 0);

    // The shelves load on after bootstrap: one request after another, first six categories,
    // each shelf announced as it arrives.
    ASSERT_TRUE(spinUntil([&] { return state->homeShelfRows().size() == 6; }));
    const Json library = bodies("/api/v1/vod/library");
    ASSERT_EQ(library.size(), 6u);
    // Comparing by index also proves the order: request i belongs to home category i.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(library[i],
            (Json { { "ptype", home["categories"][i]["type_id"] }, { "page", 1 }, { "limit", 12 },
                { "filter", Json::object() }, { "sort", "hot" } }));
    }
    // Start, shelves emptied, end, then one per shelf.
    EXPECT_EQ(log.count(), 3u + 6u);
    EXPECT_FALSE(log.entries()[2].loading);
    // Entry 3 must see one shelf and entry 8 all six, so shelves are added singly and not
    // published as a batch.
    for (size_t i = 3; i < log.count(); ++i)
        EXPECT_EQ(log.entries()[i].shelves, qsizetype(i - 2));

    const auto rows = state->homeShelfRows();
    EXPECT_EQ(rows[0].first, PcState::shelfTitle(home["categories"][0]));
    for (const auto &[title, vods] : rows) {
        EXPECT_GE(vods.size(), 1);
        // 12 is the limit sent in each shelf request.
        EXPECT_LE(vods.size(), 12);
    }
}

TEST_F(Startup, LoggedInStartRefreshesTheUserKeepsTheTokenAndMergesHistory)
{
    const QString token = storedLogin(QStringLiteral("viewer02"));
    auto state = restoredState();
    ASSERT_TRUE(state->isLogin());
    runTask(state->bootstrap());

    // The server's user record carries no token; the stored one stays.
    EXPECT_EQ(state->token(), token);
    EXPECT_EQ(json::text(state->userInfo()["username"]), QStringLiteral("viewer02"));
    // Checked in the store as well: if the refreshed record were saved without the token, the next
    // start would find no usable login.
    EXPECT_EQ(PcState::decodeMap(store()->text(QLatin1String(prefs::kUserInfo)))["token"],
        token.toStdString());
    EXPECT_EQ(requests("/api/v1/user/user_info"), 1);
    // The history merge runs on unawaited once the catalogue is usable.
    ASSERT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 1; }));
    EXPECT_EQ(bodies("/api/v1/vod/historyvod")[0]["action"], "getlist");
    // Set when the merge starts, not when it succeeds.
    EXPECT_TRUE(state->lastHistorySync().isValid());
    spinUntil([&] { return state->homeShelfRows().size() == 6; });
}

TEST_F(Startup, HomeFailureResetsTheCatalogueAndKeepsTheRest)
{
    const QString token = storedLogin(QStringLiteral("viewer03"));
    // Favorites and history are stored before the state is restored, so there is something that a
    // failing refresh could wrongly clear.
    putStored(prefs::kLovedVods, Json::array({ Json { { "vod_id", 101 }, { "vod_name", "A" } } }));
    putStored(
        prefs::kHistoryVods, Json::array({ Json { { "vod_id", 102 }, { "vod_name", "B" } } }));
    auto state = readyState();
    // Fills the category list and page first; without this the later checks that they are empty
    // would prove nothing.
    runTask(state->loadCategory(state->categories()[0]));
    ASSERT_FALSE(state->categoryVods().isEmpty());

    const std::pair<DevServer::Failure, const char *> failures[] = {
        { DevServer::Failure::Http500, "HTTP 500" },
        { DevServer::Failure::Envelope, "error envelope" },
        { DevServer::Failure::JsonArray, "array instead of an envelope" },
        { DevServer::Failure::Garbage, "garbage" },
    };
    for (const auto &[failure, name] : failures) {
        server().clearRequests();
        server().injectFailure(QStringLiteral("/api/v1/pc/home"), failure, 1);
        // A new log for each failure kind, so the count of two starts from zero every time.
        NotificationLog log(*state);
        runTask(state->refresh());
        EXPECT_FALSE(state->ready()) << name;
        EXPECT_FALSE(state->loading()) << name;
        EXPECT_EQ(state->statusMessage(), PcState::kNoContentMessage) << name;
        EXPECT_TRUE(state->heroVods().isEmpty() && state->recommendVods().isEmpty()
            && state->categories().isEmpty() && state->categoryVods().isEmpty())
            << name;
        EXPECT_EQ(state->categoryPage(), 0);
        EXPECT_EQ(state->selectedCategory(), Json::object());
        // Start and end only; nothing else is asked for.
        EXPECT_EQ(log.count(), 2u) << name;
        // The home request comes first and its failure ends the refresh: no configuration, user,
        // upgrade or shelf request follows.
        EXPECT_EQ(server().lastRequests().size(), 1u) << name;

        // User, favorites, history, announcements and shelves are not the catalogue.
        EXPECT_EQ(state->token(), token);
        EXPECT_EQ(idsOf(state->lovedVods()), (QList<qint64> { 101 }));
        EXPECT_EQ(idsOf(state->historyVods()), (QList<qint64> { 102 }));
        EXPECT_EQ(state->announcements().size(), 1);
        // Old shelves survive because they are emptied only after home data has arrived.
        EXPECT_EQ(state->homeShelfRows().size(), 6);
    }

    // The next refresh that reaches the backend is ready again.
    server().clearFaults();
    runTask(state->refresh());
    EXPECT_TRUE(state->ready());
    EXPECT_EQ(state->statusMessage(), QString());
    // The successful refresh empties the shelves and loads them again; this waits for the last one
    // before the test ends.
    spinUntil([&] { return state->homeShelfRows().size() == 6; });
}

TEST_F(Startup, LaterStepFailuresKeepWhatTheyCan)
{
    // An older configuration with a name and an access mode, so the test can tell which of the two
    // outlives a failed configuration request.
    putStored(prefs::kAppConfig, Json { { "appName", "旧名字" }, { "appAccessMode", "paid" } });
    const QString token = storedLogin(QStringLiteral("viewer04"));
    server().injectFailure(QStringLiteral("/api/v1/load/config"), DevServer::Failure::Http500);
    server().injectFailure(QStringLiteral("/api/v1/user/user_info"), DevServer::Failure::Envelope,
        -1, 401, QStringLiteral("登录已过期"));
    server().injectFailure(QStringLiteral("/api/v1/app/upgrade"), DevServer::Failure::Garbage);
    // Limited to one failure, so it hits the first shelf and the other five load normally.
    server().injectFailure(QStringLiteral("/api/v1/vod/library"), DevServer::Failure::Http500, 1);

    auto state = restoredState();
    runTask(state->bootstrap());
    EXPECT_TRUE(state->ready());
    // The restored configuration stays, and with it the name from the home data.
    EXPECT_EQ(state->accessMode(), QStringLiteral("paid"));
    // The stored configuration's name does not win: only a freshly loaded configuration replaces
    // the name from the home data.
    EXPECT_EQ(state->appName(), QStringLiteral("Kestrova"));
    // The user stays logged in; the history merge still starts.
    EXPECT_EQ(state->token(), token);
    EXPECT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") == 1; }));
    EXPECT_EQ(state->upgradeInfo(), Json::object());
    EXPECT_FALSE(state->hasAvailableUpgrade());

    // The first shelf's request failed: that shelf is missing, the others keep their order.
    ASSERT_TRUE(spinUntil([&] { return libraryRequests() == 6; }));
    ASSERT_TRUE(spinUntil([&] { return state->homeShelfRows().size() == 5; }));
    const auto rows = state->homeShelfRows();
    // Row 0 is category 1, row 4 is category 5: the gap closes up and the order stays.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].first, PcState::shelfTitle(state->categories()[i + 1]));
}

TEST_F(Startup, ConfigurationNameRules)
{
    const struct {
        Json homeName;
        Json configName;
        const char *expected;
    } cases[] = {
        { "星河影院 PC", "星河 PC", "星河 PC" }, // the configuration's name, unchanged
        { "星河影院 PC", "null", "星河影院" }, // the text "null" is no name
        { "星河影院 PC", "  ", "星河影院" },
        { "星河影院 PC", nullptr, "星河影院" },
    };
    for (const auto &c : cases) {
        server().setValues(QStringLiteral("home"), Json { { "appName", c.homeName } });
        // Both spellings of the key are set, so the case's value is the only name the
        // configuration offers.
        server().setValues(QStringLiteral("config"),
            Json { { "appName", c.configName }, { "app_name", nullptr } });
        // The store is kept between cases, so the second case restores the name saved by the first
        // and must still fall back to the home name, without its " PC".
        auto state = restoredState();
        runTask(state->bootstrap());
        EXPECT_EQ(state->appName(), QString::fromUtf8(c.expected)) << c.configName.dump();
        spinUntil([&] { return state->homeShelfRows().size() == 6; });
    }
}

TEST_F(Startup, ShelvesSkipCategoriesWithoutIdAndKeepTheFirstSix)
{
    const Json seed = server().data(QStringLiteral("/api/v1/pc/home"))["categories"];
    ASSERT_GE(seed.size(), 6u);
    Json categories
        = Json::array({ seed[0], Json { { "type_id", 0 }, { "type_name", "无编号" } } });
    // The list becomes seed 0, the entry with id 0, seeds 1 onwards, and then seeds 0 and 1 once
    // more. The repeats lie beyond the sixth place and must not show up.
    for (size_t i = 1; i < seed.size(); ++i)
        categories.push_back(seed[i]);
    categories.push_back(seed[0]);
    categories.push_back(seed[1]);
    server().setValues(QStringLiteral("home"), Json { { "categories", categories } });
    server().clearRequests();

    auto state = restoredState();
    runTask(state->bootstrap());
    ASSERT_TRUE(spinUntil([&] { return libraryRequests() == 5; }));
    ASSERT_TRUE(spinUntil([&] { return state->homeShelfRows().size() == 5; }));
    // The cut to six comes before the skip: the six are seed 0, the entry without an id and seeds
    // 1 to 4. The skipped entry is not made up for by seed 5, so five requests and five rows
    // remain.
    EXPECT_EQ(state->shelfCategories().size(), 6);
    QList<QString> titles;
    for (const auto &[title, vods] : state->homeShelfRows())
        titles.push_back(title);
    EXPECT_EQ(titles,
        (QList<QString> { PcState::shelfTitle(seed[0]), PcState::shelfTitle(seed[1]),
            PcState::shelfTitle(seed[2]), PcState::shelfTitle(seed[3]),
            PcState::shelfTitle(seed[4]) }));
    // The same rows as QML reads them.
    const QVariantList qmlRows = state->property("homeShelfRows").toList();
    ASSERT_EQ(qmlRows.size(), 5);
    EXPECT_EQ(qmlRows[1].toMap()[QStringLiteral("title")].toString(), titles[1]);
}

TEST_F(Startup, NoBackendAddress)
{
    // Overrides the address the fixture has set, for this test's scope. The server keeps running,
    // so a stray request would show up in its log.
    const ScopedBackendBaseUrl none(std::nullopt);
    auto state = std::make_unique<PcState>();
    runTask(state->restore());
    NotificationLog log(*state);
    runTask(state->bootstrap());
    EXPECT_FALSE(state->ready());
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->statusMessage(), PcState::kNoBackendMessage);
    // Start and end are announced even though nothing can be loaded, so a view showing the loading
    // state is released again.
    EXPECT_EQ(log.count(), 2u);
    EXPECT_TRUE(server().lastRequests().empty());
}

} // namespace
} // namespace statetest
