#include "media/mpv_player.h"

#include "core/errors.h"
#include "media/media_address.h"
#include "media/mpv_core.h"
#include "media/mpv_library.h"
#include "media/video_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

using media::PositionPacer;

namespace {

enum Property : std::uint64_t {
    TimePos = 1,
    Duration,
    Pause,
    PausedForCache,
    CacheTime,
    EofReached,
    Volume,
    Speed,
    CurrentVo,
};

struct Observed {
    Property id;
    const char *name;
    mpv_format format;
};

constexpr Observed kObserved[] = {
    { TimePos, "time-pos", MPV_FORMAT_DOUBLE },
    { Duration, "duration", MPV_FORMAT_DOUBLE },
    { Pause, "pause", MPV_FORMAT_FLAG },
    { PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG },
    { CacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE },
    { EofReached, "eof-reached", MPV_FORMAT_FLAG },
    { Volume, "volume", MPV_FORMAT_DOUBLE },
    { Speed, "speed", MPV_FORMAT_DOUBLE },
    { CurrentVo, "current-vo", MPV_FORMAT_STRING },
};

const char *const kAllOutputs = "libmpv,null";

QString openErrorText(int error)
{
    switch (error) {
    case MPV_ERROR_LOADING_FAILED:
        return QStringLiteral("视频打开失败：地址无法访问，或内容无法读取。");
    case MPV_ERROR_UNKNOWN_FORMAT:
        return QStringLiteral("视频打开失败：无法识别的媒体格式。");
    case MPV_ERROR_NOTHING_TO_PLAY:
        return QStringLiteral("视频打开失败：没有可以播放的画面或声音。");
    case MPV_ERROR_AO_INIT_FAILED:
    case MPV_ERROR_VO_INIT_FAILED:
        return QStringLiteral("视频打开失败：无法初始化声音或画面输出。");
    case MPV_ERROR_UNSUPPORTED:
    case MPV_ERROR_NOT_IMPLEMENTED:
        return QStringLiteral("视频打开失败：不支持这种媒体。");
    default:
        return QStringLiteral("视频打开失败（错误 %1）。").arg(error);
    }
}

QString playbackErrorText()
{
    return QStringLiteral("播放中断：视频数据读取失败。");
}

std::chrono::milliseconds secondsToMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

bool readDouble(const mpv_event_property *p, double *out)
{
    if (!p || p->format != MPV_FORMAT_DOUBLE || !p->data)
        return false;
    *out = *static_cast<double *>(p->data);
    return true;
}

bool readFlag(const mpv_event_property *p, bool *out)
{
    if (!p || p->format != MPV_FORMAT_FLAG || !p->data)
        return false;
    *out = *static_cast<int *>(p->data) != 0;
    return true;
}

QByteArray readText(const mpv_event_property *p)
{
    if (!p || p->format != MPV_FORMAT_STRING || !p->data)
        return QByteArray();
    const char *text = *static_cast<char **>(p->data);
    return text ? QByteArray(text) : QByteArray();
}

void setOption(mpv_handle *handle, const char *name, const char *value)
{
    // An option this version does not know is not worth refusing to play over.
    media::mpv().set_option_string(handle, name, value);
}

} // namespace

