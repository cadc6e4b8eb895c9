#pragma once

// What the hero stage writes about a title, and the key of the media it plays behind it.

#include "backend/vod.h"

#include <QString>
#include <optional>

namespace imm {

// Markup removed ("<" to the next ">"), "&nbsp;" as a space, white space collapsed, trimmed.
QString plainText(const QString &text);

// remarks (or "热播中"), type, year, score + " 分" (not for "0.0"): the blank ones dropped, the
// rest joined by two spaces.
QString heroFacts(const Vod &vod);

// The plain description, from `content`, else `sub`; a fixed invitation when nothing is left.
QString heroDescription(const Vod &vod);

// id|video|gif: equal keys mean the media in force can keep running. No title: "".
QString heroMediaKey(const std::optional<Vod> &vod);

} // namespace imm
