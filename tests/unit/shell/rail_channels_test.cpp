#include "shell/rail_channels.h"

#include <gtest/gtest.h>

namespace {

QList<Json> categoriesFrom(const char *text)
{
    QList<Json> list;
    for (const Json &c : json::parse(std::string_view(text)))
        list.append(c);
    return list;
}

TEST(RailChannels, EntriesFromTheCategoryList)
{
    struct Case {
        const char *name;
        const char *categories;
        QStringList expected;
    };
    const Case cases[] = {
        { "no categories", "[]", { "首页", "会员中心" } },
        { "names in order, member centre last",
            R"([{"type_id":1,"type_name":"电影"},{"type_id":2,"type_name":"电视剧"}])",
            { "首页", "电影", "电视剧", "会员中心" } },
        { "全部, duplicates, blanks and nameless entries dropped; names trimmed",
            R"([{"name":"全部"},{"name":" 电影 "},{"type_name":"电影"},{"name":"   "},{"id":9},
             {"name":null,"type_name":"综艺"}])",
            { "首页", "电影", "综艺", "会员中心" } },
        // The picker and the page heading show such a category by its "type_name"; the rail
        // has to offer the same entry.
        { "a blank name counts as missing", R"([{"name":"","type_name":"动漫"},{"name":" "}])",
            { "首页", "动漫", "会员中心" } },
        { "a category named 会员中心 keeps its place and is not appended again",
            R"([{"name":"会员中心"},{"name":"体育"}])", { "首页", "会员中心", "体育" } },
        { "a category named 首页 is not repeated", R"([{"name":"首页"},{"name":"纪录片"}])",
            { "首页", "纪录片", "会员中心" } },
        { "numbers are names too", R"([{"name":2024}])", { "首页", "2024", "会员中心" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imm::railChannels(categoriesFrom(c.categories)), c.expected);
    }
}

TEST(RailChannels, FindCategoryMatchesNormalisedNames)
{
    const QList<Json> categories = categoriesFrom(R"([
        {"id":5},
        {"type_id":1,"type_name":"电 影"},
        {"type_id":2,"type_name":"电视"},
        {"type_id":3,"name":"纪录","type_name":"ignored"},
        {"type_id":4,"type_name":"动漫番剧"}
    ])");
    struct Case {
        const char *name;
        qint64 expectedTypeId; // 0: a new local category map
    };
    const Case cases[] = {
        { "电影", 1 }, // white space inside the category name is ignored
        { " 电 影 ", 1 }, // and in the looked-up name
        { "电\u3000影", 1 }, // ideographic spaces are white space too
        { "电视剧", 2 }, // 电视剧 counts as 电视
        { "纪录片", 3 }, // 纪录片 counts as 纪录, and "name" wins over "type_name"
        { "动漫", 4 }, // the category name contains the entry
        { "动漫番剧精选", 4 }, // the entry contains the category name
        { "体育", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json found = imm::findCategory(QString::fromUtf8(c.name), categories);
        if (c.expectedTypeId != 0) {
            EXPECT_EQ(json::integer(json::at(found, "type_id")), c.expectedTypeId);
        } else {
            EXPECT_EQ(found, (Json { { "id", 0 }, { "name", c.name } }));
        }
    }
}

TEST(RailChannels, NamelessCategoryDoesNotCatchEveryName)
{
    // An empty name is contained in every text; the nameless first entry must not win.
    const QList<Json> categories = categoriesFrom(R"([{"id":7},{"type_id":1,"name":"电影"}])");
    EXPECT_EQ(
        json::integer(json::at(imm::findCategory(QStringLiteral("电影"), categories), "type_id")),
        1);
}

TEST(RailChannels, FirstMatchingCategoryWins)
{
    const QList<Json> categories
        = categoriesFrom(R"([{"id":1,"name":"电视"},{"id":2,"name":"电视剧"}])");
    EXPECT_EQ(
        json::integer(json::at(imm::findCategory(QStringLiteral("电视剧"), categories), "id")), 1);
}

// One naming rule for every place a category shows: the rail, the picker, the page heading and
// the shell's highlight.
TEST(RailChannels, CategoryNamesLabelsAndTheirRailEntry)
{
    struct Case {
        const char *category;
        const char *name; // categoryName
        const char *label; // categoryLabel with the fallback "分类"
        int railIndex; // in the rail of the categories below
    };
    const QStringList rail = imm::railChannels(categoriesFrom(
        R"([{"name":"电影"},{"name":"","type_name":"电视剧"},{"name":"全部"},{"name":"纪录"}])"));
    ASSERT_EQ(rail, (QStringList { "首页", "电影", "电视剧", "纪录", "会员中心" }));
    const Case cases[] = {
        { R"({"name":" 电影 "})", "电影", "电影", 1 },
        { R"({"name":"","type_name":" 电视剧"})", "电视剧", "电视剧", 2 },
        { R"({"name":null,"type_name":"电视剧"})", "电视剧", "电视剧", 2 },
        { R"({"name":2024})", "2024", "2024", -1 },
        // Nameless: no entry, not "首页" (an empty name is contained in every entry).
        { R"({"name":"  ","type_name":""})", "", "分类", -1 },
        { R"({"id":3})", "", "分类", -1 },
        // Left out of the rail: no entry holds it.
        { R"({"name":"全部"})", "全部", "全部", -1 },
        // No entry of its own: the first entry containing it or contained in it.
        { R"({"name":"纪录片"})", "纪录片", "纪录片", 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        const Json category = json::parse(std::string_view(c.category));
        EXPECT_EQ(imm::categoryName(category), QString::fromUtf8(c.name));
        EXPECT_EQ(imm::categoryLabel(category, QStringLiteral("分类")), QString::fromUtf8(c.label));
        EXPECT_EQ(imm::railIndexOf(rail, category), c.railIndex);
    }
}

TEST(RailChannels, ChannelIconsByFirstMatchingWord)
{
    const std::pair<const char *, const char *> cases[] = {
        { "首页", "home" },
        { "电影", "movie" },
        { "电视剧", "tv" },
        { "综艺", "mic" },
        { "动漫", "smart_toy" },
        { "动画片", "smart_toy" },
        { "短剧", "video_library" },
        { "会员中心", "diamond" },
        { "纪录片", "videocam" },
        { "体育", "sports_basketball" },
        { "音乐", "play_circle" },
        // The first test that holds decides: 电影 is tested before 会员.
        { "会员电影", "movie" },
    };
    for (const auto &[name, icon] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(imm::immChannelIcon(QString::fromUtf8(name)), QString::fromLatin1(icon));
    }
}

} // namespace
