/*
 * Keeps a straight line as an origin plus a signed offset (m_dx, m_dy); the far end is derived
 * from both, so moving the origin alone moves the whole line. Drawing and EDIF output work alike:
 * the offset gives an angle, ArrowHeadPoints builds the heads from it, and the stroke is pulled in
 * beneath them. A drag is a run of preview calls that touch only drag state, then one call with
 * commit set that changes the geometry. A constrained drag remembers its last previewed vector,
 * and its commit applies that vector instead of the pointer offset.
 */
#include "symbols/shape_line.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapeLine, CDravShape, 0)

CShapeLine::CShapeLine(const CShapeLine& other)
    : CDravShape(other), m_dx(other.m_dx), m_dy(other.m_dy), m_arrowEnds(other.m_arrowEnds),
      m_arrowStyle(other.m_arrowStyle)
{
}

std::unique_ptr<CShapeLine> CShapeLine::FromOldRecord(OldRecordCursor& cursor)
{
    // The length is checked before any field is read, and the cursor advances only after the
    // reads. Four 16-bit values sit at offsets 1, 3, 5 and 7; bytes 0 and 9 of the record are not
    // used here.
    if (!cursor.Has(10))
        return nullptr;
    const Point32 a{OldToX(cursor.Int16At(1)), OldToY(cursor.Int16At(3))};
    const Point32 b{OldToX(cursor.Int16At(5)), OldToY(cursor.Int16At(7))};
    cursor.Advance(10);
    return std::make_unique<CShapeLine>(a, b);
}

void CShapeLine::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    if (ar.isStoring())
        ar << m_dx << m_dy << m_arrowEnds << m_arrowStyle;
    else {
        // The fields must be read in the order they were stored. Only the offset is range checked;
        // an m_arrowEnds outside 1 to 3 gives no heads in Draw and WriteEdif.
        ar >> m_dx >> m_dy >> m_arrowEnds >> m_arrowStyle;
        CheckStoredCoordinates({m_dx, m_dy});
    }
}

Rect32 CShapeLine::GetBoundingRect() const
{
    const Point32 pts[2] = {m_origin, End()};
    return BoundsOf(pts, 2);
}

std::unique_ptr<CDravShape> CShapeLine::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate line.");
}

double CShapeLine::Direction() const
{
    const double len = std::hypot(static_cast<double>(m_dx), static_cast<double>(m_dy));
    // A line without length has no direction, and the division below would fail.
    if (len == 0)
        return 0;
    // The arc sine covers only -pi/2 to pi/2, the directions that do not point left. For a
    // negative m_dx the angle is mirrored: (-3, 4) has length 5, asin(0.8) is about 0.927, and the
    // result is pi - 0.927, about 2.214.
    double t = std::asin(m_dy / len);
    if (m_dx < 0)
        t = std::numbers::pi - t;
    return t;
}

// Walks len from the tip along t to the back point, then a quarter of len to either side, so a
// head is half as wide as it is long. With the tip at (0, 0), t = 0 and len = 400, the back is
// (400, 0) and the sides are (400, -100) and (400, 100).
void ArrowHeadPoints(Point32 tip, double t, double len, double notch, bool notched, Point32 out[4])
{
    const double c = std::cos(t), s = std::sin(t);
    Point32 back{AddClamped(tip.x, TruncToInt(len * c)), AddClamped(tip.y, TruncToInt(len * s))};
    const std::int32_t qs = TruncToInt(0.25 * len * s), qc = TruncToInt(0.25 * len * c);
    // The negation is done in 64 bits, where even the smallest 32-bit value has a positive
    // counterpart.
    const Point32 side1{AddClamped(back.x, qs), AddClamped(back.y, -static_cast<std::int64_t>(qc))};
    const Point32 side2{AddClamped(back.x, -static_cast<std::int64_t>(qs)), AddClamped(back.y, qc)};
    // The back point is replaced only after the sides were measured from it, so a notch deepens
    // the head without changing its outer corners.
    if (notched)
        back = {AddClamped(tip.x, TruncToInt(notch * c)), AddClamped(tip.y, TruncToInt(notch * s))};
    out[0] = tip;
    out[1] = side1;
    out[2] = back;
    out[3] = side2;
}

