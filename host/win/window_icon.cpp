/*
 * Finds the running executable and loads its icon at a requested size, trying the file in the
 * given directory before the built-in resource. An empty directory skips the file, so a failed
 * path lookup still yields the built-in icon.
 */
#include "win/window_icon.h"

namespace yarlo::win {

std::wstring executablePath()
{
    // Paths can be longer than MAX_PATH where long paths are enabled; grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A truncated path returns the full buffer size, so only a smaller length proves that it
        // fit.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // Doubling from 260 reaches 33280, which is the last attempt.
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

std::wstring executableDirectory()
{
    const std::wstring path = executablePath();
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

HICON loadWindowIcon(const std::wstring &directory, int size)
{
    const UINT sizeFlag = size == 0 ? LR_DEFAULTSIZE : 0;
    if (!directory.empty()) {
        const std::wstring file = directory + L'\\' + kIconFileName;
        if (HANDLE icon
            = LoadImageW(nullptr, file.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE | sizeFlag))
            return static_cast<HICON>(icon);
    }
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource),
        IMAGE_ICON, size, size, sizeFlag));
}

} // namespace yarlo::win
