/*
 * Turns comment rows of two shapes into data the player can schedule. An external feed's answer is
 * parsed and its list rows become row maps; row maps, whatever their origin, then become
 * time-sorted items. Both sorting functions take their key from danmakuTimeMs, so maps and items
 * end up in the same order. Input that cannot be read falls back to a default or is dropped.
 */
#include "danmaku/danmaku_feed.h"

#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Times beyond this (some thirty thousand years) are not times; they are held here before any
// conversion to an integer.
constexpr double kLongestMs = 1e15;
// A colour text is a handful of characters; a longer one is not read at all.
constexpr qsizetype kLongestColorText = 64;

// A decimal number as text: optional sign, digits with an optional fraction, an optional
// exponent; white space around it ignored. Nothing else (no "0x", no "inf").
std::optional<double> parseDecimal(const QString &text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty() || bytes.size() > 512)
        return std::nullopt;
    // This filter is what keeps out "inf" and "nan", which from_chars would accept.
    const bool allowed = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    });
    if (!allowed)
        return std::nullopt;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    bool negative = false;
    // from_chars takes no leading plus, so the sign is handled here; the next check refuses a lone
    // sign and a doubled one such as "+-5".
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return std::nullopt;
    // from_chars leaves the value untouched when out of range. Infinity marks the case, and
    // callers test for it with isfinite.
    if (error == std::errc::result_out_of_range)
        value = HUGE_VAL;
    return negative ? -value : value;
}

std::optional<double> decimalOf(const Json &value)
{
    const std::optional<QString> text = json::textForm(value);
    if (!text)
        return std::nullopt;
    return parseDecimal(*text);
}

// The first of the keys whose value is present (not missing, not null).
const Json &firstPresent(const Json &row, std::initializer_list<std::string_view> keys)
{
    // Static because a reference to it is returned and must outlive the call.
    static const Json none;
    for (std::string_view key : keys) {
        const Json &value = json::at(row, key);
        if (!value.is_null())
            return value;
    }
    return none;
}

const Json &element(const Json &list, std::size_t index)
{
    static const Json none;
    return list.is_array() && index < list.size() ? list[index] : none;
}

QString textAt(const Json &list, std::size_t index, const QString &fallback)
{
    // The fallback serves only a row that is too short; an element that is present but null gives
    // an empty text.
    if (!list.is_array() || index >= list.size())
        return fallback;
    return json::text(list[index]);
}

} // namespace

qint64 danmakuTimeMs(const Json &row)
{
    // The first key present decides, even when unreadable: "time" of "abc" with "second" of 5
    // gives 0, not 5000.
    const std::optional<double> seconds
        = decimalOf(firstPresent(row, { "time", "position_seconds", "second" }));
    if (!seconds || !std::isfinite(*seconds))
        return 0;
    // Clamped while still a double, so the rounded result fits the integer. 12.3456 gives 12346
    // and -3 gives 0.
    const double ms = std::clamp(*seconds * 1000, 0.0, kLongestMs);
    return qint64(std::llround(ms));
}

QString danmakuMode(const Json &value)
{
    // Going through the text form makes the number 5 and the text "5" the same mode.
    const QString mode = json::text(value).trimmed().toLower();
    if (mode == u"top" || mode == u"5" || mode == u"fixed-top")
        return QStringLiteral("top");
    if (mode == u"bottom" || mode == u"4" || mode == u"fixed-bottom")
        return QStringLiteral("bottom");
    return QStringLiteral("scroll");
}

