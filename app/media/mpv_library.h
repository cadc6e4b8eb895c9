#pragma once

// libmpv, loaded when the first player needs it rather than when the program starts: the
// library brings in some two hundred shared libraries (decoders, demuxers, output drivers),
// which would otherwise be loaded and relocated before the first line of the program runs and
// would make every later library load search through them. The program calls the engine only
// through this table; the engine's headers give the types and constants.

#include <QFuture>

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace media {

struct MpvLibrary {
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_set_property_string) set_property_string;
    decltype(&::mpv_set_property_async) set_property_async;
    decltype(&::mpv_get_property_async) get_property_async;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_command_async) command_async;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_error_string) error_string;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
    decltype(&::mpv_render_context_update) render_context_update;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_free) render_context_free;
};

// The engine's functions, loading the library on the first call (any thread; concurrent callers
// wait for the one load). Null when the library cannot be loaded or lacks one of them, which
// the players report as an engine that does not start.
const MpvLibrary *mpvLibrary();

// The table where an engine instance already exists, so the library is known to be loaded.
inline const MpvLibrary &mpv()
{
    return *mpvLibrary();
}

// Loads the library on a thread of its own the first time (later calls get the same load), so
// that neither start-up nor the first player waits for it on the UI thread.
QFuture<void> loadEngineLibrary();

} // namespace media
