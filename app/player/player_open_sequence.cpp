// Opening an episode: resolve its address, open it paused, wait until the engine knows the
// length, move to the pending position (the stored progress, the position kept across a source
// switch, or the end of the intro), check that the engine arrived, then play. Every wait is
// bounded, and a newer sequence makes an older one give up: only the newest sequence seeks,
// plays, or sets and clears the screen's loading state.

#include "player/advanced_player_window_state.h"

#include "core/bench_marks.h"
#include "core/completion.h"
#include "core/detach.h"
#include "core/errors.h"
#include "player/player_helpers.h"
#include "player/player_sources.h"
#include "player/player_texts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <cstdlib>

namespace {

// The poll limits count intervals of m_timings.poll, so the real waiting time grows and shrinks
// with that setting.
constexpr int kReadyPolls = 300;
constexpr int kPendingSeekPolls = 450;
constexpr int kSeekCheckPolls = 80;
// How far the engine may be from the target and still count as arrived: for 100 s, anything from
// 97.5 s to 102.5 s.
constexpr qint64 kArrivalToleranceMs = 2500;
constexpr qint64 kCatchUpMs = 200;
// A resume position counts only above this many seconds.
constexpr qint64 kResumeThreshold = 3;

} // namespace

// Tries the sources of an address in order: an existing local file, the backend's answer for the
// episode address, then an address that is direct by itself. It throws when none of them serves.
QCoro::Task<QString> AdvancedPlayerWindowState::resolveUrl(int sourceIndex, int episodeIndex)
{
    const Json all = adv::advEpisodes(m_groups, sourceIndex);
    // Episode and source are copies, so they stay valid across the request even if the groups
    // change meanwhile.
    const Json episode = all.empty() ? Json::object()
                                     : all[std::size_t(adv::clampIndex(episodeIndex, all.size()))];
    const Json source = m_groups.empty()
        ? Json::object()
        : m_groups[std::size_t(adv::clampIndex(sourceIndex, m_groups.size()))];

    const QString localPath = json::trimmedText(json::at(episode, "local_path"));
    if (!localPath.isEmpty() && QFileInfo(localPath).isFile())
        co_return localPath;

    const QString url = json::trimmedText(json::at(episode, "url"));
    QString address
        = json::has(episode, "sourceUrl") ? json::trimmedText(json::at(episode, "sourceUrl")) : url;
    if (address.isEmpty())
        address = m_args.url.trimmed();
    if (address.isEmpty())
        throw AppError(adv::texts::kNoAddress);

    const Json &analysis = json::at(source, "analysis");
    const Json body { { "analysisList", analysis.is_array() ? analysis : Json::array() },
        { "playurl", address.toStdString() } };
    try {
        const Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/analysis"), body);
        const QString resolved = json::trimmedText(json::at(answer, "url"));
        if (!resolved.isEmpty())
            co_return resolved;
    } catch (...) {
        // A failed request is final only when neither address can be played directly; otherwise
        // the fallbacks below take over.
        if (!adv::advIsDirect(address) && !adv::advIsDirect(url))
            throw;
    }
    if (adv::advIsDirect(url))
        co_return url;
    if (adv::advIsDirect(address))
        co_return address;
    throw AppError(adv::texts::kResolveFailed);
}

