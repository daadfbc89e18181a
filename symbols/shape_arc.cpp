/*
 * Quarter and half ellipses are placed, drawn, hit-tested, turned, stored and exported from a
 * signed box plus a kind that says where the ellipse's centre lies. Draw places the box, adapts
 * the kind to the orientation and has the static Figure turn both into a full ellipse rectangle,
 * two counter-clockwise ends and a code for the part shown. That code stays in the shape, and
 * HitTest and DrawConstrainedFigure depend on it: while it is 0 they find and draw nothing.
 * Whatever exchanges the axes must exchange the kind as well, or the centre would land in the
 * wrong place.
 */
#include "symbols/shape_arc.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapeArc, CDravShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CShapeHalfEllipse, CDravShape, 0)

int KindAtOrientation(int kind, int orientation)
{
    if (!IsAxisExchanging(orientation))
        return kind;
    // With x and y exchanged, a centre that shared the start's x shares its y instead. The callers
    // here use the result for drawing and leave m_kind as it is.
    return kind == 1 ? 2 : 1;
}

namespace {

// 0.7071 is the cosine of 45 degrees: the midpoint of a quarter ellipse lies that fraction of each
// half axis from the centre.
std::int32_t trunc7(std::int32_t v)
{
    return TruncToInt(0.7071 * v);
}
// 0.2929 is 1 - 0.7071, the same midpoint measured from the outer end of a half axis.
std::int32_t trunc3(std::int32_t v)
{
    return TruncToInt(0.2929 * v);
}

// Used where a stored kind is changed for good. Values other than 1 and 2 pass through, unlike in
// KindAtOrientation, so a kind of 0 is still 0 after a rotation.
int exchangeKind(int kind)
{
    if (kind == 1)
        return 2;
    if (kind == 2)
        return 1;
    return kind;
}

// What arcs and half ellipses do alike. The repaint of the curve's box grown
// by half the pen.
void invalidateCurve(const CBoxShape& s, CShapeView& view, DeviceContext* dc)
{
    // The cap of 1 << 20 is applied before the cast, so a huge unsigned width cannot turn into a
    // negative int32.
    InvalidateSymbolRect(view, dc, s.GetBoundingRect(), (s.m_penWidth / 2.0) * view.GetZoom(),
                         static_cast<std::int32_t>(std::min<std::uint32_t>(s.m_penWidth, 1u << 20)));
}

// The quarter turn counter-clockwise about (0, 0); the turn exchanges the
// axes, so the kind becomes the other one.
void turnCurveAboutOrigin(CBoxShape& s, std::int32_t& kind)
{
    // (x, y) goes to (-y, x) and the signed size turns with it: origin (10, 0) with size (4, 6)
    // becomes origin (0, 10) with size (-6, 4). The kind 1 centre (10, 6) lands on (-6, 10), the
    // kind 2 centre of the new box. w is needed because m_cx is overwritten before m_cy is set.
    s.m_origin = {-s.m_origin.y, s.m_origin.x};
    const std::int32_t w = s.m_cx;
    s.m_cx = -s.m_cy;
    s.m_cy = w;
    kind = exchangeKind(kind);
}

// The mirror about x = 0.
void mirrorCurveAboutOrigin(CBoxShape& s)
{
    // Negating the width carries the centre to the mirrored side for either kind, so the kind must
    // not change here.
    s.m_origin.x = -s.m_origin.x;
    s.m_cx = -s.m_cx;
}

// The placed box between two corners, normalized: L, R, B, T.
struct Norm {
    std::int32_t l, r, b, t, w, h;
};
// Orders the corners so that l <= r and b <= t. The constrained figures add w and h outward from
// the box and need both non-negative.
Norm normalize(Point32 a, Point32 c)
{
    Rect32 r{a.x, a.y, c.x, c.y};
    NormalizeRectYUp(r);
    return {r.left, r.right, r.bottom, r.top, r.right - r.left, r.top - r.bottom};
}

// The order of the ends selects the part of the ellipse; exchanged, they would name the remaining
// three quarters or the other half.
void drawFigure(DeviceContext& dc, const EllipseFigure& f)
{
    SafeArc(dc, f.rect.left, f.rect.top, f.rect.right, f.rect.bottom, f.from.x, f.from.y, f.to.x, f.to.y);
}

// The band test shared by arcs and half ellipses.
bool inBand(double px, double py, double cx, double cy, double rx, double ry, double scale)
{
    // q is the squared relative distance from the centre, 1 on the ellipse itself. At scale 1 the
    // band is 0.85 to 1.15, at scale 0.5 it is 0.75 to 1.25. The scale must be positive, which
    // both HitTest methods check first. A zero radius makes q infinite or NaN, and the result is
    // false.
    const double v = 0.1 / scale;
    const double q = (px - cx) * (px - cx) / (rx * rx) + (py - cy) * (py - cy) / (ry * ry);
    return 0.95 - v < q && q < 1.05 + v;
}

void arcHandleCorners(const CBoxShape& s, int handle, std::int32_t dx, std::int32_t dy, Point32& a, Point32& e)
{
    const std::int32_t x = s.m_origin.x, y = s.m_origin.y;
    // Handles 1 and 2 move the start and the end. The other two corners each share one coordinate
    // with both points: handle 3, at (x + cx, y), moves the start's y and the end's x, and any
    // further value acts as the corner (x, y + cy).
    switch (handle) {
    case 1:
        a = {x + dx, y + dy};
        e = {x + s.m_cx, y + s.m_cy};
        break;
    case 2:
        a = {x, y};
        e = {x + s.m_cx + dx, y + s.m_cy + dy};
        break;
    case 3:
        a = {x, y + dy};
        e = {x + s.m_cx + dx, y + s.m_cy};
        break;
    default:
        a = {x + dx, y};
        e = {x + s.m_cx, y + s.m_cy + dy};
        break;
    }
}

// The points are the start, a point on the curve in between, and the end, in that order.
void writeArc(int level, std::ostream& out, const Point32 (&pts)[3])
{
    EdifWriteLine(level, "(arc", out);
    for (const Point32& p : pts)
        EdifWriteLine(level + 1, EdifFormat("(pt %d %d)", p.x, p.y), out);
    EdifWriteLine(level, ")", out);
}

} // namespace

