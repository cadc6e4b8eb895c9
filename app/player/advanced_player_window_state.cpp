/*
 * Runs the player screen from set-up to teardown and mirrors the media engine for QML. initState
 * picks the sources, creates the player and subscribes to it; the window's first frame then starts
 * initialize, which reads the preferences and opens the first episode. Engine signals are copied
 * into fields and announced through the one shared `changed` signal, while refreshMediaReady and
 * wakePolls pass the news to an open still waiting. Operations are coroutines that may outlive
 * this object, so those here test a QPointer guard after a wait before touching members. m_shown
 * and m_disposed bound the whole run, and a disposed state cannot be started again.
 */
#include "player/advanced_player_window_state.h"

#include "backend/crypto.h"
#include "backend/json_variant.h"
#include "core/bench_marks.h"
#include "core/completion.h"
#include "core/detach.h"
#include "media/video_surface.h"
#include "player/player_danmaku_texts.h"
#include "player/player_helpers.h"
#include "player/player_sources.h"
#include "player/player_texts.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

// The identifier of a title record: "vod_id", else "id", as text.
QString idText(const Json &record)
{
    return json::trimmedText(json::either(record, "vod_id", "id"));
}

} // namespace

AdvancedPlayerWindowState::AdvancedPlayerWindowState(QObject *parent) : QObject(parent)
{
    // The history timer is left out because it has to repeat: initState starts it once and it
    // ticks until dispose.
    for (QTimer *timer : { &m_controlsTimer, &m_lockButtonTimer, &m_hintTimer, &m_sleepTimer })
        timer->setSingleShot(true);
    connect(&m_controlsTimer, &QTimer::timeout, this, [this] {
        // The conditions are tested when the timer fires, since a lock or an opened panel may have
        // come after it was armed. An open panel keeps the controls up.
        if (!m_shown || m_locked || !m_panel.isEmpty())
            return;
        m_controlsVisible = false;
        notify();
    });
    connect(&m_lockButtonTimer, &QTimer::timeout, this, [this] {
        if (!m_shown || !m_locked)
            return;
        m_lockButtonVisible = false;
        notify();
    });
    connect(&m_sleepTimer, &QTimer::timeout, this, &AdvancedPlayerWindowState::onSleepTimer);
    connect(&m_hintTimer, &QTimer::timeout, this, [this] {
        if (!m_shown)
            return;
        m_hintText.clear();
        notify();
    });
    connect(&m_historyTimer, &QTimer::timeout, this, [this] {
        // Ticks while paused, or before an episode has a URL, save nothing.
        if (m_player && m_player->playing() && !m_currentUrl.isEmpty())
            core::detach(saveHistory());
    });
}

AdvancedPlayerWindowState::~AdvancedPlayerWindowState()
{
    dispose();
}

void AdvancedPlayerWindowState::setArgs(const PlayerArgs &args)
{
    // The title is the window's for good once its first episode opens.
    if (m_initialized)
        return;
    m_args = args;
    m_args.url = m_args.url.trimmed();
    // A screen whose arguments arrive after it was set up (QML may bind them from outside once
    // its own items are complete) chooses its sources again.
    if (m_shown)
        chooseSources();
    notify();
}

void AdvancedPlayerWindowState::chooseSources()
{
    // The groups come first because the lookup works on them, and the two indices mean nothing
    // against any other groups.
    m_groups = adv::advGroups(m_args.payload, m_args.url);
    std::tie(m_fromIndex, m_urlIndex)
        = adv::locateInitialUrl(m_args.payload, m_groups, m_args.url, { 0, 0 });
}

void AdvancedPlayerWindowState::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    // Without this a replaced window could still start initialize with its next frame.
    disconnect(m_firstFrame);
    m_window = window;
    // Covers a window that arrives after initState; one set earlier is connected there. After
    // initialization the first frame has no more work to do.
    if (window && m_shown && !m_initialized) {
        // Qt may emit frameSwapped from the render thread; the queued connection brings the call
        // to this object's own thread.
        m_firstFrame = connect(window, &QQuickWindow::frameSwapped, this,
            &AdvancedPlayerWindowState::onFirstFrame, Qt::QueuedConnection);
    }
    notify();
}

void AdvancedPlayerWindowState::setVideoController(VideoSurface *surface)
{
    if (m_videoController == surface)
        return;
    if (m_videoController)
        disconnect(m_videoController, &VideoSurface::frameRendered, this, nullptr);
    m_videoController = surface;
    if (surface)
        connect(surface, &VideoSurface::frameRendered, this, &AdvancedPlayerWindowState::onFrame);
    notify();
}