MpvPlayer::MpvPlayer(media::PlayerRole role, QObject *parent) : MediaPlayer(parent), m_role(role)
{
    media::initEngine();
    media::keepProcessUntilEngineShutdown();
    m_clock.start();
    m_clockTimer.setInterval(PositionPacer::kTick);
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, &MpvPlayer::onClockTick);

    // An engine that cannot be loaded leaves the player without one: every open fails.
    if (!media::mpvLibrary())
        return;
    mpv_handle *handle = media::mpv().create();
    if (!handle)
        return;
    // No configuration files, scripts or URL helpers of the machine take part: the engine runs
    // exactly as built here, whatever is installed beside it.
    setOption(handle, "config", "no");
    setOption(handle, "load-scripts", "no");
    setOption(handle, "ytdl", "no");
    // The built-in scripts too (statistics page, console, automatic profiles): each would run a
    // script interpreter inside every player.
    setOption(handle, "load-stats-overlay", "no");
    setOption(handle, "load-osd-console", "no");
    setOption(handle, "load-auto-profiles", "no");
    setOption(handle, "resume-playback", "no");
    setOption(handle, "terminal", "no");
    setOption(handle, "input-default-bindings", "no");
    setOption(handle, "input-vo-keyboard", "no");
    // The screens draw their own controls; the engine's on-screen display stays empty.
    setOption(handle, "osd-level", "0");
    setOption(handle, "osd-bar", "no");
    setOption(handle, "vo", kAllOutputs);
    setOption(handle, "idle", "yes");
    // The end of the media keeps the last picture and reports eof-reached instead of unloading,
    // also when the address was a playlist with more entries: a player plays one media.
    setOption(handle, "keep-open", "always");
    setOption(handle, "pause", "yes");
    // Without a sound device the clock still runs (and follows the speed).
    setOption(handle, "audio-fallback-to-null", "yes");
    setOption(handle, "audio-client-name", "yarlo");
    // A dead server ends the open well within the player's own time-outs' reach.
    setOption(handle, "network-timeout", "20");
    // Decoding is done in software; probing the GPU decoders' interops only costs start-up time.
    setOption(handle, "gpu-hwdec-interop", "no");
    setOption(handle, "keepaspect", "yes");
    setOption(handle, "panscan", "0");
    if (role == media::PlayerRole::Preview) {
        setOption(handle, "aid", "no");
        setOption(handle, "demuxer-max-bytes", "8MiB");
        setOption(handle, "demuxer-max-back-bytes", "4MiB");
        // A small moving background needs no decoder thread per core; each one holds frames.
        setOption(handle, "vd-lavc-threads", "2");
        // Nor a scaler split over every core: a small picture's slices cost more in waking
        // the threads than they save.
        setOption(handle, "zimg-threads", "1");
        setOption(handle, "sid", "no");
    } else {
        // Frame threads hold the first picture back until each has been given a frame, and
        // starting each costs a decoder's worth of set-up: past eight they add that delay to
        // every open without decoding even 4K (H.264, 10-bit HEVC) any faster.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        setOption(
            handle, "vd-lavc-threads", QByteArray::number(std::min(cores + 1, 8u)).constData());
        // The media's own subtitles: large white text on a translucent dark backing, centred
        // near the bottom edge, where they stay readable over any picture.
        setOption(handle, "sub-font-size", "46");
        setOption(handle, "sub-color", "#FFFFFFFF");
        setOption(handle, "sub-back-color", "#99000000");
        setOption(handle, "sub-border-size", "0");
        setOption(handle, "sub-align-y", "bottom");
        setOption(handle, "sub-margin-y", "42");
        setOption(handle, "sub-font", "Noto Sans CJK SC");
    }
    if (media::mpv().initialize(handle) < 0) {
        media::mpv().terminate_destroy(handle);
        return;
    }
    m_handle = handle;
    m_core = std::make_shared<media::MpvCore>(handle);
    m_voOption = kAllOutputs;
    for (const Observed &p : kObserved)
        media::mpv().observe_property(handle, p.id, p.name, p.format);
    media::mpv().set_wakeup_callback(handle, &MpvPlayer::onWakeup, this);
}

MpvPlayer::~MpvPlayer()
{
    silence();
    dispose();
}

