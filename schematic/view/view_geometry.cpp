/*
 * Works out where points, rectangles and the window land when a drawing is zoomed, scrolled or
 * overlaid with its grid. The functions keep no state: the caller passes in zoom, extent and
 * window and stores the answer. Scaled coordinates are cut to integers by TruncToInt. As y grows
 * upward, the window's top lies half its height above its middle, hence the plus signs on y.
 * ZoomAbout chains the steps of a zoom: rescale the extent, place the window, then clamp it.
 */
#include "schematic/view/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace schematic {

std::int32_t TruncToInt(double v)
{
    // NaN is caught first because std::clamp would let it through, and casting it or an
    // out-of-range double to an integer is undefined. So -2.7 gives -2 and 3e10 gives 2147483647.
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), lo, hi));
}

Point32 DrawingToView(Point32 p, double zoom)
{
    return {TruncToInt(p.x * zoom), TruncToInt(p.y * zoom)};
}

// Not an exact inverse of DrawingToView, as both cut toward zero: 3 at zoom 0.5 becomes 1, which
// comes back as 2.
Point32 ViewToDrawing(Point32 p, double zoom)
{
    if (zoom == 0)
        return p;
    return {TruncToInt(p.x / zoom), TruncToInt(p.y / zoom)};
}

Rect32 DrawingToViewRect(const Rect32& r, double zoom)
{
    const Point32 a = DrawingToView({r.left, r.top}, zoom);
    const Point32 b = DrawingToView({r.right, r.bottom}, zoom);
    return {a.x, a.y, b.x, b.y};
}

Rect32 ViewToDrawingRect(const Rect32& r, double zoom)
{
    const Point32 a = ViewToDrawing({r.left, r.top}, zoom);
    const Point32 b = ViewToDrawing({r.right, r.bottom}, zoom);
    return {a.x, a.y, b.x, b.y};
}

