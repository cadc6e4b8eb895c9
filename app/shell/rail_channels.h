#pragma once

// The channel rail's entries and the category each entry stands for.

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace imm {

// A category's display name, the one rule of every place that shows or matches it (rail,
// picker, page heading, shell): "name" as text and trimmed, else "type_name" the same way, else
// "". A blank "name" counts as missing.
QString categoryName(const Json &category);
// The display name, or `fallback` for a category without one.
QString categoryLabel(const Json &category, const QString &fallback);

// The rail entry that stands for `category`: the entry bearing its name, else the first entry
// that contains the name or is contained in it; -1 when no entry does (a nameless category, or
// one the rail leaves out).
int railIndexOf(const QStringList &channels, const Json &category);

// "首页", then each distinct non-empty category name other than "全部" in category order, then
// "会员中心" unless a category already brought it. `categories` holds the category maps.
QStringList railChannels(const QList<Json> &categories);

// The first category whose normalised name contains the normalised `name` or is contained in
// it; when none does, a new map {"id": 0, "name": name}, which the state filters locally.
Json findCategory(const QString &name, const QList<Json> &categories);

// The icon of a rail entry (a Material icon name; the views map it to a glyph).
QString immChannelIcon(const QString &name);

} // namespace imm
