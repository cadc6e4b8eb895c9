#pragma once

// Where each placed comment is drawn on a frame. One painter per published frame (and per change
// of the overlay's settings): it takes the frame's comments and clock and the overlay's opacity,
// font scale, display area and lane count, and gives every comment that shows its top-left
// corner, font size and colour, then its cached text image.
//
// Geometry: lanes are font size setting x 1.6 apart (from the unclamped scale); scrolling
// comments start 12 px down, top comments 8 px, bottom comments stack upwards from 12 px above
// the lower edge. A lane index past the current lane count wraps (the display area shrank after
// the comment was placed). A scrolling comment moves over the canvas width it was placed with;
// a fixed one is centred on the painted width, but never left of x 8. Horizontal extents come
// from the engine's width estimate, not from the laid-out text.

#include "danmaku/danmaku_frame.h"
#include "danmaku/danmaku_text_cache.h"

#include <cstddef>
#include <vector>

struct DanmakuPlacement {
    const ActiveDanmaku *comment;
    // The text's top-left corner.
    double x;
    double y;
    // The estimated width the position was computed with.
    double width;
    double fontSize;
    // The comment's colour with the opacity folded into its alpha.
    DanmakuArgb color;
};

struct DanmakuDrawn {
    DanmakuTextImagePtr image;
    // Where the image's top-left corner goes (the text's corner minus the shadows' margin).
    double x;
    double y;
};

class DanmakuPainter {
public:
    // Draws nothing.
    DanmakuPainter();
    DanmakuPainter(const DanmakuFrame &frame, double opacity, double fontScale, double displayArea,
        int laneCount);

    const DanmakuFrame &frame() const { return m_frame; }
    double position() const { return m_frame.position(); }
    double opacity() const { return m_opacity; }
    double fontScale() const { return m_fontScale; }
    double displayArea() const { return m_displayArea; }
    int laneCount() const { return m_laneCount; }

    // Whether this painter draws differently from `old`: a new clock value or setting. A frame
    // of another list, or of the same list holding another number of comments (the viewer's own
    // comment added while the clock stands still), counts too; the comments themselves are not
    // compared.
    bool shouldRepaint(const DanmakuPainter &old) const;

    // The comments that show on a canvas of this size, in list order. Touches no cache.
    void place(double width, double height, std::vector<DanmakuPlacement> &out) const;

    // The placement with each comment's text image from `cache`.
    void paint(double width, double height, std::vector<DanmakuDrawn> &out,
        DanmakuTextCache &cache = DanmakuTextCache::shared()) const;

private:
    DanmakuFrame m_frame;
    // The list's length when the frame was taken: the list itself changes in place later.
    std::size_t m_count;
    double m_opacity;
    double m_fontScale;
    double m_displayArea;
    int m_laneCount;
};
