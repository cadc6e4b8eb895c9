// Reading comment rows: times, modes and colours of the backend's rows, the external feed's row
// lists and its address, the rows made into comments; and the settings panel's steps.

#include "danmaku/danmaku_feed.h"
#include "danmaku/danmaku_panel_state.h"
#include "danmaku/danmaku_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(DanmakuFeed, TimesOfRows)
{
    // Keys are tried in the order time, position_seconds, second, and null counts as absent.
    // Seconds become milliseconds by rounding: 0.0004 s is 0.4 ms and gives 0, 0.0005 s is 0.5 ms
    // and gives 1. Negative times give 0, huge ones stop at 10^15 ms. The C library's strtod would
    // accept "0x10" and "inf", so these two rows pin down a stricter reading.
    const std::pair<const char *, qint64> cases[] = {
        { R"({"time":12.5})", 12500 },
        { R"({"time":"12.5"})", 12500 },
        { R"({"time":" 3.2 "})", 3200 },
        { R"({"time":0.0004})", 0 },
        { R"({"time":0.0005})", 1 },
        { R"({"time":null,"position_seconds":"7"})", 7000 },
        { R"({"second":9})", 9000 },
        { R"({"position_seconds":4,"second":9})", 4000 },
        // The first present key counts even when it does not read as a number.
        { R"({"time":"soon","second":9})", 0 },
        { R"({"time":-4})", 0 },
        { R"({"time":"0x10"})", 0 },
        { R"({"time":"inf"})", 0 },
        { R"({"time":1e300})", 1'000'000'000'000'000 },
        // Beyond what a double holds: not a number at all.
        { R"({"time":"1e400"})", 0 },
        { R"({"time":true})", 0 },
        { R"({})", 0 },
    };
    for (const auto &[row, ms] : cases)
        EXPECT_EQ(danmakuTimeMs(Json::parse(row)), ms) << row;
}

// Text is trimmed and compared without regard to case, and 5 and 4 mean top and bottom as text or
// as number. The result is one of three words, with "scroll" for whatever is not recognised. A
// bare "fixed" scrolls here although the engine's danmakuIsScroll() lets it stand still.
TEST(DanmakuFeed, Modes)
{
    // Json values rather than texts, so that numbers and null (the empty Json()) go through the
    // same table.
    const std::pair<Json, const char *> cases[] = {
        { "top", "top" },
        { " TOP ", "top" },
        { "5", "top" },
        { 5, "top" },
        { "fixed-top", "top" },
        { "bottom", "bottom" },
        { "4", "bottom" },
        { 4, "bottom" },
        { "Fixed-Bottom", "bottom" },
        { "right", "scroll" },
        { "scroll", "scroll" },
        { "fixed", "scroll" },
        { "", "scroll" },
        { Json(), "scroll" },
        { 1, "scroll" },
    };
    for (const auto &[value, mode] : cases)
        EXPECT_EQ(danmakuMode(value), QString::fromLatin1(mode)) << value.dump();
}

TEST(DanmakuFeed, Colours)
{
    // All leading # signs and outer spaces are dropped. Six digits get the opaque alpha FF, eight
    // carry their own. Nine digits keep the low 32 bits: 1FF0000FF becomes FF0000FF. Text that is
    // not purely hexadecimal, "0x" included, or has no digits left gives opaque white.
    const std::pair<const char *, DanmakuArgb> cases[] = {
        { "ff0000", 0xFFFF0000u },
        { "#FF0000", 0xFFFF0000u },
        { " #00ff7f ", 0xFF00FF7Fu },
        { "##1e90ff", 0xFF1E90FFu },
        { "80FFD700", 0x80FFD700u },
        { "#80ffffff", 0x80FFFFFFu },
        // Neither six nor eight digits: the value as ARGB, so short texts are transparent.
        { "fff", 0x00000FFFu },
        { "1FF0000FF", 0xFF0000FFu },
        { "red", 0xFFFFFFFFu },
        { "", 0xFFFFFFFFu },
        { "#", 0xFFFFFFFFu },
        { "12 34", 0xFFFFFFFFu },
        { "0x80ffffff", 0xFFFFFFFFu },
    };
    for (const auto &[text, argb] : cases)
        EXPECT_EQ(advDanmakuColor(QString::fromLatin1(text)), argb) << text;
    // A long colour text is not read at all, whatever digits it holds.
    EXPECT_EQ(advDanmakuColor(QString(5000, u'f')), 0xFFFFFFFFu);
    // Forty-six digits are still read. They are neither six nor eight, so the value 00FF0000
    // stands as it is, with alpha 0, and not as opaque red.
    EXPECT_EQ(advDanmakuColor(QString(40, u'0') + QStringLiteral("ff0000")), 0x00FF0000u);
}

TEST(DanmakuFeed, ExternalRowLists)
{
    // The places in the list carry the meaning: 0 is the time, 1 the mode, 2 the colour, 4 the
    // text and 7 the font size, whose "px" is cut off.
    const Json full = advDanmakuFromList(
        Json::parse(R"([3.7, "top", "#00ff00", 0, " hello ", 0, 0, "24.5px"])"));
    EXPECT_EQ(full["time"], 3.7);
    // Cut to whole seconds, not rounded, while "time" keeps the fraction.
    EXPECT_EQ(full["position_seconds"], 3);
    EXPECT_EQ(full["mode"], "top");
    EXPECT_EQ(full["color"], "#00ff00");
    // Spaces survive this stage; they are trimmed when danmakuItemsFromRows() makes the comment.
    EXPECT_EQ(full["content"], " hello ");
    EXPECT_EQ(full["font_size"], 24.5);

    // Five elements: the text is there; the font size is the default.
    const Json five
        = advDanmakuFromList(Json::parse(R"(["3.2", "top", "#00ff00", null, "hello"])"));
    EXPECT_EQ(five["time"], 3.2);
    EXPECT_EQ(five["content"], "hello");
    EXPECT_EQ(five["font_size"], 18);
    // The map made from a list goes straight into the reader of backend rows, so the keys written
    // by one must be those read by the other.
    const std::vector<DanmakuItem> items = danmakuItemsFromRows(Json::array({ five }));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_DOUBLE_EQ(items[0].time(), 3.2);
    EXPECT_EQ(items[0].mode(), "top");
    EXPECT_EQ(items[0].color(), 0xFF00FF00u);

    // Short rows take the defaults of what they lack.
    const Json short2 = advDanmakuFromList(Json::parse(R"([8])"));
    // "right" is not a word the engine treats specially; danmakuMode() later turns it into
    // "scroll".
    EXPECT_EQ(short2["mode"], "right");
    EXPECT_EQ(short2["color"], "#ffffff");
    EXPECT_EQ(short2["content"], "");
    // Even a list without a first element is accepted and starts at 0.
    EXPECT_EQ(advDanmakuFromList(Json::array())["time"], 0);
    EXPECT_EQ(advDanmakuFromList(Json::parse(R"([1,"r","c",0,"t",0,0,"big"])"))["font_size"], 18);

    // Huge times are held before any integer is made of them.
    const Json huge = advDanmakuFromList(Json::parse(R"([1e300, "right"])"));
    // Converting a double that the integer type can't hold is undefined in C++, hence the limit of
    // 10^12 s. It is the same limit as the 10^15 ms for backend times.
    EXPECT_LE(huge["position_seconds"].get<double>(), 1e12);
    // A NaN must not get through: it compares false with everything, so sorting by time would lose
    // its order.
    EXPECT_EQ(advDanmakuFromList(Json::parse(R"(["nan"])"))["time"], 0);

    // The answer: only lists under "danmuku" with a text count.
    const QByteArray answer = R"({"code":23,"danmuku":[
        [3.2, "top", "#00ff00", "x", "hello"],
        [1.0, "right", "#fff"],
        {"time": 2, "content": "a map"},
        [2.5, "bottom", "red", "", "  ", 0, 0, "18px"],
        [0.5, "4", "ff0000", "", "first"]]})";
    // Of the five entries two survive. The second has only three elements and thus no text, the
    // third is a map, and the fourth has only spaces as text. The rows stay in the order of the
    // answer, 3.2 s before 0.5 s; sorting comes later.
    const Json rows = danmakuFeedRows(answer);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["content"], "hello");
    EXPECT_EQ(rows[1]["content"], "first");
    // Text that is not JSON, a wrong outer type, a wrong inner type, another key and no bytes at
    // all each give an empty list. The key is spelt "danmuku", so a list under "danmaku" is not
    // read.
    for (const QByteArray &bad :
        { QByteArray("not json"), QByteArray("[]"), QByteArray(R"({"danmuku":{}})"),
            QByteArray(R"({"danmaku":[[1,"r","c",0,"t"]]})"), QByteArray() })
        EXPECT_TRUE(danmakuFeedRows(bad).empty()) << bad.toStdString();
}

TEST(DanmakuFeed, BackendRowsBecomeSortedComments)
{
    // Six rows give five comments, as the one at 3 s is blank. The rest are ordered 0.5, 1, 2, 2
    // and 12.5 s.
    const Json rows = Json::parse(R"([
        {"time":"12.5","content":"  hi  ","color":"ff0000"},
        {"second":1,"text":"from text","position":"5","color":"#80FFFFFF"},
        {"time":3,"content":"   ","color":"ff0000"},
        {"time":2,"content":"no colour","mode":"fixed-bottom"},
        {"time":2,"content":"a number","color":16711680},
        {"time":0.5,"content":7}
    ])");
    const std::vector<DanmakuItem> items = danmakuItemsFromRows(rows);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text(), "7");
    // This row uses the other names throughout: "second" for the time, "text" for the content and
    // "position" for the mode, where "5" means top.
    EXPECT_EQ(items[1].text(), "from text");
    EXPECT_EQ(items[1].mode(), "top");
    EXPECT_EQ(items[1].color(), 0x80FFFFFFu);
    EXPECT_EQ(items[2].text(), "no colour");
    EXPECT_EQ(items[2].mode(), "bottom");
    EXPECT_EQ(items[2].color(), 0xFFFFFFFFu);
    // Equal times keep their order; a number is read as its text.
    EXPECT_EQ(items[3].text(), "a number");
    // The text "16711680" happens to be eight hexadecimal digits and is read as ARGB, so the
    // number does not come out as its own value 00FF0000.
    EXPECT_EQ(items[3].color(), 0x16711680u);
    EXPECT_EQ(items[4].text(), "hi");
    EXPECT_DOUBLE_EQ(items[4].time(), 12.5);
    EXPECT_EQ(items[4].mode(), "scroll");
    EXPECT_EQ(items[4].color(), 0xFFFF0000u);
    EXPECT_TRUE(danmakuItemsFromRows(Json::object()).empty());

    // Each n is the row's original place. The row without a time counts as 0 and comes first, then
    // 1.5 s, then the two at 5 s in their old order, 0 before 2.
    Json unsorted = Json::parse(R"([{"time":5,"n":0},{"second":"1.5","n":1},{"time":5,"n":2},
        {"n":3}])");
    sortDanmakuRows(unsorted);
    std::string order;
    for (const Json &row : unsorted)
        order += std::to_string(row["n"].get<int>());
    EXPECT_EQ(order, "3102");
}

