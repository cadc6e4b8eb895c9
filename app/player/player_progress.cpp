// Where the viewer is: the position events, and the watch history that the main window offers
// to continue from (stored for every process of the user, uploaded for a signed-in one).

#include "player/advanced_player_window_state.h"

#include "core/detach.h"
#include "core/errors.h"
#include "player/player_helpers.h"
#include "player/player_sources.h"
#include "player/player_texts.h"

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
// Pausing at the end of an episode: when this little or less is left.
constexpr std::chrono::milliseconds kSleepAtEndWindow { 650 };
// The outro rule leaves media alone that is not this much longer than intro and outro.
constexpr qint64 kOutroMargin = 3;
constexpr int kSkipLimit = 300;
constexpr int kSleepMinimum = 5;
constexpr int kSleepMaximum = 120;

QCoro::Task<> uploadHistory(PcApi api, Json record, QString token)
{
    Json body { { "action", "update" }, { "vods", Json::array({ std::move(record) }) } };
    co_await api.post(QStringLiteral("/api/v1/vod/historyvod"), std::move(body), token);
}

} // namespace

Json AdvancedPlayerWindowState::historyRecord(qint64 id) const
{
    Json record = m_args.payload.is_object() ? m_args.payload : Json::object();
    // A room is joined once, from the main window's hand-over: a record kept with its code would
    // offer to join a room long left whenever the title is continued later.
    record.erase("watch_room_code");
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

void AdvancedPlayerWindowState::handleEpisodeEnd()
{
    if (m_switching || m_duration <= Ms(0))
        return;
    const Ms remaining = m_duration - m_position;
    if (m_sleepAtEnd && remaining <= kSleepAtEndWindow) {
        m_sleepAtEnd = false;
        if (m_player)
            core::detach(m_player->pause());
        showHint(adv::texts::kPausedAtEpisodeEnd);
        notify();
        return;
    }
    const qint64 wholeDuration = m_duration.count() / 1000;
    // Short media are never cut: the outro needs room after the intro.
    if (m_autoSkip && m_outroSeconds > 0 && hasNext() && m_player && m_player->playing()
        && wholeDuration > m_introSeconds + m_outroSeconds + kOutroMargin
        && m_position.count() / 1000 >= 1 && remaining.count() / 1000 <= m_outroSeconds) {
        showHint(adv::texts::kOutroSkipped);
        core::detach(switchEpisode(m_fromIndex, m_urlIndex + 1));
    }
}

QCoro::Task<> AdvancedPlayerWindowState::handlePlaybackCompleted()
{
    if (m_switching || m_loading)
        co_return;
    QPointer guard(this);
    co_await saveHistory();
    if (!guard)
        co_return;
    if (m_sleepAtEnd) {
        m_sleepAtEnd = false;
        if (m_player)
            co_await m_player->pause();
        if (!guard)
            co_return;
        if (m_shown)
            notify();
        showHint(adv::texts::kPausedAtEpisodeEnd);
        co_return;
    }
    if (hasNext()) {
        showHint(adv::texts::kCompletedNext);
        co_await switchEpisode(m_fromIndex, m_urlIndex + 1);
        co_return;
    }
    showHint(adv::texts::kCompletedLast);
}

// --- intro and outro ---

QCoro::Task<> AdvancedPlayerWindowState::saveSkip(int intro, int outro, bool enabled)
{
    m_introSeconds = std::clamp(intro, 0, kSkipLimit);
    m_outroSeconds = std::clamp(outro, 0, kSkipLimit);
    m_autoSkip = enabled;
    notify();
    QPointer guard(this);
    const std::shared_ptr<PreferencesStore> store = co_await openStore();
    if (!guard)
        co_return;
    if (store) {
        try {
            const QString scope = this->scope();
            store->setInteger(QLatin1String(adv::prefs::kSkipIntro) + scope, m_introSeconds);
            store->setInteger(QLatin1String(adv::prefs::kSkipOutro) + scope, m_outroSeconds);
            store->setTruth(QLatin1String(adv::prefs::kAutoSkip) + scope, m_autoSkip);
        } catch (...) {
            showHint(cleanError(std::current_exception()));
            co_return;
        }
    }
    // Inside the intro now: over it at once. Not while an episode opens, after a failed open or
    // without one: the position says nothing then, and the jump would take the place of the
    // open's own start position.
    if (m_autoSkip && m_introSeconds > 0 && m_position.count() / 1000 < m_introSeconds
        && !m_switching && m_loadError.isEmpty() && !m_currentUrl.isEmpty()) {
        m_pendingSeekSeconds = m_introSeconds;
        m_pendingSeekIsResume = false;
        m_pendingSeekGeneration = m_loadGeneration;
        refreshMediaReady();
        co_await waitForPendingSeek(m_loadGeneration);
        if (!guard)
            co_return;
    }
    showHint(adv::texts::kSkipSaved);
}

// --- sleep ---

void AdvancedPlayerWindowState::startSleep(int minutes)
{
    m_sleepTimer.stop();
    const int m = std::clamp(minutes, kSleepMinimum, kSleepMaximum);
    m_sleepMinutes = m;
    m_sleepDeadline = QDateTime::currentDateTime().addSecs(qint64(m) * 60);
    m_sleepAtEnd = false;
    notify();
    m_sleepTimer.start(m_timings.sleepMinute * m);
    showHint(QString::number(m) + adv::texts::kSleepStartedSuffix);
}

void AdvancedPlayerWindowState::onSleepTimer()
{
    core::detach([](QPointer<AdvancedPlayerWindowState> self) -> QCoro::Task<> {
        if (!self || !self->m_player)
            co_return;
        co_await self->m_player->pause();
        if (!self || !self->m_shown)
            co_return;
        self->m_sleepDeadline.reset();
        self->notify();
        self->showHint(adv::texts::kSleepEnded);
    }(this));
}

void AdvancedPlayerWindowState::setSleepAtEnd(bool value)
{
    m_sleepTimer.stop();
    m_sleepDeadline.reset();
    m_sleepAtEnd = value;
    notify();
}

void AdvancedPlayerWindowState::disableSleep()
{
    m_sleepTimer.stop();
    m_sleepDeadline.reset();
    m_sleepAtEnd = false;
    notify();
}

bool AdvancedPlayerWindowState::sleepCountdownRunning() const
{
    return m_sleepDeadline && QDateTime::currentDateTime() < *m_sleepDeadline;
}

QString AdvancedPlayerWindowState::sleepStatus() const
{
    if (sleepCountdownRunning()) {
        const qint64 left = QDateTime::currentDateTime().msecsTo(*m_sleepDeadline);
        return adv::texts::kSleepRemainingBefore + adv::format(Ms(left))
            + adv::texts::kSleepRemainingAfter;
    }
    if (m_sleepAtEnd)
        return adv::texts::kSleepAtEnd;
    return adv::texts::kSleepOff;
}

void AdvancedPlayerWindowState::startSaveSkip(int intro, int outro, bool enabled)
{
    core::detach(saveSkip(intro, outro, enabled));
}
