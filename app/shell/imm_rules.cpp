/*
 * Bridges the QML views and the plain C++ rules by converting types at the border: page kinds
 * arrive as ints, rooms as variant maps, a card's title as a variant, and the hero's text block
 * leaves as a QRectF. The object has no fields and its methods are const, so callers must pass in
 * whatever a result depends on. Texts and measures live in the imm namespaces and have to be
 * changed there, not here.
 */
#include "shell/imm_rules.h"

#include "shell/continue_texts.h"
#include "shell/hero_texts.h"
#include "shell/home_layout.h"
#include "shell/library_rules.h"
#include "shell/rail_channels.h"

#include "backend/json_variant.h"

#include <algorithm>

namespace {

// An int with no matching page, such as 7, falls to Search, so the callers below get a usable kind
// for whatever QML passes.
imm::library::Kind libraryKind(int kind)
{
    switch (kind) {
    case ImmLibraryKind::History:
        return imm::library::Kind::History;
    case ImmLibraryKind::Favorites:
        return imm::library::Kind::Favorites;
    default:
        return imm::library::Kind::Search;
    }
}

} // namespace

QString ImmRules::channelIcon(const QString &name) const
{
    return imm::immChannelIcon(name);
}

QString ImmRules::heroFacts(const Vod &vod) const
{
    return imm::heroFacts(vod);
}

QString ImmRules::heroDescription(const Vod &vod) const
{
    return imm::heroDescription(vod);
}

QString ImmRules::continueProgress(const Vod &record) const
{
    return imm::continueProgress(record);
}

QString ImmRules::continueEpisode(const Vod &record) const
{
    return imm::continueEpisode(record);
}

QString ImmRules::continueSource(const Vod &record) const
{
    return imm::continueSource(record);
}

// 80 % of the page height with a floor of 580: a page of 800 gives 640, one of 700 gives 580
// instead of 560.
qreal ImmRules::heroHeight(qreal pageHeight) const
{
    return imm::home::heroHeight(pageHeight);
}

qreal ImmRules::leftInset(qreal pageWidth) const
{
    return imm::home::leftInset(pageWidth);
}

qreal ImmRules::rightInset() const
{
    return imm::home::kRightInset;
}

// At width 1280 the grid has 1280 - 204 - 34 = 1042 pixels, and 1042 / 178 rounds down to 5
// columns. There are at least 4.
int ImmRules::gridColumns(qreal pageWidth) const
{
    return imm::home::gridColumns(pageWidth);
}

// A narrow stage of 1000 by 700 gives x 180, y 287 (700 * 0.41) and width 390.
QRectF ImmRules::heroTextBlock(qreal stageWidth, qreal stageHeight) const
{
    const auto block = imm::home::heroTextBlock(stageWidth, stageHeight);
    return QRectF(block.left, block.top, block.width, 0);
}

bool ImmRules::narrow(qreal width) const
{
    return width < imm::home::kNarrowBelow;
}

QString ImmRules::withoutPc(const QString &name) const
{
    QString s = name;
    return s.remove(QStringLiteral(" PC"));
}

int ImmRules::libraryColumns(qreal width) const
{
    return imm::library::gridColumns(width);
}

qreal ImmRules::libraryCellAspect() const
{
    return imm::library::kCellAspect;
}

int ImmRules::shelfLimit() const
{
    return imm::library::kShelfLimit;
}

QString ImmRules::libraryTitle(int kind) const
{
    return imm::library::pageTexts(libraryKind(kind), QString()).title;
}

QString ImmRules::librarySubtitle(int kind, const QString &searchField) const
{
    return imm::library::pageTexts(libraryKind(kind), searchField).subtitle;
}

QString ImmRules::libraryEmptyText(int kind) const
{
    return imm::library::pageTexts(libraryKind(kind), QString()).emptyText;
}

QString ImmRules::libraryCount(int count) const
{
    return imm::library::countText(count);
}

QString ImmRules::roomDetail(const QVariantMap &room) const
{
    return imm::library::roomDetail(json::fromVariant(room));
}

QString ImmRules::accountName(const QString &token, const QString &displayName) const
{
    return imm::library::accountName(token, displayName);
}

QString ImmRules::libraryName(int kind) const
{
    switch (libraryKind(kind)) {
    case imm::library::Kind::History:
        return QStringLiteral("history");
    case imm::library::Kind::Favorites:
        return QStringLiteral("favorites");
    case imm::library::Kind::Search:
        break;
    }
    return QStringLiteral("search");
}

// A variant that holds no Vod is not loved. Ids are compared as 64-bit integers, so a list entry
// may be an integer, a double or numeric text: 42, 42.0 and "42" all match id 42.
bool ImmRules::isLoved(const QVariantList &lovedIds, const QVariant &vod) const
{
    if (!vod.canConvert<Vod>())
        return false;
    const qint64 id = vod.value<Vod>().id();
    return std::any_of(lovedIds.begin(), lovedIds.end(),
        [id](const QVariant &loved) { return loved.toLongLong() == id; });
}
