#pragma once

// The details column's rules: the title's facts from the payload, comment authors and their
// avatar letters, episode badges and related titles.

#include "core/json.h"

#include <QString>
#include <QStringList>

namespace adv {

// The payload's value under `key` as trimmed text; `fallback` when that is empty or "null".
QString detailText(const Json &payload, std::string_view key, const QString &fallback = QString());

// Type (else class, else "影视"), area, year and remarks, the empty ones left out.
QStringList detailTags(const Json &payload);

// The introduction: "vod_content", else "vod_blurb", without HTML tags, white space runs as one
// space, trimmed.
QString detailIntroduction(const Json &payload);

// "user_nick_name", else "user_name", else "观" as trimmed text; its first character, or "观".
QString commentInitial(const Json &comment);
// "user_nick_name", else "user_name", else "观众".
QString commentAuthor(const Json &comment);

// The badge of an episode tile: "badge" (else "label"); else "预告" for a preview; else from
// the label, "点映" or "预告" when it holds them; else none.
QString episodeBadge(const Json &episode, const QString &label);

// The related titles' names of "vod_rel_vod": "vod_name" (else "name") of its maps, trimmed,
// the empty ones left out, at most six.
QStringList relatedNames(const Json &payload);

// The picture of a related title: the first non-empty of "vod_pic_thumb", "vod_pic", "pic".
QString relatedPicture(const Json &vod);
// Its name: "vod_name", else "name", else "未命名视频".
QString relatedName(const Json &vod);

} // namespace adv
