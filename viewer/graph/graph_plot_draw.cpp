// Drawing a plot area: grid, tick labels, axis titles, cursors and traces.
#include "viewer/graph/graph_plot.h"

#include "common/eng_number.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace graph {

namespace {

// Sizes that follow the output device, in whole pixels of it.
struct DeviceMetrics {
    int border = 0, major = 0, minor = 0, tick = 0, min_title_font = 8;

    // Takes whole pixels per millimetre from the device and scales each size by tenths of it. With
    // 4 pixels per millimetre, which is also the fallback when vertSize is 0, the integer
    // divisions give border 2, major 1, minor 0, tick 4 and min_title_font 13.
    explicit DeviceMetrics(const platform::DeviceContext& dc)
    {
        const platform::DeviceCaps& caps = dc.deviceCaps();
        const int r = caps.vertSize > 0 ? caps.vertRes / caps.vertSize : 4;
        border = 7 * r / 10;
        major = 3 * r / 10;
        minor = 2 * r / 10;
        tick = 10 * r / 10;
        min_title_font = std::max(8, (50 * r / 10) * 2 / 3);
    }
};

int round_pixel(double value)
{
    return static_cast<int>(RoundToInt(value));
}

std::string eng_text(int extra_digits, double value)
{
    char buffer[kEngNumberBufferSize];
    // The clamp comes before the narrowing cast, so a large digit count cannot wrap around in the
    // 8-bit parameter.
    FormatEngNumber(static_cast<std::int8_t>(std::clamp(extra_digits, -3, 15)), buffer, value);
    return buffer;
}

// The step rounded to four significant digits.
double rounded_step(double step)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3e", step);
    return std::strtod(text, nullptr);
}

// Division counts of a trace's axis: at least one major division, so that a
// log axis spanning less than a decade still draws.
int major_divisions(const CGraphTrace& trace, int axis)
{
    return std::max(1, trace.GetMajorDivisions(axis));
}

int minor_divisions(const CGraphTrace& trace, int axis)
{
    // A log decade has nine parts, whose inner lines stand at 2 to 9 times its start; a linear
    // division has five equal parts.
    return trace.IsLog(axis) ? 9 : 5;
}

bool same_nocase(const std::string& a, const std::string& b)
{
    // The size test comes first because this form of std::equal reads as many characters from b as
    // a holds. The casts are needed since std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

bool seen_key(const std::vector<std::string>& seen, const std::string& key)
{
    return std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return same_nocase(s, key); });
}

} // namespace

// ---------------------------------------------------------------------------
// Grid fitting

CGraphPlot::GridFit CGraphPlot::FitGridAxis(int available, int n, int m, bool x_axis)
{
    // Both counts are divisors below, so zero or negative input is raised to 1.
    n = std::max(1, n);
    m = std::max(1, m);
    // The size is rounded down so that steps come out even: x to a multiple of 50, y to a whole
    // number of pixels per minor step. With 430 pixels, n 4 and m 5, x gets size 400 and steps 100
    // and 20, while y gets 420, 105 and 21.
    const int first_multiple = x_axis ? 50 : n * m;
    GridFit fit;
    fit.size = available - available % first_multiple;
    fit.major_step = static_cast<double>(fit.size) / n;
    fit.minor_step = fit.major_step / m;
    // Minor steps under 3 pixels are given up, and minor_step 0 tells the drawing code so. The
    // size is then fitted to major steps alone: a y axis of 50 pixels with n 4 and m 5 first gets
    // 40 and a minor step of 2, then 48 and a major step of 12. An x axis under 50 pixels also
    // lands here, since its first size is 0.
    if (fit.minor_step < 3.0) {
        fit.minor_step = 0;
        fit.size = available - available % n;
        fit.major_step = static_cast<double>(fit.size) / n;
    }
    // With major steps this tight the grid lines are dropped and the full space is used.
    // major_step keeps the value from the rounded size, so n steps may end short of the edge.
    if (fit.major_step < 3.0) {
        fit.major_grid = false;
        fit.size = available;
    }
    return fit;
}

