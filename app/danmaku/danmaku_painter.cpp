/*
 * Turns one frame's comments into positioned text images. A caller compares a new painter with the
 * last through shouldRepaint(); paint() then has place() work out the geometry from the frame's
 * clock, the settings and the canvas size, and fetches an image for each placement. Placements
 * point into the frame's own list, so they hold good only while that list stays unchanged.
 */
#include "danmaku/danmaku_painter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLaneSpacing = 1.6;
constexpr double kScrollTop = 12;
constexpr double kFixedTop = 8;
constexpr double kBottomMargin = 12;
constexpr double kFixedMinX = 8;
constexpr double kEdgeY = 2;
constexpr double kBelowText = 4;

// Scales the top byte and keeps the lower 24 bits: alpha 255 at opacity 0.5 gives 127.5, rounded
// to 128. The cap stops a larger result from losing bits in the shift.
DanmakuArgb withOpacity(DanmakuArgb color, double opacity)
{
    const auto alpha = DanmakuArgb(std::lround(double(color >> 24) * opacity));
    return (std::min<DanmakuArgb>(alpha, 255) << 24) | (color & 0x00FFFFFFu);
}

} // namespace

DanmakuPainter::DanmakuPainter() : DanmakuPainter(DanmakuFrame::empty(), 1, 1, 0.5, 1) { }

DanmakuPainter::DanmakuPainter(
    const DanmakuFrame &frame, double opacity, double fontScale, double displayArea, int laneCount)
    : m_frame(frame), m_count(frame.items().size()), m_opacity(opacity), m_fontScale(fontScale),
      m_displayArea(displayArea), m_laneCount(laneCount)
{
}

bool DanmakuPainter::shouldRepaint(const DanmakuPainter &old) const
{
    return position() != old.position() || m_opacity != old.m_opacity
        || m_fontScale != old.m_fontScale || m_displayArea != old.m_displayArea
        || m_laneCount != old.m_laneCount || !m_frame.refersTo(old.m_frame.items())
        || m_count != old.m_count;
}

void DanmakuPainter::place(double width, double height, std::vector<DanmakuPlacement> &out) const
{
    out.clear();
    const std::vector<ActiveDanmaku> &items = m_frame.items();
    // The negated tests refuse a NaN size along with zero and negative ones.
    if (!(width > 0) || !(height > 0) || items.empty())
        return;
    const double now = m_frame.position();
    const double opacity = danmakuClamp(m_opacity, 0.2, 1.0);
    const double scale = danmakuClamp(m_fontScale, 0.6, 2.0);
    const double fontSize = danmakuClamp(scale * kDanmakuBaseFontSize, 12, 56);
    const double laneHeight = m_fontScale * kDanmakuBaseFontSize * kLaneSpacing;
    const int lanes = std::max(m_laneCount, 1);
    const double lowest = std::max(height - fontSize - kBelowText, kEdgeY);

    for (const ActiveDanmaku &comment : items) {
        if (comment.isOffScreen(now))
            continue;
        const double flight = comment.flightSeconds();
        // Runs from 0 at the start time to 1 at the end of the flight; a zero flight counts as
        // finished, which avoids dividing by zero.
        const double progress = flight > 0 ? (now - comment.startTime()) / flight : 1;
        const double w = comment.textWidth();
        double x;
        if (comment.isScroll()) {
            const double entry = comment.canvasWidth() + kDanmakuEntryMargin;
            // The left edge goes from `entry` at progress 0 to -w at 1, where the text has just
            // left the canvas.
            x = entry - progress * (w + entry);
        } else {
            x = std::max((width - w) / 2, kFixedMinX);
        }
        // The second modulo brings negative lanes into range: with 4 lanes, -1 becomes 3 and 5
        // becomes 1.
        const int lane = ((comment.lane() % lanes) + lanes) % lanes;
        double y;
        if (comment.item().isBottomMode())
            y = height - kBottomMargin - (lane + 1) * laneHeight;
        else if (comment.item().isTopMode())
            y = lane * laneHeight + kFixedTop;
        else
            y = lane * laneHeight + kScrollTop;
        if (x > width || x + w < 0)
            continue;
        y = std::max(kEdgeY, std::min(y, lowest));
        out.push_back(
            { &comment, x, y, w, fontSize, withOpacity(comment.item().color(), opacity) });
    }
}

void DanmakuPainter::paint(
    double width, double height, std::vector<DanmakuDrawn> &out, DanmakuTextCache &cache) const
{
    out.clear();
    // Kept between calls to reuse its capacity; place() empties it first.
    thread_local std::vector<DanmakuPlacement> placements;
    place(width, height, placements);
    out.reserve(placements.size());
    for (const DanmakuPlacement &p : placements) {
        DanmakuTextImagePtr image = cache.painterFor(p.comment->item().text(), p.color, p.fontSize);
        // Copied out now because the push below moves the image pointer away before the
        // coordinates are computed.
        const QPointF origin = image->origin;
        out.push_back({ std::move(image), p.x - origin.x(), p.y - origin.y() });
    }
}
