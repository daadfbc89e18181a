/*
 * Implements the shapes that stand at a single point: a pin with a label offset, an edit pin that
 * also carries a name text, and a start or end marker made of a letter and a short line. Position
 * lives in m_origin, and the parts are placed from it, by PlaceName in the edit pin and by MoveTo
 * in the marker, so whoever changes the origin or the label offset must keep the parts in step.
 * Drag previews only draw, partly through the parts' own Drag, and a commit moves the shape and
 * clears their drag offsets. ToEditPin and ToShapePin build a new pin of the other kind and leave
 * the source unchanged.
 */
#include "symbols/shape_pin.h"

#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapePin, CDravShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CEditPin, CShapePin, 0)
KORVALEN_IMPLEMENT_SERIAL(CShapeStartEnd, CDravShape, 0)

namespace {
// Right of and above the pin, as symbol coordinates are y-up.
constexpr Point32 kDefaultLabelOffset{200, 200};

void drawTextBox(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, const CShapeText& text)
{
    const Rect32 r = text.GetBoundingRect();
    const Point32 a = PlainPlace(x0, y0, scale, r.left, r.top);
    const Point32 b = PlainPlace(x0, y0, scale, r.right, r.bottom);
    const platform::Pen oldPen = dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, platform::rgb(0, 0, 0)));
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::solid(platform::rgb(0, 0, 0)));
    // Black under this mode inverts the pixels below, so the text stays readable inside the box
    // and a second drawing of the same box restores them.
    const int oldRop = dc.setROP2(platform::R2_NOTXORPEN);
    SafeRectangle(dc, a.x, a.y, b.x, b.y);
    dc.setROP2(oldRop);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

// The y-up rectangle around both, a point (an empty rectangle) included.
Rect32 unionOf(Rect32 a, Rect32 b)
{
    // The minima and maxima below are right only for ordered rectangles. An empty one still
    // counts: a pin at (0, 0) and a text from (200, 400) to (500, 200) give left 0, top 400, right
    // 500, bottom 0.
    NormalizeRectYUp(a);
    NormalizeRectYUp(b);
    return {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// A text shape holding one of the marker texts.
CShapeText markerText(const char* text)
{
    const platform::LogFont font = MarkerFont();
    CShapeText t(0, 0, &font, kJustifyLeft);
    t.UpdateExtent(text);
    return t;
}
} // namespace

platform::LogFont MarkerFont()
{
    platform::LogFont f;
    // In a Windows font a negative height asks for the height of the characters rather than of the
    // whole cell; weight 700 is bold.
    f.height = -200;
    f.weight = 700;
    f.setFace("Arial");
    return f;
}

// Pin

Point32 CShapePin::DefaultLabelOffset()
{
    return kDefaultLabelOffset;
}

CShapePin::CShapePin() : m_labelDx(kDefaultLabelOffset.x), m_labelDy(kDefaultLabelOffset.y) {}

CShapePin::CShapePin(Point32 point)
    : CDravShape(point), m_labelDx(kDefaultLabelOffset.x), m_labelDy(kDefaultLabelOffset.y)
{
}

void CShapePin::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    if (ar.isStoring())
        ar << m_kind << m_nameState << m_labelDx << m_labelDy;
    else {
        // The order must match the storing branch. Only the label offset goes through the
        // coordinate check.
        ar >> m_kind >> m_nameState >> m_labelDx >> m_labelDy;
        CheckStoredCoordinates({m_labelDx, m_labelDy});
    }
}

Rect32 CShapePin::GetBoundingRect() const
{
    return {m_origin.x, m_origin.y, m_origin.x, m_origin.y};
}

std::unique_ptr<CDravShape> CShapePin::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate pin.");
}

void CShapePin::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, bool)
{
    // A pin drawn as a shape of its own is never the edited symbol's.
    DrawPin(dc, scale, x0, y0, orientation, 0, nullptr, false);
}

