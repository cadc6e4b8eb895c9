#pragma once

// Comments that come with every episode: a few backend rows per episode key, and the external
// feed (the "danmuku" row format) that the configuration's "danmakuApi" points at.

#include "core/json.h"

#include <cstdint>
#include <string>

namespace devserver {

// Rows in the backend's own format, the same for the same title and episode key every time.
Json seededDanmaku(std::int64_t vodId, const std::string &episodeKey);

// {"code": 23, "danmuku": [[time, mode, colour, "", text, "", "", "18px"], …]} for an episode
// address, spread over `seconds` of media, about five comments a second.
Json externalFeed(const std::string &sourceUrl, int seconds);

} // namespace devserver
