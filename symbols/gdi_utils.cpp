/*
 * Draws lines, boxes, ellipses, arcs, curves, text and bitmaps whose coordinates may be too large
 * for the device. A drawing call goes straight to the device context when IsWindowsNT says so or
 * when its coordinates are in range. Otherwise it opens a ReducedMapping for the rest of its
 * scope, multiplies the coordinates by kReductionFactor and draws with those. What is still too
 * large is then clamped, clipped to the kClampMin..kClampMax box, redrawn as a polygon or
 * polyline, or left out. The AsPolygon and AsPolyline helpers set no mapping themselves and expect
 * coordinates already reduced.
 */
#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace symbols {

using platform::DeviceContext;
using platform::LogFont;
using platform::Pen;

// Converts by cutting off the fraction, so 3.9 gives 3 and -3.9 gives -3. Values beyond the int32
// range are held at its ends, because casting them directly would be undefined behaviour.
std::int32_t TruncToInt(double v)
{
    // Only NaN differs from itself. It has to be caught here, since it would fail both comparisons
    // below and reach the cast.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483647.0)
        return -2147483647; // symmetric, so that a negated result stays in range
    return static_cast<std::int32_t>(v);
}

namespace {

constexpr double kPi = std::numbers::pi;

// The test for passing a coordinate to the device unchanged. It takes 64 bits so that callers can
// test sums and differences before they are narrowed.
bool inRange(std::int64_t v)
{
    return v >= kRangeMin && v <= kRangeMax;
}
// The test against the clipping box, whose limits are separate constants from those of inRange.
// Polygons and Bezier curves use it for the direct path too, as their clipping works to the same
// box.
bool inBox(std::int64_t v)
{
    return v >= kClampMin && v <= kClampMax;
}
bool inBox(const Point32& p)
{
    return inBox(p.x) && inBox(p.y);
}
// Truncates toward zero, so neighbouring coordinates can fall together and a small width can
// become 0.
std::int32_t reduce(std::int32_t v)
{
    return TruncToInt(kReductionFactor * v);
}
std::int32_t clamp16(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kClampMin, kClampMax));
}
// True for a coordinate that clamp16 moved to the border, but also for one that was there already.
// Callers therefore also compare the two opposite edges before they drop a figure.
bool onClampBound(std::int32_t v)
{
    return v == kClampMin || v == kClampMax;
}

// The coarser mapping of the reduced path: entered on construction, left on
// destruction, with the pen or the font replaced by a reduced copy on request.
class ReducedMapping {
public:
    // What has to shrink along with the coordinates: the pen for outlines, the font for text, or
    // nothing for fills and bitmaps.
    enum Step { None, PenStep, FontStep };
    // The object must be a named local that lives until the last drawing call, because its
    // destructor puts the mapping back. Early returns after it are therefore covered.
    ReducedMapping(DeviceContext& dc, Step step) : dc_(dc)
    {
        oldMode_ = dc_.setMapMode(kReducedMapMode);
        // A pen of width 0 is left as it is: GDI draws it one pixel wide in any mapping, so it
        // needs no scaling.
        if (step == PenStep && dc_.currentPen().width >= 1) {
            Pen p = dc_.currentPen();
            p.width = reduce(p.width);
            oldPen_ = dc_.selectPen(p);
            penChanged_ = true;
        } else if (step == FontStep) {
            LogFont f = dc_.currentFont();
            f.height = reduce(f.height);
            oldFont_ = dc_.selectFont(f);
            fontChanged_ = true;
        }
    }
    ~ReducedMapping()
    {
        // Pen and font go back only if they were replaced; otherwise oldPen_ and oldFont_ are
        // default objects that must not be selected.
        dc_.setMapMode(oldMode_);
        if (penChanged_)
            dc_.selectPen(oldPen_);
        if (fontChanged_)
            dc_.selectFont(oldFont_);
    }
    ReducedMapping(const ReducedMapping&) = delete;
    ReducedMapping& operator=(const ReducedMapping&) = delete;

private:
    DeviceContext& dc_;
    int oldMode_ = 0;
    Pen oldPen_;
    LogFont oldFont_;
    bool penChanged_ = false;
    bool fontChanged_ = false;
};

