// Drawing a trace, mapping between values and pixels, hit testing and the
// searches that cursors and the axis layout ask of a trace.
//
// Long data draw at the cost of the screen width: each pixel column keeps at
// most its first, lowest, highest and last point, which draws the same pixels
// as every point would. Searches over x bisect when the x data run one way.
#include "viewer/graph/graph_trace_draw.h"
#include "viewer/graph/graph_trace.h"

#include "common/eng_number.h"
#include "platform/device_context.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace graph {

using platform::DeviceContext;
using platform::Point32;

namespace {

constexpr int kPolylinePoints = 500;
constexpr int kHitBox = 2;            // pixels either side of a click
constexpr double kPixelRange = 32000; // device coordinates stay 16-bit

// A column of values with fast access: real data, or the real parts of
// complex data.
struct Column {
    const double* base = nullptr;
    std::size_t stride = 1;
    int count = 0;
    double operator[](int i) const { return base[static_cast<std::size_t>(i) * stride]; }
};

Column column_of(const CGraphVector* v)
{
    Column c;
    if (!v)
        return c;
    c.count = v->PointCount();
    if (v->IsComplex() && v->complex_data()) {
        // std::complex<double> is laid out as two doubles.
        c.base = reinterpret_cast<const double*>(v->complex_data()->data());
        c.stride = 2;
    } else if (v->real_data()) {
        c.base = v->real_data()->data();
    } else {
        c.count = 0;
    }
    return c;
}

// log10 that gives a very low finite value for non-positive input, so that
// the geometry after it stays finite.
double safe_log10(double v)
{
    return v > 0 ? std::log10(v) : -1e300;
}

int to_int(double v)
{
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// Maps a value to a pixel on one axis: origin + trunc(size * (v - lo) / span),
// the pixel at the origin when the span or the size is 0.
double scale_offset(double v, double lo, double hi, int pixels)
{
    const double span = hi - lo;
    if (span == 0 || pixels == 0)
        return 0;
    return std::trunc(std::clamp(pixels * (v - lo) / span, -1e9, 1e9));
}

double unscale(int offset, double lo, double hi, int pixels)
{
    if (pixels == 0)
        return lo;
    return lo + offset * (hi - lo) / pixels;
}

// Cuts the segment a-b to the box; false when nothing of it is inside.
bool clip_segment(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1, double y1)
{
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return false;
    const double sx = ax, sy = ay;
    ax = sx + t0 * dx;
    ay = sy + t0 * dy;
    bx = sx + t1 * dx;
    by = sy + t1 * dy;
    return true;
}

// The first index in [0, n) for which below(i) is false (below holds for a
// leading part of the indexes).
template <class Pred>
int partition_index(int n, Pred below)
{
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (below(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The smallest and largest of values [from, to) (to > from), in four
// independent lanes so that the loop runs at the speed of memory.
void range_of(const Column& values, int from, int to, double& lo, double& hi)
{
    double l[4], h[4];
    for (int k = 0; k < 4; ++k)
        l[k] = h[k] = values[from];
    int i = from + 1;
    if (values.stride == 1) {
        const double* p = values.base;
        for (; i + 4 <= to; i += 4)
            for (int k = 0; k < 4; ++k) {
                const double v = p[i + k];
                l[k] = v < l[k] ? v : l[k];
                h[k] = v > h[k] ? v : h[k];
            }
    }
    for (; i < to; ++i) {
        const double v = values[i];
        l[0] = v < l[0] ? v : l[0];
        h[0] = v > h[0] ? v : h[0];
    }
    lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
}

// What the points of one pixel column of sorted data draw: the rows of its
// first, lowest, highest and last point.
struct ColumnSummary {
    int x = 0;
    int lo = 0, hi = 0;         // rows, kept within the box drawn coordinates stay in
    double first = 0, last = 0; // rows as the values map, wherever that is
    int first_index = 0, last_index = 0;
};

// Long data are scanned in parts on threads of their own; below this many
// points a thread costs more than it saves.
constexpr int kParallelScanPoints = 1 << 20;
constexpr int kPointsPerScanThread = 1 << 19;
constexpr unsigned kMaxScanThreads = 8;

int scan_threads(int points)
{
    if (points < kParallelScanPoints)
        return 1;
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxScanThreads);
    return std::clamp(points / kPointsPerScanThread, 1, static_cast<int>(cores));
}

// The y values of sorted data and how the extremes of a run of them are
// found: from the vector's extrema levels when it has them, else by a scan.
struct YValues {
    Column column;
    const ExtremaLevels* levels = nullptr;

    void Range(int from, int to, double& lo, double& hi) const
    {
        if (levels)
            levels->Range(static_cast<std::size_t>(from), static_cast<std::size_t>(to), lo, hi);
        else
            range_of(column, from, to, lo, hi);
    }
};

// The columns of points [from, to) of sorted x, in order; the points of a
// column are found by bisection and only their y values are looked at.
// The lowest and highest rows are kept within the box drawn coordinates stay
// in: a column's up and down is a vertical stroke, which that cuts as the
// clipping would.
template <class Limits>
void summarise_columns(const Column& xs, const YValues& ys, const Limits& lim, int from, int to,
                       std::vector<ColumnSummary>& out)
{
    const auto row = [&](double y) { return static_cast<int>(std::clamp(lim.Py(y), lim.guard[1], lim.guard[3])); };
    for (int i = from; i < to;) {
        const int c = static_cast<int>(lim.Px(xs[i]));
        const int j = i + partition_index(to - i, [&](int k) { return static_cast<int>(lim.Px(xs[i + k])) <= c; });
        double lo = 0, hi = 0;
        ys.Range(i, j, lo, hi);
        out.push_back({c, row(lo), row(hi), lim.Py(ys.column[i]), lim.Py(ys.column[j - 1]), i, j - 1});
        i = j;
    }
}

// The same, with the index window cut into parts at column starts (so that
// no column is split) and the parts scanned at once; with extrema levels a
// column costs a few blocks, and one thread does.
template <class Limits>
std::vector<ColumnSummary> column_summaries(const Column& xs, const YValues& ys, const Limits& lim, int from, int to)
{
    const int parts = ys.levels ? 1 : scan_threads(to - from);
    std::vector<std::vector<ColumnSummary>> pieces(static_cast<std::size_t>(parts));
    std::vector<int> bounds(static_cast<std::size_t>(parts) + 1, to);
    bounds[0] = from;
    for (int k = 1; k < parts; ++k) {
        const int nominal = from + static_cast<int>(static_cast<std::int64_t>(to - from) * k / parts);
        const int c = static_cast<int>(lim.Px(xs[nominal]));
        bounds[static_cast<std::size_t>(k)] =
            from + partition_index(to - from, [&](int m) { return static_cast<int>(lim.Px(xs[from + m])) < c; });
    }
    const auto scan = [&](int k) {
        const std::size_t at = static_cast<std::size_t>(k);
        summarise_columns(xs, ys, lim, bounds[at], bounds[at + 1], pieces[at]);
    };
    std::vector<std::thread> threads;
    for (int k = 1; k < parts; ++k)
        threads.emplace_back(scan, k);
    scan(0);
    for (std::thread& t : threads)
        t.join();
    std::vector<ColumnSummary> out = std::move(pieces[0]);
    for (std::size_t k = 1; k < pieces.size(); ++k)
        out.insert(out.end(), pieces[k].begin(), pieces[k].end());
    return out;
}

} // namespace

std::uint32_t PaleColor(std::uint32_t colour)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (colour >> shift) & 0xFF;
        out |= (c / 4 + 191) << shift;
    }
    return out;
}

int HatchStyleForCode(int code)
{
    switch (code) {
    case 10: return platform::HS_FDIAGONAL;
    case 11: return platform::HS_BDIAGONAL;
    case 12: return platform::HS_DIAGCROSS;
    case 14: return platform::HS_CROSS;
    default: return platform::HS_HORIZONTAL;
    }
}

int PenWidthForCode(int code, int pixels_per_mm)
{
    switch (code) {
    case 0: return std::max(1, pixels_per_mm * 3 / 10);
    case 1: return pixels_per_mm * 7 / 10;
    default: return pixels_per_mm * 10 / 10;
    }
}

int DevicePenWidth(const DeviceContext& dc, int code)
{
    const auto& caps = dc.deviceCaps();
    const int p = caps.vertSize > 0 ? caps.vertRes / caps.vertSize : 1;
    return PenWidthForCode(code, p);
}

// ---------------------------------------------------------------------------
// Values and pixels

void CGraphTrace::ValueToPoint(double x, double y, int& px, int& py) const
{
    px = ValueToPixel(0, x);
    py = ValueToPixel(1, y);
}

int CGraphTrace::ValueToPixel(int axis, double value) const
{
    if (axis == 0)
        return origin[0] + to_int(scale_offset(value, axis_min_[0], axis_max_[0], size[0]));
    return origin[1] - to_int(scale_offset(value, axis_min_[1], axis_max_[1], size[1]));
}

void CGraphTrace::PointToValue(int px, int py, double& x, double& y) const
{
    x = PixelToValue(0, px);
    y = PixelToValue(1, py);
}

double CGraphTrace::PixelToValue(int axis, int pixel) const
{
    if (axis == 0)
        return unscale(pixel - origin[0], axis_min_[0], axis_max_[0], size[0]);
    return unscale(origin[1] - pixel, axis_min_[1], axis_max_[1], size[1]);
}

// ---------------------------------------------------------------------------
// Searches

bool CGraphTrace::HasSortedX() const
{
    // The order is judged from the data (the stored increasing flag only
    // says how the last drawing went).
    const CGraphVector* v = GetVector(0);
    const int n = GetLength(0);
    return v && n > 1 && !v->NonMonotonic() && v->GetValueAt(0) < v->GetValueAt(n - 1);
}

int CGraphTrace::FirstAtOrAfter(double x) const
{
    return partition_index(GetLength(0), [&](int i) { return GetValue(0, i, true) < x; });
}

double CGraphTrace::ValueAt(double x, bool raw) const
{
    if (raw)
        return x;
    if (x < GetDataMin(0, true) || x > GetDataMax(0, true))
        return DBL_MAX;
    const int n = std::min(GetLength(0), GetLength(1));
    // The pair nearest the end whose x values bracket x: on sorted data the
    // one ending at the first point beyond x.
    int i = n - 1;
    if (HasSortedX()) {
        const int beyond = partition_index(n, [&](int k) { return GetValue(0, k, true) <= x; });
        i = std::min(beyond, n - 1);
    }
    for (; i >= 1; --i) {
        const double x_prev = GetValue(0, i, true), x_cur = GetValue(0, i - 1, true);
        if (!((x_cur <= x && x <= x_prev) || (x_prev <= x && x <= x_cur)))
            continue;
        const double y_prev = GetValue(1, i, true), y_cur = GetValue(1, i - 1, true);
        if (x_prev == x_cur)
            return y_prev;
        if (x == x_cur)
            return y_cur;
        return y_prev + (y_cur - y_prev) * (x - x_prev) / (x_cur - x_prev);
    }
    return DBL_MAX;
}

double CGraphTrace::NextPointX(double x, bool forward) const
{
    const int n = GetLength(0);
    const double t = (axis_max_[0] - axis_min_[0]) / 10000;
    if (forward) {
        const double limit = x + t;
        int i = 0;
        if (HasSortedX())
            i = partition_index(n, [&](int k) { return GetValue(0, k, true) <= limit; });
        for (; i < n; ++i)
            if (GetValue(0, i, true) > limit)
                return GetValue(0, i, true);
        return DBL_MAX;
    }
    const double limit = x - t;
    int i = n - 1;
    if (HasSortedX())
        i = FirstAtOrAfter(limit) - 1;
    for (; i >= 0; --i)
        if (GetValue(0, i, true) < limit)
            return GetValue(0, i, true);
    return DBL_MAX;
}

double CGraphTrace::NextPixelX(double x, bool forward) const
{
    if (size[0] == 0 || axis_max_[0] == axis_min_[0])
        return DBL_MAX;
    const int step = forward ? 1 : -1;
    const int start = ValueToPixel(0, x);
    for (int k = 1; k <= std::abs(size[0]) + 2; ++k) {
        const double v = PixelToValue(0, start + k * step);
        if (v == x)
            continue;
        const bool beyond = forward ? v > GetDataMax(0, true) : v < GetDataMin(0, true);
        return beyond ? DBL_MAX : v;
    }
    return DBL_MAX;
}

namespace {

template <class Better>
double extreme_in_range(const CGraphTrace& t, double x0, double x1, double start, Better better)
{
    const int n = std::min(t.GetLength(0), t.GetLength(1));
    int i = 0;
    if (t.HasSortedX())
        i = partition_index(n, [&](int k) { return t.GetValue(0, k, false) < x0; });
    while (i < n && t.GetValue(0, i, false) < x0)
        ++i;
    double best = start;
    for (; i < n && t.GetValue(0, i, false) <= x1; ++i)
        best = better(best, t.GetValue(1, i, false));
    return best;
}

} // namespace

double CGraphTrace::MinYInRange(double x0, double x1) const
{
    if (x0 == GetDataMin(0, false) && x1 == GetDataMax(0, false))
        return GetDataMin(1, false);
    return extreme_in_range(*this, x0, x1, DBL_MAX, [](double a, double b) { return std::min(a, b); });
}

double CGraphTrace::MaxYInRange(double x0, double x1) const
{
    if (x0 == GetDataMin(0, false) && x1 == GetDataMax(0, false))
        return GetDataMax(1, false);
    return extreme_in_range(*this, x0, x1, -DBL_MAX, [](double a, double b) { return std::max(a, b); });
}

// ---------------------------------------------------------------------------
// Hit tests

bool CGraphTrace::HitTest(int px, int py) const
{
    if (!visible_)
        return false;
    const double x = PixelToValue(0, px);
    if (x < GetDataMin(0, true) || x > GetDataMax(0, true))
        return false;
    double xl = PixelToValue(0, px - kHitBox), xr = PixelToValue(0, px + kHitBox);
    double yb = PixelToValue(1, py + kHitBox), yt = PixelToValue(1, py - kHitBox);
    if (xl > xr)
        std::swap(xl, xr);
    if (yb > yt)
        std::swap(yb, yt);
    const int n = std::min(GetLength(0), GetLength(1));
    if (n == 1) {
        const double x1 = GetValue(0, 0, true), y1 = GetValue(1, 0, true);
        return x1 >= xl && x1 <= xr && y1 >= yb && y1 <= yt;
    }
    // On sorted data only the segments that reach the band can pass through
    // the box.
    const bool sorted = HasSortedX();
    const int from = sorted ? std::max(0, FirstAtOrAfter(xl) - 1) : 0;
    for (int i = from; i + 1 < n; ++i) {
        double ax = GetValue(0, i, true), ay = GetValue(1, i, true);
        double bx = GetValue(0, i + 1, true), by = GetValue(1, i + 1, true);
        if (sorted && ax > xr)
            break;
        if (clip_segment(ax, ay, bx, by, xl, yb, xr, yt))
            return true;
    }
    return false;
}

bool CGraphTrace::HitTestTag(int px, int py, int s) const
{
    if (drawn_tag_x == DBL_MAX || drawn_tag_y == DBL_MAX)
        return false;
    int tx = 0, ty = 0;
    ValueToPoint(drawn_tag_x, drawn_tag_y, tx, ty);
    return tx <= px && px < tx + s && ty - s / 2 < py && py < ty + s / 2;
}

// ---------------------------------------------------------------------------
// Drawing

struct CGraphTrace::DrawLimits {
    double lo[2] = {}, hi[2] = {};         // display values
    double win_lo[2] = {}, win_hi[2] = {}; // linear values
    bool log[2] = {};
    int left = 0, bottom = 0, width = 0, height = 0;
    bool own = true;
    // The box drawn coordinates are kept in.
    double guard[4] = {};

