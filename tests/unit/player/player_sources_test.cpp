// The player's pure rules: sources and episodes from the payload, episode names and matching,
// direct addresses, the clock text and the stored-text readers.

#include "player/player_helpers.h"
#include "player/player_sources.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

// Checks the adv:: functions as plain rules: JSON literals and texts go in, values come out, and
// no player window or network takes part. A payload goes through parse into advGroups, and the
// sources it returns are what advEpisodes and locateInitialUrl work on, while single episodes and
// episode lists feed the naming and matching. Larger sets of cases are tables walked in a loop,
// with a trace or a streamed label to tell which row failed. A malformed literal makes parse
// throw, so it cannot pass for an empty payload.
Json parse(const char *text)
{
    return Json::parse(text);
}

// Three sources: A (3 episodes), B (empty), C (2 episodes, the second with the start address).
const char *kThreeSources = R"({"vod_all_play_list":[
    {"name":"A","play_list":[{"title":"第1集","url":"a1"},{"title":"第2集","url":"a2"},
                             {"title":"第3集","url":"a3"}]},
    {"name":"B","play_list":[]},
    {"name":"C","play_list":[{"name":"01","url":"c1"},{"name":"02","sourceUrl":"shared"}]}]})";

TEST(PlayerSources, GroupsKeepSourcesWithAListElseOneDefault)
{
    // Only the first and the last entry stay: 3 is no map and b's play_list is a text. An empty
    // list is enough to stay.
    const Json kept = adv::advGroups(parse(R"({"vod_all_play_list":[
        {"name":"a","play_list":[]}, 3, {"name":"b","play_list":"x"}, {"play_list":[{"url":"u"}]}]})"),
        QStringLiteral("http://start"));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]["name"], "a");
    // The number in the made-up name is the index passed in plus one, not the entry's place in the
    // payload, where it was fourth.
    EXPECT_EQ(adv::advSourceName(kept[1], 1), QStringLiteral("线路 2"));

    for (const char *payload :
        { R"({})", R"({"vod_all_play_list":[{"name":"x"}]})", R"({"vod_all_play_list":"nope"})" }) {
        SCOPED_TRACE(payload);
        const Json fallback = adv::advGroups(parse(payload), QStringLiteral("http://start/v.m3u8"));
        ASSERT_EQ(fallback.size(), 1u);
        EXPECT_EQ(fallback[0]["name"], "默认线路");
        EXPECT_EQ(fallback[0]["analysis"], Json::array());
        const Json episodes = adv::advEpisodes(fallback, 0);
        ASSERT_EQ(episodes.size(), 1u);
        EXPECT_EQ(adv::advEpisodeName(episodes[0], 0), QStringLiteral("正片"));
        EXPECT_EQ(episodes[0]["url"], "http://start/v.m3u8");
        EXPECT_EQ(episodes[0]["sourceUrl"], "http://start/v.m3u8");
    }
}

TEST(PlayerSources, EpisodesAreTheMapsOfTheClampedSource)
{
    // -4 clamps to source 0, where the 7 is dropped and two maps remain; 9 clamps to source 1,
    // whose list is empty. Without a source there is nothing to clamp to, and the result is empty
    // too.
    const Json sources = parse(R"([{"play_list":[{"url":"a"},7,{"url":"b"}]},{"play_list":[]}])");
    EXPECT_EQ(adv::advEpisodes(sources, -4).size(), 2u);
    EXPECT_EQ(adv::advEpisodes(sources, 9).size(), 0u);
    EXPECT_EQ(adv::advEpisodes(Json::array(), 0).size(), 0u);
    EXPECT_EQ(adv::advEpisodeName(parse(R"({"name":"花絮"})"), 4), QStringLiteral("花絮"));
    // A null title counts as missing, so name is used, and its number becomes text. With neither
    // key the name is built from the index plus one: 2 gives 第 3 集.
    EXPECT_EQ(adv::advEpisodeName(parse(R"({"title":null,"name":12})"), 0), QStringLiteral("12"));
    EXPECT_EQ(adv::advEpisodeName(Json::object(), 2), QStringLiteral("第 3 集"));
}

