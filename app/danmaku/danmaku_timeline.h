#pragma once

// The danmaku engine: turns the player's time-sorted comment list into the comments on screen at
// the current danmaku clock, and gives each a lane (a horizontal band) so that comments do not
// run into one another. Pure logic: no drawing, no timers, no Qt types.
//
// How the player uses it, once per display frame:
//
//     const auto &shown = timeline.advance(rows, danmakuLaneCountForDisplayArea(area),
//                                          viewportWidth, fontSize / 20, clock, position, speed);
//
// and hands `shown` (always the same vector object, `timeline.active()`) to the painter, which
// reads each ActiveDanmaku's item, lane, startTime, flightSeconds, canvasWidth,
// effectiveFontSize and textWidth. The vector is changed in place by the next advance, insertNow,
// reset or clearShown; keep a reference to the vector, never to its elements.
//
// Geometry is in logical pixels, times in seconds. A scrolling comment enters
// kDanmakuEntryMargin px beyond the right edge and moves left until its right end passes x 0;
// top and bottom comments stand still, centred, for a fixed time. Lane indices are shared by all
// modes (a visible top comment keeps its index closed to every new comment).
//
// Values that are not numbers (NaN) in a clamp count as the range's lower bound.

#include "danmaku/danmaku_item.h"
#include "danmaku/danmaku_seen_set.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

// Engine constants.
inline constexpr double kDanmakuEntryMargin = 40; // px right of the drawing area at entry
inline constexpr double kDanmakuLookBackSeconds = 12; // rows older than clock - 12 s are skipped
inline constexpr double kDanmakuLookAheadSeconds = 0.08; // a row is taken at time <= clock + 0.08
inline constexpr double kDanmakuBaseFontSize = 20; // px at font scale 1

// x within [lo, hi]. A value that is not a number lands on the lower bound rather than spreading
// NaN through the geometry of every later comment.
inline double danmakuClamp(double x, double lo, double hi)
{
    if (!(x >= lo))
        return lo;
    return x > hi ? hi : x;
}
inline constexpr double kDanmakuBackwardJumpSeconds = 0.35; // falling back more is a seek
inline constexpr double kDanmakuForwardJumpSeconds = 3; // advancing more between calls is a seek
inline constexpr double kDanmakuFixedAdmission = 0.3; // fixed comments enter below this progress
inline constexpr double kDanmakuSeekAdmission = 0.55; // any comment, right after a seek
inline constexpr double kDanmakuDefaultCanvasWidth = 1280;
inline constexpr double kDanmakuDefaultFontScale = 1;
inline constexpr int kDanmakuDefaultLane = 0;
inline constexpr double kDanmakuDefaultSpeedFactor = 1;

// Width estimate that stands in for text measurement everywhere in the engine (and in the
// centring of fixed comments): clamp(code points x fontSize x 1.02 + 28, 120, 1400).
double danmakuTextWidth(std::string_view text, double fontSize);
double danmakuTextWidthForCodePoints(int codePoints, double fontSize);

// Flight time of a scrolling comment: clamp(clamp(6.8 + 0.045 x code points, 6.8, 9) /
// clamp(speedFactor, 0.5, 8), 1.2, 12). 6.8 s at speed 1, up to 9 s for long texts.
double danmakuDuration(std::string_view text, double speedFactor);

// Time on screen: danmakuDuration for a scrolling item; clamp(3.4 / clamp(speed, 0.5, 8), 1.2, 5)
// for a fixed one.
double danmakuFlightSeconds(const DanmakuItem &item, double speedFactor);

// (now - item.time) / flight: 0 when the comment just came up, 1 when its time is over.
double danmakuProgressAt(const DanmakuItem &item, double now, double speedFactor);

// First index whose row time is at least `second` (rows sorted by time); rows.size() if none.
std::size_t lowerBoundBySecond(std::span<const DanmakuItem> rows, double second);

// Lanes for the display area setting (a fraction of the picture's height): clamp(area, 0.25, 1)
// x 8, rounded, within 2..8. 0.25 gives 2 lanes, 0.5 gives 4, 1 gives 8.
int danmakuLaneCountForDisplayArea(double displayArea);

// Horizontal extent of a scrolling comment.
struct DanmakuSpan {
    double left;
    double right;
};

