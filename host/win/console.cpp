#include "win/console.h"

#include <cstdio>
#include <iostream>

#include <windows.h>

namespace yarlo::win {

namespace {

bool given(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void toConsole(FILE *stream)
{
    FILE *reopened = nullptr;
    freopen_s(&reopened, "CONOUT$", "w", stream);
}

} // namespace

ConsoleSource attachConsole()
{
    // Asked before a console comes: afterwards the system's standard handles are the console's
    // whether or not the C runtime's streams were ever bound to them.
    const bool outputGiven = given(STD_OUTPUT_HANDLE);
    const bool errorGiven = given(STD_ERROR_HANDLE);

    ConsoleSource source = ConsoleSource::None;
    // Access denied means a console is attached already (a starter that made one for us).
    if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED)
        source = ConsoleSource::Parent;
    else if (IsDebuggerPresent() && AllocConsole())
        source = ConsoleSource::Allocated;
    if (source == ConsoleSource::None)
        return source;

    if (!outputGiven)
        toConsole(stdout);
    if (!errorGiven) {
        toConsole(stderr);
        // Reopening made it buffered; messages must show before a crash, not after a flush.
        setvbuf(stderr, nullptr, _IONBF, 0);
    }
    // The C++ streams write through the C streams; a write before the console came may have
    // left them failed.
    for (std::ostream *stream : { &std::cout, &std::cerr, &std::clog })
        stream->clear();
    for (std::wostream *stream : { &std::wcout, &std::wcerr, &std::wclog })
        stream->clear();
    return source;
}

} // namespace yarlo::win