    DrawLimits(const CGraphTrace& t, int l, int b, int w, int h, const double given[4], int client_height)
        : left(l), bottom(b), width(w), height(h)
    {
        own = given[0] == 0 && given[1] == 0;
        for (int a = 0; a < 2; ++a) {
            lo[a] = own ? t.AxisMinimum(a) : given[2 * a];
            hi[a] = own ? t.AxisMaximum(a) : given[2 * a + 1];
            log[a] = t.IsLog(a);
            win_lo[a] = log[a] ? std::pow(10.0, std::min(lo[a], hi[a])) : std::min(lo[a], hi[a]);
            win_hi[a] = log[a] ? std::pow(10.0, std::max(lo[a], hi[a])) : std::max(lo[a], hi[a]);
        }
        const double stretch = 10.0 * std::max(h, client_height);
        guard[0] = std::max(-kPixelRange, l - stretch);
        guard[2] = std::min(kPixelRange, l + w + stretch);
        guard[1] = std::max(-kPixelRange, b - h - stretch);
        guard[3] = std::min(kPixelRange, b + stretch);
    }
    bool Inside(double x, double y) const
    {
        return x >= win_lo[0] && x <= win_hi[0] && y >= win_lo[1] && y <= win_hi[1];
    }
    double Px(double raw) const { return left + scale_offset(log[0] ? safe_log10(raw) : raw, lo[0], hi[0], width); }
    double Py(double raw) const { return bottom - scale_offset(log[1] ? safe_log10(raw) : raw, lo[1], hi[1], height); }
    // The pixel point where the segment from point a to a + 1 enters (at
    // start) or leaves the box that drawn coordinates stay in; false when it
    // misses the box.
    template <class Values>
    bool Edge(const Values& xs, const Values& ys, int a, bool at_start, double& fx, double& fy) const
    {
        double ax = Px(xs[a]), ay = Py(ys[a]), bx = Px(xs[a + 1]), by = Py(ys[a + 1]);
        if (!clip_segment(ax, ay, bx, by, guard[0], guard[1], guard[2], guard[3]))
            return false;
        fx = at_start ? ax : bx;
        fy = at_start ? ay : by;
        return true;
    }
};

// Collects the pixel points of one draw into polylines of at most 500 points
// and draws them with their markers or bars.
struct CGraphTrace::LinePass {
    enum Kind { kLine, kMarkers, kBars };