namespace danmakudetail {

// The geometry of a placed comment without the comment itself, so that the scheduler's trial
// placements never copy an item handle.
struct Motion {
    double startTime;
    double flightSeconds;
    double canvasWidth;
    double fontScale;
    double effectiveFontSize;
    double textWidth;
    double totalTravel;
    bool scroll;

    double travelDistance(double now) const
    {
        if (flightSeconds <= 0)
            return 0;
        return (now - startTime) / flightSeconds * totalTravel;
    }
    double leftAt(double now) const
    {
        return canvasWidth + kDanmakuEntryMargin - travelDistance(now);
    }
    bool showingAt(double now) const { return now - startTime < flightSeconds; }
    bool blocksLane(double now) const
    {
        return scroll ? travelDistance(now) < textWidth : showingAt(now);
    }
    bool overlapsAt(const Motion &other, double now) const
    {
        if (scroll != other.scroll)
            return false;
        if (!scroll)
            return showingAt(now) && other.showingAt(now);
        const double left = leftAt(now);
        const double otherLeft = other.leftAt(now);
        return left < otherLeft + other.textWidth && otherLeft < left + textWidth;
    }
    bool isOffScreen(double now) const
    {
        return scroll ? leftAt(now) + textWidth <= 0 : now - startTime >= flightSeconds;
    }
};

Motion makeMotion(const DanmakuItem &item, double canvasWidth, double fontScale, double speedFactor,
    double startTime);

} // namespace danmakudetail

// One comment that has been given a lane. Immutable.
class ActiveDanmaku {
public:
    // Clamps speed to 0.5..8 (flightSeconds = danmakuFlightSeconds(item, speed)), the canvas width
    // to 240..3840 and the font scale to 0.6..2.
    static ActiveDanmaku create(DanmakuItem item, int lane, double canvasWidth, double fontScale,
        double speedFactor, double startTime);

    const DanmakuItem &item() const { return m_item; }
    int lane() const { return m_lane; }
    // Equal to item().time() for scheduled comments: motion is computed from the due time even
    // when the comment was placed later.
    double startTime() const { return m_motion.startTime; }
    double flightSeconds() const { return m_motion.flightSeconds; }
    // Width of the drawing area when the comment was placed; the comment keeps moving over it
    // even after the window is resized.
    double canvasWidth() const { return m_motion.canvasWidth; }
    double fontScale() const { return m_motion.fontScale; }

    double effectiveFontSize() const
    {
        return m_motion.effectiveFontSize;
    } // clamp(scale x 20, 12, 56)
    double textWidth() const { return m_motion.textWidth; }
    // canvasWidth + 40 + textWidth: entry point until the right end leaves the left edge.
    double totalTravel() const { return m_motion.totalTravel; }
    bool isScroll() const { return m_motion.scroll; }

    // (now - startTime) / flightSeconds x totalTravel.
    double travelDistance(double now) const { return m_motion.travelDistance(now); }
    DanmakuSpan spanAt(double now) const
    {
        const double left = m_motion.leftAt(now);
        return { left, left + m_motion.textWidth };
    }
    // Scrolling: until its tail has come in past the entry point. Fixed: while it shows.
    bool blocksLane(double now) const { return m_motion.blocksLane(now); }
    // Both scrolling: the spans intersect (strictly). Mixed: never. Both fixed: both showing.
    bool overlapsAt(const ActiveDanmaku &other, double now) const
    {
        return m_motion.overlapsAt(other.m_motion, now);
    }
    // Scrolling: right end at or left of 0. Fixed: its time on screen is over.
    bool isOffScreen(double now) const { return m_motion.isOffScreen(now); }

    // All of the geometry at once, for the scheduler's own passes.
    const danmakudetail::Motion &motion() const { return m_motion; }

private:
    friend class DanmakuTimeline;
    ActiveDanmaku(DanmakuItem item, int lane, const danmakudetail::Motion &motion)
        : m_item(std::move(item)), m_lane(lane), m_motion(motion)
    {
    }

    DanmakuItem m_item;
    int m_lane;
    danmakudetail::Motion m_motion;
};

