/*
 * Turns symbol coordinates into placed device positions, and gives shapes their shared drawing
 * tools, handle squares, stream record and clipboard header. Symbol points pass through scaling,
 * an orientation code and a clamped addition, in an order that differs between the placement
 * helpers because each product is truncated. The base class answers its virtual calls neutrally,
 * so a concrete shape overrides what it supports and calls the shared helpers for the rest.
 * Drawing is bracketed: SelectDrawTools saves the caller's pen and brush in the shape, and
 * RestoreDrawTools must follow on the same context to put them back.
 */
#include "symbols/drav_shape.h"

#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <numbers>

namespace symbols {

using platform::Brush;
using platform::Pen;

KORVALEN_IMPLEMENT_SERIAL(CDravShape, platform::Object, 0)

Point32 OrientPoint(int code, std::int32_t x, std::int32_t y)
{
    switch (code) {
    case 1: return {y, -x};
    case 2: return {-x, -y};
    case 3: return {-y, x};
    case 5: return {-x, y};
    case 6: return {y, x};
    case 7: return {x, -y};
    case 8: return {-y, -x};
    default: return {x, y};
    }
}

// Matches OrientPoint: code 1 sends (1, 0) to (0, -1), so angle 0 becomes -pi/2. Mirroring codes
// negate t, which reverses the sweep direction of an arc. The result is not reduced to one turn,
// so it can be negative or exceed 2 pi.
double OrientAngle(int code, double t)
{
    constexpr double pi = std::numbers::pi;
    switch (code) {
    case 1: return t - pi / 2;
    case 2: return t - pi;
    case 3: return t + pi / 2;
    case 5: return pi - t;
    case 6: return pi / 2 - t;
    case 7: return -t;
    case 8: return 3 * pi / 2 - t;
    default: return t;
    }
}

bool IsAxisExchanging(int code)
{
    return code == 1 || code == 3 || code == 6 || code == 8;
}

// The turn is applied after the existing orientation. Code 5 maps (x, y) to (-x, y), and a
// clockwise turn of that gives (y, x), which is code 6. Code 4 and values outside the table come
// back unchanged.
int RotateOrientationCode(int code)
{
    if (code >= 0 && code <= 3)
        return (code + 1) % 4;
    if (code >= 5 && code <= 8)
        return code == 8 ? 5 : code + 1;
    return code;
}

// The mirror negates x of the already oriented point: code 1 gives (y, -x), which becomes (-y,
// -x), code 8. Applying it twice restores the code.
int MirrorOrientationCode(int code)
{
    switch (code) {
    case 0: return 5;
    case 5: return 0;
    case 1: return 8;
    case 8: return 1;
    case 2: return 7;
    case 7: return 2;
    case 3: return 6;
    case 6: return 3;
    default: return code;
    }
}

// The sum is formed in 64 bits, so two 32-bit operands cannot overflow before the clamp. The lower
// limit is -INT32_MAX rather than INT32_MIN, so that a clamped result can still be negated.
std::int32_t AddClamped(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, -INT32_MAX, INT32_MAX));
}

namespace {
std::int32_t addClamped(std::int64_t a, std::int64_t b)
{
    return AddClamped(a, b);
}
} // namespace

// Scaling and truncation come before the orientation, so a coordinate keeps the same magnitude
// under every code. With scale 0.5 and code 1, (3, -5) truncates to (1, -2), turns to (-2, -1) and
// is then added to (x0, y0).
Point32 PlacePoint(std::int32_t x0, std::int32_t y0, double scale, int orientation, std::int32_t x, std::int32_t y)
{
    const Point32 o = OrientPoint(orientation, TruncToInt(scale * x), TruncToInt(scale * y));
    return {addClamped(x0, o.x), addClamped(y0, o.y)};
}

// The base is already placed, so only (u, v) is scaled and oriented.
Point32 PlaceOffset(Point32 base, double scale, int orientation, std::int32_t u, std::int32_t v)
{
    const Point32 o = OrientPoint(orientation, TruncToInt(scale * u), TruncToInt(scale * v));
    return {addClamped(base.x, o.x), addClamped(base.y, o.y)};
}

