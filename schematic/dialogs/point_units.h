#pragma once
// Lengths that dialogs show in typographic points (line widths, dot sizes,
// font heights) against the drawing's 0.01 mm units. Every dialog converts
// through here, so that one point is the same length everywhere.

namespace schematic {

// 1 pt = 1/72 in = 0.352778 mm = 35.2778 units of 0.01 mm.
inline constexpr double kDrawingUnitsPerPoint = 2540.0 / 72.0;

// Drawing units (0.01 mm) for a length in points, rounded to the nearest unit.
int PointsToDrawingUnits(double points);
// Points for a length in drawing units.
double DrawingUnitsToPoints(int units);

} // namespace schematic
