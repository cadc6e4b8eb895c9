// The seed catalogue as the client reads it: home data, configuration, paging, filters, sorting,
// search, details with their playback sources, related titles and address resolution.

#include "devserver_test_util.h"

#include <algorithm>
#include <limits>

using namespace devserver_test;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

constexpr std::int64_t kSeries = 201; // 山海长歌: three lines, labelled 第1集 / 01 / EP1
constexpr std::int64_t kFilm = 101; // 雾港迷踪: the long clip

} // namespace

class DevServerCatalogue : public DevServerTest { };

TEST_F(DevServerCatalogue, HomeHasHeroesRecommendationsCategoriesAndAnnouncement)
{
    const Json home = ok("/api/v1/pc/home");
    EXPECT_EQ(home["appName"], "Kestrova PC");
    EXPECT_THAT(idsOf(home["hero"]), ElementsAre(101, 102, 201, 202, 401, 501));
    // Each hero needs something that moves, either a video or a GIF; a title with neither would
    // leave the stage with a still picture.
    for (const Json &hero : home["hero"]) {
        const bool video = !text(hero, "pc_hero_video").empty();
        const bool gif = !text(hero, "pc_hero_gif").empty();
        EXPECT_TRUE(video || gif) << text(hero, "vod_name");
    }
    // Index 3 is title 202 in the order checked above.
    EXPECT_EQ(text(home["hero"][3], "pc_hero_gif"), "media/hero/202.gif"); // relative, no "/"

    // An ASSERT, because the lines below index into the list and indexing a const JSON array does
    // no bounds check.
    ASSERT_EQ(home["recommend"].size(), 24u);
    // Most popular first; neighbours with equal hits are fine.
    for (size_t i = 1; i < home["recommend"].size(); ++i)
        EXPECT_GE(json::integer(home["recommend"][i - 1]["vod_hits"]),
            json::integer(home["recommend"][i]["vod_hits"]));
    // Covers arrive as full addresses on this server, whereas the GIF above is relative. The
    // client has to cope with both forms.
    EXPECT_THAT(text(home["recommend"][0], "vod_pic"), StartsWith(server.baseUrl().toStdString()));

    std::vector<std::string> names;
    for (const Json &c : home["categories"]) {
        names.push_back(text(c, "type_name"));
        // The category number is sent under two names, which must not drift apart.
        EXPECT_EQ(c["type_id"], c["id"]);
        EXPECT_GE(c["filterItems"].size(), 3u) << names.back();
    }
    EXPECT_THAT(names, ElementsAre("电影", "电视剧", "综艺", "动漫", "纪录片", "短剧", "体育"));

    EXPECT_EQ(home["announcement"]["enabled"], 1);
    EXPECT_FALSE(text(home["announcement"], "title").empty());
}

TEST_F(DevServerCatalogue, ConfigurationAndUpgradeNoticePointAtThisServer)
{
    const Json config = ok("/api/v1/load/config");
    EXPECT_EQ(config["appAccessMode"], "free");
    EXPECT_EQ(config["watchTogetherEnabled"], true);
    // The logo is a path with a leading slash, a third form next to the relative GIF and the full
    // cover address.
    EXPECT_EQ(config["logo"], "/media/images/logo.png");
    // "{url}" has to arrive literally: it is the place where the client puts the address of the
    // episode, so the server must not fill or escape it.
    EXPECT_EQ(text(config, "danmakuApi"), server.baseUrl().toStdString() + "/danmu/feed?url={url}");

    const Json upgrade = ok("/api/v1/app/upgrade",
        { { "platform", "pc" }, { "public", { { "av", "1.0.0" }, { "ac", "1" } } } });
    EXPECT_EQ(upgrade["is_upgrade"], 1);
    // The version code is text, not a number; a bare 2 would not compare equal.
    EXPECT_EQ(upgrade["version_code"], "2");
    EXPECT_THAT(text(upgrade, "url"), StartsWith(server.baseUrl().toStdString()));
    auto c = rawClient(server);
    EXPECT_EQ(c.Get("/download/")->status, 200);
}

