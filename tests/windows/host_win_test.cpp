// Tests of the host's Windows layer, built with the cross compiler and run under Wine by
// scripts/check-windows (the Linux suite cannot reach any of it). The program is linked with
// the resource script that yarlo.exe gets, so the version resource, the manifest and the
// built-in icon are those of the real build.
//
//   host_win_test.exe [--expect-dpi N]     runs every group; the last line counts the checks
//
// The other modes are the children it starts itself.

#include "unit/host/dpi_scaling_cases.h"
#include "win/com_apartment.h"
#include "win/command_line.h"
#include "win/console.h"
#include "win/dpi_scaling.h"
#include "win/monitor_dpi.h"
#include "win/title_bar_theme.h"
#include "win/window_icon.h"

#include <windows.h>

#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace yarlo::win;

namespace {

// Shared by the groups: check() counts here, and main() prints both totals and derives the exit
// code from g_failed.
int g_passed = 0;
int g_failed = 0;
// Only the pointer is kept, so a name must outlive its group; the callers pass string literals.
const char *g_group = "";

// A failure is counted and printed but does not stop the group, so the clean-up at a group's end
// still runs. A check that guards later steps needs its own early return, as in testManifest().
void check(bool ok, const std::string &what)
{
    if (ok) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAIL [%s] %s\n", g_group, what.c_str());
}

// Call it before a group's first check: check() puts the name stored here into its failure lines.
void group(const char *name)
{
    g_group = name;
    std::printf("-- %s\n", name);
}

// Readable form of UTF-8 bytes in failure messages (the console under Wine is not UTF-8).
std::string shown(const std::string &bytes)
{
    // The result is pure ASCII, so it passes through any console code page or pipe unchanged. "é"
    // is the bytes c3 a9 and comes out as \xc3\xa9; a quote inside the text becomes \x22, so it
    // cannot be taken for the closing one.
    std::string out = "\"";
    // Unsigned matters: a signed char of 0x80 or more would be negative, and "%02x" would print it
    // as ffffffc3 instead of c3.
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '"') {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

// Quotes around the elements keep an empty list, {}, apart from a list with one empty argument,
// {""}. echoArguments() prints this form and testCommandLine() compares it as text, so both sides
// of that test follow a change here.
std::string shown(const std::vector<std::string> &list)
{
    std::string out = "{";
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? ", " : "") + shown(list[i]);
    return out + "}";
}

std::string text(const std::wstring &wide)
{
    return toUtf8(wide);
}

// ---- children -------------------------------------------------------------------------------

struct Child {
    // Stays 4294967295 when the process cannot be started, so a failed start does not look like
    // exit code 0.
    DWORD exitCode = DWORD(-1);
    std::string output;
    std::string errors;
};

// What a child wrote, with the runtime's text-mode line ends back to "\n".
std::string readAll(HANDLE pipe)
{
    std::string data;
    char buffer[4096];
    DWORD got = 0;
    // ReadFile fails once the pipe is empty and its last write handle is closed, which is what
    // ends the loop. run() must therefore have closed its own copies of the write ends before
    // calling this.
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) {
            if (buffer[i] != '\r')
                data += buffer[i];
        }
    }
    return data;
}

// Serves the debug events of a process started with kDebugged until it exits. Windows delivers
// them only to the thread that created the process, so this has to run on the thread that called
// CreateProcessW.
void debugUntilExit(const PROCESS_INFORMATION &process)
{
    for (;;) {
        DEBUG_EVENT event {};
        // The 30 seconds apply to each event, not to the whole run: a process that keeps producing
        // events may take longer.
        if (!WaitForDebugEvent(&event, 30000))
            return;
        DWORD status = DBG_CONTINUE;
        // Windows raises a breakpoint of its own when a debugged process starts, and that one is
        // swallowed. Other exceptions go back to the process, so its own handlers see them as they
        // would without a debugger.
        if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT
            && event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
            status = DBG_EXCEPTION_NOT_HANDLED;
        // The debugger owns the file handles that come with these two events and has to close
        // them; they can be null.
        if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile)
            CloseHandle(event.u.CreateProcessInfo.hFile);
        if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile)
            CloseHandle(event.u.LoadDll.hFile);
        // The exit is only noted here, because the exit event too must be continued before the
        // process can finish and run() can collect its exit code.
        const bool ended = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT
            && event.dwProcessId == process.dwProcessId;
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (ended)
            return;
    }
}