// Quarter ellipse

CShapeArc::CShapeArc(const CShapeArc& other) : CBoxShape(other), m_kind(other.m_kind), m_quadrant(other.m_quadrant) {}

void CShapeArc::SetEnds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    SetGeometry(x1, y1, x2 - x1, y2 - y1);
}

// Code 1 is the lower right quarter, 2 the upper left, 3 the upper right and 4 the lower left.
// Kind 1 from (0, 0) to (10, 6) has its centre at (0, 6) and the rectangle {-10, 12, 10, 0}. The
// start is then the bottom of the ellipse and the end its right side, which is already
// counter-clockwise, so the ends keep their order and the code is 1.
bool CShapeArc::Figure(int kind, Point32 s, Point32 e, EllipseFigure& out)
{
    const std::int32_t dx = std::abs(e.x - s.x), dy = std::abs(e.y - s.y);
    Point32 c;
    if (kind == 1)
        c = {s.x, e.y};
    else if (kind == 2)
        c = {e.x, s.y};
    else
        return false;
    out.rect = {c.x - dx, c.y + dy, c.x + dx, c.y - dy};
    bool forward = true;
    if (kind == 1) {
        if (e.y >= s.y)
            out.code = e.x >= s.x ? 1 : 4, forward = e.x >= s.x;
        else
            out.code = e.x > s.x ? 3 : 2, forward = !(e.x > s.x);
    } else {
        if (e.x >= s.x)
            out.code = e.y > s.y ? 2 : 4, forward = !(e.y > s.y);
        else
            out.code = e.y < s.y ? 1 : 3, forward = !(e.y < s.y);
    }
    // Where the way from s to e runs clockwise, the ends change places.
    out.from = forward ? s : e;
    out.to = forward ? e : s;
    return true;
}

// Reading must follow the order of writing. The quadrant is stored too, so a loaded arc has what
// HitTest needs before its next Draw.
void CShapeArc::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    SerializeSize(ar);
    if (ar.isStoring())
        ar << m_kind << m_quadrant;
    else
        ar >> m_kind >> m_quadrant;
}

