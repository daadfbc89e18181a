// A Smith-chart trace: one complex vector, its real part on axis 0 and its
// imaginary part on axis 1, mapped through the chart of its plot area.
#include "viewer/graph/graph_smith.h"

#include "common/eng_number.h"
#include "platform/message_service.h"
#include "viewer/graph/graph_trace_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

namespace graph {

// Turns complex samples into pixels and draws them as runs of connected lines, as markers or as
// both. Draw sets up a temporary chart when it is given a range of its own, and otherwise Chart()
// answers with the plot's. DrawPoints has TraceLine fill a SmithPolyline, which leaves out points
// on the same pixel, segments already drawn and corners on straight stretches. Very long data are
// reduced in parts on several threads and joined in order afterwards. Limits set on a trace are
// passed up to its plot.
KORVALEN_IMPLEMENT_SERIAL(CSmithTrace, CGraphTrace, 0)

namespace {

// Device coordinates stay far inside the int range whatever the data.
constexpr double kSmithTraceLimit = 1 << 27;

// std::clamp lets NaN through and its conversion to int is undefined, so NaN is answered first.
int clamped_round(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(RoundToInt(std::clamp(v, -kSmithTraceLimit, kSmithTraceLimit)));
}

} // namespace

// The vector is stored before the tag is placed, because the tag takes its position from the last
// point.
CSmithTrace::CSmithTrace(CGraphVector* vector, int wave, const TraceStyleTables& styles)
{
    SetWaveNumber(wave, styles);
    VectorSlots().assign(1, vector);
    SetUnitLimits();
    PlaceTagAtLastPoint();
    CursorPositions().assign(2, 0.0);
}

// Limits are copied with SetAxisLimits, which does not go through this class's SetLimits and so
// leaves the plot's range alone. The temporary chart and the line buffers are not taken over.
CSmithTrace::CSmithTrace(const CSmithTrace& other, bool deep) : CGraphTrace(other, deep, false)
{
    for (int axis = 0; axis < 2; ++axis) {
        SetAxisLimits(axis, other.AxisMinimum(axis), other.AxisMaximum(axis));
        SetLog(axis, false);
    }
    own_chart_ = other.own_chart_;
}

// Changes this trace alone; ResetView sets the plot's range itself.
void CSmithTrace::SetUnitLimits()
{
    for (int axis = 0; axis < kAxes; ++axis)
        SetAxisLimits(axis, -kSmithUnitLimit, kSmithUnitLimit);
}

// The caller owns the copy and must expect null when memory runs out.
CGraphTrace* CSmithTrace::Duplicate(bool deep) const
{
    try {
        return new CSmithTrace(*this, deep);
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to duplicate trace.", "", platform::mb::Ok);
        return nullptr;
    }
}

// A copy already held is kept, so several changes in a row are undone to the state before the
// first. A kind other than 0 asks for a deep copy; if duplicating fails, there is simply no copy.
void CSmithTrace::TakeUndoCopy(int kind)
{
    if (UndoCopy())
        return;
    CGraphTrace* copy = Duplicate(kind != 0);
    if (copy)
        KeepUndoCopy(std::unique_ptr<CGraphTrace>(copy), kind);
}

// ---------------------------------------------------------------------------
// The one vector

CGraphVector* CSmithTrace::GetVector(int) const
{
    // The same vector whatever the axis: the choice between real and imaginary part is made by the
    // callers, as in GetValue.
    return Vectors().empty() ? nullptr : Vectors().front();
}

script::ScriptVector* CSmithTrace::GetDvec(int) const
{
    return nullptr;
}

bool CSmithTrace::IsLog(int) const
{
    return false;
}

double CSmithTrace::GetValue(int axis, int index, bool) const
{
    const CGraphVector* v = Vector();
    if (!v)
        return 0;
    return axis == 1 ? v->GetImaginary(index) : v->GetValueAt(index);
}

double CSmithTrace::GetDataMin(int axis, bool) const
{
    const CGraphVector* v = Vector();
    return !v ? 0 : axis == 1 ? v->ImaginaryMinimum() : v->Minimum();
}

double CSmithTrace::GetDataMax(int axis, bool) const
{
    const CGraphVector* v = Vector();
    return !v ? 0 : axis == 1 ? v->ImaginaryMaximum() : v->Maximum();
}

bool CSmithTrace::IsNonPositive(int) const
{
    return true;
}

bool CSmithTrace::IsMonotonic(int) const
{
    return false;
}

int CSmithTrace::GetMajorDivisions(int) const
{
    return 1;
}

// The limits are read back after the base class has stored them, so plot and trace agree on what
// was kept. The plot has one range for all its traces, so the last call counts.
void CSmithTrace::SetLimits(int axis, double minimum, double maximum)
{
    CGraphTrace::SetLimits(axis, minimum, maximum);
    if (auto* chart_plot = dynamic_cast<CSmithPlot*>(Plot()))
        chart_plot->SetLimits(axis, AxisMinimum(axis), AxisMaximum(axis), false, false);
}

// Both axes answer with the key of axis 0, as they share one scale.
std::string CSmithTrace::GetScaleKey(int) const
{
    return CGraphTrace::GetScaleKey(0);
}

// ---------------------------------------------------------------------------
// Chart mapping

SmithChart CSmithTrace::Chart() const
{
    // The temporary chart of a Draw in progress comes first, then the plot's; own_chart_ serves a
    // trace that is on no Smith plot.
    if (sample_chart_)
        return *sample_chart_;
    if (const auto* chart_plot = dynamic_cast<const CSmithPlot*>(Plot()))
        return chart_plot->Chart();
    return own_chart_;
}

namespace {

// Rounds the offset before adding the centre, as CSmithPlot::ValueToPixel does, so both hit the
// same pixel. With centre (200, 200) and radius 100, 0.25 gives column 225 or row 175.
int map_axis(const SmithChart& c, int axis, double value)
{
    const double offset = RoundToInt(std::clamp(c.Radius() * value, -kSmithTraceLimit, kSmithTraceLimit));
    return axis == 1 ? clamped_round(c.Cy() - offset) : clamped_round(c.Cx() + offset);
}

platform::Point32 map_point(const SmithChart& c, double re, double im)
{
    return {map_axis(c, 0, re), map_axis(c, 1, im)};
}

// Long data are mapped in parts on threads of their own.
constexpr int kParallelMapPoints = 1 << 20;
// Half the threshold above, so data just long enough for threads make two parts; the limit of
// eight is reached at 4194304 points.
constexpr int kPointsPerMapThread = 1 << 19;
constexpr unsigned kMaxMapThreads = 8;

// Marks the short segment a-b in the cells of the box (one bit per
// neighbour offset a pixel); true when it was marked before.
bool mark_segment(std::vector<std::uint16_t>& cells, const platform::Rect32& box, platform::Point32 a,
                  platform::Point32 b)
{
    // Without cells no segment counts as a repeat, which is how an empty box turns the search off.
    if (cells.empty())
        return false;
    // Kept at the end that comes first (by row, then column): the other end
    // lies in one of the twelve cells after it within two pixels.
    if (b.y < a.y || (b.y == a.y && b.x < a.x))
        std::swap(a, b);
    // The ends must differ: equal ones would give the offset -1 and an invalid shift. Callers drop
    // such points first.
    const int dx = b.x - a.x, dy = b.y - a.y;
    // Longer segments are not recorded and so are always drawn.
    if (dx < -2 || dx > 2 || dy > 2)
        return false;
    if (a.x < box.left || a.x >= box.right || a.y < box.top || a.y >= box.bottom)
        return false;
    // One row down has the offsets 2 to 6 and two rows down 7 to 11: dx = -1, dy = 1 gives 3, and
    // dx = 2, dy = 2 gives 11. The twelve bits fit a 16-bit cell.
    const int offset = dy == 0 ? dx - 1 : 2 + (dy - 1) * 5 + (dx + 2); // 0 .. 11
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << offset);
    std::uint16_t& cell =
        cells[static_cast<std::size_t>(a.y - box.top) * static_cast<std::size_t>(box.right - box.left) +
              static_cast<std::size_t>(a.x - box.left)];
    const bool seen = (cell & bit) != 0;
    cell = static_cast<std::uint16_t>(cell | bit);
    return seen;
}

// Cleared cells for every pixel of the box, none for an empty box.
void clear_cells(std::vector<std::uint16_t>& cells, const platform::Rect32& box)
{
    if (box.right > box.left && box.bottom > box.top)
        cells.assign(static_cast<std::size_t>(box.right - box.left) * static_cast<std::size_t>(box.bottom - box.top),
                     0);
    else
        cells.clear();
}

// Points [from, to) reduced within the part. The first step is left for
// the joining to look up: its segment starts in the part before.
void reduce_part(const SmithChart& c, const script::cplx* values, int from, int to, const platform::Rect32& box,
                 SmithLinePart& part)
{
    part.steps.clear();
    clear_cells(part.segments, box);
    if (from >= to)
        return;
    platform::Point32 last = map_point(c, values[from].real(), values[from].imag());
    part.steps.push_back({last, from, false});
    for (int i = from + 1; i < to; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const platform::Point32 p = map_point(c, values[at].real(), values[at].imag());
        // A point on the same pixel adds no step, but the step takes over its index.
        if (p.x == last.x && p.y == last.y) {
            part.steps.back().index = i;
            continue;
        }
        // Direction does not matter to the marks. For pixels A, B, A, B, C the steps are A, B, a
        // repeat ending at B, and C: the way back to A is a repeat, and the next one to B replaces
        // it, since only the place where the line goes on is needed.
        const bool repeat = mark_segment(part.segments, box, last, p);
        // Along repeated segments the line only moves its next start on.
        if (repeat && part.steps.back().repeat)
            part.steps.back() = {p, i, true};
        else
            part.steps.push_back({p, i, repeat});
        last = p;
    }
}

// Adds every point of the data in order to a line.
void add_every_point(const SmithChart& c, const CGraphVector& v, int n, SmithPolyline& out)
{
    const script::cplx* values = v.Complex() && v.complex_data() ? v.complex_data()->data() : nullptr;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        out.Add(values ? map_point(c, values[at].real(), values[at].imag())
                       : map_point(c, v.GetValueAt(i), v.GetImaginary(i)),
                i);
    }
}

} // namespace

