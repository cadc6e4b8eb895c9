// The player's danmaku: the episode's comments from the backend and the configured external
// feed, a clock that runs smoothly between the engine's position reports and drives the
// timeline once per displayed frame, the frames the overlay draws, the viewer's own comments,
// and the danmaku settings with their store.

#include "player/advanced_player_window_state.h"

#include "backend/http.h"
#include "core/detach.h"
#include "core/errors.h"
#include "danmaku/danmaku_feed.h"
#include "player/player_danmaku_texts.h"

#include <QFileInfo>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// The backend's answer holds at most this many comments of an episode.
constexpr int kBackendLimit = 5000;
// The external feed: its own time-outs, the redirects a feed service may send, and an answer
// no real episode's comments come near.
constexpr http::Timeouts kFeedTimeouts { 8000ms, 15000ms };
constexpr int kFeedRedirects = 5;
constexpr qint64 kFeedMaxBytes = 32 << 20;
// The clock: a new anchor once the engine's position and the anchor drift this far apart, and
// never more than this far ahead of the anchor.
constexpr double kReanchorSeconds = 0.25;
constexpr double kMaxLeadSeconds = 0.5;
constexpr double kMinRate = 0.5;
constexpr double kMaxRate = 8.0;

bool isLocalFile(const QString &address)
{
    return !address.isEmpty() && QFileInfo(address).isFile();
}

double secondsOf(std::chrono::milliseconds position)
{
    return double(position.count()) / 1000;
}

// A plain GET: none of the backend transport's headers (its request key, the viewer's token)
// go to an outside service.
QCoro::Task<Json> fetchExternalFeed(QString address)
{
    const http::Response response = co_await http::send(QNetworkRequest(QUrl(address)), "GET",
        QByteArray(), kFeedTimeouts, kFeedRedirects, kFeedMaxBytes);
    co_return danmakuFeedRows(response.body);
}

} // namespace

// --- the feed ---

QCoro::Task<> AdvancedPlayerWindowState::loadDanmaku()
{
    const qint64 id = vodId();
    if (id <= 0 || isLocalFile(m_currentUrl)) {
        if (m_shown)
            notify();
        co_return;
    }
    // The comments belong to the episode this load began for: once a newer open has started,
    // they are another episode's and are not shown.
    const int generation = m_loadGeneration;
    QPointer guard(this);
    Json rows = Json::array();

    const QString feed = danmakuFeedAddress(
        json::trimmedText(json::at(m_appConfig, "danmakuApi")), currentEpisodeSourceUrl());
    if (!feed.isEmpty()) {
        try {
            Json external = co_await fetchExternalFeed(feed);
            for (Json &row : external)
                rows.push_back(std::move(row));
        } catch (...) {
            // The outside feed is optional: its comments are left out.
        }
        if (!guard || m_loadGeneration != generation)
            co_return;
    }

    try {
        const Json body { { "vod_id", id }, { "episode_key", episodeKey().toStdString() },
            { "limit", kBackendLimit } };
        const Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/danmaku"), body);
        if (answer.is_array()) {
            for (const Json &row : answer) {
                if (row.is_object())
                    rows.push_back(row);
            }
        }
    } catch (...) {
        // Loading reports nothing: the backend's comments are left out.
    }
    if (!guard || m_loadGeneration != generation || !m_shown)
        co_return;
    sortDanmakuRows(rows);
    notify();
    applyDanmakuRows(rows);
}

void AdvancedPlayerWindowState::applyDanmakuRows(const Json &rows)
{
    m_danmakuRows = danmakuItemsFromRows(rows);
    resetDanmakuTimeline();
    startDanmakuTicker();
}

// --- the ticker and the clock ---

void AdvancedPlayerWindowState::startDanmakuTicker()
{
    if (m_danmakuTicker || !m_danmakuEnabled || m_danmakuRows.empty() || !m_shown)
        return;
    watchDanmakuWindow();
    // Nobody sees a hidden or minimised window's comments; the clock rests until it shows.
    if (danmakuWindowHidden())
        return;
    DanmakuTicker::Callback tick = [this](Ms elapsed) { onDanmakuTick(elapsed); };
    m_danmakuTicker = m_danmakuTickerFactory ? m_danmakuTickerFactory(std::move(tick))
                                             : startFrameTicker(std::move(tick));
}

void AdvancedPlayerWindowState::stopDanmakuTicker()
{
    m_danmakuTicker.reset();
    m_danmakuAnchorElapsed = Ms(0);
}

