#pragma once

// The home page's measures for an available width and height. The page runs underneath the
// 152-pixel rail, so its insets start right of it.

#include <algorithm>
#include <cmath>

namespace imm::home {

inline constexpr double kRightInset = 34;
inline constexpr double kNarrowBelow = 1120;

inline double heroHeight(double height)
{
    return std::max(580.0, 0.8 * height);
}

inline double leftInset(double width)
{
    return width >= kNarrowBelow ? 204 : 180;
}

inline int gridColumns(double width)
{
    const double grid = std::max(720.0, width - leftInset(width) - kRightInset);
    return std::max(4, static_cast<int>(std::floor(grid / 178)));
}

// The hero's text block, from the stage's own width and height.
struct HeroTextBlock {
    double left;
    double top;
    double width;
};

inline HeroTextBlock heroTextBlock(double width, double height)
{
    const bool narrow = width < kNarrowBelow;
    return narrow ? HeroTextBlock { 180, height * 0.41, 390 }
                  : HeroTextBlock { 210, height * 0.49, 500 };
}

} // namespace imm::home