void CGraphPlot::Draw(platform::DeviceContext& dc, int l, int b, int w, int h, bool x_labels, bool draw_cursors)
{
    // The origin is stored even when there is no current trace; the fitted sizes below are not.
    left = l;
    bottom = b;
    if (!current_)
        return;
    // The current trace alone decides the divisions of the grid. The fitted sizes and steps must
    // be in the members before DrawGrid and DrawAxisLabels run, because both read them from there.
    const int nx = major_divisions(*current_, 0), ny = major_divisions(*current_, 1);
    const GridFit fx = FitGridAxis(w, nx, minor_divisions(*current_, 0), true);
    const GridFit fy = FitGridAxis(h, ny, minor_divisions(*current_, 1), false);
    width = fx.size;
    x_major_step = fx.major_step;
    x_minor_step = fx.minor_step;
    x_major_grid = fx.major_grid;
    height = fy.size;
    y_major_step = fy.major_step;
    y_minor_step = fy.minor_step;
    y_major_grid = fy.major_grid;

    DrawGrid(dc, nx, ny);
    int char_height = document_ ? document_->CharacterHeight() : 0;
    // Without a usable height from the document, the line height of the font now selected is used.
    if (char_height <= 0) {
        const platform::TextMetric tm = dc.getTextMetrics();
        char_height = tm.height + tm.externalLeading;
    }
    if (x_labels)
        DrawAxisLabels(dc, 0, char_height);
    DrawAxisLabels(dc, 1, char_height);

    // Cursors need an x vector that is monotonic. The flag makes the message appear once per spell
    // of hidden cursors, and it is cleared when cursors are drawn again. It is set before the
    // message is shown, so a Draw entered meanwhile would not repeat it.
    if (IsCurrentPlot() && draw_cursors) {
        if (GetXVector(false) && HasMonotonicX()) {
            DrawCursors(dc);
            cursors_hidden_shown = false;
        } else if (!cursors_hidden_shown) {
            cursors_hidden_shown = true;
            document_->ShowInformation("Cursors have been hidden because the x axis vector is multivalued.");
            document_->ReleaseMouseCapture();
        }
    }

    const TraceDrawContext context = document_ ? document_->GetTraceDrawContext(this) : TraceDrawContext{};
    // Going backwards puts the first trace of the list on top of the others.
    for (auto it = traces_.rbegin(); it != traces_.rend(); ++it)
        (*it)->Draw(dc, context, left, bottom, width, height);

    // Records which trace, and which log settings, this drawing was scaled by.
    reference_trace = current_;
    reference_x_log = current_->IsLog(0);
    reference_y_log = current_->IsLog(1);
}

// ---------------------------------------------------------------------------
// Grid

namespace {

// The pixel positions of one axis: x grows rightwards from left, y upwards
// from bottom.
struct AxisRun {
    bool x_axis;
    int origin;
    int n;
    int m;
    double major;
    double minor;
    bool log;
    bool many;

