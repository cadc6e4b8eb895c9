// Category pages, search and details against the reference backend.

#include "state_fixture.h"

namespace statetest {
namespace {

using testsupport::DevServer;

// Loads category pages, searches and details through a bootstrapped state and compares the result
// with what the same server returns when asked directly, so few ids are fixed in the tests. The
// request log is cleared between steps, because the number and bodies of requests matter as much
// as the lists shown. Injected delays and failures bring about late answers and fallbacks, and a
// delayed task is run to its end before the lists are checked.
class Catalogue : public StateTest { };

TEST_F(Catalogue, FirstPageOfACategory)
{
    auto state = readyState();
    const Json category = state->categories()[0];
    // The model's resets are counted apart from the state's notifications; a first page must cause
    // exactly one of each.
    QSignalSpy resets(state->categoryVodsModel(), &QAbstractItemModel::modelReset);
    NotificationLog log(*state);

    runTask(state->loadCategory(category));
    // The defaults of a plain load: page 1, 18 titles, an empty filter object and the "hot" order.
    const Json expectedBody = { { "ptype", category["type_id"] }, { "page", 1 }, { "limit", 18 },
        { "filter", Json::object() }, { "sort", "hot" } };
    EXPECT_EQ(bodies("/api/v1/vod/library"), Json::array({ expectedBody }));
    const Json page = server().data(QStringLiteral("/api/v1/vod/library"), expectedBody);
    EXPECT_EQ(idsOf(state->categoryVods()), idsOf(page));
    // The checks below need a short page: fewer than 18 titles is what tells the state that no
    // further page exists.
    ASSERT_LT(page.size(), 18u) << "the seed's categories hold fewer titles than a page";
    EXPECT_FALSE(state->categoryHasMore());
    EXPECT_EQ(state->categoryPage(), 1);
    EXPECT_EQ(state->selectedCategory(), category);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_EQ(resets.count(), 1);

    // Not a full page: asking for more sends nothing and changes nothing.
    server().clearRequests();
    runTask(state->loadMoreCategory());
    EXPECT_EQ(libraryRequests(), 0);
    EXPECT_EQ(log.count(), 1u);

    // Filters and sort go to the backend as texts.
    server().clearRequests();
    // The empty year is sent as an empty text and not left out, and categoryFilters() returns it
    // the same way.
    runTask(state->loadCategory(
        category, Json { { "class", "科幻" }, { "year", "" } }, QStringLiteral("score")));
    const Json filteredBody = { { "ptype", category["type_id"] }, { "page", 1 }, { "limit", 18 },
        { "filter", { { "class", "科幻" }, { "year", "" } } }, { "sort", "score" } };
    EXPECT_EQ(bodies("/api/v1/vod/library"), Json::array({ filteredBody }));
    EXPECT_EQ(idsOf(state->categoryVods()),
        idsOf(server().data(QStringLiteral("/api/v1/vod/library"), filteredBody)));
    EXPECT_EQ(state->categorySort(), QStringLiteral("score"));
    EXPECT_EQ(state->categoryFilters(), (Json { { "class", "科幻" }, { "year", "" } }));

    // A failed first page leaves nothing to show and nothing more to load.
    server().injectFailure(QStringLiteral("/api/v1/vod/library"), DevServer::Failure::Http500, 1);
    // The failure does not reach the caller; the filtered titles shown until now must go, since
    // they do not belong to this load.
    runTask(state->loadCategory(category));
    EXPECT_TRUE(state->categoryVods().isEmpty());
    EXPECT_FALSE(state->categoryHasMore());
    EXPECT_EQ(state->categoryPage(), 1);
}

// A category larger than a page, whose order shifts between two page requests as popularity
// changes on a live server: the second page repeats a title of the first, which is dropped.
TEST_F(Catalogue, FurtherPagesAppendOnlyNewTitles)
{
    auto state = readyState();
    Json dramas;
    // The category is found by its id, as its place in the list is not fixed.
    for (const Json &category : state->categories()) {
        if (json::integer(category["type_id"]) == 6)
            dramas = category;
    }
    ASSERT_TRUE(dramas.is_object());
    QSignalSpy inserts(state->categoryVodsModel(), &QAbstractItemModel::rowsInserted);

    runTask(state->loadCategory(dramas));
    const QList<qint64> firstPage = idsOf(state->categoryVods());
    ASSERT_EQ(firstPage.size(), 18);
    EXPECT_TRUE(state->categoryHasMore());

    // A limit of 100 fetches the category in one answer, giving the order before popularity
    // changes.
    const Json everything = server().data(QStringLiteral("/api/v1/vod/library"),
        { { "ptype", 6 }, { "page", 1 }, { "limit", 100 }, { "filter", Json::object() },
            { "sort", "hot" } });
    ASSERT_GT(everything.size(), 19u);
    // Index 19 is the 20th title. With 18 to a page it sits on page 2, so the first page has not
    // loaded it.
    const qint64 risingStar = json::integer(everything[19]["vod_id"]);
    // Rising to the top pushes the titles above it down by one, so the old 18th becomes the 19th
    // and opens page 2.
    server().setHits(risingStar, 100000000);

    server().clearRequests();
    runTask(state->loadMoreCategory());
    const Json secondPageBody = { { "ptype", 6 }, { "page", 2 }, { "limit", 18 },
        { "filter", Json::object() }, { "sort", "hot" } };
    EXPECT_EQ(bodies("/api/v1/vod/library"), Json::array({ secondPageBody }));

    // The title that was 18th moved down onto page 2 and is not shown twice; the one that rose
    // to the top of page 1 was never loaded.
    const QList<qint64> shown = idsOf(state->categoryVods());
    EXPECT_EQ(QSet<qint64>(shown.begin(), shown.end()).size(), shown.size());
    EXPECT_EQ(shown.mid(0, 18), firstPage);
    // With 25 titles, page 2 would return 7, of which one is a repeat: 18 + 6 = 24, one less than
    // the total. The missing one is the title that rose to page 1.
    EXPECT_EQ(shown.size(), qsizetype(everything.size()) - 1);
    EXPECT_FALSE(shown.contains(risingStar));
    EXPECT_EQ(state->categoryPage(), 2);
    EXPECT_FALSE(state->categoryHasMore());
    ASSERT_EQ(inserts.count(), 1);
    // The second argument of rowsInserted is the first new row: 18 means appended behind rows 0 to
    // 17, with the existing rows left alone.
    EXPECT_EQ(inserts.at(0).at(1).toInt(), 18);

    // Nothing more to load.
    server().clearRequests();
    runTask(state->loadMoreCategory());
    EXPECT_EQ(libraryRequests(), 0);
}

// The user moves on while a page is on its way: the late answer must not land in the new list.
TEST_F(Catalogue, AnswersOfOvertakenLoadsAreDropped)
{
    auto state = readyState();
    const QList<Json> categories = state->categories();
    Json dramas;
    for (const Json &category : categories) {
        if (json::integer(category["type_id"]) == 6)
            dramas = category;
    }
    ASSERT_TRUE(dramas.is_object());
    const Json other = categories[0];
    // The two categories must differ, or a late answer landing in the wrong list would go
    // unnoticed.
    ASSERT_NE(json::integer(other["type_id"]), 6);
    const auto firstPageOf = [&](const Json &category) {
        return idsOf(server().data(QStringLiteral("/api/v1/vod/library"),
            { { "ptype", category["type_id"] }, { "page", 1 }, { "limit", 18 },
                { "filter", Json::object() }, { "sort", "hot" } }));
    };
    const QString library = QStringLiteral("/api/v1/vod/library");

    // A slow first page, overtaken by another category.
    server().injectLatency(library, 800, 1);
    // The delay applies to one request and this load sends first, so it takes the delay and the
    // next load overtakes it.
    QCoro::Task<> slow = state->loadCategory(dramas);
    runTask(state->loadCategory(other));
    // The slow load must finish before the checks, so that its late answer has had the chance to
    // overwrite the newer list.
    runTask(std::move(slow));
    EXPECT_EQ(idsOf(state->categoryVods()), firstPageOf(other));
    EXPECT_EQ(state->selectedCategory(), other);

    // A slow further page, overtaken by a new first page.
    runTask(state->loadCategory(dramas));
    ASSERT_TRUE(state->categoryHasMore());
    server().injectLatency(library, 800, 1);
    QCoro::Task<> more = state->loadMoreCategory();
    // The flag is set by the time the call returns, which confirms that the further page is under
    // way when the new load starts.
    ASSERT_TRUE(state->categoryLoadingMore());
    runTask(state->loadCategory(other));
    runTask(std::move(more));
    EXPECT_EQ(idsOf(state->categoryVods()), firstPageOf(other));
    EXPECT_EQ(state->categoryPage(), 1);
    // Dropping the late page must still clear the loading flag, or the list would look busy with
    // nothing on its way.
    EXPECT_FALSE(state->categoryLoadingMore());
}

TEST_F(Catalogue, CategoryWithoutIdIsFilteredLocally)
{
    auto state = readyState();
    ASSERT_FALSE(state->recommendVods().isEmpty());
    // The area comes from a recommended title, so the filter matches at least that one and the
    // result cannot be empty.
    const QString area = json::text(state->recommendVods()[0].map()["vod_area"]);
    const Json filters = { { "area", area.toStdString() } };

    runTask(state->loadCategory(Json { { "type_name", "推荐" } }, filters));
    EXPECT_EQ(libraryRequests(), 0);
    EXPECT_EQ(
        idsOf(state->categoryVods()), idsOf(PcState::filterLocal(state->recommendVods(), filters)));
    EXPECT_FALSE(state->categoryVods().isEmpty());
    EXPECT_EQ(state->categoryPage(), 1);
    EXPECT_FALSE(state->categoryHasMore());

    // A null type_id counts as no id, and the "id" key does not replace it; without filters the
    // whole recommended list is shown.
    runTask(state->loadCategory(Json { { "type_id", nullptr }, { "id", "x" } }));
    EXPECT_EQ(idsOf(state->categoryVods()), idsOf(state->recommendVods()));
    EXPECT_EQ(libraryRequests(), 0);
}

TEST_F(Catalogue, SearchTitlesAndRooms)
{
    const QString host = server().registerUser(QStringLiteral("host01"), QStringLiteral("pw-1234"));
    // Creating a room needs a user, so the host's token goes along with the request.
    const Json room
        = server().data(QStringLiteral("/api/v1/watch/create"), Json { { "vod_id", 101 } }, host);
    const QString code = json::text(room["room_code"]);
    ASSERT_EQ(code.size(), 8);

    auto state = readyState();
    // The first two characters of an existing title, so that this search is certain to find
    // something.
    const QString keyword = state->recommendVods()[0].name().left(2);
    // A room is looked up only when the trimmed query has the form of a room code. Seven digits,
    // nine digits and eight characters ending in a letter are searched as titles only.
    const struct {
        QString query;
        bool roomLookup;
    } cases[] = {
        { keyword, false },
        { QStringLiteral(" %1 ").arg(code), true },
        { QStringLiteral("1234567"), false },
        { QStringLiteral("123456789"), false },
        { QStringLiteral("9999999X"), false },
    };
    for (const auto &c : cases) {
        server().clearRequests();
        NotificationLog log(*state);
        runTask(state->search(c.query));
        const std::string trimmed = c.query.trimmed().toStdString();
        EXPECT_EQ(bodies("/api/v1/vod/search"),
            Json::array({ Json { { "keyword", trimmed }, { "page", 1 }, { "limit", 30 } } }))
            << trimmed;
        // The room lookup comes in addition to the title search and never replaces it.
        EXPECT_EQ(bodies("/api/v1/watch/search"),
            c.roomLookup ? Json::array({ Json { { "room_code", trimmed } } }) : Json::array())
            << trimmed;
        // Even when two requests are made, listeners are told once.
        EXPECT_EQ(log.count(), 1u);
        const Json titles = server().data(QStringLiteral("/api/v1/vod/search"),
            Json { { "keyword", trimmed }, { "page", 1 }, { "limit", 30 } });
        EXPECT_EQ(idsOf(state->searchVods()), idsOf(titles)) << trimmed;
        if (c.query == keyword) {
            EXPECT_FALSE(titles.empty());
        }
        // The row after the real code expects an empty text, so a room found earlier must not
        // survive the next search.
        EXPECT_EQ(json::text(json::at(state->roomSearchResult(), "room_code")),
            c.roomLookup ? code : QString());
    }

    // An unknown room code leaves no room behind and still searches titles.
    runTask(state->search(code));
    // A room has to be present first, otherwise the empty result below would prove nothing.
    ASSERT_FALSE(state->roomSearchResult().empty());
    server().clearRequests();
    runTask(state->search(QStringLiteral("00000000")));
    EXPECT_EQ(state->roomSearchResult(), Json::object());
    EXPECT_EQ(requests("/api/v1/vod/search"), 1);

    // Blank queries do nothing at all.
    NotificationLog quiet(*state);
    runTask(state->search(QStringLiteral("   ")));
    EXPECT_EQ(quiet.count(), 0u);
}

TEST_F(Catalogue, FailedSearchFallsBackToRecommendedNames)
{
    auto state = readyState();
    // Two characters from inside the name, not its start, so the fallback must match anywhere in a
    // name.
    const QString keyword = state->recommendVods()[1].name().mid(1, 2);
    server().injectFailure(QStringLiteral("/api/v1/vod/search"), DevServer::Failure::Envelope);
    runTask(state->search(keyword));
    QList<qint64> expected;
    for (const Vod &vod : state->recommendVods()) {
        if (vod.name().contains(keyword))
            expected.push_back(vod.id());
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(idsOf(state->searchVods()), expected);

    // Without any backend the same fallback answers.
    const ScopedBackendBaseUrl none(std::nullopt);
    PcState offline(PcApi(std::nullopt));
    // The recommended titles are put in directly, as a state without a backend has nothing to
    // bootstrap from.
    offline.applyHome(Json { { "recommend",
        Json::array({ Json { { "vod_id", 1 }, { "vod_name", "Alpha" } },
            Json { { "vod_id", 2 }, { "vod_name", "alpha" } } }) } });
    runTask(offline.search(QStringLiteral("Al")));
    // The fallback respects case: "Al" is in "Alpha" but not in "alpha".
    EXPECT_EQ(idsOf(offline.searchVods()), (QList<qint64> { 1 }));
}

TEST_F(Catalogue, DetailsKeepTheEpisodeAndPositionChosenBefore)
{
    auto state = readyState();
    // The old name and the playback position differ from the server's data on purpose, so it shows
    // which side each value came from.
    const Vod fromHistory(Json { { "vod_id", 101 }, { "vod_name", "旧名字" },
        { "progress_seconds", 300 }, { "url_index", 2 }, { "episode_name", "第3集" },
        { "from_index", nullptr }, { "updatetime", 1700000000 } });
    NotificationLog log(*state);
    const Vod detailed = runTask(state->details(fromHistory));
    EXPECT_EQ(bodies("/api/v3/vod/vodinfo"), Json::array({ Json { { "vod", 101 } } }));

    const Json server101
        = server().data(QStringLiteral("/api/v3/vod/vodinfo"), Json { { "vod", 101 } });
    EXPECT_EQ(detailed.name(), json::text(server101["vod_name"]));
    EXPECT_EQ(detailed.map()["progress_seconds"], 300);
    EXPECT_EQ(detailed.map()["url_index"], 2);
    EXPECT_EQ(detailed.map()["episode_name"], "第3集");
    EXPECT_TRUE(detailed.map().contains("from_index"));
    // A null from_index is carried over as null; leaving it out would lose the fact that the key
    // was there.
    EXPECT_TRUE(detailed.map()["from_index"].is_null());
    // Only the playback keys are carried; the rest is the server's.
    EXPECT_EQ(detailed.map().contains("updatetime"), server101.contains("updatetime"));
    for (auto it = server101.begin(); it != server101.end(); ++it) {
        // Keys that the history entry also has are skipped, since the playback ones among them
        // rightly keep the older value.
        if (!fromHistory.map().contains(it.key())) {
            EXPECT_EQ(detailed.map()[it.key()], it.value()) << it.key();
        }
    }
    // The detailed title is only returned to the caller, so no listener is notified.
    EXPECT_EQ(log.count(), 0u);

    // Nothing to ask, or a failure: the title as it was.
    server().clearRequests();
    const Vod noId(Json { { "vod_name", "无编号" } });
    EXPECT_EQ(runTask(state->details(noId)).sharedMap(), noId.sharedMap());
    server().injectFailure(QStringLiteral("/api/v3/vod/vodinfo"), DevServer::Failure::JsonArray, 1);
    EXPECT_EQ(runTask(state->details(fromHistory)).sharedMap(), fromHistory.sharedMap());
    // The title without an id sent nothing, so the single request is the one that failed.
    EXPECT_EQ(requests("/api/v3/vod/vodinfo"), 1);

    // This state was restored but not bootstrapped; it returns the title unchanged and the count
    // stays at one.
    auto notReady = restoredState();
    EXPECT_EQ(runTask(notReady->details(fromHistory)).sharedMap(), fromHistory.sharedMap());
    EXPECT_EQ(requests("/api/v3/vod/vodinfo"), 1);
}

} // namespace
} // namespace statetest