void CSmithTrace::ValueToPoint(double x, double y, int& px, int& py) const
{
    const platform::Point32 p = map_point(Chart(), x, y);
    px = p.x;
    py = p.y;
}

int CSmithTrace::ValueToPixel(int axis, double value) const
{
    return map_axis(Chart(), axis, value);
}

void CSmithTrace::PointToValue(int px, int py, double& x, double& y) const
{
    x = PixelToValue(0, px);
    y = PixelToValue(1, py);
}

double CSmithTrace::PixelToValue(int axis, int pixel) const
{
    const SmithChart c = Chart();
    const int r = c.Radius();
    // A chart without size has no scale: every pixel lies at 0.
    if (r == 0)
        return 0;
    // Undoes map_axis except for its rounding: with radius 100 one pixel is 0.01, and column 250
    // on a chart centred at 200 gives 0.5.
    return axis == 1 ? static_cast<double>(c.Cy() - pixel) / r : static_cast<double>(pixel - c.Cx()) / r;
}

// ---------------------------------------------------------------------------
// Drawing

SmithPolyline::SmithPolyline(bool merge_straight, const platform::Rect32& box)
{
    Reset(merge_straight, box);
}

// points_ and indexes_ run in parallel, and runs_ holds the number of points in each run, so its
// sum equals their length. Clearing keeps the memory for the next draw.
void SmithPolyline::Reset(bool merge_straight, const platform::Rect32& box)
{
    merge_straight_ = merge_straight;
    box_ = box;
    clear_cells(segments_, box_);
    points_.clear();
    indexes_.clear();
    runs_.clear();
}