    DeviceContext& dc;
    CGraphTrace& trace;
    bool draw_line = true;
    Kind kind = kLine;
    bool decimate = true;
    bool decorate = true; // markers or bars after each polyline
    // Wide pens: the up and down of a pixel column is drawn as one vertical
    // stroke of its own, which covers what the path up and down the column
    // would (round joins at a turn are round caps) at a fraction of the
    // stroking cost; the polyline keeps each column's first and last point.
    bool split_extents = false;
    std::vector<Point32> extents; // pairs of ends
    int pen_width = 1;
    int base_y = 0;
    bool own = true;
    std::vector<Point32> points;
    std::vector<int> indexes;
    std::size_t decorated = 0; // points already given their markers or bars
    bool any_drawn = false;
    // The open pixel column: its x, lowest, highest and last y.
    bool column_open = false;
    int column_x = 0, column_min = 0, column_max = 0, column_last = 0, column_last_index = 0;

    LinePass(DeviceContext& d, CGraphTrace& t) : dc(d), trace(t) { points.reserve(kPolylinePoints + 5); }

    void Add(int x, int y, int index)
    {
        if (!decimate) {
            if (!points.empty() && points.back().x == x && points.back().y == y)
                return;
            PushPoint(x, y, index);
            return;
        }
        if (column_open && x == column_x) {
            column_min = std::min(column_min, y);
            column_max = std::max(column_max, y);
            column_last = y;
            column_last_index = index;
            return;
        }
        CloseColumn();
        PushPoint(x, y, index);
        column_open = true;
        column_x = x;
        column_min = column_max = column_last = y;
        column_last_index = index;
    }
    void CloseColumn()
    {
        if (!column_open)
            return;
        column_open = false;
        if (split_extents) {
            if (column_max > column_min) {
                extents.push_back({column_x, column_min});
                extents.push_back({column_x, column_max});
                WidenBounds(column_x, column_min);
                WidenBounds(column_x, column_max);
                // The stroke up and down the column covers the path from
                // its first to its last point: the line breaks there, which
                // halves the segments stroked.
                Flush(false);
            }
            PushPoint(column_x, column_last, column_last_index);
            return;
        }
        PushPoint(column_x, column_min, column_last_index);
        PushPoint(column_x, column_max, column_last_index);
        PushPoint(column_x, column_last, column_last_index);
    }
    void PushPoint(int x, int y, int index)
    {
        if (!points.empty() && points.back().x == x && points.back().y == y)
            return;
        WidenBounds(x, y);
        points.push_back(Point32{x, y});
        indexes.push_back(index);
        if (static_cast<int>(points.size()) >= kPolylinePoints)
            Flush(true);
    }
    void WidenBounds(int x, int y)
    {
        if (!own)
            return;
        int* b = trace.drawn_bounds;
        if (!any_drawn) {
            b[0] = b[2] = x;
            b[1] = b[3] = y;
        }
        any_drawn = true;
        b[0] = std::min(b[0], x);
        b[2] = std::max(b[2], x);
        b[1] = std::min(b[1], y);
        b[3] = std::max(b[3], y);
    }
    // Draws what is collected; a continued polyline starts again at its last
    // point.
    void Flush(bool continued)
    {
        if (points.size() >= 2 && draw_line)
            dc.polyline(points.data(), points.size());
        for (std::size_t k = 0; k + 1 < extents.size(); k += 2)
            DrawExtent(extents[k], extents[k + 1]);
        extents.clear();

        if (decorate)
            DecoratePoints();
        if (continued && !points.empty()) {
            const Point32 last = points.back();
            const int last_index = indexes.back();
            points.assign(1, last);
            indexes.assign(1, last_index);
            decorated = 1;
        } else {
            points.clear();
            indexes.clear();
            decorated = 0;
        }
    }
    // Ends the polyline (a run or a sweep ends).
    void Finish()
    {
        CloseColumn();
        Flush(false);
    }
    // A vertical stroke of the pen. Two pixels wide it covers exactly the
    // rectangle of the two columns left of and at x from one row above the
    // top end down to the bottom end, which a fill draws far faster.
    void DrawExtent(Point32 top, Point32 bottom)
    {
        if (pen_width == 2)
            dc.fillRect(platform::Rect32{top.x - 1, top.y - 1, top.x + 1, bottom.y + 1},
                        platform::Brush::solid(trace.Style().colour));
        else
            dc.polyline(std::array<Point32, 2>{top, bottom}.data(), 2);
    }
    void DecoratePoints();
    void Marker(Point32 p, bool white);
    void Bar(Point32 p, bool solid);
};

void CGraphTrace::LinePass::DecoratePoints()
{
    if (kind == kLine)
        return;
    const std::uint32_t colour = trace.Style().colour;
    const platform::Pen old_pen = dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, colour));
    const platform::Brush old_brush = dc.selectBrush(platform::Brush::solid(colour));
    for (std::size_t k = decorated; k < points.size(); ++k) {
        const bool odd = indexes[k] % 2 != 0;
        if (kind == kMarkers)
            Marker(points[k], trace.Style().alternate && odd);
        else
            Bar(points[k], trace.Style().alternate && !odd);
    }
    decorated = points.size();
    dc.selectBrush(old_brush);
    dc.selectPen(old_pen);
}

