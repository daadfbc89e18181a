/*
 * Implements an open chain of line segments, with vertices kept as offsets from m_origin. It
 * follows the polygon's pattern of placing the vertices, then drawing or testing them, but nothing
 * joins the last vertex to the first and there is no fill or closed flag to store, swap or export.
 */
#include "symbols/shape_polyline.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"
#include "symbols/shape_line.h"

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapePolyLn, CDravShape, 0)

CShapePolyLn::CShapePolyLn(Point32 origin, Point32 firstVertex) : CVertexShape(origin)
{
    m_vertices = {{0, 0}, firstVertex};
}

CShapePolyLn CShapePolyLn::FromPoints(Point32 a, Point32 b)
{
    return CShapePolyLn(a, {b.x - a.x, b.y - a.y});
}

// Unlike the polygon's version, this appends wherever the point lies, so a chain may end on its
// own start and still remain a polyline.
void CShapePolyLn::AddPoint(std::int32_t x, std::int32_t y)
{
    m_vertices.push_back({x - m_origin.x, y - m_origin.y});
}

void CShapePolyLn::AppendVertex(std::int32_t vx, std::int32_t vy)
{
    m_vertices.push_back({vx, vy});
}

// The first point becomes the origin and the rest offsets from it: (1000, 500) and (1300, 900)
// give the vertices (0, 0) and (300, 400). The old vertices are replaced, but null or fewer than
// two points leave the shape unchanged.
void CShapePolyLn::SetPoints(const Point32* points, std::size_t n)
{
    if (!points || n < 2)
        return;
    m_origin = points[0];
    m_vertices = {{0, 0}, {points[1].x - points[0].x, points[1].y - points[0].y}};
    for (std::size_t i = 2; i < n; ++i)
        AddPoint(points[i].x, points[i].y);
}

void CShapePolyLn::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    SerializePoints(ar, m_vertices);
}

std::unique_ptr<CDravShape> CShapePolyLn::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate polyline.");
}

void CShapePolyLn::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                        bool keepTools)
{
    std::vector<Point32> placed;
    if (!PlaceForDrawing(x0, y0, scale, orientation, placed))
        return;
    DrawWithTools(dc, scale, false, keepTools, [&] { SafePolygon(dc, placed.data(), placed.size(), false); });
}

void CShapePolyLn::DrawMoveOutline(DeviceContext& dc, const std::vector<Point32>& placed)
{
    SafePolygon(dc, placed.data(), placed.size(), false);
}

void CShapePolyLn::DrawVertexOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::size_t i,
                                     Point32 moved)
{
    const Point32 m = PlainPlace(x0, y0, scale, moved.x, moved.y);
    // An end vertex has one neighbour, so only one line is drawn for it. The moved point is
    // already absolute, while stored neighbours need m_origin added.
    if (i > 0) {
        const Point32 p = PlainPlace(x0, y0, scale, m_origin.x + m_vertices[i - 1].x, m_origin.y + m_vertices[i - 1].y);
        SafeLine(dc, p.x, p.y, m.x, m.y);
    }
    if (i + 1 < m_vertices.size()) {
        const Point32 n = PlainPlace(x0, y0, scale, m_origin.x + m_vertices[i + 1].x, m_origin.y + m_vertices[i + 1].y);
        SafeLine(dc, m.x, m.y, n.x, n.y);
    }
}

void CShapePolyLn::DrawScaledOutline(DeviceContext& dc, const std::vector<Point32>& placed)
{
    SafePolygon(dc, placed.data(), placed.size(), false);
}

bool CShapePolyLn::HitTest(std::int32_t px, std::int32_t py, double scale) const
{
    if (scale <= 0 || m_vertices.empty())
        return false;
    // The same distance serves the box check and the segments. Being 64-bit, it also keeps the box
    // sums from overflowing at extreme coordinates.
    const std::int64_t d = TruncToInt(100 / scale);
    const Rect32 r = GetBoundingRect();
    if (!(r.left - d <= px && px <= r.right + d && r.bottom - d <= py && py <= r.top + d))
        return false;
    const std::vector<Point32> abs = AbsoluteVertices();
    // Starting at 1 pairs each vertex with its predecessor, leaves out a closing edge, and means a
    // lone vertex is never hit.
    for (std::size_t i = 1; i < abs.size(); ++i) {
        const Point32& a = abs[i - 1];
        if (HitLineSegment(a.x, a.y, static_cast<std::int64_t>(abs[i].x) - a.x,
                           static_cast<std::int64_t>(abs[i].y) - a.y, px, py, d))
            return true;
    }
    return false;
}

void CShapePolyLn::SwapGeometry(CDravShape& other)
{
    // A shape of another class is left alone, and so is this one.
    if (auto* o = dynamic_cast<CShapePolyLn*>(&other))
        SwapVertices(*o);
}

std::size_t CShapePolyLn::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    PutTransferHeader(*out, kTransferPolyLine);
    AppendLE32(*out, static_cast<std::int32_t>(m_vertices.size()));
    AppendVertexRecord(*out);
    // Must match the fields written above: four vertices give 20 + 32 = 52.
    return 20 + 8 * m_vertices.size();
}

// The closed argument is ignored, since a polyline is written as a path in either case.
void CShapePolyLn::WriteEdif(int level, std::ostream& out, bool) const
{
    WritePenWidthOverride(level, out);
    EdifWritePointList(level, "(path", OutlinePoints(), out);
}

} // namespace symbols
