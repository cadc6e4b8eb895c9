// The details column: the title's facts, comments and related titles from the backend, sending a
// comment and the favorite button.

#include "player_fixture.h"

#include "player/player_details_rules.h"
#include "support/envelope_server.h"

namespace {

using namespace playertest;

// Checks what the details column makes of backend data, first through pure rule functions fed with
// literal JSON, then through a whole player state. The backend tests start a local server before
// the state exists, give it canned answers, open a title and read back both the state and the
// requests the server received. Signing in and favorites go through the preferences store, which
// test and player share, so values needed at opening are written first. Network loads run beside
// the open sequence, which is why results are awaited rather than read at once.
TEST(PlayerDetails, FactsOfTheTitle)
{
    // Each kind of useless value appears once: a blank, an empty string, the text "null", and
    // markup with nothing inside.
    const Json payload = Json::parse(R"({"type_name":" ","vod_class":"科幻","vod_area":"美国",
        "vod_year":2024,"vod_remarks":"null","vod_score":"null","vod_hits":"",
        "vod_content":"  <p> </p><br/>  ","vod_blurb":"简介"})");
    // The blank type and the "null" remark drop out, and the numeric year becomes plain text.
    EXPECT_EQ(adv::detailTags(payload), QStringList({ "科幻", "美国", "2024" }));
    // The four letters "null" count as missing, just like the empty hits below, so the caller's
    // fallback is returned.
    EXPECT_EQ(adv::detailText(payload, "vod_score", "0.0"), QStringLiteral("0.0"));
    EXPECT_EQ(adv::detailText(payload, "vod_hits", "播放量暂无"), QStringLiteral("播放量暂无"));
    // The content is there, only tags and spaces: no introduction, not the blurb either.
    EXPECT_EQ(adv::detailIntroduction(payload), QString());
    // The bold tags vanish without leaving a gap inside the sentence, while the line breaks and
    // spaces before the second paragraph shrink to one space and the trailing space is trimmed.
    EXPECT_EQ(adv::detailIntroduction(
                  Json::parse(R"({"vod_content":"<p>一个<b>故事</b>。</p>\n\n  第二段 "})")),
        QStringLiteral("一个故事。 第二段"));
    // With no usable fact at all, one general tag stands in, so the list is not empty.
    EXPECT_EQ(adv::detailTags(Json::object()), QStringList({ "影视" }));
}

TEST(PlayerDetails, CommentsBadgesAndRelated)
{
    // The nickname is trimmed and tried first, then the user name, then the fallback author, whose
    // first character is 观. The emoji row matters because it takes two UTF-16 units: cutting after
    // one QChar would leave half a character.
    const std::pair<const char *, const char *> initials[] = {
        { R"({"user_nick_name":" 阿青 ","user_name":"x"})", "阿" },
        { R"({"user_nick_name":null,"user_name":"bob"})", "b" },
        { R"({"user_nick_name":"   "})", "观" },
        { R"({})", "观" },
        { R"({"user_name":"😀乐"})", "😀" },
    };
    for (const auto &[comment, initial] : initials)
        EXPECT_EQ(adv::commentInitial(Json::parse(comment)), QString::fromUtf8(initial)) << comment;
    EXPECT_EQ(adv::commentAuthor(Json::object()), QStringLiteral("观众"));

    struct Badge {
        const char *episode;
        const char *label;
        const char *badge;
    };
    // The order of precedence: the episode's own badge, then its label, then the rest. Preview
    // flags count as true, 1 or their text forms. In the sixth row the flag is set, yet 点映 in the
    // tile's label wins over 预告.
    const Badge badges[] = {
        { R"({"badge":" 独播 ","label":"x"})", "第1集", "独播" },
        { R"({"label":"会员"})", "第1集", "会员" },
        { R"({"is_preview":true})", "第1集", "预告" },
        { R"({"preview":"1"})", "第1集", "预告" },
        { R"({"preview":1})", "第1集", "预告" },
        { R"({"is_preview":"true"})", "第1集点映", "点映" },
        { R"({})", "花絮预告", "预告" },
        { R"({})", "第2集", "" },
    };
    for (const Badge &b : badges) {
        EXPECT_EQ(adv::episodeBadge(Json::parse(b.episode), QString::fromUtf8(b.label)),
            QString::fromUtf8(b.badge))
            << b.episode << " " << b.label;
    }

    Json rel = Json::array();
    // Odd entries carry vod_name and even ones name, so both keys must be read. The seventh is
    // there to go over the limit of six.
    for (int i = 1; i <= 7; ++i)
        rel.push_back(Json { { i % 2 ? "vod_name" : "name", "相关" + std::to_string(i) } });
    rel.push_back(Json { { "vod_name", " " } });
    EXPECT_EQ(adv::relatedNames(Json { { "vod_rel_vod", rel } }),
        QStringList({ "相关1", "相关2", "相关3", "相关4", "相关5", "相关6" }));
    // The text "null" and the empty string are both passed over until a key holds a real address.
    EXPECT_EQ(
        adv::relatedPicture(Json::parse(R"({"vod_pic_thumb":"null","vod_pic":"","pic":"p.jpg"})")),
        QStringLiteral("p.jpg"));
    EXPECT_EQ(adv::relatedName(Json::object()), QStringLiteral("未命名视频"));
}

