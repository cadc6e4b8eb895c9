#pragma once

// The comments' text, rendered. A text in its colour and size is laid out and rasterised once,
// bold with two soft black shadows around it, into an image; the overlay then shows that image
// wherever the comment stands on each frame, so a frame costs positions, not text layout.
//
// One cache for the whole process, made on first use and kept until the process ends, keyed by
// (text, font size x 100 rounded, colour as ARGB). Opacity is folded into the colour, so changing
// it brings new keys; the cache is not trimmed but emptied as a whole once it holds 512 images
// and another one is needed. Images are shared: emptying the cache never takes an image from a
// window that still shows it. UI thread only.

#include "danmaku/danmaku_item.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct DanmakuTextImage {
    // Premultiplied ARGB at the display's pixel ratio (the image's devicePixelRatio).
    QImage image;
    // Where the text's top-left corner lies inside the image, in logical pixels; the shadows
    // spread above and to the left of it.
    QPointF origin;
    // The laid-out line itself, in logical pixels.
    QSizeF textSize;

    // The image's size in logical pixels.
    QSizeF logicalSize() const;
};

using DanmakuTextImagePtr = std::shared_ptr<const DanmakuTextImage>;

// Lays out and rasterises one comment text (UTF-8; only its first line shows) at `fontSize`
// logical pixels for a display of `pixelRatio`.
DanmakuTextImage renderDanmakuText(
    std::string_view text, DanmakuArgb color, double fontSize, double pixelRatio);

class DanmakuTextCache {
public:
    static constexpr std::size_t kCapacity = 512;

    // `pixelRatio` 0: the application's (the largest of its screens).
    explicit DanmakuTextCache(double pixelRatio = 0);

    // The process's cache.
    static DanmakuTextCache &shared();

    // The cached image of the text in this colour and size, rendered and stored on a miss.
    DanmakuTextImagePtr painterFor(std::string_view text, DanmakuArgb color, double fontSize);

    std::size_t size() const { return m_entries.size(); }
    std::uint64_t hits() const { return m_hits; }
    std::uint64_t misses() const { return m_misses; }
    std::uint64_t clears() const { return m_clears; }

private:
    struct Key {
        std::string text;
        int size100;
        DanmakuArgb color;
        bool operator==(const Key &) const = default;
    };
    struct KeyView {
        std::string_view text;
        int size100;
        DanmakuArgb color;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const Key &key) const
        {
            return (*this)(KeyView { key.text, key.size100, key.color });
        }
        std::size_t operator()(const KeyView &key) const;
    };
    struct Equal {
        using is_transparent = void;
        static KeyView view(const Key &key) { return { key.text, key.size100, key.color }; }
        static KeyView view(const KeyView &key) { return key; }
        template <typename A, typename B> bool operator()(const A &a, const B &b) const
        {
            const KeyView x = view(a);
            const KeyView y = view(b);
            return x.size100 == y.size100 && x.color == y.color && x.text == y.text;
        }
    };

    double pixelRatio() const;

    double m_pixelRatio;
    std::unordered_map<Key, DanmakuTextImagePtr, Hash, Equal> m_entries;
    std::uint64_t m_hits = 0;
    std::uint64_t m_misses = 0;
    std::uint64_t m_clears = 0;
};

// The process cache's painterFor.
DanmakuTextImagePtr painterFor(std::string_view text, DanmakuArgb color, double fontSize);
