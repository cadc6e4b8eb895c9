#include "danmaku/danmaku_settings.h"

#include <algorithm>
#include <cmath>

namespace {

// A value that is not a number (a damaged store) takes the low end rather than poisoning every
// formula that follows.
double clampSetting(double value, double low, double high)
{
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

} // namespace

double clampDanmakuOpacity(double value)
{
    return clampSetting(value, 0.2, 1.0);
}

double clampDanmakuFontSize(double value)
{
    return clampSetting(value, 14.0, 32.0);
}

double clampDanmakuSpeed(double value)
{
    return clampSetting(value, 0.5, 2.0);
}

double clampDanmakuDisplayArea(double value)
{
    return clampSetting(value, 0.25, 1.0);
}

AdvDanmakuSettings AdvDanmakuSettings::normalized() const
{
    return { clampDanmakuOpacity(opacity), clampDanmakuFontSize(fontSize), clampDanmakuSpeed(speed),
        clampDanmakuDisplayArea(displayArea) };
}

AdvDanmakuSettings AdvDanmakuSettings::copyWith(const Changes &changes) const
{
    return { changes.opacity.value_or(opacity), changes.fontSize.value_or(fontSize),
        changes.speed.value_or(speed), changes.displayArea.value_or(displayArea) };
}