void SmithPolyline::StartRun(platform::Point32 p, int index)
{
    // A run of one point draws nothing: it is moved rather than kept.
    if (!runs_.empty() && runs_.back() == 1) {
        points_.back() = p;
        indexes_.back() = index;
        return;
    }
    points_.push_back(p);
    indexes_.push_back(index);
    runs_.push_back(1);
}

void SmithPolyline::Add(platform::Point32 p, int index)
{
    if (runs_.empty()) {
        StartRun(p, index);
        return;
    }
    const platform::Point32 b = points_.back();
    if (b.x == p.x && b.y == p.y) {
        indexes_.back() = index;
        return;
    }
    // The segment is on the screen already, so the line breaks off and goes on from p.
    if (mark_segment(segments_, box_, b, p)) {
        StartRun(p, index);
        return;
    }
    if (merge_straight_ && runs_.back() >= 2) {
        const platform::Point32 a = points_[points_.size() - 2];
        // A zero cross product with a positive dot product means straight on: after (0, 0) and (2,
        // 0), the point (5, 0) gives 0 and 6 and replaces the middle one. Turning back to (1, 0)
        // gives -2 and is kept, or the line would end short. Products of such coordinates need 64
        // bits.
        const std::int64_t ux = b.x - a.x, uy = b.y - a.y, vx = p.x - b.x, vy = p.y - b.y;
        if (ux * vy - uy * vx == 0 && ux * vx + uy * vy > 0) {
            points_.back() = p;
            indexes_.back() = index;
            return;
        }
    }
    points_.push_back(p);
    indexes_.push_back(index);
    ++runs_.back();
}