void AdvancedPlayerWindowState::onFrame()
{
    // Frames keep coming while a video plays, so the flag lets just one through each time it is
    // raised.
    if (!m_awaitingFrame)
        return;
    m_awaitingFrame = false;
    core::benchMark("first-frame");
    // The benchmarks time a player to its first picture and need no more of it.
    static const bool exitAfterFrame = qEnvironmentVariableIsSet("YARLO_EXIT_AFTER_FIRST_FRAME");
    if (exitAfterFrame)
        QCoreApplication::exit(0);
}

// --- life cycle ---

void AdvancedPlayerWindowState::initState()
{
    if (m_shown || m_disposed)
        return;
    chooseSources();

    m_player = media::createPlayer(media::PlayerRole::Main, this);
    // The signal reports only changes, so the starting value is read here.
    m_playing = m_player->playing();
    subscribe();
    m_shown = true;

    // The first frame on screen starts the preferences and the first open; a state without a
    // window (a test) calls initialize itself.
    if (m_window) {
        m_firstFrame = connect(m_window, &QQuickWindow::frameSwapped, this,
            &AdvancedPlayerWindowState::onFirstFrame, Qt::QueuedConnection);
    }

    // The interval is read once, so setTimings has to come before this call to have an effect on
    // it.
    m_historyTimer.start(m_timings.historySave);
    armControls();
}

// The connections are kept so that dispose can cut them before it releases the engine. Handlers
// that wake the polls do so last, so that a woken poll sees the updated position, duration or
// readiness rather than the old one.
void AdvancedPlayerWindowState::subscribe()
{
    MediaPlayer *player = m_player;
    m_subscriptions.append(connect(
        player, &MediaPlayer::positionChanged, this, [this](std::chrono::milliseconds position) {
            onPosition(position);
            wakePolls();
        }));
    m_subscriptions.append(connect(
        player, &MediaPlayer::durationChanged, this, [this](std::chrono::milliseconds duration) {
            if (!m_shown)
                return;
            m_duration = duration;
            notify();
            refreshMediaReady();
            wakePolls();
        }));
    m_subscriptions.append(
        connect(player, &MediaPlayer::bufferingChanged, this, [this](bool buffering) {
            // Only the field and the redraw depend on being shown; readiness is refreshed either
            // way.
            if (m_shown) {
                m_buffering = buffering;
                notify();
            }
            refreshMediaReady();
            wakePolls();
        }));
    m_subscriptions.append(connect(
        player, &MediaPlayer::bufferedPositionChanged, this, [this](std::chrono::milliseconds) {
            refreshMediaReady();
            wakePolls();
        }));
    m_subscriptions.append(
        connect(player, &MediaPlayer::completedChanged, this, [this](bool completed) {
            // The signal also reports the flag going back to false, which must not count as an
            // episode's end.
            if (completed)
                core::detach(handlePlaybackCompleted());
        }));
    m_subscriptions.append(
        connect(player, &MediaPlayer::playingChanged, this, [this](bool playing) {
            if (!m_shown)
                return;
            m_playing = playing;
            notify();
        }));
}

void AdvancedPlayerWindowState::onFirstFrame()
{
    disconnect(m_firstFrame);
    // Disconnecting does not withdraw queued calls already posted, so a second frame may still
    // arrive here and has to be ignored.
    if (!m_shown || m_initialized)
        return;
    emit keyboardFocusRequested();
    core::detach(initialize());
}

QCoro::Task<std::shared_ptr<PreferencesStore>> AdvancedPlayerWindowState::openStore()
{
    // A failed open leaves m_store null, so a later call tries again instead of remembering the
    // failure.
    if (!m_store) {
        QPointer guard(this);
        std::shared_ptr<PreferencesStore> opened;
        try {
            opened = co_await PreferencesStore::open(m_storeOptions);
        } catch (...) {
            // No store: the defaults stand and nothing is kept.
        }
        if (!guard)
            co_return std::shared_ptr<PreferencesStore>();
        // Two callers may wait for an open at the same time. The first to finish sets the store,
        // and the later one drops its own and returns the shared one.
        if (!m_store)
            m_store = std::move(opened);
    }
    co_return m_store;
}

