/*
 * Keeps a box as an origin corner plus signed width and height, and provides the placing,
 * dragging, flipping, turning and storing that box-like shapes build on. Handle 1 is the origin, 2
 * the opposite corner, 3 the corner at the far x and 4 the one at the far y. Drag draws outlines
 * while the mouse moves and changes the geometry when called with commit. Constrained drags pass
 * their size from the last outline to the commit through m_constrainedSize and
 * m_constrainedActive.
 */
#include "symbols/shape_box.h"

#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace symbols {

int OppositeBoxHandle(int handle)
{
    switch (handle) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    default: return 0;
    }
}

Rect32 CBoxShape::GetBoundingRect() const
{
    // Extents may be negative, so the edges are sorted. The order is left, top, right, bottom with
    // the larger y as top: origin (2500, -2500) with size 1000 x -500 gives 2500, -2500, 3500,
    // -3000.
    const std::int32_t x2 = m_origin.x + m_cx, y2 = m_origin.y + m_cy;
    return {std::min(m_origin.x, x2), std::max(m_origin.y, y2), std::max(m_origin.x, x2), std::min(m_origin.y, y2)};
}

void CBoxShape::SetGeometry(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy)
{
    m_origin = {x, y};
    m_cx = cx;
    m_cy = cy;
}

// Normalises the box: the origin becomes the corner with the smallest x and y and the extents are
// not negative, whichever way the corners were given.
void CBoxShape::SetBoxFromCorners(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    m_origin = {std::min(x1, x2), std::min(y1, y2)};
    m_cx = std::abs(x2 - x1);
    m_cy = std::abs(y2 - y1);
}

void CBoxShape::PlaceBox(std::int32_t x0, std::int32_t y0, double scale, int orientation, Point32& a, Point32& b) const
{
    a = PlacePoint(x0, y0, scale, orientation, m_origin.x, m_origin.y);
    // Measured from the placed a, so a has to be computed first.
    b = PlaceOffset(a, scale, orientation, m_cx, m_cy);
}

void CBoxShape::PlaceBoxMoved(std::int32_t x0, std::int32_t y0, double scale, int orientation, std::int32_t ox,
                              std::int32_t oy, Point32& a, Point32& b) const
{
    a = PlaceMoved(x0, y0, scale, orientation, m_origin.x, m_origin.y, ox, oy);
    b = PlaceOffset(a, scale, orientation, m_cx, m_cy);
}

Point32 CBoxShape::GetHandlePoint(int handle) const
{
    switch (handle) {
    case 1: return m_origin;
    case 2: return {m_origin.x + m_cx, m_origin.y + m_cy};
    case 3: return {m_origin.x + m_cx, m_origin.y};
    case 4: return {m_origin.x, m_origin.y + m_cy};
    default: return {};
    }
}

void CBoxShape::DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0)
{
    if (!m_selected)
        return;
    // Handles that would crowd together on screen are left out, so a box that is narrow at this
    // scale shows just 1 and 4. Sizes are compared after scaling, by absolute value.
    const bool wide = std::abs(TruncToInt(scale * m_cx)) > kHandleHalf;
    const bool tall = std::abs(TruncToInt(scale * m_cy)) > kHandleHalf;
    std::vector<Point32> placed;
    auto add = [&](int h) {
        const Point32 p = GetHandlePoint(h);
        placed.push_back(PlainPlace(x0, y0, scale, p.x, p.y));
    };
    add(1);
    if (wide)
        add(3);
    if (tall)
        add(4);
    if (wide && tall)
        add(2);
    DrawHandleSquares(dc, placed);
}

int CBoxShape::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    return HitHandleList({GetHandlePoint(1), GetHandlePoint(2), GetHandlePoint(3), GetHandlePoint(4)}, x, y, scale);
}

bool CBoxShape::IsInRect(const Rect32& rect) const
{
    // Two opposite corners suffice, because the sides of the box are parallel to the axes.
    return PtInRectEx(rect, m_origin.x, m_origin.y) && PtInRectEx(rect, m_origin.x + m_cx, m_origin.y + m_cy);
}

// Gives the corner that stays put in s and the dragged one in e. For a 10 x 4 box at (0, 0),
// moving handle 3 by (2, 1) gives s (0, 4) and e (12, 1). CommitBoxDrag must arrive at the same
// box.
void CBoxShape::HandleDragCorners(int handle, std::int32_t dx, std::int32_t dy, Point32& s, Point32& e) const
{
    const std::int32_t x = m_origin.x, y = m_origin.y;
    switch (handle) {
    case 1:
        s = {x + m_cx, y + m_cy};
        e = {x + dx, y + dy};
        break;
    case 2:
        s = {x, y};
        e = {x + m_cx + dx, y + m_cy + dy};
        break;
    case 3:
        s = {x, y + m_cy};
        e = {x + m_cx + dx, y + dy};
        break;
    default:
        s = {x + m_cx, y};
        e = {x + dx, y + m_cy + dy};
        break;
    }
}

void CBoxShape::DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int)
{
    SafeRectangle(dc, a.x, a.y, b.x, b.y);
}