void SmithLineInParts(const SmithChart& chart, const std::complex<double>* values, int n, const platform::Rect32& box,
                      int parts, SmithLineWork& work)
{
    parts = std::clamp(parts, 1, std::max(n, 1));
    if (work.parts.size() < static_cast<std::size_t>(parts))
        work.parts.resize(static_cast<std::size_t>(parts));
    const auto reduce = [&](int k) {
        // Parts follow one another without gap or overlap: ten points in four parts split at 2, 5
        // and 7. The product is formed in 64 bits because n * k can exceed an int.
        const int from = static_cast<int>(static_cast<std::int64_t>(n) * k / parts);
        const int to = static_cast<int>(static_cast<std::int64_t>(n) * (k + 1) / parts);
        reduce_part(chart, values, from, to, box, work.parts[static_cast<std::size_t>(k)]);
    };
    // Each thread writes to its own element of work.parts, which was given its full size before
    // and must not grow while they run. The calling thread does part 0, and all are joined before
    // their results are read.
    std::vector<std::thread> threads;
    for (int k = 1; k < parts; ++k)
        threads.emplace_back(reduce, k);
    reduce(0);
    for (std::thread& t : threads)
        t.join();
    // A repeat within a part was marked here by its first meeting, which
    // is joined before it.
    work.line.Reset(true, box);
    for (int k = 0; k < parts; ++k)
        for (const SmithLinePart::Step& step : work.parts[static_cast<std::size_t>(k)].steps) {
            // Add looks the segment up among those of all earlier parts, which the part itself
            // could not see.
            if (step.repeat)
                work.line.AddRepeat(step.p, step.index);
            else
                work.line.Add(step.p, step.index);
        }
}

void CSmithTrace::Draw(platform::DeviceContext& dc, const TraceDrawContext& context, int left, int bottom, int width,
                       int height, double x_min, double x_max, double y_min, double y_max)
{
    // An x range of 0 to 0 means drawing on the plot's chart; any other range is a sample with a
    // chart fitted as in CSmithPlot::FitChart.
    const bool samples = !(x_min == 0 && x_max == 0);
    if (samples) {
        const auto ratio = [](int pixels, double span) { return span > 0 ? pixels / span : 0.0; };
        double s = std::min(ratio(width, x_max - x_min), ratio(height, y_max - y_min));
        s = std::min(s, kSmithTraceLimit);
        sample_chart_ = SmithChart::Around(clamped_round(std::trunc(left - x_min * s)),
                                           clamped_round(std::trunc(bottom + y_min * s)), static_cast<int>(s));
    }
    if (Visible())
        DrawPoints(dc, context, samples, {left, bottom - height, left + width, bottom});
    // Dropped at once, or later conversions between pixels and values would still use the sample's
    // chart. A sample also leaves origin, size and tag untouched.
    sample_chart_.reset();
    if (samples)
        return;
    origin[0] = left;
    origin[1] = bottom;
    size[0] = width;
    size[1] = height;
    if (context.show_tags)
        DrawTag(dc, context);
}

