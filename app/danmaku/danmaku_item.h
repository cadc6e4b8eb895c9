#pragma once

// One viewer comment as the danmaku engine sees it. Plain C++ (no Qt), so the scheduler can be
// built, tested and measured without a toolkit.
//
// A DanmakuItem is a handle on an immutable comment. Copying the handle copies the comment's
// identity, not its fields: a copied row list (the player rebuilds its list when the viewer sends
// a comment) still holds the very same comments, and the timeline's "already taken" set still
// recognises them. Two separately constructed items are two comments even when every field is
// equal.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Colour with alpha as a 32-bit ARGB value (alpha in the top byte), the same layout as QRgb, so
// the overlay turns it into a QColor with QColor::fromRgba.
using DanmakuArgb = std::uint32_t;

class DanmakuItem {
public:
    // `text` is UTF-8; `mode` is the display mode ("scroll", "top", "bottom"; the engine
    // lower-cases it and treats anything but "top", "bottom" and "fixed" as scrolling).
    DanmakuItem(double time, std::string mode, DanmakuArgb color, std::string text);

    double time() const { return m_time; }
    const std::string &mode() const { return m_data->mode; }
    DanmakuArgb color() const { return m_data->color; }
    const std::string &text() const { return m_data->text; }

    // Derived once at construction; the scheduler reads them every frame.
    int codePoints() const { return m_codePoints; }
    bool isScroll() const { return m_flags & kScroll; }
    // True when the text is empty or white space only (Unicode white space, the ideographic space
    // and the byte order mark included): such a comment is never queued or shown.
    bool isBlank() const { return m_flags & kBlank; }
    // The lower-cased mode is "top" / "bottom": where the painter stacks a fixed comment.
    bool isTopMode() const { return m_flags & kTop; }
    bool isBottomMode() const { return m_flags & kBottom; }

    // Identity: unique per constructed comment, shared by copies of the handle.
    std::uint64_t serial() const { return m_serial; }
    friend bool operator==(const DanmakuItem &a, const DanmakuItem &b)
    {
        return a.m_serial == b.m_serial;
    }

    // A new comment (new identity) with the same mode, colour and text, due at `time`.
    DanmakuItem withTime(double time) const;

private:
    enum Flag : std::uint8_t { kBlank = 1, kScroll = 2, kTop = 4, kBottom = 8 };
    struct Data {
        DanmakuArgb color;
        std::string mode;
        std::string text;
    };
    DanmakuItem(double time, std::shared_ptr<const Data> data);

    // What the scheduler reads on every row it passes is kept in the handle itself, so walking
    // the row list never leaves the list's own memory; the texts are shared.
    double m_time;
    std::uint64_t m_serial;
    int m_codePoints;
    std::uint8_t m_flags;
    std::shared_ptr<const Data> m_data;
};

// Number of Unicode code points in UTF-8 text; each byte of a malformed sequence counts as one
// (as it would once replaced by U+FFFD).
int danmakuCodePoints(std::string_view utf8);

// True when the text has no code point outside Unicode white space (and U+FEFF).
bool danmakuIsBlank(std::string_view utf8);

// Mode test: lower-cased, "top", "bottom" and "fixed" stand still; every other value, the empty
// one included, scrolls.
bool danmakuIsScroll(std::string_view mode);
