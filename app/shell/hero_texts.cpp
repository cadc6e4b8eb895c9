#include "shell/hero_texts.h"

#include "shell/shell_texts.h"

#include <QRegularExpression>

namespace imm {

QString plainText(const QString &text)
{
    static const QRegularExpression kTag(QStringLiteral("<[^>]*>"));
    // Unicode white space: the ideographic space of Chinese indents and the no-break space
    // count as much as a blank.
    static const QRegularExpression kWhitespace(
        QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString s = text;
    s.remove(kTag);
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    s.replace(kWhitespace, QStringLiteral(" "));
    return s.trimmed();
}

QString heroFacts(const Vod &vod)
{
    const QString remarks = vod.remarks();
    const QString score = vod.score().trimmed();
    QStringList items { remarks.isEmpty() ? texts::kHotNow : remarks, vod.typeName(), vod.year() };
    // A blank score would leave a lone "分"; only a real number is worth showing.
    if (!score.isEmpty() && score != u"0.0")
        items.append(score + texts::kScoreSuffix);
    QStringList shown;
    for (const QString &item : items) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            shown.append(trimmed);
    }
    return shown.join(QStringLiteral("  "));
}

QString heroDescription(const Vod &vod)
{
    const QString content = vod.content();
    const QString text = plainText(content.isEmpty() ? vod.sub() : content);
    return text.isEmpty() ? texts::kDescriptionFallback : text;
}

QString heroMediaKey(const std::optional<Vod> &vod)
{
    if (!vod)
        return QString();
    return QString::number(vod->id()) + u'|' + vod->heroVideoUrl() + u'|' + vod->heroGifUrl();
}

} // namespace imm
