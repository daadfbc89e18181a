// The rubber-band shapes a drag shows between its anchor and the pointer
// (view units, y up): a line, a rectangle, an inscribed ellipse, a rounded
// rectangle, a quarter ellipse and a half ellipse. Arcs are given as their
// ellipse's box and the start and end points of a counter-clockwise sweep.
#pragma once

#include "platform/records.h"

#include <optional>

namespace schematic {

using platform::Point32;
using platform::Rect32;

enum class FeedbackKind { Line, Rect, Ellipse, RoundRect, Arc, HalfEllipse };

struct FeedbackShape {
    FeedbackKind kind = FeedbackKind::Line;
    Rect32 box;              // the rectangle or the ellipse's box, left < right, top > bottom
    Point32 from, to;        // the line's ends, or the arc's start and end
    std::int32_t corner = 0; // the rounded rectangle's corner ellipse, wide and high
};

// The shape for an anchor and a current point. Arcs need an arc mode: 1
// (the anchor is the ellipse's top or bottom vertex; for the half ellipse
// the diameter is vertical) or 2 (the other way round); mode 0 gives
// nothing.
std::optional<FeedbackShape> TrackShape(FeedbackKind kind, Point32 anchor, Point32 current, int arcMode);

} // namespace schematic
