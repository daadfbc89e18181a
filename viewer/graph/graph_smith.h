// Smith charts: a trace of one complex vector drawn on the chart (real part
// to the right, imaginary part upwards, the unit circle at the radius the
// chart gives), and the plot area that draws the chart's grid and holds such
// traces.
//
// Chart mapping: R is half the chart rectangle's width (integer division),
// (cx, cy) its centre; a value (re, im) lies at (cx + N(R re), cy - N(R im))
// with N rounding halves away from zero. A chart without size maps every
// pixel to 0 instead of dividing by it.
#pragma once

#include "platform/records.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace graph {

// The square around the unit circle, in device pixels.
struct SmithChart {
    platform::Rect32 rect{};
    int Radius() const { return (rect.right - rect.left) / 2; }
    int Cx() const { return (rect.left + rect.right) / 2; }
    int Cy() const { return (rect.top + rect.bottom) / 2; }
    // The square of half-side r around (x, y).
    static SmithChart Around(int x, int y, int r) { return SmithChart{{x - r, y - r, x + r, y + r}}; }
};

// The margin around the unit circle that a reset view shows.
constexpr double kSmithUnitLimit = 1.15;

// Points of a Smith-chart trace in pixels, reduced to what draws the same
// image with an opaque pen of one colour: a point on the pixel of the one
// before it adds nothing. For lines, a point in the middle of a straight run
// that goes on in the same direction adds nothing, and within the box a short
// segment (at most two pixels either way) drawn once before is not drawn
// again: the line breaks there and goes on from its end. Dense data thus cost
// a bounded number of segments per pixel, however many points they have.
class SmithPolyline {
public:
    // Markers: every change of pixel is kept.
    SmithPolyline() = default;
    // Lines; box: where repeated segments are left out (empty: nowhere).
    SmithPolyline(bool merge_straight, const platform::Rect32& box);
    // Starts again as the constructor does, keeping the memory taken.
    void Reset(bool merge_straight, const platform::Rect32& box);
    void Add(platform::Point32 p, int index);
    // Adds p, known to end a short segment of the box met before: what
    // add gives then, without looking it up.
    void AddRepeat(platform::Point32 p, int index) { StartRun(p, index); }
    const std::vector<platform::Point32>& Points() const { return points_; }
    // The data index of each kept point (the last one drawn on its pixel).
    const std::vector<int>& Indexes() const { return indexes_; }
    // The lengths of the polylines that the points make, in order.
    const std::vector<std::size_t>& Runs() const { return runs_; }

private:
    void StartRun(platform::Point32 p, int index);

    bool merge_straight_ = false;
    platform::Rect32 box_{};
    // Per pixel of the box, one bit per neighbour offset of a short segment.
    std::vector<std::uint16_t> segments_;
    std::vector<platform::Point32> points_;
    std::vector<int> indexes_;
    std::vector<std::size_t> runs_;
};

// One part of long data reduced on its own thread: its pixel changes, with a
// stretch of changes along short segments the part met before kept as its
// last one only (what joins the line again).
struct SmithLinePart {
    struct Step {
        platform::Point32 p;
        int index;
        // Ends a short segment met before within the part.
        bool repeat;
    };
    std::vector<Step> steps;
    std::vector<std::uint16_t> segments;
};

// The memory the line of long data is worked out in, kept between drawings.
struct SmithLineWork {
    SmithPolyline line;
    std::vector<SmithLinePart> parts;
};

// The line that SmithPolyline(true, box) makes of values [0, n) mapped
// through the chart, added in order, worked out in `parts` pieces at once
// and left in work.line: each piece is reduced on a thread of its own and
// the pieces are joined in order, so the joining costs what the pixels of
// the line cost rather than what its points do.
void SmithLineInParts(const SmithChart& chart, const std::complex<double>* values, int n, const platform::Rect32& box,
                      int parts, SmithLineWork& work);

class CSmithTrace : public CGraphTrace {
    KORVALEN_DECLARE_SERIAL(CSmithTrace)
public:
    CSmithTrace() = default;
    // The vector at index 0 (not owned); limits +-1.15 on every axis, the
    // tag at the last point, two cursors at 0.
    CSmithTrace(CGraphVector* vector, int wave, const TraceStyleTables& styles = BuiltinStyleTables());
    // Deep: the vector is copied (links kept; the copy belongs to the new
    // trace's owner), else shared.
    CSmithTrace(const CSmithTrace& other, bool deep);

    void TakeUndoCopy(int kind) override;
    CGraphVector* GetVector(int index) const override;
    script::ScriptVector* GetDvec(int index) const override;
    bool IsLog(int axis) const override;
    double GetValue(int axis, int index, bool display) const override;
    double GetDataMin(int axis, bool display) const override;
    double GetDataMax(int axis, bool display) const override;
    bool IsNonPositive(int index) const override;
    bool IsMonotonic(int index) const override;
    int GetMajorDivisions(int axis) const override;
    void SetLimits(int axis, double minimum, double maximum) override;
    std::string GetScaleKey(int axis) const override;
    void ValueToPoint(double x, double y, int& px, int& py) const override;
    int ValueToPixel(int axis, double value) const override;
    void PointToValue(int px, int py, double& x, double& y) const override;
    double PixelToValue(int axis, int pixel) const override;
    // With limits given (not both x limits 0) the chart is fitted to the
    // rectangle for this call only.
    void Draw(platform::DeviceContext& dc, const TraceDrawContext& context, int left, int bottom, int width, int height,
              double x_min = 0, double x_max = 0, double y_min = 0, double y_max = 0) override;
    CGraphTrace* Duplicate(bool deep) const override;