// The thin-rectangle rule: a line along the top or the left side, or the figure.
template <class Figure>
void thinOrFigure(DeviceContext& dc, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, bool thinHeight,
                  bool thinWidth, Figure figure)
{
    if (thinHeight) {
        dc.moveTo(l, t);
        dc.lineTo(r, t);
    } else if (thinWidth) {
        dc.moveTo(l, t);
        dc.lineTo(l, b);
    } else {
        figure();
    }
}

// The subtraction is done in 64 bits: -2000000000 and 2000000000 are 4000000000 apart, which does
// not fit in int32.
std::int64_t absDiff(std::int32_t a, std::int32_t b)
{
    return std::llabs(static_cast<std::int64_t>(a) - b);
}

} // namespace

void SafeRectangle(DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    if (IsWindowsNT(dc) || (inRange(left) && inRange(top) && inRange(right) && inRange(bottom))) {
        thinOrFigure(dc, left, top, right, bottom, absDiff(top, bottom) < kThinRectangle,
                     absDiff(right, left) < kThinRectangle, [&] { dc.rectangle(left, top, right, bottom); });
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::PenStep);
    const std::int32_t l = clamp16(reduce(left)), t = clamp16(reduce(top));
    const std::int32_t r = clamp16(reduce(right)), b = clamp16(reduce(bottom));
    // When both opposite edges were clamped to the same bound, the rectangle lies wholly beyond
    // that side. Without this test it would count as thin and leave a false line along the border.
    if ((onClampBound(l) && l == r) || (onClampBound(t) && t == b))
        return;
    // The limit is reduced as well, so that a rectangle is judged thin at about the same original
    // size in both paths.
    const std::int32_t thin = TruncToInt(kReductionFactor * kThinRectangle);
    thinOrFigure(dc, l, t, r, b, absDiff(t, b) < thin, absDiff(r, l) < thin, [&] { dc.rectangle(l, t, r, b); });
}

void SafeRoundRect(DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   std::int32_t cornerWidth, std::int32_t cornerHeight)
{
    if (IsWindowsNT(dc) || (inRange(left) && inRange(top) && inRange(right) && inRange(bottom))) {
        thinOrFigure(dc, left, top, right, bottom, absDiff(top, bottom) < kThinRectangle,
                     absDiff(right, left) < kThinRectangle,
                     [&] { dc.roundRect(left, top, right, bottom, cornerWidth, cornerHeight); });
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::PenStep);
    const std::int32_t l = reduce(left), t = reduce(top), r = reduce(right), b = reduce(bottom);
    const std::int32_t cw = reduce(cornerWidth), ch = reduce(cornerHeight);
    // Unlike SafeRectangle, the edges are not clamped first, since that would move the rounded
    // corners onto the border. If they are still out of range, the outline is computed point by
    // point instead.
    if (inRange(l) && inRange(t) && inRange(r) && inRange(b)) {
        const std::int32_t thin = TruncToInt(kReductionFactor * kThinRectangle);
        thinOrFigure(dc, l, t, r, b, absDiff(t, b) < thin, absDiff(r, l) < thin,
                     [&] { dc.roundRect(l, t, r, b, cw, ch); });
    } else {
        SafeRoundRectAsPolygon(dc, l, t, r, b, cw, ch);
    }
}

// Builds the outline from four quarter ellipses of nine points each; the polygon call joins them
// with the straight sides. Points outside the box are clamped one by one.
void SafeRoundRectAsPolygon(DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom, std::int32_t cornerWidth, std::int32_t cornerHeight)
{
    // Sorting the edges lets callers pass them in either order. From here on t is the larger y and
    // b the smaller.
    const std::int64_t l = std::min(left, right), r = std::max(left, right);
    const std::int64_t b = std::min(top, bottom), t = std::max(top, bottom);
    // The corner sizes are full widths and heights, so the radii are half. With edges 0 and 1000
    // across, 0 and 600 up and corners of 200 by 100, the radii are 100 and 50, the first centre
    // is (900, 550), and its quarter runs from (1000, 550) to (900, 600).
    const std::int64_t rx = cornerWidth / 2, ry = cornerHeight / 2;
    // Corner centres counter-clockwise from the top-right corner, with the
    // angle each quarter starts at.
    const struct {
        std::int64_t cx, cy;
        double start;
    } corners[4] = {
        {r - rx, t - ry, 0.0},
        {l + rx, t - ry, kPi / 2},
        {l + rx, b + ry, kPi},
        {r - rx, b + ry, 3 * kPi / 2},
    };
    std::vector<Point32> pts;
    pts.reserve(36);
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 9; ++i) {
            // Eight steps of pi/16 make the quarter turn, which is why nine points are needed.
            const double a = corners[c].start + i * kPi / 16;
            double x = corners[c].cx + rx * std::cos(a);
            double y = corners[c].cy + ry * std::sin(a);
            if (i == 8) {
                // The last point lies exactly on the edge that follows.
                switch (c) {
                case 0:
                    x = static_cast<double>(r - rx);
                    y = static_cast<double>(t);
                    break;
                case 1:
                    x = static_cast<double>(l);
                    y = static_cast<double>(t - ry);
                    break;
                case 2:
                    x = static_cast<double>(l + rx);
                    y = static_cast<double>(b);
                    break;
                default:
                    x = static_cast<double>(r);
                    y = static_cast<double>(b + ry);
                    break;
                }
            }
            pts.push_back({clamp16(static_cast<std::int64_t>(x)), clamp16(static_cast<std::int64_t>(y))});
        }
    }
    dc.polygon(pts.data(), pts.size());
}

