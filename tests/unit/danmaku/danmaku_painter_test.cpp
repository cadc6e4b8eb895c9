// Where the painter puts each placed comment, what it skips, the repaint test, and the cache of
// rendered texts with its full clear.

#include "danmaku/danmaku_painter.h"
#include "danmaku/danmaku_text_cache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DanmakuArgb kWhite = 0xFFFFFFFFu;

// "abc" by the engine's width estimate: 3 x 20 x 1.02 + 28 px, raised to its 120 px floor.
constexpr double kAbcWidth = 120;

// The start time handed over is the comment's own time and the speed is 1, so with the default
// time of 0 the clock a test passes is also the comment's age in seconds.
ActiveDanmaku placed(const std::string &mode, int lane, double time = 0, std::string text = "abc",
    DanmakuArgb color = kWhite, double canvasWidth = 1280, double fontScale = 1)
{
    return ActiveDanmaku::create(
        DanmakuItem(time, mode, color, std::move(text)), lane, canvasWidth, fontScale, 1, time);
}

// Width and height are those of the overlay painted on; the canvas a comment travels over was
// fixed earlier, in placed(). Both have a font scale of their own as well, and the two may differ.
std::vector<DanmakuPlacement> placeAll(const std::vector<ActiveDanmaku> &items, double now,
    double width, double height, double opacity = 1, double fontScale = 1, int lanes = 4)
{
    const DanmakuFrame frame(items, now);
    std::vector<DanmakuPlacement> out;
    DanmakuPainter(frame, opacity, fontScale, 0.5, lanes).place(width, height, out);
    return out;
}

std::optional<DanmakuPlacement> placeOne(const ActiveDanmaku &comment, double now, double width,
    double height, double opacity = 1, double fontScale = 1, int lanes = 4)
{
    // This list ends with the call, so callers read the position, size and colour of the result
    // and leave its comment pointer alone. A test that needs the comment calls placeAll with a
    // list it keeps.
    const std::vector<ActiveDanmaku> items { comment };
    const std::vector<DanmakuPlacement> out
        = placeAll(items, now, width, height, opacity, fontScale, lanes);
    if (out.empty())
        return std::nullopt;
    return out.front();
}

TEST(DanmakuPainter, PlacementTable)
{
    // Halfway through a scrolling flight of "abc": 6.935 s at speed 1.
    const double half = 6.935 / 2;
    // A scrolling comment enters with its left edge 40 px right of its canvas, at 1280 + 40 =
    // 1320, and travels 1320 + 120 = 1440 px until its right edge reaches 0. Half of that leaves x
    // = 1320 - 720 = 600.
    const double halfX = 1320 - 0.5 * (kAbcWidth + 1320);
    struct Case {
        const char *name;
        ActiveDanmaku comment;
        double now;
        double width;
        double height;
        double fontScale;
        int lanes;
        double x;
        double y;
    };
    // Lanes are 20 x 1.6 = 32 px high at scale 1. Scrolling rows start at y 12, top rows at 8, and
    // bottom rows count upwards from height - 44, so bottom lane 1 is at 600 - 76. Lanes wrap by
    // remainder: 5 of 4 and 9 of 8 both give lane 1. The limits come last: on a 30 px overlay 30 -
    // 44 = -14 becomes 2, on a 100 px one lane 3 at 12 + 96 = 108 becomes 76, and 40 letters of
    // 844 px centred on 300 px would start at -272 but start at 8.
    const Case cases[] = {
        { "scroll lane 0", placed("scroll", 0), half, 1000, 600, 1, 4, halfX, 12 },
        { "scroll lane 1: 32 px lanes", placed("scroll", 1), half, 1000, 600, 1, 4, halfX, 44 },
        { "top lane 0, centred", placed("top", 0), 1, 1000, 600, 1, 4, (1000 - kAbcWidth) / 2, 8 },
        { "top lane 2", placed("top", 2), 1, 1000, 600, 1, 4, (1000 - kAbcWidth) / 2, 72 },
        { "bottom lane 0 stands on the lower edge", placed("bottom", 0), 1, 1000, 600, 1, 4,
            (1000 - kAbcWidth) / 2, 600 - 44 },
        { "bottom lane 1 above it", placed("bottom", 1), 1, 1000, 600, 1, 4, (1000 - kAbcWidth) / 2,
            600 - 76 },
        { "mode in capitals", placed("TOP", 1), 1, 1000, 600, 1, 4, (1000 - kAbcWidth) / 2, 40 },
        { "lane 5 wraps onto lane 1 of 4", placed("scroll", 5), half, 1000, 600, 1, 4, halfX, 44 },
        { "lane 9 of 8 lanes", placed("scroll", 9), half, 1000, 600, 1, 8, halfX, 44 },
        { "a lane count of 0 is one lane", placed("scroll", 3), half, 1000, 600, 1, 0, halfX, 12 },
        // Lanes come from the unclamped scale (0.5 x 20 x 1.6 = 16 px); the text itself is drawn
        // at the 12 px floor, and its width estimate is the comment's own.
        { "lanes from the unclamped scale", placed("scroll", 1), half, 1000, 600, 0.5, 4, halfX,
            28 },
        { "y below 2 is drawn at 2", placed("bottom", 0), 1, 1000, 30, 1, 4, (1000 - kAbcWidth) / 2,
            2 },
        { "y past the lowest line is drawn on it", placed("scroll", 3), half, 1000, 100, 1, 4,
            halfX, 100 - 20 - 4 },
        { "a fixed comment wider than the overlay starts at x 8",
            placed("top", 0, 0, std::string(40, 'w')), 1, 300, 600, 1, 4, 8, 8 },
        // Placed over 1280 px, it keeps that motion on a wider overlay.
        { "scrolling over the stored canvas width", placed("scroll", 0), half, 2000, 600, 1, 4,
            halfX, 12 },
        { "placed over 640 px", placed("scroll", 0, 0, "abc", kWhite, 640), half, 2000, 600, 1, 4,
            680 - 0.5 * (kAbcWidth + 680), 12 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = placeOne(c.comment, c.now, c.width, c.height, 1, c.fontScale, c.lanes);
        // ASSERT leaves the whole test, which keeps an empty optional from being read below; the
        // cases after it are then not run.
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.x, 1e-9);
        EXPECT_NEAR(p->y, c.y, 1e-9);
    }
}

