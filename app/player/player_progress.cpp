// Where the viewer is: the position events, and the watch history that the main window offers
// to continue from (stored for every process of the user, uploaded for a signed-in one).

#include "player/advanced_player_window_state.h"

#include "core/detach.h"
#include "player/player_helpers.h"
#include "player/player_sources.h"

#include <QDateTime>

namespace {

// The local history keeps this many titles.
constexpr std::size_t kHistoryCap = 50;
// A move by more than this from the previous position event is a jump; a step back by more
// than kBackStepMs is one too. Either makes the danmaku start over from the new place.
constexpr qint64 kJumpMs = 1800;
constexpr qint64 kBackStepMs = 250;
// Position events come several times a second; the screen is redrawn every half second.
constexpr qint64 kRedrawStepMs = 500;

QCoro::Task<> uploadHistory(PcApi api, Json record, QString token)
{
    Json body { { "action", "update" }, { "vods", Json::array({ std::move(record) }) } };
    co_await api.post(QStringLiteral("/api/v1/vod/historyvod"), std::move(body), token);
}

} // namespace

Json AdvancedPlayerWindowState::historyRecord(qint64 id) const
{
    Json record = m_args.payload.is_object() ? m_args.payload : Json::object();
    const Json source = m_groups.empty()
        ? Json::object()
        : m_groups[std::size_t(adv::clampIndex(m_fromIndex, m_groups.size()))];
    record["action"] = "update";
    record["vod_id"] = id;
    record["vod_name"] = m_args.title.toStdString();
    record["from_index"] = m_fromIndex;
    record["url_index"] = m_urlIndex;
    record["source_name"] = adv::advSourceName(source, m_fromIndex).toStdString();
    record["source_key"] = "source:" + std::to_string(m_fromIndex);
    record["episode_name"] = episodeName().toStdString();
    record["episode_key"] = episodeKey().toStdString();
    record["history_url"] = m_currentUrl.toStdString();
    record["history_source_url"] = currentEpisodeSourceUrl().toStdString();
    record["progress_seconds"] = m_position.count() / 1000;
    record["duration_seconds"] = m_duration.count() / 1000;
    record["updatetime"] = QDateTime::currentSecsSinceEpoch();
    return record;
}

QCoro::Task<> AdvancedPlayerWindowState::saveHistory()
{
    const qint64 id = vodId();
    if (id <= 0 || m_currentUrl.isEmpty() || !m_episodeStarted)
        co_return;
    Json record = historyRecord(id);

    QPointer guard(this);
    const std::shared_ptr<PreferencesStore> store = co_await openStore();
    if (!guard)
        co_return;
    if (store) {
        const QString own = QString::number(id);
        // One transaction from read to write: a save of the main window or of another player in
        // between would otherwise be lost.
        store->updateTextUtf8(QLatin1String(prefs::kHistoryVods),
            [&record, &own](const std::optional<QByteArray> &stored) -> std::optional<QByteArray> {
                Json list = adv::decodePlayerList(stored);
                Json kept = Json::array({ record });
                for (const Json &entry : list) {
                    if (json::trimmedText(json::either(entry, "vod_id", "id")) == own)
                        continue;
                    if (kept.size() >= kHistoryCap)
                        break;
                    kept.push_back(entry);
                }
                return json::dumpUtf8(kept);
            });
    }
    // The upload goes on by itself: a backend that does not answer must not hold an episode
    // switch or the window's closing.
    if (!m_token.isEmpty())
        core::detach(uploadHistory(m_api, std::move(record), m_token));
}

void AdvancedPlayerWindowState::resetEpisodeProgress()
{
    m_episodeStarted = false;
    m_awaitingFrame = false;
    m_position = Ms(0);
    m_duration = Ms(0);
    m_lastPositionMs = -1;
    m_lastRebuildMs = -1;
    m_positionMs = 0;
    emit positionMsChanged();
    m_danmakuRows.clear();
    resetDanmakuTimeline();
}

void AdvancedPlayerWindowState::onPosition(Ms position)
{
    if (!m_shown)
        return;
    const qint64 ms = position.count();
    const qint64 last = m_lastPositionMs;
    bool jumped = false;
    if (last >= 0)
        jumped = std::abs(ms - last) > kJumpMs || ms + kBackStepMs < last;
    m_position = position;
    m_lastPositionMs = ms;
    m_positionMs = ms;
    emit positionMsChanged();
    if (jumped)
        resetDanmakuTimeline();
    updateDanmaku(position);
    if (m_lastRebuildMs < 0 || std::abs(ms - m_lastRebuildMs) >= kRedrawStepMs) {
        m_lastRebuildMs = ms;
        notify();
    }
    handleEpisodeEnd();
    refreshMediaReady();
}

void AdvancedPlayerWindowState::handleEpisodeEnd() { }

QCoro::Task<> AdvancedPlayerWindowState::handlePlaybackCompleted()
{
    co_return;
}
