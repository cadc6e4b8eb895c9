/*
 * Turns loosely typed JSON records into the texts of the details column. Each rule tries its keys
 * in a fixed order and ends in a fallback or an empty result, so callers need no checks of their
 * own. The functions keep no state between calls apart from two constant patterns, and the title
 * facts and pictures share one helper that treats the word "null" as missing.
 */
#include "player/player_details_rules.h"

#include "player/player_texts.h"

#include <QRegularExpression>

namespace adv {

namespace {

// Trimmed text with "null" counting as nothing.
QString present(const Json &value)
{
    const QString text = json::trimmedText(value);
    return text == u"null" ? QString() : text;
}

} // namespace

QString detailText(const Json &payload, std::string_view key, const QString &fallback)
{
    const QString text = present(json::at(payload, key));
    return text.isEmpty() ? fallback : text;
}

QStringList detailTags(const Json &payload)
{
    // The inner call is the fallback of the outer one: a "type_name" of "null" with a "vod_class"
    // of "Drama" gives "Drama".
    QStringList tags { detailText(
        payload, "type_name", detailText(payload, "vod_class", texts::kTypeFallback)) };
    for (const char *key : { "vod_area", "vod_year", "vod_remarks" }) {
        const QString tag = detailText(payload, key);
        if (!tag.isEmpty())
            tags.append(tag);
    }
    tags.removeAll(QString());
    return tags;
}

QString detailIntroduction(const Json &payload)
{
    // Matches from a "<" to the nearest ">"; a "<" with no ">" after it stays in the text.
    static const QRegularExpression kTag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression kSpace(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = detailText(payload, "vod_content", detailText(payload, "vod_blurb"));
    // Tags go before the white space is joined, since removing one can leave two spaces side by
    // side: "a <br> b" becomes "a  b", then "a b".
    text.remove(kTag);
    text.replace(kSpace, QStringLiteral(" "));
    return text.trimmed();
}

QString commentInitial(const Json &comment)
{
    const Json &name = json::either(comment, "user_nick_name", "user_name");
    const QString text = name.is_null() ? texts::kCommentInitialFallback : json::trimmedText(name);
    // A name of white space only is not null but trims to nothing, and taking its first character
    // below would be out of range.
    if (text.isEmpty())
        return texts::kCommentInitialFallback;
    // One character as the viewer sees it, not half of a surrogate pair.
    const qsizetype length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(length);
}

QString commentAuthor(const Json &comment)
{
    const Json &name = json::either(comment, "user_nick_name", "user_name");
    // Only a null name takes the fallback here, and the text is not trimmed, unlike for the
    // initial.
    return name.is_null() ? texts::kCommentAuthorFallback : json::text(name);
}

QString episodeBadge(const Json &episode, const QString &label)
{
    const QString badge = json::trimmedText(json::either(episode, "badge", "label"));
    if (!badge.isEmpty())
        return badge;
    const Json &preview = json::at(episode, "is_preview");
    // "is_preview" counts only as a JSON boolean, while "preview" is compared as text with "1".
    if ((preview.is_boolean() && preview.get<bool>())
        || json::text(json::at(episode, "preview")) == u"1")
        return texts::kBadgePreview;
    const QString lower = label.toLower();
    // Tested first, so a label holding both words gets this badge.
    if (lower.contains(texts::kBadgeEarly))
        return texts::kBadgeEarly;
    if (lower.contains(texts::kBadgePreview))
        return texts::kBadgePreview;
    return QString();
}

QStringList relatedNames(const Json &payload)
{
    QStringList names;
    const Json &list = json::at(payload, "vod_rel_vod");
    if (!list.is_array())
        return names;
    for (const Json &entry : list) {
        if (!entry.is_object())
            continue;
        const QString name = json::trimmedText(json::either(entry, "vod_name", "name"));
        if (!name.isEmpty())
            names.append(name);
        // Checked after the append, so skipped entries do not count towards the six.
        if (names.size() == 6)
            break;
    }
    return names;
}

QString relatedPicture(const Json &vod)
{
    for (const char *key : { "vod_pic_thumb", "vod_pic", "pic" }) {
        const QString picture = present(json::at(vod, key));
        if (!picture.isEmpty())
            return picture;
    }
    return QString();
}

QString relatedName(const Json &vod)
{
    const Json &name = json::either(vod, "vod_name", "name");
    return name.is_null() ? texts::kRelatedNameFallback : json::text(name);
}

} // namespace adv
