/*
 * Ties measurement labels to points on traces and builds the text of labels that follow the master
 * cursor. A label's constructor stores its traces, x values and kind, and the kind selects the
 * anchor style. Drawing and invalidating then convert the stored x values to pixels afresh through
 * PointOf, so the marks follow changes of scale. The anchor code works on fields of its owner
 * label: drawing a circle or dot leaves the hit rectangle that hit testing and dragging read, so a
 * mark must be drawn before it can be grabbed. Stored anchors are in data units, while plot
 * conversions take raw axis values, which are base 10 logarithms on a log axis.
 */
#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/graph_smith.h"

#include "common/eng_number.h"
#include "platform/device_context.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>

namespace graph {

KORVALEN_IMPLEMENT_SERIAL(CPointLabel, CTextLabel, 0)
KORVALEN_IMPLEMENT_SERIAL(CRichPointLabel, CRichTextLabel, 0)
KORVALEN_IMPLEMENT_SERIAL(CDiffLabel, CTextLabel, 0)
KORVALEN_IMPLEMENT_SERIAL(CRichDiffLabel, CRichTextLabel, 0)

namespace {

const double kPi = std::acos(-1.0);
// Arrowheads: length and half-width in label border widths.
constexpr int kArrowLength = 16;
// With a border width of 1 the head is 16 pixels long and 8 across its back; both grow in step
// with the border.
constexpr int kArrowHalfWidth = 4;

// Null for a missing trace and also for a trace whose plot is of another class, so a non-null
// result proves the trace pointer too. Callers rely on this single test.
CGraphPlot* measured_plot_of(const CGraphTrace* trace)
{
    return trace ? dynamic_cast<CGraphPlot*>(trace->Plot()) : nullptr;
}

platform::Rect32 plot_rect(const CGraphPlot& plot)
{
    // A plot stores its bottom edge and height, and y grows downwards: bottom 300 with height 200
    // gives top 100.
    return {plot.left, plot.bottom - plot.height, plot.left + plot.width, plot.bottom};
}

// Edges count as inside.
bool inside(const platform::Rect32& r, const platform::Point32& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

platform::Rect32 span_of(std::initializer_list<platform::Point32> points)
{
    // Starts inside out so that the first point sets all four edges. An empty list would leave it
    // inverted.
    platform::Rect32 r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const platform::Point32& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

platform::Rect32 grown(platform::Rect32 r, int left, int top, int right, int bottom)
{
    // The margins are added outwards on each side; callers use them to cover line ends and marks
    // that reach beyond the spanned points.
    return {r.left - left, r.top - top, r.right + right, r.bottom + bottom};
}

void line(platform::DeviceContext& dc, const platform::Point32& a, const platform::Point32& b)
{
    dc.moveTo(a.x, a.y);
    dc.lineTo(b.x, b.y);
}

int trunc_int(double v)
{
    // Rounds towards zero, so offsets for opposite directions stay mirror images: 3.6 gives 3 and
    // -3.6 gives -3.
    return static_cast<int>(std::trunc(v));
}

// The x range over the traces of the plot (raw values).
std::pair<double, double> plot_x_range(const CGraphPlot& plot)
{
    // For a plot without traces the limits stay inverted, low above high, and no cursor position
    // then counts as in range.
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (const CGraphTrace* t : plot.Traces()) {
        lo = std::min(lo, t->GetDataMin(0, true));
        hi = std::max(hi, t->GetDataMax(0, true));
    }
    return {lo, hi};
}

std::string link_number(double value, int digits)
{
    char buffer[kEngNumberBufferSize] = {};
    // The formatter receives the digit count less three, so 9 digits are passed as 6. The count is
    // cast to eight bits, and BuildLinkText caps it before it gets here.
    FormatEngNumber(static_cast<std::int8_t>(digits - 3), buffer, value);
    return buffer;
}

// The pixel of a raw x value limited to the plot's x pixels (so that unset
// range ends, -DBL_MAX and DBL_MAX, give the plot edges).
int x_pixel_within(const CGraphPlot& plot, const CGraphTrace* trace, double raw)
{
    // The axis may run either way, so both edge values are read first. If the left edge is 10 and
    // the right edge 2, an unset start of -DBL_MAX gives the right edge and an unset end of
    // DBL_MAX the left one. Extreme values thus never reach ValueToPixel.
    const double at_left = plot.PixelToValue(0, plot.left, trace);
    const double at_right = plot.PixelToValue(0, plot.left + plot.width, trace);
    if (raw <= std::min(at_left, at_right))
        return at_left <= at_right ? plot.left : plot.left + plot.width;
    if (raw >= std::max(at_left, at_right))
        return at_left <= at_right ? plot.left + plot.width : plot.left;
    return plot.ValueToPixel(0, raw, trace, false);
}

} // namespace

// ---- link text ----

namespace {

// What the lines of a link text read: the master's plot, the master cursor's
// x (data units) and whether it lies within that plot's x data.
struct LinkPoint {
    // Held by reference, so a LinkPoint must not outlive the plot; it is built and used within one
    // BuildLinkText call.
    const CGraphPlot& plot;
    double x;
    bool in_range;
    int digits;

    std::string Number(double v) const { return link_number(v, digits); }
    std::string ValueLine(double v, const std::string& units) const { return Number(v) + " " + units + "\r\n"; }
};

// The trace's own lines. A Smith-chart trace reads as one complex value,
// "name = re + j im": its x line carries the real part and its y line the
// imaginary part; a real part that no imaginary part follows still ends its
// line.
std::string trace_lines(const LinkPoint& at, const CGraphTrace& trace, bool want_x, bool want_y)
{
    const bool smith = dynamic_cast<const CSmithTrace*>(&trace) != nullptr;
    // A trace in the master's own plot shares its x axis, so the cursor's x can be printed as it
    // is, even outside the data. A trace in another plot needs a lookup by master x, which has no
    // answer there and reads "undefined".
    const bool same_plot = measured_plot_of(&trace) == &at.plot;
    std::string out;
    bool open_line = false;
    if (want_x) {
        out += trace.GetVectorName(0) + " = ";
        if (!at.in_range && !same_plot) {
            out += "undefined\r\n";
        } else {
            const double x = same_plot ? at.x : at.plot.ValueAtMasterX(0, &trace, at.x);
            if (smith) {
                out += at.Number(x);
                // The line is left open because the imaginary part may follow on it.
                open_line = true;
            } else {
                out += at.ValueLine(x, trace.GetUnitsText(0, false));
            }
        }
    }
    if (want_y && smith && at.in_range)
        return out + " + j " + at.Number(at.plot.ValueAtMasterX(1, &trace, at.x)) + "\r\n";
    // Reached with an open line when the imaginary part is not wanted or the cursor is outside the
    // data.
    if (open_line)
        out += "\r\n";
    if (want_y && !smith) {
        out += trace.GetVectorName(1) + " = ";
        out += at.in_range ? at.ValueLine(at.plot.ValueAtMasterX(1, &trace, at.x), trace.GetUnitsText(1, false))
                           : "undefined\r\n";
    }
    return out;
}

} // namespace

// Puts the master's lines first and the trace's lines after them, each ended by CR LF. Without a
// trace, a master or a usable master plot it returns a fixed notice instead, whatever lines were
// asked for.
std::string BuildLinkText(const CGraphTrace* trace, const CGraphTrace* master, int link_cursor, bool master_x,
                          bool master_y, bool trace_x, bool trace_y, int legend_digits)
{
    const CGraphPlot* mplot = measured_plot_of(master);
    if (!trace || !master || !mplot)
        return "Trace is not linked\r\nto a master trace.";
    double x = mplot->GetCursorX(link_cursor, true);
    const auto [lo, hi] = plot_x_range(*mplot);
    // Compares raw values with raw limits, so this has to come before the conversion from
    // logarithms below. DBL_MAX stands for an unset cursor.
    const bool in_range = x != DBL_MAX && x >= lo && x <= hi;
    // From here on x is in data units: a raw cursor value of 3 on a log axis becomes 1000. An
    // unset cursor is left alone, since raising 10 to it would overflow.
    if (master->IsLog(0) && x != DBL_MAX)
        x = std::pow(10.0, x);
    const LinkPoint at{*mplot, x, in_range, std::min(legend_digits, 9)};
    std::string out;
    if (master_x)
        out += master->GetVectorName(0) + " = " + at.ValueLine(x, master->GetUnitsText(0, false));
    if (master_y) {
        out += master->GetVectorName(1) + " = ";
        out += in_range ? at.ValueLine(mplot->ValueAtMasterX(1, master, x), master->GetUnitsText(1, false))
                        : "undefined\r\n";
    }
    return out + trace_lines(at, *trace, trace_x, trace_y);
}

// ---- anchor settings by kind ----

AnchorSetting PointAnchorSetting(int kind, bool rich)
{
    // Kinds marked true have a mark the user cannot move; the circle kinds can be dragged along
    // the trace. An automatic label gets an arrow as plain text but no mark as rich text, and
    // kinds not listed get none.
    switch (kind) {
    case kLabelMean:
    case kLabelMax:
    case kLabelMin:
    case kLabelCursor0:
    case kLabelCursor1: return {kAnchorArrow, true};
    case kLabelRms:
    case kLabelStdDev:
    case kLabelComment: return {kAnchorCircle, false};
    case kLabelAuto: return {rich ? kAnchorNone : kAnchorArrow, true};
    default: return {kAnchorNone, true};
    }
}

AnchorSetting DiffAnchorSetting(int kind)
{
    // No kind here gives a movable mark. Peak-to-peak and cursor dy measure along y and get a
    // vertical dimension; cursor dx gets a horizontal one.
    switch (kind) {
    case kLabelPeakToPeak:
    case kLabelCursorDy: return {kAnchorVerticalDimension, true};
    case kLabelCursorDx: return {kAnchorHorizontalDimension, true};
    default: return {kAnchorNone, true};
    }
}

// ---- CPointAnchor ----

std::optional<platform::Point32> CPointAnchor::PointOf(double a, const CGraphTrace* t, bool log_x, bool via_master)
{
    // Yields no point for an unset anchor, a trace without a usable plot, or zero and negative
    // values on a log axis, where no logarithm exists. Callers then draw and invalidate nothing.
    const CGraphPlot* plot = measured_plot_of(t);
    if (!plot || a == DBL_MAX || (log_x && a <= 0))
        return std::nullopt;
    // The anchor is in data units and the plot wants the raw value: 1000 on a log axis becomes 3.
    const double xv = log_x ? std::log10(a) : a;
    // For a label linked to the master, the x value is passed for both axes with the last argument
    // set, and the trace is not asked for a y value here.
    if (via_master)
        return platform::Point32{plot->ValueToPixel(0, xv, t, true), plot->ValueToPixel(1, xv, t, true)};
    const double y = t->ValueAt(xv, false);
    // DBL_MAX means the trace has no value at this x.
    if (y == DBL_MAX)
        return std::nullopt;
    return platform::Point32{plot->ValueToPixel(0, xv, t, false), plot->ValueToPixel(1, y, t, false)};
}

int CPointAnchor::BorderWidth() const
{
    const GraphDocument* doc = owner->Document();
    // At least 1, because arrowhead sizes are multiples of this width and zero would collapse them
    // to a point.
    return std::max(1, doc ? doc->PenWidth(0) : 1);
}

int CPointAnchor::MarkWidth() const
{
    // The mark's size follows the line width of the plot's current trace, which need not be the
    // label's own trace. Without a document the screen pen width is used, and the result is at
    // least 1 so that circles and dots keep a radius.
    const CGraphPlot* plot = measured_plot_of(owner->trace);
    const CGraphTrace* current = plot ? plot->GetCurrentTrace() : nullptr;
    const GraphDocument* doc = owner->Document();
    const int kind = current ? current->Style().width : 0;
    return std::max(1, doc ? doc->PenWidth(kind) : ScreenPenWidth(kind));
}

std::uint32_t CPointAnchor::BorderColour() const
{
    const GraphDocument* doc = owner->Document();
    return doc ? doc->LabelBorderColour() : 0;
}

void CPointAnchor::SelectAnchorPen(platform::DeviceContext& dc) const
{
    dc.selectPen(platform::Pen::create(platform::PS_SOLID, BorderWidth(), BorderColour()));
}

bool CPointAnchor::HitTest(const platform::Point32& p) const
{
    // The rectangle is the one left by the last drawing of a circle or dot. Right and bottom edges
    // are outside, so the empty rectangle of a label not yet drawn is never hit.
    const platform::Rect32& r = owner->anchor_hit_rect;
    return !owner->anchor_fixed && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Besides asking for a repaint, this moves a linked label's anchor to the current master cursor,
// and a later DrawAnchor uses the stored result.
void CPointAnchor::InvalidateAnchor(LabelView* view)
{
    if (!view)
        return;
    const GraphDocument* doc = owner->Document();
    const CGraphPlot* master = doc ? doc->MasterPlot() : nullptr;
    if (owner->link_on && master && master->GetCurrentTrace()) {
        const double x = master->GetCursorX(owner->link_cursor, true);
        // The cursor comes as a raw value and is stored in data units: raw 2 on a log axis is
        // stored as 100. An unset cursor leaves the previous anchor in place.
        if (x != DBL_MAX)
            owner->anchor_x = master->GetCurrentTrace()->IsLog(0) ? std::pow(10.0, x) : x;
    }
    const CGraphTrace* t = owner->trace;
    const std::optional<platform::Point32> q = PointOf(owner->anchor_x, t, t && t->IsLog(0), owner->link_on);
    if (!q)
        return;
    // Covers the connecting line from the box centre to the point. The margins below make room for
    // the mark, for example 6 mark widths around a circle whose radius is 3.
    const platform::Rect32 r = span_of({owner->GetAttachPoint(), *q});
    const int f = MarkWidth();
    switch (owner->anchor_style) {
    case kAnchorArrow: view->InvalidateRect(grown(r, 4, 4, 4, 4), false); break;
    case kAnchorCircle: view->InvalidateRect(grown(r, 6 * f, 6 * f, 6 * f, 6 * f), false); break;
    case kAnchorDot: view->InvalidateRect(grown(r, 2 * f, 2 * f, 2 * f, 2 * f), false); break;
    default: view->InvalidateRect(grown(r, 0, 0, 1, 1), false); break;
    }
}

void CPointAnchor::DrawAnchor(platform::DeviceContext& dc, const platform::Rect32&)
{
    const CGraphTrace* t = owner->trace;
    const CGraphPlot* plot = measured_plot_of(t);
    const std::optional<platform::Point32> q = PointOf(owner->anchor_x, t, t && t->IsLog(0), owner->link_on);
    if (!q || !plot)
        return;
    // The returned state must go back to restoreDC, which undoes the clipping, pen and brush
    // together.
    const int saved = BeginAnchorDrawing(dc, *plot, {*q});
    DrawAnchorMark(dc, BorderWidth(), *q);
    dc.restoreDC(saved);
}

int CPointAnchor::BeginAnchorDrawing(platform::DeviceContext& dc, const CGraphPlot& plot,
                                     std::initializer_list<platform::Point32> points) const
{
    const int saved = dc.saveDC();
    const platform::Rect32 box = owner->GetBoxRect();
    // Lines start at the centre of the box; cutting the box out of the clip region makes them
    // appear to start at its edge and keeps them off the text.
    dc.excludeClipRect(box.left, box.top, box.right, box.bottom);
    SelectAnchorPen(dc);
    const platform::Rect32 pr = plot_rect(plot);
    // Clips to the plot only when a point lies outside it. With all points inside, the line may
    // still run out to a label placed beyond the plot.
    if (std::any_of(points.begin(), points.end(), [&pr](const platform::Point32& q) { return !inside(pr, q); }))
        dc.intersectClipRect(pr.left, pr.top, pr.right, pr.bottom);
    return saved;
}

void CPointAnchor::DrawAnchorMark(platform::DeviceContext& dc, int w, platform::Point32 q)
{
    const platform::Point32 p = owner->GetAttachPoint();
    // The y difference is turned round so that angles grow anticlockwise on screen. From (100,100)
    // to (70,60) it gives dx -30, dy 40 and r 50; the arcsine of 0.8 is about 53 degrees, and as
    // dx is negative it is mirrored to about 127.
    const double dx = q.x - p.x, dy = p.y - q.y;
    const double r = std::sqrt(dx * dx + dy * dy);
    // A point on the attach point itself: the mark points to the right.
    double angle = r > 0 ? std::asin(dy / r) : 0;
    if (dx < 0)
        angle = kPi - angle;
    const int f = MarkWidth();
    switch (owner->anchor_style) {
    case kAnchorArrow: DrawArrowHead(dc, w, q, angle, BorderColour()); break;
    case kAnchorCircle:
        dc.selectBrush(platform::Brush::hollow());
        // Recorded from the centre before the point is shifted below; hit testing and dragging
        // depend on it.
        owner->anchor_hit_rect = {q.x - 3 * f, q.y - 3 * f, q.x + 3 * f, q.y + 3 * f};
        dc.ellipse(q.x - 3 * f, q.y - 3 * f, q.x + 3 * f, q.y + 3 * f);
        // Moves the line's end back to the rim so that it does not cross the hollow circle.
        // Continuing the example with f = 2, the radius is 6 and the end becomes (73,64).
        q.x -= trunc_int(std::cos(angle) * 3 * f);
        q.y += trunc_int(std::sin(angle) * 3 * f);
        break;
    case kAnchorDot:
        // The dot is filled in the line's own colour, so the line can run on to its centre unseen.
        dc.selectBrush(platform::Brush::solid(BorderColour()));
        owner->anchor_hit_rect = {q.x - 2 * f, q.y - 2 * f, q.x + 2 * f, q.y + 2 * f};
        dc.ellipse(q.x - 2 * f, q.y - 2 * f, q.x + 2 * f, q.y + 2 * f);
        break;
    default: break;
    }
    line(dc, p, q);
}

void CPointAnchor::DrawArrowHead(platform::DeviceContext& dc, int w, const platform::Point32& tip, double angle,
                                 std::uint32_t colour)
{
    // The angle is the direction the tip points in. With width 1, tip (200,100) and angle 0, the
    // back's centre is (184,100) and its corners are (184,96) and (184,104).
    const int length = kArrowLength * w, half = kArrowHalfWidth * w;
    const double c = std::cos(angle), s = std::sin(angle);
    const platform::Point32 base{tip.x - trunc_int(c * length), tip.y + trunc_int(s * length)};
    const platform::Point32 points[4] = {
        tip,
        {base.x - trunc_int(s * half), base.y - trunc_int(c * half)},
        base,
        {base.x + trunc_int(s * half), base.y + trunc_int(c * half)},
    };
    dc.selectBrush(platform::Brush::solid(colour));
    dc.polygon(points, 4);
}

// Called repeatedly during a drag. The hit rectangle stays unchanged meanwhile, so the offset
// counts from where the drag began and not from the previous call. Returns true only when a
// finished drag has changed the anchor.
bool CPointAnchor::DragAnchor(platform::DeviceContext& dc, int, const platform::Point32& offset, bool finish)
{
    const CGraphTrace* t = owner->trace;
    const CGraphPlot* plot = measured_plot_of(t);
    if (!plot)
        return false;
    const platform::Rect32 pr = plot_rect(*plot);
    const int saved = dc.saveDC();
    dc.intersectClipRect(pr.left, pr.top, pr.right, pr.bottom);
    dc.selectBrush(platform::Brush::hollow());
    const auto ghost = [&dc](const platform::Rect32& r) { dc.ellipse(r.left, r.top, r.right, r.bottom); };
    // Draws the previous ghost a second time, which removes it only if the device context is in an
    // inverting mode; that mode is not set here. An empty rectangle means there is no previous
    // ghost.
    if (drag_rect.right > drag_rect.left && drag_rect.bottom > drag_rect.top)
        ghost(drag_rect);
    // Limits the drag to the measured range as well as the plot. On a reversed axis left can
    // exceed right, hence the min and max in the clamp below, which needs its bounds in order.
    const int left = std::max(pr.left, x_pixel_within(*plot, t, owner->range_start));
    const int right = std::min(pr.right, x_pixel_within(*plot, t, owner->range_end));
    const platform::Rect32& hit = owner->anchor_hit_rect;
    const platform::Point32 c{hit.left + hit.width() / 2, hit.top + hit.height() / 2};
    platform::Point32 n{std::clamp(c.x + offset.x, std::min(left, right), std::max(left, right)), c.y + offset.y};
    const double xv = std::clamp(plot->PixelToValue(0, n.x, t), t->GetDataMin(0, true), t->GetDataMax(0, true));
    const double y = t->ValueAt(xv, false);
    // The mark is kept on the curve: only the horizontal part of the offset counts, and y is read
    // from the trace. Where the trace has no value, the old height is kept.
    n.y = y != DBL_MAX ? plot->ValueToPixel(1, y, t, false) : c.y;
    drag_rect = {hit.left + n.x - c.x, hit.top + n.y - c.y, hit.right + n.x - c.x, hit.bottom + n.y - c.y};
    ghost(drag_rect);
    bool moved = false;
    if (finish && (n.x != c.x || n.y != c.y)) {
        // Back to data units, as PointOf takes the logarithm again on a log axis.
        owner->anchor_x = t->IsLog(0) ? std::pow(10.0, xv) : xv;
        drag_rect = {};
        moved = true;
    }
    dc.restoreDC(saved);
    return moved;
}

// ---- CDiffAnchor ----

void CDiffAnchor::InvalidateAnchor(LabelView* view)
{
    const CGraphTrace* t = owner->trace;
    // The first trace's log setting is applied to both ends, so the two traces are expected to
    // share their kind of x scale.
    const bool log_x = t && t->IsLog(0);
    const std::optional<platform::Point32> q1 = PointOf(owner->anchor_x, t, log_x, false);
    const std::optional<platform::Point32> q2 = PointOf(owner->second_anchor_x, owner->second_trace, log_x, false);
    // A difference needs both ends; if either has no pixel position, nothing is invalidated.
    if (!view || !q1 || !q2)
        return;
    const platform::Rect32 r = span_of({*q1, *q2, owner->GetAttachPoint()});
    switch (owner->anchor_style) {
    case kAnchorNone: view->InvalidateRect(grown(r, 0, 0, 1, 1), false); break;
    case kAnchorArrow: view->InvalidateRect(grown(r, 5, 5, 5, 5), false); break;
    // Arrowheads of a tight dimension lie outside the measured span, so the margin along the
    // dimension is 16, a head's length at border width 1. The 5 across it covers the half-width of
    // 4.
    case kAnchorVerticalDimension: view->InvalidateRect(grown(r, 5, 16, 5, 16), false); break;
    case kAnchorHorizontalDimension: view->InvalidateRect(grown(r, 16, 5, 16, 5), false); break;
    default: view->InvalidateRect(r, false); break;
    }
}

void CDiffAnchor::DrawAnchor(platform::DeviceContext& dc, const platform::Rect32&)
{
    const CGraphTrace* t = owner->trace;
    const bool log_x = t && t->IsLog(0);
    const std::optional<platform::Point32> q1 = PointOf(owner->anchor_x, t, log_x, false);
    const std::optional<platform::Point32> q2 = PointOf(owner->second_anchor_x, owner->second_trace, log_x, false);
    const CGraphPlot* plot = measured_plot_of(t);
    if (!q1 || !q2 || !plot)
        return;
    const int saved = BeginAnchorDrawing(dc, *plot, {*q1, *q2});
    DrawDimension(dc, BorderWidth(), *q1, *q2);
    dc.restoreDC(saved);
}

void CDiffAnchor::DrawDimension(platform::DeviceContext& dc, int w, const platform::Point32& q1,
                                const platform::Point32& q2)
{
    switch (owner->anchor_style) {
    case kAnchorArrow:
        DrawAnchorMark(dc, w, q1);
        DrawAnchorMark(dc, w, q2);
        break;
    // Passes the arrow length rather than the width; the callee compares it with the available
    // space and divides it back to get the width.
    case kAnchorHorizontalDimension: DrawHorizontal(dc, kArrowLength * w, q1, q2); break;
    case kAnchorVerticalDimension: DrawVertical(dc, kArrowLength * w, q1, q2); break;
    default: break;
    }
}

void CDiffAnchor::DrawHorizontal(platform::DeviceContext& dc, int s, const platform::Point32& q1,
                                 const platform::Point32& q2)
{
    // The dimension line lies at the height of the box's centre, and a vertical line joins each
    // measured point to it.
    const platform::Point32 p = owner->GetAttachPoint();
    const platform::Point32 l = q1.x < q2.x ? q1 : q2, r = q1.x < q2.x ? q2 : q1;
    const platform::Point32 a{l.x, p.y}, b{r.x, p.y};
    // Extended to the box when that is not between the points: ends at x 100 and 180 with the box
    // centre at 250 give a line from 100 to 250.
    line(dc, {std::min(a.x, p.x), p.y}, {std::max(b.x, p.x), p.y});
    line(dc, l, a);
    line(dc, r, b);
    // With an arrow length of 16 and ends 80 apart, 16 is below 40 and the heads fit between the
    // ends, pointing outwards. At 30 apart, 16 is not below 15, so they sit outside and point
    // inwards.
    const bool outwards = s < (b.x - a.x) / 2;
    const int w = s / kArrowLength;
    DrawArrowHead(dc, w, a, outwards ? kPi : 0, BorderColour());
    DrawArrowHead(dc, w, b, outwards ? 0 : kPi, BorderColour());
}

void CDiffAnchor::DrawVertical(platform::DeviceContext& dc, int s, const platform::Point32& q1,
                               const platform::Point32& q2)
{
    const platform::Point32 p = owner->GetAttachPoint();
    // The smaller y is the upper point on screen, so u is always the upper end and d the lower.
    const platform::Point32 u = q1.y < q2.y ? q1 : q2, d = q1.y < q2.y ? q2 : q1;
    const platform::Point32 a{p.x, u.y}, b{p.x, d.y};
    // As in the horizontal case, the line is lengthened to reach the box's centre when that lies
    // above or below both ends.
    const int from = std::min(p.y, a.y), to = std::max(p.y, b.y);
    line(dc, {p.x, from}, {p.x, to});
    line(dc, u, a);
    line(dc, d, b);
    const bool outwards = s < to - from;
    const int w = s / kArrowLength;
    // A quarter turn points up: with tip (50,100) and width 1 the back of the head is at (50,116),
    // inside the span.
    DrawArrowHead(dc, w, a, outwards ? kPi / 2 : 3 * kPi / 2, BorderColour());
    DrawArrowHead(dc, w, b, outwards ? 3 * kPi / 2 : kPi / 2, BorderColour());
}

// ---- the four label classes ----

namespace {

// Being a template, it copies the label as its exact class. The caller owns the new label and must
// expect null, returned after a message when memory runs out.
template <class Label>
CBaseLabel* duplicate(const Label& label)
{
    try {
        return new Label(label);
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to duplicate label.", "", platform::mb::Ok);
        return nullptr;
    }
}

void apply(CBaseLabel& label, const AnchorSetting& setting)
{
    // Clears the old hit area, so a movable mark cannot be grabbed until it has been drawn.
    label.anchor_hit_rect = {};
    label.anchor_style = setting.style;
    label.anchor_fixed = setting.fixed;
}

// The anchor is expected in data units, but the range ends as raw axis values, since dragging
// hands them to the pixel conversion without taking a logarithm.
void set_measure(CBaseLabel& label, CGraphTrace* trace, double anchor_x, int kind, double start, double end)
{
    label.trace = trace;
    label.anchor_x = anchor_x;
    label.kind = kind;
    label.range_start = start;
    label.range_end = end;
}

} // namespace

// Leaves the defaults of CBaseLabel: no trace, an unset anchor and no anchor style, so nothing is
// drawn for the anchor until those fields are filled.
CPointLabel::CPointLabel() = default;

CPointLabel::CPointLabel(GraphDocument* document, int x, int y, const std::string& text, const platform::LogFont& font,
                         CGraphTrace* trace_in, double anchor, int kind_in, double start, double end)
    : AnchoredLabel(document, x, y, text, font)
{
    // These fields belong to CBaseLabel, so they can only be set in the body, after the base
    // constructor has run.
    set_measure(*this, trace_in, anchor, kind_in, start, end);
    apply(*this, PointAnchorSetting(kind_in, false));
}

// The cast makes the argument match the base's copy constructor exactly, so that a constructor
// template taking any arguments would not be preferred.
CPointLabel::CPointLabel(const CPointLabel& other) : AnchoredLabel(static_cast<const AnchoredLabel&>(other)) {}

CBaseLabel* CPointLabel::Duplicate() const
{
    return duplicate(*this);
}

CRichPointLabel::CRichPointLabel() = default;

CRichPointLabel::CRichPointLabel(GraphDocument* document, int x, int y, int text_width, int text_height,
                                 const std::string& rtf, CGraphTrace* trace_in, double anchor, int kind_in,
                                 double start, double end)
    : AnchoredLabel(document, x, y, text_width, text_height, rtf)
{
    set_measure(*this, trace_in, anchor, kind_in, start, end);
    // Passing true matters only for the automatic kind, which has no mark on a rich label.
    apply(*this, PointAnchorSetting(kind_in, true));
}

CRichPointLabel::CRichPointLabel(const CRichPointLabel& other) : AnchoredLabel(static_cast<const AnchoredLabel&>(other))
{
}

CBaseLabel* CRichPointLabel::Duplicate() const
{
    return duplicate(*this);
}

CDiffLabel::CDiffLabel() = default;

CDiffLabel::CDiffLabel(GraphDocument* document, int x, int y, const std::string& text, const platform::LogFont& font,
                       CGraphTrace* trace_in, double anchor, CGraphTrace* second, double second_anchor, int kind_in,
                       double start, double end)
    : AnchoredLabel(document, x, y, text, font)
{
    set_measure(*this, trace_in, anchor, kind_in, start, end);
    // The second end has its own trace and x value; both must be set before the dimension can
    // appear.
    second_trace = second;
    second_anchor_x = second_anchor;
    apply(*this, DiffAnchorSetting(kind_in));
}

CDiffLabel::CDiffLabel(const CDiffLabel& other) : AnchoredLabel(static_cast<const AnchoredLabel&>(other)) {}

CBaseLabel* CDiffLabel::Duplicate() const
{
    return duplicate(*this);
}

CRichDiffLabel::CRichDiffLabel() = default;

CRichDiffLabel::CRichDiffLabel(GraphDocument* document, int x, int y, int text_width, int text_height,
                               const std::string& rtf, CGraphTrace* trace_in, double anchor, CGraphTrace* second,
                               double second_anchor, int kind_in, double start, double end)
    : AnchoredLabel(document, x, y, text_width, text_height, rtf)
{
    set_measure(*this, trace_in, anchor, kind_in, start, end);
    second_trace = second;
    second_anchor_x = second_anchor;
    // Takes no rich flag: plain and rich difference labels have the same anchor for a given kind.
    apply(*this, DiffAnchorSetting(kind_in));
}

CRichDiffLabel::CRichDiffLabel(const CRichDiffLabel& other) : AnchoredLabel(static_cast<const AnchoredLabel&>(other)) {}

CBaseLabel* CRichDiffLabel::Duplicate() const
{
    return duplicate(*this);
}

} // namespace graph