void CShapeLine::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                      bool keepTools)
{
    // Without a direction no head could be aimed, so a line of length 0 draws nothing at all,
    // heads included.
    if (m_dx == 0 && m_dy == 0)
        return;
    Point32 a = PlacePoint(x0, y0, scale, orientation, m_origin.x, m_origin.y);
    Point32 b = PlaceOffset(a, scale, orientation, m_dx, m_dy);
    // Direction knows nothing of the orientation, so the angle has to be turned to match the
    // placed points.
    const double t = OrientAngle(orientation, Direction());
    if (m_arrowEnds >= 1 && m_arrowEnds <= 3) {
        // Head size follows the pen: width 35 gives 400 units, width 70 gives 800. If that
        // truncates to 0, as for pen width 0, the size for width 35 is used. Length and notch are
        // tested separately.
        double len = m_penWidth * 400.0 * scale / 35;
        if (TruncToInt(len) == 0)
            len = 400 * scale;
        double notch = m_penWidth * 200.0 * scale / 35;
        if (TruncToInt(notch) == 0)
            notch = 200 * scale;
        // The heads are filled in the colour of the pen that is current on entry, since
        // DrawWithTools runs only after them.
        const platform::Brush oldBrush = dc.selectBrush(platform::Brush::solid(dc.currentPen().color));
        // The stroke ends two pen widths short of the tip. There the head, half as wide as its
        // distance from the tip, is exactly one pen width across, so the stroke's corners do not
        // stick out beside the point. Pen width 35 at scale 1 and angle 0 gives (70, 0).
        const Point32 shorten{TruncToInt(2 * scale * m_penWidth * std::cos(t)),
                              TruncToInt(2 * scale * m_penWidth * std::sin(t))};
        Point32 head[4];
        if (m_arrowEnds == 1 || m_arrowEnds == 3) {
            // The head is built from the true end; moving a first would shift the tip inwards.
            ArrowHeadPoints(a, t, len, notch, m_arrowStyle == 1, head);
            SafePolygon(dc, head, 4, true);
            a = {AddClamped(a.x, shorten.x), AddClamped(a.y, shorten.y)};
        }
        if (m_arrowEnds == 2 || m_arrowEnds == 3) {
            // At the far end the body of the head lies back towards the start, hence the half turn
            // and the subtracted shortening.
            ArrowHeadPoints(b, t + std::numbers::pi, len, notch, m_arrowStyle == 1, head);
            SafePolygon(dc, head, 4, true);
            b = {AddClamped(b.x, -static_cast<std::int64_t>(shorten.x)),
                 AddClamped(b.y, -static_cast<std::int64_t>(shorten.y))};
        }
        dc.selectBrush(oldBrush);
    }
    // The ends can fall on the same device point at a small scale or after shortening; then no
    // stroke is drawn.
    DrawWithTools(dc, scale, false, keepTools, [&] {
        if (a != b)
            SafeLine(dc, a.x, a.y, b.x, b.y);
    });
}

void CShapeLine::DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0)
{
    if (!m_selected)
        return;
    std::vector<Point32> placed{PlainPlace(x0, y0, scale, m_origin.x, m_origin.y)};
    // The second square is dropped when the line spans no more than kHandleHalf on both axes,
    // since it would all but cover the first.
    if (std::abs(TruncToInt(scale * m_dx)) > kHandleHalf || std::abs(TruncToInt(scale * m_dy)) > kHandleHalf)
        placed.push_back(PlainPlace(x0, y0, scale, m_origin.x + m_dx, m_origin.y + m_dy));
    DrawHandleSquares(dc, placed);
}

Point32 CShapeLine::GetHandlePoint(int handle) const
{
    if (handle == 1)
        return m_origin;
    if (handle == 2)
        return End();
    return {};
}

int CShapeLine::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    return HitHandleList({m_origin, End()}, x, y, scale);
}