TEST(DanmakuPainter, FontSizeFollowsTheClampedScale)
{
    // The comment is created at scale 1 in each row, so the drawn size follows the painter's
    // scale. Scale 0.3 would give 6 px and is held at 12; scale 3 would give 60 px and is held at
    // 40.
    const std::pair<double, double> sizes[]
        = { { 1, 20 }, { 0.7, 14 }, { 0.3, 12 }, { 1.6, 32 }, { 3, 40 } };
    for (const auto &[scale, size] : sizes) {
        const auto p = placeOne(placed("top", 0), 1, 1000, 600, 1, scale);
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->fontSize, size) << scale;
    }
}

TEST(DanmakuPainter, OpacityIsFoldedIntoTheColourWithItsFloor)
{
    struct Case {
        DanmakuArgb color;
        double opacity;
        DanmakuArgb drawn;
    };
    // Opacity is held between 0.2 and 1 and then multiplies the colour's own alpha: 0.1 and -3
    // both give 0.2 x 255 = 51 = 0x33, and 0x80 at 0.5 gives 0x40. The floor applies to the
    // opacity and not to the product, so a colour with alpha 0 stays invisible.
    const Case cases[] = {
        { kWhite, 1, kWhite },
        { kWhite, 0.5, 0x80FFFFFFu },
        { kWhite, 0.1, 0x33FFFFFFu },
        { kWhite, -3, 0x33FFFFFFu },
        { kWhite, 7, kWhite },
        { 0x80FF0000u, 0.5, 0x40FF0000u },
        { 0x00123456u, 1, 0x00123456u },
    };
    for (const Case &c : cases) {
        const auto p = placeOne(placed("top", 0, 0, "abc", c.color), 1, 1000, 600, c.opacity);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->color, c.drawn) << std::hex << c.color << " at " << c.opacity;
    }
}

