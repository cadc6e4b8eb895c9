// Danmaku rows through the scheduler. The input is what the two sources send: the comment
// endpoint's list of row maps ({"time", "mode", "color", "content"}) or the external feed's
// object whose "danmuku" holds row lists ([time, mode, colour, _, text, ...]). Rows whose time
// is not a finite number are left out and the rest sorted by time, which is what the timeline
// is handed.
//
// The reading of a row here stands in for the player's own row and colour readers, which are
// still being written: once they exist, rowsOf() calls them instead, and the feed gets a target
// of its own over its whole answer.
#include "fuzz_target.h"

#include "core/json.h"
#include "danmaku/danmaku_timeline.h"

#include <algorithm>
#include <cmath>

namespace {

DanmakuArgb colourOf(const Json &value)
{
    QString text = json::text(value);
    text.remove(u'#');
    bool ok = false;
    const uint parsed = text.trimmed().toUInt(&ok, 16);
    if (!ok)
        return 0xFFFFFFFF;
    return text.trimmed().size() == 6 ? (0xFF000000u | parsed) : parsed;
}

std::vector<DanmakuItem> rowsOf(const Json &value)
{
    std::vector<DanmakuItem> rows;
    const auto add = [&](const Json &time, const Json &mode, const Json &colour, const Json &text) {
        if (!time.is_number())
            return;
        const double seconds = time.get<double>();
        if (std::isfinite(seconds))
            rows.emplace_back(seconds, json::text(mode).toStdString(), colourOf(colour),
                json::text(text).toStdString());
    };
    if (value.is_object() && json::at(value, "danmuku").is_array()) {
        for (const Json &row : value["danmuku"]) {
            if (row.is_array() && row.size() >= 5)
                add(row[0], row[1], row[2], row[4]);
        }
    } else if (value.is_array()) {
        for (const Json &row : value)
            add(json::at(row, "time"), json::at(row, "mode"), json::at(row, "color"),
                json::at(row, "content"));
    }
    std::stable_sort(rows.begin(), rows.end(),
        [](const DanmakuItem &a, const DanmakuItem &b) { return a.time() < b.time(); });
    return rows;
}

} // namespace

YARLO_FUZZ_TARGET(danmaku_rows)
{
    const std::vector<DanmakuItem> rows
        = rowsOf(json::parse(std::string_view(reinterpret_cast<const char *>(data), size)));

    DanmakuTimeline timeline;
    const double last = rows.empty() ? 0 : rows.back().time();
    const double first = rows.empty() ? 0 : rows.front().time();
    // A few frames from the first row to past the last, and one seek back.
    for (int frame = 0; frame <= 8; ++frame) {
        const double now = first + (last - first + 30) * frame / 8;
        if (!std::isfinite(now))
            break;
        const auto &active = timeline.advance(rows, 8, 1280, 1.0, now, now, 1.0);
        YARLO_FUZZ_CHECK(active.size() <= rows.size());
        for (const ActiveDanmaku &a : active)
            YARLO_FUZZ_CHECK(a.lane() >= 0 && a.lane() < 8);
    }
    timeline.advance(rows, 4, 640, 1.5, first, first, 2.0);
}