    // Offsets stay fractional until this point, so rounding errors do not add up along the axis.
    // The y offset is subtracted because pixel rows grow downwards.
    int at(double offset) const { return x_axis ? round_pixel(origin + offset) : round_pixel(origin - offset); }
    int AtTruncated(double offset) const
    {
        // Drops the fraction instead of rounding; draw_major_lines places its 2 and 5 lines this
        // way.
        return x_axis ? static_cast<int>(origin + offset) : static_cast<int>(origin - offset);
    }
    // Offset of minor index j within division i.
    double MinorOffset(int i, int j) const { return i * major + (log ? std::log10(j + 1.0) * major : j * minor); }
    // The 2 and 5 lines of a decade that has room for few divisions.
    bool TwoOrFive(int j) const { return log && !many && (j == 1 || j == 4); }
};

void frame_line(platform::DeviceContext& dc, int x0, int y0, int x1, int y1)
{
    dc.moveTo(x0, y0);
    dc.lineTo(x1, y1);
}

// A line across the frame at position p of the axis.
void cross_line(platform::DeviceContext& dc, const AxisRun& run, const platform::Rect32& r, int p, int inset)
{
    // The line starts or ends inset pixels inside the top or left edge, which leaves that part to
    // the frame.
    if (run.x_axis)
        frame_line(dc, p, r.bottom, p, r.top + inset);
    else
        frame_line(dc, r.left + inset, p, r.right, p);
}

void draw_minor_lines(platform::DeviceContext& dc, const AxisRun& run, const platform::Rect32& r)
{
    // FitGridAxis sets the minor step to 0 when the lines would crowd. On a log axis the value
    // serves only as this switch, since MinorOffset takes its positions from the logarithm.
    if (run.minor <= 0)
        return;
    // j starts at 1 because index 0 is the division's own start. The 2 and 5 lines of a roomy
    // decade are left out here, as draw_major_lines rules them with the major pen.
    for (int i = 0; i < run.n; ++i)
        for (int j = 1; j < run.m; ++j)
            if (!run.TwoOrFive(j))
                cross_line(dc, run, r, run.at(run.MinorOffset(i, j)), 0);
}

void draw_major_lines(platform::DeviceContext& dc, const AxisRun& run, const platform::Rect32& r,
                      const platform::Pen& major_pen, const platform::Pen& border_pen, bool centre_line, int inset)
{
    // Each pass draws the line at the end of division i, so the last one falls on the far edge and
    // none is drawn at the origin.
    for (int i = 0; i < run.n; ++i) {
        // With n 10 the match is i 4, whose line lies at 5 major steps, the middle of the axis. It
        // gets the border pen. Log axes have no such line.
        const bool centre = centre_line && !run.log && i == run.n / 2 - 1;
        dc.selectPen(centre ? border_pen : major_pen);
        if (run.log && !run.many) {
            cross_line(dc, run, r, run.AtTruncated(i * run.major + std::log10(2.0) * run.major), inset);
            cross_line(dc, run, r, run.AtTruncated(i * run.major + std::log10(5.0) * run.major), inset);
        }
        cross_line(dc, run, r, run.at((i + 1) * run.major), inset);
    }
}

void draw_ticks(platform::DeviceContext& dc, const AxisRun& run, const platform::Rect32& r, int from, int tick_length,
                int border, bool skip_two_and_five)
{
    // from is 0 to include the division starts, or 1 to leave them out. Division starts and the 2
    // and 5 marks get double length.
    for (int i = 0; i < run.n; ++i)
        for (int j = from; j < run.m; ++j) {
            const bool long_tick = j == 0 || run.TwoOrFive(j);
            // In style 1 draw_major_lines has already drawn full lines at these positions.
            if (skip_two_and_five && run.TwoOrFive(j))
                continue;
            // When the minor step was given up, only the long ticks remain.
            if (!long_tick && run.minor <= 0)
                continue;
            const int length = long_tick ? 2 * tick_length : tick_length;
            const int p = run.at(run.MinorOffset(i, j));
            if (run.x_axis)
                frame_line(dc, p, r.bottom - 2, p, r.bottom - 2 - length);
            else
                frame_line(dc, r.left + border, p, r.left + border + length, p);
        }
}

} // namespace