void CShapePin::DrawPin(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, int state,
                        const std::string* text, bool editedSymbol)
{
    // Pins of kind 1 show only while their symbol is the one being edited.
    if (m_kind == 1 && !editedSymbol)
        return;
    // Codes 0 to 8 except 4 can be placed; with any other the pin is drawn at (x0, y0) itself and
    // its own origin is ignored.
    const bool validCode = orientation >= 0 && orientation <= 8 && orientation != 4;
    const Point32 pos = validCode ? PlacePoint(x0, y0, scale, orientation, m_origin.x, m_origin.y) : Point32{x0, y0};
    const SymbolSettings& settings = SettingsOf(dc);
    const double dot = settings.connectionDotSize;
    std::int32_t e = 0;
    // State 0 uses the fixed pin size, the other states the dot size from the settings. In print
    // the dot is at least 1.5 times the minimum line: dot size 1 and a minimum of 50 give 75 times
    // scale rather than 40.
    if (state == 0)
        e = TruncToInt(kPinHalf * scale);
    else if (dc.isPrinting())
        e = TruncToInt(std::max(1.5 * settings.minPrintLine, 40 * dot) * scale);
    else
        e = TruncToInt(40 * dot * scale);
    // The floor is not scaled, so zooming out stops shrinking the mark at 40 device units for dot
    // size 1, in state 0 as well.
    e = std::max(e, TruncToInt(40 * dot));
    // GDI outside Windows NT keeps only 16 bits of a coordinate, so a mark reaching past that
    // range would turn up elsewhere. It is skipped whole, text included, and the limits are
    // computed in 64 bits so that the test itself cannot wrap.
    if (!IsWindowsNT(dc)) {
        const std::int64_t l = static_cast<std::int64_t>(pos.x) - e, r = static_cast<std::int64_t>(pos.x) + e;
        const std::int64_t b = static_cast<std::int64_t>(pos.y) - e, t = static_cast<std::int64_t>(pos.y) + e;
        if (l < -32768 || r > 32767 || b < -32768 || t > 32767)
            return;
    }
    const platform::ColorRef color = dc.currentPen().color;
    // Selection is shown by inverting, which suits only the screen; printers and metafiles get the
    // ordinary look.
    const bool plain = !m_selected || dc.isPrinting() || dc.isMetafile();
    platform::Brush brush;
    int oldRop = 0;
    if (plain) {
        brush = state == 0 ? platform::Brush::hollow() : platform::Brush::solid(color);
    } else {
        brush = platform::Brush::solid(platform::rgb(0, 0, 0));
        // The mode applies to the pen as well as the brush, so it must be set back after the mark
        // and before the text.
        oldRop = dc.setROP2(platform::R2_NOTXORPEN);
    }
    const platform::Brush oldBrush = dc.selectBrush(brush);
    // State 0 is a diamond and state 1 a dot. Any other state draws no mark, although the text
    // below may still appear.
    if (state == 0) {
        const Point32 diamond[4] = {{pos.x - e, pos.y}, {pos.x, pos.y + e}, {pos.x + e, pos.y}, {pos.x, pos.y - e}};
        SafePolygon(dc, diamond, 4, true);
    } else if (state == 1) {
        SafeEllipse(dc, pos.x - e, pos.y + e, pos.x + e, pos.y - e);
    }
    dc.selectBrush(oldBrush);
    if (!plain)
        dc.setROP2(oldRop);
    // In state 0 the text appears only in the edited symbol; in the other states it appears
    // whenever one is given.
    if (text && (editedSymbol || state != 0)) {
        const platform::ColorRef oldColor = dc.setTextColor(color);
        SafeTextOut(dc, pos.x + TruncToInt(24 * scale), pos.y + TruncToInt(-8 * scale), *text);
        dc.setTextColor(oldColor);
    }
}

