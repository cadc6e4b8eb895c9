/*
 * Builds comments, runs single frames and looks up the outcome for the timeline tests. Rows go
 * through frame, which advances the timeline; isShown and isPending then search its active and
 * waiting lists.
 */
#pragma once

#include "danmaku/danmaku_timeline.h"

#include <string>
#include <vector>

namespace dmtest {

inline DanmakuItem scroll(double time, std::string text = "abc")
{
    return DanmakuItem(time, "scroll", 0xFFFFFFFF, std::move(text));
}
inline DanmakuItem top(double time, std::string text = "abc")
{
    return DanmakuItem(time, "top", 0xFFFFFFFF, std::move(text));
}
inline DanmakuItem item(double time, std::string mode, std::string text = "abc")
{
    return DanmakuItem(time, std::move(mode), 0xFFFFFFFF, std::move(text));
}

// One frame at the default geometry, the position following the clock.
inline const std::vector<ActiveDanmaku> &frame(
    DanmakuTimeline &timeline, const std::vector<DanmakuItem> &rows, double now, int lanes = 4)
{
    // The same value is clock and position, so a step of over 3 s forward or 0.35 s back between
    // frames acts as a seek.
    return timeline.advance(rows, lanes, 1280, 1, now, now, 1);
}

inline const ActiveDanmaku *find(const std::vector<ActiveDanmaku> &active, const DanmakuItem &item)
{
    // A copy of an item equals it, but two items built from the same arguments do not, so look up
    // the item that was given to frame.
    for (const ActiveDanmaku &shown : active) {
        if (shown.item() == item)
            return &shown;
    }
    return nullptr;
}

inline bool isShown(const DanmakuTimeline &timeline, const DanmakuItem &item)
{
    return find(timeline.active(), item) != nullptr;
}

inline bool isPending(const DanmakuTimeline &timeline, const DanmakuItem &item)
{
    for (const DanmakuItem &waiting : timeline.pendingItems()) {
        if (waiting == item)
            return true;
    }
    return false;
}

} // namespace dmtest