void SafeFillRect(DeviceContext& dc, const Rect32& rect, const platform::Brush* brush)
{
    // The brush is copied before the mapping changes; a null pointer means the one currently
    // selected in the device context.
    const platform::Brush use = brush ? *brush : dc.currentBrush();
    if (IsWindowsNT(dc) || (inRange(rect.left) && inRange(rect.top) && inRange(rect.right) && inRange(rect.bottom))) {
        dc.fillRect(rect, use);
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::None);
    const Rect32 r{clamp16(reduce(rect.left)), clamp16(reduce(rect.top)), clamp16(reduce(rect.right)),
                   clamp16(reduce(rect.bottom))};
    // As in SafeRectangle, a rectangle wholly beyond one side would otherwise be filled as a
    // degenerate strip on the border.
    if ((onClampBound(r.left) && r.left == r.right) || (onClampBound(r.top) && r.top == r.bottom))
        return;
    dc.fillRect(r, use);
}

// Moves ends that lie outside the box along the segment to its border, changing both arguments in
// place. With M for kClampMax, a segment from (0, 0) inside the box to (2M, M) has slope 1/2; its
// far end keeps y in the first step, then x drops to M and y to M/2.
void ClipSegment16(Point32& a, Point32& b)
{
    if (inBox(a) && inBox(b))
        return;
    // Horizontal and vertical segments need only clamping. They must leave here, because the slope
    // below would be zero or a division by zero.
    if (a.x == b.x || a.y == b.y) {
        a = {clamp16(a.x), clamp16(a.y)};
        b = {clamp16(b.x), clamp16(b.y)};
        return;
    }
    double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    // The slope is taken once from the original ends. It stays valid through all four steps
    // because each one slides an end along the same line.
    const double m = (y2 - y1) / (x2 - x1);
    auto clampD = [](double v) {
        return std::clamp(v, static_cast<double>(kClampMin), static_cast<double>(kClampMax));
    };
    // Each end is brought in by y first and then by x. The x step has to look at the x the y step
    // has just produced, so the two cannot be swapped or merged.
    if (!inBox(static_cast<std::int64_t>(y2))) {
        const double c = clampD(y2);
        x2 = std::trunc(x2 + (c - y2) / m);
        y2 = c;
    }
    if (!inBox(static_cast<std::int64_t>(x2))) {
        const double c = clampD(x2);
        y2 = std::trunc(y2 + (c - x2) * m);
        x2 = c;
    }
    if (!inBox(static_cast<std::int64_t>(y1))) {
        const double c = clampD(y1);
        x1 = std::trunc(x1 + (c - y1) / m);
        y1 = c;
    }
    if (!inBox(static_cast<std::int64_t>(x1))) {
        const double c = clampD(x1);
        y1 = std::trunc(y1 + (c - x1) * m);
        x1 = c;
    }
    a = {TruncToInt(x1), TruncToInt(y1)};
    b = {TruncToInt(x2), TruncToInt(y2)};
}