void CShapePin::Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                     std::int32_t dx, std::int32_t dy, int, bool first, bool commit)
{
    // The handle number is ignored, since a pin has no part to drag on its own. The label offset
    // is relative and needs no change.
    if (commit) {
        m_origin.x += dx;
        m_origin.y += dy;
        m_dragOffset = {};
        return;
    }
    const std::int32_t e = TruncToInt(kPinHalf * scale);
    // With a hollow brush the preview is just the outline and does not paint over what it passes.
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    RunDragProtocol(dx, dy, first, [&](std::int32_t ox, std::int32_t oy) {
        const Point32 p = PlaceMoved(x0, y0, scale, orientation, m_origin.x, m_origin.y, ox, oy);
        const Point32 diamond[4] = {{p.x - e, p.y}, {p.x, p.y + e}, {p.x + e, p.y}, {p.x, p.y - e}};
        SafePolygon(dc, diamond, 4, true);
    });
    dc.selectBrush(oldBrush);
}

bool CShapePin::HitTest(std::int32_t x, std::int32_t y, double) const
{
    // The target is a square with its edges included, measured in symbol units, so the scale plays
    // no part. The difference is taken in 64 bits.
    return std::llabs(static_cast<std::int64_t>(x) - m_origin.x) <= kPinHalf &&
           std::llabs(static_cast<std::int64_t>(y) - m_origin.y) <= kPinHalf;
}

bool CShapePin::IsInRect(const Rect32& rect) const
{
    return PtInRectEx(rect, m_origin.x, m_origin.y);
}

void CShapePin::FlipHorizontal(std::int32_t cx, std::int32_t)
{
    m_origin.x = 2 * cx - m_origin.x;
    // The offset gives the label's left edge, and the label counts as 200 wide. Mirroring makes
    // the old right edge the new left one: 200 becomes -400, and a second flip brings back 200.
    m_labelDx = -m_labelDx - 200;
}

void CShapePin::FlipVertical(std::int32_t, std::int32_t cy)
{
    m_origin.y = 2 * cy - m_origin.y;
    // Vertically the offset gives the top edge of a label 200 high, so the old bottom edge becomes
    // the new top: 200 becomes 0, and 0 becomes 200 again.
    m_labelDy = 200 - m_labelDy;
}

void CShapePin::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    m_origin = RotateQuarterAbout(m_origin, cx, cy);
    // Turns the 200 by 200 label box and takes its new upper left corner. Four turns return to the
    // start: (200, 200), (0, -200), (-400, 0), (-200, 400), (200, 200).
    const std::int32_t dx = m_labelDx;
    m_labelDx = m_labelDy - 200;
    m_labelDy = -dx;
}

std::size_t CShapePin::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    PutTransferHeader(*out, kTransferPin);
    AppendLE32(*out, m_kind);
    AppendLE32(*out, m_nameState);
    AppendLE32(*out, m_labelDx);
    AppendLE32(*out, m_labelDy);
    return 32;
}

void CShapePin::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    // The area is lopsided, 1016 to the right and 762 down against kPinHalf on the other sides,
    // which leaves room for the text DrawPin puts to the right.
    InvalidateSymbolRect(view, dc, {m_origin.x - kPinHalf, m_origin.y + kPinHalf, m_origin.x + 1016, m_origin.y - 762},
                         0);
}

Point32 CShapePin::SnapPoint(std::int32_t x, std::int32_t y, double scale) const
{
    // Pointer and pin are compared in scaled coordinates, and the point returned is scaled too;
    // (0, 0) is returned when the pin is out of reach.
    const Point32 p{TruncToInt(scale * m_origin.x), TruncToInt(scale * m_origin.y)};
    const double reach = kPinHalf * scale;
    if (std::abs(static_cast<double>(x) - p.x) <= reach && std::abs(static_cast<double>(y) - p.y) <= reach)
        return p;
    return {};
}

// Leaves an edit pin's name where it is, so PlaceName or SetOrigin has to follow.
void CShapePin::SetLabelOffset(std::int32_t dx, std::int32_t dy)
{
    m_labelDx = dx;
    m_labelDy = dy;
}