bool AdvancedPlayerWindowState::danmakuWindowHidden() const
{
    if (!m_window)
        return false;
    const QWindow::Visibility visibility = m_window->visibility();
    return visibility == QWindow::Hidden || visibility == QWindow::Minimized;
}

void AdvancedPlayerWindowState::watchDanmakuWindow()
{
    if (!m_window || m_danmakuWatchedWindow == m_window)
        return;
    if (m_danmakuWatchedWindow)
        disconnect(m_danmakuWatchedWindow, &QWindow::visibilityChanged, this, nullptr);
    m_danmakuWatchedWindow = m_window;
    connect(m_window, &QWindow::visibilityChanged, this, [this] {
        if (danmakuWindowHidden())
            stopDanmakuTicker();
        else if (m_player && m_player->playing() && !m_buffering)
            startDanmakuTicker();
    });
}

void AdvancedPlayerWindowState::resetDanmakuTimeline()
{
    stopDanmakuTicker();
    m_danmakuTimeline.reset();
    m_danmakuAnchorSeconds = -1;
    m_danmakuFrames.publish(DanmakuFrame::empty());
}

void AdvancedPlayerWindowState::updateDanmaku(Ms position)
{
    if (!m_danmakuEnabled) {
        stopDanmakuTicker();
        return;
    }
    if (!m_player || !m_player->playing() || m_buffering) {
        stopDanmakuTicker();
        publishDanmakuFrame(secondsOf(position));
        return;
    }
    startDanmakuTicker();
}

void AdvancedPlayerWindowState::onDanmakuTick(Ms elapsed)
{
    if (!m_shown || !m_danmakuEnabled) {
        stopDanmakuTicker();
        return;
    }
    if (!m_player || !m_player->playing() || m_buffering) {
        stopDanmakuTicker();
        publishDanmakuFrame(secondsOf(m_player ? m_player->position() : m_position));
        return;
    }
    const double position = secondsOf(m_player->position());
    if (m_danmakuAnchorSeconds < 0
        || std::abs(m_danmakuAnchorSeconds - position) > kReanchorSeconds) {
        m_danmakuAnchorSeconds = position;
        m_danmakuAnchorElapsed = elapsed;
    }
    const double since = secondsOf(elapsed - m_danmakuAnchorElapsed);
    const double rate = std::clamp(m_rate, kMinRate, kMaxRate);
    const double now
        = std::min(m_danmakuAnchorSeconds + since * rate, m_danmakuAnchorSeconds + kMaxLeadSeconds);
    m_danmakuTimeline.advance(m_danmakuRows, activeDanmakuLaneCount(), m_viewportWidth,
        m_danmakuFontSize / 20, now, position, m_danmakuSpeed);
    publishDanmakuFrame(now);
}

void AdvancedPlayerWindowState::publishDanmakuFrame(double seconds)
{
    if (m_danmakuFrames.frame().sameAs(m_danmakuTimeline.active(), seconds))
        return;
    m_danmakuFrames.publish(DanmakuFrame(m_danmakuTimeline.active(), seconds));
}

int AdvancedPlayerWindowState::activeDanmakuLaneCount() const
{
    return danmakuLaneCountForDisplayArea(m_danmakuDisplayArea);
}

// --- switching and sending ---

QCoro::Task<> AdvancedPlayerWindowState::setDanmakuEnabled(bool enabled)
{
    m_danmakuEnabled = enabled;
    notify();
    if (!enabled) {
        stopDanmakuTicker();
        m_danmakuTimeline.clearShown();
        m_danmakuFrames.publish(DanmakuFrame::empty());
    } else {
        startDanmakuTicker();
    }
    QPointer guard(this);
    const std::shared_ptr<PreferencesStore> store = co_await openStore();
    if (!guard || !store)
        co_return;
    try {
        store->setTruth(QLatin1String(adv::prefs::kDanmakuEnabled), enabled);
    } catch (...) {
    }
}

