// The merge of the stored history with the server's: the input is one JSON value, [local,
// remote], or anything else read as the local list against an empty server list.
#include "fuzz_target.h"

#include "state/history_sync.h"

#include <set>

YARLO_FUZZ_TARGET(history_merge)
{
    const Json value = json::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    if (value.is_discarded())
        return;
    const bool pair = value.is_array() && value.size() == 2;
    const Json &local = pair ? value[0] : value;
    const Json remote = pair ? value[1] : Json::array();
    const HistoryMergeResult result = mergeHistoryLists(local, remote);

    YARLO_FUZZ_CHECK(result.merged.is_array() && result.toUpload.is_array());
    YARLO_FUZZ_CHECK(result.merged.size() <= std::size_t(kMergedHistoryLimit));
    std::set<qint64> ids;
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const Json &record : result.merged) {
        YARLO_FUZZ_CHECK(record.is_object());
        const qint64 id = historyVodId(record);
        YARLO_FUZZ_CHECK(id > 0);
        YARLO_FUZZ_CHECK(ids.insert(id).second);
        const qint64 updated = historyUpdatedAt(record);
        YARLO_FUZZ_CHECK(updated <= previous);
        previous = updated;
    }
    for (const Json &record : result.toUpload) {
        YARLO_FUZZ_CHECK(record.is_object() && historyVodId(record) > 0);
        YARLO_FUZZ_CHECK(json::text(json::at(record, "action")) != QLatin1String("delete"));
    }
}