TEST(PlayerSources, InitialEpisode)
{
    const Json three = parse(kThreeSources);
    const Json sources = adv::advGroups(three, QString());
    struct Case {
        const char *name;
        const char *indexes; // merged into the payload
        const char *start;
        std::pair<int, int> expected;
    };
    // from_index 7 clamps to 2, the last source. from_index 1 is the empty B, so "shared" is
    // looked up instead and found at C's second episode. One malformed index discards both:
    // url_index 1 is ignored and a3 gives { 0, 2 }.
    const Case cases[] = {
        { "indexes clamped to the sources", R"({"from_index":7,"url_index":0})", "", { 2, 0 } },
        { "episode below zero", R"({"from_index":0,"url_index":-1})", "", { 0, 0 } },
        { "indexes as text", R"({"from_index":" 0 ","url_index":"2"})", "", { 0, 2 } },
        { "empty source searches the start address", R"({"from_index":1,"url_index":0})", "shared",
            { 2, 1 } },
        { "empty source without a match keeps the source", R"({"from_index":1,"url_index":0})",
            "nowhere", { 1, 0 } },
        { "malformed index locates the start address", R"({"from_index":"x","url_index":1})", "a3",
            { 0, 2 } },
        { "no indexes, address of a source address", R"({})", " shared ", { 2, 1 } },
        { "no indexes, no address", R"({})", "", { 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row, since update would otherwise carry one row's indexes into the
        // rows that are meant to have none.
        Json payload = three;
        payload.update(parse(c.indexes));
        EXPECT_EQ(adv::locateInitialUrl(payload, sources, QString::fromUtf8(c.start), { 0, 0 }),
            c.expected);
    }
    // The first match in source order, then episode order; non-maps are not counted.
    const Json twice = adv::advGroups(parse(R"({"vod_all_play_list":[
        {"play_list":[5,{"url":"x"},{"url":"same"}]},{"play_list":[{"local_path":"same"}]}]})"),
        QString());
    // The 5 is dropped before counting, so "same" is episode 1 and not 2. The second source holds
    // the same text, but source 0 is reached first.
    EXPECT_EQ(adv::locateInitialUrl(Json::object(), twice, QStringLiteral("same"), { 0, 0 }),
        std::make_pair(0, 1));
}

TEST(PlayerSources, NormalisedLabelsAndNumbers)
{
    // Spaces (the full-width one too), punctuation and the counting words around a number go, and
    // letters become lower case. Leading zeros stay, so 05 and 5 remain different labels and can
    // only meet by number.
    const std::pair<const char *, const char *> labels[] = {
        { "第 12 集", "12" },
        { "EP 12", "12" },
        { "Episode 05", "05" },
        { "12话", "12" },
        { "正片", "正片" },
        { "HD 高清版", "hd高清版" },
        { "第　3　期", "3" },
        { "Ep.7 (上)", "7上" },
    };
    for (const auto &[label, normalised] : labels)
        EXPECT_EQ(
            adv::normalizeEpisodeLabel(QString::fromUtf8(label)), QString::fromUtf8(normalised))
            << label;
    // The number is the first run of digits, cut after four: 12345 gives 1234, and S2E07 gives 2,
    // not 7.
    EXPECT_EQ(adv::episodeNumber(QStringLiteral("第12345集")), 1234);
    EXPECT_EQ(adv::episodeNumber(QStringLiteral("S2E07")), 2);
    EXPECT_EQ(adv::episodeNumber(QStringLiteral("正片")), std::nullopt);
}