QCoro::Task<> AdvancedPlayerWindowState::sendDanmaku(std::optional<QString> text)
{
    const QString content = text.value_or(m_danmakuInput).trimmed();
    if (content.isEmpty() || m_sendingDanmaku)
        co_return;
    if (isLocalFile(m_currentUrl)) {
        showHint(adv::texts::kDanmakuOffline);
        co_return;
    }
    if (m_token.isEmpty()) {
        showHint(adv::texts::kDanmakuLoginFirst);
        co_return;
    }
    const qint64 id = vodId();
    if (id <= 0) {
        showHint(adv::texts::kDanmakuNoId);
        co_return;
    }

    QPointer guard(this);
    m_sendingDanmaku = true;
    notify();
    try {
        const Json body { { "vod_id", id }, { "content", content.toStdString() },
            { "position_seconds", m_position.count() / 1000 }, { "color", "#FFFFFF" },
            { "episode_key", episodeKey().toStdString() },
            { "play_url", m_currentUrl.toStdString() } };
        Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/danmaku_add"), body, m_token);
        if (!guard)
            co_return;
        if (!answer.is_object()) {
            answer = Json { { "content", content.toStdString() },
                { "position_seconds", m_position.count() / 1000 }, { "color", "#FFFFFF" } };
        }
        const Json &shownText = json::at(answer, "content");
        const QString shown = (shownText.is_null() ? content : json::text(shownText)).trimmed();
        if (!shown.isEmpty()) {
            const double at = secondsOf(m_position);
            const Json &colour = json::at(answer, "color");
            const DanmakuItem item(at,
                danmakuMode(json::either(answer, "mode", "position")).toStdString(),
                advDanmakuColor(colour.is_null() ? QStringLiteral("#FFFFFF") : json::text(colour)),
                shown.toStdString());
            // Kept with the episode's comments, so that a seek back shows it again.
            std::vector<DanmakuItem> rows = m_danmakuRows;
            const auto place = std::upper_bound(rows.begin(), rows.end(), at,
                [](double time, const DanmakuItem &row) { return time < row.time(); });
            rows.insert(place, item);
            m_danmakuRows = std::move(rows);
            m_danmakuTimeline.insertNow(item, at);
            // Published even when the clock stands still (paused): the comment shows at once.
            m_danmakuFrames.publish(DanmakuFrame(m_danmakuTimeline.active(), at));
            startDanmakuTicker();
        }
        m_danmakuInput.clear();
        showHint(adv::texts::kDanmakuSent);
    } catch (...) {
        if (!guard)
            co_return;
        showHint(cleanError(std::current_exception()));
    }
    if (m_shown) {
        m_sendingDanmaku = false;
        notify();
    }
}

// --- settings ---

void AdvancedPlayerWindowState::previewDanmakuSettings(const AdvDanmakuSettings &settings)
{
    const AdvDanmakuSettings normalized = settings.normalized();
    m_danmakuOpacity = normalized.opacity;
    m_danmakuFontSize = normalized.fontSize;
    m_danmakuSpeed = normalized.speed;
    m_danmakuDisplayArea = normalized.displayArea;
    notify();
}

QCoro::Task<> AdvancedPlayerWindowState::saveDanmakuSettings(AdvDanmakuSettings settings)
{
    const AdvDanmakuSettings normalized = settings.normalized();
    previewDanmakuSettings(normalized);
    QPointer guard(this);
    const std::shared_ptr<PreferencesStore> store = co_await openStore();
    if (!guard || !store)
        co_return;
    try {
        store->setReal(QLatin1String(adv::prefs::kDanmakuOpacity), normalized.opacity);
        store->setReal(QLatin1String(adv::prefs::kDanmakuFontSize), normalized.fontSize);
        store->setReal(QLatin1String(adv::prefs::kDanmakuSpeed), normalized.speed);
        store->setReal(QLatin1String(adv::prefs::kDanmakuDisplayArea), normalized.displayArea);
    } catch (...) {
        // What the store makes of the writes is not the settings' concern.
    }
}

// --- QML entry points ---

void AdvancedPlayerWindowState::startSetDanmakuEnabled(bool enabled)
{
    core::detach(setDanmakuEnabled(enabled));
}

void AdvancedPlayerWindowState::startSendDanmaku(const QString &text)
{
    core::detach(sendDanmaku(text));
}

void AdvancedPlayerWindowState::startPreviewDanmakuSettings(
    double opacity, double fontSize, double speed, double displayArea)
{
    previewDanmakuSettings({ opacity, fontSize, speed, displayArea });
}

void AdvancedPlayerWindowState::startSaveDanmakuSettings(
    double opacity, double fontSize, double speed, double displayArea)
{
    core::detach(saveDanmakuSettings({ opacity, fontSize, speed, displayArea }));
}