// Gives the same result as PlacePoint with orientation 0.
Point32 PlainPlace(std::int32_t x0, std::int32_t y0, double scale, std::int32_t x, std::int32_t y)
{
    return {addClamped(x0, TruncToInt(scale * x)), addClamped(y0, TruncToInt(scale * y))};
}

// Point and offset share one truncation, unlike PlacePoint followed by a separate move. With scale
// 0.5, a mapped x of 3 and an offset of 1 give trunc(2.0) = 2, whereas truncating each alone gives
// 1 + 0. The sum is taken in double so that it cannot overflow 32 bits.
Point32 PlaceMoved(std::int32_t x0, std::int32_t y0, double scale, int orientation, std::int32_t x, std::int32_t y,
                   std::int32_t ox, std::int32_t oy)
{
    const Point32 m = OrientPoint(orientation, x, y);
    return {addClamped(x0, TruncToInt(scale * (static_cast<double>(m.x) + ox))),
            addClamped(y0, TruncToInt(scale * (static_cast<double>(m.y) + oy)))};
}

// Reads relative to pos without moving it. Past the end the result is 0, which looks like a stored
// zero, so a caller that must tell them apart asks Has first.
std::int16_t OldRecordCursor::Int16At(std::size_t off) const
{
    if (!Has(off + 2))
        return 0;
    return static_cast<std::int16_t>(platform::getLE16(data + pos + off));
}

std::int32_t OldToX(std::int32_t v)
{
    return TruncToInt(2.54 * v);
}
// The factor is negative because the old y axis points down: 3 becomes -7.
std::int32_t OldToY(std::int32_t v)
{
    return TruncToInt(-2.54 * v);
}

// Shifting makes the byte order independent of the machine: 0x01020304 is appended as 04 03 02 01.
void AppendLE32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void AppendLE32(std::vector<std::uint8_t>& out, std::int32_t v)
{
    AppendLE32(out, static_cast<std::uint32_t>(v));
}

Rect32 BoundsOf(const Point32* points, std::size_t count)
{
    if (count == 0)
        return {};
    // Starting from the first point rather than from zero keeps the origin out of the bounds when
    // the points all lie away from it.
    Rect32 r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (std::size_t i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.right = std::max(r.right, points[i].x);
        r.top = std::max(r.top, points[i].y);
        r.bottom = std::min(r.bottom, points[i].y);
    }
    return r;
}

// The limits themselves are accepted. Values arrive as 64-bit integers, so the comparison cannot
// wrap.
void CheckStoredCoordinates(std::initializer_list<std::int64_t> values)
{
    for (std::int64_t v : values)
        if (v < -kMaxCoordinate || v > kMaxCoordinate)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "shape coordinate out of range");
}

void SerializePoints(platform::Archive& ar, std::vector<Point32>& points)
{
    if (ar.isStoring()) {
        ar.writeCount(points.size());
        for (const Point32& p : points)
            ar << p.x << p.y;
    } else {
        // Each stored point takes 8 bytes, two 32-bit coordinates.
        const std::uint32_t n = ar.readCheckedCount(8);
        // Points are collected in a local vector and moved over only at the end, so a read error
        // or a refused coordinate leaves the caller's array as it was.
        std::vector<Point32> read;
        read.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            Point32 p;
            ar >> p.x >> p.y;
            CheckStoredCoordinates({p.x, p.y});
            read.push_back(p);
        }
        points = std::move(read);
    }
}

CDravShape::CDravShape() = default;

CDravShape::CDravShape(Point32 origin) : m_origin(origin) {}

CDravShape::CDravShape(const CDravShape& other)
    : platform::Object(other), m_origin(other.m_origin), m_penWidth(other.m_penWidth), m_selected(other.m_selected),
      m_fill(other.m_fill)
{
}

CDravShape::~CDravShape() = default;

// Reading must keep the order of writing. Fill, pen style and selection are not part of this base
// record, so a derived shape that needs one of them stored has to write it itself.
void CDravShape::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        ar << m_origin.x << m_origin.y << m_penWidth;
    else {
        ar >> m_origin.x >> m_origin.y >> m_penWidth;
        CheckStoredCoordinates({m_origin.x, m_origin.y});
    }
}