bool CShapePin::IsEqual(const CDravShape& other) const
{
    const auto* o = dynamic_cast<const CShapePin*>(&other);
    // The label offset is not compared, so pins that differ only in where their label stands are
    // equal.
    return o && m_origin == o->m_origin && m_kind == o->m_kind && m_nameState == o->m_nameState;
}

std::unique_ptr<CEditPin> CShapePin::ToEditPin() const
{
    try {
        auto pin = std::make_unique<CEditPin>();
        pin->m_nameState = m_nameState;
        // Any kind other than 1 becomes 0 in the copy.
        pin->m_kind = m_kind == 1 ? 1 : 0;
        // The offset must be set before SetOrigin, which places the name from it.
        pin->SetLabelOffset(m_labelDx, m_labelDy);
        // The caller places the pin; until then it stands where this one does.
        pin->SetOrigin(m_origin.x, m_origin.y);
        return pin;
    } catch (const std::bad_alloc&) {
        // The user is told here; the caller still has to handle the null result.
        ShowShapeMessage("Not enough memory to duplicate pin.");
        return nullptr;
    }
}

// Edit pin

CEditPin::CEditPin() : m_name(markerText("#"))
{
    PlaceName();
}

CEditPin::CEditPin(Point32 point, int side) : CShapePin(point), m_name(markerText("#"))
{
    const Point32 d = DefaultLabelOffset();
    // With the default of (200, 200), side 1 puts the label at (-400, 200), the place a horizontal
    // flip would give, and side 4 at (200, -200). Other sides keep the default.
    if (side == 1)
        SetLabelOffset(-2 * d.x, d.y);
    else if (side == 4)
        SetLabelOffset(d.x, -d.y);
    PlaceName();
}

CEditPin::CEditPin(const CEditPin& other) : CShapePin(other), m_name(other.m_name) {}

// Restores the rule that the name stands at the pin's origin plus the label offset. It must run
// after a change to either.
void CEditPin::PlaceName()
{
    m_name.m_origin = {m_origin.x + m_labelDx, m_origin.y + m_labelDy};
}

void CEditPin::SetOrigin(std::int32_t x, std::int32_t y)
{
    m_origin = {x, y};
    PlaceName();
}

void CEditPin::serialize(platform::Archive& ar)
{
    CShapePin::serialize(ar);
    // Nothing of the name goes into the stream, so its position has to be rebuilt from the origin
    // and offset just read.
    if (ar.isLoading())
        PlaceName();
}

Rect32 CEditPin::GetBoundingRect() const
{
    return unionOf(CShapePin::GetBoundingRect(), m_name.GetBoundingRect());
}

std::unique_ptr<CDravShape> CEditPin::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate pin.");
}

void CEditPin::DrawWithName(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                            int state, const std::string* text, bool editedSymbol)
{
    // The tools come first because the text colour is read from the pen they select. The name is
    // drawn with orientation 0, whatever orientation the pin has.
    SelectDrawTools(dc, scale, false);
    const platform::ColorRef oldColor = dc.setTextColor(dc.currentPen().color);
    DrawPin(dc, scale, x0, y0, orientation, state, text, editedSymbol);
    m_name.Draw(dc, scale, x0, y0, 0, false);
    dc.setTextColor(oldColor);
    RestoreDrawTools(dc);
}

std::unique_ptr<CShapePin> CEditPin::ToShapePin() const
{
    try {
        // The name text has no place in a plain pin and is left behind; only the label offset
        // carries over.
        auto pin = std::make_unique<CShapePin>(m_origin);
        pin->m_nameState = m_nameState;
        pin->m_kind = m_kind == 1 ? 1 : 0;
        pin->SetLabelOffset(m_labelDx, m_labelDy);
        return pin;
    } catch (const std::bad_alloc&) {
        ShowShapeMessage("Not enough memory to duplicate pin.");
        return nullptr;
    }
}