TEST_F(DevServerCatalogue, LibraryPagesWithoutOverlapAndSortsThreeWays)
{
    // Collects the ids of all pages. An insert that fails means a title was listed on two pages.
    std::set<std::int64_t> seen;
    std::vector<size_t> sizes;
    for (int page = 1; page <= 4; ++page) {
        const Json list = ok("/api/v1/vod/library",
            { { "ptype", 2 }, { "page", page }, { "limit", 5 }, { "filter", Json::object() },
                { "sort", "hot" } });
        sizes.push_back(list.size());
        for (auto id : idsOf(list)) {
            EXPECT_TRUE(seen.insert(id).second) << id;
            // In the seed the hundreds of an id give its category: 201 / 100 = 2. Titles added to
            // the seed have to keep to that numbering.
            EXPECT_EQ(id / 100, 2);
        }
    }
    // Twelve titles at five a page make 5, 5 and 2. The fourth page is an empty list and not an
    // error.
    EXPECT_THAT(sizes, ElementsAre(5u, 5u, 2u, 0u));

    // A page past every row is empty however large its number; the offset must not wrap round
    // to the first page. The same paging serves search results and comments.
    for (const std::int64_t page :
        { std::int64_t(1), std::int64_t(1) << 61, std::numeric_limits<std::int64_t>::max() }) {
        // With five rows a page, page 2^61 would start at row (2^61 - 1) * 5, about 1.15e19. That
        // is beyond the 9.22e18 that a signed 64-bit number can hold, so a plain multiplication
        // overflows.
        SCOPED_TRACE(page);
        // Page 1 has to hold rows. That shows the three queries do find something, so the empty
        // answers for the huge pages come from the page number.
        const bool first = page == 1;
        EXPECT_EQ(
            ok("/api/v1/vod/library", { { "ptype", 2 }, { "page", page }, { "limit", 5 } }).empty(),
            !first);
        EXPECT_EQ(
            ok("/api/v1/vod/search", { { "keyword", "山" }, { "page", page } }).empty(), !first);
        EXPECT_EQ(
            ok("/api/v1/vod/comments", { { "vod_id", 101 }, { "page", page } })["list"].empty(),
            !first);
    }

    // One sort name and the rule that two neighbours must obey under it. All three rules accept
    // equal values, since ties have no fixed order here.
    struct Order {
        const char *sort;
        std::function<bool(const Json &, const Json &)> inOrder;
    };
    const Order orders[] = {
        { "hot",
            [](const Json &a, const Json &b) {
                return json::integer(a["vod_hits"]) >= json::integer(b["vod_hits"]);
            } },
        { "latest",
            [](const Json &a, const Json &b) {
                return text(a, "vod_time") >= text(b, "vod_time");
            } },
        { "score",
            [](const Json &a, const Json &b) {
                // Scores are compared as numbers, because as text "10.0" would come before "9.5".
                return json::text(a["vod_score"]).toDouble()
                    >= json::text(b["vod_score"]).toDouble();
            } },
    };
    for (const Order &o : orders) {
        SCOPED_TRACE(o.sort);
        const Json list = ok("/api/v1/vod/library",
            { { "ptype", 1 }, { "page", 1 }, { "limit", 18 }, { "filter", Json::object() },
                { "sort", o.sort } });
        // Category 1 has twelve titles and the limit is 18, so the whole category is on this page
        // and the order is checked from end to end.
        ASSERT_EQ(list.size(), 12u);
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_TRUE(o.inOrder(list[i - 1], list[i])) << i;
    }
}

