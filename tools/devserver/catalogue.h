#pragma once

// The seed catalogue: categories, titles with their playback sources, the configuration, the
// announcement and the upgrade notice, read from the JSON text built into the executable.
// Titles are indexed in a private in-memory SQLite database for paging, filtering and search.
// Addresses in answers are written against the base address the client used ("${BASE}" in the
// seed), so an answer is correct whichever port the server got.

#include "core/json.h"
#include "sqlite_db.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

inline constexpr std::string_view kBasePlaceholder = "${BASE}";
// The scheme of the addresses that only this server's resolver turns into media addresses.
inline constexpr std::string_view kSourceScheme = "kvod://play/";
// The resolver key of the line whose resolver is out of service.
inline constexpr std::string_view kOfflineResolver = "kvod-offline";
// A line whose resolver is busy the first time it is asked for an episode and answers the next
// time: what a viewer sees when a line fails and the error panel's retry helps.
inline constexpr std::string_view kFlakyResolver = "kvod-flaky";

struct EpisodeRef {
    std::int64_t vodId = 0;
    int from = 0;
    int episode = 0;
};

struct TitleArt {
    std::int64_t vodId = 0;
    std::string name;
    bool heroVideo = false;
    bool heroGif = false;
};

class Catalogue {
public:
    explicit Catalogue(std::string_view seedText);

    // "home", "config", "announcement", "upgrade" of the seed, addresses not yet expanded.
    Json section(std::string_view name) const;

    Json categories() const;
    Json heroes(const std::string &base) const;
    Json recommend(const std::string &base, int limit) const;
    Json library(std::int64_t typeId, const Json &filter, const std::string &sort,
        std::int64_t page, std::int64_t limit, const std::string &base) const;
    Json search(const std::string &keyword, std::int64_t page, std::int64_t limit,
        const std::string &base) const;
    Json details(std::int64_t vodId, const std::string &base) const;
    Json periphery(std::int64_t vodId, const std::string &base) const;

    bool hasTitle(std::int64_t vodId) const { return m_vods.count(vodId) > 0; }

    // Test knob: changes a title's popularity in the working index (the seed stays as it is),
    // so that "hot" pages shift between two requests as they do on a live server.
    bool setHits(std::int64_t vodId, std::int64_t hits) const;
    std::vector<TitleArt> titles() const;
    const Json &seedComments() const { return m_comments; }

    // The clip an episode plays, or nothing for an unknown title, source or episode.
    std::optional<std::string> clipFor(const EpisodeRef &ref) const;
    // Reads "kvod://play/V/F/E" and this server's own "BASE/play/V/F/E".
    std::optional<EpisodeRef> parseEpisodeAddress(
        std::string_view address, const std::string &base) const;

private:
    struct Source {
        std::string name;
        std::string kind; // resolve, hls, mp4, offline, flaky
        std::vector<Json> episodes; // maps with the label and optional badge keys
    };

    std::vector<Source> sourcesOf(const Json &vod) const;
    Json summary(std::int64_t vodId, const std::string &base) const;
    Json playList(std::int64_t vodId, const std::string &base) const;
    std::vector<Json> summaries(Statement &query, const std::string &base) const;
    const Json *category(std::int64_t typeId) const;

    std::map<std::int64_t, Json> m_vods;
    Json m_seed;
    Json m_categories;
    Json m_comments;
    mutable Database m_index { ":memory:" };
};

// Escapes "%", "_" and "\" for LIKE … ESCAPE '\'.
std::string likeContains(std::string_view text);

} // namespace devserver
