// The rules of the Scaling tool window: the working x and y limits of the
// current plot's current trace, shown either as scale (or decades) and
// offset or as minimum and maximum, changed by typed values, spin clicks,
// the standard-intervals switch and the preview's view box and x scroll
// bars, and written to the plot's traces by Apply through the document's
// undo pattern. The window (ui/scaling_dlg.h) is a thin layer over this.
#pragma once

#include "platform/records.h"
#include "viewer/dialogs/scaling_preview.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace graph {
class CGraphPlot;
class CGraphTrace;
} // namespace graph
namespace graphdoc {
class CTrovaDoc;
}
namespace platform {
class DeviceContext;
}
class QImage;

namespace viewerdlg {

enum class ScalingMode { ScaleOffset = 0, MinMax = 1 };

// Field numbers: the first field of an axis holds the minimum, scale or
// cycles, the second the maximum or offset.
enum ScalingField { kXFirst = 1041, kYFirst = 1042, kXSecond = 1043, kYSecond = 1044, kNoField = 0 };

// One axis' working state (limits in data units: the values themselves on
// a logarithmic axis, not their logarithms).
struct ScalingAxis {
    double min = 0, max = 0;
    double cycles = 0; // log10(max) - log10(min) on a logarithmic axis, else 0
    std::string first, second;
    bool enabled = false;
};

// The document's master-trace link operations the Link box uses; each may be
// left empty (the box is then offered only while a link exists).
struct ScalingLinkHooks {
    // Whether the plot can be linked (a test that changes nothing).
    std::function<bool(graphdoc::CTrovaDoc&, graph::CGraphPlot&)> can_link;
    std::function<void(graphdoc::CTrovaDoc&, graph::CGraphTrace&)> set_master;
    std::function<void(graphdoc::CTrovaDoc&)> clear_master;
    // An automatic cursor label at cursor 1; plot choice 1: a trace of the
    // master's plot, 2: a trace of another plot.
    std::function<void(graphdoc::CTrovaDoc&, int plot_choice)> create_auto_label;
};

// What a typed field turned into after its check.
enum class FieldEditResult { Unchanged, Accepted, KeepEditing, Restored };

class ScalingModel {
public:
    // active_document: the main frame's active graph document (may give null).
    explicit ScalingModel(std::function<graphdoc::CTrovaDoc*()> active_document);
    ~ScalingModel();
    ScalingModel(const ScalingModel&) = delete;
    ScalingModel& operator=(const ScalingModel&) = delete;

    // --- The frame's calls.
    void SetPlot(graphdoc::CTrovaDoc* document, graph::CGraphPlot* plot);
    void UpdateFromPlot(bool force);
    void SetMode(ScalingMode mode);
    void SetStandardIntervals(bool on);
    bool ModeChanged(bool record);

    // --- The window's handlers. Each returns what the window must do.
    // A field lost the focus with that text.
    FieldEditResult FieldEdited(ScalingField field, const std::string& text);
    // A spin click (delta +1 up, -1 down) on an axis' first or second field.
    void FirstSpin(int axis, int delta);
    void SecondSpin(int axis, int delta);
    // The radio buttons; returns the field to focus when the switch was refused.
    ScalingField ChangeMode(ScalingMode mode);
    void StandardIntervalsClicked(bool on);
    // Apply: the field to focus when a check failed, else kNoField.
    ScalingField Apply();
    void AutoScale(bool shift_down);
    // The Link box clicked to on or off.
    void LinkClicked(bool on);
    ScalingLinkHooks& LinkHooks() { return link_hooks_; }
    bool LinkChecked() const;
    bool LinkEnabled() const;

    // --- What the window shows.
    const ScalingAxis& Axis(int a) const { return axes_[a]; }
    const std::string& Label(int index) const { return labels_[index]; } // 0..3: 1049..1052
    ScalingMode Mode() const { return mode_; }
    bool Standard() const { return standard_; }
    bool StandardEnabled() const { return standard_enabled_; }
    bool HasTrace() const;
    bool IsSmith() const { return smith_; }
    graph::CGraphPlot* Plot() const { return plot_; }
    graphdoc::CTrovaDoc* Document() const { return document_; }
    // Spin range of the second field of an axis: 500 in Scale & Offset on a
    // linear axis, else 100 (positions at the middle).
    int SecondSpinRange(int axis) const { return second_spin_range_[axis]; }
    ScalingPreview& Preview() { return preview_; }
    const ScalingPreview& Preview() const { return preview_; }

