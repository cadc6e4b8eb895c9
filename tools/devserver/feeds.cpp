#include "feeds.h"

#include <array>
#include <cmath>

namespace devserver {

namespace {

std::uint64_t fnv1a(const std::string &text, std::uint64_t seed = 1469598103934665603ULL)
{
    std::uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// A small deterministic generator, so that a feed reads the same on every request.
struct Sequence {
    std::uint64_t state;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    size_t below(size_t n) { return size_t(next() % n); }
};

const std::array<const char *, 12> kTexts = {
    "前方高能！",
    "这段配乐太好听了",
    "哈哈哈哈哈",
    "名场面来了",
    "打卡第一集",
    "画面好美",
    "演技在线",
    "弹幕护体",
    "终于等到更新",
    "这个转折没想到",
    "二刷路过",
    "666666",
};

} // namespace

Json seededDanmaku(std::int64_t vodId, const std::string &episodeKey)
{
    // Every display mode and colour form the client reads: bare hexadecimal, "#RRGGBB" and an
    // eight-digit colour with its alpha first.
    static const char *kModes[] = { "scroll", "top", "bottom", "5", "4", "right" };
    static const char *kColours[]
        = { "#FFFFFF", "ff0000", "#00FF7F", "#80FFD700", "#1E90FF", "FFFFFF" };
    Sequence seq { fnv1a(std::to_string(vodId) + "|" + episodeKey) | 1 };
    Json rows = Json::array();
    for (int i = 0; i < 6; ++i) {
        const double time = 1.0 + i * 3.0 + double(seq.below(20)) / 10.0;
        Json row;
        row["id"] = 0;
        row["vod_id"] = vodId;
        row["episode_key"] = episodeKey;
        row["user_id"] = 0;
        row["user_nick_name"] = "观众";
        row["content"] = kTexts[seq.below(kTexts.size())];
        row["time"] = std::round(time * 10.0) / 10.0;
        row["position_seconds"] = std::int64_t(time);
        row["mode"] = kModes[i];
        row["color"] = kColours[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

Json externalFeed(const std::string &sourceUrl, int seconds)
{
    static const char *kModes[] = { "right", "right", "right", "top", "bottom" };
    static const char *kColours[] = { "#ffffff", "#ffffff", "#ffeb3b", "#00e5ff", "#ff5252" };
    Sequence seq { fnv1a(sourceUrl) | 1 };
    Json rows = Json::array();
    const int count = std::max(4, seconds / 2);
    for (int i = 0; i < count; ++i) {
        const double time
            = std::round((i * double(seconds) / count + seq.below(15) / 10.0) * 10) / 10;
        rows.push_back(Json::array({ time, kModes[seq.below(5)], kColours[seq.below(5)], "",
            kTexts[seq.below(kTexts.size())], "", "", "18px" }));
    }
    return Json { { "code", 23 }, { "name", sourceUrl }, { "danum", count }, { "danmuku", rows } };
}

} // namespace devserver
