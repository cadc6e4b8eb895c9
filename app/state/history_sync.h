#pragma once

// The merge of the local watch history with the server's. Pure JSON in, JSON out: the main
// window runs it on every history sync, the benchmark runs it alone.

#include "core/json.h"

#include <QtGlobal>

inline constexpr int kMergedHistoryLimit = 200;

struct HistoryMergeResult {
    Json merged = Json::array(); // the new history, newest first, at most 200 records
    Json toUpload = Json::array(); // local records the server lacks or holds in an older form
};

// Title id of a history record: "vod_id" only (no "id" fallback), 0 when missing.
qint64 historyVodId(const Json &record);
// "updatetime" in seconds, 0 when missing or unreadable.
qint64 historyUpdatedAt(const Json &record);

// `local` is the stored history (a JSON array of records), `remote` whatever the server sent;
// anything that is not an array counts as empty, and elements that are not objects are skipped.
HistoryMergeResult mergeHistoryLists(const Json &local, const Json &remote);