void CShapeLine::Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                      std::int32_t dx, std::int32_t dy, int handle, bool first, bool commit)
{
    // Handle 0 moves the whole line, 1 the start and 2 the far end.
    if (handle < 0 || handle > 2)
        return;
    // A commit is handed over even at offset (0, 0), because DragConstrained applies its stored
    // vector and not dx and dy.
    if ((handle == 1 || handle == 2) && IsShiftKeyDown(dc) && (dx != 0 || dy != 0 || commit)) {
        DragConstrained(dc, scale, x0, y0, dx, dy, handle, first, commit);
        return;
    }
    if (commit) {
        if (handle == 0 || handle == 1) {
            m_origin.x += dx;
            m_origin.y += dy;
        }
        // Moving the start must take the same amount off the offset, or the far end would move
        // too. Origin (0, 0) with offset (100, 0), dragged by (10, 5), becomes (10, 5) with (90,
        // -5), and the end stays at (100, 0).
        if (handle == 1) {
            m_dx -= dx;
            m_dy -= dy;
        } else if (handle == 2) {
            m_dx += dx;
            m_dy += dy;
        }
        m_dragOffset = {};
        return;
    }
    // The outline is drawn from the offset passed in, not from dx and dy, because RunDragProtocol
    // chooses the offsets.
    RunDragProtocol(dx, dy, first, [&](std::int32_t ox, std::int32_t oy) {
        Point32 a, b;
        // Only a move of the whole line is placed with the orientation; end drags use the plain
        // placing, as DrawHandles does.
        if (handle == 0) {
            a = PlaceMoved(x0, y0, scale, orientation, m_origin.x, m_origin.y, ox, oy);
            b = PlaceOffset(a, scale, orientation, m_dx, m_dy);
        } else if (handle == 1) {
            a = PlainPlace(x0, y0, scale, m_origin.x + ox, m_origin.y + oy);
            b = PlainPlace(x0, y0, scale, m_origin.x + m_dx, m_origin.y + m_dy);
        } else {
            a = PlainPlace(x0, y0, scale, m_origin.x, m_origin.y);
            b = PlainPlace(x0, y0, scale, m_origin.x + m_dx + ox, m_origin.y + m_dy + oy);
        }
        SafeLine(dc, a.x, a.y, b.x, b.y);
    });
}

void CShapeLine::DragConstrained(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                                 std::int32_t dy, int handle, bool first, bool commit)
{
    if (handle != 1 && handle != 2)
        return;
    // The vector d runs from the end that stays to the end being dragged. Only its length changes,
    // so the line keeps its slope.
    const Point32 fixed = handle == 1 ? End() : m_origin;
    const Point32 moving = handle == 1 ? m_origin : End();
    const Point32 d{moving.x - fixed.x, moving.y - fixed.y};
    if (commit) {
        // Without a preview there is no vector to apply, so the commit changes nothing.
        if (!m_constrainedActive)
            return;
        if (handle == 2) {
            m_dx = m_constrained.x;
            m_dy = m_constrained.y;
        } else {
            // The stored vector starts at the fixed end, while the offset starts at the origin.
            // With the origin as the moving end the sign therefore turns round.
            m_origin = {fixed.x + m_constrained.x, fixed.y + m_constrained.y};
            m_dx = -m_constrained.x;
            m_dy = -m_constrained.y;
        }
        m_constrainedActive = false;
        m_dragOffset = {};
        return;
    }
    auto outline = [&](Point32 v) {
        const Point32 a = PlainPlace(x0, y0, scale, fixed.x, fixed.y);
        const Point32 b = PlainPlace(x0, y0, scale, fixed.x + v.x, fixed.y + v.y);
        SafeLine(dc, a.x, a.y, b.x, b.y);
    };
    // The last outline is repeated before its vector is overwritten; under an inverting raster
    // mode this second drawing removes it.
    if (!first && m_constrainedActive)
        outline(m_constrained);
    // The longer axis alone sets the factor, and x leads on a tie. For d = (100, 50) and dx = 20
    // the factor is 120 / 100 = 1.2 and the vector (120, 60), whatever dy is.
    const bool leadY = std::abs(d.x) < std::abs(d.y);
    const std::int32_t den = leadY ? d.y : d.x;
    // A line of length 0 cannot set a factor: it keeps its length.
    const double k = den != 0 ? (static_cast<double>(leadY ? dy : dx) + den) / den : 1.0;
    m_constrained = {TruncToInt(k * d.x), TruncToInt(k * d.y)};
    m_constrainedActive = true;
    outline(m_constrained);
}

// Compares along one axis rather than at a right angle, with both limits exclusive. The line is
// treated as endless, so callers must bound the point first, as HitTest does with its rectangle. A
// steep line is compared in x: (0, 0) + (100, 200) at py = 100 has x = 50, so d = 20 accepts 31 to
// 69. Dividing by the larger offset keeps the slope at 1 or less.
bool HitLineSegment(std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy, std::int64_t px, std::int64_t py,
                    std::int64_t d)
{
    if (dx == 0)
        return x - d < px && px < x + d;
    if (dy == 0)
        return y - d < py && py < y + d;
    if (std::llabs(dy) >= std::llabs(dx)) {
        const std::int64_t xl = x + (py - y) * dx / dy;
        return xl - d < px && px < xl + d;
    }
    const std::int64_t yl = y + (px - x) * dy / dx;
    return yl - d < py && py < yl + d;
}

