/*
 * A cubic Bezier curve is kept as an origin and control points relative to it, and is edited,
 * drawn, hit-tested and exported from them. Draw and the outline methods hand placed points to the
 * device, while HitTest, IsInRect and WriteEdif take absolute points from ControlPoints and work
 * on samples of the curve. The point vector can hold fewer than four entries: Draw, HitTest and
 * IsInRect then give up, whereas ControlPoints and WriteTransferRecord fill the gaps with zero
 * offsets.
 */
#include "symbols/shape_bezier.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cmath>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapeBezier, CDravShape, 0)

namespace {
// Reached at a chord of 5,000,000 units, at one sample per 1000.
constexpr int kMaxEdifSamples = 5000;
} // namespace

CShapeBezier::CShapeBezier(Point32 origin, std::int32_t dx, std::int32_t dy) : CVertexShape(origin)
{
    // The thirds are truncated before doubling, so dx = 101 gives 33, 66 and 101, where
    // SpreadPoints gives 33, 67 and 101.
    m_vertices = {{0, 0}, {dx / 3, dy / 3}, {2 * (dx / 3), 2 * (dy / 3)}, {dx, dy}};
}

void CShapeBezier::SetPoint(const Point32* points, std::size_t n)
{
    if (!points || n != 4)
        return;
    // The first point becomes the origin, which makes vertex 0 come out as (0, 0).
    m_origin = points[0];
    m_vertices.clear();
    for (std::size_t i = 0; i < 4; ++i)
        m_vertices.push_back({points[i].x - m_origin.x, points[i].y - m_origin.y});
}

void CShapeBezier::SetPointAt(std::size_t i, std::int32_t x, std::int32_t y)
{
    // Index 0 gets no special treatment: the origin does not follow it.
    if (i < m_vertices.size())
        m_vertices[i] = {x, y};
}

void CShapeBezier::SpreadPoints(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    m_origin = {x1, y1};
    const std::size_t n = m_vertices.size();
    // The origin has moved by now even if there is nothing to spread. Leaving here also keeps den
    // from being zero.
    if (n < 2)
        return;
    // 64 bits hold both the difference of two far coordinates and its product with k. Multiplying
    // before dividing puts the last point exactly on (x2, y2).
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1, dy = static_cast<std::int64_t>(y2) - y1;
    const auto den = static_cast<std::int64_t>(n - 1);
    m_vertices[0] = {0, 0};
    for (std::size_t i = 1; i < n; ++i) {
        const auto k = static_cast<std::int64_t>(i);
        m_vertices[i] = {static_cast<std::int32_t>(k * dx / den), static_cast<std::int32_t>(k * dy / den)};
    }
}

void CShapeBezier::ControlPoints(Point32 out[4]) const
{
    for (std::size_t i = 0; i < 4; ++i) {
        const Point32 v = i < m_vertices.size() ? m_vertices[i] : Point32{};
        out[i] = {m_origin.x + v.x, m_origin.y + v.y};
    }
}

void CShapeBezier::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    SerializePoints(ar, m_vertices);
}

std::unique_ptr<CDravShape> CShapeBezier::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate bezier.");
}

void CShapeBezier::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                        bool keepTools)
{
    std::vector<Point32> placed;
    if (!PlaceForDrawing(x0, y0, scale, orientation, placed))
        return;
    // DrawBezierAsPolyline gets a pointer without a count, so four points must be certain before
    // it is called.
    if (placed.size() < 4)
        return;
    DrawWithTools(dc, scale, false, keepTools, [&] {
        if (dc.isMetafile())
            DrawBezierAsPolyline(dc, placed.data());
        else
            SafePolyBezier(dc, placed.data(), placed.size());
    });
}

void CShapeBezier::DrawMoveOutline(DeviceContext& dc, const std::vector<Point32>& placed)
{
    SafePolyBezier(dc, placed.data(), placed.size());
}

void CShapeBezier::DrawScaledOutline(DeviceContext& dc, const std::vector<Point32>& placed)
{
    SafePolyBezier(dc, placed.data(), placed.size());
}