Rect32 NormalizedRect(Point32 a, Point32 b)
{
    return {std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
}

Rect32 NormalizedRect(const Rect32& r)
{
    return NormalizedRect(Point32{r.left, r.top}, Point32{r.right, r.bottom});
}

bool RectsMeet(const Rect32& a, const Rect32& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The left and top edges are inside, the right and bottom are not, so a point on the edge between
// two adjoining rectangles belongs to just one.
bool PointInRect(Point32 p, const Rect32& r)
{
    return p.x >= r.left && p.x < r.right && p.y <= r.top && p.y > r.bottom;
}

std::optional<double> ZoomForCommand(int command, double zoom, double scaleFactor)
{
    // The presets depend on scaleFactor alone and are not limited; the two steps start from the
    // current zoom and stop at the limits, so stepping in from 10 gives 16, not 20.
    switch (command) {
    case kZoomQuarter: return scaleFactor * 0.25;
    case kZoomHalf: return scaleFactor * 0.5;
    case kZoomDefault: return scaleFactor;
    case kZoomDouble: return scaleFactor * 2;
    case kZoomFourTimes: return scaleFactor * 4;
    case kZoomIn: return zoom * 2 >= kMaxZoom ? kMaxZoom : zoom * 2;
    case kZoomOut: return zoom * 0.5 <= kMinZoom ? kMinZoom : zoom * 0.5;
    default: return std::nullopt;
    }
}

Size32 ScaledTotal(Size32 total, double oldZoom, double newZoom)
{
    if (oldZoom == 0)
        return total;
    return {TruncToInt(total.cx * newZoom / oldZoom), TruncToInt(total.cy * newZoom / oldZoom)};
}

Point32 ClampWindowOrigin(Point32 p, Size32 total, Size32 visible)
{
    p.x = std::min(p.x, total.cx - visible.cx);
    p.y = std::max(p.y, visible.cy - total.cy);
    // The limit at 0 must come last: it pins an extent smaller than the window to its top-left
    // corner. With total 100 and visible 300, x is cut to -200, then raised to 0.
    p.x = std::max(p.x, 0);
    p.y = std::min(p.y, 0);
    return p;
}

Point32 ZoomOrigin(Point32 focus, double oldZoom, double newZoom, bool centre, Point32 oldTopLeft, Size32 visible)
{
    const Point32 d = ViewToDrawing(focus, oldZoom);
    if (centre)
        return {TruncToInt(d.x * newZoom) - visible.cx / 2, TruncToInt(d.y * newZoom) + visible.cy / 2};
    // Subtracting the focus's old offset within the window keeps it still on the screen. Focus x
    // 1000 with the window's left at 800, zoomed from 1 to 2, gives 2000 - 200 = 1800.
    return {TruncToInt(d.x * newZoom) - TruncToInt(d.x * oldZoom - oldTopLeft.x),
            TruncToInt(d.y * newZoom) - TruncToInt(d.y * oldZoom - oldTopLeft.y)};
}

ZoomedWindow ZoomAbout(const ZoomedWindow& from, Size32 visible, double newZoom, Point32 focus, bool centre)
{
    ZoomedWindow to;
    to.zoom = newZoom;
    to.total = ScaledTotal(from.total, from.zoom, newZoom);
    to.topLeft =
        ClampWindowOrigin(ZoomOrigin(focus, from.zoom, newZoom, centre, from.topLeft, visible), to.total, visible);
    return to;
}

Point32 RescaledViewPoint(Point32 p, double oldZoom, double newZoom)
{
    if (oldZoom == 0)
        return p;
    const double ratio = newZoom / oldZoom;
    return {TruncToInt(p.x * ratio), TruncToInt(p.y * ratio)};
}

double WheelZoom(std::int32_t delta, double zoom)
{
    const std::int32_t notches = delta / 120;
    // Two notches at zoom 2 give 1.2 * 2 = 2.4. More than ten notches back make the factor
    // negative, which the lower limit catches.
    const double z = (notches * 0.1 + 1) * zoom;
    if (z >= kMaxZoom)
        return kMaxZoom;
    if (z <= kMinZoom)
        return kMinZoom;
    return z;
}

RectZoom ZoomToRectRule(const Rect32& drawingRect, Size32 visible, double scaleFactor, bool ctrl)
{
    const Rect32 r = NormalizedRect(drawingRect);
    const double w = static_cast<double>(r.right) - r.left;
    const double h = static_cast<double>(r.top) - r.bottom;
    RectZoom out;
    // A rectangle without width or height has no fitting zoom and would divide by zero, so a fixed
    // zoom is used, centred on its top-left corner.
    if (w == 0 || h == 0) {
        out.zoom = ctrl ? scaleFactor * 0.25 : scaleFactor;
        out.topLeft = {TruncToInt(r.left * out.zoom) - visible.cx / 2, TruncToInt(r.top * out.zoom) + visible.cy / 2};
    } else {
        const double zx = visible.cx / w;
        const double zy = visible.cy / h;
        // The smaller ratio fits both sides. A 1000 by 500 rectangle in a 2000 by 2000 window
        // gives 2 and 4, so zoom 2: the width fills the window, and half the spare height of 1000
        // puts the window's top 500 above the rectangle. A zoom cut to kMaxZoom below both ratios
        // takes the other branch, which centres across and aligns the tops.
        double z = std::min(zx, zy);
        if (z >= kMaxZoom)
            z = kMaxZoom;
        out.zoom = z;
        if (z == zx)
            out.topLeft = {TruncToInt(r.left * z), TruncToInt(r.top * z) + TruncToInt(visible.cy - h * z) / 2};
        else
            out.topLeft = {TruncToInt(r.left * z) - TruncToInt(visible.cx - w * z) / 2, TruncToInt(r.top * z)};
    }
    // Added in 64 bits, since the sum of two large coordinates can overflow 32.
    const Point32 mid{static_cast<std::int32_t>((static_cast<std::int64_t>(r.left) + r.right) / 2),
                      static_cast<std::int32_t>((static_cast<std::int64_t>(r.top) + r.bottom) / 2)};
    out.centre = DrawingToView(mid, out.zoom);
    return out;
}

double GridPitch(double gridDivSize, double zoom)
{
    return gridDivSize * zoom * 1000.0;
}

Rect32 SnapRect(const Rect32& r, double pitch)
{
    const Point32 a = SnapToGrid({r.left, r.top}, pitch);
    const Point32 b = SnapToGrid({r.right, r.bottom}, pitch);
    return {a.x, a.y, b.x, b.y};
}

Point32 ClampToPage(Point32 p, const Rect32& extent)
{
    return {std::min(p.x, extent.right), std::max(p.y, extent.bottom)};
}

Point32 ClampToRect(Point32 p, const Rect32& r)
{
    // max before min, so that a rectangle narrower than nothing still gives
    // its right and bottom edges.
    return {std::min(std::max(p.x, r.left), r.right), std::max(std::min(p.y, r.top), r.bottom)};
}

namespace {
constexpr std::int32_t kScrollInside = 254;
}

// Left and top are tested first, so they win when the item sticks out on both sides. A right edge
// at 1200 against a visible right of 1000 shifts by 1200 + 254 - 1000 = 454.
Point32 ScrollItemShift(const Rect32& target, const Rect32& visible)
{
    Point32 d{};
    if (target.left < visible.left)
        d.x = target.left - kScrollInside - visible.left;
    else if (target.right > visible.right)
        d.x = target.right + kScrollInside - visible.right;
    if (target.top > visible.top)
        d.y = target.top + kScrollInside - visible.top;
    else if (target.bottom < visible.bottom)
        d.y = target.bottom - kScrollInside - visible.bottom;
    return d;
}

// Unlike ScrollItemShift, this aligns the left or top edge even when only the right or bottom one
// sticks out.
Point32 ScrollRectShift(const Rect32& target, const Rect32& visible)
{
    Point32 d{};
    if (target.left < visible.left || target.right > visible.right)
        d.x = target.left - kScrollInside - visible.left;
    if (target.top > visible.top || target.bottom < visible.bottom)
        d.y = target.top + kScrollInside - visible.top;
    return d;
}

Point32 ShiftedWindowOrigin(Point32 origin, Point32 shift, const Rect32& extent, Size32 visible)
{
    Point32 p{origin.x + shift.x, origin.y + shift.y};
    // The 0 limits are applied last here too, so an extent smaller than the window stays at its
    // top-left corner.
    p.x = std::max(std::min(p.x, extent.right - visible.cx), 0);
    p.y = std::min(std::max(p.y, extent.bottom + visible.cy), 0);
    return p;
}

namespace {

std::int32_t StepToward(std::int32_t beyond, int sign)
{
    return sign * (beyond >= 1250 ? 1249 : 249);
}

} // namespace

// The edge tests mirror PointInRect, so a returned step is nonzero on at least one axis. A point
// exactly on the right edge is 0 beyond it and still steps 249.
std::optional<Size32> AutoScrollStep(Point32 p, const Rect32& v)
{
    if (PointInRect(p, v))
        return std::nullopt;
    Size32 step{};
    if (p.x < v.left)
        step.cx = StepToward(v.left - p.x, -1);
    else if (p.x >= v.right)
        step.cx = StepToward(p.x - v.right, 1);
    if (p.y > v.top)
        step.cy = StepToward(p.y - v.top, 1);
    else if (p.y <= v.bottom)
        step.cy = StepToward(v.bottom - p.y, -1);
    return step;
}

bool AutoScrollEnds(Point32 origin, Size32 step, Size32 total)
{
    const std::int64_t nx = static_cast<std::int64_t>(origin.x) + step.cx;
    const std::int64_t ny = static_cast<std::int64_t>(origin.y) + step.cy;
    return nx > total.cx || nx < 0 || ny > 0 || ny < -static_cast<std::int64_t>(total.cy);
}

std::int32_t WheelDistance(std::int32_t delta, std::int32_t lines, std::int32_t line, std::int32_t page)
{
    const std::int64_t sign = delta > 0 ? -1 : 1;
    if (lines == -1)
        return static_cast<std::int32_t>(sign * page);
    // A notch is -delta * lines / 120 lines, rounded to the nearest.
    const std::int64_t num = -static_cast<std::int64_t>(delta) * lines;
    // Division cuts toward zero, so half the divisor is first added away from zero. Delta 40 with
    // 3 lines gives (-120 - 60) / 120 = -1, one line up.
    const std::int64_t n = (num >= 0 ? num + 60 : num - 60) / 120;
    const std::int64_t d = std::clamp<std::int64_t>(n * line, -static_cast<std::int64_t>(page), page);
    return static_cast<std::int32_t>(d);
}

namespace {

// The index range [first, last] of dots at start + i * pitch (i from 0 to
// count - 1) that lie in [lo, hi].
std::pair<std::int64_t, std::int64_t> DotRange(double start, double pitch, std::int64_t count, double lo, double hi)
{
    const auto first = static_cast<std::int64_t>(std::max(0.0, std::ceil((lo - start) / pitch)));
    const auto last =
        static_cast<std::int64_t>(std::min(static_cast<double>(count - 1), std::floor((hi - start) / pitch)));
    return {first, last};
}

} // namespace

std::vector<Point32> VisibleGridDots(const GridSpec& grid, const Rect32& window)
{
    std::vector<Point32> dots;
    const double p = grid.pitch;
    // The negated comparison also rejects a NaN pitch.
    if (!(p >= kMinGridPitch) || !std::isfinite(p) || grid.pageWidth <= 0 || grid.pageHeight <= 0)
        return dots;
    const Rect32 w = NormalizedRect(window);
    const double x0 = TruncToInt(kPageOrigin.x * grid.zoom);
    const double y0 = TruncToInt(kPageOrigin.y * grid.zoom);
    // Dots strictly inside the page's right and bottom edges.
    const auto columns = static_cast<std::int64_t>(std::ceil(grid.pageWidth * grid.zoom / p));
    const auto rows = static_cast<std::int64_t>(std::ceil(grid.pageHeight * grid.zoom / p));
    const auto [j0, j1] = DotRange(x0, p, columns, w.left, w.right);
    // Rows count downward from the page's top, so y is negated to give DotRange an ascending
    // range.
    const auto [i0, i1] = DotRange(-y0, p, rows, -static_cast<double>(w.top), -static_cast<double>(w.bottom));
    if (j0 > j1 || i0 > i1)
        return dots;
    dots.reserve(static_cast<std::size_t>((i1 - i0 + 1) * (j1 - j0 + 1)));
    for (std::int64_t i = i0; i <= i1; ++i) {
        const std::int32_t y = TruncToInt(y0 - std::trunc(i * p));
        for (std::int64_t j = j0; j <= j1; ++j) {
            // A dot goes only if neither its row nor its column is a tenth one: row 10, column 3
            // stays, row 3, column 7 goes. Indexes count from the page's corner, so scrolling does
            // not change the pattern.
            if (!grid.displayAll && i % 10 != 0 && j % 10 != 0)
                continue;
            dots.push_back({TruncToInt(x0 + std::trunc(j * p)), y});
        }
    }
    return dots;
}

} // namespace schematic