void CEditPin::DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0)
{
    if (m_selected)
        drawTextBox(dc, scale, x0, y0, m_name);
}

void CEditPin::Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, std::int32_t dx,
                    std::int32_t dy, int handle, bool first, bool commit)
{
    // Handle 2 is the name: it moves against the pin, so only the label offset changes. The
    // preview passes handle 0 on, which drags the text as a whole.
    if (handle == 2) {
        if (commit) {
            m_labelDx += dx;
            m_labelDy += dy;
            PlaceName();
            m_dragOffset = {};
            // The previews ran through the name's own Drag, so its offset must be cleared as well,
            // or the next drag would start from a stale one.
            m_name.m_dragOffset = {};
            return;
        }
        m_name.Drag(dc, scale, x0, y0, 0, dx, dy, 0, first, false);
        return;
    }
    if (commit) {
        // The base class moves the origin first; PlaceName then brings the name along.
        CShapePin::Drag(dc, scale, x0, y0, orientation, dx, dy, handle, first, true);
        m_name.m_dragOffset = {};
        PlaceName();
        return;
    }
    CShapePin::Drag(dc, scale, x0, y0, orientation, dx, dy, handle, first, false);
    m_name.Drag(dc, scale, x0, y0, orientation, dx, dy, 0, first, false);
}

bool CEditPin::HitTest(std::int32_t x, std::int32_t y, double scale) const
{
    return CShapePin::HitTest(x, y, scale) || m_name.HitTest(x, y, scale);
}

int CEditPin::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    // Returns 2 for the name, the handle number Drag expects, and 0 for no handle.
    return m_name.HitTest(x, y, scale) ? 2 : 0;
}

Point32 CEditPin::GetHandlePoint(int handle) const
{
    // Handle 2 drags the name, yet its point is the pin's origin, from which the label offset is
    // measured.
    return handle == 2 ? m_origin : Point32{};
}

void CEditPin::SwapGeometry(CDravShape& other)
{
    auto* o = dynamic_cast<CEditPin*>(&other);
    if (!o)
        return;
    std::swap(m_selected, o->m_selected);
    std::swap(m_origin, o->m_origin);
    std::swap(m_kind, o->m_kind);
    std::swap(m_nameState, o->m_nameState);
    std::swap(m_labelDx, o->m_labelDx);
    std::swap(m_labelDy, o->m_labelDy);
    // The name's position is swapped along with origin and offset, so PlaceName is not needed. The
    // name texts stay with their pins.
    std::swap(m_name.m_origin, o->m_name.m_origin);
}

void CEditPin::FlipHorizontal(std::int32_t cx, std::int32_t cy)
{
    CShapePin::FlipHorizontal(cx, cy);
    PlaceName();
}

void CEditPin::FlipVertical(std::int32_t cx, std::int32_t cy)
{
    CShapePin::FlipVertical(cx, cy);
    PlaceName();
}

void CEditPin::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    CShapePin::Rotate90About(cx, cy);
    PlaceName();
}

void CEditPin::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    CShapePin::Invalidate(view, dc);
    m_name.Invalidate(view, dc);
}

// Start and end markers

CShapeStartEnd::CShapeStartEnd(std::int32_t kind)
    : m_kind(kind), m_label(markerText(kind == kStart ? "S" : "E")), m_tick(Point32{}, -200, -200)
{
    MoveTo(0, 0);
}

CShapeStartEnd::CShapeStartEnd(std::int32_t kind, std::int32_t x, std::int32_t y) : CShapeStartEnd(kind)
{
    MoveTo(x, y);
}

CShapeStartEnd::CShapeStartEnd(const CShapeStartEnd& other)
    : CDravShape(other), m_kind(other.m_kind), m_label(other.m_label), m_tick(other.m_tick)
{
}

