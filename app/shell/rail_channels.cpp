/*
 * Links the rail's texts to the catalogue's categories in both directions. One reading of a
 * category's name serves the list of entries, the search for the entry to highlight and the search
 * for the category behind an entry. Both searches accept a partial match, so the order of the
 * lists decides between several candidates.
 */
#include "shell/rail_channels.h"

#include "shell/shell_texts.h"

#include <QRegularExpression>

namespace imm {

namespace {

// Backend names drift between "电视剧" and "电视", "纪录片" and "纪录", with stray blanks (the
// ideographic space among them); the rail's texts and the catalogue's names have to meet anyway.
QString normalisedName(const QString &text)
{
    // Without the Unicode option, \s would match ASCII blanks only. Being static, the pattern is
    // compiled once.
    static const QRegularExpression kWhitespace(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString s = text;
    s.remove(kWhitespace);
    // Blanks are already gone here, so "电视 剧" also becomes "电视".
    s.replace(QStringLiteral("电视剧"), QStringLiteral("电视"));
    s.replace(QStringLiteral("纪录片"), QStringLiteral("纪录"));
    return s;
}

} // namespace

QString categoryName(const Json &category)
{
    for (const char *key : { "name", "type_name" }) {
        const QString name = json::trimmedText(json::at(category, key));
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

QString categoryLabel(const Json &category, const QString &fallback)
{
    const QString name = categoryName(category);
    return name.isEmpty() ? fallback : name;
}

int railIndexOf(const QStringList &channels, const Json &category)
{
    const QString name = categoryName(category);
    if (name.isEmpty())
        return -1;
    // The exact pass runs first: with "电视剧" ahead of "电视" in the rail, a category "电视" would
    // otherwise highlight the longer entry.
    if (const qsizetype exact = channels.indexOf(name); exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < channels.size(); ++i) {
        if (channels.at(i).contains(name) || name.contains(channels.at(i)))
            return int(i);
    }
    return -1;
}

QStringList railChannels(const QList<Json> &categories)
{
    QStringList channels { texts::kHome };
    for (const Json &category : categories) {
        const QString name = categoryName(category);
        // The list already holds the home entry, so a category of that name is dropped as a
        // duplicate too.
        if (name.isEmpty() || name == texts::kAllCategories || channels.contains(name))
            continue;
        channels.append(name);
    }
    if (!channels.contains(texts::kMemberCentre))
        channels.append(texts::kMemberCentre);
    return channels;
}

Json findCategory(const QString &name, const QList<Json> &categories)
{
    const QString wanted = normalisedName(name);
    for (const Json &category : categories) {
        const QString candidate = normalisedName(categoryName(category));
        // An unnamed category is "contained" in every name; it must not catch them all.
        if (candidate.isEmpty())
            continue;
        // Containment works both ways: "动漫" finds "日本动漫", and "日本动漫" finds "动漫".
        if (candidate.contains(wanted) || wanted.contains(candidate))
            return category;
    }
    // The new map carries the name as given, not its normalised form.
    return Json { { "id", 0 }, { "name", name.toStdString() } };
}

QString immChannelIcon(const QString &name)
{
    static const std::pair<const char16_t *, const char *> kIcons[] = {
        { u"首页", "home" },
        { u"电影", "movie" },
        { u"电视", "tv" },
        { u"综艺", "mic" },
        { u"动漫", "smart_toy" },
        { u"动画", "smart_toy" },
        { u"短剧", "video_library" },
        { u"会员", "diamond" },
        { u"纪录", "videocam" },
        { u"体育", "sports_basketball" },
    };
    // The first word found wins, so the table's order matters: "动画电影" contains both "电影" and "动画"
    // and gets "movie".
    for (const auto &[word, icon] : kIcons) {
        if (name.contains(QStringView(word)))
            return QString::fromLatin1(icon);
    }
    return QStringLiteral("play_circle");
}

} // namespace imm
