#include "danmaku/danmaku_item.h"

#include <atomic>

namespace {

std::uint64_t nextSerial()
{
    // Serials only need to be unique; 0 is never handed out (the seen set uses it as "empty").
    static std::atomic<std::uint64_t> counter { 0 };
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Decodes one code point starting at text[i]; a malformed sequence yields one replacement
// character for its first byte, so that garbage in a comment still has a width.
char32_t decodeAt(std::string_view text, std::size_t &i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    }
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

bool isWhiteSpace(char32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680
        || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F
        || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

bool equalsLowerAscii(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

} // namespace

int danmakuCodePoints(std::string_view utf8)
{
    int count = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        decodeAt(utf8, i);
        ++count;
    }
    return count;
}

bool danmakuIsBlank(std::string_view utf8)
{
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (!isWhiteSpace(decodeAt(utf8, i)))
            return false;
    }
    return true;
}

// Only ASCII letters can lower-case into "top", "bottom" or "fixed", so an ASCII comparison
// gives the same answer as full Unicode lower-casing.
bool danmakuIsScroll(std::string_view mode)
{
    return !equalsLowerAscii(mode, "top") && !equalsLowerAscii(mode, "bottom")
        && !equalsLowerAscii(mode, "fixed");
}

DanmakuItem::DanmakuItem(double time, std::string mode, DanmakuArgb color, std::string text)
    : DanmakuItem(
        time, std::make_shared<const Data>(Data { color, std::move(mode), std::move(text) }))
{
}

DanmakuItem::DanmakuItem(double time, std::shared_ptr<const Data> data)
    : m_time(time), m_serial(nextSerial()), m_codePoints(danmakuCodePoints(data->text)), m_flags(0),
      m_data(std::move(data))
{
    const std::string &mode = m_data->mode;
    if (danmakuIsBlank(m_data->text))
        m_flags |= kBlank;
    if (danmakuIsScroll(mode))
        m_flags |= kScroll;
    if (equalsLowerAscii(mode, "top"))
        m_flags |= kTop;
    if (equalsLowerAscii(mode, "bottom"))
        m_flags |= kBottom;
}

DanmakuItem DanmakuItem::withTime(double time) const
{
    // The texts are immutable and shared; only the time and the identity are new.
    return DanmakuItem(time, m_data);
}
