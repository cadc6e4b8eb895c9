/*
 * Checks the three texts of a continue-watching card (progress, episode, source) and the two
 * helpers they seem built on: a tolerant reading of JSON numbers and a clock format for seconds.
 * Each test walks a table of inputs and expected results, and the failing row shows up through its
 * scoped trace. The card test starts from raw JSON records, so it covers numbers sent as text,
 * negative values, blank names and absent fields.
 */
#include "shell/continue_texts.h"

#include <gtest/gtest.h>

namespace {

Vod record(const char *text)
{
    return Vod(json::parse(std::string_view(text)));
}

TEST(ContinueTexts, IntAndTime)
{
    // Text is trimmed and read as a number, fractions are rounded and the result never drops below
    // zero: 125.6 gives 126, 0.5 gives 1, -3 gives 0. What is no number, or too large for a
    // double, gives 0.
    const std::pair<const char *, qint64> ints[] = {
        { "125.6", 126 },
        { R"("125.6")", 126 },
        { R"(" 42 ")", 42 },
        { "-3", 0 },
        { "-0.4", 0 },
        { "0.5", 1 },
        { R"("abc")", 0 },
        { "null", 0 },
        { "true", 0 },
        { R"("")", 0 },
        { "1e400", 0 },
        { "7", 7 },
    };
    for (const auto &[value, expected] : ints) {
        SCOPED_TRACE(value);
        EXPECT_EQ(imm::continueInt(json::parse(std::string_view(value))), expected);
    }
    EXPECT_EQ(imm::continueInt(Json()), 0);

    // Hours appear from 3600 seconds on and do not wrap at a day: 360000 / 3600 is 100.
    const std::pair<qint64, const char *> times[] = {
        { 0, "00:00" },
        { 59, "00:59" },
        { 3599, "59:59" },
        { 3600, "01:00:00" },
        { 3661, "01:01:01" },
        { 360000, "100:00:00" },
    };
    for (const auto &[seconds, expected] : times) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(imm::continueTime(seconds), QString::fromLatin1(expected));
    }
}

TEST(ContinueTexts, CardLines)
{
    struct Case {
        const char *record;
        const char *progress;
        const char *episode;
        const char *source;
    };
    // Indexes count from zero and are shown from one, so url_index 2 is episode 3 and -5 is raised
    // to episode 1. A blank name or the text "null" falls back to the number.
    const Case cases[] = {
        { R"({"progress_seconds":"125.6"})", "已看到 02:06", "第 1 集", "线路 1" },
        { R"({"progress_seconds":65,"duration_seconds":5400.2,"episode_name":"第3集",
             "source_name":" 高清线路 "})",
            "已看到 01:05 / 01:30:00", "第3集", "高清线路" },
        { R"({"episode_name":"null","url_index":2,"from_index":0})", "已看到 00:00", "第 3 集",
            "线路 1" },
        { R"({"episode_name":"  ","url_index":"4","source_name":"null","from_index":"1"})",
            "已看到 00:00", "第 5 集", "线路 2" },
        { R"({"progress_seconds":-20,"duration_seconds":0,"url_index":-5})", "已看到 00:00",
            "第 1 集", "线路 1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        const Vod vod = record(c.record);
        EXPECT_EQ(imm::continueProgress(vod), QString::fromUtf8(c.progress));
        EXPECT_EQ(imm::continueEpisode(vod), QString::fromUtf8(c.episode));
        EXPECT_EQ(imm::continueSource(vod), QString::fromUtf8(c.source));
    }
}

} // namespace
