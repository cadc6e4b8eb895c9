#pragma once

// Small helpers every part of the player uses: reading stored JSON texts and the clock text of
// a duration.

#include "core/json.h"

#include <QString>

#include <chrono>
#include <optional>

namespace adv {

// The stored text decoded as a JSON object (absent counts as "{}"); anything else, and text
// that is not JSON, gives an empty object.
Json decodePlayerMap(const std::optional<QString> &text);
Json decodePlayerMap(const std::optional<QByteArray> &utf8);

// The stored text decoded as a JSON array (absent counts as "[]"), keeping its object elements
// only; anything else gives an empty list.
Json decodePlayerList(const std::optional<QString> &text);
Json decodePlayerList(const std::optional<QByteArray> &utf8);

// "MM:SS" below an hour, "H:MM:SS" from an hour on; whole units, cut not rounded (59.9 s gives
// 00:59). A negative duration counts as none.
QString format(std::chrono::milliseconds duration);

} // namespace adv