std::unique_ptr<CDravShape> CShapeArc::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate arc.");
}

void CShapeArc::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, bool keepTools)
{
    Point32 s, e;
    PlaceBox(x0, y0, scale, orientation, s, e);
    EllipseFigure f;
    // The corners are already placed, so the code describes the quarter as shown, orientation
    // included. If the kind names no centre, nothing is drawn and m_quadrant keeps its former
    // value.
    if (!Figure(KindAtOrientation(m_kind, orientation), s, e, f))
        return;
    m_quadrant = f.code;
    DrawWithTools(dc, scale, false, keepTools, [&] { drawFigure(dc, f); });
}

void CShapeArc::HandleDragCorners(int handle, std::int32_t dx, std::int32_t dy, Point32& s, Point32& e) const
{
    arcHandleCorners(*this, handle, dx, dy, s, e);
}

void CShapeArc::DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int orientation)
{
    // The code is not recorded, so a drag leaves m_quadrant as the last Draw set it.
    EllipseFigure f;
    if (Figure(KindAtOrientation(m_kind, orientation), a, b, f))
        drawFigure(dc, f);
}

// Rebuilds the quarter drawn last inside a new box. Working from m_quadrant and a normalized box
// keeps the same quarter even if far crosses to another side of anchor. Quadrant 1 in the box (0,
// 0) to (10, 6) gives the rectangle {-10, 12, 10, 0} with the ends (0, 0) and (10, 6).
void CShapeArc::DrawConstrainedFigure(DeviceContext& dc, Point32 anchor, Point32 far)
{
    const Norm n = normalize(anchor, far);
    EllipseFigure f;
    switch (m_quadrant) {
    case 1: f = {{n.l - n.w, n.t + n.h, n.r, n.b}, {n.l, n.b}, {n.r, n.t}, 1}; break;
    case 2: f = {{n.l, n.t, n.r + n.w, n.b - n.h}, {n.r, n.t}, {n.l, n.b}, 2}; break;
    case 3: f = {{n.l - n.w, n.t, n.r, n.b - n.h}, {n.r, n.b}, {n.l, n.t}, 3}; break;
    case 4: f = {{n.l, n.t + n.h, n.r + n.w, n.b}, {n.l, n.t}, {n.r, n.b}, 4}; break;
    default: return;
    }
    drawFigure(dc, f);
}

bool CShapeArc::HitTest(std::int32_t px, std::int32_t py, double scale) const
{
    if (scale <= 0 || m_quadrant < 1 || m_quadrant > 4)
        return false;
    // The band test below covers a whole ellipse; this box cuts it down to the quarter.
    if (!PtInRectEx(GetBoundingRect(), px, py))
        return false;
    const double cx = m_kind == 1 ? m_origin.x : static_cast<double>(m_origin.x) + m_cx;
    const double cy = m_kind == 1 ? static_cast<double>(m_origin.y) + m_cy : m_origin.y;
    // The sizes may be negative here, as inBand squares the radii.
    return inBand(px, py, cx, cy, m_cx, m_cy, scale);
}

void CShapeArc::SwapGeometry(CDravShape& other)
{
    auto* o = dynamic_cast<CShapeArc*>(&other);
    if (!o)
        return;
    // The kind travels with the box because it says which corner is the centre. A shape of another
    // type leaves both unchanged.
    SwapBox(*o);
    std::swap(m_kind, o->m_kind);
    std::swap(m_quadrant, o->m_quadrant);
}

void CShapeArc::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    CBoxShape::Rotate90About(cx, cy);
    m_kind = exchangeKind(m_kind);
}

std::size_t CShapeArc::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    PutTransferHeader(*out, kTransferArc);
    AppendLE32(*out, m_cx);
    AppendLE32(*out, m_cy);
    AppendLE32(*out, m_kind);
    // Three 4-byte fields after a 16-byte header. The count is a constant and has to change along
    // with the fields.
    return 28;
}

void CShapeArc::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    invalidateCurve(*this, view, dc);
}

