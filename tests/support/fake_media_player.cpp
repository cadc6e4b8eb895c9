/*
 * Plays scripted media by calling the base class's report functions from timers or from the test.
 * open() parks a PendingOpen that finishOpen() completes, and seek() registers a waiter that
 * scheduleSeek() settles, going through m_seeksAfterOpen while an open is pending. Copies of an
 * EngineWaiter share one outcome, so a timer can finish what a coroutine awaits. Every open and
 * the first dispose raise m_generation, and delayed work compares its remembered number with it
 * before touching the playback state. Delays, even of zero, need a running event loop.
 */
#include "support/fake_media_player.h"

#include "core/errors.h"
#include "media/media_address.h"

#include <algorithm>
#include <cmath>

namespace {

// Guarded pointers, because the fakes belong to their parents and may go at any time; a destroyed
// one reads as null and all() skips it.
QList<QPointer<FakeMediaPlayer>> &created()
{
    static QList<QPointer<FakeMediaPlayer>> list;
    return list;
}

} // namespace

FakeMediaPlayer::FakeMediaPlayer(media::PlayerRole role, QObject *parent)
    : MediaPlayer(parent), m_role(role)
{
    // Each tick counts as exactly one interval, however late it fires, so the position depends on
    // the number of ticks and not on the machine's load.
    connect(&m_ticker, &QTimer::timeout, this, [this] { advance(Ms(m_ticker.interval())); });
}

// dispose() is called here because a base destructor would no longer reach this override or the
// members it settles.
FakeMediaPlayer::~FakeMediaPlayer()
{
    silence();
    dispose();
}

FakeMediaPlayer::Factory::Factory()
    : m_scope([](media::PlayerRole role, QObject *parent) -> MediaPlayer * {
          auto *fake = new FakeMediaPlayer(role, parent);
          created().append(fake);
          return fake;
      })
{
}

FakeMediaPlayer::Factory::~Factory()
{
    created().clear();
}

QList<FakeMediaPlayer *> FakeMediaPlayer::all()
{
    QList<FakeMediaPlayer *> alive;
    for (const QPointer<FakeMediaPlayer> &fake : std::as_const(created())) {
        if (fake)
            alive.append(fake.data());
    }
    return alive;
}

FakeMediaPlayer *FakeMediaPlayer::last()
{
    const QList<FakeMediaPlayer *> alive = all();
    return alive.isEmpty() ? nullptr : alive.last();
}

// The timer is bound to this object, so its action is dropped when the player is destroyed.
// Disposing does not cancel it, which is why actions check the generation.
void FakeMediaPlayer::after(Ms delay, std::function<void()> action)
{
    QTimer::singleShot(delay, this, std::move(action));
}

QCoro::Task<> FakeMediaPlayer::open(QString url, bool play, Ms start)
{
    // Logged before any check, so calls() also shows an open that is then refused.
    m_calls << QStringLiteral("open %1 %2")
                   .arg(url, play ? QStringLiteral("play") : QStringLiteral("paused"))
            + (start > Ms(0) ? QStringLiteral(" at %1").arg(start.count()) : QString());
    if (disposed())
        throw AppError(media::disposedText());
    // Called for its check alone. It comes before any state changes, so a refused address leaves
    // the current media and a pending open as they were.
    media::playableAddress(url);

    if (m_open) {
        // Like the engine: a replaced open fails without counting as a failure of the media.
        media::EngineWaiter replaced = m_open->waiter;
        // Cleared before the waiter fails, so code that runs in response finds no trace of the
        // replaced open.
        m_open.reset();
        replaced.fail(media::replacedText());
    }
    // Seeks in the media that goes away end with it.
    failSeeks(media::replacedText());
    const int generation = ++m_generation;
    m_loaded = false;
    beginOpen(url);
    m_exactPosition = 0;
    // A listener of the announcements above may have disposed the player.
    if (disposed())
        throw AppError(media::disposedText());

    PendingOpen pending;
    // The script is found by the trimmed address and copied, so a later setMedia() affects the
    // next open and not this one.
    pending.media = m_media.value(url.trimmed(), m_defaultMedia);
    pending.play = play;
    pending.start = start;
    pending.generation = generation;
    m_wantPlay = play;
    m_open = pending;
    // The coroutine awaits its own copy, since m_open is reset before the outcome is delivered.
    media::EngineWaiter waiter = pending.waiter;
    if (pending.media.openDelay)
        after(*pending.media.openDelay, [this, generation] { finishOpen(generation); });
    co_await waiter;
}