// Runs one opening from the address to playing. Each run takes a new generation number and
// compares it after waits, so a run that was overtaken leaves the screen to the newer one.
// Failures inside the sequence end in the catch, which turns them into the load error, and the
// closing part clears the loading state.
QCoro::Task<> AdvancedPlayerWindowState::switchEpisode(
    int sourceIndex, int episodeIndex, bool initial, qint64 resumeSeconds)
{
    // The initial opening is let through even while a switch is marked as running.
    if (m_switching && !initial)
        co_return;
    QPointer guard(this);
    if (!initial && !m_currentUrl.isEmpty()) {
        // Set before the wait below, so a second request arriving during the save is turned away
        // by the check above.
        m_switching = true;
        try {
            // Saved while the indexes and the address still name the outgoing episode. A failed
            // save does not stop the switch.
            co_await saveHistory();
        } catch (...) {
        }
        if (!guard)
            co_return;
    }

    const int generation = ++m_loadGeneration;
    // The old target and readiness are dropped before anything new is awaited; otherwise a seek
    // meant for the previous episode could be applied to this one.
    m_pendingSeekSeconds.reset();
    m_pendingSeekIsResume = false;
    m_pendingSeekGeneration = generation;
    m_seekInFlight = false;
    m_mediaReady = false;
    m_buffering = true;
    m_switching = true;
    if (m_shown) {
        m_loading = true;
        m_loadError.clear();
        m_panel.clear();
        notify();
    }

    try {
        const int source = adv::clampIndex(sourceIndex, m_groups.size());
        const Json all = adv::advEpisodes(m_groups, source);
        if (all.empty())
            throw AppError(adv::texts::kNoEpisodes);
        const int episode = adv::clampIndex(episodeIndex, all.size());

        const QString address = co_await resolveUrl(source, episode);
        if (!guard)
            co_return;
        core::benchMark("resolved", address);

        // The indexes move only after the address is resolved, so a failure up to here leaves the
        // previous episode current.
        m_fromIndex = source;
        m_urlIndex = episode;
        m_currentUrl = address;
        resetEpisodeProgress();
        if (!m_player)
            throw AppError(adv::texts::kLoadFailed);

        // The position to start from is known before the open: the engine opens there, and the
        // verified move below finds it already in place.
        qint64 resume = resumeSeconds;
        if (initial) {
            const std::optional<QString> stored
                = json::textForm(json::at(m_args.payload, "progress_seconds"));
            resume = stored ? json::tryParseInteger(*stored).value_or(0) : 0;
        }
        // A resume position wins over the intro. With an intro of 90 s and skipping on, a resume
        // of 4 starts at 4, while a resume of 3 is not above the threshold and starts at 90. With
        // neither, the episode starts at 0.
        std::optional<qint64> pending;
        if (resume > kResumeThreshold)
            pending = resume;
        else if (m_autoSkip && m_introSeconds >= 1)
            pending = m_introSeconds;
        // Remembered so that applyPendingSeek can tell whether the engine was already opened at
        // the target.
        m_openedAtSeconds = pending.value_or(0);

        const bool opened = co_await core::within(
            m_player->open(address, false, std::chrono::seconds(m_openedAtSeconds)),
            m_timings.openTimeout);
        if (!guard)
            co_return;
        if (!opened)
            throw AppError(adv::texts::kOpenTimeout);
        core::benchMark("opened");
        if (!m_player)
            throw AppError(adv::texts::kLoadFailed);
        co_await m_player->setRate(m_rate);
        if (!guard)
            co_return;

        // Set only after the open has finished, so readiness reported during the open finds no
        // target and starts no seek.
        m_pendingSeekSeconds = pending;
        m_pendingSeekIsResume = resume > kResumeThreshold;
        m_pendingSeekGeneration = generation;

        refreshMediaReady();

        const bool ready = co_await waitForMediaReady(generation);
        if (!guard)
            co_return;
        if (!ready)
            throw AppError(adv::texts::kMediaInfoTimeout);
        const bool arrived = co_await waitForPendingSeek(generation);
        if (!guard)
            co_return;
        if (!arrived)
            throw AppError(adv::texts::kSeekFailed);
        core::benchMark("positioned");
        m_awaitingFrame = true;

        if (m_loadGeneration != generation)
            co_return; // a newer sequence owns the screen now
        if (!m_player)
            throw AppError(adv::texts::kLoadFailed);
        co_await m_player->play();
        if (!guard)
            co_return;
        m_episodeStarted = true;
        // Detached, so neither the danmaku nor the history holds up the end of the sequence.
        core::detach(loadDanmaku());
        core::detach(saveHistory());
    } catch (...) {
        if (!guard)
            co_return;
        // An overtaken sequence often fails because of the newer one; its error must not appear on
        // the newer one's screen.
        if (m_loadGeneration == generation) {
            m_loadError = adv::texts::kLoadFailed;
            m_pendingSeekSeconds.reset();
            m_pendingSeekIsResume = false;
        }
    }
    if (!guard || m_loadGeneration != generation)
        co_return;
    m_switching = false;
    if (m_shown) {
        m_loading = false;
        notify();
        armControls();
    }
}

// Ready means that the length is known and nothing is buffering. Only a change has an effect, and
// a change to ready starts the pending seek at once instead of at the next poll.
void AdvancedPlayerWindowState::refreshMediaReady()
{
    const bool ready = m_duration > Ms(0) && !m_buffering;
    if (ready == m_mediaReady)
        return;
    m_mediaReady = ready;
    if (ready && m_pendingSeekSeconds && m_pendingSeekGeneration == m_loadGeneration)
        core::detach([](QCoro::Task<bool> seek) -> QCoro::Task<> { co_await std::move(seek); }(
                                                    applyPendingSeek(m_loadGeneration)));
}

void AdvancedPlayerWindowState::wakePolls()
{
    // The list is emptied before the first wake: a resumed wait may register a new poll, which
    // must not land in the list being walked.
    for (core::Completion<> &poll : std::exchange(m_polls, {}))
        poll.succeed();
}

// Waits until the deadline or until wakePolls, whichever comes first. Polls ended by their timer
// stay in the list until a later call removes them here.
QCoro::Task<> AdvancedPlayerWindowState::pollPause(QDeadlineTimer until)
{
    std::erase_if(m_polls, [](const core::Completion<> &poll) { return poll.done(); });
    core::Completion<> wake;
    m_polls.push_back(wake);
    // Not tied to this object: a screen that goes while a sequence waits still lets it end.
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, until.remainingTime())),
        QCoreApplication::instance(), [wake]() mutable { wake.succeed(); });
    co_await wake;
}

