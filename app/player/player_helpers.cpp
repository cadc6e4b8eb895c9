/*
 * Decodes stored JSON into a value of the expected shape and writes durations as clock text.
 * Parsing is split from the shape check, so the text and the UTF-8 overloads follow the same rules
 * and callers can iterate the result without testing it.
 */
#include "player/player_helpers.h"

namespace adv {

namespace {

Json mapOf(const Json &value)
{
    return !value.is_discarded() && value.is_object() ? value : Json::object();
}

Json listOf(const Json &value)
{
    Json list = Json::array();
    // A text that failed to parse arrives as a discarded value and ends as an empty list.
    if (value.is_discarded() || !value.is_array())
        return list;
    for (const Json &element : value) {
        if (element.is_object())
            list.push_back(element);
    }
    return list;
}

} // namespace

Json decodePlayerMap(const std::optional<QString> &text)
{
    return text ? mapOf(json::parse(*text)) : Json::object();
}

Json decodePlayerMap(const std::optional<QByteArray> &utf8)
{
    return utf8 ? mapOf(json::parse(*utf8)) : Json::object();
}

Json decodePlayerList(const std::optional<QString> &text)
{
    return text ? listOf(json::parse(*text)) : Json::array();
}

Json decodePlayerList(const std::optional<QByteArray> &utf8)
{
    return utf8 ? listOf(json::parse(*utf8)) : Json::array();
}

QString format(std::chrono::milliseconds duration)
{
    const qint64 totalSeconds = std::max<qint64>(0, duration.count() / 1000);
    const qint64 hours = totalSeconds / 3600;
    // The hours are taken out of the total minutes: 3,725,900 ms is 3725 s, so 1 hour, 62 - 60 = 2
    // minutes and 3725 - 3720 = 5 seconds, shown as "1:02:05".
    const qint64 minutes = totalSeconds / 60 - hours * 60;
    const qint64 seconds = totalSeconds - (totalSeconds / 60) * 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours == 0)
        return two(minutes) + u':' + two(seconds);
    return QString::number(hours) + u':' + two(minutes) + u':' + two(seconds);
}

} // namespace adv
