// A Smith chart: a plot area that fits a square chart to the range of its
// traces' data, draws the constant-resistance circles and constant-reactance
// arcs with their labels, and keeps its traces by rules of its own (no scale
// maps, no x vector).
#include "viewer/graph/graph_smith.h"

#include "common/eng_number.h"
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_trace_draw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>

namespace graph {

// Draws traces of complex values on a chart whose centre and radius are worked out afresh in each
// Draw. Draw first settles the value range, from the data if autoscaling was asked for or no range
// was set; FitChart then turns it into the chart that grid, labels, traces and frame share.
// Zooming and resetting only change range fields, which count from the next Draw. The range is
// held both here and in each trace, so a change has to reach both. The plot owns the traces on its
// list.
KORVALEN_IMPLEMENT_SERIAL(CSmithPlot, CGraphPlot, 0)

namespace {

// In chart units, where the rim lies at 1; added on each side of the data.
constexpr double kRangeMargin = 0.15;
constexpr double kCoordinateLimit = 1 << 27;

// Converting a double outside the int range is undefined, so the value is bounded first, with
// headroom left for adding a few results. NaN is caught earlier because std::clamp would pass it
// on.
int clamp_int(double v)
{
    return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// The points where the segment a-b (horizontal or vertical) lies inside the
// circle of the chart; false when it stays outside.
bool segment_in_circle(const SmithChart& c, platform::Point32& a, platform::Point32& b)
{
    // Half the chord comes from Pythagoras. With centre (200, 200) and radius 100, an edge at y =
    // 260 has dy = 60 and half = 80, so x = 120 to 280 is kept. On success a holds the lower end
    // and b the higher one, whichever way the segment ran.
    const double r = c.Radius(), cx = c.Cx(), cy = c.Cy();
    if (a.y == b.y) {
        const double dy = a.y - cy;
        if (std::abs(dy) >= r)
            return false;
        const double half = std::sqrt(r * r - dy * dy);
        const double lo = std::max<double>(std::min(a.x, b.x), cx - half);
        const double hi = std::min<double>(std::max(a.x, b.x), cx + half);
        if (lo > hi)
            return false;
        a.x = clamp_int(std::ceil(lo));
        b.x = clamp_int(std::floor(hi));
        return true;
    }
    const double dx = a.x - cx;
    if (std::abs(dx) >= r)
        return false;
    const double half = std::sqrt(r * r - dx * dx);
    const double lo = std::max<double>(std::min(a.y, b.y), cy - half);
    const double hi = std::min<double>(std::max(a.y, b.y), cy + half);
    if (lo > hi)
        return false;
    a.y = clamp_int(std::ceil(lo));
    b.y = clamp_int(std::floor(hi));
    return true;
}

} // namespace

// Marks a range that was never set. Draw compares with it exactly, so the value must be stored
// unaltered.
double SmithUnsetRange()
{
    return DBL_MIN; // bit pattern 0x0010000000000000
}

namespace {

// Each value gives one circle and two arcs; the flags decide only on labels. Values above 1 with a
// fraction have none, as the label functions print no decimals from 1 up.
constexpr SmithGridValue kGridValues[] = {
    {0.1, false, false}, {0.2, true, true},   {0.3, false, false}, {0.4, true, true},    {0.5, false, false},
    {0.6, true, true},   {0.8, true, true},   {1.0, false, true},  {1.2, false, false},  {1.4, false, false},
    {1.6, false, false}, {1.8, false, false}, {2.0, true, true},   {2.5, false, false},  {3.0, true, true},
    {4.0, true, true},   {6.0, false, true},  {8.0, false, false}, {10.0, false, false},
};

} // namespace

std::span<const SmithGridValue> SmithGridValues()
{
    return kGridValues;
}

std::string SmithResistanceLabel(double r)
{
    char text[32];
    std::snprintf(text, sizeof text, r >= 1 ? "%1.0f" : "%1.1f", r);
    return text;
}

std::string SmithReactanceLabel(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, x >= 1 ? "j%1.0f" : "j%1.1f", x);
    return text;
}

namespace {

// In chart units the arc for x lies on a circle of radius 1/x about (1, 1/x); this is the angle on
// it where it meets the rim. The cosine fits two angles, and from x = 1 up the sine is not
// negative, so acos has the right one. For x = 2 the cosine is -0.8 and the sine 0.6, which
// arc_point turns into (0.6, 0.8), at distance 1 from the centre.
double arc_start_angle(double x)
{
    const double a = std::acos(-2 * x / (x * x + 1));
    return x >= 1 ? a : 2 * std::numbers::pi - a;
}

// Divides by x, which must not be 0. The offset is cut to whole pixels before its sign is chosen,
// so lower arcs mirror upper ones exactly.
platform::Point32 arc_point(const SmithChart& c, double x, double t, bool upper)
{
    const double u = std::cos(t) / x + 1, v = (std::sin(t) + 1) / x;
    const double r = c.Radius();
    const int dy = clamp_int(std::trunc(r * v));
    return {c.Cx() + clamp_int(std::trunc(r * u)), upper ? c.Cy() - dy : c.Cy() + dy};
}

// Even steps of angle from the rim towards 1.5 pi, the right-hand end of the chart, where the arcs
// converge. The last point lies 19/20 of the way along.
std::vector<platform::Point32> reactance_arc(const SmithChart& c, double x, bool upper)
{
    const double t0 = arc_start_angle(x);
    std::vector<platform::Point32> points;
    for (int j = 0; j < 20; ++j)
        points.push_back(arc_point(c, x, t0 + j * (1.5 * std::numbers::pi - t0) / 20, upper));
    return points;
}

} // namespace

std::vector<platform::Point32> SmithReactanceArc(const SmithChart& chart, double x)
{
    return reactance_arc(chart, x, true);
}

// With centre (200, 200), radius 100, x = 1 and h = 10, the arc starts at (200, 100) and moves out
// to (200, 90); the box spans 190 to 210 across and 85 to 95 down.
platform::Rect32 SmithReactanceLabelBox(const SmithChart& chart, double x, int h)
{
    platform::Point32 p = arc_point(chart, x, arc_start_angle(x), true);
    const int r = chart.Radius();
    // Outwards along the radius by the text height; a chart without size has
    // no direction to move in.
    if (r != 0) {
        p.x += clamp_int(std::trunc(static_cast<double>(h) * (p.x - chart.Cx()) / r));
        p.y += clamp_int(std::trunc(static_cast<double>(h) * (p.y - chart.Cy()) / r));
    }
    return {p.x - h, p.y - h / 2, p.x + h, p.y + h / 2};
}

// ---------------------------------------------------------------------------
// Construction

CSmithPlot::CSmithPlot()
    : x_min_(SmithUnsetRange()), x_max_(SmithUnsetRange()), y_min_(SmithUnsetRange()), y_max_(SmithUnsetRange())
{
}

CSmithPlot::CSmithPlot(GraphDocument* document)
    : CGraphPlot(document), x_min_(SmithUnsetRange()), x_max_(SmithUnsetRange()), y_min_(SmithUnsetRange()),
      y_max_(SmithUnsetRange())
{
    Rename("Smith Plot");
}

// The wave number is given back before the delete because it is read from the trace itself.
CSmithPlot::~CSmithPlot()
{
    while (!GetTraceList().empty()) {
        CGraphTrace* t = GetTraceList().front();
        GetTraceList().pop_front();
        if (Document())
            Document()->ReleaseWaveNumber(t->WaveNumber());
        delete t;
    }
}

void CGraphPlot::ClearScaleMaps()
{
    x_map_.Clear();
    y_map_.Clear();
}

// ---------------------------------------------------------------------------
// Plain answers of a chart

bool CSmithPlot::HasMonotonicX() const
{
    return false;
}

CGraphVector* CSmithPlot::GetXVector(bool) const
{
    return nullptr;
}

void CSmithPlot::RebuildTraceMaps() {}
void CSmithPlot::HighlightZero(bool) {}

bool CSmithPlot::HasComplexYVector() const
{
    return false;
}

int CSmithPlot::CountScaleLabelChars(int) const
{
    return 0;
}

std::string CSmithPlot::ExportScript(int) const
{
    return {};
}

// Any axis but 0 means the imaginary one. CSmithTrace::SetLimits passes its limits up through
// here, so nothing is passed down to the traces. A pending recompute_range_ stays set and would
// replace these limits in the next Draw.
int CSmithPlot::SetLimits(int axis, double minimum, double maximum, bool, bool)
{
    (axis == 0 ? x_min_ : y_min_) = minimum;
    (axis == 0 ? x_max_ : y_max_) = maximum;
    return 0;
}

// ---------------------------------------------------------------------------
// Traces

void CSmithPlot::AddTrace(CGraphTrace* trace)
{
    // Only lists and selects the trace; its plot pointer, shared vectors and alias are left alone,
    // unlike in AppendTrace.
    if (!trace)
        return;
    GetTraceList().push_back(trace);
    SelectAllTraces(false);
    trace->SetSelected(true);
    SetCurrentTrace(trace);
}

// Takes the trace over completely: the destructor will delete it. Other traces are deselected
// before this one is selected, or its own mark would be lost again.
void CSmithPlot::AppendTrace(CGraphTrace* trace)
{
    if (!trace)
        return;
    trace->SetPlot(this);
    // The chart owns the vectors its traces show.
    ShareTraceVectors(trace);
    GetTraceList().push_back(trace);
    SetCurrentTrace(trace);
    SelectAllTraces(false);
    trace->SetSelected(true);
    DefineTraceAlias(trace->WaveNumber(), trace);
}

// Takes the trace off the list without deleting it or releasing its wave number; that is left to
// the caller.
void CSmithPlot::RemoveTrace(CGraphTrace* trace)
{
    TraceList& list = GetTraceList();
    const auto it = std::find(list.begin(), list.end(), trace);
    if (it == list.end())
        return;
    list.erase(it);
    // The current trace must not stay on one that has left the list: the last remaining trace
    // takes over, or null if none is left.
    if (list.empty()) {
        ClearScaleMaps();
        SetCurrentTrace(nullptr);
    } else if (trace == GetCurrentTrace()) {
        CGraphTrace* last = list.back();
        SetCurrentTrace(last);
        last->SetSelected(true);
    }
}

// The document may add each trace first; if there is no document or it declines, AppendTrace does
// it. The result is therefore false only for an empty list.
bool CSmithPlot::PasteTraces(std::vector<CGraphTrace*>& traces)
{
    bool added = false;
    for (CGraphTrace* t : traces) {
        t->SetPlot(this);
        added = Document() && Document()->AddTraceToSmithPlot(this, t);
        if (!added) {
            AppendTrace(t);
            added = true;
        }
    }
    traces.clear();
    return added;
}

bool CSmithPlot::SerializeTraces(platform::Archive& ar)
{
    if (ar.isStoring()) {
        // The count must equal the number of objects written after it, so both have to go by the
        // same selection.
        ar << static_cast<std::int32_t>(CountSelectedTraces());
        for (CGraphTrace* t : Traces())
            if (t->Selected())
                ar.writeObject(t);
        return true;
    }
    // Only Smith-chart traces of one vector belong on a chart.
    const auto on_chart = [](const CGraphTrace& t) {
        return dynamic_cast<const CSmithTrace*>(&t) && t.Vectors().size() == 1;
    };
    std::vector<CGraphTrace*> traces;
    if (!ReadClipboardTraces(ar, on_chart, traces))
        return false;
    return PasteTraces(traces);
}

// ---------------------------------------------------------------------------
// Views

void CSmithPlot::ResetView()
{
    for (CGraphTrace* t : Traces()) {
        // The undo copy is taken before the limits change, since it has to hold the old ones.
        t->TakeUndoCopy(0);
        if (auto* smith = dynamic_cast<CSmithTrace*>(t))
            smith->SetUnitLimits();
        if (Document())
            Document()->TakeTraceUndo(t, t->ReleaseUndoCopy());
    }
    // SetUnitLimits changes the traces alone, so the plot's range is set as well. Were
    // recompute_range_ left set, the next Draw would return to the range of the data.
    x_min_ = y_min_ = -kSmithUnitLimit;
    x_max_ = y_max_ = kSmithUnitLimit;
    recompute_range_ = false;
    if (Document())
        Document()->RefreshViewsAndScaling();
}

void CSmithPlot::Autoscale(bool clear_undo)
{
    if (clear_undo && Document())
        Document()->ClearUndoCount();
    // Only a request: the range itself is taken in the next Draw.
    recompute_range_ = true;
    if (Document())
        Document()->RefreshViewsAndScaling();
}

void CSmithPlot::ZoomToRect(const platform::Rect32& rect, bool)
{
    // The area reaches upwards from bottom, so its top row is bottom - height. If nothing of the
    // selection lies inside it, the view stays as it is.
    const platform::Rect32 r{std::max(rect.left, left), std::max(rect.top, bottom - height),
                             std::min(rect.right, left + width), std::min(rect.bottom, bottom)};
    CGraphTrace* current = GetCurrentTrace();
    if (r.left >= r.right || r.top >= r.bottom || !current)
        return;
    // Rows grow downwards and values upwards, so the top corner gives the upper limit y1. With
    // centre (200, 200) and radius 100, the rectangle (150, 100) to (250, 200) gives x from -0.5
    // to 0.5 and y from 0 to 1.
    double x0 = 0, y1 = 0, x1 = 0, y0 = 0;
    current->PointToValue(r.left, r.top, x0, y1);
    current->PointToValue(r.right, r.bottom, x1, y0);
    if (Document())
        Document()->ClearUndoCount();
    for (CGraphTrace* t : Traces()) {
        t->TakeUndoCopy(0);
        t->SetLimits(0, x0, x1);
        t->SetLimits(1, y0, y1);
        if (Document())
            Document()->TakeTraceUndo(t, t->ReleaseUndoCopy());
    }
    // The chart shows the zoomed range exactly, as the traces' limits hold it.
    x_min_ = x0;
    x_max_ = x1;
    y_min_ = y0;
    y_max_ = y1;
    // No refresh is asked for here, unlike in ResetView and Autoscale.
    recompute_range_ = false;
}

// ---------------------------------------------------------------------------
// Conversions

int CSmithPlot::ValueToPixel(int axis, double value, const CGraphTrace* trace, bool via_master) const
{
    const CGraphTrace* t = trace ? trace : GetCurrentTrace();
    if (via_master && t && Document() && Document()->GetTraceDrawContext(this).master)
        value = ValueAtMasterX(axis, t, value);
    // Bounded before rounding, so that a DBL_MAX from ValueAtMasterX cannot overflow. With centre
    // (200, 200) and radius 100, 0.5 becomes column 250 on axis 0 and row 150 on axis 1.
    const double offset = RoundToInt(std::clamp(value * chart_.Radius(), -kCoordinateLimit, kCoordinateLimit));
    return axis == 0 ? clamp_int(chart_.Cx() + offset) : clamp_int(chart_.Cy() - offset);
}

// Here x is a position among the master's values, taken to rise with the index; the answer is this
// trace's value at that place, or DBL_MAX if there is none.
double CSmithPlot::ValueAtMasterX(int axis, const CGraphTrace* trace, double x) const
{
    const CGraphTrace* master = Document() ? Document()->GetTraceDrawContext(this).master : nullptr;
    const CGraphVector* d = master ? master->GetVector(0) : nullptr;
    const CGraphVector* w = trace ? trace->GetVector(axis) : nullptr;
    if (!d || !w)
        return DBL_MAX;
    const int n = std::min(d->PointCount(), w->PointCount());
    if (n <= 0)
        return DBL_MAX;
    if (const std::optional<double> inside = InterpolateAtMasterX(*d, *w, axis == 1, x))
        return *inside;
    // Beyond the master's samples: the value at the nearer end.
    const int end = x < d->GetValueAt(0) ? 0 : n - 1;
    return axis == 1 ? w->GetImaginary(end) : w->GetValueAt(end);
}

// ---------------------------------------------------------------------------
// Drawing

void CSmithPlot::TakeRangeFromData()
{
    double lo[2] = {DBL_MAX, DBL_MAX}, hi[2] = {DBL_MIN, DBL_MIN};
    bool any = false;
    for (const CGraphTrace* t : Traces()) {
        if (t->GetLength(0) <= 0)
            continue;
        any = true;
        for (int axis = 0; axis < 2; ++axis) {
            lo[axis] = std::min(lo[axis], t->GetDataMin(axis, false));
            hi[axis] = std::max(hi[axis], t->GetDataMax(axis, false));
        }
    }
    recompute_range_ = false;
    if (!any) {
        // Nothing to take a range from: the unit circle with its margin.
        x_min_ = y_min_ = -kSmithUnitLimit;
        x_max_ = y_max_ = kSmithUnitLimit;
        return;
    }
    // Data from -0.4 to 0.6 give -0.55 to 0.75. A single value of 0.5 gives 0.35 to 0.65, so
    // FitChart still has a span to divide by.
    x_min_ = lo[0] - kRangeMargin;
    x_max_ = hi[0] + kRangeMargin;
    y_min_ = lo[1] - kRangeMargin;
    y_max_ = hi[1] + kRangeMargin;
}

// One scale serves both axes to keep the circle round, and the smaller ratio is the one at which
// both spans fit. With w = h = 300, x from -1 to 2 and y from -1 to 1, the ratios are 100 and 150:
// the radius is 100, the centre lies 100 right of l and 100 above b, and 100 rows stay free at the
// top.
void CSmithPlot::FitChart(int l, int b, int w, int h)
{
    const auto ratio = [](int pixels, double span) { return span > 0 ? pixels / span : 0.0; };
    double s = std::min(ratio(w, x_max_ - x_min_), ratio(h, y_max_ - y_min_));
    if (!(s > 0))
        s = 0;
    s = std::min(s, kCoordinateLimit);
    const int cx = clamp_int(l - std::trunc(s * x_min_));
    const int cy = clamp_int(b + std::trunc(s * y_min_));
    chart_ = SmithChart::Around(cx, cy, static_cast<int>(s));
}

// Works in whole numbers: 1080 rows on 300 mm make 3 pixels per mm, so 7 tenths give 21 / 10 = 2
// pixels. 2 tenths give 0, which is raised to 1.
int CSmithPlot::PenWidthMm10(const platform::DeviceContext& dc, int tenths) const
{
    const auto& caps = dc.deviceCaps();
    const int p = caps.vertSize > 0 ? caps.vertRes / caps.vertSize : 1;
    return std::max(1, p * tenths / 10);
}

void CSmithPlot::Draw(platform::DeviceContext& dc, int l, int b, int w, int h, bool, bool)
{
    left = l;
    bottom = b;
    width = w;
    height = h;
    if (recompute_range_ || x_max_ == SmithUnsetRange())
        TakeRangeFromData();
    FitChart(l, b, w, h);
    // Copied because SetLimits on a Smith trace writes its limits back into the plot's range while
    // this loop runs; each trace thus gets the same figures.
    const double range[4] = {x_min_, x_max_, y_min_, y_max_};
    for (CGraphTrace* t : Traces()) {
        t->SetLimits(0, range[0], range[1]);
        t->SetLimits(1, range[2], range[3]);
    }
    DrawName(dc, l, b, h);
    // The name stands left of the plot area, so it is drawn before this clip is set. What follows
    // is layered: grid, labels, traces, then the frame on top.
    const int depth = dc.saveDC();
    dc.intersectClipRect(l, b - h, l + w, b);
    DrawGrid(dc);
    DrawGridLabels(dc);
    DrawTraces(dc, l, b, w, h);
    DrawFrameWithinChart(dc);
    dc.restoreDC(depth);
}

void CSmithPlot::DrawName(platform::DeviceContext& dc, int l, int b, int h)
{
    if (!Document() || !Document()->ShowsPlotNames())
        return;
    platform::LogFont font = dc.currentFont();
    font.escapement = font.orientation = 900;
    const platform::LogFont old_font = dc.selectFont(font);
    const std::uint32_t old_align = dc.setTextAlign(platform::TA_BOTTOM | platform::TA_CENTER);
    const platform::TextMetric tm = dc.getTextMetrics();
    const int length = dc.getTextExtent(GetName()).cx + tm.maxCharWidth;
    // Halfway between column 0 and the plot. The font is turned by 90 degrees, so the text's
    // length runs along y and its height along x.
    const int x = l / 2, y = b - h / 2;
    name_rect = {x - tm.height, y - length / 2, x, y + length / 2};
    const TraceDrawContext context = Document()->GetTraceDrawContext(this);
    // The box behind the name marks the current plot on screen; an embedded view shows it only
    // while active in place.
    const bool shown_as_current =
        Document()->IsCurrentPlot(this) && !dc.isPrinting() && (!context.embedded || context.in_place_active);
    if (shown_as_current) {
        const platform::Brush old_brush =
            dc.selectBrush(platform::Brush::solid(Document()->BackgroundColourPreference()));
        dc.rectangle(name_rect.left, name_rect.top, name_rect.right, name_rect.bottom);
        dc.selectBrush(old_brush);
    }
    dc.textOut(x, y, GetName());
    dc.setTextAlign(old_align);
    dc.selectFont(old_font);
}

void CSmithPlot::DrawGrid(platform::DeviceContext& dc)
{
    const platform::Rect32& c = chart_.rect;
    const platform::Pen border = platform::Pen::create(platform::PS_SOLID, PenWidthMm10(dc, 7), border_colour);
    const platform::Pen minor = platform::Pen::create(platform::PS_SOLID, PenWidthMm10(dc, 2), minor_colour);
    const platform::Pen major = platform::Pen::create(platform::PS_SOLID, PenWidthMm10(dc, 3), major_colour);
    const platform::Pen old_pen = dc.selectPen(minor);
    const platform::Brush old_brush = dc.selectBrush(platform::Brush::hollow());
    // The disc is filled before the lines, which it would otherwise cover. The hollow brush then
    // returns so that the circles do not fill each other.
    if (paint_background && !dc.isPrinting()) {
        dc.selectPen(platform::Pen::create(platform::PS_NULL, 0, 0));
        dc.selectBrush(platform::Brush::solid(background_colour));
        dc.ellipse(c.left, c.top, c.right, c.bottom);
        dc.selectBrush(platform::Brush::hollow());
    }
    const int r = chart_.Radius(), cy = chart_.Cy();
    // The value 1 is drawn with the major pen, the others with the minor one.
    const auto pen_for = [&](double v) { dc.selectPen(v == 1.0 ? major : minor); };
    for (const SmithGridValue& g : SmithGridValues()) {
        pen_for(g.value);
        // The circle has radius r / (value + 1) and touches the rim at the right-hand end. For r =
        // 100, value 1 gives f = 50 and reaches left to the centre; value 3 gives f = 25.
        const int f = static_cast<int>(r / (g.value + 1));
        dc.ellipse(c.right - 2 * f, cy - f, c.right, cy + f);
    }
    for (const SmithGridValue& g : SmithGridValues()) {
        pen_for(g.value);
        for (bool upper : {true, false}) {
            const std::vector<platform::Point32> arc = reactance_arc(chart_, g.value, upper);
            dc.polyline(arc.data(), arc.size());
        }
    }
    // This diameter is the line of zero reactance. The border comes last, over the ends of the
    // arcs.
    dc.selectPen(major);
    dc.moveTo(c.left, cy);
    dc.lineTo(c.right, cy);
    dc.selectPen(border);
    dc.ellipse(c.left, c.top, c.right, c.bottom);
    dc.selectBrush(old_brush);
    dc.selectPen(old_pen);
}

void CSmithPlot::DrawGridLabels(platform::DeviceContext& dc)
{
    const int h = dc.getTextMetrics().height;
    const platform::Rect32& c = chart_.rect;
    const int cx = chart_.Cx(), cy = chart_.Cy(), r = chart_.Radius();
    const int old_mode = dc.setBkMode(platform::TRANSPARENT);
    const std::uint32_t format = platform::DT_CENTER | platform::DT_SINGLELINE | platform::DT_NOCLIP;
    const auto label = [&](const std::string& text, platform::Rect32 box) { dc.drawText(text, box, format); };
    for (const SmithGridValue& g : SmithGridValues()) {
        if (!g.resistance_label)
            continue;
        // Where the circle crosses the axis on its left: with a width of 200, value 3 puts the
        // label 50 pixels left of the right-hand end.
        const int p = c.right - static_cast<int>((c.right - c.left) / (g.value + 1));
        label(SmithResistanceLabel(g.value), {p - h, cy, p + h, cy + h});
    }
    for (const SmithGridValue& g : SmithGridValues()) {
        if (!g.reactance_label)
            continue;
        const platform::Rect32 box = SmithReactanceLabelBox(chart_, g.value, h);
        const std::string text = SmithReactanceLabel(g.value);
        label(text, box);
        // Mirrored about row cy, which swaps top and bottom: with cy = 200, rows 85 to 95 become
        // 305 to 315.
        label("-" + text, {box.left, 2 * cy - box.bottom, box.right, 2 * cy - box.top});
    }
    label("0", {cx - r - 2 * h, cy - h / 2, cx - r, cy + h / 2});
    dc.setBkMode(old_mode);
}

void CSmithPlot::DrawTraces(platform::DeviceContext& dc, int l, int b, int w, int h)
{
    const TraceDrawContext context = Document() ? Document()->GetTraceDrawContext(this) : TraceDrawContext{};
    CGraphTrace* current = GetCurrentTrace();
    // The current trace is kept for last so that no other one covers it.
    for (CGraphTrace* t : Traces())
        if (t != current)
            t->Draw(dc, context, l, b, w, h);
    if (current)
        current->Draw(dc, context, l, b, w, h);
}

// The plot's frame, drawn only where it runs inside the chart's circle (a
// zoomed chart reaches over the frame; a whole one stays inside it).
void CSmithPlot::DrawFrameWithinChart(platform::DeviceContext& dc)
{
    const platform::Pen old_pen =
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, PenWidthMm10(dc, 7), border_colour));
    const platform::Brush old_brush = dc.selectBrush(platform::Brush::hollow());
    if (dc.isPrinting()) {
        dc.rectangle(left, bottom - height, left + width, bottom);
    } else {
        const platform::Point32 corners[4] = {
            {left, bottom - height}, {left + width, bottom - height}, {left + width, bottom}, {left, bottom}};
        // Neighbouring corners share a row or a column, as segment_in_circle requires. It shortens
        // a and b, which are copies, so the corners stay whole for the next edge. In print the
        // frame is not cut at all.
        for (int k = 0; k < 4; ++k) {
            platform::Point32 a = corners[k], b = corners[(k + 1) % 4];
            if (!segment_in_circle(chart_, a, b))
                continue;
            dc.moveTo(a.x, a.y);
            dc.lineTo(b.x, b.y);
        }
    }
    dc.selectBrush(old_brush);
    dc.selectPen(old_pen);
}

} // namespace graph