// Separate bits, so they can be combined with | in one call of run().
enum ChildFlags { kPipes = 1, kDetached = 2, kDebugged = 4 };

// Starts `commandLine`; with kPipes its standard output and error come back, with kDetached it
// has no console, with kDebugged this process is its debugger.
Child run(std::wstring commandLine, int flags)
{
    // The command line is taken by value because CreateProcessW may write into the buffer it gets;
    // a string literal or a caller's constant would not do.
    Child child;
    // TRUE makes the pipe handles inheritable, without which the child could not use the write
    // ends it is handed.
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    if (flags & kPipes) {
        CreatePipe(&outRead, &outWrite, &inherit, 0);
        CreatePipe(&errRead, &errWrite, &inherit, 0);
        // The read ends belong to this process alone. If the child held copies, its writes would
        // not fail even after this side had stopped reading.
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        // The child gets no standard input, so it cannot take keys from the console the tests run
        // in.
        startup.hStdInput = nullptr;
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
    }
    DWORD creation = 0;
    if (flags & kDetached)
        creation |= DETACHED_PROCESS;
    // Only the started process is debugged, not those it may start in turn.
    if (flags & kDebugged)
        creation |= DEBUG_ONLY_THIS_PROCESS;
    PROCESS_INFORMATION process {};
    // Handles are inherited only with kPipes; the other children get none of this process's
    // handles.
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr,
        (flags & kPipes) ? TRUE : FALSE, creation, nullptr, nullptr, &startup, &process);
    if (flags & kPipes) {
        // The child has its own copies by now. While these stay open the pipes never report their
        // end, and readAll() would wait forever. They are closed after a failed start as well.
        CloseHandle(outWrite);
        CloseHandle(errWrite);
    }
    if (started) {
        // Comes before the reads and the wait: a debugged process stands still at each event until
        // it is continued, so waiting for its exit first would only run into the timeout.
        if (flags & kDebugged)
            debugUntilExit(process);
        if (flags & kPipes) {
            child.output = readAll(outRead);
            child.errors = readAll(errRead);
        }
        // If the time runs out, the exit code read next is STILL_ACTIVE (259), and the caller's
        // comparison fails instead of the test program hanging.
        WaitForSingleObject(process.hProcess, 30000);
        GetExitCodeProcess(process.hProcess, &child.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (flags & kPipes) {
        CloseHandle(outRead);
        CloseHandle(errRead);
    }
    return child;
}

// Adds quotes only and escapes nothing. That suits the paths of programs passed here: a Windows
// file name cannot hold a quote, and a path ending in .exe has no final backslash that would
// escape the closing one.
std::wstring quoted(const std::wstring &path)
{
    return L"\"" + path + L"\"";
}

// ---- command line ---------------------------------------------------------------------------

void testCommandLine()
{
    group("command line");
    struct Case {
        const wchar_t *commandLine;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        { L"yarlo.exe", {} },
        { L"yarlo.exe --player --url aHR0cA", { "--player", "--url", "aHR0cA" } },
        // The program path is dropped, quoted and with spaces as a shortcut starts it.
        { L"\"C:\\Program Files\\Kestrova\\yarlo.exe\" --title \"星河 影院\"",
            { "--title", "星河 影院" } },
        { L"yarlo.exe \"\" x \"\"", { "", "x", "" } },
        { L"yarlo.exe a\\\"b \"c d\\\\\" e", { "a\"b", "c d\\", "e" } },
        // Backslashes are literal unless a quote follows them.
        { L"yarlo.exe C:\\dir\\ \\\\server\\share", { "C:\\dir\\", "\\\\server\\share" } },
        { L"yarlo.exe  \t spaced\targs ", { "spaced", "args" } },
        { L"yarlo.exe \U0001F600 Ünïcødé кино", { "\U0001F600", "Ünïcødé", "кино" } },
        // Unpaired surrogates cannot be UTF-8: those arguments become empty, the others stay.
        { L"yarlo.exe ok \xD800 z", { "ok", "", "z" } },
        { L"yarlo.exe \xDE00\xD83D \xD83D", { "", "" } },
    };
    for (const Case &c : cases) {
        const std::vector<std::string> got = entryArguments(c.commandLine);
        check(got == c.arguments,
            text(c.commandLine) + ": got " + shown(got) + ", want " + shown(c.arguments));
    }
    // The lengths are spelled out because a plain literal would end at the NUL, and both sides
    // would then be compared as just "a".
    check(toUtf8(L"").empty() && toUtf8(std::wstring_view(L"a\0b", 3)) == std::string("a\0b", 3),
        "empty text and an embedded NUL");

    // The whole way: a process started with such a command line finds it in GetCommandLineW.
    const std::wstring self = executablePath();
    // The last argument ends in a single backslash at the very end of the line, where no quote
    // follows it, so it must arrive as it is.
    const Child child = run(quoted(self)
            + L" --echo-arguments \"星河 影院\" \"\" \"say \\\"hi\\\"\" "
              L"\U0001F600 tail\\",
        kPipes);
    const std::string want
        = shown(std::vector<std::string> { "星河 影院", "", "say \"hi\"", "\U0001F600", "tail\\" });
    // The "\n" is the one echoArguments() prints; the pipe carries "\r\n", which readAll() has
    // already shortened.
    check(child.exitCode == 0 && child.output == want + "\n",
        "started process: got " + child.output + " want " + want);
}

int echoArguments()
{
    std::vector<std::string> arguments = entryArguments(GetCommandLineW());
    // At least one argument is certain here, since main() calls this only after finding
    // --echo-arguments in first place.
    arguments.erase(arguments.begin()); // --echo-arguments
    std::printf("%s\n", shown(arguments).c_str());
    return 0;
}

// ---- console --------------------------------------------------------------------------------

bool underWine()
{
    // ntdll is loaded in every Windows process, so looking it up is enough and there is no
    // reference to release. Only Wine's ntdll exports wine_get_version.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The probe has to lie in the same directory as the test program; otherwise its start fails and
// the exit code is 4294967295.
std::wstring probePath()
{
    return executableDirectory() + L"\\console_probe.exe";
}

// Exit code of console_probe.exe: the ConsoleSource, plus 4 when standard output and 8 when
// standard error lead to a console afterwards.
constexpr DWORD kStdoutOnConsole = 4;
// This bit and the one for standard output are or-ed onto the console source, so the sources must
// stay below 4 for the masks in testConsole() to separate them. Both values must match those in
// the probe's main().
constexpr DWORD kStderrOnConsole = 8;

void testConsole()
{
    group("console");
    // Started from a console with both streams redirected: the console is the parent's, and
    // the redirections stay where the starter pointed them.
    const Child piped = run(quoted(probePath()), kPipes);
    // Equality with the bare source also shows that bits 4 and 8 are clear: neither stream was
    // moved from its pipe to the console.
    check(piped.exitCode == DWORD(ConsoleSource::Parent),
        "redirected start: exit code " + std::to_string(piped.exitCode));
    // The probe writes through printf and through cout, so this covers both C and C++ streams, and
    // their order, since the probe flushes the first before using the second.
    check(piped.output == "probe out\nprobe cout\n", "redirected output: " + shown(piped.output));
    check(piped.errors == "probe err\n", "redirected errors: " + shown(piped.errors));

    // Without a console anywhere (the probe's parent is detached) and without a debugger.
    const Child alone = run(quoted(executablePath()) + L" --start-probe", kDetached);
    check(alone.exitCode == DWORD(ConsoleSource::None),
        "no console, no debugger: exit code " + std::to_string(alone.exitCode));

    // Under a debugger without a console: a new one. Both streams lead to it on Windows; Wine's
    // runtime refuses to reopen a stream that never had a descriptor, so there only the
    // console is checked.
    const Child debugged = run(quoted(executablePath()) + L" --start-probe --debug", kDetached);
    const DWORD onConsole = kStdoutOnConsole | kStderrOnConsole;
    // Masking with ~12 removes the two stream bits and leaves the source, so the check holds
    // whether or not the streams could be reopened.
    check((debugged.exitCode & ~onConsole) == DWORD(ConsoleSource::Allocated),
        "under a debugger: exit code " + std::to_string(debugged.exitCode));
    if (!underWine()) {
        check((debugged.exitCode & onConsole) == onConsole,
            "under a debugger: both streams lead to the new console");
    }
}

// The probe's parent when it must have no console: started detached, it starts the probe (as
// its debugger with --debug) and hands on its exit code.
int startProbe(bool debug)
{
    const Child probe = run(quoted(probePath()), debug ? kDebugged : 0);
    // DWORD and int are both 32 bits wide, so the code passes through unchanged, including the
    // 4294967295 of a probe that did not start.
    return int(probe.exitCode);
}

// ---- COM ------------------------------------------------------------------------------------

void testComApartment()
{
    group("COM apartment");
    {
        // The inner scope is part of the test: the apartment is left when this object is
        // destroyed, and the check after the scope depends on that.
        const ComApartment apartment;
        check(apartment.entered(), "entered");
        APTTYPE type {};
        APTTYPEQUALIFIER qualifier {};
        const HRESULT kind = CoGetApartmentType(&type, &qualifier);
        // Windows reports the first single-threaded apartment of a process as APTTYPE_MAINSTA and
        // later ones as APTTYPE_STA; either one will do.
        check(SUCCEEDED(kind) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA),
            "the thread's apartment is single-threaded");
        const HRESULT other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        check(other == RPC_E_CHANGED_MODE, "a multi-threaded apartment is refused");
        // Only a successful CoInitializeEx may be balanced. An uninitialize after the expected
        // refusal would take away the apartment that the object above still holds.
        if (SUCCEEDED(other))
            CoUninitialize();
    }
    // Left again at the end: the thread is free to enter another kind.
    const HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_OK rather than SUCCEEDED: S_FALSE would mean that the thread was already in an apartment
    // of this kind.
    check(again == S_OK, "left at the end of its scope");
    if (SUCCEEDED(again))
        CoUninitialize();
}

// ---- DPI ------------------------------------------------------------------------------------

void testDpi(std::optional<unsigned> expectedDpi)
{
    group("DPI");
    for (const dpicases::Case &c : dpicases::kCases) {
        const WindowGeometry got = scaledForDpi(c.logical, c.dpi);
        check(got == c.physical,
            std::string(c.name) + ": got " + std::to_string(got.x) + "," + std::to_string(got.y)
                + " " + std::to_string(got.width) + "x" + std::to_string(got.height));
    }
    const unsigned dpi = monitorDpiAt(dpicases::kFirstWindow.x, dpicases::kFirstWindow.y);
    // The DPI depends on the machine, so it is compared only when the caller names the value;
    // scaledForDpi() is tested either way.
    if (expectedDpi) {
        check(dpi == *expectedDpi, "monitor DPI " + std::to_string(dpi));
        // 144 is 1.5 times the 96 DPI that Windows calls 100 %, and 1280x720 times 1.5 is
        // 1920x1080.
        if (*expectedDpi == 144) {
            const WindowGeometry window = scaledForDpi(dpicases::kFirstWindow, dpi);
            check(window == WindowGeometry { 15, 15, 1920, 1080 },
                "the first window at 150 %: " + std::to_string(window.width) + "x"
                    + std::to_string(window.height));
        }
    }
}

// ---- title-bar theme ------------------------------------------------------------------------

const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Takes raw bytes with any registry type, so a case can store a value of the wrong type.
// RegSetKeyValueW creates the key if it does not exist yet.
bool setTheme(DWORD type, const void *data, DWORD size)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", type, data, size)
        == ERROR_SUCCESS;
}

