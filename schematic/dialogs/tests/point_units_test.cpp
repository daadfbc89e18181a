/*
 * Checks the conversion between points and whole drawing units, 2540 to 72 points, in both
 * directions.
 */
#include "schematic/dialogs/point_units.h"

#include <gtest/gtest.h>

namespace {

TEST(PointUnits, OnePointIsTheSameLengthBothWays)
{
    struct Case {
        double points;
        int units;
    } cases[] = {{1, 35}, {2, 71}, {10, 353}, {72, 2540}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(schematic::PointsToDrawingUnits(c.points), c.units) << c.points;
        // Rounding costs up to half a unit, about 0.0142 points: 2 points are 70.56 units, stored
        // as 71, which gives back 2.0126.
        EXPECT_NEAR(schematic::DrawingUnitsToPoints(c.units), c.points, 0.015) << c.units;
    }
}

} // namespace