// Places both parts from the marker's point: at (1000, 1000) the line runs to (800, 800) and the
// letter stands at (600, 800). The line's offset is reset each time, so the marker keeps its form
// through every move.
void CShapeStartEnd::MoveTo(std::int32_t x, std::int32_t y)
{
    m_origin = {x, y};
    m_label.m_origin = {x - 400, y - 200};
    m_tick.m_origin = {x, y};
    m_tick.m_dx = -200;
    m_tick.m_dy = -200;
}

void CShapeStartEnd::DrawMarker(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0)
{
    const platform::ColorRef oldColor = dc.setTextColor(dc.currentPen().color);
    m_label.Draw(dc, scale, x0, y0, 0, false);
    m_tick.Draw(dc, scale, x0, y0, 0, false);
    dc.setTextColor(oldColor);
}

Rect32 CShapeStartEnd::GetBoundingRect() const
{
    return unionOf(m_tick.GetBoundingRect(), m_label.GetBoundingRect());
}

std::unique_ptr<CDravShape> CShapeStartEnd::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate this object.");
}

void CShapeStartEnd::DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0)
{
    if (m_selected)
        drawTextBox(dc, scale, x0, y0, m_label);
}

void CShapeStartEnd::Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                          std::int32_t dx, std::int32_t dy, int, bool first, bool commit)
{
    if (commit) {
        // The commit goes through MoveTo instead of the parts' own Drag, so the offsets their
        // previews left must be cleared by hand.
        MoveTo(m_origin.x + dx, m_origin.y + dy);
        m_label.m_dragOffset = {};
        m_tick.m_dragOffset = {};
        m_dragOffset = {};
        return;
    }
    m_tick.Drag(dc, scale, x0, y0, orientation, dx, dy, 0, first, false);
    m_label.Drag(dc, scale, x0, y0, orientation, dx, dy, 0, first, false);
}

bool CShapeStartEnd::HitTest(std::int32_t x, std::int32_t y, double scale) const
{
    return m_label.HitTest(x, y, scale) || m_tick.HitTest(x, y, scale);
}

bool CShapeStartEnd::IsInRect(const Rect32& rect) const
{
    return PtInRectEx(rect, m_origin.x, m_origin.y);
}

void CShapeStartEnd::SwapGeometry(CDravShape& other)
{
    auto* o = dynamic_cast<CShapeStartEnd*>(&other);
    if (!o)
        return;
    std::swap(m_selected, o->m_selected);
    std::swap(m_kind, o->m_kind);
    // The letter belongs to the kind and has to change sides with it, line ends included.
    std::swap(m_label.m_text, o->m_label.m_text);
    std::swap(m_label.m_lineEnds, o->m_label.m_lineEnds);
    // Both points are copied first, because the first MoveTo overwrites m_origin.
    const Point32 mine = m_origin, theirs = o->m_origin;
    MoveTo(theirs.x, theirs.y);
    o->MoveTo(mine.x, mine.y);
}

void CShapeStartEnd::FlipHorizontal(std::int32_t cx, std::int32_t)
{
    // Flips and turns move only the marker's point; letter and line keep their usual arrangement
    // beside it.
    MoveTo(2 * cx - m_origin.x, m_origin.y);
}

void CShapeStartEnd::FlipVertical(std::int32_t, std::int32_t cy)
{
    MoveTo(m_origin.x, 2 * cy - m_origin.y);
}

void CShapeStartEnd::Rotate90About(std::int32_t cx, std::int32_t cy)
{
    const Point32 p = RotateQuarterAbout(m_origin, cx, cy);
    MoveTo(p.x, p.y);
}

void CShapeStartEnd::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    m_tick.Invalidate(view, dc);
    m_label.Invalidate(view, dc);
}

Point32 CShapeStartEnd::SnapPoint(std::int32_t, std::int32_t, double scale) const
{
    // The pointer position is ignored, so a marker offers its scaled point at any distance.
    return {TruncToInt(scale * m_origin.x), TruncToInt(scale * m_origin.y)};
}

} // namespace symbols