bool CShapeLine::HitTest(std::int32_t px, std::int32_t py, double scale) const
{
    if (scale <= 0)
        return false;
    // The reach in symbol units widens as the view shrinks: pen width 40 gives 120 at scale 1 and
    // 240 at scale 0.5.
    const std::int32_t d = TruncToInt((static_cast<double>(m_penWidth / 2) + 100) / scale);
    Rect32 r = GetBoundingRect();
    // The limits are widened in 64 bits so they cannot wrap. The rectangle is y-up, so bottom is
    // the smaller y.
    const std::int64_t l = static_cast<std::int64_t>(r.left) - d, rt = static_cast<std::int64_t>(r.right) + d;
    const std::int64_t b = static_cast<std::int64_t>(r.bottom) - d, t = static_cast<std::int64_t>(r.top) + d;
    if (!(l <= px && px <= rt && b <= py && py <= t))
        return false;
    return HitLineSegment(m_origin.x, m_origin.y, m_dx, m_dy, px, py, d);
}

bool CShapeLine::IsInRect(const Rect32& rect) const
{
    // Both ends inside is enough, because a rectangle that holds them holds everything between
    // them.
    const Point32 e = End();
    return PtInRectEx(rect, m_origin.x, m_origin.y) && PtInRectEx(rect, e.x, e.y);
}

void CShapeLine::SwapGeometry(CDravShape& other)
{
    // A shape of another type is left alone. Pen width and selection travel with the geometry, but
    // each line keeps its own arrow settings.
    auto* o = dynamic_cast<CShapeLine*>(&other);
    if (!o)
        return;
    std::swap(m_origin, o->m_origin);
    std::swap(m_penWidth, o->m_penWidth);
    std::swap(m_selected, o->m_selected);
    std::swap(m_dx, o->m_dx);
    std::swap(m_dy, o->m_dy);
}

void CShapeLine::FlipHorizontal(std::int32_t cx, std::int32_t)
{
    // The origin is mirrored about cx and the offset only changes sign. Origin 10 and m_dx 30
    // about 50 become 90 and -30, which takes the end from 40 to 60.
    m_origin.x = 2 * cx - m_origin.x;
    m_dx = -m_dx;
}

void CShapeLine::FlipVertical(std::int32_t, std::int32_t cy)
{
    m_origin.y = 2 * cy - m_origin.y;
    m_dy = -m_dy;
}

void CShapeLine::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    m_origin = RotateQuarterAbout(m_origin, cx, cy);
    // The offset is a difference of points, so the centre does not matter to it: (100, 0) becomes
    // (0, -100). The old m_dx is saved because it is overwritten first.
    const std::int32_t d = m_dx;
    m_dx = m_dy;
    m_dy = -d;
}

std::size_t CShapeLine::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    PutTransferHeader(*out, kTransferLine);
    AppendLE32(*out, m_dx);
    AppendLE32(*out, m_dy);
    AppendLE32(*out, m_arrowEnds);
    AppendLE32(*out, m_arrowStyle);
    // The four fields account for 16 of the 32 bytes reported, so a further field must raise this
    // number.
    return 32;
}

namespace {
// Whether the context the area is converted with (the given one, or else the
// view's own) draws for a Windows 9x engine, whose wide lines reach further.
bool DrawsOnWindows9x(CShapeView& view, const DeviceContext* dc)
{
    if (dc)
        return IsWindows9x(*dc);
    const std::unique_ptr<DeviceContext> own = view.GetClientDC();
    return own && IsWindows9x(*own);
}
} // namespace

void CShapeLine::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    Rect32 r = GetBoundingRect();
    if (m_arrowEnds != 0) {
        // The sides of a head stand out by a quarter of its length, and 400 / 35 / 4 is 400 / 140.
        // Pen width 35 therefore widens the area by 100 on each side.
        const std::int32_t g = static_cast<std::int32_t>(m_penWidth * 400 / 140);
        r = {r.left - g, r.top + g, r.right + g, r.bottom - g};
    }
    const double zoom = view.GetZoom();
    // Half the pen's width lies outside the bounds; it is scaled by the zoom here, whereas r stays
    // in symbol units.
    double grow = (m_penWidth / 2.0) * zoom;
    if (DrawsOnWindows9x(view, dc))
        grow += 100 * zoom;
    InvalidateSymbolRect(view, dc, r, grow);
}