TEST(DanmakuFeed, TheExternalFeedsAddress)
{
    // The source holds its own "?", "&" and "=", a space and a character outside ASCII. They must
    // be encoded, or the feed's server would take what follows "&" for a parameter of its own. The
    // last character becomes its three UTF-8 bytes, E4 B8 AD.
    const QString source = QStringLiteral("https://cdn.test/a b/ep 1.m3u8?x=1&y=中");
    const QString encoded
        = QStringLiteral("https%3A%2F%2Fcdn.test%2Fa%20b%2Fep%201.m3u8%3Fx%3D1%26y%3D%E4%B8%AD");
    // Every {url} is replaced, not just the first.
    EXPECT_EQ(
        danmakuFeedAddress(QStringLiteral("http://feed.test/d?url={url}&again={url}"), source),
        QStringLiteral("http://feed.test/d?url=") + encoded + QStringLiteral("&again=") + encoded);
    // Without a placeholder the encoded source is appended, after the configured address has been
    // trimmed.
    EXPECT_EQ(danmakuFeedAddress(QStringLiteral("  https://feed.test/?url= "), source),
        QStringLiteral("https://feed.test/?url=") + encoded);
    // What a URI component keeps as it is.
    EXPECT_EQ(danmakuFeedAddress(QStringLiteral("http://f.test/?u="), QStringLiteral("a-_.!~*'()")),
        QStringLiteral("http://f.test/?u=a-_.!~*'()"));
    // Nothing configured, no source, or an address that is not http(s): no feed.
    EXPECT_TRUE(danmakuFeedAddress(QStringLiteral("  "), source).isEmpty());
    EXPECT_TRUE(danmakuFeedAddress(QStringLiteral("http://feed.test/?url="), QString()).isEmpty());
    EXPECT_TRUE(danmakuFeedAddress(QStringLiteral("file:///etc/passwd?{url}"), source).isEmpty());
    // The source is a web address, but once encoded it starts with "https%3A", which is not a
    // scheme, so the placeholder alone makes no address.
    EXPECT_TRUE(danmakuFeedAddress(QStringLiteral("{url}"), source).isEmpty());
    EXPECT_TRUE(danmakuFeedAddress(QStringLiteral("ftp://feed.test/{url}"), source).isEmpty());
}

