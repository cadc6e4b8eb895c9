#pragma once

// The channel rail's entries and the category each entry stands for.

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace imm {

// A category's display name: "name", else "type_name", else "", as text and trimmed.
QString categoryName(const Json &category);

// "首页", then each distinct non-empty category name other than "全部" in category order, then
// "会员中心" unless a category already brought it. `categories` holds the category maps.
QStringList railChannels(const QList<Json> &categories);

// The first category whose normalised name contains the normalised `name` or is contained in
// it; when none does, a new map {"id": 0, "name": name}, which the state filters locally.
Json findCategory(const QString &name, const QList<Json> &categories);

// The icon of a rail entry (a Material icon name; the views map it to a glyph).
QString immChannelIcon(const QString &name);

} // namespace imm