void FakeMediaPlayer::finishOpen(int generation)
{
    // A timer may come late: the open may have been replaced, or completeOpen() or failOpen() may
    // have settled it already.
    if (!m_open || m_open->generation != generation)
        return;
    if (!m_open->media.openError.isEmpty()) {
        failPendingOpen(m_open->media.openError);
        return;
    }
    PendingOpen pending = *m_open;
    m_open.reset();
    m_current = pending.media;
    m_loaded = true;
    if (pending.start > Ms(0) && !m_current.startIgnored) {
        // A start beyond the end is cut to the scripted duration: 90 s into a 60 s title begins at
        // 60 s.
        const Ms at = std::min(pending.start, m_current.duration);
        m_exactPosition = double(at.count());
        reportPosition(at);
    }
    // Uses the current wish and not pending.play, because play() and pause() may have changed it
    // during the open: opened paused and then told to play, it starts playing.
    reportPlaying(m_wantPlay);
    pending.waiter.succeed();
    std::vector<std::pair<media::EngineWaiter, Ms>> seeks;
    seeks.swap(m_seeksAfterOpen);
    if (m_current.durationAfter) {
        if (*m_current.durationAfter <= Ms(0)) {
            reportDuration(m_current.duration);
        } else {
            after(*m_current.durationAfter, [this, generation] {
                if (m_loaded && m_generation == generation)
                    reportDuration(m_current.duration);
            });
        }
    }
    if (m_current.bufferingAfter <= Ms(0)) {
        reportBuffering(false);
    } else {
        after(m_current.bufferingAfter, [this, generation] {
            if (m_loaded && m_generation == generation)
                reportBuffering(false);
        });
    }
    // Limited again here, since seek() may not have known the duration. A seek to 90 s made during
    // the open of a 60 s title goes to 60 s, unless the duration is reported later or never.
    for (auto &[waiter, target] : seeks)
        scheduleSeek(waiter, duration() > Ms(0) ? std::min(target, duration()) : target);
}

// Removes the scripted error from the pending copy first, so even an open set up to fail succeeds.
// A timer still running for it finds nothing to do afterwards.
void FakeMediaPlayer::completeOpen()
{
    if (!m_open)
        return;
    m_open->media.openError.clear();
    finishOpen(m_open->generation);
}

void FakeMediaPlayer::failOpen(const QString &text)
{
    failPendingOpen(text);
}

void FakeMediaPlayer::failPendingOpen(const QString &text)
{
    if (!m_open)
        return;
    media::EngineWaiter waiter = m_open->waiter;
    m_open.reset();
    reportBuffering(false);
    reportError(text);
    failSeeks(text);
    waiter.fail(text);
}

void FakeMediaPlayer::failSeeks(const QString &text)
{
    std::vector<media::EngineWaiter> waiters;
    // Taken out of the member first, so a seek made in response to a failure joins a new list and
    // not the one being walked.
    waiters.swap(m_seekWaiters);
    // These waiters are in m_seekWaiters too, so dropping the queue leaves none of them unsettled.
    m_seeksAfterOpen.clear();
    for (media::EngineWaiter &waiter : waiters)
        waiter.fail(text);
}

QCoro::Task<> FakeMediaPlayer::play()
{
    m_calls << QStringLiteral("play");
    if (disposed())
        co_return;
    // Remembered even when nothing is loaded; finishOpen() acts on it.
    m_wantPlay = true;
    // At the end the engine keeps the last picture and stays paused until a seek moves away.
    if (m_loaded && !completed())
        reportPlaying(true);
}

QCoro::Task<> FakeMediaPlayer::pause()
{
    m_calls << QStringLiteral("pause");
    if (disposed())
        co_return;
    m_wantPlay = false;
    reportPlaying(false);
}

QCoro::Task<> FakeMediaPlayer::seek(Ms position)
{
    m_calls << QStringLiteral("seek %1").arg(position.count());
    if (disposed())
        co_return;
    if (!m_loaded && !m_open)
        throw AppError(QStringLiteral("跳转失败：还没有打开视频。"));
    Ms target = std::max(position, Ms(0));
    if (duration() > Ms(0))
        target = std::min(target, duration());
    media::EngineWaiter waiter;
    // Settled waiters are not removed when they finish, so each seek clears them out before adding
    // its own.
    m_seekWaiters.erase(std::remove_if(m_seekWaiters.begin(), m_seekWaiters.end(),
                            [](const media::EngineWaiter &w) { return w.done(); }),
        m_seekWaiters.end());
    m_seekWaiters.push_back(waiter);
    if (m_open)
        m_seeksAfterOpen.emplace_back(waiter, target);
    else
        scheduleSeek(waiter, target);
    co_await waiter;
}

