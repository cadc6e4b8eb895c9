// The engine's formulas: width estimate, flight times, progress, row search, lane count and the
// geometry of one placed comment.

#include "danmaku_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace dmtest;

namespace {

// Counts units, not bytes or characters: a unit of two code points repeated 5 times makes 10.
std::string repeat(const std::string &unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace

TEST(DanmakuFunctions, OnlyTopBottomAndFixedStandStill)
{
    // The whole mode must match, in either case and without trimming, so " top" and "topx" scroll.
    // "5" scrolls as well: the feed's number codes mean something only after danmakuMode() has
    // turned them into words.
    const struct {
        const char *mode;
        bool scroll;
    } cases[] = {
        { "scroll", true },
        { "top", false },
        { "TOP", false },
        { "Bottom", false },
        { "fixed", false },
        { "FiXeD", false },
        { "", true },
        { "right", true },
        { "topx", true },
        { " top", true },
        { "5", true },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(danmakuIsScroll(c.mode), c.scroll) << '"' << c.mode << '"';
        // An item must report the same as the free function for the mode it was made with.
        EXPECT_EQ(item(0, c.mode).isScroll(), c.scroll) << '"' << c.mode << '"';
    }
}

TEST(DanmakuFunctions, TextWidthCountsCodePointsNotBytes)
{
    // The width is code points x font size x 1.02 + 28, held between 120 and 1400. The broken
    // sequences use sizes 40 and 60 so that both come to 150.4, clear of the lower bound; at size
    // 20 a wrong count could hide behind the 120.
    const struct {
        std::string text;
        double fontSize;
        double width;
    } cases[] = {
        { "", 20, 120 }, // lower bound
        { "abcdefghij", 20, 232 }, // 10 x 20 x 1.02 + 28
        { repeat("弹幕", 5), 20, 232 }, // 30 bytes, 10 code points
        { repeat("\U0001F600", 10), 20, 232 }, // 40 bytes, 10 code points
        { "hi弹幕\U0001F600", 20, 130 }, // 5 code points
        { "hi弹幕\U0001F600", 12, 120 }, // 89.2 raised to the bound
        { repeat("a", 100), 20, 1400 }, // upper bound
        { "\xff\xfe\x80", 40, 3 * 40 * 1.02 + 28 }, // each stray byte is one code point
        { "\xe5\xbc", 60, 2 * 60 * 1.02 + 28 }, // a cut-off sequence too
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(danmakuTextWidth(c.text, c.fontSize), c.width) << c.text;
}

TEST(DanmakuFunctions, FlightTimesFollowLengthAndSpeed)
{
    // A scrolling comment takes 6.8 s plus 0.045 s per code point, at most 9 s, divided by the
    // speed. Ten code points give 7.25 s. A fixed one starts from 3.4 s whatever its text. Speed
    // is held between 0.5 and 8 before the division, so 0 is harmless. The result is then held
    // between 1.2 s and 12 s, or 5 s for fixed ones: 3.4 / 0.5 = 6.8 becomes 5.
    const struct {
        const char *mode;
        std::string text;
        double speed;
        double seconds;
    } cases[] = {
        { "scroll", "", 1, 6.8 },
        { "scroll", "abcdefghij", 1, 7.25 },
        { "scroll", repeat("弹", 10), 1, 7.25 },
        { "scroll", repeat("a", 60), 1, 9.0 }, // 9.5 held at 9
        { "scroll", "abcdefghij", 2, 3.625 },
        { "scroll", "abcdefghij", 100, 1.2 }, // speed 8 gives 0.906, raised to 1.2
        { "scroll", repeat("a", 60), 0.1, 12 }, // speed 0.5 gives 18, held at 12
        { "top", "abcdefghij", 1, 3.4 },
        { "bottom", "", 2, 1.7 },
        { "fixed", "abc", 8, 1.2 },
        { "top", "abc", 0.5, 5.0 },
        { "top", "abc", 0, 5.0 },
    };
    for (const auto &c : cases) {
        const DanmakuItem comment = item(0, c.mode, c.text);
        EXPECT_NEAR(danmakuFlightSeconds(comment, c.speed), c.seconds, 1e-12)
            << c.mode << " " << c.text << " x" << c.speed;
        // danmakuDuration() takes no mode and gives the scrolling time, so it is compared for
        // scrolling comments only.
        if (comment.isScroll()) {
            EXPECT_NEAR(danmakuDuration(c.text, c.speed), c.seconds, 1e-12);
        }
    }
}

TEST(DanmakuFunctions, ProgressIsTheShareOfTheFlightGone)
{
    // Time since the comment's own time, divided by its flight: 1.7 / 3.4 = 0.5. It is not held at
    // 0: 0.68 s too early gives -0.2.
    EXPECT_DOUBLE_EQ(danmakuProgressAt(top(10), 11.7, 1), 0.5);
    EXPECT_DOUBLE_EQ(danmakuProgressAt(top(10), 10, 1), 0);
    EXPECT_DOUBLE_EQ(danmakuProgressAt(top(10), 9.32, 1), -0.2);
    EXPECT_DOUBLE_EQ(danmakuProgressAt(top(10), 11.7, 2), 1.0);
    EXPECT_DOUBLE_EQ(danmakuProgressAt(scroll(0, "abcdefghij"), 7.25, 1), 1.0);
}

TEST(DanmakuFunctions, LowerBoundFindsTheFirstRowAtOrAfter)
{
    // The two rows at 2 s show that the first of equals is found. A time after the last row gives
    // the size of the list, which is not a valid index.
    const std::vector<DanmakuItem> rows { scroll(1), scroll(2), scroll(2), scroll(3) };
    const struct {
        double second;
        std::size_t index;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 1.5, 1 }, { 2, 1 }, { 2.5, 3 }, { 3, 3 }, { 3.1, 4 } };
    for (const auto &c : cases)
        EXPECT_EQ(lowerBoundBySecond(rows, c.second), c.index) << c.second;
    EXPECT_EQ(lowerBoundBySecond({}, 5), 0u);
}

TEST(DanmakuFunctions, LaneCountFollowsTheDisplayArea)
{
    // Eight lanes times the area, rounded and held between 2 and 8: 0.3125 gives 2.5 and so 3, 0.3
    // gives 2.4 and so 2. NaN ends at the lower bound; converting it straight to an integer would
    // be undefined.
    const struct {
        double area;
        int lanes;
    } cases[] = {
        { 0.25, 2 },
        { 0.5, 4 },
        { 1, 8 },
        { 0.75, 6 },
        { 0.3125, 3 },
        { 0.3, 2 },
        { 0.1, 2 },
        { 0, 2 },
        { -1, 2 },
        { 2, 8 },
        { NAN, 2 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(danmakuLaneCountForDisplayArea(c.area), c.lanes) << c.area;
}

TEST(DanmakuFunctions, CreateClampsItsGeometry)
{
    // The font is 20 px times the clamped scale, so 0.6, 1.5 and 2 give 12, 30 and 40. The default
    // text of three code points flies 6.8 + 0.135 = 6.935 s before speed counts. NaN falls to each
    // lower bound, and speed 0.5 then doubles the flight to 13.87 s.
    const struct {
        double canvas, scale, speed;
        double wantCanvas, wantScale, wantFont, wantFlight;
    } cases[] = {
        { 100, 0.1, 100, 240, 0.6, 12, 1.2 }, { 5000, 3, 0.1, 3840, 2.0, 40, 12 },
        { 1920, 1.5, 2, 1920, 1.5, 30, 6.935 / 2 },
        { NAN, NAN, NAN, 240, 0.6, 12, 12 }, // 13.87 s held at 12
    };
    for (const auto &c : cases) {
        const auto shown = ActiveDanmaku::create(scroll(3), 2, c.canvas, c.scale, c.speed, 3.5);
        SCOPED_TRACE(c.canvas);
        EXPECT_EQ(shown.lane(), 2);
        // The start is the time handed in, 3.5, and not the comment's own time of 3. A comment
        // placed late flies its full course from then on.
        EXPECT_EQ(shown.startTime(), 3.5);
        EXPECT_DOUBLE_EQ(shown.canvasWidth(), c.wantCanvas);
        EXPECT_DOUBLE_EQ(shown.fontScale(), c.wantScale);
        EXPECT_DOUBLE_EQ(shown.effectiveFontSize(), c.wantFont);
        EXPECT_NEAR(shown.flightSeconds(), c.wantFlight, 1e-12);
        EXPECT_DOUBLE_EQ(shown.textWidth(), danmakuTextWidth("abc", c.wantFont));
        EXPECT_DOUBLE_EQ(shown.totalTravel(), c.wantCanvas + 40 + shown.textWidth());
    }
}

TEST(DanmakuFunctions, ScrollingGeometryOverItsFlight)
{
    // 10 code points: 232 px wide, 7.25 s, 1280 + 40 + 232 = 1552 px to travel.
    const auto shown = ActiveDanmaku::create(scroll(0, "abcdefghij"), 0, 1280, 1, 1, 0);
    const double flight = shown.flightSeconds();
    ASSERT_DOUBLE_EQ(shown.totalTravel(), 1552);
    // The left edge starts 40 px beyond the canvas at 1320 and moves evenly. The lane is blocked
    // while the right edge is still beyond 1320: after 200 px it is at 1352, after 300 px at 1252.
    // After the flight the motion goes on unclamped.
    const struct {
        double now;
        double left;
        bool blocks;
        bool off;
    } cases[] = {
        { 0, 1320, true, false },
        { flight * 200 / 1552, 1120, true, false }, // tail still 32 px outside the entry point
        { flight * 300 / 1552, 1020, false, false }, // tail in
        { flight / 2, 544, false, false },
        { flight - 0.01, -232 + 1552 * 0.01 / flight, false, false },
        { flight, -232, false, true }, // right end exactly at 0
        { flight + 1, -232 - 1552 / flight, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now);
        const DanmakuSpan span = shown.spanAt(c.now);
        EXPECT_NEAR(span.left, c.left, 1e-9);
        EXPECT_NEAR(span.right, c.left + 232, 1e-9);
        // Distance travelled and left edge always add up to the entry point, 1320.
        EXPECT_NEAR(shown.travelDistance(c.now), 1320 - c.left, 1e-9);
        EXPECT_EQ(shown.blocksLane(c.now), c.blocks);
        EXPECT_EQ(shown.isOffScreen(c.now), c.off);
    }
}

TEST(DanmakuFunctions, FixedCommentsHoldForTheirFlight)
{
    // No position is involved here: the comment holds its lane for 3.4 s, and at exactly 3.4 s the
    // lane is free and the comment gone.
    const auto shown = ActiveDanmaku::create(top(0), 1, 1280, 1, 1, 0);
    EXPECT_FALSE(shown.isScroll());
    EXPECT_TRUE(shown.blocksLane(3.39));
    EXPECT_FALSE(shown.isOffScreen(3.39));
    EXPECT_FALSE(shown.blocksLane(3.4));
    EXPECT_TRUE(shown.isOffScreen(3.4));
}

TEST(DanmakuFunctions, OverlapDependsOnBothModes)
{
    // At the moment of entry a 1280 px comment spans 1320..1440 and a 1160 px one 1200..1320:
    // touching, not overlapping; one pixel more and they overlap.
    const auto wide = ActiveDanmaku::create(scroll(5), 0, 1280, 1, 1, 5);
    const auto touching = ActiveDanmaku::create(scroll(5), 0, 1160, 1, 1, 5);
    const auto intruding = ActiveDanmaku::create(scroll(5), 0, 1161, 1, 1, 5);
    // Flights of 3.4 s decide these three at time 5: this one lasts until 7.4 and the bottom one
    // until 6.4, while the expired one ended at 4.4.
    const auto topShowing = ActiveDanmaku::create(top(4), 0, 1280, 1, 1, 4);
    const auto bottomShowing = ActiveDanmaku::create(item(3, "bottom"), 0, 1280, 1, 1, 3);
    const auto topExpired = ActiveDanmaku::create(top(1), 0, 1280, 1, 1, 1);
    // The cases hold references, so the comments above must outlive the table.
    const struct {
        const char *name;
        const ActiveDanmaku &a;
        const ActiveDanmaku &b;
        bool overlap;
    } cases[] = {
        { "spans touching", wide, touching, false },
        { "spans intersecting", wide, intruding, true },
        { "scrolling and fixed", wide, topShowing, false },
        { "two fixed showing", topShowing, bottomShowing, true },
        { "one fixed expired", topShowing, topExpired, false },
    };
    for (const auto &c : cases) {
        // Asked both ways round, as the answer must not depend on which comment is asked about the
        // other.
        EXPECT_EQ(c.a.overlapsAt(c.b, 5), c.overlap) << c.name;
        EXPECT_EQ(c.b.overlapsAt(c.a, 5), c.overlap) << c.name << " (reversed)";
    }
}

TEST(DanmakuFunctions, ItemsAreComparedByIdentity)
{
    const DanmakuItem a = scroll(1, "same");
    const DanmakuItem b = scroll(1, "same");
    const DanmakuItem copyOfA = a;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == copyOfA);
    // Copying a list keeps the identity of its items, so a comment is still recognised after its
    // list has been copied.
    const std::vector<DanmakuItem> rows { a, b };
    const std::vector<DanmakuItem> copiedRows = rows;
    EXPECT_TRUE(copiedRows[0] == a);
    // A changed copy is a new comment, even when the time it is given is the one it had.
    EXPECT_FALSE(a.withTime(1) == a);
    EXPECT_EQ(a.withTime(7).time(), 7);
    EXPECT_EQ(a.withTime(7).text(), "same");
}

TEST(DanmakuFunctions, SeenSetGrowsAndForgetsOnClear)
{
    DanmakuSeenSet seen;
    // A thousand entries force the table to grow, and the earlier ones must survive it. Multiples
    // of 977 keep the serials from being consecutive.
    for (std::uint64_t serial = 1; serial <= 1000; ++serial)
        ASSERT_TRUE(seen.insert(serial * 977));
    EXPECT_EQ(seen.size(), 1000u);
    // Inserting a serial that is already there reports false and adds nothing.
    EXPECT_FALSE(seen.insert(977));
    EXPECT_TRUE(seen.contains(500 * 977));
    EXPECT_FALSE(seen.contains(978));

    // Far more clears than the 16-bit generation tag can count: old entries never come back.
    for (int round = 0; round < 70000; ++round) {
        // A tag of 16 bits repeats after 65536 clears, which 70000 rounds go past. Were clear()
        // only to move the tag on, entries left from the first use of a tag would then look
        // current again.
        seen.clear();
        ASSERT_FALSE(seen.contains(977)) << round;
        seen.insert(977);
        ASSERT_TRUE(seen.contains(977)) << round;
        // This serial was inserted only before the first clear and never written since, so it is
        // the one that a repeated tag would bring back; 977 is renewed in each round.
        ASSERT_FALSE(seen.contains(500 * 977)) << round;
    }
    seen.clear();
    EXPECT_EQ(seen.size(), 0u);
    for (std::uint64_t serial = 1; serial <= 1000; ++serial)
        ASSERT_FALSE(seen.contains(serial * 977));
}