void CShapeLine::Scale(double factor)
{
    // A factor of 0 would collapse the line to a point and is ignored. Otherwise only the offset
    // changes and the origin stays.
    if (factor == 0)
        return;
    m_dx = TruncToInt(factor * m_dx);
    m_dy = TruncToInt(factor * m_dy);
}

Point32 CShapeLine::SnapPoint(std::int32_t x, std::int32_t y, double scale) const
{
    // The pointer is compared in scaled coordinates, so the reach of 100 does not depend on the
    // scale. When both ends are near, the far end wins; (0, 0) is returned when neither is.
    const Point32 start{TruncToInt(scale * m_origin.x), TruncToInt(scale * m_origin.y)};
    const Point32 end{start.x + TruncToInt(scale * m_dx), start.y + TruncToInt(scale * m_dy)};
    auto near = [&](const Point32& c) { return std::abs(x - c.x) < 100 && std::abs(y - c.y) < 100; };
    if (near(end))
        return end;
    if (near(start))
        return start;
    return {};
}

bool CShapeLine::IsEqual(const CDravShape& other) const
{
    const auto* o = dynamic_cast<const CShapeLine*>(&other);
    // Pen width and selection do not count. The same line drawn from its other end is not equal.
    return o && m_origin == o->m_origin && m_dx == o->m_dx && m_dy == o->m_dy && m_arrowEnds == o->m_arrowEnds &&
           m_arrowStyle == o->m_arrowStyle;
}

void CShapeLine::RotateAboutOrigin()
{
    m_origin = {-m_origin.y, m_origin.x};
    // This turns the offset the opposite way to Rotate90About: (100, 0) becomes (0, 100).
    const std::int32_t d = m_dx;
    m_dx = -m_dy;
    m_dy = d;
}

void CShapeLine::FlipAboutOrigin()
{
    FlipHorizontal(0, 0);
}

bool CShapeLine::IsDegenerate() const
{
    // Both offsets must be small: (9, -9) is degenerate, (0, 10) is not.
    return m_dx >= -9 && m_dx <= 9 && m_dy >= -9 && m_dy <= 9;
}

void CShapeLine::WriteEdif(int level, std::ostream& out, bool) const
{
    if (m_dx == 0 && m_dy == 0)
        return;
    Point32 a = m_origin, b = End();
    const double t = Direction();
    if (m_arrowEnds >= 1 && m_arrowEnds <= 3) {
        // The heads have the size they are drawn with at scale 1.
        double len = m_penWidth * 400.0 / 35, notch = m_penWidth * 200.0 / 35;
        if (TruncToInt(len) == 0)
            len = 400;
        if (TruncToInt(notch) == 0)
            notch = 200;
        // Shortened by two pen widths for the same reason as in Draw, but in unscaled symbol units
        // and without an orientation.
        const Point32 shorten{TruncToInt(2.0 * m_penWidth * std::cos(t)), TruncToInt(2.0 * m_penWidth * std::sin(t))};
        auto writeHead = [&](const Point32* h) {
            EdifWriteLine(level,
                          EdifFormat("(polygon (pointList (pt %d %d)(pt %d %d)(pt %d %d)(pt %d %d)))", h[0].x, h[0].y,
                                     h[1].x, h[1].y, h[2].x, h[2].y, h[3].x, h[3].y),
                          out);
        };
        Point32 head[4];
        if (m_arrowEnds == 1 || m_arrowEnds == 3) {
            // The heads are taken from the true ends, while a and b move inwards for the path
            // written last.
            ArrowHeadPoints(m_origin, t, len, notch, m_arrowStyle == 1, head);
            writeHead(head);
            a = {AddClamped(a.x, shorten.x), AddClamped(a.y, shorten.y)};
        }
        if (m_arrowEnds == 2 || m_arrowEnds == 3) {
            ArrowHeadPoints(End(), t + std::numbers::pi, len, notch, m_arrowStyle == 1, head);
            writeHead(head);
            b = {AddClamped(b.x, -static_cast<std::int64_t>(shorten.x)),
                 AddClamped(b.y, -static_cast<std::int64_t>(shorten.y))};
        }
    }
    EdifWriteLine(level, EdifFormat("(path (pointList (pt %d %d) (pt %d %d)))", a.x, a.y, b.x, b.y), out);
}

} // namespace symbols
