#include "schematic/view/feedback.h"

#include "schematic/view/view_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace schematic {

namespace {

// The quarter of an ellipse about c between p and q, as a counter-clockwise
// sweep: it starts at whichever point the other lies a quarter turn from.
FeedbackShape Quarter(Point32 c, Point32 p, Point32 q)
{
    const std::int32_t rx = std::abs(p.x - q.x);
    const std::int32_t ry = std::abs(p.y - q.y);
    FeedbackShape s;
    s.kind = FeedbackKind::Arc;
    s.box = {c.x - rx, c.y + ry, c.x + rx, c.y - ry};
    const std::int64_t cross =
        static_cast<std::int64_t>(p.x - c.x) * (q.y - c.y) - static_cast<std::int64_t>(p.y - c.y) * (q.x - c.x);
    s.from = cross >= 0 ? p : q;
    s.to = cross >= 0 ? q : p;
    return s;
}

FeedbackShape Half(Point32 a, Point32 c, int arcMode)
{
    FeedbackShape s;
    s.kind = FeedbackKind::HalfEllipse;
    if (arcMode == 1) {
        // Diameter from a down or up to (a.x, c.y), bulging toward c.
        const std::int32_t rx = std::abs(c.x - a.x);
        const Point32 upper{a.x, std::max(a.y, c.y)};
        const Point32 lower{a.x, std::min(a.y, c.y)};
        s.box = {a.x - rx, upper.y, a.x + rx, lower.y};
        // Counter-clockwise from the lower end to the upper passes the right.
        const bool right = c.x >= a.x;
        s.from = right ? lower : upper;
        s.to = right ? upper : lower;
    } else {
        const std::int32_t ry = std::abs(c.y - a.y);
        const Point32 left{std::min(a.x, c.x), a.y};
        const Point32 right{std::max(a.x, c.x), a.y};
        s.box = {left.x, a.y + ry, right.x, a.y - ry};
        // Counter-clockwise from the right end to the left passes the top.
        const bool up = c.y >= a.y;
        s.from = up ? right : left;
        s.to = up ? left : right;
    }
    return s;
}

} // namespace

std::optional<FeedbackShape> TrackShape(FeedbackKind kind, Point32 anchor, Point32 current, int arcMode)
{
    FeedbackShape s;
    s.kind = kind;
    s.box = NormalizedRect(anchor, current);
    switch (kind) {
    case FeedbackKind::Line:
        s.from = anchor;
        s.to = current;
        return s;
    case FeedbackKind::Rect:
    case FeedbackKind::Ellipse: return s;
    case FeedbackKind::RoundRect:
        s.corner = std::min((s.box.right - s.box.left) / 4, (s.box.top - s.box.bottom) / 4);
        return s;
    case FeedbackKind::Arc:
        if (arcMode == 1)
            return Quarter({anchor.x, current.y}, anchor, current);
        if (arcMode == 2)
            return Quarter({current.x, anchor.y}, anchor, current);
        return std::nullopt;
    case FeedbackKind::HalfEllipse:
        if (arcMode == 1 || arcMode == 2)
            return Half(anchor, current, arcMode);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace schematic