void CGraphTrace::LinePass::Marker(Point32 p, bool white)
{
    DrawTraceMarker(dc, p, trace.Style(), pen_width, white);
}

void DrawTraceMarker(DeviceContext& dc, Point32 p, const TraceStyle& trace_style, int pen_width, bool white)
{
    const std::uint32_t colour = trace_style.colour;
    dc.selectBrush(platform::Brush::solid(white ? platform::rgb(255, 255, 255) : colour));
    const int style = trace_style.line_style;
    const int d = pen_width + (style == 7 ? 1 : 0);
    const int h = d * 3 / 2;
    const int x = p.x, y = p.y;
    switch (style) {
    case 5: dc.ellipse(x - d, y - d, x + d + 1, y + d + 1); break;
    case 6: dc.rectangle(x - d, y - d, x + d + 1, y + d + 1); break;
    case 7: {
        const Point32 q[4] = {{x - d, y}, {x, y - d}, {x + d, y}, {x, y + d}};
        dc.polygon(q, 4);
        break;
    }
    case 8: {
        const Point32 q[3] = {{x - d, y + d}, {x, y - h}, {x + d, y + d}};
        dc.polygon(q, 3);
        break;
    }
    default: {
        const Point32 q[3] = {{x - d, y - d}, {x, y + h}, {x + d, y - d}};
        dc.polygon(q, 3);
        break;
    }
    }
}