bool CShapeArc::IsEqual(const CDravShape& other) const
{
    // The boxes alone decide; kind, quadrant and pen width are not compared.
    return GetBoundingRect() == other.GetBoundingRect();
}

void CShapeArc::RotateAboutOrigin()
{
    turnCurveAboutOrigin(*this, m_kind);
}

void CShapeArc::FlipAboutOrigin()
{
    mirrorCurveAboutOrigin(*this);
}

void CShapeArc::WriteEdif(int level, std::ostream& out, bool) const
{
    WritePenWidthOverride(level, out);
    const std::int32_t x = m_origin.x, y = m_origin.y;
    // The middle lies at 45 degrees on the ellipse. Kind 1 with size (1000, 1000) gives (x + 707,
    // y + 292).
    const Point32 middle =
        m_kind == 1 ? Point32{x + trunc7(m_cx), y + trunc3(m_cy)} : Point32{x + trunc3(m_cx), y + trunc7(m_cy)};
    EdifWriteLine(level, "(openShape", out);
    EdifWriteLine(level + 1, "(curve", out);
    writeArc(level + 2, out, {{x, y}, middle, {x + m_cx, y + m_cy}});
    EdifWriteLine(level + 1, ")", out);
    EdifWriteLine(level, ")", out);
}

// Half ellipse

CShapeHalfEllipse::CShapeHalfEllipse(const CShapeHalfEllipse& other)
    : CBoxShape(other), m_kind(other.m_kind), m_bulge(other.m_bulge)
{
}

std::unique_ptr<CShapeHalfEllipse> CShapeHalfEllipse::FromOldRecord(OldRecordCursor& cursor)
{
    if (!cursor.Has(26))
        return nullptr;
    const std::int32_t x1 = cursor.Int16At(1), y1 = cursor.Int16At(3);
    const std::int32_t x2 = cursor.Int16At(5), y2 = cursor.Int16At(7);
    const std::int32_t X1 = OldToX(x1), Y1 = OldToY(y1), X2 = OldToX(x2), Y2 = OldToY(y2);
    auto shape = std::make_unique<CShapeHalfEllipse>();
    // The case is chosen on the raw record values, the sizes come from the converted ones. Two
    // identical points end up here with a size of zero.
    if (x1 == x2) {
        shape->m_kind = 1;
        shape->m_origin = {X1, Y1};
        shape->m_cy = Y2 - Y1;
        // A depth of half the chord makes a half circle, and the raw order of y1 and y2 picks its
        // side. Y2 - Y1 = -41 with y1 < y2 gives a width of 20.
        shape->m_cx = y1 < y2 ? std::abs(shape->m_cy) / 2 : -(std::abs(shape->m_cy) / 2);
    } else if (y1 == y2) {
        shape->m_kind = 2;
        shape->m_origin = {X1, Y1};
        shape->m_cx = X2 - X1;
        shape->m_cy = x1 < x2 ? std::abs(shape->m_cx) / 2 : -(std::abs(shape->m_cx) / 2);
    } else {
        // A slanted pair becomes a horizontal chord at mid height, as long as the larger of the
        // two distances. 2 * (d / 2) makes the length even, so both ends are equally far from the
        // middle: X1 + X2 = 30 and d = 41 give a chord from -5 to 35.
        shape->m_kind = 2;
        const std::int32_t m = (Y1 + Y2) / 2;
        const std::int32_t d = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
        shape->m_origin.y = m;
        if (x1 >= x2 && y1 >= y2) {
            shape->m_cx = -2 * (d / 2);
            shape->m_origin.x = (X1 + X2) / 2 + d / 2;
            shape->m_cy = Y1 - m;
        } else if (x1 < x2 && y1 < y2) {
            shape->m_cx = 2 * (d / 2);
            shape->m_origin.x = (X1 + X2) / 2 - d / 2;
            shape->m_cy = -(d / 2);
        } else {
            shape->m_cx = -2 * (d / 2);
            shape->m_origin.x = (X1 + X2) / 2 + d / 2;
            shape->m_cy = Y2 - m;
        }
    }
    // Reached after the fields have been read; a null return leaves the cursor where it was.
    cursor.Advance(26);
    return shape;
}

