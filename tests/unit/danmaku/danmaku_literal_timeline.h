#pragma once

// A deliberately plain scheduler, written step by step from the rules the engine follows and with
// none of its shortcuts: lanes are tried one after the other, the seen set is an ordinary set,
// every row in the look-back window is looked at, every frame runs the off-screen pass, and all
// geometry is recomputed from the comment's text whenever it is needed. The differential test
// runs it next to DanmakuTimeline; any shortcut that changes what a viewer sees shows up there.
//
// It reads only time, mode, text and identity of a DanmakuItem, and it counts code points and
// trims white space itself. It understands valid UTF-8 and the white space the test feeds use.

#include "danmaku/danmaku_item.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace literal {

inline double clamp(double x, double lo, double hi)
{
    return std::min(std::max(x, lo), hi);
}

inline std::vector<char32_t> decode(const std::string &utf8)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

inline int codePoints(const std::string &text)
{
    return static_cast<int>(decode(text).size());
}

inline bool isSpace(char32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0xA0 || cp == 0x3000;
}

inline bool trimmedIsEmpty(const std::string &text)
{
    const std::vector<char32_t> cps = decode(text);
    return std::all_of(cps.begin(), cps.end(), isSpace);
}

inline bool isScroll(const std::string &mode)
{
    std::string lower = mode;
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower != "top" && lower != "bottom" && lower != "fixed";
}

inline double textWidth(const std::string &text, double fontSize)
{
    return clamp(codePoints(text) * fontSize * 1.02 + 28, 120, 1400);
}

inline double duration(const std::string &text, double speedFactor)
{
    const double base = clamp(6.8 + 0.045 * codePoints(text), 6.8, 9.0);
    const double speed = clamp(speedFactor, 0.5, 8.0);
    return clamp(base / speed, 1.2, 12.0);
}

inline double flightSeconds(const DanmakuItem &item, double speedFactor)
{
    if (isScroll(item.mode()))
        return duration(item.text(), speedFactor);
    return clamp(3.4 / clamp(speedFactor, 0.5, 8.0), 1.2, 5.0);
}

inline double progressAt(const DanmakuItem &item, double now, double speedFactor)
{
    const double flight = flightSeconds(item, speedFactor);
    return flight > 0 ? (now - item.time()) / flight : 1;
}

inline std::size_t lowerBoundBySecond(const std::vector<DanmakuItem> &rows, double second)
{
    std::size_t i = 0;
    while (i < rows.size() && rows[i].time() < second)
        ++i;
    return i;
}

struct Active {
    DanmakuItem item;
    int lane;
    double startTime;
    double flightSeconds;
    double canvasWidth;
    double fontScale;

    static Active create(const DanmakuItem &item, int lane, double canvasWidth, double fontScale,
        double speedFactor, double startTime)
    {
        const double speed = clamp(speedFactor, 0.5, 8.0);
        return Active { item, lane, startTime, literal::flightSeconds(item, speed),
            clamp(canvasWidth, 240, 3840), clamp(fontScale, 0.6, 2.0) };
    }

    double effectiveFontSize() const { return clamp(fontScale * 20, 12, 56); }
    double textWidth() const { return literal::textWidth(item.text(), effectiveFontSize()); }
    double totalTravel() const { return canvasWidth + 40 + textWidth(); }
    bool isScroll() const { return literal::isScroll(item.mode()); }

    double travelDistance(double now) const
    {
        if (flightSeconds <= 0)
            return 0;
        return (now - startTime) / flightSeconds * totalTravel();
    }
    double left(double now) const { return canvasWidth + 40 - travelDistance(now); }
    double right(double now) const { return left(now) + textWidth(); }
    bool blocksLane(double now) const
    {
        if (isScroll())
            return travelDistance(now) < textWidth();
        return now - startTime < flightSeconds;
    }
    bool overlapsAt(const Active &other, double now) const
    {
        if (isScroll() && other.isScroll())
            return left(now) < other.right(now) && other.left(now) < right(now);
        if (isScroll() != other.isScroll())
            return false;
        return now - startTime < flightSeconds && now - other.startTime < other.flightSeconds;
    }
    bool isOffScreen(double now) const
    {
        if (isScroll())
            return canvasWidth + 40 - travelDistance(now) + textWidth() <= 0;
        return now - startTime >= flightSeconds;
    }
};

inline std::optional<Active> schedule(const DanmakuItem &item, double canvasWidth = 1280,
    double fontScale = 1, int lane = 0, double speedFactor = 1)
{
    if (trimmedIsEmpty(item.text()))
        return std::nullopt;
    return Active::create(item, lane, canvasWidth, fontScale, speedFactor, item.time());
}