void CGraphTrace::LinePass::Bar(Point32 p, bool solid)
{
    const std::uint32_t colour = trace.Style().colour;
    dc.selectBrush(solid ? platform::Brush::solid(colour)
                         : platform::Brush::hatched(HatchStyleForCode(trace.Style().line_style), colour));
    int b = pen_width * 3 / 2;
    if (b < 3)
        b = 2;
    dc.rectangle(p.x - b, std::min(p.y, base_y), p.x + b, std::max(p.y, base_y));
}

platform::Pen TraceLinePen(const DeviceContext& dc, const TraceDrawContext& context, const TraceStyle& style, int width)
{
    const std::uint32_t dash =
        style.line_style >= 0 && style.line_style <= 4 ? static_cast<std::uint32_t>(style.line_style) : 0;
    if (context.embedded)
        return platform::Pen::create(platform::PS_SOLID, 0, style.colour);
    if (dc.isMetafile())
        return platform::Pen::createExtended(platform::PS_COSMETIC | dash, dash == 0 ? width : 1, style.colour);
    return platform::Pen::createExtended(
        platform::PS_GEOMETRIC | dash | platform::PS_ENDCAP_ROUND | platform::PS_JOIN_ROUND, width, style.colour);
}

namespace {

// One visible run [h, q] of the data: the points inside the window and the
// ones just before and after it.
struct Run {
    int h = 0, q = 0;
};

// The next run from p on, before e; false when there is none.
template <class Inside, class Side>
bool next_run(int p, int e, int first, Inside inside, Side side, Run& run)
{
    int h = std::max(p, first);
    int seen = 0; // side bits met in this scan
    int i = h;
    for (; i < e; ++i) {
        if (inside(i))
            break;
        const int s = side(i);
        // Bits 0/1: below/above, 2/3: left/right; a point on the far side of
        // one seen before crosses the window.
        const int opposite = ((s & 1) << 1) | ((s & 2) >> 1) | ((s & 4) << 1) | ((s & 8) >> 1);
        if (seen & opposite)
            break;
        seen |= s;
        h = i;
    }
    if (i >= e)
        return false;
    int q = h + 1;
    while (q < e - 1 && inside(q))
        ++q;
    if (!(h < e - 1 && h < q && q <= e))
        return false;
    run.h = h;
    run.q = q;
    return true;
}

} // namespace

