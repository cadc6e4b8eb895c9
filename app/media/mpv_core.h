#pragma once

// One libmpv instance, shared by the player that drives it (UI thread) and the renderer of the
// video surface that shows it (render thread). The render context must be freed before the
// instance is destroyed, so the renderer keeps a reference for as long as its context lives and
// the instance goes only when both have let go. Destruction waits for the engine's threads to
// wind down (up to a tenth of a second when a network read is cut short), so it runs on a
// thread of its own; the process waits for those threads when the application object goes.

#include <memory>

struct mpv_handle;

namespace media {

class MpvCore {
public:
    // Takes ownership of an initialised handle.
    explicit MpvCore(mpv_handle *handle) : m_handle(handle) { }
    ~MpvCore();

    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }

private:
    mpv_handle *m_handle;
};

// Makes the application object's destruction wait for engine destructions still running; UI
// thread, before the first instance is created.
void keepProcessUntilEngineShutdown();

// Waits until every instance handed to destruction so far is gone (tests and shutdown).
void waitForEngineShutdown();

} // namespace media
