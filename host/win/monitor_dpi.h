#pragma once

// The DPI of the monitor a point of the desktop lies on (or the nearest one). Plain Win32.

namespace yarlo::win {

// 96 at 100 % scaling, 144 at 150 %. Falls back to the system DPI where the per-monitor query
// is missing or fails.
unsigned monitorDpiAt(int x, int y);

} // namespace yarlo::win
