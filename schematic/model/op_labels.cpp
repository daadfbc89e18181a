/*
 * Draws and manages labels that show simulation values on a drawing. The free and the attached
 * operating-point label have different base classes but the same behaviour, so both forward to the
 * file's local functions, passing themselves and their OpLabelData. That data holds the quantity's
 * name, its kind (voltage, current or power) and whether the label is anchored; the kind decides
 * visibility, colour and alignment. The third class is a movable box that points at a target label
 * and formats its number with Readout.
 */
#include "schematic/model/op_labels.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "symbols/gdi_utils.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace schematic {

// These classes are created empty when read from an archive, which is why each has a default
// constructor that sets its label kind.
KORVALEN_IMPLEMENT_SERIAL(COPLabel, CDravLabel, 0)
KORVALEN_IMPLEMENT_SERIAL(CRelOPLabel, CDravRelativeLabel, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravDspPointerLabel, CDravLabel, 0)

namespace {
// Without characteristics to consult a label is shown; with them, a kind other than the three
// known ones is hidden.
bool KindShownIn(const ItemChars* c, std::int32_t kind)
{
    if (!c)
        return true;
    switch (kind) {
    case kOpVoltage: return c->on(ItemChars::showVoltageOps);
    case kOpCurrent: return c->on(ItemChars::showCurrentOps);
    case kOpPower: return c->on(ItemChars::showPowerOps);
    default: return false;
    }
}

// Unlike KindShownIn, an unknown kind falls back to the voltage colour here. Without
// characteristics the colour is 0, which is black.
platform::ColorRef KindColour(const ItemChars* c, std::int32_t kind)
{
    if (!c)
        return 0;
    switch (kind) {
    case kOpCurrent: return (*c)[ItemChars::currentOpColor];
    case kOpPower: return (*c)[ItemChars::powerOpColor];
    default: return (*c)[ItemChars::voltageOpColor];
    }
}

// Storing writes "name=value"; reading splits it again.
void SerializeOpText(platform::Archive& ar, CDravLabel& label, OpLabelData& op, const std::function<void()>& base)
{
    if (ar.isStoring()) {
        const std::string value = label.m_text.m_text;
        // The label's own text is changed for the duration of the base call, because the base
        // writes that field. It is put back on both ways out, so a failed save does not leave the
        // name inside the displayed value.
        if (!op.quantity.empty())
            label.m_text.m_text = op.quantity + "=" + value;
        try {
            base();
        } catch (...) {
            label.m_text.m_text = value;
            throw;
        }
        label.m_text.m_text = value;
        return;
    }
    base();
    const std::string text = label.m_text.m_text;
    // Split at the first '=': "v1=5V" gives the quantity "v1" and the text "5V". A text without
    // '=' stays whole, and quantity and kind keep their values.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        return;
    op.quantity = text.substr(0, eq);
    label.m_text.m_text = text.substr(eq + 1);
    if (!label.m_text.m_text.empty()) {
        // The kind is not stored by itself but recovered from the unit at the end of the value, so
        // "2.5mA" becomes a current. Another last character leaves the kind unchanged.
        switch (label.m_text.m_text.back()) {
        case 'A': op.kind = kOpCurrent; break;
        case 'V': op.kind = kOpVoltage; break;
        case 'W': op.kind = kOpPower; break;
        default: break;
        }
    }
}

Rect32 OpRect(Rect32 r)
{
    r = NormalRect(r);
    // Both label classes take their bounding rectangle from here, so drawing, hit testing,
    // highlighting and alignment agree. A left of 100 and a right of 500 become 25 and 575, while
    // top and bottom each move by 10.
    return {r.left - 75, r.top + 10, r.right + 75, r.bottom - 10};
}

// Moves the label by its own size, with sign -1 to apply the shift and 1 to take it back. With a
// width of 200 and bottom minus top of 80, a voltage label at (1000, 500) goes to (800, 420), but
// a power label goes to (800, 500). Taking the shift back needs the same kind and the same size as
// applying it.
void Align(CDravLabel& l, std::int32_t kind, const Rect32& R, int sign)
{
    const Rect32 r = NormalRect(R);
    l.m_x += sign * (r.right - r.left);
    if (kind == kOpVoltage || kind == kOpCurrent)
        l.m_y += sign * (r.bottom - r.top);
}

// The app's font of operating-point labels, or the default one outside a
// drawing.
platform::LogFont OpLabelFontOf(const CDravDrwgItem& item)
{
    CDravApp* app = item.App();
    return app ? app->OpLabelFont() : DefaultOpLabelFont();
}

void DrawOp(CDravLabel& l, const OpLabelData& op, DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy,
            bool outline)
{
    if (outline)
        return;
    const ItemChars* d = l.GetDrawingCharacteristics();
    if (d && !d->on(ItemChars::showVoltageOps) && !d->on(ItemChars::showCurrentOps) && !d->on(ItemChars::showPowerOps))
        return;
    if (!KindShownIn(d, op.kind))
        return;
    const Rect32 r = l.CalcBoundingRect();
    Rect32 s{dx + symbols::TruncToInt(r.left * scale), dy + symbols::TruncToInt(r.top * scale),
             dx + symbols::TruncToInt(r.right * scale), dy + symbols::TruncToInt(r.bottom * scale)};
    // GDI on Windows versions outside the NT line uses 16-bit coordinates, so a corner beyond that
    // range would wrap round. Each edge is held inside it, for example 40000 becomes 32767. Only
    // the background rectangle is clamped; the text position is computed separately below.
    if (!symbols::IsWindowsNT(dc) && COPLabel::SegmentOutOfRange(s.left, s.top, s.right, s.bottom)) {
        auto clamp = [](std::int32_t& v) { v = v > 32766 ? 32767 : (v < -32767 ? -32768 : v); };
        clamp(s.left);
        clamp(s.top);
        clamp(s.right);
        clamp(s.bottom);
    }
    const platform::ColorRef colour = KindColour(l.GetCharacteristics(), op.kind);
    platform::ColorRef oldText;
    // A selected or highlighted label gets no background of its own, so that the highlight is not
    // painted over; its text takes the kind's colour instead.
    if (l.m_selected || l.m_highlighted) {
        oldText = dc.setTextColor(colour);
    } else if (dc.isPrinting()) {
        // On paper the background is white, with the text in the kind's colour or in black. On
        // screen it is the reverse: white text on the kind's colour.
        const platform::Brush white = platform::Brush::solid(0xFFFFFF);
        symbols::SafeFillRect(dc, s, &white);
        oldText = dc.setTextColor(l.Preferences().printInColour ? colour : 0);
    } else {
        const platform::Brush fill = platform::Brush::solid(colour);
        symbols::SafeFillRect(dc, s, &fill);
        oldText = dc.setTextColor(0xFFFFFF);
    }
    const Point32 o = l.TextOrigin();
    l.m_text.Draw(dc, scale, dx + symbols::TruncToInt(o.x * scale), dy + symbols::TruncToInt(o.y * scale), 0, true);
    // Each branch above saved the previous text colour, and the context must get it back because
    // later items draw with it.
    dc.setTextColor(oldText);
}

bool OpSetSelect(CDravLabel& l, const OpLabelData& op, bool select)
{
    // A hidden label cannot be selected, and the attempt also clears a selection left from when it
    // was visible. The result tells whether the request was carried out, not whether the label is
    // now selected, so deselecting a visible label returns true.
    if (!KindShownIn(l.GetDrawingCharacteristics(), op.kind)) {
        l.m_selected = 0;
        return false;
    }
    l.m_selected = select ? 1 : 0;
    return true;
}

bool OpHitTest(const CDravLabel& l, const OpLabelData& op, std::int32_t x, std::int32_t y)
{
    // A click within 100 units of the rectangle still counts, but a hidden label is never hit.
    return KindShownIn(l.GetDrawingCharacteristics(), op.kind) && PtInRectTolerance(l.CalcBoundingRect(), x, y, 100);
}

void OpDrawHighlight(CDravLabel& l, const OpLabelData& op, DeviceContext& dc, double scale, std::int32_t dx,
                     std::int32_t dy, const std::function<void(const Rect32&)>& fill)
{
    if (!KindShownIn(l.GetDrawingCharacteristics(), op.kind)) {
        l.m_selected = 0;
        return;
    }
    (void)dc;
    (void)scale;
    (void)dx;
    (void)dy;
    // The callback already holds the device context, scale and offsets, so only the rectangle is
    // handed over.
    fill(l.CalcBoundingRect());
}

// Keeps an anchored tag beside its anchor while its text changes.
bool OpSetText(CDravLabel& l, OpLabelData& op, const std::string& text, int anchored)
{
    // The old shift has to be undone with the old text's size, before UpdateExtent changes it. For
    // a label at x 800 that is 200 wide, x returns to 1000; if the new text is 260 wide, the shift
    // below puts it at 740. Changing the text first would make the label creep with each update.
    if (op.anchored)
        Align(l, op.kind, l.CalcBoundingRect(), 1);
    op.anchored = anchored ? 1 : 0;
    l.m_text.UpdateExtent(text);
    const Rect32 r = l.CalcBoundingRect();
    // When anchored is 0 the shift stays undone, and the label remains at the point it was
    // anchored to.
    if (op.anchored)
        Align(l, op.kind, r, -1);
    return true;
}
} // namespace

