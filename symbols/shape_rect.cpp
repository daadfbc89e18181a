/*
 * Draws, hit-tests, compares and exports boxes with square or rounded corners. A box is an origin
 * plus a signed size, so its second corner may lie on either side of the first, and code that
 * needs ordered edges sorts them. The rounded kind shares the plain one's storing, swapping and
 * transfer record, marking the record through TransferKind.
 */
#include "symbols/shape_rect.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cstdlib>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapeRect, CDravShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CShapeRoundRect, CDravShape, 0)

CShapeRect::CShapeRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    SetBoxFromCorners(x1, y1, x2, y2);
}

std::unique_ptr<CShapeRect> CShapeRect::FromOldRecord(OldRecordCursor& cursor)
{
    if (!cursor.Has(10))
        return nullptr;
    const std::int32_t x1 = OldToX(cursor.Int16At(1)), y1 = OldToY(cursor.Int16At(3));
    const std::int32_t x2 = OldToX(cursor.Int16At(5)), y2 = OldToY(cursor.Int16At(7));
    // The size keeps its sign: x1 = 50 and x2 = 20 give a width of -30. The four-coordinate
    // constructor would order the corners instead.
    auto shape = std::make_unique<CShapeRect>(Point32{x1, y1}, x2 - x1, y2 - y1);
    shape->m_fill = kFillSolid;
    cursor.Advance(10);
    return shape;
}

void CShapeRect::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    SerializeSizeAndFill(ar);
}

std::unique_ptr<CDravShape> CShapeRect::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate rectangle.");
}

std::unique_ptr<CDravShape> CShapeRoundRect::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate round rect.");
}

void CShapeRect::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                      bool keepTools)
{
    Point32 a, b;
    PlaceBox(x0, y0, scale, orientation, a, b);
    DrawWithTools(dc, scale, true, keepTools, [&] { SafeRectangle(dc, a.x, a.y, b.x, b.y); });
}

std::int32_t CShapeRoundRect::CornerSize(Point32 a, Point32 b)
{
    // Widening before the subtraction keeps far-apart corners from overflowing, and the absolute
    // value accepts them in either order. A box of 80 by 200 gives min(20, 50) = 20.
    const std::int64_t w = std::llabs(static_cast<std::int64_t>(b.x) - a.x) / 4;
    const std::int64_t h = std::llabs(static_cast<std::int64_t>(b.y) - a.y) / 4;
    return static_cast<std::int32_t>(std::min(w, h));
}

void CShapeRoundRect::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                           bool keepTools)
{
    Point32 a, b;
    PlaceBox(x0, y0, scale, orientation, a, b);
    DrawWithTools(dc, scale, true, keepTools, [&] {
        const std::int32_t c = CornerSize(a, b);
        SafeRoundRect(dc, a.x, a.y, b.x, b.y, c, c);
    });
}

void CShapeRoundRect::DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int)
{
    const std::int32_t c = CornerSize(a, b);
    SafeRoundRect(dc, a.x, a.y, b.x, b.y, c, c);
}

namespace {
// The box as an ordinary rectangle (left <= right, top <= bottom) grown by g.
bool inNormalizedBox(const CBoxShape& s, std::int32_t x, std::int32_t y, std::int32_t g)
{
    const std::int64_t x2 = static_cast<std::int64_t>(s.m_origin.x) + s.m_cx;
    const std::int64_t y2 = static_cast<std::int64_t>(s.m_origin.y) + s.m_cy;
    const std::int64_t l = std::min<std::int64_t>(s.m_origin.x, x2) - g,
                       r = std::max<std::int64_t>(s.m_origin.x, x2) + g;
    const std::int64_t t = std::min<std::int64_t>(s.m_origin.y, y2) - g,
                       b = std::max<std::int64_t>(s.m_origin.y, y2) + g;
    // The lower bounds are inside and the upper ones are not: origin x 10 with width -4 and g = 0
    // accepts 6 to 9.
    return l <= x && x < r && t <= y && y < b;
}
} // namespace

bool CShapeRect::HitTest(std::int32_t x, std::int32_t y, double scale) const
{
    // The margin is in box units, so it widens as the scale falls: a pen of 10 at scale 0.5 gives
    // 10. A scale of zero or less skips the division.
    const std::int32_t g = scale > 0 ? TruncToInt(static_cast<double>(m_penWidth / 2) / scale) : 0;
    return inNormalizedBox(*this, x, y, g);
}

bool CShapeRoundRect::HitTest(std::int32_t x, std::int32_t y, double) const
{
    // The corners cut off by the rounding still count as hits, and the pen adds no margin.
    return inNormalizedBox(*this, x, y, 0);
}

void CShapeRect::SwapGeometry(CDravShape& other)
{
    if (auto* o = dynamic_cast<CShapeRect*>(&other))
        SwapFilledBox(*o);
}

std::size_t CShapeRect::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    return out ? WriteFilledBoxRecord(*out, TransferKind()) : 0;
}

bool CShapeRect::IsEqual(const CDravShape& other) const
{
    const auto* o = dynamic_cast<const CShapeRect*>(&other);
    return o && SameFilledBox(*o);
}

void CShapeRect::WriteEdif(int level, std::ostream& out, bool closed) const
{
    WritePenWidthOverride(level, out);
    const std::int32_t x = m_origin.x, y = m_origin.y;
    // The first corner is repeated so that the outline closes even when written as a path.
    const Point32 pts[5] = {{x, y}, {x + m_cx, y}, {x + m_cx, y + m_cy}, {x, y + m_cy}, {x, y}};
    EdifWritePointList(level, closed ? "(polygon" : "(path", pts, out);
}

void CShapeRoundRect::WriteEdif(int level, std::ostream& out, bool closed) const
{
    WritePenWidthOverride(level, out);
    const std::int32_t x2 = m_origin.x + m_cx, y2 = m_origin.y + m_cy;
    const std::int32_t l = std::min(m_origin.x, x2), r = std::max(m_origin.x, x2);
    const std::int32_t b = std::min(m_origin.y, y2), t = std::max(m_origin.y, y2);
    // This is a radius, half of what CornerSize returns, because a GDI round rectangle takes the
    // corner ellipse's full width and height.
    const std::int32_t rad = std::min(r - l, t - b) / 8;
    // The middle of a quarter circle lies 1 - 1/sqrt(2) of the radius in from both sides; a radius
    // of 100 gives 29.
    const std::int32_t m = TruncToInt(0.2929 * rad);
    EdifWriteLine(level, closed ? "(shape" : "(openShape", out);
    EdifWriteLine(level + 1, "(curve", out);
    // The arcs run clockwise with y upwards, and the last ends on this first point. The straight
    // sides are the joins between one arc's end and the next one's start, so the order matters.
    EdifWriteLine(level + 2, EdifFormat("(pt %d %d)", l + rad, t), out);
    const char* arc = "(arc (pt %d %d)(pt %d %d)(pt %d %d))";
    EdifWriteLine(level + 2, EdifFormat(arc, r - rad, t, r - m, t - m, r, t - rad), out);
    EdifWriteLine(level + 2, EdifFormat(arc, r, b + rad, r - m, b + m, r - rad, b), out);
    EdifWriteLine(level + 2, EdifFormat(arc, l + rad, b, l + m, b + m, l, b + rad), out);
    EdifWriteLine(level + 2, EdifFormat(arc, l, t - rad, l + m, t - m, l + rad, t), out);
    EdifWriteLine(level + 1, ")", out);
    EdifWriteLine(level, ")", out);
}

} // namespace symbols
