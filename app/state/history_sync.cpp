/*
 * Merges two watch histories by title id, with the newer record winning. The server's records are
 * indexed first, then each usable local record is compared with its server counterpart, and local
 * winners are also copied to the upload list. Server records without a chosen local counterpart
 * follow, and the result is sorted and cut to the limit. The working tables point into the two
 * input arrays, so these must stay unchanged until the merge returns.
 */
#include "state/history_sync.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Insertion-ordered map from title id to record: a later record of an id replaces the value
// and keeps the position of the first. It points into the inputs; only the records that make
// the result are copied, once.
class OrderedRecords {
public:
    void reserve(size_t n)
    {
        m_entries.reserve(n);
        m_index.reserve(n);
    }

    void put(qint64 id, const Json *record)
    {
        // The current size is the index the new entry will get. For a known id try_emplace changes
        // nothing and yields the stored index.
        const auto [it, inserted] = m_index.try_emplace(id, m_entries.size());
        if (inserted)
            m_entries.push_back({ id, record });
        else
            m_entries[it->second].second = record;
    }

    const Json *find(qint64 id) const
    {
        const auto it = m_index.find(id);
        return it == m_index.end() ? nullptr : m_entries[it->second].second;
    }

    bool contains(qint64 id) const { return m_index.contains(id); }

    const std::vector<std::pair<qint64, const Json *>> &entries() const { return m_entries; }

private:
    std::vector<std::pair<qint64, const Json *>> m_entries;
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
    if (remote.is_array()) {
        remoteIndex.reserve(remote.size());
        for (const Json &element : remote) {
            if (!element.is_object())
                continue;
            const qint64 id = historyVodId(element);
            // Zero is also what a missing id reads as, so such records are dropped instead of
            // sharing one entry.
            if (id > 0)
                remoteIndex.put(id, &element);
        }
    }

    OrderedRecords chosen;
    // The upper bound, reached when no id occurs twice.
    chosen.reserve((local.is_array() ? local.size() : 0) + remoteIndex.entries().size());
    if (local.is_array()) {
        for (const Json &element : local) {
            // A local deletion mark is neither uploaded nor merged.
            if (!element.is_object() || isDeletion(element))
                continue;
            const qint64 id = historyVodId(element);
            if (id <= 0)
                continue;
            // With local time 120 and server time 100 the local record is kept and uploaded; with
            // 100 on both sides the server's is kept and nothing is uploaded.
            const Json *server = remoteIndex.find(id);
            // Equally new counts for the server: only a strictly newer local record goes up.
            if (!server || historyUpdatedAt(*server) < historyUpdatedAt(element)) {
                result.toUpload.push_back(element);
                chosen.put(id, &element);
            } else {
                chosen.put(id, server);
            }
        }
    }

    for (const auto &[id, record] : remoteIndex.entries()) {
        if (!chosen.contains(id))
            chosen.put(id, record);
    }

    std::vector<std::pair<qint64, const Json *>> order;
    // Each time is read once here, so the sort does not look it up in the JSON at every
    // comparison.
    order.reserve(chosen.entries().size());
    for (const auto &[id, record] : chosen.entries())
        order.emplace_back(historyUpdatedAt(*record), record);
    // Stable, so equal times keep their order: entries chosen in the local pass stay ahead of
    // server-only ones.
    std::stable_sort(
        order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Of 230 records the 30 oldest go. The upload list is not cut, so it may hold records that are
    // absent from the merged history.
    if (order.size() > size_t(kMergedHistoryLimit))
        order.resize(kMergedHistoryLimit);
    for (const auto &[updatedAt, record] : order)
        result.merged.push_back(*record);
    return result;
}