void CShapeBezier::DrawVertexOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::size_t i,
                                     Point32 moved)
{
    std::vector<Point32> placed;
    for (std::size_t j = 0; j < m_vertices.size(); ++j) {
        // moved is absolute and replaces vertex i for this outline; m_vertices stays untouched.
        const Point32 p = j == i ? moved : Point32{m_origin.x + m_vertices[j].x, m_origin.y + m_vertices[j].y};
        placed.push_back(PlainPlace(x0, y0, scale, p.x, p.y));
    }
    SafePolyBezier(dc, placed.data(), placed.size());
    if (placed.size() >= 4) {
        // An inner control point is not on the curve, so a line joins it to the end it belongs to:
        // 1 to the start, 2 to the end.
        if (i == 1)
            SafeLine(dc, placed[0].x, placed[0].y, placed[1].x, placed[1].y);
        else if (i == 2)
            SafeLine(dc, placed[3].x, placed[3].y, placed[2].x, placed[2].y);
    }
}

bool CShapeBezier::HitTest(std::int32_t px, std::int32_t py, double scale) const
{
    if (scale <= 0 || m_vertices.size() < 4)
        return false;
    // The tolerance is 100 / scale in shape units: 50 at scale 2, 200 at scale 0.5.
    const std::int32_t t = TruncToInt(100 / scale);
    const Rect32 r = GetBoundingRect();
    if (!PtInRectEx({r.left - t, r.top + t, r.right + t, r.bottom - t}, px, py))
        return false;
    Point32 cp[4];
    ControlPoints(cp);
    std::vector<Point32> q = BezierSamples(cp, BezierSampleCount(cp));
    if (q.empty())
        return false;
    // Closes the last stretch, so that the segments reach the curve's end.
    q.push_back(cp[3]);
    for (std::size_t i = 0; i + 1 < q.size(); ++i) {
        const Point32 seg[2] = {q[i], q[i + 1]};
        const Rect32 b = BoundsOf(seg, 2);
        // This tests the segment's box, not the distance to the line. With t = 50, the segment (0,
        // 0) to (200, 200) is also hit at (200, 0), so the precision depends on how close the
        // samples lie.
        if (b.left - t <= px && px <= b.right + t && b.bottom - t <= py && py <= b.top + t)
            return true;
    }
    return false;
}

bool CShapeBezier::IsInRect(const Rect32& rect) const
{
    if (m_vertices.size() < 4)
        return false;
    Point32 cp[4];
    ControlPoints(cp);
    // The ends are tested first, which spares the sampling when one is outside. It also covers
    // cp[3], which is not added to the samples below.
    if (!PtInRectEx(rect, cp[0].x, cp[0].y) || !PtInRectEx(rect, cp[3].x, cp[3].y))
        return false;
    const std::vector<Point32> q = BezierSamples(cp, BezierSampleCount(cp));
    if (q.empty())
        return false;
    std::int32_t minX = q[0].x, minY = q[0].y, maxX = q[0].x, maxY = q[0].y;
    for (const Point32& p : q) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Two opposite corners of the samples' box are enough for an upright rectangle. The inner
    // control points may lie outside it.
    return PtInRectEx(rect, minX, minY) && PtInRectEx(rect, maxX, maxY);
}

void CShapeBezier::SwapGeometry(CDravShape& other)
{
    if (auto* o = dynamic_cast<CShapeBezier*>(&other))
        SwapVertices(*o);
}

std::size_t CShapeBezier::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    PutTransferHeader(*out, kTransferBezier);
    for (std::size_t i = 0; i < 4; ++i) {
        const Point32 v = i < m_vertices.size() ? m_vertices[i] : Point32{};
        AppendLE32(*out, v.x);
        AppendLE32(*out, v.y);
    }
    // Four pairs of 4-byte values after a 16-byte header; the padding above keeps this length true
    // with fewer vertices.
    return 48;
}

void CShapeBezier::WriteEdif(int level, std::ostream& out, bool) const
{
    WritePenWidthOverride(level, out);
    Point32 cp[4];
    ControlPoints(cp);
    // The differences are taken in double, since int32 ones could overflow. The limit of 2.0e9
    // before the cast below keeps the value within int. A chord of 25000 asks for 25 samples, one
    // of 3000 for the minimum of 6.
    const double chord = std::hypot(static_cast<double>(cp[3].x) - cp[0].x, static_cast<double>(cp[3].y) - cp[0].y);
    // One point per 10 mm of chord, at least 6; capped so that a curve with
    // absurd coordinates cannot flood the file.
    const int n = std::clamp(static_cast<int>(std::min(chord, 2.0e9) / 1000), 6, kMaxEdifSamples);
    std::vector<Point32> points = BezierSamples(cp, n);
    points.push_back(cp[3]);
    EdifWritePointList(level, "(path", points, out);
}

} // namespace symbols