void CShapeHalfEllipse::SetEnds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    SetGeometry(x1, y1, x2 - x1, y2 - y1);
}

// Codes 1 to 4 bulge up, down, left and right. Kind 1 with v = (0, 0) and w = (5, 10) has its
// chord on x = 0 and the rectangle {-5, 10, 5, 0}; w lies to the right, so the code is 4 and the
// curve runs from (0, 0) to (0, 10). Any kind but 1 counts as horizontal, so there is a figure for
// every kind.
EllipseFigure CShapeHalfEllipse::Figure(int kind, Point32 v, Point32 w)
{
    EllipseFigure f;
    if (kind == 1) {
        const std::int32_t u = std::abs(w.x - v.x);
        const std::int32_t top = std::max(v.y, w.y), bottom = std::min(v.y, w.y);
        f.rect = {v.x - u, top, v.x + u, bottom};
        const Point32 upper{v.x, top}, lower{v.x, bottom};
        if (w.x < v.x) {
            f.code = 3;
            f.from = upper;
            f.to = lower;
        } else {
            f.code = 4;
            f.from = lower;
            f.to = upper;
        }
    } else {
        const std::int32_t u = std::abs(w.y - v.y);
        const std::int32_t left = std::min(v.x, w.x), right = std::max(v.x, w.x);
        f.rect = {left, v.y + u, right, v.y - u};
        const Point32 l{left, v.y}, r{right, v.y};
        if (w.y < v.y) {
            f.code = 2;
            f.from = l;
            f.to = r;
        } else {
            f.code = 1;
            f.from = r;
            f.to = l;
        }
    }
    return f;
}

void CShapeHalfEllipse::serialize(platform::Archive& ar)
{
    // The kind precedes the size here, unlike in CShapeArc, and that order has to stay for stored
    // shapes to load.
    CDravShape::serialize(ar);
    if (ar.isStoring())
        ar << m_kind << m_cx << m_cy << m_quarterTurns << m_bulge;
    else {
        ar >> m_kind >> m_cx >> m_cy >> m_quarterTurns >> m_bulge;
        CheckStoredCoordinates({m_cx, m_cy});
    }
}

std::unique_ptr<CDravShape> CShapeHalfEllipse::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate 1/2 ellipse.");
}

void CShapeHalfEllipse::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                             bool keepTools)
{
    Point32 v, w;
    PlaceBox(x0, y0, scale, orientation, v, w);
    const EllipseFigure f = Figure(KindAtOrientation(m_kind, orientation), v, w);
    m_bulge = f.code;
    DrawWithTools(dc, scale, false, keepTools, [&] { drawFigure(dc, f); });
}

void CShapeHalfEllipse::HandleDragCorners(int handle, std::int32_t dx, std::int32_t dy, Point32& s, Point32& e) const
{
    arcHandleCorners(*this, handle, dx, dy, s, e);
}

void CShapeHalfEllipse::DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int orientation)
{
    drawFigure(dc, Figure(KindAtOrientation(m_kind, orientation), a, b));
}

void CShapeHalfEllipse::DrawConstrainedFigure(DeviceContext& dc, Point32 anchor, Point32 far)
{
    const Norm n = normalize(anchor, far);
    EllipseFigure f;
    // The rectangle extends one box depth beyond the chord. Code 1 in the box (0, 0) to (10, 5)
    // gives {0, 5, 10, -5} with the ends (10, 0) and (0, 0).
    switch (m_bulge) {
    case 1: f = {{n.l, n.t, n.r, n.b - n.h}, {n.r, n.b}, {n.l, n.b}, 1}; break;
    case 2: f = {{n.l, n.t + n.h, n.r, n.b}, {n.l, n.t}, {n.r, n.t}, 2}; break;
    case 3: f = {{n.l, n.t, n.r + n.w, n.b}, {n.r, n.t}, {n.r, n.b}, 3}; break;
    case 4: f = {{n.l - n.w, n.t, n.r, n.b}, {n.l, n.b}, {n.l, n.t}, 4}; break;
    default: return;
    }
    drawFigure(dc, f);
}