void testTitleBarTheme()
{
    group("title-bar theme");
    struct Case {
        const char *name;
        DWORD type; // REG_NONE: the value is missing
        // The bytes as the registry stores them, lowest first: { 2, 0, 0, 0 } is the DWORD 2.
        std::vector<unsigned char> data;
        std::optional<unsigned long> read;
        TitleBarTheme theme;
    };
    // The text case is four bytes long like a DWORD, so only its type gives it away; the QWORD
    // case differs in size as well. Both must read as if the value were missing.
    const Case cases[] = {
        { "0 (dark applications)", REG_DWORD, { 0, 0, 0, 0 }, 0, TitleBarTheme::Dark },
        { "1 (light applications)", REG_DWORD, { 1, 0, 0, 0 }, 1, TitleBarTheme::Light },
        { "any other number is light", REG_DWORD, { 2, 0, 0, 0 }, 2, TitleBarTheme::Light },
        { "missing", REG_NONE, {}, std::nullopt, TitleBarTheme::Unchanged },
        { "a text, not a DWORD", REG_SZ, { '0', 0, 0, 0 }, std::nullopt, TitleBarTheme::Unchanged },
        { "a QWORD", REG_QWORD, { 0, 0, 0, 0, 0, 0, 0, 0 }, std::nullopt,
            TitleBarTheme::Unchanged },
    };
    for (const Case &c : cases) {
        bool set = true;
        if (c.type == REG_NONE) {
            const LSTATUS deleted
                = RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
            // A value that was not there to begin with is just as missing, so that result counts
            // as success too.
            set = deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
        } else {
            set = setTheme(c.type, c.data.data(), DWORD(c.data.size()));
        }
        // Checked first so that a failed write can be told from a wrong reading in the checks that
        // follow, which all go back to the registry.
        check(set, std::string(c.name) + ": registry written");
        check(appsUseLightTheme() == c.read, std::string(c.name) + ": value read");
        check(titleBarThemeFor(appsUseLightTheme()) == c.theme, std::string(c.name) + ": theme");
        // The whole call; whether the frame changes colour only a real desktop shows.
        check(applyTitleBarTheme(nullptr) == c.theme, std::string(c.name) + ": applied");
    }
    // The last case leaves a QWORD behind; this puts a valid DWORD for light applications in its
    // place.
    const DWORD light = 1;
    setTheme(REG_DWORD, &light, sizeof light);

    struct Message {
        const char *name;
        UINT message;
        const wchar_t *setting;
        bool change;
    };
    // Only the setting's name separates the relevant WM_SETTINGCHANGE from the others. The name
    // may be null, and a null must be answered with false, not read as text.
    const Message messages[] = {
        { "colorization", WM_DWMCOLORIZATIONCOLORCHANGED, nullptr, true },
        { "light or dark mode", WM_SETTINGCHANGE, L"ImmersiveColorSet", true },
        { "another setting", WM_SETTINGCHANGE, L"intl", false },
        { "a setting without a name", WM_SETTINGCHANGE, nullptr, false },
        { "another message", WM_SIZE, nullptr, false },
    };
    for (const Message &m : messages) {
        check(isColourSchemeChange(m.message, reinterpret_cast<LPARAM>(m.setting)) == m.change,
            std::string("message: ") + m.name);
    }
}

