/*
 * Checks the texts beside the hero picture, the key that identifies its media, and the sizes of
 * the home page. The text tests feed JSON records through the vod helper and compare whole
 * strings, so separators and fallback words count too. The layout test is independent of them and
 * compares pure functions of the window size.
 */
#include "shell/hero_texts.h"
#include "shell/home_layout.h"

#include "backend/backend_address.h"

#include <gtest/gtest.h>

namespace {

Vod vod(const char *text)
{
    return Vod(json::parse(std::string_view(text)));
}

TEST(HeroTexts, PlainText)
{
    // Tags vanish without leaving a space ("x</b><br/>y" gives "xy"), while runs of white space,
    // &nbsp; included, shrink to one space and are trimmed at the ends. A "<" with no later ">"
    // stays as text.
    const std::pair<const char *, const char *> cases[] = {
        { "<p>一段&nbsp;&nbsp;简介</p>", "一段 简介" },
        { "  a\n\n\tb  ", "a b" },
        { "<b>x</b><br/>y", "xy" },
        { "1 < 2 and 3 > 2", "1 2" }, // the shortest run from "<" to the next ">" goes
        { "open < only", "open < only" },
        { "<p>&nbsp;</p>  <br>", "" },
        // Chinese text indents with ideographic spaces; decoded markup leaves no-break spaces.
        { "<p>\u3000\u3000第一段</p><p>\u3000\u3000第二段</p>", "第一段 第二段" },
        { "a\u00a0\u00a0b\u2003c", "a b c" },
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(imm::plainText(QString::fromUtf8(input)), QString::fromUtf8(expected));
    }
}

TEST(HeroTexts, FactsLine)
{
    // A missing remark becomes 热播中, but one that is present and blank is left out, so the fifth
    // row keeps only the default type. Scores of zero or empty text are dropped; others keep the
    // form they came in, 8.0 or 8.
    const std::pair<const char *, const char *> cases[] = {
        { R"({"vod_remarks":"更新至10集","type_name":"电视剧","vod_year":"2024","vod_score":"9.1"})",
            "更新至10集  电视剧  2024  9.1 分" },
        { R"({"type_name":"电影","vod_score":"0.0"})", "热播中  电影" },
        { R"({"vod_score":8.0})", "热播中  影视  8.0 分" },
        { R"({"vod_score":8})", "热播中  影视  8 分" },
        { R"({"vod_remarks":"  ","vod_year":" ","vod_score":""})", "影视" },
        { R"({})", "热播中  影视" },
    };
    for (const auto &[record, expected] : cases) {
        SCOPED_TRACE(record);
        EXPECT_EQ(imm::heroFacts(vod(record)), QString::fromUtf8(expected));
    }
}

TEST(HeroTexts, Description)
{
    // The field is chosen before its markup is stripped. In the fourth row vod_content is not
    // empty as it stands, so it beats vod_sub, then strips down to nothing and yields the default
    // sentence.
    const std::pair<const char *, const char *> cases[] = {
        { R"({"vod_content":"<p>正片&nbsp;简介</p>","vod_sub":"副标题"})", "正片 简介" },
        { R"({"vod_sub":"<i>副标题</i>"})", "副标题" },
        { R"({"vod_blurb":"简短介绍"})", "简短介绍" },
        { R"({"vod_content":"<p>&nbsp;</p>","vod_sub":"副标题"})",
            "精彩内容正在热播，立即进入播放器观看。" },
        { R"({})", "精彩内容正在热播，立即进入播放器观看。" },
    };
    for (const auto &[record, expected] : cases) {
        SCOPED_TRACE(record);
        EXPECT_EQ(imm::heroDescription(vod(record)), QString::fromUtf8(expected));
    }
}

TEST(HeroTexts, MediaKey)
{
    // Fixes the base address for this test, since relative media addresses are completed with it
    // before they enter the key.
    const ScopedBackendBaseUrl backend(QStringLiteral("http://127.0.0.1:9"));
    // No title gives an empty key, while a title without media still gives its id and both
    // separators.
    EXPECT_EQ(imm::heroMediaKey(std::nullopt), QString());
    EXPECT_EQ(imm::heroMediaKey(vod(R"({"vod_id":7})")), QStringLiteral("7||"));
    EXPECT_EQ(
        imm::heroMediaKey(vod(R"({"vod_id":"7","hero_video":"/m/a.mp4","pc_hero_gif":"g.gif"})")),
        QStringLiteral("7|http://127.0.0.1:9/m/a.mp4|http://127.0.0.1:9/g.gif"));
    // The first non-empty candidate wins; "null" texts do not count.
    EXPECT_EQ(imm::heroMediaKey(
                  vod(R"({"id":3,"pc_hero_video":"null","carousel_video":"https://x/v.mp4"})")),
        QStringLiteral("3|https://x/v.mp4|"));
}

TEST(HomeLayout, Formulas)
{
    struct Case {
        double width, height;
        double heroHeight, leftInset;
        int columns;
        double textLeft, textTop, textWidth;
    };
    // The hero takes 80% of the height but at least 580: 900 gives 720, while 680 would give 544
    // and is raised. From a width of 1120 the wide values apply. The larger inset costs room
    // there: 1120 - 204 - 34 = 882 holds 4 columns, while 1119 - 180 - 34 = 905 holds 5.
    const Case cases[] = {
        // 1440x900: wide; grid 1440-204-34 = 1202 -> 6 columns.
        { 1440, 900, 720, 204, 6, 210, 900 * 0.49, 500 },
        // The minimum window: narrow sizes and the 180 inset; the grid is at least 720 wide.
        { 1080, 680, 580, 180, 4, 180, 680 * 0.41, 390 },
        { 1120, 700, 580, 204, 4, 210, 700 * 0.49, 500 },
        { 1119, 1000, 800, 180, 5, 180, 1000 * 0.41, 390 },
        { 2560, 1440, 1152, 204, 13, 210, 1440 * 0.49, 500 },
        { 600, 500, 580, 180, 4, 180, 500 * 0.41, 390 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_DOUBLE_EQ(imm::home::heroHeight(c.height), c.heroHeight);
        EXPECT_DOUBLE_EQ(imm::home::leftInset(c.width), c.leftInset);
        EXPECT_EQ(imm::home::gridColumns(c.width), c.columns);
        const auto block = imm::home::heroTextBlock(c.width, c.height);
        EXPECT_DOUBLE_EQ(block.left, c.textLeft);
        EXPECT_DOUBLE_EQ(block.top, c.textTop);
        EXPECT_DOUBLE_EQ(block.width, c.textWidth);
    }
}

} // namespace
