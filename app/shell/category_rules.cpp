/*
 * Turns a category's JSON into what the category page shows. filterItems picks the usable filter
 * fields, and filterRow then builds a panel row from one of them through filterKey, filterLabel
 * and filterValues, adding the choice held in the page's current filters. The remaining functions
 * cover the sort choices, the heading, the column count and the decision to load a further page.
 * Nothing here keeps state between calls beyond two constant tables.
 */
#include "shell/category_rules.h"

#include "shell/rail_channels.h"
#include "shell/shell_texts.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace imm::category {

QString filterKey(const Json &item)
{
    return json::trimmedText(json::either(item, "name", "code"));
}

QStringList filterValues(const Json &item)
{
    const Json *source = nullptr;
    // A null entry falls through to the next key, but an empty list or blank text ends the search.
    // {"values": [], "options": ["a"]} therefore gives no values, and filterItems drops that item.
    for (const char *key : { "values", "value", "options" }) {
        const Json &value = json::at(item, key);
        if (!value.is_null()) {
            source = &value;
            break;
        }
    }
    QStringList values;
    if (!source)
        return values;
    if (source->is_array()) {
        for (const Json &element : *source) {
            const QString value = json::trimmedText(element);
            if (!value.isEmpty())
                values.append(value);
        }
        return values;
    }
    static const QRegularExpression kSeparators(QStringLiteral("[,，|、/]"));
    // "a, b//c" gives "a", "b" and "c": the empty piece between the two slashes is dropped below.
    for (const QString &piece : json::text(*source).split(kSeparators)) {
        const QString value = piece.trimmed();
        if (!value.isEmpty())
            values.append(value);
    }
    return values;
}

QList<Json> filterItems(const Json &category)
{
    QList<Json> items;
    const Json &list = json::at(category, "filterItems");
    if (!list.is_array())
        return items;
    for (const Json &item : list) {
        if (item.is_object() && !filterValues(item).isEmpty())
            items.append(item);
    }
    return items;
}

QString filterLabel(const QString &key)
{
    static const QHash<QString, QString> kLabels = {
        { QStringLiteral("class"), QStringLiteral("类型") },
        { QStringLiteral("vod_class"), QStringLiteral("类型") },
        { QStringLiteral("area"), QStringLiteral("地区") },
        { QStringLiteral("vod_area"), QStringLiteral("地区") },
        { QStringLiteral("lang"), QStringLiteral("语言") },
        { QStringLiteral("vod_lang"), QStringLiteral("语言") },
        { QStringLiteral("year"), QStringLiteral("年份") },
        { QStringLiteral("vod_year"), QStringLiteral("年份") },
        { QStringLiteral("state"), QStringLiteral("状态") },
        { QStringLiteral("vod_state"), QStringLiteral("状态") },
        { QStringLiteral("version"), QStringLiteral("版本") },
        { QStringLiteral("vod_version"), QStringLiteral("版本") },
        { QStringLiteral("charge"), QStringLiteral("资费") },
        { QStringLiteral("remarks"), QStringLiteral("资费") },
        { QStringLiteral("vod_remarks"), QStringLiteral("资费") },
        { QStringLiteral("actor"), QStringLiteral("主演") },
        { QStringLiteral("star"), QStringLiteral("主演") },
        { QStringLiteral("vod_actor"), QStringLiteral("主演") },
        { QStringLiteral("director"), QStringLiteral("导演") },
        { QStringLiteral("vod_director"), QStringLiteral("导演") },
    };
    if (key.isEmpty())
        return texts::kFilterFallback;
    // The match is exact and case-sensitive, so "Class" is shown as it stands.
    return kLabels.value(key, key);
}

const QList<SortChoice> &sortChoices()
{
    static const QList<SortChoice> kChoices = {
        { texts::kSortHot, kDefaultSort },
        { texts::kSortLatest, QStringLiteral("latest") },
        { texts::kSortScore, QStringLiteral("score") },
    };
    return kChoices;
}

QString title(const Json &category)
{
    return categoryLabel(category, texts::kLibraryFallback);
}

int gridColumns(double width)
{
    // Written as a negation so that NaN is caught along with zero and negative widths, before the
    // cast below could see it.
    if (!(width > 0))
        return 4;
    // 849 pixels still give four columns and 850 give five.
    return std::max(4, static_cast<int>(std::floor(width / 170)));
}

bool wantsMore(double extentBelow, bool hasMore, bool loadingMore)
{
    // A page too short to leave 600 pixels below asks again at once; `loadingMore` keeps further
    // scrolling from repeating a request already under way.
    return extentBelow < kLoadMoreWithin && hasMore && !loadingMore;
}

FilterRow filterRow(const Json &item, const Json &filters)
{
    FilterRow row;
    row.key = filterKey(item);
    row.label = filterLabel(row.key);
    row.values = filterValues(item);
    // Looked up under the key and not the label, because "class" and "vod_class" share one label.
    // Whatever fills `filters` has to store the choice under this same trimmed key.
    row.selected = json::text(json::at(filters, row.key.toStdString()));
    return row;
}

} // namespace imm::category