void CGraphTrace::DrawData(DeviceContext& dc, const TraceDrawContext& context, const DrawLimits& lim)
{
    const int e = std::min(std::min(GetLength(0), GetLength(1)), point_limit);
    const int style = style_.line_style;
    const int width = DevicePenWidth(dc, style_.width);

    LinePass pass(dc, *this);
    pass.own = lim.own;
    pass.pen_width = width;
    const bool marker_style = style >= 5 && style <= 9, bar_style = style >= 10 && style <= 14;
    pass.draw_line = !lim.own || style_.add_line || !(marker_style || bar_style) || context.embedded;
    pass.decorate = lim.own && !context.embedded;
    pass.kind = !pass.decorate ? LinePass::kLine
                : marker_style ? LinePass::kMarkers
                : bar_style    ? LinePass::kBars
                               : LinePass::kLine;
    pass.decimate = !(marker_style || bar_style) || !lim.own;
    const bool solid = style_.line_style <= 0 || style_.line_style > 4;
    pass.split_extents = pass.decimate && pass.draw_line && solid && width > 1 && !context.embedded && !dc.isMetafile();
    pass.base_y = lim.log[1] ? lim.bottom : to_int(std::round(lim.Py(0)));
    const platform::Pen old_pen = dc.selectPen(TraceLinePen(dc, context, style_, width));

    if (!(pass.decimate && DrawSorted(pass, lim, e)))
        DrawRuns(pass, lim, e);
    dc.selectPen(old_pen);
}

void CGraphTrace::DrawRuns(LinePass& pass, const DrawLimits& lim, int e) const
{
    const Column xs = column_of(GetVector(0)), ys = column_of(GetVector(1));
    const auto inside = [&](int i) { return lim.Inside(xs[i], ys[i]); };
    const auto side = [&](int i) {
        const double x = xs[i], y = ys[i];
        return (y < lim.win_lo[1] ? 1 : 0) | (y > lim.win_hi[1] ? 2 : 0) | (x < lim.win_lo[0] ? 4 : 0) |
               (x > lim.win_hi[0] ? 8 : 0);
    };
    const double half_range = (GetDataMax(0, false) - GetDataMin(0, false)) / 2;
    Run run;
    for (int p = 0; next_run(p, e, first_point, inside, side, run); p = run.q) {
        double prev_x = xs[run.h];
        for (int i = run.h; i <= run.q; ++i) {
            const double x = xs[i];
            if (prev_x - x > half_range)
                pass.Finish(); // a new sweep: no line back to its start
            prev_x = x;
            double fx = lim.Px(x), fy = lim.Py(ys[i]);
            if ((i == run.h || i == run.q) && !lim.Edge(xs, ys, i == run.h ? i : i - 1, i == run.h, fx, fy))
                continue;
            pass.Add(static_cast<int>(fx), static_cast<int>(fy), i);
        }
        pass.Finish();
    }
}

