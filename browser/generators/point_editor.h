// The PWL point editor: the plot of the PWL page's points and what the mouse
// and keys do to it. A click adds a point (or replaces the one at nearly the
// same time), a rectangle dragged over the plot selects points, dragging the
// selection moves them (horizontally no further than their unselected
// neighbours), Delete or Backspace removes them, and undo and redo step
// through the texts the plot has shown. The editor keeps no points of its
// own: the page's points text is the only store.
#pragma once

#include "browser/generators/plot_frame.h"
#include "browser/generators/pwl_page.h"

#include <optional>
#include <string>
#include <vector>

namespace browser::generators {

class PointEditor {
public:
    explicit PointEditor(PwlPage& page) : page_(page) {}

    // The plot of the page's scale in a window of that size, as every paint
    // and every mouse action computes it.
    PlotFrame Frame(int width, int height) const;
    // The points' pixels in text order.
    std::vector<PlotPoint> CurvePixels(const PlotFrame& frame) const;

    // After painting: the points text shown joins the undo history when it
    // differs from the text last recorded.
    void RecordPainted();
    void ClearHistories();

    void ButtonDown(const PlotFrame& frame, PlotPoint p);
    void MouseMove(PlotPoint p);
    void ButtonUp(const PlotFrame& frame, PlotPoint p);
    // Delete or Backspace: removes the selected points. True when there was
    // a selection.
    bool DeleteSelection(const PlotFrame& frame);
    void Undo();
    void Redo();

    // What the view outlines while the mouse works: the rubber band, the
    // selection, or the moved selection with its curve.
    bool rubberBanding() const noexcept { return rubberBanding_; }
    bool selectionPresent() const noexcept { return selectionPresent_; }
    bool dragging() const noexcept { return dragging_; }
    bool captured() const noexcept { return captured_; }
    PlotRect Band() const { return PlotRect::Normalized(anchor_, current_); }
    // The selection being dragged.
    const PlotRect& selection() const noexcept { return selection_; }
    PlotPoint DragOffset() const { return {current_.x - anchor_.x, current_.y - anchor_.y}; }
    // The curve of a drag: from the lower left corner through every point,
    // the selected ones offset by the drag.
    std::vector<PlotPoint> DragCurve(const PlotFrame& frame) const;

    const std::vector<std::string>& undoHistory() const noexcept { return undo_; }
    const std::vector<std::string>& redoHistory() const noexcept { return redo_; }

private:
    void AddPoint(const PlotFrame& frame, PlotPoint p);
    void StartDrag(const PlotFrame& frame, PlotPoint p);
    void FinishDrag(const PlotFrame& frame);
    void ClearSelection();

    PwlPage& page_;
    PlotPoint anchor_;
    PlotPoint current_;
    PlotRect selection_;
    bool rubberBanding_ = false;
    bool selectionPresent_ = false;
    bool dragging_ = false;
    bool captured_ = false;
    std::vector<PlotPoint> pixels_;
    std::vector<bool> selected_;
    int minDx_ = 0;
    int maxDx_ = 0;
    std::vector<std::string> undo_;
    std::vector<std::string> redo_;
};

// The time and value of each line of a points text (a line is cut at its
// first tab; what does not read counts as 0).
struct PointValues {
    std::vector<double> times;
    std::vector<double> values;
};
PointValues ReadPoints(const std::string& points);

} // namespace browser::generators