TEST(DanmakuPainter, WhatIsNotOnTheCanvasIsSkipped)
{
    const double flight = 6.935;
    struct Case {
        const char *name;
        ActiveDanmaku comment;
        double now;
        double width;
    };
    // The second overlay is 2000 px wide so that only the left edge can hide the comment: 0.1 s
    // past its flight its right edge is about 21 px left of 0. A fixed comment lasts 3.4 s at
    // speed 1, so 3.41 is just over.
    const Case cases[] = {
        // At its entry point, 40 px right of a 1280 px canvas, on a 1000 px overlay.
        { "not yet come in", placed("scroll", 0), 0, 1000 },
        { "off screen by its flight", placed("scroll", 0), flight + 0.1, 2000 },
        { "a fixed comment whose time is over", placed("top", 0), 3.41, 1000 },
    };
    for (const Case &c : cases)
        EXPECT_FALSE(placeOne(c.comment, c.now, c.width, 600)) << c.name;

    // The same entry point shows on an overlay wider than the canvas it was placed over.
    EXPECT_TRUE(placeOne(placed("scroll", 0), 0, 1400, 600));
    // List order is kept.
    const std::vector<ActiveDanmaku> items { placed("top", 1, 0, "b"), placed("top", 0, 0, "a"),
        placed("top", 0, -10, "gone") };
    // At clock 1 the third comment is 11 s old and drops out. The first two keep their order
    // although their lanes run the other way.
    const auto out = placeAll(items, 1, 1000, 600);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].comment->item().text(), "b");
    EXPECT_EQ(out[1].comment->item().text(), "a");
}

