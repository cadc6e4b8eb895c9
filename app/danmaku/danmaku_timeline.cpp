#include "danmaku/danmaku_timeline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kMinCanvasWidth = 240;
constexpr double kMaxCanvasWidth = 3840;
constexpr double kMinFontScale = 0.6;
constexpr double kMaxFontScale = 2.0;
constexpr double kMinSpeed = 0.5;
constexpr double kMaxSpeed = 8.0;

double durationForCodePoints(int codePoints, double speedFactor)
{
    const double base = danmakuClamp(6.8 + 0.045 * codePoints, 6.8, 9.0);
    const double speed = danmakuClamp(speedFactor, kMinSpeed, kMaxSpeed);
    return danmakuClamp(base / speed, 1.2, 12.0);
}

double flightFor(const DanmakuItem &item, double speedFactor)
{
    if (item.isScroll())
        return durationForCodePoints(item.codePoints(), speedFactor);
    return danmakuClamp(3.4 / danmakuClamp(speedFactor, kMinSpeed, kMaxSpeed), 1.2, 5.0);
}

// Admission against a trial placement already built for the current geometry; the public
// canEnter builds the trial and comes here, so both give the same answer bit for bit.
bool admits(const danmakudetail::Motion &trial, bool afterSeek, double now)
{
    const double flight = trial.flightSeconds;
    const double progress = flight > 0 ? (now - trial.startTime) / flight : 1;
    if (afterSeek)
        return progress < kDanmakuSeekAdmission;
    if (!trial.scroll)
        return progress < kDanmakuFixedAdmission;
    if (progress <= 0)
        return true;
    return trial.leftAt(now) >= trial.canvasWidth;
}

// How far behind the clock a row may be due and still pass `admits` with this geometry: the
// longest flight at this speed, and for ordinary frames the slowest a scrolling comment can move
// (the narrowest text on this canvas). Anything older is refused anyway, so the row scan jumps
// over it; after a seek that skips most of the 12 s look-back.
double admissionWindow(bool afterSeek, double canvasWidth, double speedFactor)
{
    const double speed = danmakuClamp(speedFactor, kMinSpeed, kMaxSpeed);
    const double longestScroll = danmakuClamp(9.0 / speed, 1.2, 12.0);
    const double longestFixed = danmakuClamp(3.4 / speed, 1.2, 5.0);
    if (afterSeek)
        return kDanmakuSeekAdmission * std::max(longestScroll, longestFixed);
    const double slowestTravel
        = danmakuClamp(canvasWidth, kMinCanvasWidth, kMaxCanvasWidth) + kDanmakuEntryMargin + 120;
    return std::max(
        kDanmakuFixedAdmission * longestFixed, kDanmakuEntryMargin * longestScroll / slowestTravel);
}

// Lowest open lane for a trial placement. One pass over the shown comments marks the refused
// lanes of a block of 64 in a bit mask; that gives the same lane as trying lane after lane, at
// the cost of one pass instead of one per lane. More than 64 lanes take further blocks.
int openLaneFor(std::span<const ActiveDanmaku> active, int laneCount,
    const danmakudetail::Motion &trial, double now)
{
    for (std::int64_t base = 0; base < laneCount; base += 64) {
        const std::int64_t width = std::min<std::int64_t>(64, laneCount - base);
        const std::uint64_t all = width == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
        std::uint64_t refused = 0;
        for (const ActiveDanmaku &shown : active) {
            const std::int64_t slot = std::int64_t(shown.lane()) - base;
            if (slot < 0 || slot >= width)
                continue;
            const std::uint64_t bit = std::uint64_t(1) << slot;
            if (refused & bit)
                continue;
            const danmakudetail::Motion &motion = shown.motion();
            if (motion.blocksLane(now) || trial.overlapsAt(motion, now)) {
                refused |= bit;
                if (refused == all)
                    break;
            }
        }
        if (refused != all)
            return static_cast<int>(base + std::countr_zero(~refused));
    }
    return -1;
}

// The earliest clock value at which the comment could test as off screen, with a margin far
// larger than the rounding of (now - start) / flight x travel, so skipping the exact test before
// it never keeps a comment that the exact test would remove.
double offScreenGuard(const danmakudetail::Motion &motion)
{
    const double margin = 1e-3 + 1e-9 * std::fabs(motion.startTime);
    return motion.startTime + motion.flightSeconds - margin;
}

} // namespace

double danmakuTextWidthForCodePoints(int codePoints, double fontSize)
{
    return danmakuClamp(static_cast<double>(codePoints) * fontSize * 1.02 + 28, 120, 1400);
}

