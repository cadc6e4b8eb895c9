#include "player/player_sources.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace adv {

namespace {

const QString kDefaultSourceName = QStringLiteral("默认线路");
const QString kFeature = QStringLiteral("正片");

const Json &playList(const Json &source)
{
    return json::at(source, "play_list");
}

std::optional<qint64> integerOf(const Json &value)
{
    const std::optional<QString> text = json::textForm(value);
    if (!text)
        return std::nullopt;
    return json::tryParseInteger(*text);
}

} // namespace

int clampIndex(qint64 index, qsizetype count)
{
    if (count <= 0 || index < 0)
        return 0;
    return int(std::min<qint64>(index, count - 1));
}

Json advGroups(const Json &payload, const QString &startUrl)
{
    Json sources = Json::array();
    const Json &all = json::at(payload, "vod_all_play_list");
    if (all.is_array()) {
        for (const Json &source : all) {
            if (source.is_object() && playList(source).is_array())
                sources.push_back(source);
        }
    }
    if (!sources.empty())
        return sources;
    const Json address = json::fromText(startUrl);
    return Json::array(
        { Json { { "name", kDefaultSourceName.toStdString() }, { "analysis", Json::array() },
            { "play_list",
                Json::array({ Json { { "title", kFeature.toStdString() },
                    { "name", kFeature.toStdString() }, { "sourceUrl", address },
                    { "url", address } } }) } } });
}

Json advEpisodes(const Json &sources, qint64 sourceIndex)
{
    Json episodes = Json::array();
    if (!sources.is_array() || sources.empty())
        return episodes;
    const Json &list = playList(sources[std::size_t(clampIndex(sourceIndex, sources.size()))]);
    if (!list.is_array())
        return episodes;
    for (const Json &episode : list) {
        if (episode.is_object())
            episodes.push_back(episode);
    }
    return episodes;
}

QString advEpisodeName(const Json &episode, qint64 index)
{
    const Json &label = json::either(episode, "title", "name");
    if (!label.is_null())
        return json::text(label);
    return QStringLiteral("第 %1 集").arg(index + 1);
}

QString advSourceName(const Json &source, qint64 index)
{
    const Json &name = json::at(source, "name");
    if (!name.is_null())
        return json::text(name);
    return QStringLiteral("线路 %1").arg(index + 1);
}

std::optional<int> episodeNumber(const QString &label)
{
    static const QRegularExpression kDigits(QStringLiteral("[0-9]{1,4}"));
    const QRegularExpressionMatch match = kDigits.match(label);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(0).toInt();
}

QString normalizeEpisodeLabel(const QString &label)
{
    static const QRegularExpression kSpace(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString s = label.toLower();
    s.remove(kSpace);
    for (const QString &prefix :
        { QStringLiteral("第"), QStringLiteral("episode"), QStringLiteral("ep") }) {
        if (s.startsWith(prefix)) {
            s.remove(0, prefix.size());
            break;
        }
    }
    for (const QString &suffix : { QStringLiteral("集"), QStringLiteral("话"), QStringLiteral("期"),
             QStringLiteral("episode"), QStringLiteral("ep") }) {
        if (s.endsWith(suffix)) {
            s.chop(suffix.size());
            break;
        }
    }
    QString kept;
    kept.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= 0x4E00 && u <= 0x9FA5))
            kept.append(c);
    }
    return kept;
}

int matchEpisodeIndexForSource(const Json &episodes, const QString &label, qint64 currentIndex)
{
    if (!episodes.is_array() || episodes.empty())
        return 0;
    const QString wanted = normalizeEpisodeLabel(label);
    if (!wanted.isEmpty()) {
        for (std::size_t i = 0; i < episodes.size(); ++i) {
            if (normalizeEpisodeLabel(advEpisodeName(episodes[i], qint64(i))) == wanted)
                return int(i);
        }
    }
    if (const std::optional<int> number = episodeNumber(label)) {
        for (std::size_t i = 0; i < episodes.size(); ++i) {
            if (episodeNumber(advEpisodeName(episodes[i], qint64(i))) == number)
                return int(i);
        }
    }
    return clampIndex(currentIndex, episodes.size());
}

std::pair<int, int> locateInitialUrl(
    const Json &payload, const Json &sources, const QString &startUrl, std::pair<int, int> current)
{
    std::pair<int, int> chosen = current;
    const std::optional<qint64> from = integerOf(json::at(payload, "from_index"));
    const std::optional<qint64> episode = integerOf(json::at(payload, "url_index"));
    if (from && episode && sources.is_array() && !sources.empty()) {
        chosen.first = clampIndex(*from, sources.size());
        const Json episodes = advEpisodes(sources, chosen.first);
        if (!episodes.empty()) {
            chosen.second = clampIndex(*episode, episodes.size());
            return chosen;
        }
    }
    const QString address = startUrl.trimmed();
    if (address.isEmpty() || !sources.is_array())
        return chosen;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const Json &list = playList(sources[s]);
        if (!list.is_array())
            continue;
        // Episodes are counted as advEpisodes lists them: maps only.
        int episodeIndex = 0;
        for (const Json &item : list) {
            if (!item.is_object())
                continue;
            for (const char *key : { "url", "sourceUrl", "local_path" }) {
                if (json::trimmedText(json::at(item, key)) == address)
                    return { int(s), episodeIndex };
            }
            ++episodeIndex;
        }
    }
    return chosen;
}

bool advIsDirect(const QString &address)
{
    static const QRegularExpression kMedia(QStringLiteral("\\.(m3u8|mp4|flv|mov|mkv|webm)(\\?|$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (address.isEmpty())
        return false;
    if (QFileInfo(address).isFile())
        return true;
    return kMedia.match(address).hasMatch();
}

} // namespace adv
