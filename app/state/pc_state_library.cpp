// Favorites and watch history of PcState: the local lists, their store keys and the server
// mirror.

#include "state/history_sync.h"
#include "state/pc_state.h"

#include <QPointer>

#include <functional>

namespace {

constexpr int kLocalHistoryLimit = 50;
constexpr auto kHistorySyncGate = std::chrono::seconds(8);

qint64 recordId(const Json &record)
{
    return json::integer(json::either(record, "vod_id", "id"), 0);
}

void removeId(QList<Json> &records, qint64 id)
{
    records.removeIf([id](const Json &record) { return recordId(record) == id; });
}

// Reads a stored list, lets `change` edit it and writes the result, in one transaction: what
// another process (a player) stored meanwhile is edited too instead of being written over with
// the list this window read earlier. The list as written.
QList<Json> rewriteList(
    PreferencesStore &prefs, const QString &key, const std::function<void(QList<Json> &)> &change)
{
    QList<Json> records;
    prefs.updateTextUtf8(key, [&](const std::optional<QByteArray> &now) {
        records = PcState::decodeListUtf8(now);
        change(records);
        Json list = Json::array();
        for (const Json &record : records)
            list.push_back(record);
        return std::optional<QByteArray>(json::dumpUtf8(list));
    });
    return records;
}

QList<Vod> vodsOf(QList<Json> records)
{
    QList<Vod> vods;
    vods.reserve(records.size());
    for (Json &record : records)
        vods.push_back(Vod(std::move(record)));
    return vods;
}

} // namespace

QCoro::Task<> PcState::toggleLove(Vod vod)
{
    QPointer<PcState> guard(this);
    const qint64 id = vod.id();
    // What the viewer asked for, judged by the heart on screen; applied to the stored list as
    // it is now, which then becomes the list shown.
    const bool loved = !m_lovedIds.contains(id);
    PreferencesStore *prefs = co_await store();
    if (!guard || !prefs)
        co_return;
    const QList<Json> stored
        = rewriteList(*prefs, QLatin1String(prefs::kLovedVods), [&](QList<Json> &records) {
              removeId(records, id);
              if (loved)
                  records.push_front(vod.map());
          });
    m_lovedIds.clear();
    for (const Json &record : stored) {
        if (const qint64 storedId = recordId(record); storedId >= 1)
            m_lovedIds.insert(storedId);
    }
    m_lovedVods = vodsOf(stored);

    if (m_ready) {
        try {
            const Json body = { { "action", loved ? "add" : "delete" },
                { "vods", Json::array({ vod.map() }) } };
            co_await m_api.post(QStringLiteral("/api/v1/vod/lovevod"), body, token());
        } catch (...) {
            // The local change stands; the server catches up with the next change.
        }
        if (!guard)
            co_return;
    }
    notify();
}

QCoro::Task<> PcState::reloadLoved()
{
    QPointer<PcState> guard(this);
    PreferencesStore *prefs = co_await store();
    if (!guard || !prefs)
        co_return;
    QSet<qint64> ids;
    QList<Vod> vods;
    for (Json &map : decodeListUtf8(prefs->textUtf8(QLatin1String(prefs::kLovedVods)))) {
        Vod vod(std::move(map));
        if (vod.id() >= 1)
            ids.insert(vod.id());
        vods.push_back(std::move(vod));
    }
    m_lovedIds = std::move(ids);
    m_lovedVods = std::move(vods);
    notify();
}

QList<Vod> PcState::favoriteVideos() const
{
    // First position of each id, last record met with it: a history record (with its
    // progress) wins over the same title in the other lists.
    QList<Vod> kept;
    QHash<qint64, qsizetype> position;
    for (const QList<Vod> *list : { &m_lovedVods, &m_recommendVods, &m_historyVods }) {
        for (const Vod &vod : *list) {
            const qint64 id = vod.id();
            if (id <= 0 || !m_lovedIds.contains(id))
                continue;
            const auto it = position.constFind(id);
            if (it == position.constEnd()) {
                position.insert(id, kept.size());
                kept.push_back(vod);
            } else {
                kept[*it] = vod;
            }
        }
    }
    return kept;
}