void CGraphPlot::DrawGrid(platform::DeviceContext& dc, int nx, int ny)
{
    const DeviceMetrics metrics(dc);
    const platform::Pen old_pen = dc.currentPen();
    const platform::Brush old_brush = dc.currentBrush();
    const platform::Pen border_pen = platform::Pen::create(platform::PS_SOLID, metrics.border, border_colour);
    const platform::Pen minor_pen = platform::Pen::create(platform::PS_SOLID, metrics.minor, minor_colour);
    const platform::Pen major_pen = platform::Pen::create(platform::PS_SOLID, metrics.major, major_colour);
    const platform::Pen tick_pen =
        platform::Pen::create(platform::PS_SOLID, metrics.minor, grid_style == 1 ? major_colour : border_colour);
    // Right and bottom are exclusive, so one pixel is added to take in the lines at left + width
    // and at bottom.
    const platform::Rect32 r{left, bottom - height, left + width + 1, bottom + 1};

    if (paint_background && !dc.isPrinting())
        dc.fillRect(r, platform::Brush::solid(background_colour));

    // Without a current trace the grid falls back to linear axes with five minor parts.
    const bool x_log = current_ && current_->IsLog(0), y_log = current_ && current_->IsLog(1);
    const int mx = current_ ? minor_divisions(*current_, 0) : 5, my = current_ ? minor_divisions(*current_, 1) : 5;
    // A fourth major division sets many, which turns off the separate 2 and 5 lines of log axes.
    const AxisRun runs[2] = {{true, left, nx, mx, x_major_step, x_minor_step, x_log, nx > 3},
                             {false, bottom, ny, my, y_major_step, y_minor_step, y_log, ny > 3}};
    const bool grid_on[2] = {x_major_grid, y_major_grid};
    const int half = metrics.border / 2;

    // Style 1 has major lines, a centre line and ticks; style 2 minor and major lines; style 3
    // ticks alone; style 4 major lines alone. The minor lines come first so that major lines cross
    // over them. Any style still gets the frame below.
    if (grid_style == 2) {
        dc.selectPen(minor_pen);
        for (int a = 0; a < 2; ++a)
            if (grid_on[a])
                draw_minor_lines(dc, runs[a], r);
    }
    if (grid_style == 1 || grid_style == 2 || grid_style == 4)
        for (int a = 0; a < 2; ++a)
            if (grid_on[a])
                draw_major_lines(dc, runs[a], r, major_pen, border_pen, grid_style == 1, half);
    if (grid_style == 1 || grid_style == 3) {
        dc.selectPen(tick_pen);
        for (const AxisRun& run : runs)
            draw_ticks(dc, run, r, grid_style == 1 ? 1 : 0, metrics.tick, metrics.border, grid_style == 1);
    }

    // The hollow brush keeps the frame from filling over the grid already drawn.
    dc.selectBrush(platform::Brush::hollow());
    dc.selectPen(border_pen);
    dc.rectangle(r.left + half, r.top + half, r.right + half, r.bottom + half);
    // The pens made above end with this function, so the caller's pen and brush are selected again
    // first.
    dc.selectPen(old_pen);
    dc.selectBrush(old_brush);
}

// ---------------------------------------------------------------------------
// Tick labels

std::vector<std::string> CGraphPlot::FormatTickLabels(double minimum, double maximum, int n, bool log,
                                                      int legend_digits)
{
    // Guards the division below; the result holds n + 1 labels, one for each end of a division.
    n = std::max(1, n);
    const double dv = rounded_step((maximum - minimum) / n);
    int d = legend_digits;
    if (!log) {
        int dmax = d;
        // Adds digits until neighbouring labels differ. Each collision raises d by one and
        // restarts the scan, but only while d is below dmax, the largest digit count met so far.
        // From 1 to 1.004 in four divisions, three digits would show 1 and 1.001 alike, so a
        // fourth is tried.
        for (bool again = true; again;) {
            again = false;
            std::string previous;
            for (int j = 0; j < n; ++j) {
                double v = j * dv + minimum;
                SnapToZero(v, dv);
                dmax = std::max(dmax, CountSignificantDigits(v));
                std::string text = eng_text(d - 3, v);
                if (j > 0 && text == previous) {
                    ++d;
                    again = d < dmax;
                    break;
                }
                previous = std::move(text);
            }
        }
    }
    // eng_text takes digits relative to three, hence the subtraction. Log labels use a fixed
    // setting and skip the search above.
    const int extra = log ? -2 : std::min(d - 3, 15);
    std::vector<std::string> labels;
    for (int i = 0; i <= n; ++i) {
        // On a log axis the limits are exponents, so a v of 3 is labelled as 1000. On a linear
        // axis a value within a tenth of a step of zero is rounding residue and is printed as
        // plain 0.
        double v = i * dv + minimum;
        if (log)
            v = std::pow(10.0, v);
        else if (-dv / 10 < v && v < dv / 10)
            v = 0;
        labels.push_back(eng_text(extra, v));
    }
    return labels;
}

