#pragma once

// The window frame follows the user's choice between light and dark applications. Plain Win32
// (scripts/check-windows tests it without the toolkit).

#include <optional>

#include <windows.h>

namespace yarlo::win {

enum class TitleBarTheme { Unchanged, Dark, Light };

// "AppsUseLightTheme" under the current user's Personalize key; nothing when it is missing or
// is not a DWORD.
std::optional<unsigned long> appsUseLightTheme();

// 0 asks for dark applications, any other value for light ones; an unreadable setting leaves
// the frame as it is.
TitleBarTheme titleBarThemeFor(std::optional<unsigned long> appsUseLightTheme);

// Reads the setting and colours the frame of `window` accordingly; returns what it asked for.
TitleBarTheme applyTitleBarTheme(HWND window);

// Whether a message that a top-level window received announces a new colour scheme: the
// desktop window manager's colorization, or the switch between light and dark mode (which
// Windows announces as the "ImmersiveColorSet" setting, often with no colorization message).
bool isColourSchemeChange(UINT message, LPARAM lParam);

} // namespace yarlo::win
