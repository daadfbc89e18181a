/*
 * Keeps an ellipse as its enclosing box and supplies what depends on the curve: drawing, hit
 * testing and EDIF arcs. Dragging, swapping, comparing and the size and fill in the stream are
 * left to CBoxShape, which calls back into DrawDragFigure for the outline. The size is signed and
 * may be negative, so code here must not assume that the origin is the lower left corner.
 */
#include "symbols/shape_oval.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapeOval, CDravShape, 0)

CShapeOval::CShapeOval(Point32 corner1, Point32 corner2)
    : CBoxShape({std::min(corner1.x, corner2.x), std::min(corner1.y, corner2.y)},
                std::max(corner1.x, corner2.x) - std::min(corner1.x, corner2.x),
                std::max(corner1.y, corner2.y) - std::min(corner1.y, corner2.y))
{
}

std::unique_ptr<CShapeOval> CShapeOval::FromOldRecord(OldRecordCursor& cursor)
{
    if (!cursor.Has(10))
        return nullptr;
    const std::int64_t x1 = OldToX(cursor.Int16At(1)), y1 = OldToY(cursor.Int16At(3));
    const std::int64_t x2 = OldToX(cursor.Int16At(5)), y2 = OldToY(cursor.Int16At(7));
    // The two points end a diameter, so their midpoint is the centre. Points (0, 0) and (60, 80)
    // are 100 apart: radius 50, centre (30, 40), origin (-20, 90), size (100, -100). The height is
    // negative because the origin is the upper left corner. The squares are formed in 64 bits.
    const auto diameter =
        static_cast<std::int64_t>(std::sqrt(static_cast<double>((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2))));
    const std::int64_t r = diameter / 2;
    auto shape = std::make_unique<CShapeOval>(
        Point32{static_cast<std::int32_t>((x1 + x2) / 2 - r), static_cast<std::int32_t>((y1 + y2) / 2 + r)},
        static_cast<std::int32_t>(2 * r), static_cast<std::int32_t>(-2 * r));
    shape->m_fill = kFillHollow;
    cursor.Advance(10);
    return shape;
}

void CShapeOval::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    SerializeSizeAndFill(ar);
}

std::unique_ptr<CDravShape> CShapeOval::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate oval.");
}

void CShapeOval::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                      bool keepTools)
{
    Point32 a, b;
    PlaceBox(x0, y0, scale, orientation, a, b);
    DrawWithTools(dc, scale, true, keepTools, [&] {
        // A hollow oval goes into a metafile as a polyline. The zeros give the arc equal start and
        // end points, which for a GDI arc means the full ellipse.
        if (dc.isMetafile() && dc.currentBrush().isNull())
            SafeArcAsPolyline(dc, a.x, a.y, b.x, b.y, 0, 0, 0, 0);
        else
            SafeEllipse(dc, a.x, a.y, b.x, b.y);
    });
}

void CShapeOval::DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int)
{
    SafeEllipse(dc, a.x, a.y, b.x, b.y);
}

bool CShapeOval::HitTest(std::int32_t px, std::int32_t py, double) const
{
    const std::int64_t cx = m_cx, cy = m_cy;
    // Solves the ellipse for its half width at the height of py; squaring makes the sign of the
    // size irrelevant. Size (200, 100) at (0, 0) gives qx = 10000 and qy = 2500; at py = 80, dy is
    // 30, q is 6400 and x from 20 to 180 hits. The interior counts whatever the fill.
    const std::int64_t qy = cy * cy / 4, qx = cx * cx / 4;
    // A height of -1, 0 or 1 gives 0 here and would be divided by below.
    if (qy == 0)
        return false;
    const std::int64_t hy = m_origin.y + cy / 2;
    const double dy = static_cast<double>(py - hy);
    const double q = (1.0 - dy * dy / static_cast<double>(qy)) * static_cast<double>(qx);
    // Heights at or beyond the top and bottom of the ellipse have no width, and the root needs a
    // positive value.
    if (!(q > 0))
        return false;
    const auto h = static_cast<std::int64_t>(std::sqrt(q));
    const std::int64_t mx = m_origin.x + cx / 2;
    return mx - h <= px && px <= mx + h;
}

void CShapeOval::SwapGeometry(CDravShape& other)
{
    if (auto* o = dynamic_cast<CShapeOval*>(&other))
        SwapFilledBox(*o);
}

std::size_t CShapeOval::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    return out ? WriteFilledBoxRecord(*out, kTransferOval) : 0;
}

bool CShapeOval::IsEqual(const CDravShape& other) const
{
    const auto* o = dynamic_cast<const CShapeOval*>(&other);
    return o && SameFilledBox(*o);
}

void CShapeOval::WriteEdif(int level, std::ostream& out, bool closed) const
{
    WritePenWidthOverride(level, out);
    // The shape and curve opened here are closed by the last two lines, whichever keyword was
    // chosen.
    EdifWriteLine(level, closed ? "(shape" : "(openShape", out);
    EdifWriteLine(level + 1, "(curve", out);
    const std::int32_t x = m_origin.x, y = m_origin.y, cx = m_cx, cy = m_cy;
    const std::int32_t mx = (2 * x + cx) / 2, my = (2 * y + cy) / 2;
    // A circle needs only two half arcs, each given by start, middle and end. Absolute values are
    // compared because circles from old records have a height of opposite sign.
    if (std::abs(cx) == std::abs(cy)) {
        const char* arc = "(arc (pt %d %d) (pt %d %d) (pt %d %d))";
        EdifWriteLine(level + 2, EdifFormat(arc, x, my, mx, y, x + cx, my), out);
        EdifWriteLine(level + 2, EdifFormat(arc, x + cx, my, mx, y + cy, x, my), out);
    } else {
        const std::int32_t hx = cx / 2, hy = cy / 2;
        // 0.7071 is the sine and cosine of 45 degrees, which gives the middle of each quarter arc.
        // Half axes 200 and 100 yield 141 and 70. Each arc starts where the one before ended, so
        // the curve closes.
        const std::int32_t kx = TruncToInt(0.7071 * hx), ky = TruncToInt(0.7071 * hy);
        const Point32 arcs[4][3] = {
            {{mx - hx, my}, {mx - kx, my + ky}, {mx, my + hy}},
            {{mx, my + hy}, {mx + kx, my + ky}, {mx + hx, my}},
            {{mx + hx, my}, {mx + kx, my - ky}, {mx, my - hy}},
            {{mx, my - hy}, {mx - kx, my - ky}, {mx - hx, my}},
        };
        for (const auto& a : arcs) {
            EdifWriteLine(level + 2, "(arc", out);
            for (const Point32& p : a)
                EdifWriteLine(level + 3, EdifFormat("(pt %d %d)", p.x, p.y), out);
            EdifWriteLine(level + 2, ")", out);
        }
    }
    EdifWriteLine(level + 1, ")", out);
    EdifWriteLine(level, ")", out);
}

} // namespace symbols