std::vector<bool> CGraphPlot::TickLabelsShown(bool log, int n, double step, int room, bool no_room_for_two)
{
    // Row 0 marks labels 1, 3, 5, 7 and 9, row 1 marks 0, 5 and 10, and row 2 marks 0 and 10. The
    // rows are laid out for ten divisions, and linear labels past index 10 stay off.
    static constexpr bool kLinearModes[3][11] = {
        {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    const double s = step, w = room;
    std::vector<bool> shown(static_cast<std::size_t>(std::max(0, n) + 1), false);
    for (int i = 0; i <= n; ++i) {
        const bool end = i == 0 || i == n;
        bool on = false;
        if (!log) {
            // With room 60, a step of 40 uses row 0, while a step of 25 uses row 1 because two
            // steps no longer exceed the label. no_room_for_two overrides both.
            const int mode = no_room_for_two ? 2 : (2 * s <= w ? 1 : 0);
            // The bound on i must be tested before the table is indexed.
            on = i <= 10 && kLinearModes[mode][i];
        } else if (2 * s <= w) {
            // For a log axis with room 50 and n 6, a step of 60 shows every label, 40 shows 0, 2,
            // 4 and 6, and 25 shows just the two ends.
            on = end;
        } else if (w < s) {
            on = true;
        } else {
            on = n <= 3 ? end : i % 2 == 0;
        }
        shown[static_cast<std::size_t>(i)] = on;
    }
    return shown;
}

namespace {

int widest_label(platform::DeviceContext& dc, const std::vector<std::string>& labels)
{
    // Measures every label, including those that will not be shown, so the width does not change
    // with the selection.
    int w = 0;
    for (const std::string& label : labels)
        w = std::max(w, dc.getTextExtent(label).cx);
    return w;
}

} // namespace

// The tick labels of one scale, the first at (x, y); the result is the
// widest label's width.
int CGraphPlot::DrawTickLabels(platform::DeviceContext& dc, const CGraphTrace& trace, int axis, int x, int y, int h)
{
    const int q = h / 4;
    const int n = major_divisions(trace, axis);
    const bool log = trace.IsLog(axis);
    double step = axis == 0 ? x_major_step : y_major_step;
    // The stored y step belongs to the current trace. Another trace's scale spreads its own
    // division count over the same height: at 420 pixels, two divisions give a step of 210.
    if (axis == 1 && &trace != current_)
        step = static_cast<double>(height) / n;
    // x labels hang centred below their position; y labels end at x, so they line up on the right.
    dc.setTextAlign(axis == 0 ? platform::TA_TOP | platform::TA_CENTER : platform::TA_BOTTOM | platform::TA_RIGHT);
    const double lo = trace.AxisMinimum(axis), hi = trace.AxisMaximum(axis);
    const std::vector<std::string> labels = FormatTickLabels(lo, hi, n, log, document_ ? document_->LegendDigits() : 3);
    const int w = widest_label(dc, labels);
    // Along x a label needs its width plus a quarter-height gap, along y just its height.
    const int room = axis == 0 ? w + q : h;
    const bool no_room_for_two = axis == 0 ? q + 2 * w >= width : 2 * h >= height;
    const std::vector<bool> shown = TickLabelsShown(log, n, step, room, no_room_for_two);
    // Up to three decades can also carry labels at 2 and 5, provided three of the widest labels
    // with gaps fit in one decade. With w 30 and q 4 that takes a step of at least 102.
    const bool decade_values = log && n <= 3 && 3 * (w + q) <= step;
    const double dv = rounded_step((hi - lo) / n);
    const int x0 = x, y0 = y;
    for (int i = 0; i <= n; ++i) {
        if (shown[static_cast<std::size_t>(i)])
            dc.textOut(x, y, labels[static_cast<std::size_t>(i)]);
        if (decade_values && i < n) {
            const double decade = std::pow(10.0, i * dv + lo);
            for (double f : {2.0, 5.0}) {
                // In a decade 120 pixels long, 2 lies 36 pixels and 5 lies 83 pixels from its
                // start.
                const int offset = static_cast<int>(std::log10(f) * step);
                dc.textOut(axis == 0 ? x + offset : x, axis == 0 ? y : y - offset, eng_text(-2, f * decade));
            }
        }
        // From the first label, so that rounding does not pile up.
        if (axis == 0)
            x = x0 + round_pixel((i + 1) * step);
        else
            y = y0 - round_pixel((i + 1) * step);
    }
    return w;
}

void CGraphPlot::DrawAxisLabels(platform::DeviceContext& dc, int axis, int h)
{
    const std::uint32_t old_align = dc.textAlign();
    // Entries of this axis are marked inactive, marked active again as each title is drawn, and
    // purged at the end if no title claimed them. They cannot simply be cleared first, because
    // they hold the user texts that the titles read while drawing.
    ResetLegendEntries(axis);
    // Stays false unless a y title is drawn, in which case DrawPlotName has a font to use.
    have_title_font_ = false;
    std::vector<std::string> seen;
    int x = left, y = bottom;
    const int q = h / 4;
    const std::size_t max_scales = static_cast<std::size_t>(std::max(1, document_ ? document_->MaxScales() : 10));
    for (const CGraphTrace* trace : traces_) {
        const std::string key = trace->GetScaleKey(axis);
        // Traces sharing a scale key share one scale, drawn from the first of them.
        if (seen_key(seen, key))
            continue;
        seen.push_back(key);
        if (axis == 0) {
            x = left;
            y += q;
        } else {
            // Each y scale takes a column to the left of the previous one: gap, labels, gap,
            // rotated title. With h 16 and labels 30 wide that is 4 + 30 + 4 + 16, or 54 pixels.
            // Starting half a character below the tick centres the bottom-aligned label on it.
            x -= q;
            y = bottom + h / 2;
        }
        const int w = DrawTickLabels(dc, *trace, axis, x, y, h);
        if (axis == 0) {
            DrawAxisTitleX(dc, key, left + width / 2, y + h);
            // Only the first x scale is drawn.
            break;
        }
        x -= w + q;
        DrawYTitle(dc, key, x, bottom - height / 2);
        x -= h;
        if (seen.size() >= max_scales)
            break;
    }
    // x is now the left edge of the last title column, so the plot name goes outside all the
    // scales.
    if (axis == 1)
        DrawPlotName(dc, x);
    PurgeLegendEntries(axis);
    dc.setTextAlign(old_align);
}

void CGraphPlot::DrawAxisTitleX(platform::DeviceContext& dc, const std::string& key, int x, int y)
{
    // The reference lasts until a later CachedAxisTitle call finds a changed fingerprint and
    // clears the cache, so the text is used at once. Adding a legend entry is already such a
    // change.
    const AxisTitle& title = CachedAxisTitle(0, key, true);
    dc.setTextAlign(platform::TA_TOP | platform::TA_CENTER);
    dc.textOut(x, y, title.text);
    const platform::Size32 size = dc.getTextExtent(title.text);
    SetLegendEntry(0, key, x - size.cx / 2, y, x - size.cx / 2 + size.cx, y + size.cy);
}

// The rotated title of a y scale, each name in its trace's colour, with its
// right edge at x.
void CGraphPlot::DrawYTitle(platform::DeviceContext& dc, const std::string& key, int x, int y)
{
    const DeviceMetrics metrics(dc);
    platform::LogFont font = dc.currentFont();
    // The angle is in tenths of a degree: 900 makes the text run upwards.
    font.escapement = 900;
    font.orientation = 900;
    const platform::LogFont old_font = dc.selectFont(font);
    const AxisTitle* title = &CachedAxisTitle(1, key, true);
    const bool shrink = document_ && document_->AutoScaleFonts();
    // A negative font height states the character height, so adding 1 makes the font smaller. The
    // loop stops once the title fits or the minimum size is reached.
    while (dc.getTextExtent(title->text).cx > height && shrink && font.height < -metrics.min_title_font) {
        ++font.height;
        dc.selectFont(font);
    }
    // If the title is still longer than the plot is high, the units are dropped.
    if (dc.getTextExtent(title->text).cx > height)
        title = &CachedAxisTitle(1, key, false);
    const platform::Size32 size = dc.getTextExtent(title->text);
    // The text is rotated, so its measured height becomes the width of the rectangle and its
    // length the height.
    SetLegendEntry(1, key, x - size.cy, y - size.cx / 2, x, y + size.cx / 2);

    const platform::ColorRef old_colour = dc.textColor();
    dc.setTextAlign(platform::TA_BOTTOM | platform::TA_LEFT);
    // Drawing starts at the lower end and moves up by the length of each piece, which keeps the
    // whole title centred on y.
    int at = y + size.cx / 2;
    const std::size_t coloured = title->colours.size();
    for (std::size_t i = 0; i < title->names.size(); ++i) {
        std::string text = title->names[i];
        // names may hold one piece more than colours, the units. Commas go between the coloured
        // names but not before the units. Units keep the colour of a single name and return to the
        // original text colour after several.
        if (i < coloured) {
            if (i + 1 < coloured)
                text += ", ";
            dc.setTextColor(title->colours[i]);
        } else if (coloured != 1) {
            dc.setTextColor(old_colour);
        }
        dc.textOut(x, at, text);
        at -= dc.getTextExtent(text).cx;
    }
    dc.setTextColor(old_colour);
    dc.setTextAlign(platform::TA_BOTTOM | platform::TA_CENTER);
    // Keeps the font with its rotation and any shrinking, for DrawPlotName.
    last_title_font_ = font;
    have_title_font_ = true;
    dc.selectFont(old_font);
}

void CGraphPlot::DrawPlotName(platform::DeviceContext& dc, int x)
{
    if (!have_title_font_ || (document_ && !document_->ShowsPlotNames()))
        return;
    const platform::LogFont old_font = dc.selectFont(last_title_font_);
    const std::uint32_t old_align = dc.setTextAlign(platform::TA_BOTTOM | platform::TA_CENTER);
    const int y = bottom - height / 2;
    const platform::Size32 size = dc.getTextExtent(name_);
    // One extra character width leaves a margin of half that at each end of the name.
    const int length = size.cx + dc.getTextMetrics().maxCharWidth;
    platform::Rect32 box{x - size.cy, y - length / 2, x, y + length / 2};
    if (box.left > box.right)
        std::swap(box.left, box.right);
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    name_rect = box;
    // The box is filled before the name is written, or it would cover the text. It marks the
    // current plot on screen and is left out in print.
    if (IsCurrentPlot() && !dc.isPrinting() && document_->BoxesCurrentPlotName()) {
        const platform::Brush old_brush =
            dc.selectBrush(platform::Brush::solid(document_->BackgroundColourPreference()));
        dc.rectangle(box.left, box.top, box.right, box.bottom);
        dc.selectBrush(old_brush);
    }
    dc.textOut(x, y, name_);
    dc.setTextAlign(old_align);
    dc.selectFont(old_font);
}

// ---------------------------------------------------------------------------
// Zero line and label widths

void CGraphPlot::HighlightZero(bool show)
{
    if (!current_ || !document_)
        return;
    const int w = document_->PenWidth(2);
    const double ymin = current_->AxisMinimum(1), ymax = current_->AxisMaximum(1);
    // Rejects empty, reversed and NaN ranges before the division below.
    if (!(ymax > ymin))
        return;
    // With limits -2 and 8 and a height of 400, the offset is -80, so zero lies 80 pixels above
    // the bottom. A zero outside the range is held at most w pixels beyond the plot.
    const int y = std::clamp(bottom + static_cast<int>(height * ymin / (ymax - ymin)), bottom - height - w, bottom + w);
    if (!show) {
        // Hiding draws nothing itself; it invalidates a band widened by the pen width so that the
        // view repaints it.
        document_->InvalidateViewRect({left - w, y - w, left + width + w, y + w});
        return;
    }
    std::unique_ptr<platform::DeviceContext> dc = document_->ClientDc();
    if (!dc)
        return;
    const platform::Pen old =
        dc->selectPen(platform::Pen::createExtended(platform::PS_SOLID | platform::PS_GEOMETRIC, w, 0x0000FF));
    frame_line(*dc, left, y, left + width, y);
    dc->selectPen(old);
}

int CGraphPlot::CountScaleLabelChars(int axis) const
{
    const int legend_digits = document_ ? document_->LegendDigits() : 3;
    const std::size_t max_scales = static_cast<std::size_t>(std::max(1, document_ ? document_->MaxScales() : 10));
    std::vector<std::string> seen;
    int sum = 0;
    // Adds a scale's label width the first time its key appears.
    auto count = [&](const CGraphTrace* trace) {
        const std::string key = trace->GetScaleKey(axis);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return;
        seen.push_back(key);
        sum += trace->GetTickLabelWidth(axis, legend_digits);
    };
    // The current trace goes first, so its scale is counted even when the limit on scales cuts off
    // others.
    if (current_)
        count(current_);
    for (const ScaleMap::Entry& entry : GetScaleMap(axis).Entries()) {
        if (seen.size() >= max_scales)
            break;
        if (entry.second)
            count(entry.second);
    }
    return sum;
}

} // namespace graph