namespace {

// How many parts long data are reduced in at once.
int line_parts(int n)
{
    // hardware_concurrency may answer 0 when the number is unknown, which is raised to 1. With
    // enough cores, 1572864 points make three parts.
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxMapThreads);
    return std::clamp(n / kPointsPerMapThread, 1, static_cast<int>(cores));
}

} // namespace

void CSmithTrace::TraceLine(const CGraphVector* v, int n, const platform::Rect32& box)
{
    // Made on the first draw and kept, so later draws reuse its buffers; DrawPoints relies on it
    // being there after this call.
    if (!line_work_)
        line_work_ = std::make_unique<SmithLineWork>();
    const SmithChart c = Chart();
    // Complex data are read in place; other data through the vector.
    const script::cplx* values = v && v->Complex() && v->complex_data() ? v->complex_data()->data() : nullptr;
    if (values && n >= kParallelMapPoints) {
        SmithLineInParts(c, values, n, box, line_parts(n), *line_work_);
        return;
    }
    line_work_->line.Reset(true, box);
    if (v)
        add_every_point(c, *v, n, line_work_->line);
}

void CSmithTrace::DrawPoints(platform::DeviceContext& dc, const TraceDrawContext& context, bool samples,
                             const platform::Rect32& box)
{
    const CGraphVector* v = Vector();
    // Only the points the buffer holds are read, whatever length it claims.
    const int n = v ? v->PointCount() : 0;
    const int style = this->Style().line_style;
    const bool marker_style = style >= 5 && style <= 9;
    // Styles 5 to 9 are markers and get a line only on request, but a sample always shows one.
    const bool line = samples || this->Style().add_line || style < 5 || style > 9;
    // A dashed line keeps its pattern only when drawn whole.
    const bool dashed = style >= 1 && style <= 4;
    const int pen_width = DevicePenWidth(dc, this->Style().width);
    const platform::Pen old_pen = dc.selectPen(TraceLinePen(dc, context, this->Style(), pen_width));
    if (line) {
        // The empty box turns off the search for repeats, whose breaks would start the dash
        // pattern anew.
        TraceLine(v, n, dashed ? platform::Rect32{} : box);
        const SmithPolyline& path = line_work_->line;
        dc.polyPolyline(path.Points().data(), path.Runs().data(), path.Runs().size());
    }
    if (marker_style) {
        SmithPolyline markers;
        if (v)
            add_every_point(Chart(), *v, n, markers);
        const std::uint32_t colour = this->Style().colour;
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, colour));
        const platform::Brush old_brush = dc.selectBrush(platform::Brush::solid(colour));
        for (std::size_t k = 0; k < markers.Points().size(); ++k) {
            // The parity is that of the data index, not of the marker's place in the list, so
            // points merged on one pixel do not shift the pattern.
            const bool white = this->Style().alternate && markers.Indexes()[k] % 2 != 0;
            DrawTraceMarker(dc, markers.Points()[k], this->Style(), pen_width, white);
        }
        dc.selectBrush(old_brush);
    }
    dc.selectPen(old_pen);
}

void CSmithTrace::DrawTag(platform::DeviceContext& dc, const TraceDrawContext& context)
{
    // DBL_MAX in either coordinate means that no tag is placed.
    if (TagX() == DBL_MAX || TagY() == DBL_MAX)
        return;
    drawn_tag_x = TagX();
    drawn_tag_y = TagY();
    int px = 0, py = 0;
    ValueToPoint(drawn_tag_x, drawn_tag_y, px, py);
    DrawLegendMarker(dc, context, px, py, false, 0);
}

} // namespace graph