TEST_F(DevServerCatalogue, LibraryFiltersByTheCategoryOwnKeysOnly)
{
    const Json all = ok("/api/v1/vod/library", { { "ptype", 2 }, { "limit", 50 } });
    // Taken from a row that exists, so the filtered list cannot be empty for want of a match.
    const std::string area = text(all[0], "vod_area");
    // The empty "class" stands for no choice and must not narrow anything. If it were matched as a
    // value, it could take away rows that belong to the area.
    const Json filtered = ok("/api/v1/vod/library",
        { { "ptype", 2 }, { "limit", 50 }, { "filter", { { "area", area }, { "class", "" } } } });
    ASSERT_FALSE(filtered.empty());
    EXPECT_LT(filtered.size(), all.size());
    for (const Json &v : filtered)
        EXPECT_THAT(text(v, "vod_area"), HasSubstr(area));

    // A year given as a number narrows like its text.
    const Json years = ok("/api/v1/vod/library",
        { { "ptype", 1 }, { "limit", 50 }, { "filter", { { "year", 2024 } } } });
    for (const Json &v : years)
        EXPECT_EQ(text(v, "vod_year"), "2024");

    // A key narrows the column it stands for, not a column of its own name.
    const Json dramas = ok("/api/v1/vod/library", { { "ptype", 6 }, { "limit", 50 } });
    // The expected number is counted from the unfiltered list. "charge" has no column of its own:
    // it looks for its text in "vod_remarks".
    const auto freeDramas = std::count_if(dramas.begin(), dramas.end(),
        [&](const Json &v) { return text(v, "vod_remarks").find("免费") != std::string::npos; });
    const Json free = ok("/api/v1/vod/library",
        { { "ptype", 6 }, { "limit", 50 }, { "filter", { { "charge", "免费" } } } });
    EXPECT_EQ(free.size(), size_t(freeDramas));
    // Some dramas are free and some are not, so the filter has to keep a part of the list: neither
    // nothing nor everything.
    EXPECT_GT(free.size(), 0u);
    EXPECT_LT(free.size(), dramas.size());
    for (const Json &v : free)
        EXPECT_THAT(text(v, "vod_remarks"), HasSubstr("免费"));

    // Text that would change a statement is only ever a value.
    EXPECT_TRUE(
        ok("/api/v1/vod/library", { { "ptype", 2 }, { "filter", { { "area", "' OR 1=1 --" } } } })
            .empty());

    struct Bad {
        Json body;
        std::string message;
    };
    // Filter keys and sort names end up as parts of a query and not as values, so they must come
    // from a fixed set, and anything else is refused with a message. The set of filter keys
    // depends on the category: "lang" is refused for category 2.
    const Bad bad[] = {
        { { { "ptype", 2 }, { "filter", { { "color", "红" } } } }, "不支持的筛选条件：color" },
        { { { "ptype", 2 }, { "filter", { { "lang", "国语" } } } },
            "不支持的筛选条件：lang" }, // a 电影 key
        { { { "ptype", 2 }, { "filter", { { "area; DROP TABLE vods", "x" } } } },
            "不支持的筛选条件" },
        { { { "ptype", 2 }, { "sort", "vod_id; DROP TABLE vods" } }, "不支持的排序方式" },
        { { { "ptype", 2 }, { "sort", "random" } }, "不支持的排序方式：random" },
        { { { "ptype", 99 } }, "分类不存在" },
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(json::dump(b.body));
        // Matched as a part of the message, so a case may give just its beginning, as the one with
        // "DROP TABLE" in the key does.
        EXPECT_THAT(errorOf("/api/v1/vod/library", b.body), HasSubstr(b.message));
    }
    // After all the refused requests the category still has as many titles as at the start, so
    // none of them changed the table.
    EXPECT_EQ(ok("/api/v1/vod/library", { { "ptype", 2 }, { "limit", 50 } }).size(), all.size());
}

TEST_F(DevServerCatalogue, SearchFindsTitlesActorsAndDirectorsWithLikeCharactersAsText)
{
    struct Case {
        const char *keyword;
        std::vector<std::int64_t> expected; // exactly these, in any order
    };
    const Case cases[] = {
        { "雾港", { 101 } },
        { "林知远", { 101, 203, 305, 402 } }, // actor
        { "周叙白", { 102, 204, 503 } }, // director
        { "%", { 306 } }, // "100%心动挑战", not everything
        { "_", {} },
        { "  星河拾光  ", { 102 } },
    };
    // In a LIKE pattern "_" matches any one character and "%" any text, so unescaped they would
    // find far more than listed here. The last case shows that blanks around the keyword are
    // dropped.
    for (const Case &t : cases) {
        SCOPED_TRACE(t.keyword);
        auto ids = idsOf(
            ok("/api/v1/vod/search", { { "keyword", t.keyword }, { "page", 1 }, { "limit", 30 } }));
        // Search results come by relevance and popularity, while the expected lists are ascending.
        // Sorting first leaves the order out of this test; the next one covers it.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, t.expected);
    }
    // A blank keyword is an error, unlike a keyword that finds nothing, which gives an empty list.
    EXPECT_EQ(errorOf("/api/v1/vod/search", { { "keyword", "   " } }), "请输入搜索关键词");
}

