/*
 * Builds, draws, hit tests and writes out a polygon whose corners are kept as offsets from
 * m_origin, so absolute points are converted on the way in. While the user draws, AddPoint extends
 * the figure until a click near the start hands over to ClosePolygon; SetPoint sends a whole point
 * array down the same path. m_closed decides how Draw traces the outline, while the hit tests and
 * drag outlines include the edge from last corner to first whatever the flag says.
 */
#include "symbols/shape_polygon.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"
#include "symbols/shape_line.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapePolyGn, CDravShape, 0)

CShapePolyGn::CShapePolyGn(Point32 origin, Point32 second) : CVertexShape(origin)
{
    m_vertices = {{0, 0}, second};
}

// The vertices are neither checked nor shifted. The first should be (0, 0), because
// DrawVertexOutline and WriteEdif use m_origin itself as the corner the last edge returns to.
CShapePolyGn::CShapePolyGn(Point32 origin, std::vector<Point32> vertices, bool closed)
    : CVertexShape(origin), m_closed(closed)
{
    m_vertices = std::move(vertices);
}

CShapePolyGn CShapePolyGn::FromPoints(Point32 a, Point32 b)
{
    return CShapePolyGn(a, {b.x - a.x, b.y - a.y});
}

// The range is a square of 100 units each way, limits included, whatever the zoom. Widening to 64
// bits first keeps far-apart coordinates from overflowing.
bool CShapePolyGn::IsNearStart(std::int32_t x, std::int32_t y) const
{
    return std::llabs(static_cast<std::int64_t>(x) - m_origin.x) <= 100 &&
           std::llabs(static_cast<std::int64_t>(y) - m_origin.y) <= 100;
}

bool CShapePolyGn::ClosePolygon(bool dropLast)
{
    // With dropLast four vertices are needed so that three remain after the pop. A smaller polygon
    // is left untouched and the result is its old flag.
    if (m_vertices.size() >= (dropLast ? 4u : 3u)) {
        m_closed = true;
        if (dropLast)
            m_vertices.pop_back();
    }
    return m_closed;
}

bool CShapePolyGn::AddPoint(std::int32_t x, std::int32_t y)
{
    // A point near the start is not stored as a vertex. With only two vertices so far it neither
    // closes nor extends the polygon.
    if (IsNearStart(x, y))
        return ClosePolygon(false);
    m_vertices.push_back({x - m_origin.x, y - m_origin.y});
    m_closed = false;
    return false;
}

void CShapePolyGn::AppendPoint(std::int32_t x, std::int32_t y)
{
    m_vertices.push_back({x, y});
}

void CShapePolyGn::SetPoint(const Point32* points, std::size_t n)
{
    if (!points || n < 2)
        return;
    m_origin = points[0];
    m_vertices = {{0, 0}, {points[1].x - points[0].x, points[1].y - points[0].y}};
    for (std::size_t i = 2; i < n; ++i)
        AddPoint(points[i].x, points[i].y);
    // The first point is near itself, so this adds no vertex and only tries to close.
    AddPoint(points[0].x, points[0].y);
    // Set outright because ClosePolygon refuses a figure of two vertices.
    m_closed = true;
}

void CShapePolyGn::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    SerializePoints(ar, m_vertices);
    if (ar.isStoring()) {
        ar << m_fill;
    } else {
        ar >> m_fill;
        // The flag is not in the archive, so a polygon stored open comes back closed.
        m_closed = true;
    }
}

std::unique_ptr<CDravShape> CShapePolyGn::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate polygon.");
}

void CShapePolyGn::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                        bool keepTools)
{
    std::vector<Point32> placed;
    if (!PlaceForDrawing(x0, y0, scale, orientation, placed))
        return;
    DrawWithTools(dc, scale, true, keepTools, [&] { SafePolygon(dc, placed.data(), placed.size(), m_closed); });
}

void CShapePolyGn::DrawMoveOutline(DeviceContext& dc, const std::vector<Point32>& placed)
{
    SafePolygon(dc, placed.data(), placed.size(), true);
}

void CShapePolyGn::DrawVertexOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::size_t i,
                                     Point32 moved)
{
    if (m_vertices.empty())
        return;
    const std::vector<Point32> abs = AbsoluteVertices();
    const Point32 prev = i == 0 ? abs.back() : abs[i - 1];
    // The neighbours wrap round: with four vertices, dragging the last draws from abs[2] through
    // the moved point to m_origin, and dragging vertex 0 starts from abs[3].
    const Point32 next = i + 1 < abs.size() ? abs[i + 1] : m_origin;
    const Point32 p = PlainPlace(x0, y0, scale, prev.x, prev.y);
    const Point32 m = PlainPlace(x0, y0, scale, moved.x, moved.y);
    const Point32 n = PlainPlace(x0, y0, scale, next.x, next.y);
    SafeLine(dc, p.x, p.y, m.x, m.y);
    SafeLine(dc, m.x, m.y, n.x, n.y);
}

void CShapePolyGn::DrawScaledOutline(DeviceContext& dc, const std::vector<Point32>& placed)
{
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Point32& a = placed[i];
        const Point32& b = placed[(i + 1) % placed.size()];
        SafeLine(dc, a.x, a.y, b.x, b.y);
    }
}