// This and the following virtual defaults do nothing or return an empty answer. Duplicate returns
// null here, the same value a concrete shape gives when memory runs out.
Rect32 CDravShape::GetBoundingRect() const
{
    return {};
}
std::unique_ptr<CDravShape> CDravShape::Duplicate() const
{
    return nullptr;
}
void CDravShape::SetFont(const platform::LogFont*) {}
const platform::LogFont* CDravShape::GetFont() const
{
    return nullptr;
}
void CDravShape::SetJustifyId(int) {}
int CDravShape::GetJustifyId() const
{
    return 0;
}
void CDravShape::Draw(DeviceContext&, double, std::int32_t, std::int32_t, int, bool) {}
void CDravShape::DrawHandles(DeviceContext&, double, std::int32_t, std::int32_t) {}
void CDravShape::Drag(DeviceContext&, double, std::int32_t, std::int32_t, int, std::int32_t, std::int32_t, int, bool,
                      bool)
{
}
void CDravShape::DragConstrained(DeviceContext&, double, std::int32_t, std::int32_t, std::int32_t, std::int32_t, int,
                                 bool, bool)
{
}
bool CDravShape::HitTest(std::int32_t, std::int32_t, double) const
{
    return false;
}
bool CDravShape::IsInRect(const Rect32&) const
{
    return false;
}
// Handle numbers start at 1, so 0 means that no handle was hit.
int CDravShape::HitTestHandle(std::int32_t, std::int32_t, double) const
{
    return 0;
}
Point32 CDravShape::GetHandlePoint(int) const
{
    return {};
}
void CDravShape::SwapGeometry(CDravShape&) {}
void CDravShape::FlipHorizontal(std::int32_t, std::int32_t) {}
void CDravShape::FlipVertical(std::int32_t, std::int32_t) {}
void CDravShape::Rotate90About(std::int32_t, std::int32_t) {}
std::size_t CDravShape::WriteTransferRecord(std::vector<std::uint8_t>*) const
{
    return 0;
}
bool CDravShape::HasFreeHandles() const
{
    return false;
}
void CDravShape::SetKind(int) {}
void CDravShape::Scale(double) {}
Point32 CDravShape::SnapPoint(std::int32_t, std::int32_t, double) const
{
    return {};
}
void CDravShape::SetLabelOffset(std::int32_t, std::int32_t) {}
bool CDravShape::IsEqual(const CDravShape&) const
{
    return false;
}
void CDravShape::RotateAboutOrigin() {}
void CDravShape::FlipAboutOrigin() {}
bool CDravShape::IsDegenerate() const
{
    return false;
}
void CDravShape::WriteEdif(int, std::ostream&, bool) const {}
int CDravShape::GetFigureKind() const
{
    return kFigureNone;
}

// The margin is half the pen width, because a stroke extends to both sides of the geometry.
// Dividing by 2.0 keeps the half: width 5 at zoom 1 gives 2.5.
void CDravShape::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    InvalidateSymbolRect(view, dc, GetBoundingRect(), (m_penWidth / 2.0) * view.GetZoom());
}