// Titles whose name holds the query come first, whatever their popularity; those found through
// a person follow. "星河" is a title of little popularity and an actor of seven popular ones.
TEST_F(DevServerCatalogue, SearchPutsTitlesNamedLikeTheQueryFirst)
{
    const auto ids = idsOf(
        ok("/api/v1/vod/search", { { "keyword", "星河" }, { "page", 1 }, { "limit", 30 } }));
    // One title with the name and seven through the actor.
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids.front(), 102);
    // A second page goes on after the first in the same order.
    const auto first
        = idsOf(ok("/api/v1/vod/search", { { "keyword", "星河" }, { "page", 1 }, { "limit", 3 } }));
    const auto second
        = idsOf(ok("/api/v1/vod/search", { { "keyword", "星河" }, { "page", 2 }, { "limit", 3 } }));
    // Pages of three must be slices of the full list: rows 0 to 2, then 3 to 5. This holds only if
    // the order is the same on each request, ties included.
    EXPECT_EQ(first, std::vector<std::int64_t>(ids.begin(), ids.begin() + 3));
    EXPECT_EQ(second, std::vector<std::int64_t>(ids.begin() + 3, ids.begin() + 6));
}

TEST_F(DevServerCatalogue, DetailsCarrySeveralLinesWithDifferentlyLabelledEpisodes)
{
    const Json vod = ok("/api/v3/vod/vodinfo", { { "vod", kSeries } });
    for (const char *key : { "vod_name", "vod_pic", "vod_pic_slide", "vod_actor", "vod_director",
             "vod_blurb", "vod_content", "vod_remarks", "vod_area", "vod_lang", "vod_year",
             "vod_score", "vod_hits", "vod_class", "type_name" })
        EXPECT_FALSE(text(vod, key).empty()) << key;
    ASSERT_TRUE(vod["vod_rel_vod"].is_array());
    EXPECT_FALSE(text(vod["vod_rel_vod"][0], "vod_name").empty());

    const Json &lines = vod["vod_all_play_list"];
    // An ASSERT again: the checks below go up to lines[2].
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> names, firstLabels;
    for (const Json &line : lines) {
        names.push_back(text(line, "name"));
        // The first episode is labelled differently on each line, so a client that matches
        // episodes across lines by their label text alone would not find it.
        firstLabels.push_back(text(line["play_list"][0], "title"));
        // The label is sent as both "title" and "name", and the two must agree.
        EXPECT_EQ(line["play_list"][0]["title"], line["play_list"][0]["name"]);
        EXPECT_TRUE(line["analysis"].is_array());
    }
    EXPECT_THAT(names, ElementsAre("极速线路", "高清线路", "备用线路"));
    EXPECT_THAT(firstLabels, ElementsAre("第1集", "01", "EP1"));

    const std::string base = server.baseUrl().toStdString();
    const Json &first = lines[0]["play_list"][0];
    // The parts of such an address are title, line and episode, the last two counted from zero.
    // The page address below uses the same three.
    EXPECT_EQ(first["sourceUrl"], "kvod://play/201/0/0");
    EXPECT_EQ(first["url"], base + "/play/201/0/0");
    EXPECT_EQ(vod["play_url"], first["url"]); // the start address is an episode's own address
    // The second and third lines give media addresses that play directly, without the resolver.
    // Episode index 2 is the third episode, hence e03.
    EXPECT_EQ(lines[1]["play_list"][2]["url"], base + "/media/clips/e03/index.m3u8");
    EXPECT_EQ(lines[2]["play_list"][0]["url"], base + "/media/clips/e01.mp4");
    // The older flat form of the same data: label and address are joined by "$", and lines are
    // separated by "$$$".
    EXPECT_THAT(text(vod, "vod_play_url"), AllOf(HasSubstr("第1集$" + base), HasSubstr("$$$")));
    // The whole entry is compared, so an additional field would fail as well. It is the 17th
    // entry, index 16, and is marked as a preview.
    EXPECT_THAT(lines[0]["play_list"],
        Contains(Json { { "title", "第17集预告" }, { "is_preview", true }, { "name", "第17集预告" },
            { "url", base + "/play/201/0/16" }, { "sourceUrl", "kvod://play/201/0/16" } }));

    const Json film = ok("/api/v3/vod/vodinfo", { { "vod", kFilm } });
    EXPECT_EQ(
        film["vod_all_play_list"][1]["play_list"][0]["url"], base + "/media/clips/feature.mp4");
    EXPECT_EQ(errorOf("/api/v3/vod/vodinfo", { { "vod", 9999 } }), "影片不存在或已下架");
}

