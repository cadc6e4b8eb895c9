#pragma once

// The rules of the player's controls that the screen shows: the speeds on offer and their
// labels, the picture fit options and the titles of the side panels.

#include "media/media_player.h"

#include <QString>
#include <QVariantList>

#include <array>

namespace adv {

inline constexpr std::array<double, 8> kSpeeds { 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 5.0 };

// "正常" for 1.0, else the speed with at least one decimal digit and "x" (0.75x, 2.0x).
QString speedLabel(double speed);

// The options of the speed panel: {label, note, selected} each, the one within 0.001 of `rate`
// selected.
QVariantList speedOptions(double rate);

// The options of the picture fit panel, in the order contain, cover, fill.
QVariantList fitOptions(PictureFit::Value fit);
PictureFit::Value fitAt(int index);

// The side panel's title for an identifier ("source", "episode", ...).
QString panelTitle(const QString &panel);

} // namespace adv