void MpvPlayer::onWakeup(void *context)
{
    // Any thread of the engine. One queued drain at a time; the drain clears the mark first, so a
    // wakeup during a drain queues the next one.
    auto *self = static_cast<MpvPlayer *>(context);
    if (!self->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(self, &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::drainEvents()
{
    m_drainQueued.store(false);
    // A handler that spins a nested event loop must not start a second drain: the event being
    // handled stays valid only until the next wait.
    if (m_draining || !m_handle)
        return;
    m_draining = true;
    QPointer<MpvPlayer> guard(this);
    while (guard && m_handle) {
        mpv_event *event = media::mpv().wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    if (guard)
        m_draining = false;
}

std::uint64_t MpvPlayer::tag(Request kind, std::uint32_t serial) const
{
    return (static_cast<std::uint64_t>(kind) << 32) | serial;
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_GET_PROPERTY_REPLY:
        handleReply(static_cast<Request>(event.reply_userdata >> 32),
            static_cast<std::uint32_t>(event.reply_userdata & 0xffffffffu), event.error, event);
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        handleProperty(event.reply_userdata, event);
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_lastStartedEntry = start ? start->playlist_entry_id : -1;
        if (m_open && m_open->entryId >= 0 && m_open->entryId == m_lastStartedEntry)
            m_open->started = true;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (m_open && m_open->started) {
            m_loadedEntry = m_open->entryId;
            m_fileLoaded = true;
            m_restarted = false;
            m_positionJump = true;
            reportPlaying(!m_paused);
            finishOpen(QString());
            sendDeferredSeeks();
            updateClock();
        }
        break;
    case MPV_EVENT_END_FILE:
        handleEndFile(event);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        handleRestart();
        break;
    default:
        break;
    }
}

void MpvPlayer::handleReply(Request kind, std::uint32_t serial, int error, const mpv_event &event)
{
    switch (kind) {
    case Request::LoadFile: {
        if (!m_open || m_open->serial != serial)
            return;
        if (error < 0) {
            finishOpen(openErrorText(error));
            return;
        }
        const auto *reply = static_cast<const mpv_event_command *>(event.data);
        if (reply && reply->result.format == MPV_FORMAT_NODE_MAP && reply->result.u.list) {
            const mpv_node_list *list = reply->result.u.list;
            for (int i = 0; i < list->num; ++i) {
                if (std::strcmp(list->keys[i], "playlist_entry_id") == 0
                    && list->values[i].format == MPV_FORMAT_INT64) {
                    m_open->entryId = list->values[i].u.int64;
                }
            }
        }
        if (m_open->entryId >= 0 && m_open->entryId == m_lastStartedEntry)
            m_open->started = true;
        return;
    }
    case Request::Seek: {
        auto it = std::find_if(m_seeks.begin(), m_seeks.end(),
            [serial](const PendingSeek &s) { return s.serial == serial; });
        if (it == m_seeks.end())
            return;
        if (error < 0) {
            media::EngineWaiter waiter = it->waiter;
            m_seeks.erase(it);
            waiter.fail(QStringLiteral("跳转失败：视频还没有准备好。"));
            updateClock();
            return;
        }
        it->replied = true;
        return;
    }
    case Request::SetPause:
    case Request::SetVolume:
    case Request::SetSpeed: {
        auto it = std::find_if(m_sets.begin(), m_sets.end(),
            [serial](const PendingSet &s) { return s.serial == serial; });
        if (it == m_sets.end())
            return;
        PendingSet set = *it;
        m_sets.erase(it);
        if (error < 0) {
            set.waiter.fail(QStringLiteral("播放器没有响应该操作（%1）。")
                                .arg(QString::fromUtf8(media::mpv().error_string(error))));
            return;
        }
        if (kind == Request::SetPause) {
            m_paused = set.value != 0;
            reportPlayingState();
            updateClock();
        } else if (kind == Request::SetVolume) {
            reportVolume(set.value);
        } else {
            reportRate(set.value);
        }
        media::EngineWaiter waiter = set.waiter;
        waiter.succeed();
        return;
    }
    case Request::LandingPosition: {
        std::vector<media::EngineWaiter> landed;
        for (auto it = m_seeks.begin(); it != m_seeks.end();) {
            if (it->landing == serial) {
                landed.push_back(it->waiter);
                it = m_seeks.erase(it);
            } else {
                ++it;
            }
        }
        if (landed.empty())
            return;
        double seconds = 0;
        if (m_fileLoaded && error >= 0
            && readDouble(static_cast<const mpv_event_property *>(event.data), &seconds)) {
            Ms value = secondsToMs(seconds);
            if (duration() > Ms(0))
                value = std::min(value, duration());
            m_positionJump = false;
            m_pacer.engineValue(value, now(), true);
            reportPosition(value);
        }
        for (media::EngineWaiter &waiter : landed)
            waiter.succeed();
        updateClock();
        return;
    }
    default:
        return;
    }
}

void MpvPlayer::handleProperty(std::uint64_t id, const mpv_event &event)
{
    const auto *p = static_cast<const mpv_event_property *>(event.data);
    double number = 0;
    bool flag = false;
    switch (id) {
    case TimePos:
        if (!m_fileLoaded || !readDouble(p, &number))
            return;
        {
            Ms value = secondsToMs(number);
            if (duration() > Ms(0))
                value = std::min(value, duration());
            const bool jump = std::exchange(m_positionJump, false);
            if (const auto shown = m_pacer.engineValue(value, now(), jump))
                reportPosition(*shown);
        }
        return;
    case Duration:
        if (!m_fileLoaded && !(m_open && m_open->started))
            return;
        reportDuration(readDouble(p, &number) ? secondsToMs(number) : Ms(0));
        return;
    case Pause:
        if (!readFlag(p, &flag))
            return;
        m_paused = flag;
        reportPlayingState();
        updateClock();
        return;
    case PausedForCache:
        m_pausedForCache = readFlag(p, &flag) && flag;
        if (m_fileLoaded && m_restarted) {
            reportBuffering(m_pausedForCache);
            updateClock();
        }
        return;
    case CacheTime:
        if (!m_fileLoaded)
            return;
        reportBufferedPosition(readDouble(p, &number) ? secondsToMs(number) : Ms(0));
        return;
    case EofReached:
        if (!m_fileLoaded)
            return;
        flag = readFlag(p, &flag) && flag;
        // A seek past the end lands at the end without a restart of playback.
        if (flag)
            askLandingPosition();
        reportCompleted(flag);
        reportPlayingState();
        updateClock();
        return;
    case Volume:
        if (readDouble(p, &number))
            reportVolume(number);
        return;
    case Speed:
        if (readDouble(p, &number))
            reportRate(number);
        return;
    case CurrentVo:
        m_currentVo = readText(p);
        if (m_currentVo == "null" && m_renderContextLive && m_handle)
            switchVideoOutput("libmpv");
        return;
    default:
        return;
    }
}

void MpvPlayer::handleEndFile(const mpv_event &event)
{
    const auto *end = static_cast<const mpv_event_end_file *>(event.data);
    if (!end)
        return;
    if (m_open && m_open->entryId >= 0 && end->playlist_entry_id == m_open->entryId) {
        switch (end->reason) {
        case MPV_END_FILE_REASON_REDIRECT:
            // A playlist: the engine goes on with the entries it read from it (those it does not
            // refuse), and the open follows the first of them.
            if (end->playlist_insert_num_entries > 0) {
                m_open->entryId = end->playlist_insert_id;
                m_open->lastEntryId
                    = end->playlist_insert_id + end->playlist_insert_num_entries - 1;
                m_open->started = m_lastStartedEntry == m_open->entryId;
            } else {
                finishOpen(openErrorText(MPV_ERROR_NOTHING_TO_PLAY));
            }
            break;
        case MPV_END_FILE_REASON_ERROR:
            if (m_open->entryId < m_open->lastEntryId) {
                ++m_open->entryId;
                m_open->started = m_lastStartedEntry == m_open->entryId;
                break;
            }
            finishOpen(openErrorText(end->error));
            break;
        case MPV_END_FILE_REASON_EOF:
            finishOpen(openErrorText(MPV_ERROR_NOTHING_TO_PLAY));
            break;
        default:
            finishOpen(media::replacedText(), true);
            break;
        }
        return;
    }
    if (end->playlist_entry_id != m_loadedEntry || m_loadedEntry < 0)
        return;
    m_fileLoaded = false;
    m_loadedEntry = -1;
    reportPlaying(false);
    reportBuffering(false);
    if (end->reason == MPV_END_FILE_REASON_EOF)
        reportCompleted(true);
    if (end->reason == MPV_END_FILE_REASON_ERROR) {
        reportError(playbackErrorText());
        completeSeeks(false, playbackErrorText());
    } else {
        completeSeeks(true);
    }
    updateClock();
}

void MpvPlayer::handleRestart()
{
    if (!m_fileLoaded)
        return;
    if (!m_restarted) {
        m_restarted = true;
        reportBuffering(m_pausedForCache);
    }
    askLandingPosition();
    updateClock();
}

void MpvPlayer::askLandingPosition()
{
    if (!m_handle)
        return;
    std::uint32_t serial = 0;
    for (PendingSeek &seek : m_seeks) {
        if (!seek.replied || seek.landing != 0)
            continue;
        if (serial == 0)
            serial = nextSerial();
        seek.landing = serial;
    }
    if (serial == 0)
        return;
    // Asked after the restart, the answer comes after every change the engine reported before it.
    media::mpv().get_property_async(
        m_handle, tag(Request::LandingPosition, serial), "time-pos", MPV_FORMAT_DOUBLE);
}

void MpvPlayer::completeSeeks(bool succeeded, const QString &error)
{
    std::vector<PendingSeek> seeks;
    seeks.swap(m_seeks);
    for (PendingSeek &seek : seeks) {
        if (succeeded)
            seek.waiter.succeed();
        else
            seek.waiter.fail(error);
    }
}

void MpvPlayer::finishOpen(const QString &error, bool replaced)
{
    if (!m_open)
        return;
    media::EngineWaiter waiter = m_open->waiter;
    m_open.reset();
    if (error.isEmpty()) {
        waiter.succeed();
        return;
    }
    // A replaced open is not a failure of the media: the newer open carries on from here (and
    // takes care of the seeks asked for meanwhile).
    if (!replaced) {
        reportBuffering(false);
        reportError(error);
        completeSeeks(false, error);
    }
    waiter.fail(error);
}

void MpvPlayer::reportPlayingState()
{
    // At the end the engine stays put whatever its pause flag says (a play there changes the
    // flag and nothing else): playing means the clock can run.
    reportPlaying(m_fileLoaded && !m_paused && !completed());
}

void MpvPlayer::updateClock()
{
    const bool advancing = m_fileLoaded && playing();
    if (advancing && !m_clockTimer.isActive())
        m_clockTimer.start();
    else if (!advancing && m_clockTimer.isActive())
        m_clockTimer.stop();
    const bool running = advancing && !buffering() && m_seeks.empty() && !completed();
    if (!running && m_fileLoaded) {
        if (const auto shown = m_pacer.stopped(now()))
            reportPosition(*shown);
    }
}

void MpvPlayer::onClockTick()
{
    const bool running
        = m_fileLoaded && playing() && !buffering() && m_seeks.empty() && !completed();
    if (const auto shown = m_pacer.tick(now(), running, rate(), duration()))
        reportPosition(*shown);
}

media::EngineWaiter MpvPlayer::setProperty(Request kind, const char *name, double value)
{
    PendingSet set;
    set.serial = nextSerial();
    set.kind = kind;
    set.value = value;
    m_sets.push_back(set);
    if (kind == Request::SetPause) {
        int flag = value != 0 ? 1 : 0;
        media::mpv().set_property_async(
            m_handle, tag(kind, set.serial), name, MPV_FORMAT_FLAG, &flag);
    } else {
        media::mpv().set_property_async(
            m_handle, tag(kind, set.serial), name, MPV_FORMAT_DOUBLE, &value);
    }
    return set.waiter;
}

void MpvPlayer::setFlag(const char *name, bool value)
{
    int flag = value ? 1 : 0;
    media::mpv().set_property_async(m_handle, tag(Request::Other, 0), name, MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::setText(const char *name, const char *value)
{
    media::mpv().set_property_async(
        m_handle, tag(Request::Other, 0), name, MPV_FORMAT_STRING, &value);
}

void MpvPlayer::command(Request kind, std::uint32_t serial, std::vector<QByteArray> arguments)
{
    std::vector<const char *> argv;
    argv.reserve(arguments.size() + 1);
    for (const QByteArray &argument : arguments)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);
    media::mpv().command_async(m_handle, tag(kind, serial), argv.data());
}

QCoro::Task<> MpvPlayer::open(QString url, bool play, Ms start)
{
    if (disposed())
        throw AppError(media::disposedText());
    if (!m_handle)
        throw AppError(QStringLiteral("播放引擎无法启动。"));
    const QString address = media::playableAddress(url);

    finishOpen(media::replacedText(), true);
    completeSeeks(false, media::replacedText());
    m_fileLoaded = false;
    m_loadedEntry = -1;
    m_restarted = false;
    m_positionJump = true;
    m_pacer.reset();
    beginOpen(url);
    updateClock();
    // A listener of the announcements above may have disposed the player.
    if (!m_handle)
        throw AppError(media::disposedText());

    if (m_voOption != kAllOutputs) {
        m_voOption = kAllOutputs;
        setText("vo", kAllOutputs);
    }
    m_paused = !play;
    setFlag("pause", !play);
    // From a value: clang judges the nested struct not default-constructible at this point.
    m_open.emplace(PendingOpen {});
    m_open->serial = nextSerial();
    media::EngineWaiter waiter = m_open->waiter;
    std::vector<QByteArray> load { "loadfile", address.toUtf8(), "replace" };
    if (start > Ms(0))
        load.push_back("start=" + QByteArray::number(double(start.count()) / 1000, 'f', 3));
    command(Request::LoadFile, m_open->serial, std::move(load));
    co_await waiter;
}

QCoro::Task<> MpvPlayer::pictureOutput(Ms atMost)
{
    if (disposed() || !m_handle || m_pictureOutput.done())
        co_return;
    // The wait holds the completion, not the player, which may go meanwhile.
    auto ready = [](core::Completion<> output) -> QCoro::Task<> { co_await output; };
    co_await core::within(ready(m_pictureOutput), atMost);
}

QCoro::Task<> MpvPlayer::play()
{
    if (disposed() || !m_handle)
        co_return;
    co_await setProperty(Request::SetPause, "pause", 0);
}

QCoro::Task<> MpvPlayer::pause()
{
    if (disposed() || !m_handle)
        co_return;
    co_await setProperty(Request::SetPause, "pause", 1);
}

QCoro::Task<> MpvPlayer::seek(Ms position)
{
    if (disposed() || !m_handle)
        co_return;
    if (!m_fileLoaded && !m_open)
        throw AppError(QStringLiteral("跳转失败：还没有打开视频。"));
    Ms target = std::max(position, Ms(0));
    if (duration() > Ms(0))
        target = std::min(target, duration());
    PendingSeek seek;
    seek.serial = nextSerial();
    // The engine forgets a seek that arrives before the media is open (loading starts from the
    // beginning): it goes out once the open is done.
    if (!m_fileLoaded)
        seek.deferred = target;
    m_seeks.push_back(seek);
    m_positionJump = true;
    updateClock();
    if (m_fileLoaded)
        sendSeek(seek.serial, target);
    co_await seek.waiter;
}

void MpvPlayer::sendSeek(std::uint32_t serial, Ms target)
{
    // Exact: the picture and the position land on the asked moment, not the keyframe before it.
    command(Request::Seek, serial,
        { "seek", QByteArray::number(static_cast<double>(target.count()) / 1000.0, 'f', 3),
            "absolute+exact" });
}

void MpvPlayer::sendDeferredSeeks()
{
    for (PendingSeek &seek : m_seeks) {
        if (!seek.deferred || !m_handle)
            continue;
        Ms target = *std::exchange(seek.deferred, std::nullopt);
        if (duration() > Ms(0))
            target = std::min(target, duration());
        m_positionJump = true;
        sendSeek(seek.serial, target);
    }
}

QCoro::Task<> MpvPlayer::setVolume(double volume)
{
    if (disposed() || !m_handle)
        co_return;
    co_await setProperty(
        Request::SetVolume, "volume", std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 100.0));
}

QCoro::Task<> MpvPlayer::setRate(double rate)
{
    if (disposed() || !m_handle)
        co_return;
    co_await setProperty(
        Request::SetSpeed, "speed", std::clamp(std::isfinite(rate) ? rate : 1.0, 0.01, 100.0));
}

void MpvPlayer::dispose()
{
    if (disposed())
        return;
    if (m_handle) {
        // From here on no wakeup reaches this object; then the engine stops reading and decoding
        // while a surface may still hold its render context.
        media::mpv().set_wakeup_callback(m_handle, nullptr, nullptr);
        const char *stop[] = { "stop", nullptr };
        media::mpv().command_async(m_handle, 0, stop);
    }
    m_clockTimer.stop();
    if (m_open) {
        media::EngineWaiter waiter = m_open->waiter;
        m_open.reset();
        waiter.fail(media::disposedText());
    }
    completeSeeks(true);
    std::vector<PendingSet> sets;
    sets.swap(m_sets);
    for (PendingSet &set : sets)
        set.waiter.succeed();
    m_handle = nullptr;
    m_core.reset();
    m_fileLoaded = false;
    m_renderContextLive = false;
    reportPlaying(false);
    reportBuffering(false);
    markDisposed();
}

void MpvPlayer::applyFit(PictureFit::Value fit)
{
    if (!m_handle)
        return;
    setText("keepaspect", fit == PictureFit::Fill ? "no" : "yes");
    setText("panscan", fit == PictureFit::Cover ? "1.0" : "0.0");
}

void MpvPlayer::noteRenderContext(VideoSurface *surface)
{
    // Render thread, while the UI thread waits for the scene graph's sync: plain stores are safe
    // here, engine requests are left to the UI thread.
    m_surface = surface;
    m_renderContextLive = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_renderContextLive)
                return;
            m_pictureOutput.succeed();
            if (m_handle && m_currentVo == "null")
                switchVideoOutput("libmpv");
        },
        Qt::QueuedConnection);
}

