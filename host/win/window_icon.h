#pragma once

// The window and task-bar icon: an "app_icon.ico" that a distributor puts beside the executable
// wins over the icon built into it, so a rebranded installation needs no rebuild. Plain Win32.

#include <string>

#include <windows.h>

namespace yarlo::win {

inline constexpr int kIconResource = 101;
inline constexpr wchar_t kIconFileName[] = L"app_icon.ico";

// Full path of the running executable, and the directory that holds it (no trailing separator).
std::wstring executablePath();
std::wstring executableDirectory();

// The icon at `size` pixels square (0: the system's default icon size): "app_icon.ico" in
// `directory` when that file loads as an icon, else the executable's icon resource 101. Null
// when neither loads. The caller destroys it with DestroyIcon.
HICON loadWindowIcon(const std::wstring &directory, int size);

} // namespace yarlo::win
