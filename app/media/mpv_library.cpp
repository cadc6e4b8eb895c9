#include "media/mpv_library.h"

#include <QPromise>

#include <initializer_list>
#include <memory>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace media {

namespace {

#if defined(_WIN32)
using Module = HMODULE;

Module openModule()
{
    // The first name that loads ends the search; load() does not try the next one if that module
    // fails its checks.
    for (const wchar_t *name : { L"libmpv-2.dll", L"mpv-2.dll" }) {
        if (Module module = LoadLibraryW(name))
            return module;
    }
    return nullptr;
}

void *symbol(Module module, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(module, name));
}
#else
using Module = void *;

Module openModule()
{
#if defined(__APPLE__)
    const auto names = { "libmpv.2.dylib", "libmpv.dylib" };
#else
    const auto names = { "libmpv.so.2" };
#endif
    for (const char *name : names) {
        // Local: the engine's own dependencies stay out of the symbol search of libraries the
        // toolkit loads later. Lazy: the dependencies not built to bind at once bind each
        // function at its first call (most of theirs are never called); binding them all made
        // the load, which the first picture waits for, some 5 ms longer. The price: where one
        // of those libraries lacks a function (a broken installation), the process ends at the
        // first call of it rather than the load failing here.
        if (Module module = dlopen(name, RTLD_LAZY | RTLD_LOCAL))
            return module;
    }
    return nullptr;
}

void *symbol(Module module, const char *name)
{
    return dlsym(module, name);
}
#endif

// The cast takes its type from the slot, so the slot must be declared with the signature of the
// function called name.
template <typename Function> bool resolve(Module module, Function &slot, const char *name)
{
    slot = reinterpret_cast<Function>(symbol(module, name));
    return slot != nullptr;
}

// The decoders' messages go to the first engine instance the process makes (mpv_create), and
// to the terminal once that instance is gone. A quiet instance made within the load, before any
// player can make its own, lives as long as the process and keeps them where nothing is
// printed, however players come and go.
void createAnchor(const MpvLibrary &mpv)
{
    mpv_handle *anchor = mpv.create();
    if (!anchor)
        return;
    // Options go in between create and initialize, because the engine reads its configuration and
    // loads scripts while initializing.
    for (const char *name : { "config", "terminal", "load-scripts", "ytdl", "load-stats-overlay",
             "load-osd-console", "load-auto-profiles" })
        mpv.set_option_string(anchor, name, "no");
    mpv.set_option_string(anchor, "idle", "yes");
    mpv.set_option_string(anchor, "vo", "null");
    mpv.set_option_string(anchor, "ao", "null");
    // A handle that failed to initialize still has to be destroyed. On success it is stored
    // nowhere, so nothing ends it early.
    if (mpv.initialize(anchor) < 0)
        mpv.terminate_destroy(anchor);
}

const MpvLibrary *load()
{
    // Never unloaded: engine instances wind down on threads of their own until the process ends.
    Module module = openModule();
    if (!module)
        return nullptr;
    decltype(&::mpv_client_api_version) version = nullptr;
    // The high 16 bits are the major version, which must match the headers: built against 2.3, a
    // 2.1 library passes and a 1.109 one does not. The resolve comes first so that version() is
    // never called through null.
    if (!resolve(module, version, "mpv_client_api_version")
        || (version() >> 16) != (MPV_CLIENT_API_VERSION >> 16))
        return nullptr;

    static MpvLibrary table;
    const bool complete = resolve(module, table.create, "mpv_create")
        && resolve(module, table.initialize, "mpv_initialize")
        && resolve(module, table.terminate_destroy, "mpv_terminate_destroy")
        && resolve(module, table.set_option_string, "mpv_set_option_string")
        && resolve(module, table.set_property_string, "mpv_set_property_string")
        && resolve(module, table.set_property_async, "mpv_set_property_async")
        && resolve(module, table.get_property_async, "mpv_get_property_async")
        && resolve(module, table.observe_property, "mpv_observe_property")
        && resolve(module, table.command_async, "mpv_command_async")
        && resolve(module, table.wait_event, "mpv_wait_event")
        && resolve(module, table.set_wakeup_callback, "mpv_set_wakeup_callback")
        && resolve(module, table.error_string, "mpv_error_string")
        && resolve(module, table.render_context_create, "mpv_render_context_create")
        && resolve(module, table.render_context_set_update_callback,
            "mpv_render_context_set_update_callback")
        && resolve(module, table.render_context_update, "mpv_render_context_update")
        && resolve(module, table.render_context_render, "mpv_render_context_render")
        && resolve(module, table.render_context_free, "mpv_render_context_free");
    if (!complete)
        return nullptr;
    // Needs the complete table, and runs before the table is handed out so that the anchor is the
    // first instance created through it.
    createAnchor(table);
    return &table;
}

} // namespace

const MpvLibrary *mpvLibrary()
{
    static const MpvLibrary *const library = load();
    return library;
}

QFuture<void> loadEngineLibrary()
{
    static const QFuture<void> load = [] {
        // Shared with the detached thread, which keeps the promise alive after this function
        // returns; a promise destroyed before finish() would cancel its future.
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        std::thread([promise] {
            // The result is dropped: the future finishes the same way when no library was found,
            // and mpvLibrary() returning null tells that.
            mpvLibrary();
            promise->finish();
        }).detach();
        return future;
    }();
    return load;
}

} // namespace media
