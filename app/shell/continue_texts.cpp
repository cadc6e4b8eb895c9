/*
 * Builds the lines of a continue-watching card from loosely typed record fields. Numbers go
 * through continueInt and names through storedName, so a missing or unusable field ends in 0 or a
 * numbered fallback text instead of an error.
 */
#include "shell/continue_texts.h"

#include "shell/shell_texts.h"

#include <cmath>

namespace imm {

namespace {

QString twoDigits(qint64 value)
{
    // Two is a minimum width, so 100 hours keep all three digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A stored text that is neither empty nor the word "null" (older players wrote it for missing
// names).
std::optional<QString> storedName(const Json &value)
{
    const QString text = json::trimmedText(value);
    if (text.isEmpty() || text == u"null")
        return std::nullopt;
    return text;
}

} // namespace

qint64 continueInt(const Json &value)
{
    const std::optional<QString> text = json::textForm(value);
    if (!text)
        return 0;
    bool ok = false;
    const double number = text->trimmed().toDouble(&ok);
    // Beyond 2^53 seconds nobody has watched anything; the bound keeps the cast defined.
    if (!ok || !std::isfinite(number) || number < 0 || number > 9.0e15)
        return 0;
    return static_cast<qint64>(std::llround(number));
}

QString continueTime(qint64 seconds)
{
    const qint64 total = std::max<qint64>(seconds, 0);
    const qint64 h = total / 3600;
    // Evaluated left to right: 3725 seconds leave 125 after the hour, so 2 minutes, and the text
    // is 01:02:05.
    const qint64 m = total % 3600 / 60;
    const qint64 s = total % 60;
    if (h > 0)
        return twoDigits(h) + u':' + twoDigits(m) + u':' + twoDigits(s);
    return twoDigits(m) + u':' + twoDigits(s);
}

QString continueProgress(const Vod &record)
{
    const qint64 progress = continueInt(json::at(record.map(), "progress_seconds"));
    const qint64 duration = continueInt(json::at(record.map(), "duration_seconds"));
    QString text = texts::kWatchedUpTo + continueTime(progress);
    // A duration of 0 stands for unknown, so only the position is shown.
    if (duration > 0)
        text += QStringLiteral(" / ") + continueTime(duration);
    return text;
}

QString continueEpisode(const Vod &record)
{
    if (auto name = storedName(json::at(record.map(), "episode_name")))
        return *name;
    // The stored index counts from 0; a missing one also reads as 0 and shows as episode 1.
    return texts::kEpisodePrefix
        + QString::number(continueInt(json::at(record.map(), "url_index")) + 1)
        + texts::kEpisodeSuffix;
}

QString continueSource(const Vod &record)
{
    if (auto name = storedName(json::at(record.map(), "source_name")))
        return *name;
    return texts::kSourcePrefix
        + QString::number(continueInt(json::at(record.map(), "from_index")) + 1);
}

} // namespace imm
