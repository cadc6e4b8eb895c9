#pragma once

// The viewer's danmaku settings and their ranges. Each setting is clamped whenever it is read
// from the store or changed.

#include <optional>

namespace danmaku {

inline constexpr double kDefaultOpacity = 1;
inline constexpr double kDefaultFontSize = 20;
inline constexpr double kDefaultSpeed = 1;
inline constexpr double kDefaultDisplayArea = 0.5;

} // namespace danmaku

double clampDanmakuOpacity(double value); // 0.2 .. 1
double clampDanmakuFontSize(double value); // 14 .. 32
double clampDanmakuSpeed(double value); // 0.5 .. 2
double clampDanmakuDisplayArea(double value); // 0.25 .. 1

// The four adjustable settings as one value.
struct AdvDanmakuSettings {
    double opacity = danmaku::kDefaultOpacity;
    double fontSize = danmaku::kDefaultFontSize;
    double speed = danmaku::kDefaultSpeed;
    double displayArea = danmaku::kDefaultDisplayArea;

    // A copy with each value passed through its clamp.
    AdvDanmakuSettings normalized() const;

    // A copy with the given values replaced (not clamped).
    struct Changes {
        std::optional<double> displayArea;
        std::optional<double> fontSize;
        std::optional<double> opacity;
        std::optional<double> speed;
    };
    AdvDanmakuSettings copyWith(const Changes &changes) const;

    bool operator==(const AdvDanmakuSettings &) const = default;
};
