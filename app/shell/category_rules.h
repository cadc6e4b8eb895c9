#pragma once

// The category page's pure rules: which filter fields a category offers and with which values,
// how their keys read, the sort choices, the grid's columns and when scrolling asks for more.

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace imm::category {

// A filter field's key: its "name", else "code", as text and trimmed.
QString filterKey(const Json &item);

// A filter field's values: the first present of "values", "value", "options". A list gives the
// text form of each element, trimmed, blanks dropped; any other value is split at ",", "，",
// "|", "、" and "/", each piece trimmed, blanks dropped. Source order is kept.
QStringList filterValues(const Json &item);

// The category's "filterItems" when it is a list: its map elements with at least one value.
QList<Json> filterItems(const Json &category);

// The label a filter key shows: "类型" for "class" and "vod_class" and so on, the key itself
// when it is not a known one, "筛选" for an empty key.
QString filterLabel(const QString &key);

struct SortChoice {
    QString label;
    QString value;
};
// "最热" (hot), "最新上架" (latest), "高好评" (score), in display order.
const QList<SortChoice> &sortChoices();
inline const QString kDefaultSort = QStringLiteral("hot");

// The heading of the page: the category's "name", else "type_name", else "片库".
QString title(const Json &category);

// The grid's columns for an available width: at least four, else one per 170 pixels.
int gridColumns(double width);
inline constexpr double kCellRatio = 0.68;

// Scrolling asks for the next page once less than this is left below the visible part.
inline constexpr double kLoadMoreWithin = 600;
bool wantsMore(double extentBelow, bool hasMore, bool loadingMore);

// One row of the filter panel.
struct FilterRow {
    QString key;
    QString label;
    QStringList values;
    // The chosen value; empty for "全部".
    QString selected;
};
FilterRow filterRow(const Json &item, const Json &filters);

} // namespace imm::category
