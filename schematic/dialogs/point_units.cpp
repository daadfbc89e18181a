#include "schematic/dialogs/point_units.h"

#include <cmath>

namespace schematic {

int PointsToDrawingUnits(double points)
{
    return static_cast<int>(std::lround(points * kDrawingUnitsPerPoint));
}

double DrawingUnitsToPoints(int units)
{
    return units / kDrawingUnitsPerPoint;
}

} // namespace schematic