// ---- free OP label ----

COPLabel::COPLabel()
{
    m_kind = kLabelOperatingPoint;
}

COPLabel::COPLabel(CDravLayer* layer, std::int32_t kind) : CDravLabel(layer, kLabelOperatingPoint)
{
    // The text comes from simulation results, so it is not open to editing by the user.
    m_editable = 0;
    m_op.kind = kind;
    const platform::LogFont font = OpLabelFontOf(*this);
    m_text.SetFont(&font);
}

void COPLabel::serialize(platform::Archive& ar)
{
    SerializeOpText(ar, *this, m_op, [&] { CDravLabel::serialize(ar); });
}

bool COPLabel::HitTest(std::int32_t x, std::int32_t y) const
{
    return OpHitTest(*this, m_op, x, y);
}

void COPLabel::Rotate()
{
    // These labels cannot be turned or mirrored; the request is answered with a beep and nothing
    // changes.
    platform::messages().beep(platform::mb::IconError);
}
void COPLabel::Mirror()
{
    platform::messages().beep(platform::mb::IconError);
}
bool COPLabel::ToggleSelect()
{
    return SetSelect(!m_selected);
}

bool COPLabel::SetSelect(bool select)
{
    return OpSetSelect(*this, m_op, select);
}

Rect32 COPLabel::CalcBoundingRect() const
{
    return OpRect(CDravLabel::CalcBoundingRect());
}