double danmakuTextWidth(std::string_view text, double fontSize)
{
    return danmakuTextWidthForCodePoints(danmakuCodePoints(text), fontSize);
}

double danmakuDuration(std::string_view text, double speedFactor)
{
    return durationForCodePoints(danmakuCodePoints(text), speedFactor);
}

double danmakuFlightSeconds(const DanmakuItem &item, double speedFactor)
{
    return flightFor(item, speedFactor);
}

double danmakuProgressAt(const DanmakuItem &item, double now, double speedFactor)
{
    const double flight = flightFor(item, speedFactor);
    return flight > 0 ? (now - item.time()) / flight : 1;
}

std::size_t lowerBoundBySecond(std::span<const DanmakuItem> rows, double second)
{
    const auto it = std::partition_point(
        rows.begin(), rows.end(), [second](const DanmakuItem &row) { return row.time() < second; });
    return static_cast<std::size_t>(it - rows.begin());
}

int danmakuLaneCountForDisplayArea(double displayArea)
{
    const double lanes = std::round(danmakuClamp(displayArea, 0.25, 1.0) * 8);
    return static_cast<int>(danmakuClamp(lanes, 2, 8));
}

namespace danmakudetail {

Motion makeMotion(const DanmakuItem &item, double canvasWidth, double fontScale, double speedFactor,
    double startTime)
{
    Motion motion;
    motion.startTime = startTime;
    motion.flightSeconds = flightFor(item, danmakuClamp(speedFactor, kMinSpeed, kMaxSpeed));
    motion.canvasWidth = danmakuClamp(canvasWidth, kMinCanvasWidth, kMaxCanvasWidth);
    motion.fontScale = danmakuClamp(fontScale, kMinFontScale, kMaxFontScale);
    motion.effectiveFontSize = danmakuClamp(motion.fontScale * kDanmakuBaseFontSize, 12, 56);
    motion.textWidth = danmakuTextWidthForCodePoints(item.codePoints(), motion.effectiveFontSize);
    motion.totalTravel = motion.canvasWidth + kDanmakuEntryMargin + motion.textWidth;
    motion.scroll = item.isScroll();
    return motion;
}

} // namespace danmakudetail

ActiveDanmaku ActiveDanmaku::create(DanmakuItem item, int lane, double canvasWidth,
    double fontScale, double speedFactor, double startTime)
{
    const auto motion
        = danmakudetail::makeMotion(item, canvasWidth, fontScale, speedFactor, startTime);
    return ActiveDanmaku(std::move(item), lane, motion);
}

std::optional<ActiveDanmaku> DanmakuTimeline::schedule(
    const DanmakuItem &item, double canvasWidth, double fontScale, int lane, double speedFactor)
{
    if (item.isBlank())
        return std::nullopt;
    return ActiveDanmaku::create(item, lane, canvasWidth, fontScale, speedFactor, item.time());
}

bool DanmakuTimeline::canEnter(const DanmakuItem &item, bool afterSeek, double now,
    double canvasWidth, double fontScale, double speedFactor)
{
    const auto trial
        = danmakudetail::makeMotion(item, canvasWidth, fontScale, speedFactor, item.time());
    return admits(trial, afterSeek, now);
}

int DanmakuTimeline::findOpenLane(std::span<const ActiveDanmaku> active, int laneCount,
    const DanmakuItem &item, double now, double canvasWidth, double fontScale, double speedFactor)
{
    const auto trial
        = danmakudetail::makeMotion(item, canvasWidth, fontScale, speedFactor, item.time());
    return openLaneFor(active, laneCount, trial, now);
}