// Sorted x on a linear axis: the points of a pixel column are found by
// bisection and only their y values are looked at. Short data are drawn so
// while every y lies in the window; long data always, through the extrema
// levels of their y values, so that a zoomed or moved frame costs what its
// columns cost: a column's stroke is cut to the box drawn coordinates stay
// in, and a step from one column into the next to that box where it leaves
// it, so the window shows the very lines of the points themselves.
bool CGraphTrace::DrawSorted(LinePass& pass, const DrawLimits& lim, int e) const
{
    if (lim.log[0] || !HasSortedX())
        return false;
    const Column xs = column_of(GetVector(0));
    const YValues ys{column_of(GetVector(1)), GetVector(1)->RealExtrema()};
    if (!ys.levels && (GetDataMin(1, false) < lim.win_lo[1] || GetDataMax(1, false) > lim.win_hi[1]))
        return false;
    const int start = std::max(first_point, 0);
    if (e - start < 2)
        return true;
    const int i0 = partition_index(e, [&](int k) { return xs[k] < lim.win_lo[0]; });
    const int i1 = partition_index(e, [&](int k) { return xs[k] <= lim.win_hi[0]; });
    const int h = std::max(i0 - 1, start), q = std::min(i1, e - 1);
    if (h >= q)
        return true;
    // The point the line stands at, as the values map; none before the first.
    bool at_any = false;
    double at_x = 0, at_y = 0;
    const auto inside = [&](double x, double y) {
        return x >= lim.guard[0] && x <= lim.guard[2] && y >= lim.guard[1] && y <= lim.guard[3];
    };
    const auto step_to = [&](double x, double y, int index) {
        if (at_any && !(inside(at_x, at_y) && inside(x, y))) {
            double ax = at_x, ay = at_y, bx = x, by = y;
            if (clip_segment(ax, ay, bx, by, lim.guard[0], lim.guard[1], lim.guard[2], lim.guard[3])) {
                pass.Add(static_cast<int>(ax), static_cast<int>(ay), index);
                pass.Add(static_cast<int>(bx), static_cast<int>(by), index);
            }
        }
        pass.Add(static_cast<int>(std::clamp(x, lim.guard[0], lim.guard[2])),
                 static_cast<int>(std::clamp(y, lim.guard[1], lim.guard[3])), index);
        at_any = true;
        at_x = x;
        at_y = y;
    };
    const auto add_edge = [&](int i, bool at_start) {
        double fx = 0, fy = 0;
        if (lim.Edge(xs, ys.column, at_start ? i : i - 1, at_start, fx, fy))
            step_to(fx, fy, i);
    };
    add_edge(h, true);
    for (const ColumnSummary& s : column_summaries(xs, ys, lim, h + 1, q)) {
        step_to(s.x, s.first, s.first_index);
        pass.Add(s.x, s.lo, s.last_index);
        pass.Add(s.x, s.hi, s.last_index);
        pass.Add(s.x, static_cast<int>(std::clamp(s.last, lim.guard[1], lim.guard[3])), s.last_index);
        at_x = s.x;
        at_y = s.last;
    }
    add_edge(q, false);
    pass.Finish();
    return true;
}

void CGraphTrace::Draw(DeviceContext& dc, const TraceDrawContext& context, int left, int bottom, int width, int height,
                       double x_min, double x_max, double y_min, double y_max)
{
    const double given[4] = {x_min, x_max, y_min, y_max};
    const DrawLimits lim(*this, left, bottom, width, height, given, context.client_height);
    SetWindowFromMaster(context.master, context.on_master_plot);
    const TraceStyle saved = style_;
    if (!lim.own) {
        style_.line_style = 0;
        style_.width = 1;
    }
    if (visible_) {
        const int depth = dc.saveDC();
        dc.intersectClipRect(left, bottom - height, left + width, bottom);
        DrawData(dc, context, lim);
        dc.restoreDC(depth);
    }
    style_ = saved;
    if (!lim.own)
        return;
    origin[0] = left;
    origin[1] = bottom;
    size[0] = width;
    size[1] = height;
    BringTagIntoView(lim);
    if (context.show_tags && tag_x_ != DBL_MAX && tag_y_ != DBL_MAX) {
        drawn_tag_x = tag_x_;
        drawn_tag_y = tag_y_;
        int px = 0, py = 0;
        ValueToPoint(drawn_tag_x, drawn_tag_y, px, py);
        DrawLegendMarker(dc, context, px, py, false, 0);
    }
}

void CGraphTrace::DrawMasked(DeviceContext& dc, const TraceDrawContext& context, int left, int bottom, int width,
                             int height)
{
    if (dc.isPrinting() || width <= 0 || height <= 0) {
        Draw(dc, context, left, bottom, width, height);
        return;
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        platform::PainterDC memory(image, dc.deviceCaps(), {});
        memory.setViewportOrg(-left, -(bottom - height));
        Draw(memory, context, left, bottom, width, height);
    }
    dc.bitBlt(left, bottom - height, width, height, image, 0, 0, platform::SRCAND);
}