// The scheduler; one per player window.
class DanmakuTimeline {
public:
    // None when the text is blank; otherwise ActiveDanmaku::create with startTime = item.time.
    static std::optional<ActiveDanmaku> schedule(const DanmakuItem &item,
        double canvasWidth = kDanmakuDefaultCanvasWidth,
        double fontScale = kDanmakuDefaultFontScale, int lane = kDanmakuDefaultLane,
        double speedFactor = kDanmakuDefaultSpeedFactor);

    // Admission: right after a seek anything below 55 % of its flight; otherwise a fixed comment
    // below 30 %, a scrolling one that has not yet travelled more than the 40 px entry margin.
    // A late comment is never shifted in time; it is dropped once it is too far along.
    // Blank texts are advance's concern: here they are judged like any other.
    static bool canEnter(const DanmakuItem &item, bool afterSeek, double now, double canvasWidth,
        double fontScale, double speedFactor);

    // Lowest lane in 0..laneCount-1 in which no comment blocks the lane or overlaps the item
    // (placed at its due time with the given geometry); -1 when every lane refuses or
    // laneCount <= 0. Blank texts are advance's concern: here they are measured like any other.
    static int findOpenLane(std::span<const ActiveDanmaku> active, int laneCount,
        const DanmakuItem &item, double now, double canvasWidth, double fontScale,
        double speedFactor);

    // One frame. `rows`: the player's comments sorted by time, all times finite (only read; it
    // may be replaced between calls by a copy that holds the same items plus new ones; a list
    // of other comments, such as the next episode's, calls for reset() first). `laneCount` <= 0
    // counts as 1. `canvasWidth`: the drawing area's current width. `fontScale`: the font size
    // setting / 20. `now`: the danmaku clock. `position`: the player's last reported position, used
    // only to notice seeks (a fall back of more than 0.35 s or an advance of more than 3 s since
    // the previous call).
    const std::vector<ActiveDanmaku> &advance(std::span<const DanmakuItem> rows, int laneCount,
        double canvasWidth, double fontScale, double now, double position, double speedFactor);

    // Shows the viewer's own comment at once: on lane 0 with the default geometry, due at `now`,
    // without any lane test (it may overlap others). The item itself is marked as taken, so the
    // row list that now contains it never shows it a second time.
    void insertNow(const DanmakuItem &item, double now);

    // Back to the initial state: nothing shown, pending or taken; clock and cursor at the start.
    void reset();

    // Danmaku switched off: empties the shown and the waiting comments and keeps the rest.
    void clearShown();

    const std::vector<ActiveDanmaku> &active() const { return m_active; }

    // Comments that are due but have no lane yet, oldest first.
    std::size_t pendingCount() const { return m_pending.size(); }
    std::vector<DanmakuItem> pendingItems() const;
    bool hasSeen(const DanmakuItem &item) const { return m_seen.contains(item.serial()); }
    std::size_t seenCount() const { return m_seen.size(); }
    double lastTime() const { return m_lastTime; }
    std::size_t nextIndex() const { return m_nextIndex; }
    std::optional<double> lastPosition() const { return m_lastPosition; }

private:
    struct Pending {
        DanmakuItem item;
        // Trial placement at the geometry of m_trialGeometry; recomputed when that changes.
        danmakudetail::Motion trial;
    };
    struct Geometry {
        double canvasWidth;
        double fontScale;
        double speedFactor;
        bool operator==(const Geometry &) const = default;
    };

    void takeDueRows(
        std::span<const DanmakuItem> rows, bool afterSeek, double now, const Geometry &geometry);
    void placePending(int laneCount, double now);
    void removeOffScreen(double now);
    void noteShown(const danmakudetail::Motion &motion);

    std::vector<ActiveDanmaku> m_active;
    std::vector<Pending> m_pending;
    DanmakuSeenSet m_seen;
    double m_lastTime = -0.001;
    std::size_t m_nextIndex = 0;
    std::optional<double> m_lastPosition;

    Geometry m_trialGeometry { kDanmakuDefaultCanvasWidth, kDanmakuDefaultFontScale,
        kDanmakuDefaultSpeedFactor };
    // No shown comment can be off screen before this clock value, so most frames skip the
    // off-screen pass. Conservative: the exact test still decides.
    double m_offScreenCheckFrom = std::numeric_limits<double>::infinity();
};
