#pragma once

// The media engine as the screens see it: one player per video, opened by address, driven by
// play/pause/seek/volume/rate, observed through its current state and its signals.
//
// Everything runs on the UI thread. Signals are emitted there, in the order the engine reports
// the changes, and each one is emitted after the state it reports has been stored, so a handler
// that reads the player sees the value it was told about. Operations return tasks that complete
// when the engine has carried them out; after `dispose` every operation is a no-op except
// `open`, which fails.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

// How the picture fills the view: the whole picture keeping its proportions (black bars where
// the shapes differ), the view filled keeping proportions (edges cut), or stretched to the view.
class PictureFit {
    Q_GADGET
public:
    enum Value { Contain, Cover, Fill };
    Q_ENUM(Value)
};

class MediaPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(qint64 bufferedPositionMs READ bufferedPositionMs NOTIFY bufferedPositionChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged)
    Q_PROPERTY(bool disposed READ disposed NOTIFY disposedChanged)

public:
    using Ms = std::chrono::milliseconds;

    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    // Opens `url` (an http/https address or an existing local file), paused unless `play`.
    // Completes when the media is open; its length may arrive later through durationChanged
    // (a live stream never reports one). Fails with AppError carrying a readable text: an
    // address the engine does not open, media that cannot be read, a newer open that replaced
    // this one, or a dispose while opening. With `start` the media opens there (the engine's
    // own start option, so no seek follows the open); a start beyond the end lands at the end.
    virtual QCoro::Task<> open(QString url, bool play, Ms start = Ms(0)) = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    // Completes when the engine reports the seek done; position() then holds where it landed.
    virtual QCoro::Task<> seek(Ms position) = 0;
    // 0 to 100; values outside are clamped.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    // Playback speed, 1 for normal; clamped to 0.01 .. 100.
    virtual QCoro::Task<> setRate(double rate) = 0;
    // Releases the engine. Pending opens fail; calling it again has no further effect.
    virtual void dispose() = 0;
    // Completes once the player has somewhere to draw its picture, or after `atMost`. An engine
    // that draws into a video surface has nowhere until the surface's first frame made its
    // render context: opened before that, it would decode into no output and start its picture
    // over once the surface came. Engines that need no surface complete at once.
    virtual QCoro::Task<> pictureOutput(Ms atMost);

    bool playing() const { return m_playing; }
    Ms position() const { return m_position; }
    Ms duration() const { return m_duration; }
    bool buffering() const { return m_buffering; }
    Ms bufferedPosition() const { return m_bufferedPosition; }
    bool completed() const { return m_completed; }
    double volume() const { return m_volume; }
    double rate() const { return m_rate; }
    bool disposed() const { return m_disposed; }
    // The address of the media being played (as opened), empty before the first open.
    QString url() const { return m_url; }
    // Text of the last failure of the open media (for example a connection lost while playing),
    // empty while nothing went wrong.
    QString error() const { return m_error; }

    qint64 positionMs() const { return m_position.count(); }
    qint64 durationMs() const { return m_duration.count(); }
    qint64 bufferedPositionMs() const { return m_bufferedPosition.count(); }

signals:
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    void bufferingChanged(bool buffering);
    void bufferedPositionChanged(std::chrono::milliseconds position);
    // True when the end of the media was reached; false again when playback leaves the end.
    void completedChanged(bool completed);
    void playingChanged(bool playing);
    void volumeChanged(double volume);
    void rateChanged(double rate);
    void errorOccurred(const QString &text);
    void disposedChanged();

protected:
    // The implementations store and announce state through these; each stores first, then
    // emits, and only on a change (the position on every call).
    void reportPosition(Ms position);
    void reportDuration(Ms duration);
    void reportBuffering(bool buffering);
    void reportBufferedPosition(Ms position);
    void reportCompleted(bool completed);
    void reportPlaying(bool playing);
    void reportVolume(double volume);
    void reportRate(double rate);
    void reportError(const QString &text);
    // The state of a new open: nothing known yet about the media at `url`, buffering until it
    // is ready.
    void beginOpen(const QString &url);
    void markDisposed();
    // From here on state changes are stored but not announced: a player being destroyed
    // disposes itself without calling into listeners that may be going away with it.
    void silence() { m_silent = true; }

private:
    bool m_silent = false;
    bool m_playing = false;
    Ms m_position { 0 };
    Ms m_duration { 0 };
    bool m_buffering = false;
    Ms m_bufferedPosition { 0 };
    bool m_completed = false;
    double m_volume = 100;
    double m_rate = 1;
    bool m_disposed = false;
    QString m_url;
    QString m_error;
};

namespace media {

// What a player is for: the player window's player, or a muted preview (the home page's moving
// background), which decodes no sound and keeps a small cache.
enum class PlayerRole { Main, Preview };

// Makes the process ready for media players; the first step of start-up. Safe to call again.
void initEngine();

// Makes createPlayer ready to return without waiting: the real engine's library is loaded on a
// thread of its own the first time (about a tenth of a second), an installed factory needs
// nothing. Completes on the calling thread; never fails (an engine that cannot be loaded gives
// players whose open fails).
QCoro::Task<> prepareEngine();

// Creates a player of the real engine, or whatever a test installed with setPlayerFactory.
// The caller owns it (parent or delete); dispose it when the screen goes.
MediaPlayer *createPlayer(PlayerRole role = PlayerRole::Main, QObject *parent = nullptr);

using PlayerFactory = std::function<MediaPlayer *(PlayerRole role, QObject *parent)>;
// Replaces the factory of createPlayer (tests install the fake); an empty one restores the real
// engine.
void setPlayerFactory(PlayerFactory factory);

// Replaces the factory until the end of the scope.
class ScopedPlayerFactory {
public:
    explicit ScopedPlayerFactory(PlayerFactory factory);
    ~ScopedPlayerFactory();
    ScopedPlayerFactory(const ScopedPlayerFactory &) = delete;
    ScopedPlayerFactory &operator=(const ScopedPlayerFactory &) = delete;

private:
    PlayerFactory m_saved;
};

// Texts of failures that do not come from the media itself.
QString disposedText();
QString replacedText();

} // namespace media