void COPLabel::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    DrawOp(*this, m_op, dc, scale, dx, dy, outline);
}

void COPLabel::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    OpDrawHighlight(*this, m_op, dc, scale, dx, dy, [&](const Rect32& r) { FillHighlight(dc, scale, dx, dy, r); });
}

std::unique_ptr<CDravDrwgItem> COPLabel::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate label.");
}

bool COPLabel::SetText(const std::string& text, int anchored)
{
    return OpSetText(*this, m_op, text, anchored);
}

bool COPLabel::PointOutOfRange(std::int64_t x, std::int64_t y)
{
    // The limits are those of a signed 16-bit number, both ends included. The 64-bit parameters
    // let callers pass larger values without losing digits.
    return x < -32768 || x > 32767 || y < -32768 || y > 32767;
}

bool COPLabel::SegmentOutOfRange(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    // Only the two end points are tested, which is enough: a straight line between two points in
    // range stays in range.
    return PointOutOfRange(x1, y1) || PointOutOfRange(x2, y2);
}

void COPLabel::PlaceAt(std::int32_t x, std::int32_t y, bool anchored)
{
    m_x = x;
    m_y = y;
    // Stored so that a later SetText knows there is a shift to undo.
    m_op.anchored = anchored ? 1 : 0;
    // Measured before the shift, since Align needs only the size. The position was set afresh
    // above, so no earlier shift has to be taken back, and m_rect is computed last to match the
    // final place.
    const Rect32 r = CalcBoundingRect();
    if (anchored)
        Align(*this, m_op.kind, r, -1);
    m_rect = CalcBoundingRect();
}

// ---- attached OP label ----

