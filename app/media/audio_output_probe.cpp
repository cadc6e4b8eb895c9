#include "media/audio_output_probe.h"

#include "media/mpv_core.h"
#include "media/mpv_library.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <mutex>
#include <utility>

namespace media {

namespace {

constexpr qint64 kLimitMs = 10000;

QByteArray search()
{
    // One search at a time: an output library may keep process-wide state that two instances
    // opening and closing it at once leave broken (SDL's sound, for one, then waits forever for
    // a thread of its own as it closes).
    static std::mutex one;
    std::lock_guard lock(one);
    const MpvLibrary *mpv = mpvLibrary();
    if (!mpv)
        return QByteArray();
    mpv_handle *handle = mpv->create();
    if (!handle)
        return QByteArray();
    const std::pair<const char *, const char *> options[] = {
        { "config", "no" },
        { "terminal", "no" },
        { "load-scripts", "no" },
        { "ytdl", "no" },
        { "load-stats-overlay", "no" },
        { "load-osd-console", "no" },
        { "load-auto-profiles", "no" },
        { "resume-playback", "no" },
        { "input-default-bindings", "no" },
        { "idle", "yes" },
        { "vo", "null" },
        { "vid", "no" },
        { "sid", "no" },
        // Opened, never played: nothing is heard.
        { "pause", "yes" },
        // The players' own order of outputs, with the same name towards the sound server.
        { "audio-fallback-to-null", "yes" },
        { "audio-client-name", "yarlo" },
        // The silence below, read without probing what it is.
        { "demuxer", "rawaudio" },
        { "demuxer-rawaudio-format", "s16le" },
        { "demuxer-rawaudio-rate", "48000" },
        { "demuxer-rawaudio-channels", "stereo" },
    };
    for (const auto &[name, value] : options)
        mpv->set_option_string(handle, name, value);
    if (mpv->initialize(handle) < 0) {
        mpv->terminate_destroy(handle);
        return QByteArray();
    }
    mpv->observe_property(handle, 1, "current-ao", MPV_FORMAT_STRING);
    // A hundredth of a second of 16-bit stereo silence, in the engine's own hex address.
    const QByteArray silence = "hex://" + QByteArray(480 * 4 * 2, '0');
    const char *load[] = { "loadfile", silence.constData(), nullptr };
    mpv->command_async(handle, 0, load);

    QByteArray found;
    QElapsedTimer clock;
    clock.start();
    while (found.isEmpty() && clock.elapsed() < kLimitMs) {
        const mpv_event *event
            = mpv->wait_event(handle, double(kLimitMs - clock.elapsed()) / 1000.0);
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            const auto *p = static_cast<const mpv_event_property *>(event->data);
            if (p && p->format == MPV_FORMAT_STRING && p->data) {
                if (const char *name = *static_cast<char **>(p->data))
                    found = name;
            }
        } else if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN
            || (event->event_id == MPV_EVENT_COMMAND_REPLY && event->error < 0)) {
            break;
        }
    }
    // The device is let go before anyone is told about it: a player may need it to itself.
    mpv->terminate_destroy(handle);
    return found;
}

} // namespace

void findAudioOutput(QObject *context, std::function<void(const QByteArray &)> found)
{
    QPointer<QObject> guard(context);
    runEngineWork([guard, found = std::move(found)]() mutable {
        const QByteArray name = search();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [guard, found = std::move(found), name] {
                    if (guard)
                        found(name);
                },
                Qt::QueuedConnection);
        }
    });
}

} // namespace media