void MpvPlayer::releaseRenderContext(VideoSurface *surface)
{
    if (!m_surface || m_surface != surface)
        return;
    m_surface = nullptr;
    m_renderContextLive = false;
    if (m_pictureOutput.done())
        m_pictureOutput = {};
    if (!disposed() && m_handle && (m_fileLoaded || m_open)) {
        // Waits for the engine: the picture must have left the render context before the
        // renderer frees it, or the engine drops the video of the playing media altogether.
        m_voOption = "null";
        media::mpv().set_property_string(m_handle, "vo", "null");
        restartPicture();
    }
    emit renderContextReleased();
}

void MpvPlayer::switchVideoOutput(const char *output)
{
    if (m_voOption == output)
        return;
    m_voOption = output;
    setText("vo", output);
    restartPicture();
}

void MpvPlayer::restartPicture()
{
    // A new output gets no picture until the decoder starts over: the engine's own refresh after
    // the switch stalls on media it holds whole in its cache. A seek to where playback is starts
    // it over reliably. Seeks of the caller do the same, and at the end there is nothing to show.
    // The seek is relative to where the engine plays now: the last position it reported may lie
    // an event interval behind, and going back there would run the clock backwards.
    if (!m_fileLoaded || !m_seeks.empty() || completed())
        return;
    m_positionJump = true;
    command(Request::Other, 0, { "seek", "0", "relative+exact" });
}
