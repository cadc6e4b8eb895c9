/*
 * Reads the user's light or dark setting from the registry, turns it into a theme and sets that on
 * a window's frame. The setting is read afresh on each application and nothing is cached, so a
 * caller that sees a colour scheme message only has to apply the theme again.
 */
#include "win/title_bar_theme.h"

#include <cwchar>

#include <dwmapi.h>

namespace yarlo::win {

namespace {

const wchar_t kPersonalizeKey[]
    = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// DWMWA_USE_IMMERSIVE_DARK_MODE; the Windows 10 builds before 20H1 knew it under 19.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr DWORD kImmersiveDarkModeBefore20H1 = 19;

} // namespace

std::optional<unsigned long> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD,
            nullptr, &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

TitleBarTheme titleBarThemeFor(std::optional<unsigned long> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return TitleBarTheme::Unchanged;
    return *appsUseLightTheme == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

TitleBarTheme applyTitleBarTheme(HWND window)
{
    const TitleBarTheme theme = titleBarThemeFor(appsUseLightTheme());
    if (theme == TitleBarTheme::Unchanged)
        return theme;
    // The attribute is a four-byte BOOL; a C++ bool would pass the wrong size.
    const BOOL dark = theme == TitleBarTheme::Dark;
    // A system that does not know the newer number rejects it, and the older one is tried then.
    if (FAILED(DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof dark)))
        DwmSetWindowAttribute(window, kImmersiveDarkModeBefore20H1, &dark, sizeof dark);
    return theme;
}

bool isColourSchemeChange(UINT message, LPARAM lParam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // This message may come without a setting name, and the comparison below would then read
    // through null.
    if (message != WM_SETTINGCHANGE || lParam == 0)
        return false;
    return std::wcscmp(reinterpret_cast<const wchar_t *>(lParam), L"ImmersiveColorSet") == 0;
}

} // namespace yarlo::win
