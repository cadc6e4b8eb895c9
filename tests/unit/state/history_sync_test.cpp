/*
 * Checks how local and server watch histories are merged into one list, and which local records
 * are to be uploaded. Records are matched by vod_id, the newer updatetime wins and the result is
 * sorted newest first. A table covers the choices between two sides, and single tests cover whole
 * records, duplicates, the length limit and the field readers.
 */
#include "state/history_sync.h"

#include <gmock/gmock.h>

namespace {

// The id is any JSON value, so text and invalid ids can be tried. Without a time the key is left
// out altogether, which is not the same input as a time of 0.
Json record(Json id, Json updatetime = nullptr)
{
    Json r = { { "vod_id", std::move(id) }, { "vod_name", "T" } };
    if (!updatetime.is_null())
        r["updatetime"] = std::move(updatetime);
    return r;
}

// Reads ids with the function under test, so the text "4" appears as 4.
std::vector<qint64> ids(const Json &list)
{
    std::vector<qint64> out;
    for (const Json &r : list)
        out.push_back(historyVodId(r));
    return out;
}

// One row of the table. Merged ids are expected newest first, uploaded ids in the order of the
// local list.
struct MergeCase {
    const char *name;
    Json local;
    Json remote;
    std::vector<qint64> merged;
    std::vector<qint64> uploaded;

    // Lets the test framework print the row's name instead of its raw bytes.
    friend void PrintTo(const MergeCase &c, std::ostream *os) { *os << c.name; }
};

class MergeTable : public testing::TestWithParam<MergeCase> { };

TEST_P(MergeTable, ChoosesAndUploads)
{
    const MergeCase &c = GetParam();
    const HistoryMergeResult result = mergeHistoryLists(c.local, c.remote);
    EXPECT_EQ(ids(result.merged), c.merged);
    EXPECT_EQ(ids(result.toUpload), c.uploaded);
}

// In NewestFirstAcrossSides the times 40, 30, 20, 10 give 4, 2, 3, 1, while the upload stays 1, 2.
// A local record goes up only if the server lacks it or has an older one; equal times keep the
// server's. Junk, ids of 0 or less and local deletions are dropped before the comparison. The row
// names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(History, MergeTable,
    testing::Values(MergeCase { "LocalNewerWinsAndGoesUp", Json::array({ record(1, 100) }),
                        Json::array({ record(1, 90) }), { 1 }, { 1 } },
        MergeCase { "EqualTimesKeepTheServers", Json::array({ record(1, 90) }),
            Json::array({ record(1, 90) }), { 1 }, {} },
        MergeCase { "LocalWithoutTimeLoses", Json::array({ record(1) }),
            Json::array({ record(1, 0) }), { 1 }, {} },
        MergeCase { "LocalUnknownToServerGoesUp", Json::array({ record(2, 5) }), Json::array(),
            { 2 }, { 2 } },
        MergeCase { "OnlyVodIdCounts",
            Json::array({ Json { { "id", 3 }, { "updatetime", 9 } }, record("4", 8) }),
            Json::array(), { 4 }, { 4 } },
        MergeCase { "DeletedLocalDroppedServerCopyReturns",
            Json::array({ Json { { "vod_id", 5 }, { "action", "delete" }, { "updatetime", 99 } } }),
            Json::array({ record(5, 10) }), { 5 }, {} },
        MergeCase { "JunkSkippedOnBothSides",
            Json::array({ 7, "x", nullptr, record(0, 5), record(-1, 5), record(6, 1) }),
            Json::array({ "y", Json::array(), record(0, 9), record(8, 2) }), { 8, 6 }, { 6 } },
        MergeCase { "NewestFirstAcrossSides", Json::array({ record(1, 10), record(2, 30) }),
            Json::array({ record(3, 20), record(4, 40) }), { 4, 2, 3, 1 }, { 1, 2 } },
        MergeCase { "RemoteNotAnArrayIsEmpty", Json::array({ record(1, 1) }),
            Json { { "vod_id", 2 } }, { 1 }, { 1 } },
        MergeCase {
            "LocalNotAnArrayIsEmpty", Json("[]"), Json::array({ record(1, 1) }), { 1 }, {} }),
    [](const testing::TestParamInfo<MergeCase> &info) { return std::string(info.param.name); });