void CBoxShape::DrawConstrainedFigure(DeviceContext& dc, Point32 anchor, Point32 far)
{
    SafeRectangle(dc, anchor.x, anchor.y, far.x, far.y);
}

// Where the dragged corner shares a coordinate with the origin, the origin moves and the extent
// shrinks by the same amount, so the opposite corner stays fixed. Handle 3 moved by (2, 1) turns a
// 10 x 4 box at (0, 0) into 12 x 3 at (0, 1). Dragging past the fixed corner makes an extent
// negative.
void CBoxShape::CommitBoxDrag(int handle, std::int32_t dx, std::int32_t dy)
{
    switch (handle) {
    case 0:
        m_origin.x += dx;
        m_origin.y += dy;
        break;
    case 1:
        m_origin.x += dx;
        m_origin.y += dy;
        m_cx -= dx;
        m_cy -= dy;
        break;
    case 2:
        m_cx += dx;
        m_cy += dy;
        break;
    case 3:
        m_origin.y += dy;
        m_cx += dx;
        m_cy -= dy;
        break;
    case 4:
        m_origin.x += dx;
        m_cx -= dx;
        m_cy += dy;
        break;
    default: return;
    }
}

void CBoxShape::Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                     std::int32_t dx, std::int32_t dy, int handle, bool first, bool commit)
{
    if (handle < 0 || handle > 4)
        return;
    // Tested before the commit branch, because a constrained drag commits the size of its last
    // outline rather than dx and dy. Handle 0 moves the whole box and cannot be constrained.
    if (handle != 0 && ShiftConstrains(handle) && IsShiftKeyDown(dc)) {
        DragConstrained(dc, scale, x0, y0, dx, dy, handle, first, commit);
        return;
    }
    if (commit) {
        CommitBoxDrag(handle, dx, dy);
        m_dragOffset = {};
        // A plain move leaves the size alone, so AfterResize is skipped for it.
        if (handle != 0)
            AfterResize();
        return;
    }
    // The hollow brush keeps the outline from filling the box interior; the previous brush is put
    // back at the end.
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    RunDragProtocol(
        dx, dy, first,
        [&](std::int32_t ox, std::int32_t oy) {
            Point32 a, b;
            // A move is shown in the given orientation, whereas a resize is drawn through
            // PlainPlace, which takes none.
            if (handle == 0) {
                PlaceBoxMoved(x0, y0, scale, orientation, ox, oy, a, b);
                DrawDragFigure(dc, a, b, orientation);
            } else {
                HandleDragCorners(handle, ox, oy, a, b);
                DrawDragFigure(dc, PlainPlace(x0, y0, scale, a.x, a.y), PlainPlace(x0, y0, scale, b.x, b.y), 0);
            }
        },
        OutlineAtZero());
    dc.selectBrush(oldBrush);
}

// Resizes with the proportions kept, about the corner opposite the handle. A commit ignores dx and
// dy and does nothing unless an outline has been drawn before.
void CBoxShape::DragConstrained(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                                std::int32_t dy, int handle, bool first, bool commit)
{
    if (handle < 1 || handle > 4)
        return;
    const Point32 anchor = GetHandlePoint(OppositeBoxHandle(handle));
    const Point32 moving = GetHandlePoint(handle);
    const std::int32_t u = moving.x - anchor.x, v = moving.y - anchor.y;
    if (commit) {
        if (!m_constrainedActive)
            return;
        const Point32 w = m_constrainedSize;
        // The stored size runs from the fixed corner to the dragged one. Where the origin lies on
        // the dragged side it is moved and the sign turned: for handle 3 of a 100 x 50 box at (0,
        // 0), a size of (120, -60) from (0, 50) gives origin y -10 and extents 120 x 60.
        switch (handle) {
        case 1:
            m_origin = {anchor.x + w.x, anchor.y + w.y};
            m_cx = -w.x;
            m_cy = -w.y;
            break;
        case 2:
            m_cx = w.x;
            m_cy = w.y;
            break;
        case 3:
            m_origin.y = anchor.y + w.y;
            m_cx = w.x;
            m_cy = -w.y;
            break;
        default:
            m_origin.x = anchor.x + w.x;
            m_cx = -w.x;
            m_cy = w.y;
            break;
        }
        m_constrainedActive = false;
        m_dragOffset = {};
        AfterResize();
        return;
    }
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    auto outline = [&](Point32 size) {
        DrawConstrainedFigure(dc, PlainPlace(x0, y0, scale, anchor.x, anchor.y),
                              PlainPlace(x0, y0, scale, anchor.x + size.x, anchor.y + size.y));
    };
    // Repeats the previous outline before drawing the new one, which cancels it in an inverting
    // drawing mode. A first call has nothing to repeat.
    if (!first && m_constrainedActive)
        outline(m_constrainedSize);
    // A box that has no extent on the leading axis keeps its size.
    double f = 1.0;
    // The longer side sets the factor and movement along the other axis is ignored. With u 100, v
    // 50 and dx 20 the factor is 1.2 and the size (120, 60). When this test holds, v cannot be 0.
    if (std::abs(u) < std::abs(v))
        f = (static_cast<double>(dy) + v) / v;
    else if (u != 0)
        f = (static_cast<double>(dx) + u) / u;
    m_constrainedSize = {TruncToInt(f * u), TruncToInt(f * v)};
    m_constrainedActive = true;
    outline(m_constrainedSize);
    dc.selectBrush(oldBrush);
}