class PlayerDetailsBackend : public PlayerTest {
protected:
    backendtest::EnvelopeServer server;
    // Built after the base class's members, so this address takes the place of the fixture's
    // missing backend. It must stay below the server, whose address it needs when it is
    // constructed.
    ScopedBackendBaseUrl reachable { server.baseUrl() };

    // Reads the server's requests afresh on each call, so counts taken before and after an action
    // can be compared.
    std::vector<backendtest::ReceivedRequest> requestsTo(const std::string &path) const
    {
        std::vector<backendtest::ReceivedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }
};

TEST_F(PlayerDetailsBackend, CommentsAndRelatedAreLoadedAndACommentIsSent)
{
    Json list = Json::array();
    for (int i = 0; i < 30; ++i)
        list.push_back(
            Json { { "user_nick_name", "观众" + std::to_string(i) }, { "content", "评论" } });
    // An entry that is not an object: 31 are sent, and the count must still settle at 30.
    list.push_back(7);
    server.answer("/api/v1/vod/comments",
        json::dumpUtf8(Json { { "code", 0 }, { "data", Json { { "list", list } } } }));
    Json related = Json::array();
    for (int i = 0; i < 15; ++i)
        related.push_back(Json { { "vod_id", i }, { "vod_name", "片" + std::to_string(i) } });
    server.answer(
        "/api/v1/vod/periphery", json::dumpUtf8(Json { { "code", 0 }, { "data", related } }));
    // An answer without an address, so the episode's own direct one is played.
    server.answer("/api/v1/vod/analysis", R"({"code":0,"data":{}})");
    server.answer("/api/v1/vod/comment_add", R"({"code":0,"data":{}})");

    auto state = opened(argsOf(seriesPayload(1)));
    // The open sequence can end before the comments are in, hence the wait for both the count and
    // the loading flag.
    ASSERT_TRUE(
        spinUntil([&] { return state->commentCount() == 30 && !state->loadingComments(); }));
    // The count covers all 30 loaded comments, but only eight are on show.
    EXPECT_EQ(state->shownComments().size(), 8);
    // Ids below 1 are dropped, then the first twelve kept.
    ASSERT_EQ(state->related().size(), 12);
    EXPECT_EQ(state->related().front().id(), 1);
    EXPECT_EQ(Json::parse(requestsTo("/api/v1/vod/comments").at(0).plaintext)["vod_id"], 7);

    // Only spaces: nothing at all, not even the sign-in hint.
    runTask(state->sendComment(QStringLiteral("   ")));
    EXPECT_TRUE(state->hintText().isEmpty());
    // Signed out: the hint, nothing sent.
    runTask(state->sendComment(QStringLiteral("好看")));
    EXPECT_EQ(state->hintText(), QStringLiteral("请先登录后再发表评论"));
    EXPECT_TRUE(requestsTo("/api/v1/vod/comment_add").empty());

    // Signed in: sent with the token, the input emptied, the lists loaded again.
    store()->setText(QLatin1String(prefs::kUserInfo), QStringLiteral(R"({"token":"tk-3"})"));
    state = opened(argsOf(seriesPayload(1)));
    state->setCommentInput(QStringLiteral("  真不错  "));
    // Opening has already asked for comments, so the reload is seen as growth over this count, not
    // as a fixed number.
    const std::size_t before = requestsTo("/api/v1/vod/comments").size();
    runTask(state->sendComment(state->commentInput()));
    const auto sent = requestsTo("/api/v1/vod/comment_add");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tk-3");
    // The spaces around the typed text are trimmed before sending.
    EXPECT_EQ(Json::parse(sent[0].plaintext)["content"], "真不错");
    EXPECT_TRUE(state->commentInput().isEmpty());
    EXPECT_EQ(state->hintText(), QStringLiteral("评论已发布"));
    EXPECT_GT(requestsTo("/api/v1/vod/comments").size(), before);
    EXPECT_FALSE(state->sendingComment());

    // A refusal keeps what was typed and says why.
    server.answer("/api/v1/vod/comment_add", R"({"code":403,"msg":"Exception: 评论太频繁"})");
    state->setCommentInput(QStringLiteral("再来一条"));
    runTask(state->sendComment(state->commentInput()));
    // The backend's "Exception: " prefix is cut off before the message is shown.
    EXPECT_EQ(state->hintText(), QStringLiteral("评论太频繁"));
    EXPECT_EQ(state->commentInput(), QStringLiteral("再来一条"));
}

