#pragma once

// A media player that the test drives: it opens, plays, seeks and ends exactly as told, with no
// engine, no decoding and no clock of its own unless asked for one. It checks addresses like the
// real engine (same texts), keeps the same state, and emits the same signals in the same order
// the real engine does for the same story (buffering at the start of an open, then playing,
// duration and buffering off at load; completed and not playing at the end).
//
// Typical use: install it as the player factory, so the screen under test gets one, then script
// the media and move time:
//
//   FakeMediaPlayer::Factory fakes;
//   ... screen creates its player ...
//   auto *fake = FakeMediaPlayer::last();
//   fake->setDefaultMedia({.duration = 120s});
//   fake->advance(1500ms);                 // plays 1.5 s (times the rate) when playing
//   fake->setSeekLanding(FakeMediaPlayer::Landing::Never);
//
// Every call of the interface is logged in calls() ("open <url> play", "open <url> paused",
// "play", "pause", "seek <ms>", "volume <v>", "rate <r>", "dispose").
//
// Like the engine, a seek asked for while an open is pending goes out once the media is open, and
// seeks still under way when another open starts (or the pending one fails) fail with it.

#include "media/engine_waiter.h"
#include "media/media_player.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class FakeMediaPlayer : public MediaPlayer {
    Q_OBJECT

public:
    // What an address plays.
    struct Media {
        Ms duration { std::chrono::seconds(60) };
        // When the duration is reported after the open completed; none: never (a live stream).
        std::optional<Ms> durationAfter = Ms(0);
        // How long the player buffers after the open completed before it is ready.
        Ms bufferingAfter { 0 };
        // How long the open takes; none: it never completes by itself (completeOpen/failOpen).
        std::optional<Ms> openDelay = Ms(0);
        // A non-empty text makes the open fail with it (after openDelay).
        QString openError {};
        // The open ignores a start position (as a stream that cannot seek does).
        bool startIgnored = false;
    };

    enum class Landing {
        // The position moves to the target when the seek completes.
        Exact,
        // The seek completes, the position follows landingDelay later.
        Late,
        // The seek completes and the position stays where it was.
        Never,
    };

    explicit FakeMediaPlayer(
        media::PlayerRole role = media::PlayerRole::Main, QObject *parent = nullptr);
    ~FakeMediaPlayer() override;

    // While one lives, media::createPlayer hands out fakes (kept track of in all()); its end
    // restores the factory before it.
    class Factory {
    public:
        Factory();
        ~Factory();
        Factory(const Factory &) = delete;
        Factory &operator=(const Factory &) = delete;

    private:
        media::ScopedPlayerFactory m_scope;
    };
    // Fakes created by the factory, oldest first (destroyed ones are left out).
    static QList<FakeMediaPlayer *> all();
    static FakeMediaPlayer *last();

    // --- scripting ---
    void setDefaultMedia(const Media &media) { m_defaultMedia = media; }
    void setMedia(const QString &url, const Media &media) { m_media.insert(url, media); }
    // Completes or fails an open that waits (openDelay none).
    void completeOpen();
    void failOpen(const QString &text);
    bool openPending() const { return m_open.has_value(); }

    void setSeekDelay(Ms delay) { m_seekDelay = delay; }
    void setSeekLanding(Landing landing, Ms landingDelay = Ms(0))
    {
        m_landing = landing;
        m_landingDelay = landingDelay;
    }
    // A failing seek (the text) instead of a landing one; empty: seeks succeed again.
    void setSeekError(const QString &text) { m_seekError = text; }

    // Moves the clock by `wall` of real time: when playing, the position advances by wall times
    // the rate and is reported; reaching the end reports completed and stops playing.
    void advance(Ms wall);
    // Advances by itself every `interval` of real time (0 stops it).
    void setTickInterval(Ms interval);

    // Engine events as the test wants them.
    void emitPosition(Ms position) { reportPosition(position); }
    void emitDuration(Ms duration) { reportDuration(duration); }
    void emitBuffering(bool buffering) { reportBuffering(buffering); }
    void emitBufferedPosition(Ms position) { reportBufferedPosition(position); }
    void emitCompleted(bool completed) { reportCompleted(completed); }
    void emitPlaying(bool playing) { reportPlaying(playing); }
    void emitError(const QString &text) { reportError(text); }

    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    bool loaded() const { return m_loaded; }
    media::PlayerRole role() const { return m_role; }

    // --- the interface ---
    QCoro::Task<> open(QString url, bool play, Ms start = Ms(0)) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(Ms position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    void dispose() override;

private:
    struct PendingOpen {
        media::EngineWaiter waiter;
        Media media;
        bool play = false;
        Ms start { 0 };
        int generation = 0;
    };

    void finishOpen(int generation);
    void failPendingOpen(const QString &text);
    void land(Ms target);
    void scheduleSeek(media::EngineWaiter waiter, Ms target);
    void failSeeks(const QString &text);
    void after(Ms delay, std::function<void()> action);

    media::PlayerRole m_role;
    Media m_defaultMedia;
    QHash<QString, Media> m_media;
    std::optional<PendingOpen> m_open;
    Media m_current;
    bool m_loaded = false;
    bool m_wantPlay = false;
    int m_generation = 0;
    Ms m_seekDelay { 0 };
    Landing m_landing = Landing::Exact;
    Ms m_landingDelay { 0 };
    QString m_seekError;
    std::vector<media::EngineWaiter> m_seekWaiters;
    // Seeks asked for while an open was pending: like the engine, they go out once it is open.
    std::vector<std::pair<media::EngineWaiter, Ms>> m_seeksAfterOpen;
    QStringList m_calls;
    QTimer m_ticker;
    double m_exactPosition = 0;
};