TEST(DanmakuPainter, AnEmptyFrameOrCanvasTouchesNothing)
{
    DanmakuTextCache cache(1);
    const std::vector<ActiveDanmaku> items { placed("top", 0) };
    std::vector<DanmakuDrawn> drawn;
    DanmakuPainter().paint(1000, 600, drawn, cache);
    EXPECT_TRUE(drawn.empty());
    for (const auto &[w, h] : { std::pair { 0.0, 600.0 }, { 1000.0, 0.0 }, { -5.0, 600.0 } }) {
        DanmakuPainter(DanmakuFrame(items, 1), 1, 1, 0.5, 4).paint(w, h, drawn, cache);
        EXPECT_TRUE(drawn.empty());
    }
    EXPECT_EQ(cache.size(), 0u);
    // With neither a hit nor a miss, the cache was not even asked, which its size alone would not
    // show.
    EXPECT_EQ(cache.misses() + cache.hits(), 0u);
    EXPECT_TRUE(DanmakuFrame::empty().items().empty());
    EXPECT_EQ(DanmakuFrame::empty().position(), 0);
    EXPECT_EQ(&DanmakuFrame().items(), &DanmakuFrame::empty().items());

    // The same comment and settings on a real canvas do draw, so the empty results above come from
    // the canvas size.
    DanmakuPainter(DanmakuFrame(items, 1), 1, 1, 0.5, 4).paint(1000, 600, drawn, cache);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(DanmakuPainter, RepaintsOnANewClockOrSettingNotOnTheSameFrame)
{
    std::vector<ActiveDanmaku> items { placed("scroll", 0) };
    const DanmakuFrame frame(items, 2);
    const DanmakuPainter old(frame, 1, 1, 0.5, 4);
    EXPECT_FALSE(DanmakuPainter(frame, 1, 1, 0.5, 4).shouldRepaint(old));
    EXPECT_TRUE(DanmakuPainter(DanmakuFrame(items, 2.01), 1, 1, 0.5, 4).shouldRepaint(old));
    EXPECT_TRUE(DanmakuPainter(frame, 0.9, 1, 0.5, 4).shouldRepaint(old));
    EXPECT_TRUE(DanmakuPainter(frame, 1, 1.1, 0.5, 4).shouldRepaint(old));
    EXPECT_TRUE(DanmakuPainter(frame, 1, 1, 0.75, 4).shouldRepaint(old));
    EXPECT_TRUE(DanmakuPainter(frame, 1, 1, 0.5, 6).shouldRepaint(old));
    // The viewer's own comment joins the list while the clock stands (paused): drawn too.
    items.push_back(placed("scroll", 0, 2, "mine"));
    // The frame is not rebuilt after the append, so this holds only if it sees the list as it is
    // now, while the old painter goes by what it noted when it was made.
    EXPECT_TRUE(DanmakuPainter(frame, 1, 1, 0.5, 4).shouldRepaint(old));
}

TEST(DanmakuTextCache, KeyedByTextSizeAndColourAndClearedWholeAtThe513th)
{
    DanmakuTextCache cache(1);
    const DanmakuTextImagePtr first = cache.painterFor("第0条", kWhite, 20);
    // 20.004 x 100 rounds to the same key; another size or colour is another text.
    EXPECT_EQ(cache.painterFor("第0条", kWhite, 20.004), first);
    // 20.01 x 100 is 2001 and 20 x 100 is 2000, so a hundredth of a pixel is enough for a new key.
    EXPECT_NE(cache.painterFor("第0条", kWhite, 20.01), first);
    EXPECT_NE(cache.painterFor("第0条", 0x80FFFFFFu, 20), first);
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_EQ(cache.size(), 3u);

    // Three entries exist already, so this adds the texts 1 to 509. The text numbered 513 further
    // down is therefore new to the cache.
    for (int i = 1; cache.size() < DanmakuTextCache::kCapacity; ++i)
        cache.painterFor("第" + std::to_string(i) + "条", kWhite, 20);
    EXPECT_EQ(cache.size(), 512u);
    EXPECT_EQ(cache.clears(), 0u);
    // A hit in a full cache returns the stored image and clears nothing; only a new key does.
    EXPECT_EQ(cache.painterFor("第0条", kWhite, 20), first);

    // The clear comes before the new entry is stored, so the entry that caused it is the one left.
    const DanmakuTextImagePtr next = cache.painterFor("第513条", kWhite, 20);
    EXPECT_EQ(cache.clears(), 1u);
    EXPECT_EQ(cache.size(), 1u);
    // An image still shown somewhere outlives the clear; asked for again, it is made anew.
    EXPECT_FALSE(first->image.isNull());
    // Comparing pointers is sound here because the test still holds the first image, so the new
    // one cannot be given its address.
    EXPECT_NE(cache.painterFor("第0条", kWhite, 20), first);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_FALSE(next->image.isNull());
}

TEST(DanmakuTextCache, TheTextInItsColourOverBlackShadows)
{
    const DanmakuTextImage red = renderDanmakuText("弹幕 red", 0xFFFF0000u, 24, 1);
    ASSERT_FALSE(red.image.isNull());
    EXPECT_GT(red.textSize.width(), 24 * 3);
    // The shadows spread above and left of the text's corner.
    EXPECT_GT(red.origin.x(), 0);
    EXPECT_GT(red.origin.y(), 0);
    int text = 0;
    int shadow = 0;
    int coloured = 0;
    for (int y = 0; y < red.image.height(); ++y) {
        for (int x = 0; x < red.image.width(); ++x) {
            const QRgb p = red.image.pixel(x, y);
            // Blends of red text and black shadow fall between the two tests and are counted as
            // neither.
            if (qAlpha(p) > 240 && qRed(p) > 240 && qGreen(p) < 20)
                ++text;
            else if (qAlpha(p) > 20 && qRed(p) < 10)
                ++shadow;
            // Neither red nor black holds green or blue, so a pixel with either would show a wrong
            // colour or coloured edge smoothing.
            if (qGreen(p) > 10 || qBlue(p) > 10)
                ++coloured;
        }
    }
    EXPECT_GT(text, 100);
    EXPECT_GT(shadow, 100);
    EXPECT_EQ(coloured, 0);

    // Half opacity: nothing of it is more than half opaque.
    const DanmakuTextImage faint = renderDanmakuText("弹幕", 0x80FFFFFFu, 24, 1);
    int maxAlpha = 0;
    for (int y = 0; y < faint.image.height(); ++y) {
        for (int x = 0; x < faint.image.width(); ++x)
            maxAlpha = std::max(maxAlpha, qAlpha(faint.image.pixel(x, y)));
    }
    // Text and shadow overlap, and drawing each at half opacity would add up to about 191. Staying
    // at 128 means the opacity acts once on the finished picture.
    EXPECT_NEAR(maxAlpha, 128, 2);

    // A second display pixel ratio renders twice the pixels for the same logical size.
    const DanmakuTextImage sharp = renderDanmakuText("弹幕 red", 0xFFFF0000u, 24, 2);
    EXPECT_NEAR(sharp.logicalSize().width(), red.logicalSize().width(), 4);
    // The 8 px allowed here are the same 4 logical px as above, at ratio 2.
    EXPECT_NEAR(sharp.image.width(), 2 * red.image.width(), 8);
}

} // namespace
