// Favorites and watch history of PcState: the local lists, their store keys and the server
// mirror.

#include "state/history_sync.h"
#include "state/pc_state.h"

#include <QPointer>

namespace {

constexpr int kLocalHistoryLimit = 50;
constexpr auto kHistorySyncGate = std::chrono::seconds(8);

void removeId(QList<Vod> &vods, qint64 id)
{
    vods.removeIf([id](const Vod &vod) { return vod.id() == id; });
}

} // namespace

QCoro::Task<> PcState::toggleLove(Vod vod)
{
    QPointer<PcState> guard(this);
    const qint64 id = vod.id();
    if (!m_lovedIds.contains(id)) {
        m_lovedIds.insert(id);
        removeId(m_lovedVods, id);
        m_lovedVods.push_front(vod);
    } else {
        m_lovedIds.remove(id);
        removeId(m_lovedVods, id);
    }
    const bool loved = m_lovedIds.contains(id);
    co_await storeVods(QLatin1String(prefs::kLovedVods), m_lovedVods);
    if (!guard)
        co_return;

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
    const qint64 id = vod.id();
    Json copy = vod.map();
    const auto found = std::find_if(m_historyVods.cbegin(), m_historyVods.cend(),
        [id](const Vod &entry) { return entry.id() == id; });
    if (found != m_historyVods.cend()) {
        static const char *const kCarried[] = { "progress_seconds", "duration_seconds",
            "updatetime", "from_index", "url_index", "source_name", "source_key", "episode_name",
            "episode_key", "history_url", "history_source_url", "url", "sourceUrl" };
        const Json &older = found->map();
        for (const char *key : kCarried) {
            const Json &value = json::at(older, key);
            if (!value.is_null() && !json::text(value).isEmpty())
                copy[key] = value;
        }
        removeId(m_historyVods, id);
    }
    m_historyVods.push_front(Vod(std::move(copy)));
    if (m_historyVods.size() > kLocalHistoryLimit)
        m_historyVods.resize(kLocalHistoryLimit);
    co_await storeVods(QLatin1String(prefs::kHistoryVods), m_historyVods);
    if (!guard)
        co_return;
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

        QList<Vod> history;
        history.reserve(qsizetype(merged.merged.size()));
        for (Json &record : merged.merged)
            history.push_back(Vod(std::move(record)));
        co_await storeVods(QLatin1String(prefs::kHistoryVods), history);
        if (!guard)
            co_return;
        m_historyVods = std::move(history);
        notify();
    } catch (...) {
        // The history stays as read from the store; the next attempt waits out the gate.
    }
}