DanmakuArgb advDanmakuColor(const QString &text)
{
    constexpr DanmakuArgb kWhite = 0xFFFFFFFFu;
    if (text.size() > kLongestColorText)
        return kWhite;
    QString hex = text;
    // Removing "#" before trimming also clears white space that stood behind it, as in "# FF0000".
    hex.remove(u'#');
    hex = hex.trimmed();
    if (hex.isEmpty())
        return kWhite;
    qsizetype i = 0;
    bool negative = false;
    if (hex[0] == u'+' || hex[0] == u'-') {
        negative = hex[0] == u'-';
        i = 1;
    }
    if (i == hex.size())
        return kWhite;
    std::uint64_t value = 0;
    int significant = 0;
    for (; i < hex.size(); ++i) {
        const char16_t c = hex[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return kWhite;
        // Leading zeros do not count towards the limit of sixteen digits, which is what 64 bits
        // can hold.
        if (significant > 0 || digit != 0)
            ++significant;
        // More than 64 bits: not a number the colour can come from.
        if (significant > 16)
            return kWhite;
        value = (value << 4) | std::uint64_t(digit);
    }
    // Two's complement negation: "-1" becomes all ones, whose low 32 bits are opaque white.
    if (negative)
        value = ~value + 1;
    // "FF0000" gives 0xFFFF0000, opaque red; "80FF0000" takes the other return and keeps its own
    // alpha of 0x80.
    if (hex.size() == 6)
        return 0xFF000000u | DanmakuArgb(value & 0xFFFFFFu);
    return DanmakuArgb(value & 0xFFFFFFFFu);
}

Json advDanmakuFromList(const Json &row)
{
    double time = decimalOf(element(row, 0)).value_or(0);
    if (!std::isfinite(time))
        time = 0;
    // The bound keeps the floor below within a 64-bit integer. Negative times survive here and
    // become 0 only in danmakuTimeMs.
    time = std::clamp(time, -kLongestMs / 1000, kLongestMs / 1000);

    QString size = textAt(row, 7, QStringLiteral("18px"));
    // "18px" becomes "18". The test against 128 is needed because isDigit also accepts digits of
    // other scripts. A remainder that is no number, such as "1.2.3", gives 18.
    size.removeIf([](QChar c) { return !(c.isDigit() && c.unicode() < 128) && c != u'.'; });
    double fontSize = parseDecimal(size).value_or(18);
    if (!std::isfinite(fontSize))
        fontSize = 18;

    Json map = Json::object();
    // A time of 12.7 is stored whole here and as 12 under "position_seconds"; danmakuTimeMs looks
    // at "time" first, so the fraction is kept.
    map["time"] = time;
    map["position_seconds"] = std::int64_t(std::floor(time));
    // The default "right" is none of the names danmakuMode knows, so it ends up as "scroll".
    map["mode"] = textAt(row, 1, QStringLiteral("right")).toStdString();
    map["color"] = textAt(row, 2, QStringLiteral("#ffffff")).toStdString();
    map["content"] = textAt(row, 4, QString()).toStdString();
    map["font_size"] = fontSize;
    return map;
}

QString danmakuFeedAddress(const QString &configured, const QString &sourceUrl)
{
    const QString pattern = configured.trimmed();
    if (pattern.isEmpty() || sourceUrl.isEmpty())
        return QString();
    // As a URI component: everything but letters, digits and - _ . ! ~ * ' ( ) is encoded.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(sourceUrl, "!~*'()"));
    // Encoding turns "a&b" into "a%26b", so separators inside the source address cannot split the
    // feed's own query.
    QString address = pattern;
    if (address.contains(QLatin1String("{url}")))
        address.replace(QLatin1String("{url}"), encoded);
    else
        address += encoded;
    // Checked after the substitution, since the configured text need not be a valid address while
    // it still holds "{url}".
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return QString();
    return address;
}

Json danmakuFeedRows(const QByteArray &answer)
{
    Json rows = Json::array();
    const Json parsed = json::parse(answer);
    if (parsed.is_discarded() || !parsed.is_object())
        return rows;
    // This refers into the parsed value, which must therefore stay alive through the loop.
    const Json &list = json::at(parsed, "danmuku");
    if (!list.is_array())
        return rows;
    for (const Json &row : list) {
        if (!row.is_array())
            continue;
        Json map = advDanmakuFromList(row);
        // Trimming serves only this test; the map keeps the text as it came, and
        // danmakuItemsFromRows trims it later.
        if (json::trimmedText(map["content"]).isEmpty())
            continue;
        rows.push_back(std::move(map));
    }
    return rows;
}

std::vector<DanmakuItem> danmakuItemsFromRows(const Json &rows)
{
    std::vector<DanmakuItem> items;
    if (!rows.is_array())
        return items;
    items.reserve(rows.size());
    for (const Json &row : rows) {
        // "text" is consulted only when "content" is missing or null. An empty "content" drops the
        // row even if "text" has words. A row that is not an object yields no text and is dropped
        // too.
        const QString text = json::text(json::either(row, "content", "text")).trimmed();
        if (text.isEmpty())
            continue;
        const Json &colour = json::at(row, "color");
        const QString colourText
            = colour.is_null() ? QStringLiteral("#FFFFFF") : json::text(colour);
        // Whole milliseconds divided back to seconds, so 12.3456 is due at 12.346.
        items.emplace_back(double(danmakuTimeMs(row)) / 1000,
            danmakuMode(json::either(row, "mode", "position")).toStdString(),
            advDanmakuColor(colourText), text.toStdString());
    }
    // Stable, so comments due at the same time keep their row order.
    std::stable_sort(items.begin(), items.end(),
        [](const DanmakuItem &a, const DanmakuItem &b) { return a.time() < b.time(); });
    return items;
}

void sortDanmakuRows(Json &rows)
{
    if (!rows.is_array())
        return;
    std::vector<std::pair<qint64, Json>> keyed;
    keyed.reserve(rows.size());
    // The move is only a cast until the pair is built, so the time is read from an intact row.
    // Keeping it as a key avoids parsing it again for each comparison.
    for (Json &row : rows)
        keyed.emplace_back(danmakuTimeMs(row), std::move(row));
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Json sorted = Json::array();
    for (auto &entry : keyed)
        sorted.push_back(std::move(entry.second));
    rows = std::move(sorted);
}