TEST(PlayerSources, MatchingAnEpisodeOnAnotherSource)
{
    Json numbered = Json::array();
    for (int i = 1; i <= 20; ++i)
        numbered.push_back(Json {
            { "name", QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')).toStdString() } });
    // 第5集 against 01..20: by number, since 5 and 05 differ as texts.
    EXPECT_EQ(adv::matchEpisodeIndexForSource(numbered, QStringLiteral("第5集"), 0), 4);
    // An exact label beats a number match; an earlier episode beats a later one.
    const Json mixed = parse(R"([{"title":"05 预告"},{"title":"第 5 集"},{"title":"5"}])");
    // EP5 normalises to 5. Episode 0 has the number 5 but a longer label, while episodes 1 and 2
    // both normalise to 5, so the earlier of these two wins.
    EXPECT_EQ(adv::matchEpisodeIndexForSource(mixed, QStringLiteral("EP5"), 0), 1);
    EXPECT_EQ(adv::matchEpisodeIndexForSource(mixed, QStringLiteral("五"), 7), 2);
    // A label without digits and without a match keeps the position, clamped.
    EXPECT_EQ(adv::matchEpisodeIndexForSource(mixed, QStringLiteral("正片"), 1), 1);
    EXPECT_EQ(adv::matchEpisodeIndexForSource(Json::array(), QStringLiteral("1"), 3), 0);
    // An unnamed episode is "第 1 集" and matches 第1集 elsewhere.
    EXPECT_EQ(
        adv::matchEpisodeIndexForSource(parse(R"([{"url":"a"},{}])"), QStringLiteral("第1集"), 1),
        0);
}

TEST(PlayerSources, DirectAddresses)
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("episode.bin"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // A web address is judged by the ending of its path, whatever the case and without the query.
    // The local file has no media ending, so it counts as direct only because it exists;
    // missing.bin in the same folder does not.
    const std::pair<QString, bool> cases[] = {
        { QString(), false },
        { QStringLiteral("https://cdn.example/v/1.MP4?token=a&b=2"), true },
        { QStringLiteral("https://cdn.example/hls/index.m3u8"), true },
        { QStringLiteral("https://cdn.example/v/1.mp4.html"), false },
        { QStringLiteral("https://cdn.example/play?id=5"), false },
        { QStringLiteral("kvod://play/1/0/0"), false },
        { local, true },
        { dir.filePath(QStringLiteral("missing.bin")), false },
    };
    for (const auto &[address, direct] : cases)
        EXPECT_EQ(adv::advIsDirect(address), direct) << address.toStdString();
}

TEST(PlayerHelpers, ClockTexts)
{
    // Part seconds are cut, not rounded, so 59900 ms stays 00:59. Hours appear only from 3600 s
    // on, without a leading zero: 3725 s is 1 h, 2 min and 5 s. A negative duration shows as zero.
    const std::pair<std::chrono::milliseconds, const char *> cases[] = {
        { 0ms, "00:00" },
        { 65s, "01:05" },
        { 59900ms, "00:59" },
        { 3600s, "1:00:00" },
        { 3725s, "1:02:05" },
        { 36000s + 61s, "10:01:01" },
        { -5s, "00:00" },
    };
    for (const auto &[duration, text] : cases)
        EXPECT_EQ(adv::format(duration), QString::fromUtf8(text)) << duration.count();
}

TEST(PlayerHelpers, StoredTextReaders)
{
    using adv::decodePlayerList;
    using adv::decodePlayerMap;
    const std::optional<QString> none;
    EXPECT_EQ(decodePlayerMap(none), Json::object());
    EXPECT_EQ(decodePlayerMap(std::optional<QString>(QStringLiteral("{\"a\":1}")))["a"], 1);
    // [1] is a valid list, yet its only entry is no map and is dropped, so it gives an empty list
    // just as the damaged texts do.
    for (const char *text : { "[1]", "not json", "", "null", "7" }) {
        EXPECT_EQ(decodePlayerMap(std::optional<QString>(QString::fromUtf8(text))), Json::object())
            << text;
        EXPECT_EQ(decodePlayerList(std::optional<QString>(QString::fromUtf8(text))), Json::array())
            << text;
    }
    const Json list
        = decodePlayerList(std::optional<QString>(QStringLiteral(R"([{"a":1},2,"x",{"b":2}])")));
    EXPECT_EQ(list, parse(R"([{"a":1},{"b":2}])"));
    EXPECT_EQ(decodePlayerList(std::optional<QByteArray>()), Json::array());
}

} // namespace