// Fields are never mixed: the record with the newer time is taken whole, including fields the
// other one lacks. Time 60 beats 50 for the server, then 50 beats 40 for the local side.
TEST(HistoryMerge, ChosenRecordIsTheWholeWinner)
{
    Json local = record(1, 50);
    local["progress_seconds"] = 120;
    Json remote = record(1, 60);
    remote["progress_seconds"] = 30;
    remote["episode_name"] = "第2集";

    HistoryMergeResult result = mergeHistoryLists(Json::array({ local }), Json::array({ remote }));
    ASSERT_EQ(result.merged.size(), 1u);
    EXPECT_EQ(result.merged[0], remote);

    result = mergeHistoryLists(Json::array({ local }), Json::array({ record(1, 40) }));
    ASSERT_EQ(result.merged.size(), 1u);
    EXPECT_EQ(result.merged[0], local);
    EXPECT_EQ(result.toUpload, Json::array({ local }));
}

TEST(HistoryMerge, DuplicateIdsKeepFirstPositionAndLastValue)
{
    // Two local records of one title: both are judged (and offered for upload), the later one
    // is the value; equal times keep the first position after the sort.
    Json a = record(1, 10);
    a["progress_seconds"] = 1;
    Json b = record(1, 10);
    b["progress_seconds"] = 2;
    const Json other = record(2, 10);
    HistoryMergeResult result = mergeHistoryLists(Json::array({ a, other, b }), Json::array());
    EXPECT_EQ(ids(result.merged), (std::vector<qint64> { 1, 2 }));
    EXPECT_EQ(result.merged[0]["progress_seconds"], 2);
    // Title 1 appears twice, since each local duplicate is compared with the server on its own.
    EXPECT_EQ(ids(result.toUpload), (std::vector<qint64> { 1, 2, 1 }));

    // On the server side the later duplicate is the one compared against.
    Json older = record(3, 5);
    Json newer = record(3, 50);
    newer["progress_seconds"] = 9;
    // Local time 20 is newer than the first server copy (5) but older than the second (50), so
    // nothing is uploaded.
    result = mergeHistoryLists(Json::array({ record(3, 20) }), Json::array({ older, newer }));
    ASSERT_EQ(result.merged.size(), 1u);
    EXPECT_EQ(result.merged[0], newer);
    EXPECT_TRUE(result.toUpload.empty());
}

// Odd ids are local and even ids remote, with times rising with the id. The newest 200 of 250 are
// therefore ids 250 down to 51. The limit applies to the merged list only: all 125 local records
// are uploaded, even those that fell out of it.
TEST(HistoryMerge, KeepsTheNewest200)
{
    Json local = Json::array();
    Json remote = Json::array();
    for (int i = 1; i <= 250; ++i)
        (i % 2 ? local : remote).push_back(record(i, 1000 + i));
    const HistoryMergeResult result = mergeHistoryLists(local, remote);
    ASSERT_EQ(result.merged.size(), 200u);
    EXPECT_EQ(historyVodId(result.merged.front()), 250);
    EXPECT_EQ(historyVodId(result.merged.back()), 51);
    EXPECT_EQ(result.toUpload.size(), 125u);
}

// The id reader trims text and accepts hexadecimal, so " 0x1F " is 31, and it never falls back to
// "id". Text that is not wholly a number gives time 0, not its leading digits, and so does a value
// that is no object.
TEST(HistoryMerge, ReadersOfIdAndTime)
{
    EXPECT_EQ(historyVodId(Json { { "vod_id", " 0x1F " } }), 31);
    EXPECT_EQ(historyVodId(Json { { "id", 5 } }), 0);
    EXPECT_EQ(historyVodId(Json { { "vod_id", nullptr }, { "id", 5 } }), 0);
    EXPECT_EQ(historyUpdatedAt(Json { { "updatetime", "17e" } }), 0);
    EXPECT_EQ(historyUpdatedAt(Json { { "updatetime", "1700000000" } }), 1700000000);
    EXPECT_EQ(historyUpdatedAt(Json::array()), 0);
}

} // namespace
