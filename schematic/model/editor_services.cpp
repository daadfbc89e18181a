/*
 * Puts drawing coordinates on the editor grid and converts points between drawing and view by the
 * zoom factor. Snapping a rectangle or a point derives a whole pitch from the preferences, then
 * rounds x and y separately with opposite directions. The rest supplies fallback preferences, a
 * label font and a null layer.
 */
#include "schematic/model/editor_services.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace schematic {

std::int32_t EditorPreferences::GridPitch() const
{
    // A size of 2.5 gives 2500; NaN, results below 1 and those too large for the cast give 1.
    const double g = std::floor(gridDivSize * 1000.0);
    return g >= 1.0 && g < 1e9 ? static_cast<std::int32_t>(g) : 1;
}

namespace {

// One coordinate to the grid: up (dir +1) rounds halves of x >= 0 toward
// zero; for y (dir -1) the mirror image. The result is cut to 32 bits.
std::int32_t SnapCoordinate(std::int32_t v, long double p, int dir)
{
    const long double k = std::trunc(v / p);
    const long double a = std::trunc(p * k);
    const long double beyond = dir > 0 ? v - a : a - v;
    // With p 10 and dir 1, 15 gives 10, 16 gives 20 and -16 gives -10.
    const long double snapped = beyond > p / 2 ? std::trunc(p * (k + dir)) : a;
    constexpr long double lo = std::numeric_limits<std::int32_t>::min();
    constexpr long double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(snapped, lo, hi));
}

} // namespace

Point32 SnapToGrid(Point32 p, double pitch)
{
    // The negated test also catches NaN, so the division by the pitch is always defined.
    if (!(pitch >= 1.0) || !std::isfinite(pitch))
        return p;
    const long double lp = pitch;
    return {SnapCoordinate(p.x, lp, 1), SnapCoordinate(p.y, lp, -1)};
}

Point32 EditorPreferences::SnapPointToGrid(Point32 p) const
{
    return SnapToGrid(p, GridPitch());
}

void EditorPreferences::SnapRectToGrid(Rect32& r) const
{
    if (!snapToGrid)
        return;
    // Corners snap independently, so a small rectangle can collapse to zero width or height.
    const Point32 a = SnapPointToGrid({r.left, r.top});
    const Point32 b = SnapPointToGrid({r.right, r.bottom});
    r = {a.x, a.y, b.x, b.y};
}

const EditorPreferences& DefaultPreferences()
{
    static const EditorPreferences defaults;
    return defaults;
}

platform::LogFont DefaultOpLabelFont()
{
    platform::LogFont l;
    l.height = 250;
    l.weight = 400;
    l.setFace("Arial");
    return l;
}

CDravLayer* CDravView::GetReservedLayer(const std::string&, bool)
{
    return nullptr;
}

Point32 CDravView::DrawingToView(Point32 p) const
{
    const double z = GetZoom();
    return {static_cast<std::int32_t>(p.x * z), static_cast<std::int32_t>(p.y * z)};
}

Point32 CDravView::ViewToDrawing(Point32 p) const
{
    const double z = GetZoom();
    if (z == 0.0)
        return p;
    // Both conversions truncate, so a round trip can lose units: at zoom 0.5, 3 becomes 1, then 2.
    return {static_cast<std::int32_t>(p.x / z), static_cast<std::int32_t>(p.y / z)};
}

} // namespace schematic
