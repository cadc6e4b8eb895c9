// Only in builds with the address sanitizer (scripts/sanitize): keeps the system's OpenGL driver
// loaded until the process ends. The driver is unloaded when the last display connection
// closes, and whatever it still held then shows up as leaked with a stack that no longer leads
// anywhere, so the leak check could neither blame nor excuse it.

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)

#include <dlfcn.h>

#include <initializer_list>

namespace {

const bool kDriverKept = [] {
    for (const char *path : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
             "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so",
             "/usr/lib64/dri/swrast_dri.so" }) {
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE))
            return true;
    }
    return false;
}();

} // namespace

#endif
