/*
 * Covers the rules behind the library pages (search, history, favourites), the room list, the
 * account name and the loved mark on cards. Most are free functions checked with tables of inputs.
 * The same rules are also asked through ImmRules, which takes the variants and maps QML holds, so
 * those checks guard the conversion as well as the rule.
 */
#include "shell/imm_rules.h"
#include "shell/library_rules.h"

#include <gtest/gtest.h>

namespace {

using imm::library::Kind;

TEST(LibraryRules, GridHasThreeColumnsAtLeastAndOneMorePer176Pixels)
{
    // The width is divided by 176 and rounded down, with 3 as the floor: 703.9 / 176 is just under
    // 4 and gives 3, 704 gives 4, 1055 gives 5. Negative widths and NaN also give 3; NaN has to be
    // caught before any conversion to int, which is undefined for it.
    const std::pair<double, int> cases[] = {
        { 0, 3 },
        { -40, 3 },
        { 100, 3 },
        { 527, 3 },
        { 528, 3 },
        { 703.9, 3 },
        { 704, 4 },
        { 880, 5 },
        { 1055, 5 },
        { 1288, 7 },
        { 1760, 10 },
        { std::nan(""), 3 },
    };
    for (const auto &[width, columns] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(imm::library::gridColumns(width), columns);
    }
}

TEST(LibraryRules, PageTexts)
{
    struct Case {
        Kind kind;
        const char *field;
        const char *title;
        const char *subtitle;
        const char *empty;
    };
    // The search word is trimmed before it is quoted. A field of nothing but white space, the
    // ideographic space included, counts as empty and brings up the prompt instead.
    const Case cases[] = {
        { Kind::Search, "  星海  ", "搜索结果", "“星海”的相关内容", "暂时没有找到相关内容" },
        { Kind::Search, "", "搜索结果", "输入片名、演员或关键词开始搜索", "暂时没有找到相关内容" },
        { Kind::Search, " \t\u3000", "搜索结果", "输入片名、演员或关键词开始搜索",
            "暂时没有找到相关内容" },
        // Only the search page reads the field.
        { Kind::History, "星海", "观看历史", "最近看过的影片会保存在这里", "还没有观看记录" },
        { Kind::Favorites, "星海", "我的收藏", "喜欢的内容，随时继续观看", "还没有收藏影片" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const auto texts = imm::library::pageTexts(c.kind, QString::fromUtf8(c.field));
        EXPECT_EQ(texts.title, QString::fromUtf8(c.title));
        EXPECT_EQ(texts.subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(texts.emptyText, QString::fromUtf8(c.empty));
    }
    // Zero is written out like any other count.
    EXPECT_EQ(imm::library::countText(0), QStringLiteral("0 部内容"));
    EXPECT_EQ(imm::library::countText(30), QStringLiteral("30 部内容"));
}

TEST(LibraryRules, RoomDetailLine)
{
    // The line is the title, then " · " and the episode if there is one, then two spaces and the
    // room code, then the password note. A null or blank title falls back to 一起看房间, and a blank
    // episode takes its separator with it. Codes sent as text keep their leading zeros, as in
    // 00000001; a missing code leaves the label with nothing behind it.
    const std::pair<const char *, const char *> cases[] = {
        { R"({"room_code":"12345678","vod_name":"星海","episode_name":" 第2集 ",
             "has_password":true})",
            "星海 · 第2集  房间号：12345678 · 需要密码" },
        { R"({"room_code":"12345678","vod_name":"星海","episode_name":"  ","has_password":false})",
            "星海  房间号：12345678" },
        // Only the value true means a password; the text "1" and the number 1 do not.
        { R"({"room_code":"12345678","vod_name":"星海","has_password":"1"})",
            "星海  房间号：12345678" },
        { R"({"room_code":"12345678","vod_name":"星海","has_password":1})",
            "星海  房间号：12345678" },
        { R"({"room_code":"00000001"})", "一起看房间  房间号：00000001" },
        { R"({"room_code":"00000001","vod_name":null,"episode_name":null})",
            "一起看房间  房间号：00000001" },
        { R"({"room_code":"00000001","vod_name":"   "})", "一起看房间  房间号：00000001" },
        // A numeric code and a missing one.
        { R"({"room_code":12345678,"vod_name":"星海"})", "星海  房间号：12345678" },
        { R"({"vod_name":"星海","episode_name":"第1集"})", "星海 · 第1集  房间号：" },
    };
    for (const auto &[room, line] : cases) {
        SCOPED_TRACE(room);
        EXPECT_EQ(
            imm::library::roomDetail(json::parse(std::string_view(room))), QString::fromUtf8(line));
    }

    // The map as QML hands it back keeps true a truth value and "1" a text.
    ImmRules rules;
    // If the conversion from QVariantMap turned the truth value into a text or number, the
    // password note would disappear, because the rule accepts nothing but true.
    QVariantMap room { { QStringLiteral("room_code"), QStringLiteral("12345678") },
        { QStringLiteral("has_password"), true } };
    EXPECT_EQ(rules.roomDetail(room), QStringLiteral("一起看房间  房间号：12345678 · 需要密码"));
    room.insert(QStringLiteral("has_password"), QStringLiteral("1"));
    EXPECT_EQ(rules.roomDetail(room), QStringLiteral("一起看房间  房间号：12345678"));
}

TEST(LibraryRules, AccountNameAndKinds)
{
    // With an empty first argument the signed-out text wins, even though a name is supplied.
    EXPECT_EQ(
        imm::library::accountName(QString(), QStringLiteral("阿青")), QStringLiteral("尚未登录"));
    EXPECT_EQ(imm::library::accountName(QStringLiteral("t"), QStringLiteral("阿青")),
        QStringLiteral("阿青"));

    // These calls go through the enum exposed to QML and have to reach the same texts as the Kind
    // values in the table above.
    ImmRules rules;
    EXPECT_EQ(rules.libraryTitle(ImmLibraryKind::History), QStringLiteral("观看历史"));
    EXPECT_EQ(rules.libraryTitle(ImmLibraryKind::Favorites), QStringLiteral("我的收藏"));
    EXPECT_EQ(rules.librarySubtitle(ImmLibraryKind::Search, QStringLiteral(" 星海")),
        QStringLiteral("“星海”的相关内容"));
    EXPECT_EQ(rules.libraryEmptyText(ImmLibraryKind::Favorites), QStringLiteral("还没有收藏影片"));
    // This one is a plain identifier, not a text to display.
    EXPECT_EQ(rules.libraryName(ImmLibraryKind::History), QStringLiteral("history"));
}

// The cards ask with what QML holds: the state's id list and a card's title, or nothing while a
// delegate has no title yet.
TEST(LibraryRules, LovedCardsFollowTheIdList)
{
    ImmRules rules;
    // The list holds integers while the first card's id is the text "7"; they still have to match,
    // so ids are compared by value and not by JSON type.
    const QVariantList loved { qint64(7), qint64(42) };
    const QVariant seven = QVariant::fromValue(Vod(Json { { "vod_id", "7" } }));
    const QVariant eight = QVariant::fromValue(Vod(Json { { "vod_id", 8 } }));
    EXPECT_TRUE(rules.isLoved(loved, seven));
    EXPECT_FALSE(rules.isLoved(loved, eight));
    EXPECT_FALSE(rules.isLoved({}, seven));
    // An invalid variant and one holding nullptr are both "no title yet": neither contains a Vod,
    // and the answer is false.
    EXPECT_FALSE(rules.isLoved(loved, QVariant()));
    EXPECT_FALSE(rules.isLoved(loved, QVariant::fromValue(nullptr)));
}

} // namespace