void SafeLine(DeviceContext& dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t x3,
              std::int32_t y3)
{
    // The third point is optional: it is drawn only if x3 is positive and y3 negative, and any
    // other pair means a single segment.
    const bool second = x3 > 0 && y3 < 0;
    if (IsWindowsNT(dc) || (inRange(x1) && inRange(y1) && inRange(x2) && inRange(y2) && inRange(x3) && inRange(y3))) {
        dc.moveTo(x1, y1);
        dc.lineTo(x2, y2);
        if (second)
            dc.lineTo(x3, y3);
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::PenStep);
    Point32 a{reduce(x1), reduce(y1)}, b{reduce(x2), reduce(y2)}, c{reduce(x3), reduce(y3)};
    // ClipSegment16 changes b, so the second segment needs the unclipped corner to keep its own
    // direction.
    Point32 b2 = b;
    ClipSegment16(a, b);
    dc.moveTo(a.x, a.y);
    dc.lineTo(b.x, b.y);
    if (second) {
        ClipSegment16(b2, c);
        // A new moveTo is needed because the two segments may have been clipped to different
        // points around the shared corner.
        dc.moveTo(b2.x, b2.y);
        dc.lineTo(c.x, c.y);
    }
}

// Aims at one segment per 20 units of an approximate circumference, 2 * pi * (rx + ry), within 4
// to 128. A 400 by 200 ellipse has radii 200 and 100 and gets 94; one of 1000 by 1000 would get
// 314 and is held at 128.
int EllipseSegmentCount(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    const std::int64_t rx = std::llabs((static_cast<std::int64_t>(right) - left) / 2);
    const std::int64_t ry = std::llabs((static_cast<std::int64_t>(top) - bottom) / 2);
    const double n = std::trunc(2 * kPi * static_cast<double>(rx + ry) / 20);
    // Very small ellipses would get no segment at all; four keep the angle
    // step defined.
    return static_cast<int>(std::clamp(n, 4.0, 128.0));
}

void SafeEllipse(DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    if (IsWindowsNT(dc) || (inRange(left) && inRange(top) && inRange(right) && inRange(bottom))) {
        dc.ellipse(left, top, right, bottom);
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::PenStep);
    const std::int32_t l = reduce(left), t = reduce(top), r = reduce(right), b = reduce(bottom);
    // Three outcomes after reduction: all edges fit and the device draws the ellipse; at least one
    // edge in each direction fits and it becomes a polygon; otherwise nothing is drawn.
    if (inRange(l) && inRange(t) && inRange(r) && inRange(b))
        dc.ellipse(l, t, r, b);
    else if ((inRange(l) || inRange(r)) && (inRange(t) || inRange(b)))
        SafeEllipseAsPolygon(dc, l, t, r, b);
}