QCoro::Task<> AdvancedPlayerWindowState::initialize()
{
    if (m_initialized || !m_shown)
        co_return;
    // Set before the first wait, so a second call during it returns at once. From here on setArgs
    // is ignored too.
    m_initialized = true;
    core::benchMark("initialize");
    QPointer guard(this);
    const std::shared_ptr<PreferencesStore> store = co_await openStore();
    if (!guard)
        co_return;

    if (store) {
        // The reads run in order, and one that throws skips those after it: values already taken
        // stay, the rest keep their defaults.
        try {
            const Json user = adv::decodePlayerMap(store->textUtf8(prefs::kUserInfo));
            m_token = json::text(json::at(user, "token"));
            m_appConfig = adv::decodePlayerMap(store->textUtf8(prefs::kAppConfig));

            const Json loved = json::parse(store->textUtf8(prefs::kLovedVods).value_or("[]"));
            const QString own = idText(m_args.payload);
            // A stored list that is damaged or not an array counts as not loved.
            m_loved = !loved.is_discarded() && loved.is_array()
                && std::any_of(loved.begin(), loved.end(), [&own](const Json &entry) {
                       return entry.is_object() && idText(entry) == own;
                   });

            const QString scope = this->scope();
            const auto seconds = [&](const char *prefix) {
                const qint64 stored = store->integer(QLatin1String(prefix) + scope).value_or(0);
                // Clamped as 64-bit before narrowing, so a huge stored number cannot wrap: 450
                // gives 300 and -5 gives 0.
                return int(std::clamp<qint64>(stored, 0, 300));
            };
            m_introSeconds = seconds(adv::prefs::kSkipIntro);
            m_outroSeconds = seconds(adv::prefs::kSkipOutro);
            m_autoSkip = store->truth(QLatin1String(adv::prefs::kAutoSkip) + scope).value_or(true);

            // From here the keys carry no scope, so these settings are shared by all titles,
            // unlike the skip settings above.
            m_danmakuEnabled
                = store->truth(QLatin1String(adv::prefs::kDanmakuEnabled)).value_or(true);
            const auto real = [&](const char *key, double fallback) {
                return store->real(QLatin1String(key)).value_or(fallback);
            };
            m_danmakuOpacity
                = clampDanmakuOpacity(real(adv::prefs::kDanmakuOpacity, danmaku::kDefaultOpacity));
            m_danmakuFontSize = clampDanmakuFontSize(
                real(adv::prefs::kDanmakuFontSize, danmaku::kDefaultFontSize));
            m_danmakuSpeed
                = clampDanmakuSpeed(real(adv::prefs::kDanmakuSpeed, danmaku::kDefaultSpeed));
            m_danmakuDisplayArea = clampDanmakuDisplayArea(
                real(adv::prefs::kDanmakuDisplayArea, danmaku::kDefaultDisplayArea));
            const double stored = real(adv::prefs::kVolume, 100);
            // std::clamp would pass NaN through, as every comparison with it is false, so it is
            // caught first. A stored 130 becomes 100.
            m_volume = std::isnan(stored) ? 100 : std::clamp(stored, 0.0, 100.0);
        } catch (...) {
            // A store that cannot be read leaves the defaults.
        }
    }
    // The guard only tells whether this object still exists; dispose may have cleared the player
    // during the wait. The volume is set before the open so that the first episode starts with it.
    if (m_player)
        co_await m_player->setVolume(m_volume);
    if (!guard)
        co_return;
    if (m_shown)
        notify();

    co_await switchEpisode(m_fromIndex, m_urlIndex, true);
    if (!guard)
        co_return;
    // Detached so that joining a room does not wait for the comments.
    core::detach(loadCommentsAndRelated());

    const QString code = json::trimmedText(json::at(m_args.payload, "watch_room_code"));
    // The token was read from the store above, so without a readable store no room is joined.
    if (!code.isEmpty() && !m_token.isEmpty() && m_shown)
        co_await openWatchTogether(code);
}

void AdvancedPlayerWindowState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    for (QTimer *timer : { &m_controlsTimer, &m_lockButtonTimer, &m_sleepTimer, &m_hintTimer,
             &m_historyTimer, &m_watchPollTimer })
        timer->stop();
    disconnect(m_firstFrame);
    // The empty answer counts as a cancel, so whoever awaits the room dialog is not left waiting.
    finishWatchDialog();
    if (!m_watchRoom.empty())
        core::detach(leaveWatchRoom(true));
    // The local history is written before this returns (the store is open by now); only the
    // upload goes on by itself.
    if (!m_currentUrl.isEmpty())
        core::detach(saveHistory());
    // Cut before the engine is disposed, so that signals from its teardown reach no handler here.
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    m_shown = false;
    m_danmakuInput.clear();
    m_commentInput.clear();
    m_watchMessageInput.clear();
    stopDanmakuTicker();
    m_danmakuFrames.release();
    if (MediaPlayer *player = m_player.data()) {
        // Cleared before the engine's own teardown, so code that runs during it or resumes later
        // finds no player. Deletion is left to the event loop.
        m_player = nullptr;
        player->dispose();
        player->deleteLater();
    }
}

QCoro::Task<> AdvancedPlayerWindowState::close()
{
    QPointer guard(this);
    try {
        // A failed save must not keep the window open, so its error is dropped.
        co_await saveHistory();
    } catch (...) {
    }
    if (!guard)
        co_return;
    if (!m_watchRoom.empty()) {
        // Leaving tells the others; a backend that does not answer must not keep the window.
        co_await core::within(leaveWatchRoom(true), m_timings.roomLeave);
        if (!guard)
            co_return;
    }
    // Teardown may have happened during the waits, and then there is no screen left to close.
    if (m_shown)
        emit leave();
}