TEST(DanmakuSettingsPanel, SlidersMoveInStepsAndClamp)
{
    AdvDanmakuPanelState panel;
    // Received values are normalised.
    panel.receive(AdvDanmakuSettings { 0.05, 99, 0.1, 3 });
    EXPECT_EQ(panel.settings(), (AdvDanmakuSettings { 0.2, 32, 0.5, 1 }));
    // Back to the defaults, so that the slides below do not start from the clamped values.
    panel.receive(AdvDanmakuSettings {});

    struct Case {
        AdvDanmakuPanelState::Slider slider;
        double moved;
        double value;
        const char *text;
    };
    // The cases run in turn on one panel, so the last one for each slider decides the settings
    // checked after the loop. Values snap to the nearest step, then stay within the range: 0.62
    // lies nearer to 0.60, 0.63 nearer to 0.65. NaN must leave a real number behind, here 0.25,
    // which is both the value before it and the lower bound.
    const Case cases[] = {
        { AdvDanmakuPanelState::Opacity, 0.62, 0.6, "60%" },
        { AdvDanmakuPanelState::Opacity, 0.63, 0.65, "65%" },
        { AdvDanmakuPanelState::Opacity, 0.01, 0.2, "20%" },
        { AdvDanmakuPanelState::Opacity, 1, 1, "100%" },
        { AdvDanmakuPanelState::FontSize, 25, 25, "25 px" },
        { AdvDanmakuPanelState::FontSize, 25.4, 25, "25 px" },
        { AdvDanmakuPanelState::FontSize, 40, 32, "32 px" },
        { AdvDanmakuPanelState::Speed, 1.26, 1.3, "1.3x" },
        { AdvDanmakuPanelState::Speed, 0, 0.5, "0.5x" },
        { AdvDanmakuPanelState::Speed, 2, 2, "2.0x" },
        { AdvDanmakuPanelState::DisplayArea, 0.33, 0.35, "35%" },
        { AdvDanmakuPanelState::DisplayArea, 0.25, 0.25, "25%" },
        { AdvDanmakuPanelState::DisplayArea, std::nan(""), 0.25, "25%" },
    };
    for (const Case &c : cases) {
        panel.slide(c.slider, c.moved);
        const AdvDanmakuSettings &s = panel.settings();
        // DisplayArea is the fallthrough of both chains; a fifth slider would need a branch in
        // each.
        const double value = c.slider == AdvDanmakuPanelState::Opacity ? s.opacity
            : c.slider == AdvDanmakuPanelState::FontSize               ? s.fontSize
            : c.slider == AdvDanmakuPanelState::Speed                  ? s.speed
                                                                       : s.displayArea;
        EXPECT_DOUBLE_EQ(value, c.value) << c.slider << " moved to " << c.moved;
        const QString text = c.slider == AdvDanmakuPanelState::Opacity ? panel.opacityText()
            : c.slider == AdvDanmakuPanelState::FontSize               ? panel.fontSizeText()
            : c.slider == AdvDanmakuPanelState::Speed                  ? panel.speedText()
                                                                       : panel.displayAreaText();
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.slider << " moved to " << c.moved;
    }
    // Each slider moves only its own setting.
    EXPECT_EQ(panel.settings(), (AdvDanmakuSettings { 1, 32, 2, 0.25 }));

    const std::pair<AdvDanmakuPanelState::Slider, double> steps[] = {
        { AdvDanmakuPanelState::Opacity, 0.05 },
        { AdvDanmakuPanelState::FontSize, 1 },
        { AdvDanmakuPanelState::Speed, 0.1 },
        { AdvDanmakuPanelState::DisplayArea, 0.05 },
    };
    for (const auto &[slider, step] : steps)
        EXPECT_NEAR(panel.stepSize(slider), step, 1e-12) << slider;

    panel.setInput(QStringLiteral("写点什么"));
    // Taking the text also empties the field, so one entry can't be taken twice.
    EXPECT_EQ(panel.takeInput(), QStringLiteral("写点什么"));
    EXPECT_TRUE(panel.input().isEmpty());
}

TEST(DanmakuSettings, ClampsAndCopies)
{
    // One value below or above the range for each setting; with the next check this covers both
    // bounds of all four.
    EXPECT_EQ((AdvDanmakuSettings { 0.1, 10, 9, 0.1 }).normalized(),
        (AdvDanmakuSettings { 0.2, 14, 2, 0.25 }));
    EXPECT_EQ((AdvDanmakuSettings { 2, 40, 0.2, 2 }).normalized(),
        (AdvDanmakuSettings { 1, 32, 0.5, 1 }));
    const AdvDanmakuSettings base {};
    // Fields left out of the braces keep the value of base. copyWith() does not clamp, so 50
    // stands until normalized() brings it to 32.
    const AdvDanmakuSettings moved = base.copyWith({ .fontSize = 50, .speed = 1.5 });
    EXPECT_EQ(moved, (AdvDanmakuSettings { 1, 50, 1.5, 0.5 }));
    EXPECT_EQ(moved.normalized().fontSize, 32);
}

} // namespace
