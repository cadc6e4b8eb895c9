#pragma once

// Generated media: a pool of numbered test-pattern clips (mp4 and HLS) that every title shares,
// hero loops and animated pictures for the hero titles, and a poster and a wide slide per title.
// Everything is made with ffmpeg into one cache directory, once; later starts (and parallel
// test processes) reuse what a manifest says is already there.

#include "catalogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

struct Clip {
    std::string name;
    int seconds = 0;
    std::string caption;
};

// e01 … e24 (short, three lengths) and "feature" (over six minutes).
const std::vector<Clip> &clipPool();
// The clip of an episode: films play the long clip, everything else the numbered pool.
std::string episodeClip(std::int64_t typeId, int episodeIndex);
std::optional<int> clipSeconds(std::string_view name);
// The clip an address of this server's media directory plays ("…/media/clips/e03.mp4").
std::optional<std::string> clipOfMediaAddress(std::string_view address);

struct MediaOutput {
    std::string path; // relative to the media directory
    bool directory = false;
};

struct MediaJob {
    std::vector<MediaOutput> outputs;
    // ffmpeg argument lists run in order from the media directory; "{out0}", "{out1}" stand
    // for the outputs' temporary names and "{text}" for the caption file.
    std::vector<std::vector<std::string>> commands;
    std::string text;
    double cost = 1;
};

std::vector<MediaJob> mediaPlan(const std::vector<TitleArt> &titles);

struct MediaReport {
    int generated = 0;
    int reused = 0;
    double seconds = 0;
    std::vector<std::string> failures;
};

// Generates what is missing with `workers` ffmpeg processes at a time. Other processes that
// prepare the same directory wait for the first one and then reuse its files.
MediaReport prepareMedia(const std::string &dir, const std::vector<MediaJob> &plan, int workers);

// Stops the ffmpeg processes still running, for a server told to stop while it generates.
void terminateMediaJobs();

// The file a request path under /media/ names, only when it is a regular file inside `dir`
// (after resolving links) and no part of it is hidden.
std::optional<std::string> mediaFilePath(const std::string &dir, std::string_view relative);
std::string mediaContentType(std::string_view path);

} // namespace devserver