// Mirrors the origin and negates the width, so the origin remains the same corner of the figure.
// Origin x 10 with width 30, flipped about 20, gives 30 and -30, covering 0 to 30.
void CBoxShape::FlipHorizontal(std::int32_t cx, std::int32_t)
{
    m_origin.x = 2 * cx - m_origin.x;
    m_cx = -m_cx;
}

void CBoxShape::FlipVertical(std::int32_t, std::int32_t cy)
{
    m_origin.y = 2 * cy - m_origin.y;
    m_cy = -m_cy;
}

void CBoxShape::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    m_origin = RotateQuarterAbout(m_origin, cx, cy);
    const std::int32_t w = m_cx;
    // The width is saved first because this line overwrites it; the size vector (w, h) becomes (h,
    // -w).
    m_cx = m_cy;
    m_cy = -w;
}

void CBoxShape::Scale(double factor)
{
    // A factor of 0 is ignored, as it would collapse the box for good. Otherwise the origin stays
    // and the box grows or shrinks from it.
    if (factor == 0)
        return;
    m_cx = TruncToInt(factor * m_cx);
    m_cy = TruncToInt(factor * m_cy);
}

// Expects x and y in scaled units, as they are compared with scaled corners. A corner matches when
// both distances are below 100; if several do, the order 4, 3, 2, 1 decides.
Point32 CBoxShape::SnapPoint(std::int32_t x, std::int32_t y, double scale) const
{
    const Point32 c1{TruncToInt(scale * m_origin.x), TruncToInt(scale * m_origin.y)};
    const std::int32_t w = TruncToInt(scale * m_cx), h = TruncToInt(scale * m_cy);
    const Point32 c3{c1.x + w, c1.y}, c4{c1.x, c1.y + h}, c2{c1.x + w, c1.y + h};
    auto near = [&](const Point32& c) { return std::abs(x - c.x) < 100 && std::abs(y - c.y) < 100; };
    for (const Point32& c : {c4, c3, c2, c1})
        if (near(c))
            return c;
    return {};
}

void CBoxShape::RotateAboutOrigin()
{
    const Point32 o = m_origin;
    // Turns points by (x, y) to (-y, x) about (0, 0) and takes the turned corner 3 as the new
    // origin. Origin (10, 20) with size 30 x 5 becomes (-20, 40) with -5 x -30.
    m_origin = {-o.y, o.x + m_cx};
    const std::int32_t w = m_cx;
    m_cx = -m_cy;
    m_cy = -w;
}

void CBoxShape::FlipAboutOrigin()
{
    // Mirrors about x = 0 without changing the sign of the width, so the far edge becomes the
    // origin: x 10 with width 30 gives -40, covering -40 to -10.
    m_origin.x = -(m_origin.x + m_cx);
}

bool CBoxShape::IsDegenerate() const
{
    // Both extents must be small, so a long thin box of 0 x 11 is not degenerate.
    return m_cx >= -10 && m_cx <= 10 && m_cy >= -10 && m_cy <= 10;
}

void CBoxShape::SwapBox(CBoxShape& other)
{
    std::swap(m_origin, other.m_origin);
    std::swap(m_penWidth, other.m_penWidth);
    std::swap(m_selected, other.m_selected);
    std::swap(m_cx, other.m_cx);
    std::swap(m_cy, other.m_cy);
}

void CBoxShape::SerializeSize(platform::Archive& ar)
{
    if (ar.isStoring())
        ar << m_cx << m_cy;
    else {
        ar >> m_cx >> m_cy;
        // Values are checked on loading, after both have been read, before other methods calculate
        // with them.
        CheckStoredCoordinates({m_cx, m_cy});
    }
}

void CBoxShape::SwapFilledBox(CBoxShape& other)
{
    SwapBox(other);
    std::swap(m_fill, other.m_fill);
}

void CBoxShape::SerializeSizeAndFill(platform::Archive& ar)
{
    // Size first, then fill; loading and storing share this order, so it is part of the format.
    SerializeSize(ar);
    platform::serializeValue(ar, m_fill);
}

std::size_t CBoxShape::WriteFilledBoxRecord(std::vector<std::uint8_t>& out, std::int32_t kind) const
{
    PutTransferHeader(out, kind);
    AppendLE32(out, m_cx);
    AppendLE32(out, m_cy);
    AppendLE32(out, m_fill);
    // Counts the three 4-byte values above plus the transfer header, which therefore has to be 16
    // bytes long.
    return 28;
}

bool CBoxShape::SameFilledBox(const CBoxShape& other) const
{
    return m_origin == other.m_origin && m_cx == other.m_cx && m_cy == other.m_cy && m_fill == other.m_fill;
}

} // namespace symbols
