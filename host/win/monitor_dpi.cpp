/*
 * Asks the monitor nearest to a point for its effective DPI, then the screen's device context, and
 * settles on 96 when both fail, so callers never get 0 and can scale by it directly.
 */
#include "win/monitor_dpi.h"

#include "win/dpi_scaling.h"

#include <windows.h>

#include <shellscalingapi.h>

namespace yarlo::win {

unsigned monitorDpiAt(int x, int y)
{
    const HMONITOR monitor = MonitorFromPoint(POINT { x, y }, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))
        && dpiX != 0)
        return dpiX;
    if (const HDC screen = GetDC(nullptr)) {
        const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        if (dpi > 0)
            return unsigned(dpi);
    }
    return kLogicalDpi;
}

} // namespace yarlo::win
