/*
 * Turns axis limits into pixel rectangles for a preview and keeps the window shown by two x scroll
 * bars. On the drawing side SetGeometry comes first, then extents, then ComputeBoxes, which places
 * the axis box so that the data fill the data box and starts the view box equal to it.
 * LimitsToViewBox later moves one axis of the view box, measured from the axis box, and HitTest
 * reads the result. The scrolling side shares only scroll_: InitXScroll fills it, and Pan and
 * ZoomThumb then change its start or width and bring the bar values after it.
 */
#include "viewer/dialogs/scaling_preview.h"

#include "common/eng_number.h"
#include "viewer/graph/graph_plot.h"

#include <algorithm>
#include <cmath>

namespace viewerdlg {

namespace {

// Cuts towards zero, so -0.7 becomes 0 and a negative coordinate moves right or down rather than
// left or up.
int trunc_int(double v)
{
    return static_cast<int>(std::trunc(v));
}

int preview_round_int(double v)
{
    return static_cast<int>(RoundToInt(v));
}

} // namespace

// The data box takes 10 % to 90 % of the width and 35 % to 65 % of the
// height; the rest shows how far the working limits reach beyond the data.
void ScalingPreview::SetGeometry(const platform::Rect32& preview)
{
    preview_ = preview;
    const int w = preview.width(), h = preview.height();
    // The second member is the bottom edge, so 65 % down with a height of 30 % puts the top at 35
    // %. A 200 by 100 preview at the origin gives left 20, bottom 65, width 160 and height 30. The
    // axis and view boxes keep their old pixels until ComputeBoxes runs again.
    data_box_ = {preview.left + trunc_int(0.1 * w), preview.top + trunc_int(0.65 * h), trunc_int(0.8 * w),
                 trunc_int(0.3 * h)};
}

void ScalingPreview::ComputeBoxes(double x_min, double x_max, double y_min, double y_max, bool smith)
{
    // The initial extents run from 1 down to -1, so before a trace supplies real ones the boxes
    // stay as they are.
    if (!HasExtents())
        return;
    const double dx = x_max - x_min, dy = y_max - y_min;
    // The extents are fractions of the limits; times the span they become distances from x_min and
    // y_min in axis units.
    const double a = dx * extents_.x_lo, b = dx * extents_.x_hi;
    const double c = dy * extents_.y_lo, d = dy * extents_.y_hi;
    // Pixels per axis unit. Data of no extent get scale 0 instead of a division by zero, and the
    // axis box shrinks to no width or height.
    double sx = b > a ? data_box_.width / (b - a) : 0;
    double sy = d > c ? data_box_.height / (d - c) : 0;
    // One scale for both axes keeps circles round; the smaller one keeps the data within the data
    // box.
    if (smith)
        sx = sy = std::min(sx, sy);
    // The box is shifted so that the data start at the data box's edge. With limits 0 to 10,
    // extents 0.25 to 0.75 and a data box at 20 of width 160, a is 2.5, sx is 32, left is 20 - 80
    // = -60 and the width 320. Pixel y grows downwards, hence the plus sign for the bottom.
    axis_box_ = {trunc_int(data_box_.left - a * sx), trunc_int(data_box_.bottom + c * sy), trunc_int(dx * sx),
                 trunc_int(dy * sy)};
    view_box_ = {axis_box_.left, axis_box_.bottom - axis_box_.height, axis_box_.left + axis_box_.width,
                 axis_box_.bottom};
    // At least one pixel each way, so a box of scale 0 still has an area to draw and hit.
    view_box_.right = std::max(view_box_.right, view_box_.left + 1);
    view_box_.bottom = std::max(view_box_.bottom, view_box_.top + 1);
}

// A box counts as visible while some part of it lies inside the preview
// (a box wholly beside the preview is not, even when one of its coordinates
// falls within the preview's span on the other axis).
bool ScalingPreview::IsBoxVisible(int x, int y, int width, int height) const
{
    if (width < 0 || height < 0)
        return false;
    const platform::Rect32& r = preview_;
    const bool across = x < r.right && x + width > r.left;
    // y is the bottom edge, so the box spans y - height to y. The comparisons are strict: a box
    // that only touches the preview's edge is not visible.
    const bool down = y - height < r.bottom && y > r.top;
    return across && down;
}

bool ScalingPreview::LimitsToViewBox(int axis, double lo, double hi, double new_lo, double new_hi)
{
    // Limits without a span give no scale; the box stays and the call still succeeds. The negated
    // test also catches NaN.
    if (!(hi > lo))
        return true;
    const double ppu = (axis == 0 ? axis_box_.width : axis_box_.height) / (hi - lo);
    // Extra pixels for the change of span. With an axis box at -60 of width 320 for 0 to 10,
    // working limits -1 to 12 give 32 pixels per unit, 96 more pixels, left -92 and right 324.
    // Measuring from the axis box and not from the last view box keeps rounding from adding up
    // over calls.
    const int grow = preview_round_int(((new_hi - new_lo) - (hi - lo)) * ppu);
    if (axis == 0) {
        const int left = axis_box_.left - preview_round_int((lo - new_lo) * ppu);
        const int width = axis_box_.width + grow;
        if (!IsBoxVisible(left, view_box_.bottom, width, view_box_.height()))
            return false;
        view_box_.left = left;
        view_box_.right = left + width;
        return true;
    }
    // A lower new_lo moves the bottom edge down the screen, which is a larger y, so the shift is
    // added here where the left edge subtracts it.
    const int bottom = axis_box_.bottom + preview_round_int((lo - new_lo) * ppu);
    const int height = axis_box_.height + grow;
    if (!IsBoxVisible(view_box_.left, bottom, view_box_.width(), height))
        return false;
    view_box_.top = bottom - height;
    view_box_.bottom = bottom;
    return true;
}

int ScalingPreview::HitTest(int x, int y) const
{
    const platform::Rect32& b = view_box_;
    if (!(b.left - 2 < x && x < b.right + 2 && b.top - 2 < y && y < b.bottom + 2))
        return 0;
    // The order settles overlaps: a corner counts as top or bottom, never as a side, and a box one
    // pixel high answers 3 wherever it is hit.
    if (y <= b.top + 2)
        return 3;
    if (y >= b.bottom - 2)
        return 5;
    if (x <= b.left + 2)
        return 2;
    if (x >= b.right - 2)
        return 4;
    return 1;
}

void ScalingPreview::InitXScroll(double x_min, double x_max, double first, double last, bool log)
{
    scroll_.first = first;
    scroll_.last = last;
    if (log) {
        // Only x_min and x_max are converted here, and both must be above zero; first and last
        // must arrive in log10 units already.
        scroll_.width = std::log10(x_max) - std::log10(x_min);
        scroll_.start = std::max(std::log10(x_min), first);
        scroll_.line_step = 1;
    } else {
        scroll_.width = x_max - x_min;
        scroll_.start = std::max(x_min, first);
        scroll_.line_step = scroll_.width / 10;
    }
    UpdateXScrollBars(log);
}

// Page and position in 0..10000 of the data's x extent; data of no extent
// show one full page.
void ScalingPreview::UpdateXScrollBars(bool log)
{
    XScroll& s = scroll_;
    // A window reaching past the data is cut at the end. With data 0 to 100, start 50 and width
    // 25, page becomes 2500, position 5000 and zoom_position 7500, the window's right end.
    s.width = std::min(s.width, s.last - s.start);
    if (log)
        s.width = std::trunc(s.width + 0.5);
    const double span = s.last - s.first;
    if (!(span > 0)) {
        s.page = kScrollMax;
        s.position = 0;
    } else {
        s.page = std::max(trunc_int(kScrollMax * s.width / span + 0.5), 0);
        s.position = std::max(trunc_int(kScrollMax * (s.start - s.first) / span + 0.5), 0);
    }
    s.zoom_position = std::min(s.position + s.page, kScrollMax);
}

bool ScalingPreview::Pan(ScrollCode code, int position, bool log)
{
    XScroll& s = scroll_;
    const double span = s.last - s.first;
    bool thumb = false;
    switch (code) {
    case ScrollCode::LineLeft:
        if (s.start > s.first)
            s.start -= s.line_step;
        break;
    case ScrollCode::LineRight:
        if (s.start < s.last - s.width)
            s.start += s.line_step;
        break;
    case ScrollCode::PageLeft:
        if (s.start > s.first)
            s.start = std::max(s.first, s.start - s.width);
        break;
    case ScrollCode::PageRight:
        if (s.start < s.last - s.width)
            s.start = std::min(s.last, s.start + s.width);
        break;
    case ScrollCode::Left: s.start = s.first; break;
    case ScrollCode::Right: s.start = s.last - s.width; break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        s.start = s.first + span * position / kScrollMax;
        if (log)
            s.start = RoundToInt(s.start);
        s.start = std::max(s.start, s.first);
        thumb = true;
        break;
    case ScrollCode::EndScroll: return false;
    }
    // The steps above may overshoot, and this pulls them back: with data 0 to 100, width 30 and
    // start 60, a page right reaches 90 and ends at 70. The inner max keeps the bounds in order
    // when the window is wider than the data, which std::clamp requires.
    s.start = std::clamp(s.start, s.first, std::max(s.first, s.last - s.width));
    s.position = span > 0 ? trunc_int(kScrollMax * (s.start - s.first) / span + 0.5) : 0;
    s.zoom_position = std::min(s.position + s.page, kScrollMax);
    return thumb;
}

// A window that starts below zero keeps its start when widened to round
// limits: logarithmic axes below 1 and sweeps through negative values start
// there.
void ScalingPreview::ZoomThumb(int position, bool log, bool standard)
{
    XScroll& s = scroll_;
    const double span = s.last - s.first;
    // The zoom thumb marks the window's right end while its start stays: with data 0 to 100 and
    // start 50, position 8000 gives end 80 and width 30.
    const double end = s.first + span * position / kScrollMax;
    s.width = end - s.start;
    if (log)
        s.width = std::max(std::trunc(s.width), 1.0);
    if (standard) {
        double lo = s.start, hi = s.start + s.width;
        // A thumb at or left of the start leaves no rising interval, so a thousandth of the span
        // is put in before the limits are rounded.
        if (hi <= lo)
            hi = lo + span / 1000;
        graph::ComputeNiceLimits(lo, hi, log, false, 1);
        s.start = lo;
        s.width = hi - lo;
    }
    if (s.width <= 0) {
        s.width = span / 1000;
        s.zoom_position = s.position;
    }
    s.page = span > 0 ? trunc_int(kScrollMax * s.width / span + 0.5) : kScrollMax;
}

} // namespace viewerdlg
