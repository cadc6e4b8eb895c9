#include "state/history_sync.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Insertion-ordered map from title id to record: a later record of an id replaces the value
// and keeps the position of the first.
class OrderedRecords {
public:
    void reserve(size_t n)
    {
        m_entries.reserve(n);
        m_index.reserve(n);
    }

    void put(qint64 id, Json record)
    {
        const auto [it, inserted] = m_index.try_emplace(id, m_entries.size());
        if (inserted)
            m_entries.push_back(std::move(record));
        else
            m_entries[it->second] = std::move(record);
    }

    const Json *find(qint64 id) const
    {
        const auto it = m_index.find(id);
        return it == m_index.end() ? nullptr : &m_entries[it->second];
    }

    bool contains(qint64 id) const { return m_index.contains(id); }

    std::vector<Json> &entries() { return m_entries; }

private:
    std::vector<Json> m_entries;
    std::unordered_map<qint64, size_t> m_index;
};

bool isDeletion(const Json &record)
{
    const Json &action = json::at(record, "action");
    return action.is_string() && action.get_ref<const std::string &>() == "delete";
}

} // namespace

qint64 historyVodId(const Json &record)
{
    return json::integer(json::at(record, "vod_id"), 0);
}

qint64 historyUpdatedAt(const Json &record)
{
    return json::integer(json::at(record, "updatetime"), 0);
}

HistoryMergeResult mergeHistoryLists(const Json &local, const Json &remote)
{
    HistoryMergeResult result;

    OrderedRecords remoteIndex;
    std::vector<qint64> remoteOrder;
    if (remote.is_array()) {
        remoteIndex.reserve(remote.size());
        for (const Json &element : remote) {
            if (!element.is_object())
                continue;
            const qint64 id = historyVodId(element);
            if (id <= 0)
                continue;
            if (!remoteIndex.contains(id))
                remoteOrder.push_back(id);
            remoteIndex.put(id, element);
        }
    }

    OrderedRecords chosen;
    chosen.reserve((local.is_array() ? local.size() : 0) + remoteOrder.size());
    if (local.is_array()) {
        for (const Json &element : local) {
            if (!element.is_object() || isDeletion(element))
                continue;
            const qint64 id = historyVodId(element);
            if (id <= 0)
                continue;
            const Json *server = remoteIndex.find(id);
            // Equally new counts for the server: only a strictly newer local record goes up.
            if (!server || historyUpdatedAt(*server) < historyUpdatedAt(element)) {
                result.toUpload.push_back(element);
                chosen.put(id, element);
            } else {
                chosen.put(id, *server);
            }
        }
    }

    for (const qint64 id : remoteOrder) {
        if (!chosen.contains(id))
            chosen.put(id, *remoteIndex.find(id));
    }

    std::vector<Json> &records = chosen.entries();
    std::vector<std::pair<qint64, size_t>> order;
    order.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        order.emplace_back(historyUpdatedAt(records[i]), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    if (order.size() > size_t(kMergedHistoryLimit))
        order.resize(kMergedHistoryLimit);
    for (const auto &[updatedAt, index] : order)
        result.merged.push_back(std::move(records[index]));
    return result;
}
