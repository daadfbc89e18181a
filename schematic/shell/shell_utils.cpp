/*
 * Tests and combines rectangles whose y axis may grow either way, reading the direction from the
 * coordinates through IsDrawingOrientedRect rather than from a flag. Union and intersection ask
 * only the first operand, so both must share one orientation. The drawing folder is looked up
 * through the application object.
 */
#include "schematic/shell/shell_utils.h"

#include "schematic/document/drav_app.h"

#include <algorithm>

namespace schematic {

using platform::Point32;
using platform::Rect32;

bool IsAllZeroRect(const Rect32& r) noexcept
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

bool IsDrawingOrientedRect(const Rect32& r) noexcept
{
    return r.top >= r.bottom;
}

bool PtInRectEx(const Rect32& r, Point32 p) noexcept
{
    if (p.x < r.left || p.x >= r.right)
        return false;
    if (IsDrawingOrientedRect(r))
        return r.bottom < p.y && p.y <= r.top;
    return r.top <= p.y && p.y < r.bottom;
}

Rect32 UnionRectEx(const Rect32& a, const Rect32& b) noexcept
{
    if (IsAllZeroRect(a))
        return b;
    if (IsAllZeroRect(b))
        return a;
    const bool up = IsDrawingOrientedRect(a);
    // A screen rectangle with no area takes no part in a union.
    if (!up && (a.left >= a.right || a.top >= a.bottom))
        return b.left >= b.right || b.top >= b.bottom ? Rect32{} : b;
    if (!up && (b.left >= b.right || b.top >= b.bottom))
        return a;
    Rect32 u;
    u.left = std::min(a.left, b.left);
    u.right = std::max(a.right, b.right);
    // For drawing rectangles with top 100, bottom 0 and top 50, bottom -20, the union has top 100
    // and bottom -20.
    u.top = up ? std::max(a.top, b.top) : std::min(a.top, b.top);
    u.bottom = up ? std::min(a.bottom, b.bottom) : std::max(a.bottom, b.bottom);
    return u;
}

Rect32 IntersectRectEx(const Rect32& a, const Rect32& b) noexcept
{
    Rect32 r;
    r.left = std::max(a.left, b.left);
    r.right = std::min(a.right, b.right);
    if (IsDrawingOrientedRect(a)) {
        // An all-zero a counts as drawing oriented because 0 >= 0, so it arrives here too; min and
        // max would otherwise treat it as a point at the origin.
        if (IsAllZeroRect(a) || IsAllZeroRect(b))
            return {};
        r.top = std::min(a.top, b.top);
        r.bottom = std::max(a.bottom, b.bottom);
        return r;
    }
    r.top = std::max(a.top, b.top);
    r.bottom = std::min(a.bottom, b.bottom);
    if (r.left >= r.right || r.top >= r.bottom)
        return {};
    return r;
}

const std::string& GetDrawingFolder(CDravApp& app)
{
    return app.Paths().Base();
}

} // namespace schematic