bool CShapeHalfEllipse::HitTest(std::int32_t px, std::int32_t py, double scale) const
{
    if (scale <= 0 || m_bulge < 1 || m_bulge > 4)
        return false;
    // The box grows by 100 / scale on each side, 50 at scale 2, because the band reaches outside
    // the curve.
    const std::int32_t t = TruncToInt(100 / scale);
    const Rect32 r = GetBoundingRect();
    if (!PtInRectEx({r.left - t, r.top + t, r.right + t, r.bottom - t}, px, py))
        return false;
    const std::int32_t hx = m_cx / 2, hy = m_cy / 2;
    // Codes 3 and 4 have a vertical chord: its midpoint is the centre, the full width one radius
    // and half the height the other.
    if (m_bulge == 3 || m_bulge == 4)
        return inBand(px, py, m_origin.x, static_cast<double>(m_origin.y) + hy, std::abs(m_cx), std::abs(hy), scale);
    return inBand(px, py, static_cast<double>(m_origin.x) + hx, m_origin.y, std::abs(hx), std::abs(m_cy), scale);
}

void CShapeHalfEllipse::SwapGeometry(CDravShape& other)
{
    auto* o = dynamic_cast<CShapeHalfEllipse*>(&other);
    if (!o)
        return;
    SwapBox(*o);
    std::swap(m_kind, o->m_kind);
    std::swap(m_bulge, o->m_bulge);
}

void CShapeHalfEllipse::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    CBoxShape::Rotate90About(cx, cy);
    m_kind = exchangeKind(m_kind);
    // Widened first, because a count of INT32_MAX would overflow on the + 1.
    m_quarterTurns = static_cast<std::int32_t>((static_cast<std::int64_t>(m_quarterTurns) + 1) % 4);
}

std::size_t CShapeHalfEllipse::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    PutTransferHeader(*out, kTransferHalfEllipse);
    AppendLE32(*out, m_cx);
    AppendLE32(*out, m_cy);
    AppendLE32(*out, m_quarterTurns);
    AppendLE32(*out, m_kind);
    return 32;
}

void CShapeHalfEllipse::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    invalidateCurve(*this, view, dc);
}

bool CShapeHalfEllipse::IsEqual(const CDravShape& other) const
{
    return GetBoundingRect() == other.GetBoundingRect();
}

void CShapeHalfEllipse::RotateAboutOrigin()
{
    turnCurveAboutOrigin(*this, m_kind);
}

void CShapeHalfEllipse::FlipAboutOrigin()
{
    mirrorCurveAboutOrigin(*this);
}

void CShapeHalfEllipse::WriteEdif(int level, std::ostream& out, bool) const
{
    WritePenWidthOverride(level, out);
    const std::int32_t x = m_origin.x, y = m_origin.y, cx = m_cx, cy = m_cy;
    EdifWriteLine(level, "(openShape", out);
    EdifWriteLine(level + 1, "(curve", out);
    if (m_kind == 1) {
        // Two quarters meet at the apex (x + cx, y + h). Size (50, 100) gives the offsets (0, 0),
        // (35, 15), (50, 50) and then (50, 50), (35, 85), (0, 100). Ending at 2 * h keeps the
        // quarters equal, so a height of 41 ends at y + 40.
        const std::int32_t h = cy / 2;
        writeArc(level + 2, out, {{x, y}, {x + trunc7(cx), y + h - trunc7(h)}, {x + cx, y + h}});
        writeArc(level + 2, out, {{x + cx, y + h}, {x + trunc7(cx), y + h + trunc7(h)}, {x, y + 2 * h}});
    } else {
        const std::int32_t h = cx / 2;
        writeArc(level + 2, out, {{x, y}, {x + h - trunc7(h), y + trunc7(cy)}, {x + h, y + cy}});
        writeArc(level + 2, out, {{x + h, y + cy}, {x + h + trunc7(h), y + trunc7(cy)}, {x + 2 * h, y}});
    }
    EdifWriteLine(level + 1, ")", out);
    EdifWriteLine(level, ")", out);
}

} // namespace symbols
