/*
 * Keeps the geometry of shapes made of points: placing, dragging, hit tests, flips, turns and
 * scaling. Positions are m_origin plus the offsets in m_vertices, so moving a whole shape changes
 * the origin alone and reshaping changes offsets. A drag previews through the outline methods of
 * the derived class and changes the geometry only on commit. The Shift drag carries its state from
 * call to call in m_scaleDrag, so a preview has to come before its commit.
 */
#include "symbols/shape_vertices.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace symbols {

std::vector<Point32> CVertexShape::AbsoluteVertices() const
{
    std::vector<Point32> out;
    out.reserve(m_vertices.size());
    for (const Point32& v : m_vertices)
        out.push_back({m_origin.x + v.x, m_origin.y + v.y});
    return out;
}

// Starts with m_origin whatever vertex 0 holds, and gives the origin alone for a shape without
// vertices, so the result is never empty.
std::vector<Point32> CVertexShape::OutlinePoints() const
{
    std::vector<Point32> out = AbsoluteVertices();
    if (out.empty())
        out.push_back(m_origin);
    else
        out.front() = m_origin;
    return out;
}

// The offset ox, oy enters only through the placed origin, to which the other points are added, so
// the outline moves as one piece. The offset of vertex 0 is not read.
std::vector<Point32> CVertexShape::PlaceVertices(std::int32_t x0, std::int32_t y0, double scale, int orientation,
                                                 std::int32_t ox, std::int32_t oy) const
{
    std::vector<Point32> out;
    out.reserve(m_vertices.size());
    const Point32 p0 = PlaceMoved(x0, y0, scale, orientation, m_origin.x, m_origin.y, ox, oy);
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        out.push_back(i == 0 ? p0 : PlaceOffset(p0, scale, orientation, m_vertices[i].x, m_vertices[i].y));
    return out;
}

// The assignment happens only after PlaceVertices has finished, so placed keeps its old content
// when memory runs out.
bool CVertexShape::PlaceForDrawing(std::int32_t x0, std::int32_t y0, double scale, int orientation,
                                   std::vector<Point32>& placed) const
{
    try {
        placed = PlaceVertices(x0, y0, scale, orientation);
    } catch (const std::bad_alloc&) {
        ShowShapeMessage(DrawMemoryMessage());
        return false;
    }
    return true;
}

void CVertexShape::SwapVertices(CVertexShape& other)
{
    std::swap(m_selected, other.m_selected);
    std::swap(m_origin, other.m_origin);
    std::swap(m_penWidth, other.m_penWidth);
    std::swap(m_vertices, other.m_vertices);
}

void CVertexShape::AppendVertexRecord(std::vector<std::uint8_t>& out) const
{
    for (const Point32& v : m_vertices) {
        AppendLE32(out, v.x);
        AppendLE32(out, v.y);
    }
}

Rect32 CVertexShape::GetBoundingRect() const
{
    std::vector<Point32> pts = AbsoluteVertices();
    // The origin keeps the point list from being empty when there are no vertices.
    pts.push_back(m_origin);
    return BoundsOf(pts.data(), pts.size());
}

void CVertexShape::DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0)
{
    if (!m_selected || scale <= 0)
        return;
    // Half a handle in shape units: at scale 0.5 it is twice kHandleHalf. The scale test above
    // also keeps this from dividing by zero.
    const std::int32_t t = TruncToInt(kHandleHalf / scale);
    const std::vector<Point32> abs = AbsoluteVertices();
    std::vector<Point32> placed;
    for (std::size_t i = 0; i < abs.size(); ++i) {
        bool close = false;
        // Compares with every earlier vertex, also with those that got no square: vertices at x =
        // 0, t and 2t on one horizontal line yield a single handle.
        for (std::size_t j = 0; j < i && !close; ++j)
            close = std::abs(abs[i].x - abs[j].x) <= t && std::abs(abs[i].y - abs[j].y) <= t;
        if (!close)
            placed.push_back(PlainPlace(x0, y0, scale, abs[i].x, abs[i].y));
    }
    DrawHandleSquares(dc, placed);
}

int CVertexShape::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    return HitHandleList(AbsoluteVertices(), x, y, scale);
}

Point32 CVertexShape::GetHandlePoint(int handle) const
{
    if (handle < 1 || static_cast<std::size_t>(handle) > m_vertices.size())
        return {};
    const Point32& v = m_vertices[static_cast<std::size_t>(handle) - 1];
    return {m_origin.x + v.x, m_origin.y + v.y};
}