TEST_F(DevServerCatalogue, PeripheryStartsWithTheRelatedTitles)
{
    const Json vod = ok("/api/v3/vod/vodinfo", { { "vod", kSeries } });
    const auto related = idsOf(ok("/api/v1/vod/periphery", { { "vod_id", kSeries } }));
    const auto named = idsOf(vod["vod_rel_vod"]);
    // Must come before the comparison below, which reads as many ids from the related list as the
    // other one has.
    ASSERT_GE(related.size(), named.size());
    EXPECT_TRUE(std::equal(named.begin(), named.end(), related.begin()));
    EXPECT_LE(related.size(), 12u);
    for (auto id : related) {
        // The title itself is not among its own suggestions, and all of them are from its
        // category: 2 by the hundreds of the id.
        EXPECT_NE(id, kSeries);
        EXPECT_EQ(id / 100, 2);
    }
}

TEST_F(DevServerCatalogue, ResolverTurnsItsOwnAddressesIntoMediaAndOneLineIsOffline)
{
    const std::string base = server.baseUrl().toStdString();
    // The "key" picks the resolver, the name is only for display. These lists are what the client
    // passes on from a line's "analysis".
    const Json official = Json::array({ { { "name", "官方解析" }, { "key", "kvod" } } });
    const Json offline = Json::array({ { { "name", "备用解析" }, { "key", "kvod-offline" } } });
    const Json flaky = Json::array({ { { "name", "试验解析" }, { "key", "kvod-flaky" } } });
    // An empty error means that the call must succeed. An empty url together with an empty error
    // is a success that found no address.
    struct Case {
        const char *what;
        Json analysis;
        std::string address;
        std::string url; // expected "url", or empty with an error message below
        std::string error;
    };
    // Episodes count from zero, so 201/0/4 is the fifth one and leads to e05. The own scheme and
    // the page address must resolve to the same media. An address of another site is answered
    // without an error but with an empty url.
    const Case cases[] = {
        { "own scheme", official, "kvod://play/201/0/4", base + "/media/clips/e05/index.m3u8", "" },
        { "own page", official, base + "/play/201/0/4", base + "/media/clips/e05/index.m3u8", "" },
        { "direct media", Json::array(), base + "/media/clips/e02.mp4",
            base + "/media/clips/e02.mp4", "" },
        { "someone else's", Json::array(), "https://example.com/v.mp4", "", "" },
        { "offline resolver", offline, "kvod://play/201/2/0", "", "解析服务暂时不可用" },
        // The flaky line is busy the first time an episode is asked for, then answers.
        { "flaky, first time", flaky, "kvod://play/201/0/3", "", "解析服务繁忙" },
        { "flaky, again", flaky, "kvod://play/201/0/3", base + "/media/clips/e04/index.m3u8", "" },
        { "unknown episode", official, "kvod://play/201/0/99", "", "找不到对应的剧集" },
        { "other scheme", official, "ftp://example.com/v.mp4", "", "无法解析该播放地址" },
        { "blank", official, "   ", "", "缺少需要解析的播放地址" },
    };
    // The order of the cases matters: the server remembers that the flaky episode was asked for,
    // so swapping those two rows or asking for 201/0/3 earlier would break both.
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        const Json answer = server.call(
            "/api/v1/vod/analysis", { { "analysisList", t.analysis }, { "playurl", t.address } });
        if (t.error.empty()) {
            ASSERT_EQ(answer["code"], 0) << json::dump(answer);
            EXPECT_EQ(text(answer["data"], "url"), t.url);
        } else {
            EXPECT_NE(answer["code"], 0);
            EXPECT_THAT(text(answer, "msg"), HasSubstr(t.error));
        }
    }

    // What the resolver hands out plays, and so does the offline line's direct fallback.
    auto c = rawClient(server);
    const auto playlist = c.Get("/media/clips/e05/index.m3u8");
    // Stops here if there was no answer at all, since the lines below read through the result.
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->status, 200);
    EXPECT_THAT(playlist->body, StartsWith("#EXTM3U"));
    const Json vod = ok("/api/v3/vod/vodinfo", { { "vod", kSeries } });
    // The first episode of the third line, the same one that the offline resolver refused above as
    // 201/2/0.
    const std::string fallback = text(vod["vod_all_play_list"][2]["play_list"][0], "url");
    // The client is already bound to the server and takes a path, so the base address is cut off
    // and "/media/clips/e01.mp4" is left.
    EXPECT_EQ(c.Get(fallback.substr(base.size()))->status, 200);
}
