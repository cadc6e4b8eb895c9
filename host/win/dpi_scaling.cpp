/*
 * Scales a window's origin and size in 64-bit integers, so the product cannot overflow before the
 * division.
 */
#include "win/dpi_scaling.h"

namespace yarlo::win {

namespace {

int scaled(int value, unsigned dpi)
{
    const long long product = static_cast<long long>(value) * dpi;
    const long long half = kLogicalDpi / 2;
    // Division truncates towards zero, so a negative is rounded by magnitude: -3 at 144 gives
    // -(480 / 96) = -5.
    return static_cast<int>(
        product >= 0 ? (product + half) / kLogicalDpi : -((-product + half) / kLogicalDpi));
}

} // namespace

WindowGeometry scaledForDpi(WindowGeometry logical, unsigned dpi)
{
    if (dpi == 0)
        dpi = kLogicalDpi;
    return { scaled(logical.x, dpi), scaled(logical.y, dpi), scaled(logical.width, dpi),
        scaled(logical.height, dpi) };
}

} // namespace yarlo::win
