#pragma once

// Logical window geometry against a monitor's DPI; shared by the unit test and the Windows test
// that scripts/check-windows runs under Wine.

#include "win/dpi_scaling.h"

namespace dpicases {

struct Case {
    const char *name;
    yarlo::win::WindowGeometry logical;
    unsigned dpi;
    yarlo::win::WindowGeometry physical;
};

// The host's first window: origin (10, 10), 1280 x 720.
inline constexpr yarlo::win::WindowGeometry kFirstWindow { 10, 10, 1280, 720 };

inline constexpr Case kCases[] = {
    { "100 %", kFirstWindow, 96, { 10, 10, 1280, 720 } },
    { "125 %, halves round up", kFirstWindow, 120, { 13, 13, 1600, 900 } },
    { "150 %", kFirstWindow, 144, { 15, 15, 1920, 1080 } },
    { "175 %", kFirstWindow, 168, { 18, 18, 2240, 1260 } },
    { "200 %", kFirstWindow, 192, { 20, 20, 2560, 1440 } },
    { "a failed query (0) counts as 100 %", kFirstWindow, 0, { 10, 10, 1280, 720 } },
    { "left of the primary monitor, halves round away from zero", { -10, -3, 1, 3 }, 120,
        { -13, -4, 1, 4 } },
};

} // namespace dpicases