// Waits for readiness within a fixed number of intervals. Early wakes stay inside the inner loop,
// so a burst of engine news does not use up the count.
QCoro::Task<bool> AdvancedPlayerWindowState::waitForMediaReady(int generation)
{
    QPointer guard(this);
    for (int poll = 0; poll < kReadyPolls && m_loadGeneration == generation; ++poll) {
        // A poll interval, in which news from the engine is looked at as it comes.
        const QDeadlineTimer next(m_timings.poll);
        do {
            refreshMediaReady();
            if (m_mediaReady)
                co_return true;
            co_await pollPause(next);
            if (!guard)
                co_return false;
        } while (!next.hasExpired() && m_loadGeneration == generation);
    }
    // Also returned when a newer sequence took over; the caller then throws, but its catch stays
    // silent because the generation differs.
    co_return false;
}

QCoro::Task<bool> AdvancedPlayerWindowState::waitForPendingSeek(int generation)
{
    // No target of this generation means there is nothing to wait for, which counts as arrived.
    if (!m_pendingSeekSeconds || m_pendingSeekGeneration != generation)
        co_return true;
    QPointer guard(this);
    // The target can also be cleared by the seek that refreshMediaReady starts, so the loop ends
    // on that as well and the result is then true.
    for (int poll = 0; poll < kPendingSeekPolls && m_pendingSeekSeconds; ++poll) {
        if (m_loadGeneration != generation)
            co_return false;
        refreshMediaReady();
        if (m_mediaReady) {
            // False can mean that another seek is still in flight; the loop then pauses and looks
            // again.
            const bool done = co_await applyPendingSeek(generation);
            if (!guard)
                co_return false;
            if (done)
                co_return true;
        }
        co_await QCoro::sleepFor(m_timings.poll);
        if (!guard)
            co_return false;
    }
    if (m_loadGeneration == generation && m_pendingSeekSeconds)
        showHint(adv::texts::kSeekSlow);
    co_return !m_pendingSeekSeconds;
}

// Moves to the pending target and confirms the arrival from the engine's own position. Only one
// call works at a time: m_seekInFlight turns others away, so each exit that still has the object
// clears it.
QCoro::Task<bool> AdvancedPlayerWindowState::applyPendingSeek(int generation)
{
    const qint64 wholeDuration = m_duration.count() / 1000;
    if (m_loadGeneration != generation || m_pendingSeekGeneration != generation
        || !m_pendingSeekSeconds || *m_pendingSeekSeconds <= 0 || m_seekInFlight || !m_mediaReady
        || m_currentUrl.isEmpty() || wholeDuration <= 0 || !m_player)
        co_return false;

    // Kept one second short of the end: with a length of 100.9 s the whole duration is 100, so a
    // target of 120 becomes 99. The check above guarantees at least one whole second, which keeps
    // the clamp's bounds in order.
    const qint64 target = std::clamp<qint64>(*m_pendingSeekSeconds, 0, wholeDuration - 1);
    m_seekInFlight = true;
    QPointer guard(this);
    // Opened at the target itself, the engine is there already; anything else takes a seek.
    const bool openedThere = m_openedAtSeconds == target
        && std::abs(m_player->position().count() - target * 1000) <= kArrivalToleranceMs;
    if (!openedThere) {
        try {
            co_await m_player->seek(std::chrono::seconds(target));
        } catch (...) {
            // Without this, a seek that threw would block later attempts.
            if (guard)
                m_seekInFlight = false;
            throw;
        }
        if (!guard)
            co_return false;
    }

    for (int poll = 0; poll < kSeekCheckPolls; ++poll) {
        if (m_loadGeneration != generation || !m_player) {
            m_seekInFlight = false;
            co_return false;
        }
        const QDeadlineTimer next(m_timings.poll);
        bool arrived = false;
        do {
            const Ms engine = m_player->position();
            // Small differences are left alone; only a gap above 200 ms pulls the shown position
            // to the engine's.
            if (std::abs(engine.count() - m_position.count()) > kCatchUpMs)
                m_position = engine;
            // Being close is not enough while buffering, because playback could not start there
            // yet.
            arrived
                = std::abs(engine.count() - target * 1000) <= kArrivalToleranceMs && !m_buffering;
            if (arrived)
                break;
            co_await pollPause(next);
            if (!guard)
                co_return false;
        } while (!next.hasExpired() && m_loadGeneration == generation && m_player);
        if (arrived) {
            // Read before the reset below, since it decides which hint is shown.
            const bool resumed = m_pendingSeekIsResume;
            m_pendingSeekSeconds.reset();
            m_pendingSeekIsResume = false;
            const Ms shown = std::chrono::seconds(target);
            if (resumed)
                showHint(adv::texts::kResumed + adv::format(shown));
            else if (m_autoSkip && m_introSeconds > 0)
                showHint(adv::texts::kIntroSkippedBefore + adv::format(shown)
                    + adv::texts::kIntroSkippedAfter);
            m_seekInFlight = false;
            co_return true;
        }
    }
    m_seekInFlight = false;
    // The target stays pending, so waitForPendingSeek can try another seek while it has polls
    // left.
    co_return false;
}
