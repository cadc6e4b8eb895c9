/*
 * Runs the shared cases through scaledForDpi and compares whole rectangles, naming the case and
 * the geometry it got on a mismatch.
 */
#include "unit/host/dpi_scaling_cases.h"

#include <gtest/gtest.h>

namespace {

TEST(DpiScaling, LogicalGeometryBecomesPhysicalPixels)
{
    for (const dpicases::Case &c : dpicases::kCases) {
        const yarlo::win::WindowGeometry got = yarlo::win::scaledForDpi(c.logical, c.dpi);
        EXPECT_EQ(got, c.physical)
            << c.name << ": got " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

} // namespace
