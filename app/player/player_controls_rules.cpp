/*
 * Builds the option lists and titles the player's panels show. The functions depend only on their
 * arguments, and the position of an entry in a list is the index by which a choice comes back.
 */
#include "player/player_controls_rules.h"

#include "player/player_texts.h"

#include <QVariantMap>

#include <cmath>

namespace adv {

namespace {

QVariantMap option(const QString &label, const QString &note, bool selected)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("note"), note },
        { QStringLiteral("selected"), selected } };
}

} // namespace

QString speedLabel(double speed)
{
    if (std::abs(speed - 1.0) < 1e-9)
        return texts::kNormalSpeed;
    // The shortest text of the number, with a fraction digit always there.
    QString text = QString::number(speed, 'g', 6);
    // The 'g' format drops trailing zeros, so 2.0 arrives as "2" and becomes "2.0x", while 0.75
    // already has its point.
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text + u'x';
}

QVariantList speedOptions(double rate)
{
    QVariantList options;
    // Neighbouring speeds are at least 0.25 apart, so at most one is selected; a rate that is not
    // listed selects none.
    for (const double speed : kSpeeds)
        options.append(option(speedLabel(speed), QString(), std::abs(speed - rate) < 0.001));
    return options;
}

QVariantList fitOptions(PictureFit::Value fit)
{
    // This order must match the indexes in fitAt(), or a click would pick another fit.
    return { option(texts::kFitContain, texts::kFitContainNote, fit == PictureFit::Contain),
        option(texts::kFitCover, texts::kFitCoverNote, fit == PictureFit::Cover),
        option(texts::kFitFill, texts::kFitFillNote, fit == PictureFit::Fill) };
}

PictureFit::Value fitAt(int index)
{
    switch (index) {
    case 1:
        return PictureFit::Cover;
    case 2:
        return PictureFit::Fill;
    // Index 0 and any unknown index give Contain.
    default:
        return PictureFit::Contain;
    }
}

QString panelTitle(const QString &panel)
{
    if (panel == u"source")
        return texts::kPanelSource;
    if (panel == u"episode")
        return texts::kPanelEpisode;
    if (panel == u"speed")
        return texts::kPanelSpeed;
    if (panel == u"skip")
        return texts::kPanelSkip;
    if (panel == u"ratio")
        return texts::kPanelRatio;
    if (panel == u"sleep")
        return texts::kPanelSleep;
    if (panel == u"danmaku")
        return texts::kPanelDanmaku;
    // An unknown identifier, the empty one of a closed panel included, gets the general title.
    return texts::kPanelOther;
}

} // namespace adv