// The error text is fixed when the seek is scheduled, while the landing mode is read when the
// delay has passed. Changing the landing therefore still affects a seek under way, but
// setSeekError() does not.
void FakeMediaPlayer::scheduleSeek(media::EngineWaiter waiter, Ms target)
{
    const QString error = m_seekError;
    const int generation = m_generation;
    after(m_seekDelay, [this, waiter, target, error, generation]() mutable {
        if (!error.isEmpty()) {
            waiter.fail(error);
            return;
        }
        if (m_generation == generation) {
            if (m_landing == Landing::Exact) {
                land(target);
            } else if (m_landing == Landing::Late) {
                // The seek succeeds before the position moves: with a seek delay of 100 ms and a
                // landing delay of 50 ms, the waiter is done at 100 ms and the position follows at
                // 150 ms.
                after(m_landingDelay, [this, target, generation] {
                    if (m_generation == generation)
                        land(target);
                });
            }
        }
        waiter.succeed();
    });
}

void FakeMediaPlayer::land(Ms target)
{
    // Kept in step with the reported position, because advance() continues from this value.
    m_exactPosition = static_cast<double>(target.count());
    reportPosition(target);
    // Landing on the end is reaching it: the engine reports the end and stops there.
    if (duration() > Ms(0) && target >= duration()) {
        reportCompleted(true);
        m_wantPlay = false;
        reportPlaying(false);
        return;
    }
    // Clears the end state after a seek away from it; until then play() would not start playback.
    reportCompleted(false);
}

QCoro::Task<> FakeMediaPlayer::setVolume(double volume)
{
    // Tested for finiteness first, because clamp lets a NaN through. The log shows the value after
    // limiting, so 150 appears as "volume 100".
    const double value = std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 100.0);
    m_calls << QStringLiteral("volume %1").arg(value);
    if (disposed())
        co_return;
    reportVolume(value);
}

QCoro::Task<> FakeMediaPlayer::setRate(double rate)
{
    const double value = std::clamp(std::isfinite(rate) ? rate : 1.0, 0.01, 100.0);
    m_calls << QStringLiteral("rate %1").arg(value);
    if (disposed())
        co_return;
    reportRate(value);
}

// Buffering does not hold the clock; only a disposed, unloaded or paused player ignores it. It
// counts on from m_exactPosition, so a position sent with emitPosition() is not taken over.
void FakeMediaPlayer::advance(Ms wall)
{
    if (disposed() || !m_loaded || !playing())
        return;
    // Kept as a fraction so that rounding does not add up: two steps of 250 ms at rate 1.25 give
    // 625 ms, where rounding each step would give 626.
    m_exactPosition += static_cast<double>(wall.count()) * rate();
    const Ms end = duration();
    if (end > Ms(0) && m_exactPosition >= static_cast<double>(end.count())) {
        m_exactPosition = static_cast<double>(end.count());
        reportPosition(end);
        reportCompleted(true);
        m_wantPlay = false;
        reportPlaying(false);
        return;
    }
    reportPosition(Ms(std::llround(m_exactPosition)));
}

void FakeMediaPlayer::setTickInterval(Ms interval)
{
    if (interval <= Ms(0)) {
        m_ticker.stop();
        return;
    }
    m_ticker.setInterval(interval);
    m_ticker.start();
}

void FakeMediaPlayer::dispose()
{
    // Each call is logged, including repeated ones and the destructor's, but the teardown below
    // happens once.
    m_calls << QStringLiteral("dispose");
    if (disposed())
        return;
    m_ticker.stop();
    if (m_open) {
        media::EngineWaiter waiter = m_open->waiter;
        m_open.reset();
        waiter.fail(media::disposedText());
    }
    // Like the engine: seeks still waiting end quietly.
    for (media::EngineWaiter &waiter : m_seekWaiters)
        waiter.succeed();
    m_seekWaiters.clear();
    m_seeksAfterOpen.clear();
    m_loaded = false;
    // Makes delayed landings and reports from before the disposal out of date, as their timers may
    // still fire.
    ++m_generation;
    reportPlaying(false);
    reportBuffering(false);
    markDisposed();
}
