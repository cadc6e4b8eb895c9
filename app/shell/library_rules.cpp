/*
 * Builds the finished texts and the column count of the library pages from plain values and
 * loosely typed JSON. No function keeps state, so calls may come in any order and the same
 * arguments give the same result. Missing or blank input mostly ends in a fallback text from the
 * constants below, so a page still has something to show.
 */
#include "shell/library_rules.h"

#include <algorithm>
#include <cmath>

namespace imm::library {

namespace {

const QString kSearchTitle = QStringLiteral("搜索结果");
const QString kSearchPrompt = QStringLiteral("输入片名、演员或关键词开始搜索");
const QString kSearchEmpty = QStringLiteral("暂时没有找到相关内容");
const QString kHistoryTitle = QStringLiteral("观看历史");
const QString kHistorySubtitle = QStringLiteral("最近看过的影片会保存在这里");
const QString kHistoryEmpty = QStringLiteral("还没有观看记录");
const QString kFavoritesTitle = QStringLiteral("我的收藏");
const QString kFavoritesSubtitle = QStringLiteral("喜欢的内容，随时继续观看");
const QString kFavoritesEmpty = QStringLiteral("还没有收藏影片");
const QString kCountSuffix = QStringLiteral(" 部内容");
const QString kRoomFallbackName = QStringLiteral("一起看房间");
const QString kRoomCodePrefix = QStringLiteral("  房间号：");
const QString kRoomNeedsPassword = QStringLiteral(" · 需要密码");
const QString kSeparator = QStringLiteral(" · ");
const QString kLoggedOut = QStringLiteral("尚未登录");

} // namespace

int gridColumns(double width)
{
    // A NaN or infinite width must not reach the cast below, since converting it to int is
    // undefined.
    if (!std::isfinite(width) || width <= 0)
        return kMinColumns;
    // A width of 900 gives 5.11, so 5 columns; 400 gives 2, which the minimum raises to 3.
    return std::max(kMinColumns, static_cast<int>(std::floor(width / kCellStep)));
}

PageTexts pageTexts(Kind kind, const QString &searchField)
{
    switch (kind) {
    case Kind::Search: {
        // A field of blanks counts as empty and shows the prompt instead of a pair of quotes
        // around nothing.
        const QString query = searchField.trimmed();
        return { kSearchTitle,
            query.isEmpty() ? kSearchPrompt
                            : QStringLiteral("“") + query + QStringLiteral("”的相关内容"),
            kSearchEmpty };
    }
    case Kind::History:
        return { kHistoryTitle, kHistorySubtitle, kHistoryEmpty };
    case Kind::Favorites:
        return { kFavoritesTitle, kFavoritesSubtitle, kFavoritesEmpty };
    }
    // Only a value outside the enumeration gets here; it yields three empty texts.
    return {};
}

QString countText(qsizetype count)
{
    return QString::number(count) + kCountSuffix;
}

QString roomDetail(const Json &room)
{
    // A blank name reads like a missing one: the line would otherwise open with its separator.
    QString line = json::text(json::at(room, "vod_name"));
    if (line.trimmed().isEmpty())
        line = kRoomFallbackName;
    // The separator goes in only together with an episode, so a room without one runs straight on
    // to its code.
    const QString episode = json::trimmedText(json::at(room, "episode_name"));
    if (!episode.isEmpty())
        line += kSeparator + episode;
    line += kRoomCodePrefix + json::text(json::at(room, "room_code"));
    // Only the value true: the text "1" or a number is not taken for a password.
    const Json &password = json::at(room, "has_password");
    if (password.is_boolean() && password.get<bool>())
        line += kRoomNeedsPassword;
    return line;
}

QString accountName(const QString &token, const QString &displayName)
{
    // The token alone decides: a display name left without a token is not shown.
    return token.isEmpty() ? kLoggedOut : displayName;
}

} // namespace imm::library