// --- shared helpers ---

QString AdvancedPlayerWindowState::scope() const
{
    const QString id = idText(m_args.payload);
    // An id of 0 counts as none. Id 42 gives "vod_42"; without an id the title "a" encodes to
    // "YQ==" and gives "YQ". Stored settings are found by this text, so changing its form would
    // orphan them, and titles without an id share settings when their names are equal.
    if (!id.isEmpty() && id != u"0")
        return QStringLiteral("vod_") + id;
    QString encoded = QString::fromLatin1(crypto::base64UrlEncode(m_args.title.toUtf8()));
    encoded.remove(u'=');
    return encoded;
}

QString AdvancedPlayerWindowState::displayTitle() const
{
    const QString episode = episodeName();
    return episode.isEmpty() ? m_args.title : m_args.title + QStringLiteral(" · ") + episode;
}

void AdvancedPlayerWindowState::showHint(const QString &text)
{
    // Stopping the old countdown gives the newer hint its full time: with the default 2 seconds, a
    // hint that replaces another at 1.5 seconds goes at 3.5.
    m_hintTimer.stop();
    if (!m_shown)
        return;
    m_hintText = text;
    notify();
    m_hintTimer.start(m_timings.hint);
}

qint64 AdvancedPlayerWindowState::vodId() const
{
    // An id that is missing or not a number gives 0, the value scope also treats as no id.
    return json::tryParseInteger(idText(m_args.payload)).value_or(0);
}

// --- inputs ---

void AdvancedPlayerWindowState::setDanmakuInput(const QString &text)
{
    // An unchanged text ends here, so a two-way QML binding that writes the value back on
    // `changed` does not loop. The two setters below rely on the same check.
    if (m_danmakuInput == text)
        return;
    m_danmakuInput = text;
    notify();
}

void AdvancedPlayerWindowState::setCommentInput(const QString &text)
{
    if (m_commentInput == text)
        return;
    m_commentInput = text;
    notify();
}

void AdvancedPlayerWindowState::setWatchMessageInput(const QString &text)
{
    if (m_watchMessageInput == text)
        return;
    m_watchMessageInput = text;
    notify();
}

// --- QML entry points ---

void AdvancedPlayerWindowState::startSwitchEpisode(int episodeIndex)
{
    core::detach(switchEpisode(m_fromIndex, episodeIndex));
}

void AdvancedPlayerWindowState::startSwitchSource(int sourceIndex)
{
    core::detach(switchSource(sourceIndex));
}

void AdvancedPlayerWindowState::startRetry()
{
    core::detach(switchEpisode(m_fromIndex, m_urlIndex));
}

void AdvancedPlayerWindowState::startNextEpisode()
{
    if (hasNext())
        core::detach(switchEpisode(m_fromIndex, m_urlIndex + 1));
    else
        showHint(adv::texts::kLastEpisode);
}

void AdvancedPlayerWindowState::togglePlay()
{
    if (!m_player)
        return;
    // Asks the engine rather than m_playing, which is a copy that follows its signal.
    core::detach(m_player->playing() ? m_player->pause() : m_player->play());
    armControls();
}

void AdvancedPlayerWindowState::seekTo(qint64 positionMs)
{
    // Only the lower bound is held here: -500 becomes 0, while a position past the end is passed
    // on as it is.
    if (m_player)
        core::detach(m_player->seek(Ms(std::max<qint64>(0, positionMs))));
}

void AdvancedPlayerWindowState::startClose()
{
    core::detach(close());
}

QString AdvancedPlayerWindowState::formatMs(qint64 ms) const
{
    return adv::format(Ms(ms));
}

QVariantList AdvancedPlayerWindowState::qmlGroups() const
{
    QVariantList list;
    // A row's place in the list is the index startSwitchSource takes, so no group may be left out,
    // even one without episodes.
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const Json &source = m_groups[i];
        list.append(QVariantMap { { QStringLiteral("name"), adv::advSourceName(source, qint64(i)) },
            { QStringLiteral("episodeCount"),
                int(adv::advEpisodes(m_groups, qint64(i)).size()) } });
    }
    return list;
}

QVariantList AdvancedPlayerWindowState::qmlEpisodes() const
{
    QVariantList list;
    // Held in a local because episodes() returns a new value with each call. As with the groups,
    // the row's place is the index startSwitchEpisode takes.
    const Json all = episodes();
    for (std::size_t i = 0; i < all.size(); ++i)
        list.append(
            QVariantMap { { QStringLiteral("name"), adv::advEpisodeName(all[i], qint64(i)) } });
    return list;
}