bool CVertexShape::IsInRect(const Rect32& rect) const
{
    if (!PtInRectEx(rect, m_origin.x, m_origin.y))
        return false;
    for (const Point32& p : AbsoluteVertices())
        if (!PtInRectEx(rect, p.x, p.y))
            return false;
    return true;
}

// Handle 0 or less moves the shape through its origin, and a handle past the last vertex changes
// nothing.
void CVertexShape::CommitVertexDrag(int handle, std::int32_t dx, std::int32_t dy)
{
    if (handle <= 0) {
        m_origin.x += dx;
        m_origin.y += dy;
    } else if (handle == 1) {
        m_origin.x += dx;
        m_origin.y += dy;
        // The origin moved with vertex 0, so the other offsets give back the same distance to stay
        // in place: origin x 100 with offset 50, dragged by 10, becomes 110 and 40, still 150.
        for (std::size_t i = 1; i < m_vertices.size(); ++i) {
            m_vertices[i].x -= dx;
            m_vertices[i].y -= dy;
        }
    } else if (static_cast<std::size_t>(handle) <= m_vertices.size()) {
        m_vertices[static_cast<std::size_t>(handle) - 1].x += dx;
        m_vertices[static_cast<std::size_t>(handle) - 1].y += dy;
    }
}

void CVertexShape::Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                        std::int32_t dx, std::int32_t dy, int handle, bool first, bool commit)
{
    if (handle > 0 && static_cast<std::size_t>(handle) > m_vertices.size())
        return;
    if (handle > 0 && IsShiftKeyDown(dc)) {
        DragConstrained(dc, scale, x0, y0, dx, dy, handle, first, commit);
        return;
    }
    if (commit) {
        CommitVertexDrag(handle, dx, dy);
        m_dragOffset = {};
        return;
    }
    try {
        RunDragProtocol(dx, dy, first, [&](std::int32_t ox, std::int32_t oy) {
            if (handle <= 0) {
                DrawMoveOutline(dc, PlaceVertices(x0, y0, scale, orientation, ox, oy));
            } else {
                const std::size_t i = static_cast<std::size_t>(handle) - 1;
                const Point32 moved{m_origin.x + m_vertices[i].x + ox, m_origin.y + m_vertices[i].y + oy};
                DrawVertexOutline(dc, scale, x0, y0, i, moved);
            }
        });
    } catch (const std::bad_alloc&) {
        ShowShapeMessage(DrawMemoryMessage());
    }
}

void CVertexShape::DragConstrained(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                                   std::int32_t dy, int handle, bool first, bool commit)
{
    if (dx == 0 && dy == 0)
        return;
    if (handle < 1 || static_cast<std::size_t>(handle) > m_vertices.size())
        return;
    const std::size_t k = static_cast<std::size_t>(handle) - 1;
    ScaleDrag& s = m_scaleDrag;
    // The commit takes over the last previewed outline and does not scale by dx, dy again. Without
    // a preview, or with a different vertex count, it changes nothing.
    if (commit) {
        if (!s.active || s.outline.size() != m_vertices.size())
            return;
        std::vector<Point32> abs;
        for (const Point32& o : s.outline)
            abs.push_back({s.anchor.x + o.x, s.anchor.y + o.y});
        if (abs.empty())
            return;
        // The first point becomes the origin and the rest are measured from it, which brings
        // vertex 0 back to (0, 0).
        m_origin = abs.front();
        for (std::size_t i = 0; i < abs.size(); ++i)
            m_vertices[i] = {abs[i].x - m_origin.x, abs[i].y - m_origin.y};
        s = ScaleDrag{};
        m_dragOffset = {};
        return;
    }
    try {
        auto place = [&](const std::vector<Point32>& outline) {
            std::vector<Point32> placed;
            placed.reserve(outline.size());
            for (const Point32& o : outline)
                placed.push_back(PlainPlace(x0, y0, scale, s.anchor.x + o.x, s.anchor.y + o.y));
            return placed;
        };
        if (first || !s.active) {
            const std::vector<Point32> abs = AbsoluteVertices();
            s = ScaleDrag{};
            // The larger movement picks the axis, y on a tie, and the choice holds for the rest of
            // the drag.
            s.axisX = std::abs(dy) < std::abs(dx);
            // The anchor is the vertex farthest from the dragged one along that axis. Starting at
            // -1 admits the first vertex even at distance 0, a tie keeps the earlier vertex, and
            // the 64-bit difference cannot overflow.
            std::int64_t best = -1;
            for (std::size_t i = 0; i < abs.size(); ++i) {
                const std::int64_t d = s.axisX ? std::llabs(static_cast<std::int64_t>(abs[i].x) - abs[k].x)
                                               : std::llabs(static_cast<std::int64_t>(abs[i].y) - abs[k].y);
                if (d > best) {
                    best = d;
                    s.anchorIndex = i;
                }
            }
            s.anchor = abs[s.anchorIndex];
            for (const Point32& p : abs)
                s.offsets.push_back({p.x - s.anchor.x, p.y - s.anchor.y});
            s.active = true;
        } else if (!s.outline.empty()) {
            DrawScaledOutline(dc, place(s.outline));
        }
        // The factor puts the dragged vertex at its starting offset plus the movement: g = 100 and
        // delta = 50 give 1.5, so (100, 40) becomes (150, 60). Past the anchor it turns negative
        // and mirrors the shape. Each step scales the offsets saved at the start, so rounding does
        // not add up.
        const std::int32_t g = s.axisX ? s.offsets[k].x : s.offsets[k].y;
        const std::int32_t delta = s.axisX ? dx : dy;
        // A vertex on the anchor's line cannot set a factor: the shape keeps its size.
        const double f = g != 0 ? (static_cast<double>(delta) + g) / g : 1.0;
        s.outline.clear();
        for (const Point32& o : s.offsets)
            s.outline.push_back({TruncToInt(f * o.x), TruncToInt(f * o.y)});
        DrawScaledOutline(dc, place(s.outline));
    } catch (const std::bad_alloc&) {
        ShowShapeMessage(DrawMemoryMessage());
    }
}