bool CShapePolyGn::InGrownBounds(std::int32_t x, std::int32_t y, std::int32_t t) const
{
    const Rect32 r = GetBoundingRect();
    // Top is the larger y, so growing the box adds to top and subtracts from bottom.
    const Rect32 grown{r.left - t, r.top + t, r.right + t, r.bottom - t};
    return PtInRectEx(grown, x, y);
}

// Counts the edges that pass the point on its larger-x side, +1 going up in y and -1 going down.
// In the square (0,0), (10,0), (10,10), (0,10) the point (5,5) has only the edge x = 10 on that
// side, so the sum is 1 and it is inside. Each edge includes its lower y but not its upper one, so
// a corner shared by two rising edges counts once.
bool PointInPolygonWinding(const std::vector<Point32>& polygon, std::int64_t x, std::int64_t y)
{
    int winding = 0;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x1 = polygon[i].x, y1 = polygon[i].y;
        const std::int64_t x2 = polygon[(i + 1) % n].x, y2 = polygon[(i + 1) % n].y;
        const std::int64_t cross = (x2 - x1) * (y - y1) - (x - x1) * (y2 - y1);
        if (y1 <= y) {
            if (y2 > y && cross > 0)
                ++winding;
        } else if (y2 <= y && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

bool CShapePolyGn::HitTest(std::int32_t x, std::int32_t y, double scale) const
{
    return HitTest(x, y, scale, GraphicsPlatform::WindowsNT);
}

bool CShapePolyGn::HitTest(std::int32_t x, std::int32_t y, double scale, GraphicsPlatform engine) const
{
    if (scale <= 0 || m_vertices.size() < 3)
        return false;
    // Only a quick rejection: a point in the margin must still pass the winding test.
    if (!InGrownBounds(x, y, TruncToInt(100 / scale)))
        return false;
    try {
        std::vector<Point32> copy = m_vertices;
        std::int64_t px = static_cast<std::int64_t>(x) - m_origin.x, py = static_cast<std::int64_t>(y) - m_origin.y;
        if (engine != GraphicsPlatform::WindowsNT) {
            auto inBox = [](std::int64_t v) { return v >= -32768 && v <= 32767; };
            auto allIn = [&] {
                return inBox(px) && inBox(py) && std::all_of(copy.begin(), copy.end(), [&](const Point32& p) {
                           return inBox(p.x) && inBox(p.y);
                       });
            };
            // Vertices and point are halved together, at most four times, until all fit in 16
            // bits. An offset of 100000 fits after two rounds as 25000; 600000 is still 37500
            // after four, so the test reports a miss.
            for (int i = 0; i < 4 && !allIn(); ++i) {
                for (Point32& p : copy)
                    p = {p.x / 2, p.y / 2};
                px /= 2;
                py /= 2;
            }
            if (!allIn())
                return false;
        }
        return PointInPolygonWinding(copy, px, py);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Hits only near an edge, not in the interior. The tolerance of 100 / scale shape units shrinks as
// the scale grows, 50 at scale 2.
bool CShapePolyGn::HitTestEdges(std::int32_t x, std::int32_t y, double scale) const
{
    if (scale <= 0 || m_vertices.empty())
        return false;
    const std::int32_t t = TruncToInt(100 / scale);
    if (!InGrownBounds(x, y, t))
        return false;
    const std::vector<Point32> abs = OutlinePoints();
    for (std::size_t i = 0; i < abs.size(); ++i) {
        const Point32& a = abs[i];
        const Point32& b = abs[(i + 1) % abs.size()];
        if (HitLineSegment(a.x, a.y, static_cast<std::int64_t>(b.x) - a.x, static_cast<std::int64_t>(b.y) - a.y, x, y,
                           t))
            return true;
    }
    return false;
}

void CShapePolyGn::SwapGeometry(CDravShape& other)
{
    auto* o = dynamic_cast<CShapePolyGn*>(&other);
    if (!o)
        return;
    SwapVertices(*o);
    std::swap(m_fill, o->m_fill);
    std::swap(m_closed, o->m_closed);
}

std::size_t CShapePolyGn::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    PutTransferHeader(*out, kTransferPolygon);
    AppendLE32(*out, static_cast<std::int32_t>(m_vertices.size()));
    AppendLE32(*out, m_fill);
    AppendVertexRecord(*out);
    // The size is computed, not measured, so it must follow any change to the fields above. Three
    // vertices give 48; the fixed part is 4 more than the polyline's because of m_fill.
    return 24 + 8 * m_vertices.size();
}

void CShapePolyGn::WriteEdif(int level, std::ostream& out, bool closed) const
{
    WritePenWidthOverride(level, out);
    std::vector<Point32> points = OutlinePoints();
    // Repeating the origin makes the list end where it began, so the figure also closes when
    // written as a path. The parameter, not m_closed, picks the keyword.
    points.push_back(m_origin);
    EdifWritePointList(level, closed ? "(polygon" : "(path", points, out);
}

} // namespace symbols