inline bool canEnter(const DanmakuItem &item, bool afterSeek, double now, double canvasWidth,
    double fontScale, double speedFactor)
{
    const double p = progressAt(item, now, speedFactor);
    if (afterSeek)
        return p < 0.55;
    if (!isScroll(item.mode()))
        return p < 0.3;
    if (p <= 0)
        return true;
    const Active trial = *schedule(item, canvasWidth, fontScale, 0, speedFactor);
    return trial.left(now) >= trial.canvasWidth;
}

inline int findOpenLane(const std::vector<Active> &active, int laneCount, const DanmakuItem &item,
    double now, double canvasWidth, double fontScale, double speedFactor)
{
    const Active trial = *schedule(item, canvasWidth, fontScale, 0, speedFactor);
    for (int lane = 0; lane < laneCount; ++lane) {
        bool open = true;
        for (const Active &shown : active) {
            if (shown.lane == lane && (shown.blocksLane(now) || trial.overlapsAt(shown, now)))
                open = false;
        }
        if (open)
            return lane;
    }
    return -1;
}

class Timeline {
public:
    std::vector<Active> active;
    std::deque<DanmakuItem> pending;
    std::set<std::uint64_t> seen; // identities
    double lastTime = -0.001;
    std::size_t nextIndex = 0;
    std::optional<double> lastPosition;

    // What happened so far, so a test can tell that its feed reached each rule.
    struct Counts {
        int dropped = 0;
        int placed = 0;
    } counts;
    // The copies insertNow made: new comments, so the engine's copies have other identities.
    std::set<std::uint64_t> ownCopies;

    const std::vector<Active> &advance(const std::vector<DanmakuItem> &rows, int laneCount,
        double canvasWidth, double fontScale, double now, double position, double speedFactor)
    {
        // 1. Seek test.
        const bool afterSeek
            = lastPosition && (*lastPosition > position + 0.35 || position - *lastPosition > 3);

        // 2. Start over after a seek; otherwise bring a stale cursor into the look-back window.
        if (afterSeek) {
            active.clear();
            pending.clear();
            seen.clear();
            lastTime = now - 0.001;
            nextIndex = lowerBoundBySecond(rows, lastTime - 12);
        } else if (nextIndex >= rows.size() || rows[nextIndex].time() < now - 12) {
            nextIndex = lowerBoundBySecond(rows, now - 12);
        }

        // 3. Take due rows.
        if (now >= lastTime) {
            while (nextIndex < rows.size()) {
                const DanmakuItem &item = rows[nextIndex];
                if (item.time() > now + 0.08)
                    break;
                ++nextIndex;
                if (!trimmedIsEmpty(item.text()) && !seen.count(item.serial())
                    && canEnter(item, afterSeek, now, canvasWidth, fontScale, speedFactor)) {
                    seen.insert(item.serial());
                    pending.push_back(item);
                }
            }
            lastTime = std::max(lastTime, now);
        }

        // 4. Drop the waiting comments that can no longer enter.
        std::deque<DanmakuItem> kept;
        for (const DanmakuItem &item : pending) {
            if (canEnter(item, afterSeek, now, canvasWidth, fontScale, speedFactor))
                kept.push_back(item);
            else
                ++counts.dropped;
        }
        pending = kept;

        // 5. Place, oldest first, until one finds no lane.
        while (!pending.empty()) {
            const DanmakuItem item = pending.front();
            const int lane = findOpenLane(
                active, std::max(laneCount, 1), item, now, canvasWidth, fontScale, speedFactor);
            if (lane == -1)
                break;
            pending.pop_front();
            const Active placed
                = Active::create(item, lane, canvasWidth, fontScale, speedFactor, item.time());
            const bool visible = placed.isScroll() ? placed.right(now) > 0
                                                   : now - placed.startTime < placed.flightSeconds;
            ++counts.placed;
            if (visible)
                active.push_back(placed);
        }

        // 6. Remove what has left the screen.
        std::vector<Active> staying;
        for (const Active &shown : active) {
            if (!shown.isOffScreen(now))
                staying.push_back(shown);
        }
        active = staying;

        // 7.
        lastPosition = position;
        return active;
    }

    void insertNow(const DanmakuItem &item, double now)
    {
        seen.insert(item.serial());
        const DanmakuItem copy(now, item.mode(), item.color(), item.text());
        ownCopies.insert(copy.serial());
        if (const auto shown = schedule(copy, 1280, 1, 0, 1))
            active.push_back(*shown);
    }

    void reset()
    {
        active.clear();
        pending.clear();
        seen.clear();
        lastTime = -0.001;
        nextIndex = 0;
        lastPosition.reset();
    }

    // Danmaku switched off.
    void clearShown()
    {
        active.clear();
        pending.clear();
    }
};

} // namespace literal
