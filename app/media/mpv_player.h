#pragma once

// The media engine on libmpv. The player owns one engine instance and drains its events on the
// UI thread: the engine's wakeup callback (any thread) queues one drain, and the drain takes
// events until there are none left, turning them into state changes and signals in the order
// they came. Every request to the engine is asynchronous, so no call waits for it on the UI
// thread (the one exception is handing the picture over when a video surface goes away while
// its player lives on).
//
// Pictures are drawn by a VideoSurface bound to the player through the render API. Until a
// surface has created its render context the engine decodes into its null output, and the
// picture moves to the surface as soon as one exists, so a player may open before its surface is
// shown (the home page opens its preview first and shows it once it plays).

#include "core/completion.h"
#include "media/engine_waiter.h"
#include "media/media_player.h"
#include "media/position_pacer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct mpv_handle;
struct mpv_event;
class VideoSurface;

namespace media {
class MpvCore;
}

class MpvPlayer : public MediaPlayer {
    Q_OBJECT

public:
    explicit MpvPlayer(media::PlayerRole role = media::PlayerRole::Main, QObject *parent = nullptr);
    ~MpvPlayer() override;

    QCoro::Task<> open(QString url, bool play, Ms start = Ms(0)) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(Ms position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    void dispose() override;
    QCoro::Task<> pictureOutput(Ms atMost) override;

    media::PlayerRole role() const { return m_role; }

    // --- for VideoSurface ---
    // The engine instance to render from; null once disposed.
    std::shared_ptr<media::MpvCore> renderCore() const { return m_core; }
    void applyFit(PictureFit::Value fit);
    // Called by the surface's renderer while the UI thread waits for it (scene graph sync), after
    // it created a render context for this player.
    void noteRenderContext(VideoSurface *surface);
    // The surface that holds this player's render context is about to drop it while the player
    // lives on: the picture moves to the null output so that playback goes on without it.
    void releaseRenderContext(VideoSurface *surface);
    // The output the engine decodes into now ("libmpv", "null", or empty before any video).
    QByteArray currentVideoOutput() const { return m_currentVo; }

signals:
    // The surface that drew this player's picture let it go: another surface bound to the
    // player may take it now (the engine draws into one at a time).
    void renderContextReleased();

private:
    enum class Request : std::uint8_t {
        None,
        LoadFile,
        Seek,
        SetPause,
        SetVolume,
        SetSpeed,
        LandingPosition,
        Other
    };
    struct PendingOpen {
        std::uint32_t serial = 0;
        media::EngineWaiter waiter;
        std::int64_t entryId = -1;
        // The last entry a playlist at the address brought in: an entry that fails before it
        // passes the open on to the next, as the engine goes on with that one.
        std::int64_t lastEntryId = -1;
        bool started = false;
    };
    struct PendingSeek {
        std::uint32_t serial = 0;
        media::EngineWaiter waiter;
        bool replied = false;
        // Asked for while the media was still opening: sent once it is open.
        std::optional<Ms> deferred;
        // The position read that completes this seek, once asked for.
        std::uint32_t landing = 0;
    };
    struct PendingSet {
        std::uint32_t serial = 0;
        media::EngineWaiter waiter;
        Request kind = Request::None;
        double value = 0;
    };

    static void onWakeup(void *context);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleReply(Request kind, std::uint32_t serial, int error, const mpv_event &event);
    void handleProperty(std::uint64_t id, const mpv_event &event);
    void handleEndFile(const mpv_event &event);
    void handleRestart();

    std::uint64_t tag(Request kind, std::uint32_t serial) const;
    std::uint32_t nextSerial() { return ++m_serial; }
    media::EngineWaiter setProperty(Request kind, const char *name, double value);
    void setFlag(const char *name, bool value);
    void setText(const char *name, const char *value);
    void command(Request kind, std::uint32_t serial, std::vector<QByteArray> arguments);
    void askLandingPosition();
    void completeSeeks(bool succeeded, const QString &error = QString());
    void sendSeek(std::uint32_t serial, Ms target);
    void sendDeferredSeeks();
    void reportPlayingState();
    void updateClock();
    void onClockTick();
    Ms now() const { return Ms(m_clock.elapsed()); }
    void finishOpen(const QString &error, bool replaced = false);
    void switchVideoOutput(const char *output);
    void restartPicture();

    media::PlayerRole m_role;
    std::shared_ptr<media::MpvCore> m_core;
    mpv_handle *m_handle = nullptr;
    std::atomic<bool> m_drainQueued { false };
    bool m_draining = false;
    std::uint32_t m_serial = 0;

    std::optional<PendingOpen> m_open;
    std::vector<PendingSeek> m_seeks;
    std::vector<PendingSet> m_sets;
    std::int64_t m_lastStartedEntry = -1;
    std::int64_t m_loadedEntry = -1;
    bool m_fileLoaded = false;
    bool m_restarted = false;
    bool m_paused = true;
    bool m_pausedForCache = false;
    bool m_positionJump = true;

    media::PositionPacer m_pacer;
    QElapsedTimer m_clock;
    QTimer m_clockTimer;

    QByteArray m_currentVo;
    QByteArray m_voOption;
    QPointer<VideoSurface> m_surface;
    bool m_renderContextLive = false;
    // Done while a surface's render context is there for the picture (UI thread's view).
    core::Completion<> m_pictureOutput;
};
