/*
 * Destroys libmpv instances on detached threads and lets the process wait for them. The destructor
 * counts each thread into the shared Reaper, the thread counts itself out once its handle is gone,
 * and waitForEngineShutdown() blocks until the count is zero.
 */
#include "media/mpv_core.h"

#include "media/mpv_library.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace media {

namespace {

struct Reaper {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

Reaper &reaper()
{
    // Never destroyed: a destruction thread may still finish while static objects go.
    static Reaper *instance = new Reaper;
    return *instance;
}

void waitOnExit()
{
    waitForEngineShutdown();
}

} // namespace

MpvCore::~MpvCore()
{
    if (!m_handle)
        return;
    Reaper &r = reaper();
    {
        std::lock_guard lock(r.mutex);
        // Counted before the thread starts; otherwise a wait beginning in between could see zero
        // and return too early.
        ++r.running;
    }
    mpv_handle *handle = m_handle;
    std::thread([handle] {
        media::mpv().terminate_destroy(handle);
        Reaper &r = reaper();
        std::lock_guard lock(r.mutex);
        if (--r.running == 0)
            r.idle.notify_all();
    }).detach();
}

void keepProcessUntilEngineShutdown()
{
    static const bool registered = [] {
        qAddPostRoutine(waitOnExit);
        return true;
    }();
    (void)registered;
}

void waitForEngineShutdown()
{
    Reaper &r = reaper();
    std::unique_lock lock(r.mutex);
    r.idle.wait(lock, [&] { return r.running == 0; });
}

} // namespace media
