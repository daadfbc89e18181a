// The Scaling window's preview geometry and x scrolling: the data box in
// which the selected traces are drawn, the axis box of the current limits,
// the view box that shows the working limits against the data, and the pan
// and zoom state of the two x scroll bars. Plain geometry; the model feeds
// it limits and the window draws what it says.
#pragma once

#include "platform/records.h"

namespace viewerdlg {

// Scroll-bar codes, as the window translates its slider actions.
enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Left, Right, EndScroll };

// Left, bottom, width and height in pixels.
struct PixelBox {
    int left = 0, bottom = 0, width = 0, height = 0;
};

// Normalized extents of the selected traces' data against their own limits.
struct NormalizedExtents {
    double x_lo, x_hi, y_lo, y_hi;
};

class ScalingPreview {
public:
    static constexpr int kScrollMax = 10000;

    // The preview rectangle (client coordinates) fixes the data box.
    void SetGeometry(const platform::Rect32& preview);
    const platform::Rect32& PreviewRect() const { return preview_; }
    const PixelBox& DataBox() const { return data_box_; }
    const PixelBox& AxisBox() const { return axis_box_; }
    const platform::Rect32& ViewBox() const { return view_box_; }
    void SetViewBox(const platform::Rect32& box) { view_box_ = box; }

    void SetExtents(const NormalizedExtents& e) { extents_ = e; }
    const NormalizedExtents& Extents() const { return extents_; }
    // True once at least one selected trace gave extents.
    bool HasExtents() const { return extents_.x_lo <= extents_.x_hi && extents_.y_lo <= extents_.y_hi; }

    // At a load: the axis box and view box of the limits (axis units).
    void ComputeBoxes(double x_min, double x_max, double y_min, double y_max, bool smith);
    // One axis of the view box from working limits (axis units) against
    // the trace's plot limits lo..hi; false when the box would leave the
    // preview (the box is then unchanged).
    bool LimitsToViewBox(int axis, double lo, double hi, double new_lo, double new_hi);
    // 0 none, 1 inside, 2 left, 3 top, 4 right, 5 bottom edge.
    int HitTest(int x, int y) const;
    bool IsBoxVisible(int x, int y, int width, int height) const;

    // --- X scrolling (axis units: log10 on a logarithmic axis).
    struct XScroll {
        double start = 0, first = 0, last = 0, line_step = 0, width = 0;
        int page = 0, position = 5000;
        int zoom_position = 0;
    };
    void InitXScroll(double x_min, double x_max, double first, double last, bool log);
    void UpdateXScrollBars(bool log);
    XScroll& GetXScroll() { return scroll_; }
    const XScroll& GetXScroll() const { return scroll_; }
    // A pan-bar message other than end of scroll; true when the window moved
    // by the thumb (to be applied at once).
    bool Pan(ScrollCode code, int position, bool log);
    // Zoom-bar thumb: the window's new width from the thumb position; with
    // standard intervals the window is widened to round limits.
    void ZoomThumb(int position, bool log, bool standard);

private:
    platform::Rect32 preview_{};
    PixelBox data_box_{};
    PixelBox axis_box_{};
    platform::Rect32 view_box_{};
    NormalizedExtents extents_{1, -1, 1, -1};
    XScroll scroll_{};
};

} // namespace viewerdlg
