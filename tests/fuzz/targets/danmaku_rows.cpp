// Danmaku rows through the player's readers and the scheduler. The input is what the two
// sources send: the comment endpoint's list of row maps ({"time", "mode", "color", "content"})
// or the external feed's whole answer, whose "danmuku" holds row lists ([time, mode, colour, _,
// text, ...]). The readers' comments, sorted by time, are what the timeline is handed. The
// feed's address template is read from the same bytes.
#include "fuzz_target.h"

#include "core/json.h"
#include "danmaku/danmaku_feed.h"
#include "danmaku/danmaku_timeline.h"

#include <cmath>

namespace {

std::vector<DanmakuItem> rowsOf(const QByteArray &bytes)
{
    const Json value = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (value.is_object())
        return danmakuItemsFromRows(danmakuFeedRows(bytes));
    return danmakuItemsFromRows(value);
}

} // namespace

YARLO_FUZZ_TARGET(danmaku_rows)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<DanmakuItem> rows = rowsOf(bytes);
    for (std::size_t i = 1; i < rows.size(); ++i)
        YARLO_FUZZ_CHECK(rows[i - 1].time() <= rows[i].time());
    // The address: never anything but http(s).
    const QString text = QString::fromUtf8(bytes);
    const QString address
        = danmakuFeedAddress(text.left(text.size() / 2), text.mid(text.size() / 2));
    YARLO_FUZZ_CHECK(address.isEmpty()
        || address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));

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