    // Paints the preview: its frame, the selected traces in the data box
    // and the view box. The frame and traces are kept as a picture from one
    // load to the next, since drags and spins move only the view box.
    void DrawPreview(platform::DeviceContext& dc) const;
    // Draws (or, drawn twice, erases) the view box.
    void DrawViewBox(platform::DeviceContext& dc) const;

    // --- Dragging the view box (preview coordinates). BeginDrag returns the
    // drag kind (0 none: the point missed the box).
    int BeginDrag(int x, int y);
    void DragTo(int x, int y);
    void EndDrag() { drag_kind_ = 0; }
    int DragKind() const { return drag_kind_; }

    // Scroll-bar messages of the preview's x bars (see ScalingPreview).
    void PanScroll(ScrollCode code, int position);
    void ZoomScroll(ScrollCode code, int position);

    static constexpr const char* kMinMaxMessage = "The maximum value must be grater than the minimum.";
    static constexpr const char* kXMinAboveData = "The minimum x-axis value must be less than the maximum data value.";
    static constexpr const char* kXMaxBelowData =
        "The maximum x-axis value must be grater than the minimum data value.";
    static constexpr const char* kLogRange = "This is not a valid range for a log scale.";

private:
    graph::CGraphTrace* Current() const;
    bool IsLog(int a) const;
    int Divisions(int a) const;
    int Digits(double v) const;
    void SetLabels();
    void FormatAxis(int a);
    void FormatAxes();
    void LoadLimits(graph::CGraphTrace& trace);
    bool CheckField(ScalingField field, const std::string& text, double& value, bool& log_note) const;
    void TakeField(ScalingField field, double value);
    void FirstSpinMinMax(int a, int delta);
    void FirstSpinScale(int a, int delta);
    void SecondSpinMinMax(int a, int delta);
    void SecondSpinOffset(int a, int delta);
    ScalingField CheckApply(const double lo[2], const double hi[2]) const;
    void WriteLimits(const double lo[2], const double hi[2]);
    void AfterLimitsWritten();
    void SetXLimits(double lo, double hi);
    void WidenToStandard(int a);

    std::function<graphdoc::CTrovaDoc*()> active_document_;
    graphdoc::CTrovaDoc* document_ = nullptr;
    graph::CGraphPlot* plot_ = nullptr;
    bool smith_ = false;
    std::array<ScalingAxis, 2> axes_{};
    std::array<std::string, 4> labels_{"x scale", "y scale", "x offset", "y offset"};
    std::array<int, 2> second_spin_range_{100, 100};
    ScalingMode mode_ = ScalingMode::ScaleOffset;
    ScalingMode last_mode_ = ScalingMode::ScaleOffset;
    ScalingMode saved_mode_ = ScalingMode::ScaleOffset;
    bool standard_ = false, saved_standard_ = false;
    bool standard_enabled_ = true;
    ScalingPreview preview_;
    // The window last written to the plot during a scroll sequence.
    bool scroll_open_ = false;
    void DrawTraces(platform::DeviceContext& dc) const;
    void MoveViewBox(int a, int delta);
    void DragLowEdge(int a, int delta);
    void DragHighEdge(int a, int delta);
    void DragEdge(int a, int delta, bool low);
    bool DeselectOtherScales(int a);
    void ViewBoxToLimits(int a, bool snap);
    ScalingLinkHooks link_hooks_;
    int drag_kind_ = 0;
    int drag_x_ = 0, drag_y_ = 0;
    platform::Rect32 drag_box_{};
    std::array<ScalingAxis, 2> drag_axes_{};
    mutable std::unique_ptr<QImage> layer_;
    mutable bool layer_stale_ = true;
    double scroll_start_ = 0, scroll_width_ = 0;
};

} // namespace viewerdlg
