// Where the tracking point of a drag goes when the window autoscrolls under
// a pointer held outside it: it moves with the scroll so that it stays
// under the pointer, kept inside the window and snapped as the gesture
// snaps. An art tool with Shift keeps its shape square by moving the point
// diagonally instead.
#pragma once

#include "platform/records.h"

#include <optional>

namespace schematic {

using platform::Point32;
using platform::Rect32;
using platform::Size32;

// The gesture a drag is making, as far as its feedback and snapping go.
enum class DragGesture {
    Wire,       // the wire or bus tool: snapped
    WireCorner, // the normal tool dragging a wire corner: snapped
    MoveItems,  // the normal tool dragging the selection: snapped
    MoveArt,    // the same with a drawing shape grabbed: snapped by the art rule
    RubberBand, // the normal tool selecting by rectangle: not snapped
    TextOrZoom, // the text and zoom tools: not snapped
    Art,        // an art tool: not snapped; Shift moves diagonally
    Other,      // no feedback
};

struct AutoScrollTrack {
    DragGesture gesture = DragGesture::Other;
    Point32 anchor;
    Point32 current;
    Size32 step;    // the scroll just made (view units)
    Rect32 visible; // the window after the scroll (view units, y up)
    bool shift = false;
};

// The new tracking point before snapping, and whether the gesture snaps it;
// nothing for a gesture without feedback.
struct TrackedPoint {
    Point32 point;
    bool snap = false;
    bool art = false; // snapped by the art rule
};
std::optional<TrackedPoint> TrackPointAfterAutoScroll(const AutoScrollTrack& t);

} // namespace schematic
