/*
 * Tests whether two rectangles overlap, and with that turns down a new rectangle that lies wholly
 * off the desktop.
 */
#include "schematic/shell/resize_tracking.h"

#include <algorithm>

namespace schematic {

bool RectsIntersect(const platform::Rect32& a, const platform::Rect32& b)
{
    // Strict comparisons: rectangles that merely share an edge do not intersect, nor does an empty
    // one.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

platform::Rect32 KeptOnDesktop(const platform::Rect32& previous, const platform::Rect32& next,
                               const platform::Rect32& desktop)
{
    // Without a usable desktop size there is nothing to test against, so the new rectangle is
    // accepted.
    const bool noDesktop = desktop.width() <= 0 || desktop.height() <= 0;
    return noDesktop || RectsIntersect(next, desktop) ? next : previous;
}

} // namespace schematic