void SafeEllipseAsPolygon(DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom)
{
    try {
        const double cx = static_cast<double>((static_cast<std::int64_t>(left) + right) / 2);
        const double cy = static_cast<double>((static_cast<std::int64_t>(top) + bottom) / 2);
        const double rx = static_cast<double>(std::llabs((static_cast<std::int64_t>(right) - left) / 2));
        const double ry = static_cast<double>(std::llabs((static_cast<std::int64_t>(top) - bottom) / 2));
        const int n = EllipseSegmentCount(left, top, right, bottom);
        const double step = 2 * kPi / n;
        std::vector<Point32> pts;
        // One sample adds at most one point for x, one for y and the sample itself, so this
        // reservation is never outgrown in the loop.
        pts.reserve(static_cast<std::size_t>(n) * 3 + 4);
        // Each flag says that the walk is beyond that side of the box. Because flags persist
        // between samples, a corner is added when a side is first crossed and not again for every
        // sample out there.
        bool markL = false, markR = false, markB = false, markT = false;
        for (int i = 0; i < n; ++i) {
            const double a = i * step;
            const std::int64_t x = static_cast<std::int64_t>(cx + rx * std::cos(a));
            const std::int64_t y = static_cast<std::int64_t>(cy + ry * std::sin(a));
            if (x < kClampMin) {
                if (!markL) {
                    markL = true;
                    if (markB)
                        pts.push_back({kClampMin, kClampMin});
                    else if (markT)
                        pts.push_back({kClampMin, kClampMax});
                }
            } else if (x > kClampMax) {
                if (!markR) {
                    markR = true;
                    if (markB)
                        pts.push_back({kClampMax, kClampMin});
                    else if (markT)
                        pts.push_back({kClampMax, kClampMax});
                }
            } else {
                markL = markR = false;
            }
            if (y < kClampMin) {
                if (!markB) {
                    markB = true;
                    if (markL)
                        pts.push_back({kClampMin, kClampMin});
                    else if (markR)
                        pts.push_back({kClampMax, kClampMin});
                }
            } else if (y > kClampMax) {
                if (!markT) {
                    markT = true;
                    pts.push_back(markL ? Point32{kClampMin, kClampMax} : Point32{kClampMax, kClampMax});
                }
            } else {
                markB = markT = false;
            }
            // Samples outside the box are dropped; the polygon bridges the gap through the corner
            // points added above.
            if (!markL && !markR && !markB && !markT)
                pts.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
        dc.polygon(pts.data(), pts.size());
    } catch (const std::bad_alloc&) {
        ShowShapeMessage("Not enough memory to draw ellipse.");
    }
}

void SafeArc(DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             std::int32_t xStart, std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd)
{
    // Gathering the eight values lets one test cover the start and end points as well as the
    // bounding box, since any of them can be out of range.
    const std::int32_t v[8] = {left, top, right, bottom, xStart, yStart, xEnd, yEnd};
    if (IsWindowsNT(dc) || std::all_of(std::begin(v), std::end(v), [](std::int32_t c) { return inRange(c); })) {
        dc.arc(left, top, right, bottom, xStart, yStart, xEnd, yEnd);
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::PenStep);
    std::int32_t r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = reduce(v[i]);
    if (std::all_of(std::begin(r), std::end(r), [](std::int32_t c) { return inRange(c); }))
        dc.arc(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    else if ((inRange(r[0]) || inRange(r[2])) && (inRange(r[1]) || inRange(r[3])))
        SafeArcAsPolyline(dc, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
}

void SafeArcAsPolyline(DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       std::int32_t xStart, std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd)
{
    try {
        const double cx = static_cast<double>((static_cast<std::int64_t>(left) + right) / 2);
        const double cy = static_cast<double>((static_cast<std::int64_t>(top) + bottom) / 2);
        const double rx = static_cast<double>(std::llabs((static_cast<std::int64_t>(right) - left) / 2));
        const double ry = static_cast<double>(std::llabs((static_cast<std::int64_t>(top) - bottom) / 2));
        const int n = EllipseSegmentCount(left, top, right, bottom);
        const double step = 2 * kPi / n;
        // Angle of a point seen from the centre, from 0 to 2 pi, growing with y as in pointAt.
        auto angleOf = [&](std::int32_t x, std::int32_t y) {
            const double dx = x - cx, dy = y - cy;
            const double len = std::hypot(dx, dy);
            // The centre itself has no direction, and dividing by its zero length would give NaN.
            if (len == 0)
                return 0.0;
            const double a = std::acos(std::clamp(dx / len, -1.0, 1.0));
            // acos yields only 0 to pi, so the sign of dy picks the half. The centre is a whole
            // number, so dy < 1 means dy <= 0; a point directly to the right gets 2 pi instead of
            // 0, which is the same direction.
            return dy < 1 ? 2 * kPi - a : a;
        };
        double start = 0, sweep = 2 * kPi;
        // A start or end point of (0, 0) stands for the complete ellipse.
        const bool whole = (xStart == 0 && yStart == 0) || (xEnd == 0 && yEnd == 0);
        if (!whole) {
            start = angleOf(xStart, yStart);
            const double end = angleOf(xEnd, yEnd);
            sweep = end - start;
            // An arc that passes angle zero comes out negative: from 3 pi/2 to pi/2 gives -pi,
            // corrected to pi. Equal angles give a full turn.
            if (sweep <= 0)
                sweep += 2 * kPi;
        }
        auto pointAt = [&](double a) {
            return std::pair<std::int64_t, std::int64_t>{static_cast<std::int64_t>(cx + rx * std::cos(a)),
                                                         static_cast<std::int64_t>(cy + ry * std::sin(a))};
        };
        std::vector<Point32> run;
        run.reserve(static_cast<std::size_t>(n) + 2);
        // Draws the points gathered so far and starts afresh, so that parts of the arc on either
        // side of a gap are not joined by a line. A single point makes no line and is dropped.
        auto flush = [&] {
            if (run.size() >= 2)
                dc.polyline(run.data(), run.size());
            run.clear();
        };
        // The loop stops short of the end angle, which rarely falls on a step; the exact end point
        // is added after it.
        for (int i = 0; i * step < sweep && i <= n; ++i) {
            const auto [x, y] = pointAt(start + i * step);
            if (inBox(x) && inBox(y))
                run.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
            else
                flush();
        }
        const auto [ex, ey] = pointAt(start + sweep);
        // The end point is added only to a run that is still open; after a gap it would have
        // nothing to connect to.
        if (!run.empty() && inBox(ex) && inBox(ey))
            run.push_back({static_cast<std::int32_t>(ex), static_cast<std::int32_t>(ey)});
        flush();
    } catch (const std::bad_alloc&) {
        ShowShapeMessage("Not enough memory to draw arc.");
    }
}

namespace {

enum class ClampSide { None, Left, Right, Bottom, Top };

// Relies on clipped points lying exactly on a bound. x is tested first, so a corner counts as left
// or right.
ClampSide sideOf(const Point32& p)
{
    if (p.x == kClampMin)
        return ClampSide::Left;
    if (p.x == kClampMax)
        return ClampSide::Right;
    if (p.y == kClampMin)
        return ClampSide::Bottom;
    if (p.y == kClampMax)
        return ClampSide::Top;
    return ClampSide::None;
}

// Adds the box corners between the side where a path left and the side where it returns.
// Neighbouring sides share one corner; opposite sides need two, in travel order. Bottom to top and
// back go round by the right, left to right and back by the top.
void addCorners(std::vector<Point32>& out, ClampSide from, ClampSide to)
{
    if (from == ClampSide::None || to == ClampSide::None || from == to)
        return;
    auto has = [&](ClampSide a, ClampSide b) { return (from == a && to == b) || (from == b && to == a); };
    if (has(ClampSide::Left, ClampSide::Bottom))
        out.push_back({kClampMin, kClampMin});
    else if (has(ClampSide::Left, ClampSide::Top))
        out.push_back({kClampMin, kClampMax});
    else if (has(ClampSide::Right, ClampSide::Bottom))
        out.push_back({kClampMax, kClampMin});
    else if (has(ClampSide::Right, ClampSide::Top))
        out.push_back({kClampMax, kClampMax});
    else if (from == ClampSide::Bottom) { // to top
        out.push_back({kClampMax, kClampMin});
        out.push_back({kClampMax, kClampMax});
    } else if (from == ClampSide::Top) {
        out.push_back({kClampMax, kClampMax});
        out.push_back({kClampMax, kClampMin});
    } else if (from == ClampSide::Left) { // to right
        out.push_back({kClampMin, kClampMax});
        out.push_back({kClampMax, kClampMax});
    } else {
        out.push_back({kClampMax, kClampMax});
        out.push_back({kClampMin, kClampMax});
    }
}

// Entry and exit points of a segment whose ends both lie outside the box;
// false when the segment misses it.
bool crossBox(const Point32& a, const Point32& b, Point32& entry, Point32& exit)
{
    const double x0 = a.x, y0 = a.y, dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    double t0 = 0, t1 = 1;
    // Narrows the visible part t0..t1 of the segment by one side of the box. Negative p means the
    // segment is heading inward across that side and raises t0; positive p means outward and
    // lowers t1. When p is 0 the segment is parallel and q tells whether it is on the inner side.
    auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    // For a box from -M to M, a segment from (-2M, 0) to (2M, 0) gets t0 = 1/4 from the left side
    // and t1 = 3/4 from the right, so entry is (-M, 0) and exit (M, 0). Touching at a single
    // point, where t0 equals t1, counts as a miss.
    if (!edge(-dx, x0 - kClampMin) || !edge(dx, kClampMax - x0) || !edge(-dy, y0 - kClampMin) ||
        !edge(dy, kClampMax - y0) || t0 >= t1)
        return false;
    entry = {clamp16(static_cast<std::int64_t>(x0 + t0 * dx)), clamp16(static_cast<std::int64_t>(y0 + t0 * dy))};
    exit = {clamp16(static_cast<std::int64_t>(x0 + t1 * dx)), clamp16(static_cast<std::int64_t>(y0 + t1 * dy))};
    return true;
}

} // namespace

// Clips the path to the box; the coordinates are not scaled here, so callers reduce them first.
// Returns false when memory runs out, in which case points is unchanged because the work is done
// on copies.
bool ScalePolylineClipped(std::vector<Point32>& points, bool closed)
{
    try {
        std::vector<Point32> work = points;
        // With an end outside the box, the closing edge has to be clipped like the others, so it
        // is made explicit. If both ends are inside, the polygon call can close the figure itself.
        if (closed && !work.empty() && (!inBox(work.front()) || !inBox(work.back())))
            work.push_back(work.front());
        if (std::all_of(work.begin(), work.end(), [](const Point32& p) { return inBox(p); })) {
            points = std::move(work);
            return true;
        }
        std::vector<Point32> out;
        out.reserve(work.size() * 2 + 8);
        // The side where the path last left the box. It is kept over segments that miss the box,
        // so that corners can be added on return: out by the right and back by the top inserts
        // (kClampMax, kClampMax). A path that starts outside has no exit yet and gets no corners
        // on first entry.
        ClampSide lastExit = ClampSide::None;
        if (!work.empty() && inBox(work.front()))
            out.push_back(work.front());
        for (std::size_t i = 1; i < work.size(); ++i) {
            const Point32 a = work[i - 1], b = work[i];
            const bool aIn = inBox(a), bIn = inBox(b);
            if (aIn && bIn) {
                // Each case appends only what its segment contributes, because a start point
                // inside the box was already written by the previous step or before the loop.
                out.push_back(b);
            } else if (aIn) {
                Point32 ca = a, cb = b;
                ClipSegment16(ca, cb);
                out.push_back(cb);
                lastExit = sideOf(cb);
            } else if (bIn) {
                Point32 ca = a, cb = b;
                ClipSegment16(ca, cb);
                addCorners(out, lastExit, sideOf(ca));
                out.push_back(ca);
                out.push_back(b);
            } else {
                Point32 entry, exit;
                if (crossBox(a, b, entry, exit)) {
                    addCorners(out, lastExit, sideOf(entry));
                    out.push_back(entry);
                    out.push_back(exit);
                    lastExit = sideOf(exit);
                }
            }
        }
        points = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        ShowShapeMessage("Not enough memory to scale polyline.");
        return false;
    }
}

void SafePolygon(DeviceContext& dc, const Point32* points, std::size_t count, bool closed)
{
    // A null pointer is treated as an empty list; testing count before all_of keeps it out of the
    // pointer arithmetic.
    if (!points)
        count = 0;
    if (IsWindowsNT(dc) || count == 0 ||
        std::all_of(points, points + count, [](const Point32& p) { return inBox(p); })) {
        if (closed)
            dc.polygon(points, count);
        else
            dc.polyline(points, count);
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::PenStep);
    std::vector<Point32> copy(points, points + count);
    for (Point32& p : copy)
        p = {reduce(p.x), reduce(p.y)};
    if (!ScalePolylineClipped(copy, closed))
        return;
    if (closed)
        dc.polygon(copy.data(), copy.size());
    else
        dc.polyline(copy.data(), copy.size());
}

// Point of the cubic curve at t, with p naming four control points. For (0, 0), (0, 100), (100,
// 100), (100, 0) and t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125, giving (50, 75).
Point32 BezierPoint(const Point32* p, double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    return {TruncToInt(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x),
            TruncToInt(a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y)};
}

// One sample per 100 units of the straight distance between the curve's ends, at most 500; a
// distance of 1234 gives 12. The bend of the curve does not count.
int BezierSampleCount(const Point32* p)
{
    const double chord = std::hypot(static_cast<double>(p[3].x) - p[0].x, static_cast<double>(p[3].y) - p[0].y);
    const std::int64_t len = std::min<std::int64_t>(static_cast<std::int64_t>(chord), 50000);
    return static_cast<int>(len / 100);
}

// Covers t from 0 up to but not including 1: with n = 4 the samples are at 0, 0.25, 0.5 and 0.75.
// The caller has to add the end point, as DrawBezierAsPolyline does.
std::vector<Point32> BezierSamples(const Point32* p, int n)
{
    std::vector<Point32> out;
    if (n <= 0)
        return out;
    out.reserve(static_cast<std::size_t>(n));
    const double step = 1.0 / n;
    double t = 0;
    for (int i = 0; i < n; ++i, t += step)
        out.push_back(BezierPoint(p, t));
    return out;
}

void DrawBezierAsPolyline(DeviceContext& dc, const Point32* p)
{
    std::vector<Point32> pts = BezierSamples(p, BezierSampleCount(p));
    pts.push_back(p[3]);
    if (!ScalePolylineClipped(pts, false))
        return;
    dc.polyline(pts.data(), pts.size());
}

void SafePolyBezier(DeviceContext& dc, const Point32* points, std::size_t count)
{
    if (!points || count < 4 || points[0] == points[3])
        return;
    if (IsWindowsNT(dc) || std::all_of(points, points + 4, [](const Point32& p) { return inBox(p); })) {
        dc.polyBezier(points, count);
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::PenStep);
    Point32 r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = {reduce(points[i].x), reduce(points[i].y)};
    DrawBezierAsPolyline(dc, r);
}

namespace {
std::vector<std::int32_t> tabStopsFor(DeviceContext& dc)
{
    // Measured on every call, since the width depends on the font selected at that moment.
    const std::int32_t w = 8 * dc.getTextMetrics().aveCharWidth;
    return std::vector<std::int32_t>(10, w);
}
} // namespace

void SafeTextOut(DeviceContext& dc, std::int32_t x, std::int32_t y, std::string_view text)
{
    if (IsWindowsNT(dc) || (inRange(x) && inRange(y))) {
        if (text.find('\t') != std::string_view::npos) {
            const auto stops = tabStopsFor(dc);
            dc.tabbedTextOut(x, y, text, stops, x);
        } else {
            dc.textOut(x, y, text);
        }
        return;
    }
    ReducedMapping reduced(dc, ReducedMapping::FontStep);
    const std::int32_t rx = reduce(x), ry = reduce(y);
    // Text that is still out of range is left out. Clamping its position would show it at the
    // border, where it does not belong.
    if (inRange(rx) && inRange(ry))
        dc.textOut(rx, ry, text);
}

// Returns what drawText reports, or 0 when the rectangle is out of range even after reduction and
// nothing is drawn.
std::int32_t SafeDrawText(DeviceContext& dc, std::string_view text, Rect32& rect, std::uint32_t format)
{
    if (IsWindowsNT(dc) || (inRange(rect.left) && inRange(rect.top) && inRange(rect.right) && inRange(rect.bottom)))
        return dc.drawText(text, rect, format);
    ReducedMapping reduced(dc, ReducedMapping::FontStep);
    Rect32 r{reduce(rect.left), reduce(rect.top), reduce(rect.right), reduce(rect.bottom)};
    if (inRange(r.left) && inRange(r.top) && inRange(r.right) && inRange(r.bottom))
        return dc.drawText(text, r, format);
    return 0;
}

int SafeStretchDIBits(DeviceContext& dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                      std::span<const std::uint8_t> bits, std::span<const std::uint8_t> bitmapInfo, std::uint32_t usage,
                      std::uint32_t rop)
{
    // The range test covers the far edges too, taking the picture to extend from y to y - height.
    // They are computed in 64 bits because the sums could overflow int32.
    const std::int64_t yh = static_cast<std::int64_t>(y) - height, xw = static_cast<std::int64_t>(x) + width;
    if (IsWindowsNT(dc) || (inRange(x) && inRange(yh) && inRange(xw) && inRange(y)))
        return dc.stretchDIBits(x, y, width, height, srcX, srcY, srcWidth, srcHeight, bits, bitmapInfo, usage, rop);
    ReducedMapping reduced(dc, ReducedMapping::None);
    // Only the destination is reduced; the source rectangle counts bitmap pixels, which the
    // mapping does not affect.
    return dc.stretchDIBits(reduce(x), reduce(y), reduce(width), reduce(height), srcX, srcY, srcWidth, srcHeight, bits,
                            bitmapInfo, usage, rop);
}

Size32 GetMultiLineTextExtent(DeviceContext& dc, std::string_view text, std::size_t length)
{
    text = text.substr(0, std::min(length, text.size()));
    std::int32_t width = 0, height = 0;
    std::size_t pos = 0;
    std::vector<std::int32_t> stops;
    while (pos < text.size()) {
        // Skips a whole run of line break characters at once, so CR LF counts as one break and
        // blank lines add no height.
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        if (pos >= text.size())
            break;
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        Size32 ext;
        if (line.find('\t') != std::string_view::npos) {
            // Tab stops are measured only when the first line with a tab turns up, then kept for
            // the rest.
            if (stops.empty())
                stops = tabStopsFor(dc);
            ext = dc.getTabbedTextExtent(line, stops);
        } else {
            ext = dc.getTextExtent(line);
        }
        width = std::max(width, std::abs(ext.cx));
        height += std::abs(ext.cy);
        pos = end;
    }
    if (width > 0)
        width += std::abs(dc.getTextExtent(" ").cx);
    return {width, height};
}

} // namespace symbols