const std::vector<ActiveDanmaku> &DanmakuTimeline::advance(std::span<const DanmakuItem> rows,
    int laneCount, double canvasWidth, double fontScale, double now, double position,
    double speedFactor)
{
    const bool afterSeek = m_lastPosition
        && (*m_lastPosition > position + kDanmakuBackwardJumpSeconds
            || position - *m_lastPosition > kDanmakuForwardJumpSeconds);

    if (afterSeek) {
        m_active.clear();
        m_pending.clear();
        m_seen.clear();
        m_offScreenCheckFrom = std::numeric_limits<double>::infinity();
        m_lastTime = now - 0.001;
        m_nextIndex = lowerBoundBySecond(rows, m_lastTime - kDanmakuLookBackSeconds);
    } else if (m_nextIndex >= rows.size()
        || rows[m_nextIndex].time() < now - kDanmakuLookBackSeconds) {
        m_nextIndex = lowerBoundBySecond(rows, now - kDanmakuLookBackSeconds);
    }

    const Geometry geometry { canvasWidth, fontScale, speedFactor };
    if (!(geometry == m_trialGeometry)) {
        for (Pending &waiting : m_pending) {
            waiting.trial = danmakudetail::makeMotion(
                waiting.item, canvasWidth, fontScale, speedFactor, waiting.item.time());
        }
        m_trialGeometry = geometry;
    }

    // Dropping the waiting comments that can no longer enter before taking new rows gives the
    // same queue as dropping afterwards: a row taken in this call has just passed the same test.
    if (!m_pending.empty()) {
        std::erase_if(m_pending,
            [&](const Pending &waiting) { return !admits(waiting.trial, afterSeek, now); });
    }

    if (now >= m_lastTime) {
        takeDueRows(rows, afterSeek, now, geometry);
        m_lastTime = std::max(m_lastTime, now);
    }

    placePending(std::max(laneCount, 1), now);
    removeOffScreen(now);
    m_lastPosition = position;
    return m_active;
}

void DanmakuTimeline::takeDueRows(
    std::span<const DanmakuItem> rows, bool afterSeek, double now, const Geometry &geometry)
{
    const double horizon = now + kDanmakuLookAheadSeconds;
    const std::size_t count = rows.size();
    // The margin dwarfs any rounding in the admission test, so no row that could enter is
    // skipped.
    const double oldest = now
        - admissionWindow(afterSeek, geometry.canvasWidth, geometry.speedFactor)
        - (1e-3 + 1e-9 * std::fabs(now));
    if (m_nextIndex < count && rows[m_nextIndex].time() < oldest)
        m_nextIndex += lowerBoundBySecond(rows.subspan(m_nextIndex), oldest);
    while (m_nextIndex < count) {
        const DanmakuItem &item = rows[m_nextIndex];
        if (item.time() > horizon)
            break;
        ++m_nextIndex;
        if (item.isBlank() || m_seen.contains(item.serial()))
            continue;
        const auto trial = danmakudetail::makeMotion(
            item, geometry.canvasWidth, geometry.fontScale, geometry.speedFactor, item.time());
        if (!admits(trial, afterSeek, now))
            continue;
        m_seen.insert(item.serial());
        m_pending.push_back(Pending { item, trial });
    }
}

void DanmakuTimeline::placePending(int laneCount, double now)
{
    // Head of line: the oldest waiting comment goes first, and when it finds no lane everything
    // behind it waits too, so comments keep their order on screen.
    std::size_t placed = 0;
    while (placed < m_pending.size()) {
        Pending &head = m_pending[placed];
        const int lane = openLaneFor(m_active, laneCount, head.trial, now);
        if (lane < 0)
            break;
        ++placed;
        if (head.trial.isOffScreen(now))
            continue;
        noteShown(head.trial);
        m_active.push_back(ActiveDanmaku(std::move(head.item), lane, head.trial));
    }
    if (placed > 0)
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(placed));
}

void DanmakuTimeline::removeOffScreen(double now)
{
    if (!(now >= m_offScreenCheckFrom))
        return;
    std::erase_if(m_active, [now](const ActiveDanmaku &shown) { return shown.isOffScreen(now); });
    m_offScreenCheckFrom = std::numeric_limits<double>::infinity();
    for (const ActiveDanmaku &shown : m_active)
        noteShown(shown.motion());
}

void DanmakuTimeline::noteShown(const danmakudetail::Motion &motion)
{
    const double guard = offScreenGuard(motion);
    // A guard that is not a number (a comment due at NaN) never tests as off screen anyway.
    if (guard < m_offScreenCheckFrom)
        m_offScreenCheckFrom = guard;
}

void DanmakuTimeline::insertNow(const DanmakuItem &item, double now)
{
    m_seen.insert(item.serial());
    auto shown = schedule(item.withTime(now));
    if (!shown)
        return;
    noteShown(shown->motion());
    m_active.push_back(std::move(*shown));
}

void DanmakuTimeline::reset()
{
    clearShown();
    m_seen.clear();
    m_lastTime = -0.001;
    m_nextIndex = 0;
    m_lastPosition.reset();
}

void DanmakuTimeline::clearShown()
{
    m_active.clear();
    m_pending.clear();
    m_offScreenCheckFrom = std::numeric_limits<double>::infinity();
}

std::vector<DanmakuItem> DanmakuTimeline::pendingItems() const
{
    std::vector<DanmakuItem> items;
    items.reserve(m_pending.size());
    for (const Pending &waiting : m_pending)
        items.push_back(waiting.item);
    return items;
}
