#pragma once

// Logical pixels (96 per inch) to a monitor's physical pixels. The toolkit already places and
// sizes its windows in logical pixels on a per-monitor aware process, so this is for the
// places it does not reach: native geometry handed straight to Win32. No Windows types, so the
// arithmetic is tested on every platform.

namespace yarlo::win {

inline constexpr unsigned kLogicalDpi = 96;

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowGeometry &, const WindowGeometry &) = default;
};

// Origin and size multiplied by dpi / 96, each rounded to the nearest pixel (halves away from
// zero, as the system's own MulDiv does). A DPI of 0, which a failed query gives, counts as 96.
WindowGeometry scaledForDpi(WindowGeometry logical, unsigned dpi);

} // namespace yarlo::win
