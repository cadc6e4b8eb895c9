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

namespace {

// Viewers' comments as a busy episode has them: mostly short, some long, mostly white.
const std::array<const char *, 36> kFeedTexts = {
    "前方高能！",
    "这段配乐太好听了",
    "哈哈哈哈哈哈哈",
    "名场面来了",
    "打卡",
    "画面好美啊",
    "演技在线",
    "弹幕护体",
    "终于等到更新了！",
    "这个转折完全没想到",
    "二刷路过",
    "666666",
    "awsl",
    "泪目了",
    "这里是不是有伏笔",
    "全体起立",
    "好家伙",
    "妙啊",
    "前排",
    "这光影绝了",
    "我宣布这是今年最佳",
    "开头就这么燃",
    "233333",
    "有没有人和我一样反复看这一段",
    "截图当壁纸了",
    "BGM是什么，求歌名",
    "主角光环太强了",
    "hhhhhhhh",
    "笑死我了",
    "细节满满",
    "这个镜头好有电影感",
    "刚来，错过了什么",
    "太真实了",
    "下一集什么时候出",
    "这波操作可以",
    "高能预警",
};

} // namespace

Json externalFeed(const std::string &sourceUrl, int seconds)
{
    // A dense feed, about five comments a second: more than the lanes of the default display
    // area take, so the screen stays full. One comment in ten stands at the top, one in twelve
    // at the bottom; one in five is coloured.
    static const char *kColours[]
        = { "#fe0302", "#ffeb3b", "#00e5ff", "#89d5ff", "#ff7204", "#a0ee00", "#cc0273" };
    Sequence seq { fnv1a(sourceUrl) | 1 };
    Json rows = Json::array();
    const int count = std::max(10, seconds * 5);
    for (int i = 0; i < count; ++i) {
        const double spread = double(i) * double(seconds) / double(count);
        const double time = std::round((spread + double(seq.below(20)) / 100.0) * 100) / 100;
        const size_t pick = seq.below(120);
        const char *mode = pick < 12 ? "top" : pick < 22 ? "bottom" : "right";
        const char *colour
            = seq.below(5) == 0 ? kColours[seq.below(std::size(kColours))] : "#ffffff";
        rows.push_back(Json::array({ std::min(time, double(seconds) - 0.1), mode, colour, "",
            kFeedTexts[seq.below(kFeedTexts.size())], "", "", "18px" }));
    }
    return Json { { "code", 23 }, { "name", sourceUrl }, { "danum", count }, { "danmuku", rows } };
}

} // namespace devserver