void CDravShape::SelectDrawTools(DeviceContext& dc, double scale, bool fill)
{
    try {
        const SymbolSettings& settings = SettingsOf(dc);
        // The width is widened to a signed 64-bit value before it is compared with the setting.
        // The print minimum applies before scaling, so it is in symbol units like the pen width.
        std::int64_t width = m_penWidth;
        if (dc.isPrinting() && width < settings.minPrintLine)
            width = settings.minPrintLine;
        const std::int32_t deviceWidth = TruncToInt(static_cast<double>(width) * scale);
        const bool blackAndWhite = dc.isPrinting() && !settings.colorPrinting;
        // The colour comes from the pen selected on entry, so the caller must select a pen of the
        // wanted colour first.
        const platform::ColorRef color = blackAndWhite ? platform::rgb(0, 0, 0) : dc.currentPen().color;

        Pen pen;
        if (IsWin32s(dc) || dc.isMetafile())
            pen = Pen::create(static_cast<std::uint32_t>(m_penStyle), deviceWidth, color);
        else if (m_penStyle != 0)
            pen = Pen::createExtended(platform::PS_COSMETIC | static_cast<std::uint32_t>(m_penStyle), 1, color);
        else
            pen = Pen::createExtended(platform::PS_GEOMETRIC | platform::PS_ENDCAP_FLAT, deviceWidth, color);
        const Pen previousPen = dc.selectPen(pen);
        // Only the first pen is remembered. If tools are selected again before a restore, the
        // saved pen is still the caller's and not this shape's own; the brush below follows the
        // same rule.
        if (!m_havePrevPen) {
            m_prevPen = previousPen;
            m_havePrevPen = true;
        }
        m_penSelected = true;

        if (!fill)
            return;
        bool selectBrush = false;
        Brush brush;
        if (m_fill == kFillHollow) {
            brush = Brush::hollow();
            selectBrush = true;
        } else if (m_fill == kFillSolid) {
            brush = Brush::solid(color);
            // A background fill that is not printed in black and white matches none of these
            // branches and keeps the brush the caller selected.
            selectBrush = true;
        } else if (m_fill == kFillBackground && blackAndWhite) {
            const Brush& current = dc.currentBrush();
            // Black-and-white printing reduces the caller's brush to two cases: solid white stays
            // white, and everything else becomes black.
            const bool white = current.style == platform::BS_SOLID && current.color == platform::rgb(255, 255, 255);
            brush = Brush::solid(white ? platform::rgb(255, 255, 255) : platform::rgb(0, 0, 0));
            selectBrush = true;
        }
        if (selectBrush) {
            const Brush previousBrush = dc.selectBrush(brush);
            if (!m_havePrevBrush) {
                m_prevBrush = previousBrush;
                m_havePrevBrush = true;
            }
            m_brushSelected = true;
        }
    } catch (const std::bad_alloc&) {
        ShowShapeMessage("Not enough memory to draw.");
    }
}

// Puts back only what was saved, so a call without a preceding selection leaves the context alone.
// Clearing the flags lets the next selection save afresh.
void CDravShape::RestoreDrawTools(DeviceContext& dc)
{
    if (m_havePrevPen)
        dc.selectPen(m_prevPen);
    if (m_havePrevBrush)
        dc.selectBrush(m_prevBrush);
    m_penSelected = m_havePrevPen = false;
    m_brushSelected = m_havePrevBrush = false;
    m_prevPen = Pen{};
    m_prevBrush = Brush{};
}

void CDravShape::DrawHandleSquares(DeviceContext& dc, const std::vector<Point32>& placed)
{
    if (placed.empty())
        return;
    const Pen oldPen = dc.selectPen(Pen::create(platform::PS_SOLID, 0, platform::rgb(0, 0, 0)));
    const Brush oldBrush = dc.selectBrush(Brush::solid(platform::rgb(0, 0, 0)));
    // With this raster mode, drawing the same squares a second time restores the pixels beneath,
    // so one routine both shows and removes handles.
    const int oldRop = dc.setROP2(platform::R2_NOTXORPEN);
    for (const Point32& p : placed)
        dc.rectangle(p.x - kHandleHalf, p.y + kHandleHalf, p.x + kHandleHalf, p.y - kHandleHalf);
    dc.setROP2(oldRop);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

int CDravShape::HitHandleList(const std::vector<Point32>& handles, std::int32_t x, std::int32_t y, double scale) const
{
    if (!m_selected || scale <= 0)
        return 0;
    // Dividing by the scale converts the fixed half size to symbol units: 50 at scale 2, 200 at
    // scale 0.5. The test above excludes a zero or negative scale before this division.
    const std::int32_t t = TruncToInt(kHandleHalf / scale);
    // Where squares overlap, the earliest handle in the list wins.
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const Point32& h = handles[i];
        const Rect32 square{h.x - t, h.y + t, h.x + t, h.y - t};
        if (PtInRectEx(square, x, y))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Appends 16 bytes, four little-endian 32-bit words, after whatever out already holds.
void CDravShape::PutTransferHeader(std::vector<std::uint8_t>& out, std::int32_t kind) const
{
    AppendLE32(out, kind);
    AppendLE32(out, m_origin.x);
    AppendLE32(out, m_origin.y);
    AppendLE32(out, m_penWidth);
}

void CDravShape::WritePenWidthOverride(int level, std::ostream& out) const
{
    // The width is unsigned, so it is cast to match the %d format.
    if (m_penWidth != 0)
        EdifWriteLine(level, EdifFormat("(figureGroupOverride (penWidth %d))", static_cast<int>(m_penWidth)), out);
}

} // namespace symbols