CRelOPLabel::CRelOPLabel()
{
    m_kind = kLabelOperatingPoint;
}

CRelOPLabel::CRelOPLabel(CDravLayer* layer, std::int32_t kind, CDravDrwgItem* owner)
    : CDravRelativeLabel(layer, kLabelOperatingPoint, owner)
{
    m_editable = 0;
    m_op.kind = kind;
    const platform::LogFont font = OpLabelFontOf(*this);
    m_text.SetFont(&font);
}

// Makes an attached label from a free one, which is left unchanged. The text's measured size is
// copied with its font, so no new measurement is needed; the position is not taken over here.
CRelOPLabel::CRelOPLabel(const COPLabel& free, CDravDrwgItem* owner)
    : CDravRelativeLabel(free.m_layer, kLabelOperatingPoint, owner)
{
    m_editable = 0;
    m_op = free.m_op;
    m_text.m_text = free.m_text.m_text;
    m_text.m_font = free.m_text.m_font;
    m_text.m_width = free.m_text.m_width;
    m_text.m_height = free.m_text.m_height;
    m_text.m_justify = free.m_text.m_justify;
    m_text.m_orientation = free.m_text.m_orientation;
}

void CRelOPLabel::serialize(platform::Archive& ar)
{
    SerializeOpText(ar, *this, m_op, [&] { CDravRelativeLabel::serialize(ar); });
}

bool CRelOPLabel::HitTest(std::int32_t x, std::int32_t y) const
{
    return OpHitTest(*this, m_op, x, y);
}

void CRelOPLabel::Rotate()
{
    // Refused in the same way as for the free label.
    platform::messages().beep(platform::mb::IconError);
}
void CRelOPLabel::Mirror()
{
    platform::messages().beep(platform::mb::IconError);
}
bool CRelOPLabel::ToggleSelect()
{
    return SetSelect(!m_selected);
}

bool CRelOPLabel::SetSelect(bool select)
{
    return OpSetSelect(*this, m_op, select);
}

Rect32 CRelOPLabel::CalcBoundingRect() const
{
    // Goes to CDravLabel and not to the direct base, so the size comes out the same way as for the
    // free label.
    return OpRect(CDravLabel::CalcBoundingRect());
}

void CRelOPLabel::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    DrawOp(*this, m_op, dc, scale, dx, dy, outline);
}

void CRelOPLabel::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    OpDrawHighlight(*this, m_op, dc, scale, dx, dy, [&](const Rect32& r) { FillHighlight(dc, scale, dx, dy, r); });
}

std::unique_ptr<CDravDrwgItem> CRelOPLabel::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate label.");
}

bool CRelOPLabel::SetText(const std::string& text, int anchored)
{
    return OpSetText(*this, m_op, text, anchored);
}

// ---- DSP pointer label ----

CDravDspPointerLabel::CDravDspPointerLabel()
{
    m_kind = kLabelDsp;
}

CDravDspPointerLabel::CDravDspPointerLabel(CDravLayer* layer, std::int32_t x, std::int32_t y,
                                           CDravRelativeLabel* target, std::int32_t quadrant)
    : CDravLabel(layer, x, y, kLabelDsp), m_target(target), m_quadrant(quadrant)
{
    m_editable = 0;
}

Rect32 CDravDspPointerLabel::CalcBoundingRect() const
{
    // The size comes from m_box alone and does not follow the length of the number shown.
    return {m_x, m_y, m_x + m_box.cx, m_y + m_box.cy};
}

