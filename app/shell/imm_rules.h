#pragma once

// The shell's pure rules, for the QML views (singleton "ImmRules"). Each one forwards to the
// routine that tests check directly.

#include "backend/vod.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantMap>

// The three pages one library page element shows.
class ImmLibraryKind {
    Q_GADGET
public:
    enum Value { Search, History, Favorites };
    Q_ENUM(Value)
};

class ImmRules : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QString channelIcon(const QString &name) const;
    Q_INVOKABLE QString heroFacts(const Vod &vod) const;
    Q_INVOKABLE QString heroDescription(const Vod &vod) const;
    Q_INVOKABLE QString continueProgress(const Vod &record) const;
    Q_INVOKABLE QString continueEpisode(const Vod &record) const;
    Q_INVOKABLE QString continueSource(const Vod &record) const;

    Q_INVOKABLE qreal heroHeight(qreal pageHeight) const;
    Q_INVOKABLE qreal leftInset(qreal pageWidth) const;
    Q_INVOKABLE qreal rightInset() const;
    Q_INVOKABLE int gridColumns(qreal pageWidth) const;
    // x, y and width of the hero's text block (height unused).
    Q_INVOKABLE QRectF heroTextBlock(qreal stageWidth, qreal stageHeight) const;
    Q_INVOKABLE bool narrow(qreal width) const;

    // The application name with every " PC" removed (the fallback logo).
    Q_INVOKABLE QString withoutPc(const QString &name) const;

    // Library pages; `kind` is an ImmLibraryKind.
    Q_INVOKABLE int libraryColumns(qreal width) const;
    Q_INVOKABLE qreal libraryCellAspect() const;
    Q_INVOKABLE int shelfLimit() const;
    Q_INVOKABLE QString libraryTitle(int kind) const;
    Q_INVOKABLE QString librarySubtitle(int kind, const QString &searchField) const;
    // The page's name in object names ("searchPage").
    Q_INVOKABLE QString libraryName(int kind) const;
    Q_INVOKABLE QString libraryEmptyText(int kind) const;
    Q_INVOKABLE QString libraryCount(int count) const;
    Q_INVOKABLE QString roomDetail(const QVariantMap &room) const;
    Q_INVOKABLE QString accountName(const QString &token, const QString &displayName) const;

    // Whether a card's title is a favourite. The page hands in the state's `lovedIds`, so that
    // its binding follows them.
    Q_INVOKABLE bool isLoved(const QVariantList &lovedIds, const QVariant &vod) const;
};