void CVertexShape::FlipHorizontal(std::int32_t cx, std::int32_t)
{
    m_origin.x = 2 * cx - m_origin.x;
    for (Point32& v : m_vertices)
        v.x = -v.x;
}

void CVertexShape::FlipVertical(std::int32_t, std::int32_t cy)
{
    m_origin.y = 2 * cy - m_origin.y;
    for (Point32& v : m_vertices)
        v.y = -v.y;
}

// The offsets turn from (x, y) to (y, -x) whatever the centre, so (10, 0) becomes (0, -10).
// RotateAboutOrigin turns the other way.
void CVertexShape::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    m_origin = RotateQuarterAbout(m_origin, cx, cy);
    for (Point32& v : m_vertices)
        v = {v.y, -v.x};
}

void CVertexShape::Scale(double factor)
{
    if (factor == 0)
        return;
    for (Point32& v : m_vertices)
        v = {TruncToInt(factor * v.x), TruncToInt(factor * v.y)};
}

// Compares in scaled units and returns the first vertex in list order, not the nearest, that is
// less than 100 away on both axes; without one, (0, 0).
Point32 CVertexShape::SnapPoint(std::int32_t x, std::int32_t y, double scale) const
{
    const std::int32_t sx = TruncToInt(scale * m_origin.x), sy = TruncToInt(scale * m_origin.y);
    for (const Point32& v : m_vertices) {
        const Point32 c{sx + TruncToInt(scale * v.x), sy + TruncToInt(scale * v.y)};
        if (std::abs(x - c.x) < 100 && std::abs(y - c.y) < 100)
            return c;
    }
    return {};
}

// Accepts any CVertexShape, so another kind with the same points passes; CDravSymbol::IsEqual
// compares the runtime classes first. Pen width and selection do not count.
bool CVertexShape::IsEqual(const CDravShape& other) const
{
    const auto* o = dynamic_cast<const CVertexShape*>(&other);
    return o && m_origin == o->m_origin && m_vertices == o->m_vertices;
}

void CVertexShape::RotateAboutOrigin()
{
    m_origin = {-m_origin.y, m_origin.x};
    for (Point32& v : m_vertices)
        v = {-v.y, v.x};
}

void CVertexShape::FlipAboutOrigin()
{
    FlipHorizontal(0, 0);
}

// Each offset must lie within 10 units of the origin on both axes, limits included; a shape
// without vertices also counts.
bool CVertexShape::IsDegenerate() const
{
    return std::all_of(m_vertices.begin(), m_vertices.end(),
                       [](const Point32& v) { return v.x >= -10 && v.x <= 10 && v.y >= -10 && v.y <= 10; });
}

} // namespace symbols