// ---- icon -----------------------------------------------------------------------------------

// An icon file of one square picture of one colour (0xRRGGBB).
std::string solidIconFile(int size, uint32_t rgb)
{
    // For size 32 this gives 4096 bytes of pixels. Mask rows hold one bit per pixel, rounded up to
    // whole 32-bit units: 4 bytes for 32 pixels, but 8 for 48. With the 40-byte header and a mask
    // of 128 bytes, the 32-pixel image takes 4264 bytes.
    const uint32_t pixelBytes = uint32_t(size * size * 4);
    const uint32_t maskRow = uint32_t(((size + 31) / 32) * 4);
    const uint32_t imageBytes = sizeof(BITMAPINFOHEADER) + pixelBytes + maskRow * uint32_t(size);
    std::string file;
    auto put = [&file](const void *data, size_t size) {
        file.append(static_cast<const char *>(data), size);
    };
    // Reserved, type 1 for an icon, and one picture in the file.
    const uint16_t header[3] = { 0, 1, 1 };
    put(header, sizeof header);
    // Width, height, no palette, reserved, then two 16-bit numbers with the low byte first: 1
    // plane and 32 bits per pixel.
    const uint8_t entry[8] = { uint8_t(size), uint8_t(size), 0, 0, 1, 0, 32, 0 };
    put(entry, sizeof entry);
    // The length of the picture and where it starts: after the 6-byte header and this one 16-byte
    // entry, at offset 22.
    const uint32_t place[2] = { imageBytes, 6 + 16 };
    put(place, sizeof place);
    BITMAPINFOHEADER info {};
    info.biSize = sizeof info;
    info.biWidth = size;
    info.biHeight = size * 2; // the colour picture and its mask
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    put(&info, sizeof info);
    // The top byte is alpha, here fully opaque. Stored low byte first, the rest becomes blue,
    // green, red, the order a 32-bit bitmap expects.
    const uint32_t pixel = 0xff000000u | rgb;
    for (int i = 0; i < size * size; ++i)
        put(&pixel, 4);
    // A zero bit in the mask means "draw this pixel", so the whole square shows.
    file.append(maskRow * uint32_t(size), '\0');
    return file;
}

