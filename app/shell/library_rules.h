#pragma once

// The library pages' rules: the texts of the search results, watch history and favorites
// pages, their grid, the watch-room result's detail line and the member centre's account line.
// The QML views reach them through ImmRules.

#include "core/json.h"

#include <QString>

namespace imm::library {

// A cell is never narrower than this before a further column is added; three columns at least.
inline constexpr double kCellStep = 176;
inline constexpr int kMinColumns = 3;
// Width of a poster cell over its height.
inline constexpr double kCellAspect = 0.66;
// The member centre's shelves show the first few titles only.
inline constexpr int kShelfLimit = 10;

int gridColumns(double width);

// The three pages one library page element shows.
enum class Kind { Search, History, Favorites };

struct PageTexts {
    QString title;
    QString subtitle;
    QString emptyText;
};

// `searchField` is the top bar's search text as it stands now (used by the search page only):
// the subtitle follows the field, the results stay those of the last submitted search.
PageTexts pageTexts(Kind kind, const QString &searchField);
// "12 部内容".
QString countText(qsizetype count);

// The room card's line under its heading: name, episode, code and whether a password is needed.
QString roomDetail(const Json &room);

// The member centre's account card: the display name while logged in, else "尚未登录".
QString accountName(const QString &token, const QString &displayName);

} // namespace imm::library
