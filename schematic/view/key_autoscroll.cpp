/*
 * Moves a drag's tracking point by the scroll step, or diagonally for a shifted art tool, and
 * tells the caller whether and by which rule to snap it.
 */
#include "schematic/view/key_autoscroll.h"

#include "schematic/view/view_geometry.h"

#include <cstdlib>

namespace schematic {

namespace {

// Shift with an art tool over a rectangle of some width and height.
Point32 DiagonalStep(const AutoScrollTrack& t)
{
    Point32 p = t.current;
    if (t.step.cx != 0) {
        // The other coordinate moves away from the anchor whatever the step's sign: anchor (0, 0),
        // point (-100, 80) and step -10 in x give (-110, 90).
        const bool above = p.y >= t.anchor.y + 1;
        p.x += t.step.cx;
        p.y += above ? std::abs(t.step.cx) : -std::abs(t.step.cx);
    }
    if (t.step.cy != 0) {
        const bool right = p.x >= t.anchor.x + 1;
        p.y += t.step.cy;
        p.x += right ? std::abs(t.step.cy) : -std::abs(t.step.cy);
    }
    return p;
}

} // namespace

std::optional<TrackedPoint> TrackPointAfterAutoScroll(const AutoScrollTrack& t)
{
    if (t.gesture == DragGesture::Other)
        return std::nullopt;
    // A drag still flat in one direction takes the plain step below, even with Shift.
    const bool square = t.current.x != t.anchor.x && t.current.y != t.anchor.y;
    if (t.gesture == DragGesture::Art && t.shift && square)
        return TrackedPoint{DiagonalStep(t), false};
    const Point32 moved{t.current.x + t.step.cx, t.current.y + t.step.cy};
    const bool art = t.gesture == DragGesture::MoveArt;
    const bool snap = art || t.gesture == DragGesture::Wire || t.gesture == DragGesture::WireCorner ||
                      t.gesture == DragGesture::MoveItems;
    return TrackedPoint{ClampToRect(moved, t.visible), snap, art};
}

} // namespace schematic
