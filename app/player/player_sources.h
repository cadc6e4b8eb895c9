#pragma once

// The playback sources (lines) of a title and their episodes, as the payload brings them, and
// the rules that name episodes and find the same episode on another source. Pure functions over
// the payload's JSON; the player state keeps the lists and the indexes.

#include "core/json.h"

#include <QString>

#include <optional>
#include <utility>

namespace adv {

// `index` clamped to 0 .. count-1 (0 for an empty list).
int clampIndex(qint64 index, qsizetype count);

// The sources of the payload: the map elements of "vod_all_play_list" whose "play_list" is a
// list, copied; without any, one default source "默认线路" playing `startUrl` as "正片".
Json advGroups(const Json &payload, const QString &startUrl);

// The map elements of the source's "play_list" (index clamped), copied; empty for none.
Json advEpisodes(const Json &sources, qint64 sourceIndex);

// "title", else "name", else "第 N 集" with the 1-based number.
QString advEpisodeName(const Json &episode, qint64 index);

// The source's "name" as text, else "线路 N" with the 1-based number.
QString advSourceName(const Json &source, qint64 index);

// The first run of digits in the label as a number, at most its first four digits.
std::optional<int> episodeNumber(const QString &label);

// The comparable form of a label: lower case, no white space, one leading "第"/"episode"/"ep"
// and one trailing "集"/"话"/"期"/"episode"/"ep" gone, only digits, a-z and CJK ideographs left.
QString normalizeEpisodeLabel(const QString &label);

// The index in `episodes` of the episode called `label`: the first with the same normalised
// label, else the first with the same episode number, else `currentIndex` clamped.
int matchEpisodeIndexForSource(const Json &episodes, const QString &label, qint64 currentIndex);

// The source and episode to open first: "from_index"/"url_index" of the payload when both read
// as integers (clamped; the episode only when that source has episodes), else the first
// episode whose address, source address or local path is the start address. Indexes that
// nothing decides keep `current`.
std::pair<int, int> locateInitialUrl(
    const Json &payload, const Json &sources, const QString &startUrl, std::pair<int, int> current);

// Whether an address plays as it stands: an existing local file, or an address ending in one
// of the media extensions (m3u8, mp4, flv, mov, mkv, webm, any case), before a "?" or the end.
bool advIsDirect(const QString &address);

} // namespace adv
