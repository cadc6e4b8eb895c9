#include "danmaku/danmaku_text_cache.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The two shadows' blur radii, as a radius in the sense of CSS and Flutter shadows (the blur's
// standard deviation is radius x 0.57735 + 0.5).
constexpr std::array<double, 2> kShadowRadii = { 3, 5 };

double sigmaOf(double radius)
{
    return radius * 0.57735 + 0.5;
}

// The text up to its first line break: a comment is one line.
QString firstLine(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) {
            text.truncate(i);
            break;
        }
    }
    return text;
}

// Three box blurs in a row come within a few per cent of a Gaussian of this deviation; each box
// is a running sum, so the cost does not grow with the radius.
std::array<int, 3> boxRadii(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> radii {};
    for (int i = 0; i < 3; ++i)
        radii[std::size_t(i)] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass along rows (stride 1) or columns (stride = width), from `in` into `out`; values
// outside the image count as 0.
void boxPass(const std::vector<float> &in, std::vector<float> &out, int width, int height,
    int radius, bool alongRows)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int step = alongRows ? 1 : width;
    const float scale = 1.0f / float(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        const int base = alongRows ? line * width : line;
        float sum = 0;
        for (int k = 0; k <= std::min(radius, length - 1); ++k)
            sum += in[std::size_t(base + k * step)];
        for (int i = 0; i < length; ++i) {
            out[std::size_t(base + i * step)] = sum * scale;
            const int enter = i + radius + 1;
            const int leave = i - radius;
            if (enter < length)
                sum += in[std::size_t(base + enter * step)];
            if (leave >= 0)
                sum -= in[std::size_t(base + leave * step)];
        }
    }
}

std::vector<float> blurred(const std::vector<float> &coverage, int width, int height, double sigma)
{
    std::vector<float> a = coverage;
    std::vector<float> b(a.size());
    for (int radius : boxRadii(sigma)) {
        if (radius <= 0)
            continue;
        boxPass(a, b, width, height, radius, true);
        boxPass(b, a, width, height, radius, false);
    }
    return a;
}

} // namespace

QSizeF DanmakuTextImage::logicalSize() const
{
    const double ratio = image.devicePixelRatio();
    return QSizeF(image.width() / ratio, image.height() / ratio);
}

DanmakuTextImage renderDanmakuText(
    std::string_view utf8, DanmakuArgb color, double fontSize, double pixelRatio)
{
    const double ratio = pixelRatio > 0 ? pixelRatio : 1;
    const QString text = firstLine(utf8);

    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    font.setWeight(QFont::Bold);
    font.setKerning(true);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(std::max(0.0, metrics.horizontalAdvance(text)), metrics.height());

    // Room for the wider shadow's spread on every side (three deviations: under 1 % is left).
    const double pad = std::ceil(3 * sigmaOf(kShadowRadii.back()));
    const int width = std::max(1, int(std::ceil((textSize.width() + 2 * pad) * ratio)));
    const int height = std::max(1, int(std::ceil((textSize.height() + 2 * pad) * ratio)));

    // The glyphs' coverage, once.
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(ratio, ratio);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.drawText(QPointF(pad, pad + metrics.ascent()), text);
    }
    std::vector<float> coverage(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x)
            coverage[std::size_t(y) * std::size_t(width) + std::size_t(x)]
                = float(qAlpha(row[x])) / 255.0f;
    }
    std::vector<std::vector<float>> shadows;
    for (double radius : kShadowRadii)
        shadows.push_back(blurred(coverage, width, height, sigmaOf(radius) * ratio));

    // Shadows first, in order, then the text over them, all opaque; the whole is then faded by
    // the colour's alpha, so a translucent comment is translucent as one piece (faded one by
    // one, the text over its own shadows would come out far more opaque than asked).
    const float alpha = float(qAlpha(color)) / 255.0f;
    const float red = float(qRed(color)) / 255.0f;
    const float green = float(qGreen(color)) / 255.0f;
    const float blue = float(qBlue(color)) / 255.0f;
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    int left = width;
    int top = height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            float under = 0;
            for (const std::vector<float> &shadow : shadows) {
                const float a = std::clamp(shadow[i], 0.0f, 1.0f);
                under = a + under * (1 - a);
            }
            const float glyph = coverage[i];
            const float a = (glyph + under * (1 - glyph)) * alpha;
            const int a8 = int(std::lround(a * 255));
            if (a8 <= 0) {
                row[x] = 0;
                continue;
            }
            const auto channel = [&](float c) { return int(std::lround(c * glyph * alpha * 255)); };
            row[x] = qRgba(std::min(channel(red), a8), std::min(channel(green), a8),
                std::min(channel(blue), a8), a8);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }

    DanmakuTextImage result;
    result.textSize = textSize;
    if (right < 0) {
        // Nothing visible (a text of spaces): one clear pixel where the text would be.
        result.image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        result.image.fill(Qt::transparent);
        result.image.setDevicePixelRatio(ratio);
        result.origin = QPointF(0, 0);
        return result;
    }
    // What the shadows' far tails leave is nothing at all: drawn, it would only cost.
    result.image = out.copy(left, top, right - left + 1, bottom - top + 1);
    result.image.setDevicePixelRatio(ratio);
    result.origin = QPointF((pad * ratio - left) / ratio, (pad * ratio - top) / ratio);
    return result;
}

// --- the cache ---

std::size_t DanmakuTextCache::Hash::operator()(const KeyView &key) const
{
    std::size_t h = std::hash<std::string_view>()(key.text);
    h ^= std::size_t(key.size100) * 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h ^= std::size_t(key.color) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
    return h;
}

DanmakuTextCache::DanmakuTextCache(double pixelRatio) : m_pixelRatio(pixelRatio) { }

DanmakuTextCache &DanmakuTextCache::shared()
{
    // Never destroyed: windows may still show its images while statics unwind.
    static DanmakuTextCache *cache = new DanmakuTextCache();
    return *cache;
}

double DanmakuTextCache::pixelRatio() const
{
    if (m_pixelRatio > 0)
        return m_pixelRatio;
    double ratio = 1;
    if (qGuiApp) {
        for (const QScreen *screen : QGuiApplication::screens())
            ratio = std::max(ratio, screen->devicePixelRatio());
    }
    return ratio;
}

DanmakuTextImagePtr DanmakuTextCache::painterFor(
    std::string_view text, DanmakuArgb color, double fontSize)
{
    const KeyView key { text, int(std::lround(fontSize * 100)), color };
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        ++m_hits;
        return found->second;
    }
    ++m_misses;
    if (m_entries.size() >= kCapacity) {
        m_entries.clear();
        ++m_clears;
    }
    auto image = std::make_shared<const DanmakuTextImage>(
        renderDanmakuText(text, color, fontSize, pixelRatio()));
    m_entries.emplace(Key { std::string(text), key.size100, color }, image);
    return image;
}

DanmakuTextImagePtr painterFor(std::string_view text, DanmakuArgb color, double fontSize)
{
    return DanmakuTextCache::shared().painterFor(text, color, fontSize);
}
