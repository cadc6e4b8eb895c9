// Started by host_win_test.exe. A GUI program like yarlo.exe: attaches as yarlo.exe does,
// writes to both streams, and tells through its exit code what it found: the console source,
// plus 4 when standard output and 8 when standard error lead to a console afterwards.

#include "win/console.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <iostream>

namespace {

// Asking the runtime about a stream that leads nowhere is an "invalid parameter" to it.
void ignoreInvalidParameter(const wchar_t *, const wchar_t *, const wchar_t *, unsigned, uintptr_t)
{
}

bool onConsole(FILE *stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return false;
    const intptr_t handle = _get_osfhandle(fd);
    return handle != -1 && handle != -2
        && GetFileType(reinterpret_cast<HANDLE>(handle)) == FILE_TYPE_CHAR;
}

} // namespace

int main()
{
    _set_invalid_parameter_handler(ignoreInvalidParameter);
    const int source = int(yarlo::win::attachConsole());
    std::printf("probe out\n");
    std::fflush(stdout);
    std::cout << "probe cout" << std::endl;
    std::fprintf(stderr, "probe err\n");
    return source | (onConsole(stdout) ? 4 : 0) | (onConsole(stderr) ? 8 : 0);
}