    void SetUnitLimits();
    // The chart the trace maps through: a temporary one while a sample is
    // drawn, else its Smith chart's, else the one it was last drawn on.
    SmithChart Chart() const;
    // The chart used when the trace lies on no Smith chart.
    void SetOwnChart(const SmithChart& chart) { own_chart_ = chart; }

private:
    const CGraphVector* Vector() const { return GetVector(0); }
    // box: the rectangle drawn into, where repeated segments are left out.
    void DrawPoints(platform::DeviceContext& dc, const TraceDrawContext& context, bool samples,
                    const platform::Rect32& box);
    // Works the line of the first n points out into line_work_.
    void TraceLine(const CGraphVector* v, int n, const platform::Rect32& box);
    void DrawTag(platform::DeviceContext& dc, const TraceDrawContext& context);

    SmithChart own_chart_;
    std::optional<SmithChart> sample_chart_;
    // Reused by each drawing of long data.
    std::unique_ptr<SmithLineWork> line_work_;
};

// The values of the chart grid, with the ones whose resistance or reactance
// gets a label.
struct SmithGridValue {
    double value;
    bool resistance_label;
    bool reactance_label;
};
std::span<const SmithGridValue> SmithGridValues();
// The label texts of a grid value: "0.2", "2"; "j0.2", "j2".
std::string SmithResistanceLabel(double r);
std::string SmithReactanceLabel(double x);
// The upper reactance arc of value x: 20 points from where it meets the
// unit circle towards the top of the chart.
std::vector<platform::Point32> SmithReactanceArc(const SmithChart& chart, double x);
// Where the label of reactance x stands: beyond the arc's start by the text
// height h, outwards from the centre.
platform::Rect32 SmithReactanceLabelBox(const SmithChart& chart, double x, int h);

class CSmithPlot : public CGraphPlot {
    KORVALEN_DECLARE_SERIAL(CSmithPlot)
public:
    // The factory form, for loading: the range is taken at the first drawing.
    CSmithPlot();
    explicit CSmithPlot(GraphDocument* document);
    ~CSmithPlot() override;

    bool HasMonotonicX() const override;
    CGraphVector* GetXVector(bool also_removed) const override;
    void ZoomToRect(const platform::Rect32& rect, bool selected_only) override;
    // The chart keeps its circle: only a box zooms it.
    bool ZoomAbout(const platform::Point32&, double, bool) override { return false; }
    void RebuildTraceMaps() override;
    bool PasteTraces(std::vector<CGraphTrace*>& traces) override;
    void AppendTrace(CGraphTrace* trace) override;
    void RemoveTrace(CGraphTrace* trace) override;
    void Draw(platform::DeviceContext& dc, int left, int bottom, int width, int height, bool x_labels,
              bool cursors) override;
    void HighlightZero(bool show) override;
    bool HasComplexYVector() const override;
    int CountScaleLabelChars(int axis) const override;
    int ValueToPixel(int axis, double value, const CGraphTrace* trace, bool via_master) const override;
    double ValueAtMasterX(int axis, const CGraphTrace* trace, double x) const override;
    int SetLimits(int axis, double minimum, double maximum, bool undo, bool all_traces) override;
    std::string ExportScript(int unused) const override;
    bool SerializeTraces(platform::Archive& ar) override;

    void ResetView();
    void Autoscale(bool clear_undo);
    void AddTrace(CGraphTrace* trace);

    const SmithChart& Chart() const { return chart_; }
    bool RecomputeRange() const { return recompute_range_; }
    double RangeMinimum(int axis) const { return axis == 0 ? x_min_ : y_min_; }
    double RangeMaximum(int axis) const { return axis == 0 ? x_max_ : y_max_; }

private:
    // Steps of the drawing (graph_smith_plot.cpp).
    void TakeRangeFromData();
    void FitChart(int left, int bottom, int width, int height);
    void DrawName(platform::DeviceContext& dc, int left, int bottom, int height);
    void DrawGrid(platform::DeviceContext& dc);
    void DrawGridLabels(platform::DeviceContext& dc);
    void DrawTraces(platform::DeviceContext& dc, int left, int bottom, int width, int height);
    void DrawFrameWithinChart(platform::DeviceContext& dc);
    int PenWidthMm10(const platform::DeviceContext& dc, int tenths) const;

    SmithChart chart_;
    bool recompute_range_ = true;
    double x_min_, x_max_, y_min_, y_max_;
};

// The unset marker of a range still to be computed.
double SmithUnsetRange();

} // namespace graph