TEST_F(PlayerTest, TheFavoriteButtonChangesTheStoredListOnly)
{
    // The second entry names the title under another key and as text, and it must still match the
    // payload's numeric vod_id 7.
    store()->setText(
        QLatin1String(prefs::kLovedVods), QStringLiteral(R"([{"vod_id":3},{"id":"7"}])"));
    auto state = opened(argsOf(seriesPayload(1)));
    ASSERT_TRUE(state->loved());
    runTask(state->toggleLoved());
    EXPECT_FALSE(state->loved());
    EXPECT_EQ(state->hintText(), QStringLiteral("已取消收藏"));
    // Meanwhile the main window adds one at the front; the player's change keeps it.
    store()->setText(
        QLatin1String(prefs::kLovedVods), QStringLiteral(R"([{"vod_id":5},{"vod_id":3}])"));
    // The list is read from the store again at each toggle. Writing back a remembered copy would
    // lose entry 5.
    runTask(state->toggleLoved());
    EXPECT_TRUE(state->loved());
    EXPECT_EQ(state->hintText(), QStringLiteral("已收藏"));
    const Json list = json::parse(*store()->textUtf8(QLatin1String(prefs::kLovedVods)));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["vod_id"], 5);
    EXPECT_EQ(list[2]["vod_id"], 7);
    EXPECT_EQ(list[2]["vod_name"], "星际旅人"); // the whole payload, appended at the end
    // Only the player's own entry goes, which leaves 5 and 3.
    runTask(state->toggleLoved());
    EXPECT_EQ(json::parse(*store()->textUtf8(QLatin1String(prefs::kLovedVods))).size(), 2u);

    // Without an identifier nothing changes.
    auto nameless = opened(argsOf(Json::object(), QStringLiteral("http://m.test/v.mp4")));
    // The title can be played from its address, but a favorite needs an identifier, so the stored
    // list keeps its two entries.
    runTask(nameless->toggleLoved());
    EXPECT_EQ(nameless->hintText(), QStringLiteral("当前视频缺少 ID，无法收藏"));
    EXPECT_EQ(json::parse(*store()->textUtf8(QLatin1String(prefs::kLovedVods))).size(), 2u);
}

} // namespace
