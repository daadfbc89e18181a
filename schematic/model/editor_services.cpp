#include "schematic/model/editor_services.h"

#include <cmath>

namespace schematic {

std::int32_t EditorPreferences::GridPitch() const
{
    const double g = std::floor(gridDivSize * 1000.0);
    return g >= 1.0 && g < 1e9 ? static_cast<std::int32_t>(g) : 1;
}

Point32 EditorPreferences::SnapPointToGrid(Point32 p) const
{
    const std::int64_t g = GridPitch();
    std::int64_t q = p.x / g;
    p.x = static_cast<std::int32_t>((p.x - g * q) > g / 2 ? g * (q + 1) : g * q);
    q = p.y / g;
    p.y = static_cast<std::int32_t>((g * q - p.y) > g / 2 ? g * (q - 1) : g * q);
    return p;
}

void EditorPreferences::SnapRectToGrid(Rect32& r) const
{
    if (!snapToGrid)
        return;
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

CDravLayer* CDravView::GetReservedLayer(const std::string&, bool) { return nullptr; }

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
    return {static_cast<std::int32_t>(p.x / z), static_cast<std::int32_t>(p.y / z)};
}

} // namespace schematic