std::pair<std::string, int> CDravDspPointerLabel::Readout(double v, int D)
{
    // D is the number of display cells; a setting outside 1 to 9 falls back to 4.
    if (D < 1 || D > 9)
        D = 4;
    std::string cells;
    const bool negative = v < 0;
    const int cellsForDigits = negative ? D - 1 : D;
    // The minus sign takes a cell, so four cells reach 9999 upwards but only -999 downwards.
    // Beyond that, or for NaN, which the comparisons would miss, the result is a row of dashes
    // with dot -1.
    const double max = std::pow(10.0, cellsForDigits) - 1;
    if (v < -max || v > max || std::isnan(v))
        return {std::string(static_cast<std::size_t>(D), '-'), -1};
    const double a = std::fabs(v);
    // The decimal exponent, 1 for 12.346. Zero has no logarithm and is given exponent 0.
    int e = a > 0 ? static_cast<int>(std::floor(std::log10(a))) : 0;
    // Scaled to hold one digit more than there are cells, for rounding: 12.346 with D 4 gives
    // 12346.
    long long n = static_cast<long long>(std::pow(10.0, D - e) * a);
    int p = e;
    if (negative) {
        cells += '-';
        ++p;
    }
    const int point = negative ? 1 : 0;
    // A value below 1 needs zeros ahead of its first digit: 0.05 has exponent -2, so two zeros are
    // added and p reaches 0. With two cells left the result is "0050" with dot 0, read as 0.050.
    while (p < point) {
        cells += '0';
        ++p;
    }
    const int r = D - static_cast<int>(cells.size());
    if (n > 0)
        n += 5 * static_cast<long long>(std::pow(10.0, D - r));
    std::string digits = std::to_string(n < 0 ? 0 : n);
    if (static_cast<int>(digits.size()) < r)
        digits.insert(0, static_cast<std::size_t>(r) - digits.size(), '0');
    cells += digits.substr(0, static_cast<std::size_t>(std::max(0, r)));
    // The dot is the index of the cell that the point follows, so "1235" with dot 1 reads 12.35. A
    // positive number that fills its cells with whole digits, such as 1234, gets -1 because no
    // point is needed.
    const int dot = (negative || p != r - 1) ? p : -1;
    return {cells, dot};
}

void CDravDspPointerLabel::Drag(DeviceContext*, double scale, std::int32_t dx, std::int32_t dy, bool first,
                                CDravView* view)
{
    if (first)
        m_dragOffset = {};
    // Without a view there is no zoom to convert by, so the offset is only remembered and the
    // label does not move.
    if (!view) {
        m_dragOffset = {dx, dy};
        return;
    }
    view->InvalidateItemInAllPanes(*this);
    // Screen distances are divided by the zoom to get drawing units, with a zoom of 0 taken as 1.
    // Fractions are dropped: 5 pixels at zoom 2 move the label by 2.
    const double s = view->GetZoom() == 0 ? 1 : view->GetZoom();
    m_x += static_cast<std::int32_t>(dx / s);
    m_y += static_cast<std::int32_t>(dy / s);
    (void)scale;
    m_rect = CalcBoundingRect();
    if (m_target) {
        const Point32 o = m_target->TextOrigin();
        const bool at = o.y >= m_y;
        // The quadrant records on which side of the target's text the box lies. Left of the origin
        // it is 4 or 1 and otherwise 2 or 3, the first of each pair when the origin's y is not
        // less than the box's.
        m_quadrant = m_x < o.x ? (at ? 4 : 1) : (at ? 2 : 3);
    }
    view->InvalidateItemInAllPanes(*this);
}

void CDravDspPointerLabel::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    if (outline || !m_target)
        return;
    const Rect32 r = CalcBoundingRect();
    const Rect32 s{dx + symbols::TruncToInt(r.left * scale), dy + symbols::TruncToInt(r.top * scale),
                   dx + symbols::TruncToInt(r.right * scale), dy + symbols::TruncToInt(r.bottom * scale)};
    // Used when the label has no application to ask; being static, it outlives the reference taken
    // below.
    static const DspSettings kDefaults;
    CDravApp* app = App();
    const DspSettings& dsp = app ? app->Dsp() : kDefaults;
    const platform::Brush fill = platform::Brush::solid(dsp.fillColor);
    symbols::SafeFillRect(dc, s, &fill);
    const auto [cells, dot] = Readout(m_value, dsp.numDigits);
    (void)dot;
    dc.textOut(s.left, s.top, cells);
}

void CDravDspPointerLabel::SwapContents(CDravDrwgItem& other)
{
    CDravLabel::SwapContents(other);
    if (CDravDrawing* d = GetDrawing())
        for (CDravView* v : d->Views())
            v->InvalidateAll();
}

std::unique_ptr<CDravDrwgItem> CDravDspPointerLabel::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate label.");
}

} // namespace schematic
