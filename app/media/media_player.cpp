/*
 * Holds the state that every player shares and decides which implementation a caller gets. An
 * engine implementation passes what it learns to the report methods, which store the value and
 * then emit its signal unless the player has been silenced. A new open goes through beginOpen,
 * which resets that state by the same route, so listeners hear only of what differed. The
 * functions in the namespace prepare the process and create players through one replaceable
 * process-wide factory.
 */
#include "media/media_player.h"

#include "media/mpv_library.h"
#include "media/mpv_player.h"

#include <QCoreApplication>
#include <QMetaType>

#include <qcoro/qcorofuture.h>

#include <clocale>

MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent) { }

MediaPlayer::~MediaPlayer() = default;

QCoro::Task<> MediaPlayer::pictureOutput(Ms)
{
    co_return;
}

void MediaPlayer::reportPosition(Ms position)
{
    m_position = position;
    if (!m_silent)
        emit positionChanged(position);
}

void MediaPlayer::reportDuration(Ms duration)
{
    if (m_duration == duration)
        return;
    m_duration = duration;
    if (!m_silent)
        emit durationChanged(duration);
}

void MediaPlayer::reportBuffering(bool buffering)
{
    if (m_buffering == buffering)
        return;
    m_buffering = buffering;
    if (!m_silent)
        emit bufferingChanged(buffering);
}

void MediaPlayer::reportBufferedPosition(Ms position)
{
    if (m_bufferedPosition == position)
        return;
    m_bufferedPosition = position;
    if (!m_silent)
        emit bufferedPositionChanged(position);
}

void MediaPlayer::reportCompleted(bool completed)
{
    if (m_completed == completed)
        return;
    m_completed = completed;
    if (!m_silent)
        emit completedChanged(completed);
}

void MediaPlayer::reportPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    if (!m_silent)
        emit playingChanged(playing);
}

void MediaPlayer::reportVolume(double volume)
{
    // MpvPlayer reports a volume twice, from the reply to its request and from the observed
    // property; the equal second one stops here.
    if (m_volume == volume)
        return;
    m_volume = volume;
    if (!m_silent)
        emit volumeChanged(volume);
}

void MediaPlayer::reportRate(double rate)
{
    if (m_rate == rate)
        return;
    m_rate = rate;
    if (!m_silent)
        emit rateChanged(rate);
}

void MediaPlayer::reportError(const QString &text)
{
    // Not compared with the last text, so the same failure occurring twice is announced twice.
    m_error = text;
    if (!m_silent)
        emit errorOccurred(text);
}

void MediaPlayer::beginOpen(const QString &url)
{
    // Cleared without a signal: errorOccurred announces failures only.
    m_error.clear();
    m_url = url.trimmed();
    reportPlaying(false);
    reportCompleted(false);
    reportDuration(Ms(0));
    reportBufferedPosition(Ms(0));
    // reportPosition emits even for an equal value, so the check keeps a player already at 0
    // quiet.
    if (m_position != Ms(0))
        reportPosition(Ms(0));
    reportBuffering(true);
}

void MediaPlayer::markDisposed()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (!m_silent)
        emit disposedChanged();
}

namespace media {

namespace {

PlayerFactory &installedFactory()
{
    static PlayerFactory factory;
    return factory;
}

} // namespace

void initEngine()
{
    // The engine parses numbers with the C library and refuses to start under a locale whose
    // decimal separator is not a dot; the toolkit sets the user's locale when it starts. The
    // library itself is loaded by the first player (or prepareEngine).
    std::setlocale(LC_NUMERIC, "C");
    // Only the registration happens once. The locale above is set on every call, and MpvPlayer's
    // constructor calls this before it creates its engine handle.
    static const bool once = [] {
        qRegisterMetaType<std::chrono::milliseconds>("std::chrono::milliseconds");
        return true;
    }();
    (void)once;
}

QCoro::Task<> prepareEngine()
{
    if (installedFactory())
        co_return;
    QFuture<void> load = loadEngineLibrary();
    if (!load.isFinished())
        co_await load;
}

MediaPlayer *createPlayer(PlayerRole role, QObject *parent)
{
    // An empty std::function tests false, which selects the real engine.
    if (const PlayerFactory &factory = installedFactory())
        return factory(role, parent);
    return new MpvPlayer(role, parent);
}

void setPlayerFactory(PlayerFactory factory)
{
    installedFactory() = std::move(factory);
}

// m_saved copies the previous factory before the body replaces it, so nested scopes must end in
// reverse order to restore the right one.
ScopedPlayerFactory::ScopedPlayerFactory(PlayerFactory factory) : m_saved(installedFactory())
{
    setPlayerFactory(std::move(factory));
}

ScopedPlayerFactory::~ScopedPlayerFactory()
{
    setPlayerFactory(std::move(m_saved));
}

QString disposedText()
{
    return QStringLiteral("播放器已关闭。");
}

// MpvPlayer also fails the seeks still pending with this text when a new open begins.
QString replacedText()
{
    return QStringLiteral("已开始打开另一个视频，本次打开已取消。");
}

} // namespace media