void CGraphTrace::BringTagIntoView(const DrawLimits& lim)
{
    const auto in_limits = [&](double x, double y) {
        return x >= std::min(lim.lo[0], lim.hi[0]) && x <= std::max(lim.lo[0], lim.hi[0]) &&
               y >= std::min(lim.lo[1], lim.hi[1]) && y <= std::max(lim.lo[1], lim.hi[1]);
    };
    if (in_limits(tag_x_, tag_y_))
        return;
    const int n = std::min(GetLength(0), GetLength(1));
    // The last point drawn, and the one before it.
    const int i = std::min(point_limit, n);
    if (i >= 1 && in_limits(GetValue(0, i - 1, true), GetValue(1, i - 1, true))) {
        tag_x_ = GetValue(0, i - 1, true);
        tag_y_ = GetValue(1, i - 1, true);
        return;
    }
    if (i >= 2 && in_limits(GetValue(0, i - 2, true), GetValue(1, i - 2, true))) {
        double ax = GetValue(0, i - 2, true), ay = GetValue(1, i - 2, true);
        double bx = GetValue(0, i - 1, true), by = GetValue(1, i - 1, true);
        if (clip_segment(ax, ay, bx, by, std::min(lim.lo[0], lim.hi[0]), std::min(lim.lo[1], lim.hi[1]),
                         std::max(lim.lo[0], lim.hi[0]), std::max(lim.lo[1], lim.hi[1]))) {
            tag_x_ = bx;
            tag_y_ = by;
            return;
        }
    }
    SetLimits(0, axis_min_[0], axis_max_[0]);
}

void CGraphTrace::DrawLegendMarker(DeviceContext& dc, const TraceDrawContext& context, int x, int y, bool force_filled,
                                   int size_px)
{
    const int s = size_px > 0 ? size_px : context.cursor_box_size;
    const int half = s / 2;
    const bool filled = (selected_ && context.current_plot) || force_filled || dc.isPrinting() ||
                        (context.embedded && !context.in_place_active);
    const std::uint32_t colour = style_.colour;
    const std::uint32_t fill = filled ? colour : PaleColor(colour);
    const platform::Pen old_pen = dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, colour));
    const platform::Brush old_brush = dc.selectBrush(platform::Brush::solid(fill));
    const std::uint32_t old_text = dc.setTextColor(filled ? platform::rgb(255, 255, 255) : colour);
    const int old_mode = dc.setBkMode(platform::TRANSPARENT);
    char text[16];
    std::snprintf(text, sizeof text, "%d", wave_number_);
    if (dc.isMetafile() || context.embedded) {
        const platform::TextMetric tm = dc.getTextMetrics();
        const int leading = tm.internalLeading;
        dc.ellipse(x + leading, y - half, x + leading + s, y + half);
        const std::uint32_t old_align = dc.setTextAlign(platform::TA_BASELINE | platform::TA_CENTER);
        dc.textOut(x + leading + half, y + tm.ascent / 2, text);
        dc.setTextAlign(old_align);
    } else {
        dc.ellipse(x, y - half, x + s, y + half);
        platform::Rect32 box{x, y - half, x + s, y + half};
        dc.drawText(text, box, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
    }
    dc.setBkMode(old_mode);
    dc.setTextColor(old_text);
    dc.selectBrush(old_brush);
    dc.selectPen(old_pen);
}

// ---------------------------------------------------------------------------
// Tick labels

namespace {

std::string eng_label(int extra_digits, double value)
{
    char buffer[kEngNumberBufferSize];
    FormatEngNumber(static_cast<std::int8_t>(std::clamp(extra_digits, -3, 12)), buffer, value);
    return buffer;
}

} // namespace

int CGraphTrace::GetTickLabelWidth(int axis, int legend_digits) const
{
    if (!ValidAxis(axis))
        return 0;
    const double lo = axis_min_[axis], hi = axis_max_[axis];
    std::size_t widest = 0;
    if (IsLog(axis)) {
        // A bounded count of decades, whatever the limits hold.
        const double first = std::trunc(lo);
        for (int k = 0; k < 700 && first + k < hi; ++k)
            widest = std::max(widest, eng_label(-2, std::pow(10.0, first + k)).size());
        return static_cast<int>(widest);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3e", (hi - lo) / GetMajorDivisions(axis));
    const double step = std::strtod(text, nullptr);
    int digits = legend_digits - 3;
    std::string previous;
    for (int i = 0; i <= GetMajorDivisions(axis); ++i) {
        double value = lo + i * step;
        SnapToZero(value, step);
        std::string label = eng_label(digits, value);
        if (label == previous)
            digits = std::max(digits, CountSignificantDigits(value) - 3);
        widest = std::max(widest, label.size());
        previous = std::move(label);
    }
    return static_cast<int>(widest);
}

} // namespace graph