// Binary mode keeps bytes of value 0x0a from being turned into line ends, which would shift the
// picture data. Truncation matters because testIcon() writes the same file again with shorter
// content. The file is closed on return, before the next load.
bool writeFile(const std::wstring &path, const std::string &bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

struct IconLook {
    int width = 0;
    uint32_t rgb = 0; // of the pixel at (width / 5, width / 2)
};

// Takes over the icon: after reading its bitmaps it destroys them and the icon, so the handle must
// not be used again. The result is empty when there is no icon or its pixels cannot be read, and
// the callers test for that before they look at the colour.
std::optional<IconLook> look(HICON icon)
{
    if (!icon)
        return std::nullopt;
    ICONINFO info {};
    if (!GetIconInfo(icon, &info))
        return std::nullopt;
    BITMAP bitmap {};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    BITMAPINFO format {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = bitmap.bmWidth;
    // A negative height asks for the top row first, which lets the index below be simply y * width
    // + x.
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(bitmap.bmWidth) * size_t(bitmap.bmHeight));
    const HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(
        dc, info.hbmColor, 0, UINT(bitmap.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
    DeleteDC(dc);
    // GetIconInfo made these two bitmaps as copies for the caller; destroying the icon does not
    // free them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    if (rows != bitmap.bmHeight || pixels.empty())
        return std::nullopt;
    const int x = bitmap.bmWidth / 5;
    const int y = bitmap.bmHeight / 2;
    // For a 32-pixel icon the pixel is (6, 16), index 16 * 32 + 6 = 518. The mask drops the alpha
    // byte, so the result compares directly with 0xRRGGBB.
    return IconLook { bitmap.bmWidth,
        pixels[size_t(y) * size_t(bitmap.bmWidth) + size_t(x)] & 0xffffffu };
}

// The built-in icon is a red disc with a white triangle; (width / 5, width / 2) lies on the red.
bool builtInRed(uint32_t rgb)
{
    // Limits rather than one exact colour. The blue and green test files have no red at all, so
    // neither can pass for the built-in icon.
    return ((rgb >> 16) & 0xff) > 0xc0 && ((rgb >> 8) & 0xff) < 0x80 && (rgb & 0xff) < 0x80;
}

void testIcon()
{
    group("icon");
    wchar_t temp[MAX_PATH + 1] {};
    // The path comes back with a trailing backslash, so the directory name is appended without
    // one. The process id in it keeps simultaneous runs apart.
    GetTempPathW(MAX_PATH, temp);
    // A directory name outside ASCII, as a user's profile often is.
    const std::wstring dir
        = std::wstring(temp) + L"yarlo 图标 " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring file = dir + L"\\" + kIconFileName;

    // The directory is still empty here. The steps below build on each other through the one file,
    // so their order matters.
    const auto builtIn = look(loadWindowIcon(dir, 32));
    check(builtIn && builtIn->width == 32 && builtInRed(builtIn->rgb),
        "without app_icon.ico: the built-in icon (resource 101)");
    const auto noDirectory = look(loadWindowIcon(L"", 32));
    check(noDirectory && builtInRed(noDirectory->rgb), "without a directory: the built-in icon");

    check(writeFile(file, solidIconFile(32, 0x0000ff)), "app_icon.ico written");
    const auto blue = look(loadWindowIcon(dir, 32));
    check(blue && blue->rgb == 0x0000ff, "app_icon.ico wins over the built-in icon");

    // Replaced while the program runs: the next load takes the new file, nothing is rebuilt.
    check(writeFile(file, solidIconFile(48, 0x00ff00)), "app_icon.ico replaced");
    const auto green = look(loadWindowIcon(dir, 48));
    check(green && green->width == 48 && green->rgb == 0x00ff00, "the replaced file is used");
    const auto defaultSize = look(loadWindowIcon(dir, 0));
    // The file holds only a 48-pixel picture, yet the icon must have the system's width; the solid
    // colour survives such scaling.
    check(defaultSize && defaultSize->width == GetSystemMetrics(SM_CXICON)
            && defaultSize->rgb == 0x00ff00,
        "size 0 is the system's icon size (" + std::to_string(defaultSize ? defaultSize->width : -1)
            + ")");

    check(writeFile(file, "not an icon at all"), "a damaged app_icon.ico written");
    const auto damaged = look(loadWindowIcon(dir, 32));
    check(damaged && builtInRed(damaged->rgb), "a damaged app_icon.ico falls back to the built-in");

    // The file goes first, because RemoveDirectoryW removes only an empty directory.
    DeleteFileW(file.c_str());
    RemoveDirectoryW(dir.c_str());

    const std::wstring path = executablePath();
    // The path must be the directory, one backslash and a bare file name. For C:\t\a.exe the
    // directory is C:\t, four characters, so the search for a further backslash starts at index 5,
    // just after the separator.
    check(!executableDirectory().empty() && path.rfind(executableDirectory() + L"\\", 0) == 0
            && path.find(L'\\', executableDirectory().size() + 1) == std::wstring::npos,
        "executable directory " + text(executableDirectory()));
}

// ---- version resource and manifest ----------------------------------------------------------

std::wstring versionString(const std::vector<char> &block, const wchar_t *name)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    // The text "(missing)" equals none of the expected values, so an absent string fails its
    // comparison and also says why.
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value)
        return L"(missing)";
    // The value points into the block; returning a wstring copies it, so the result may outlive
    // the block.
    return static_cast<const wchar_t *>(value);
}

void testVersionResource()
{
    group("version resource");
    // Read back from the built file, the way Explorer's properties page reads it.
    const std::wstring path = executablePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> block(size);
    check(size > 0 && GetFileVersionInfoW(path.c_str(), 0, size, block.data()),
        "the file has a version resource");
    // With no resource the size is 0 and the failure is already counted; the queries below would
    // have no data to work on.
    if (block.empty())
        return;

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The query "\" returns the fixed part. The signature shows that the pointer really leads to
    // such a structure before its fields are used; it points into the block, so the block must
    // stay alive.
    check(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed
            && fixed->dwSignature == 0xfeef04bd,
        "fixed file information");
    if (fixed) {
        // MAKELONG takes the low word first: MAKELONG(0, 1) is 0x00010000, version 1.0, and
        // MAKELONG(1, 0) is 1, the 0.1 that follows.
        check(fixed->dwFileVersionMS == MAKELONG(0, 1) && fixed->dwFileVersionLS == MAKELONG(1, 0),
            "FILEVERSION 1,0,0,1");
        check(fixed->dwProductVersionMS == MAKELONG(0, 1)
                && fixed->dwProductVersionLS == MAKELONG(1, 0),
            "PRODUCTVERSION 1,0,0,1");
        check(fixed->dwFileType == VFT_APP, "an application");
    }
    // These strings are compared as text. The version reads 1.0.0+1 here but 1,0,0,1 in the fixed
    // part, so a new version has to be changed in both places, and in the exported symbol's check
    // below.
    const struct {
        const wchar_t *name;
        const wchar_t *value;
    } strings[] = {
        { L"ProductName", L"Kestrova PC" },
        { L"FileDescription", L"Kestrova PC" },
        { L"FileVersion", L"1.0.0+1" },
        { L"ProductVersion", L"1.0.0+1" },
        { L"InternalName", L"yarlo" },
        { L"OriginalFilename", L"yarlo.exe" },
    };
    for (const auto &s : strings) {
        const std::wstring got = versionString(block, s.name);
        check(got == s.value, text(s.name) + " is " + text(got));
    }

    // What the application reads as its version: the symbol the executable exports.
    const auto *exported = reinterpret_cast<const char *>(
        GetProcAddress(GetModuleHandleW(nullptr), "yarlo_file_version"));
    // The export is data, not a function: GetProcAddress gives the address of the characters
    // themselves, so the symbol must be a char array and not a pointer to one.
    check(exported && std::strcmp(exported, "1.0.0+1") == 0,
        std::string("exported yarlo_file_version is ") + (exported ? exported : "(missing)"));
    check(exported && toUtf8(versionString(block, L"FileVersion")) == exported,
        "the exported version and the resource agree");
}

void testManifest()
{
    group("manifest");
    // Type 24 is RT_MANIFEST. The number 1 is used again for CreateActCtxW below, and the two must
    // agree.
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    check(resource != nullptr, "manifest resource 1");
    if (!resource)
        return;
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    // The size is passed because resource data has no terminating NUL. Memory from LoadResource
    // belongs to the module and is not freed.
    const std::string manifest(
        static_cast<const char *>(LockResource(loaded)), SizeofResource(nullptr, resource));
    // A plain text search: a manifest with the same meaning but other quotes or spacing would fail
    // here, though not in the system's reading below.
    for (const char *part : { "level=\"asInvoker\"", "uiAccess=\"false\"",
             ">PerMonitorV2</dpiAwareness>", ">true/pm</dpiAware>",
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "version=\"1.0.0.1\"" })
        check(manifest.find(part) != std::string::npos, std::string("manifest holds ") + part);

    // The system's own reader accepts it and finds the same settings in it.
    const std::wstring path = executablePath();
    ACTCTXW request {};
    request.cbSize = sizeof request;
    // Without this flag lpResourceName would be ignored.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    const HANDLE context = CreateActCtxW(&request);
    check(context != INVALID_HANDLE_VALUE, "the system parses the manifest");
    // Failure is INVALID_HANDLE_VALUE, not null, and such a handle must reach neither the queries
    // nor ReleaseActCtx.
    if (context == INVALID_HANDLE_VALUE)
        return;
    wchar_t value[64] {};
    SIZE_T written = 0;
    // The buffer's size is given in characters, 64, not in bytes. The buffer starts zeroed, so the
    // message below stays printable if the query fails.
    const BOOL awareness
        = QueryActCtxSettingsW(0, context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
            L"dpiAwareness", value, ARRAYSIZE(value), &written);
    check(awareness && std::wstring(value) == L"PerMonitorV2",
        "dpiAwareness as the system reads it: " + text(value));
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel {};
    const BOOL level = QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext,
        &runLevel, sizeof runLevel, &written);
    check(level && runLevel.RunLevel == ACTCTX_RUN_LEVEL_AS_INVOKER && !runLevel.UiAccess,
        "run level as the system reads it: " + std::to_string(int(runLevel.RunLevel)));
    ReleaseActCtx(context);
}

} // namespace

int main()
{
    const std::vector<std::string> arguments = entryArguments(GetCommandLineW());
    // The child modes must be handled before any test. A child that fell through would run the
    // whole suite, start children of its own, and so on without end.
    if (!arguments.empty() && arguments[0] == "--echo-arguments")
        return echoArguments();
    if (!arguments.empty() && arguments[0] == "--start-probe")
        return startProbe(arguments.size() > 1 && arguments[1] == "--debug");

    std::optional<unsigned> expectedDpi;
    // Stops one short of the end so that a value always follows the option; a final --expect-dpi
    // without one is ignored. Given twice, the last one counts.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--expect-dpi")
            expectedDpi = unsigned(std::stoul(arguments[i + 1]));
    }

    testCommandLine();
    testConsole();
    // Needs a main thread that is in no apartment when it starts, so a group that enters COM and
    // stays there must not be placed before it.
    testComApartment();
    testDpi(expectedDpi);
    testTitleBarTheme();
    testIcon();
    testVersionResource();
    testManifest();

    std::printf("windows: %d passed, %d failed\n", g_passed, g_failed);
    // A caller can rely on the exit code alone: 0 only if no check failed.
    return g_failed == 0 ? 0 : 1;
}