QCoro::Task<> PcState::remember(Vod vod)
{
    QPointer<PcState> guard(this);
    PreferencesStore *prefs = co_await store();
    if (!guard || !prefs)
        co_return;
    const qint64 id = vod.id();
    // The stored history as it is now: a player may have saved progress since this window last
    // read it, and that progress is what the title resumes from.
    const QList<Json> stored
        = rewriteList(*prefs, QLatin1String(prefs::kHistoryVods), [&](QList<Json> &records) {
              Json copy = vod.map();
              const auto found = std::find_if(records.cbegin(), records.cend(),
                  [id](const Json &record) { return recordId(record) == id; });
              if (found != records.cend()) {
                  static const char *const kCarried[]
                      = { "progress_seconds", "duration_seconds", "updatetime", "from_index",
                            "url_index", "source_name", "source_key", "episode_name", "episode_key",
                            "history_url", "history_source_url", "url", "sourceUrl" };
                  const Json &older = *found;
                  for (const char *key : kCarried) {
                      const Json &value = json::at(older, key);
                      if (!value.is_null() && !json::text(value).isEmpty())
                          copy[key] = value;
                  }
                  removeId(records, id);
              }
              records.push_front(std::move(copy));
              if (records.size() > kLocalHistoryLimit)
                  records.resize(kLocalHistoryLimit);
          });
    m_historyVods = vodsOf(stored);
    notify();
}

QCoro::Task<> PcState::reloadHistory()
{
    QPointer<PcState> guard(this);
    PreferencesStore *prefs = co_await store();
    if (!guard || !prefs)
        co_return;
    QList<Vod> stored;
    for (Json &map : decodeListUtf8(prefs->textUtf8(QLatin1String(prefs::kHistoryVods))))
        stored.push_back(Vod(std::move(map)));
    m_historyVods = std::move(stored);
    notify();

    const QString userToken = token();
    if (userToken.isEmpty() || !m_ready)
        co_return;
    const auto now = m_clock ? m_clock() : std::chrono::steady_clock::now();
    if (m_lastHistorySync && now - *m_lastHistorySync < kHistorySyncGate)
        co_return;
    m_lastHistorySync = now;
    m_lastHistorySyncAt = QDateTime::currentDateTime();

    try {
        const Json request = { { "action", "getlist" }, { "vods", Json::array() } };
        Json remote
            = co_await m_api.post(QStringLiteral("/api/v1/vod/historyvod"), request, userToken);
        // A log-out or another user's log-in meanwhile: this answer is the history of someone
        // who is no longer here, and must not come back into the erased or the new list.
        if (!guard || token() != userToken)
            co_return;
        if (!remote.is_array())
            remote = Json::array();

        // The history as it stands now: a title remembered while the list was on its way is
        // part of it and must not be merged away.
        Json localMaps = Json::array();
        for (const Vod &vod : m_historyVods)
            localMaps.push_back(vod.map());
        HistoryMergeResult merged = mergeHistoryLists(localMaps, remote);

        Json upload = Json::array();
        for (Json &record : merged.toUpload) {
            if (json::integer(json::at(record, "progress_seconds"), 0) > 0)
                upload.push_back(std::move(record));
        }
        if (!upload.empty()) {
            const Json update = { { "action", "update" }, { "vods", std::move(upload) } };
            try {
                co_await m_api.post(QStringLiteral("/api/v1/vod/historyvod"), update, userToken);
            } catch (...) {
                // Offered again at the next merge: the server still lacks them.
            }
            if (!guard || token() != userToken)
                co_return;
        }

        // Merged again with the stored list as it is at the write: a player's progress or a
        // title remembered while the requests ran is part of it. Records of that list newer
        // than the server's are offered at the next merge.
        PreferencesStore *writer = co_await store();
        if (!guard || !writer || token() != userToken)
            co_return;
        const QList<Json> stored
            = rewriteList(*writer, QLatin1String(prefs::kHistoryVods), [&](QList<Json> &records) {
                  Json local = Json::array();
                  for (Json &record : records)
                      local.push_back(std::move(record));
                  HistoryMergeResult now = mergeHistoryLists(local, remote);
                  records.clear();
                  for (Json &record : now.merged)
                      records.push_back(std::move(record));
              });
        m_historyVods = vodsOf(stored);
        notify();
    } catch (...) {
        // The history stays as read from the store; the next attempt waits out the gate.
    }
}
