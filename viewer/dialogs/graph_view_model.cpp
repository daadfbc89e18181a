/*
 * Computes print, picture and tip rectangles, keeps the state of the zoom drag and the hover tip,
 * and decides on trace drops and menu states. A zoom drag runs from LeftButtonDown, which stores
 * the start, through MouseMoveZoom, which updates the band, to LeftButtonUpZoom, which reports a
 * click or a band and resets both. Coordinates of -1 stand for no drag, no band or no tip. The
 * functions draw nothing and start no timer; they return what the caller has to do.
 */
#include "viewer/dialogs/graph_view_model.h"

#include "viewer/document/graph_doc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace viewerdlg {

double WheelZoomFactor(int angle_delta)
{
    // One notch, 120, gives 0.8 and a notch the other way 1 / 0.8 = 1.25, so turning there and
    // back restores the ranges.
    return std::pow(kWheelNotchZoom, angle_delta / 120.0);
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits because it may not fit an int. Rounding uses absolute
    // values and the sign is put back last: 7 * 1 / 2 is (7 + 1) / 2 = 4, and -7 * 1 / 2 is -4.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t q = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -q : q);
}

namespace {

platform::Rect32 offset_rect(platform::Rect32 r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Centres r in the page along an axis where r is smaller than the page.
platform::Rect32 centred(platform::Rect32 r, const platform::Rect32& page)
{
    // Each axis is judged alone: a side longer than the page keeps its left or top edge, so the
    // excess lies at the right or bottom.
    if (r.width() < page.width())
        r = offset_rect(r, (page.width() - r.width()) / 2, 0);
    if (r.height() < page.height())
        r = offset_rect(r, 0, (page.height() - r.height()) / 2);
    return r;
}

} // namespace

platform::Rect32 PrintDrawRect(const PrintLayout& layout, const PageMapping& m, const platform::Rect32& previous)
{
    const platform::Rect32& p = m.page;
    const int w = m.client_width, h = m.client_height;
    switch (layout.FitMode) {
    case FitToPage: return p;
    case FitToPageKeepAspect: {
        if (w <= 0 || h <= 0)
            return p;
        // The full page width is tried first, the full height only when the result is too tall. A
        // 600 x 300 page with a 200 x 200 client first gives a height of 600, then 300 with a
        // width of 300, moved right by 150.
        platform::Rect32 r{p.left, p.top, p.right, p.top + MulDiv(p.width(), h, w)};
        if (r.bottom > p.bottom) {
            r.bottom = p.bottom;
            r.right = r.left + MulDiv(p.height(), w, h);
            r = offset_rect(r, (p.width() - r.width()) / 2, 0);
        }
        return offset_rect(r, 0, (p.height() - r.height()) / 2);
    }
    case SizeOnMonitor: {
        // The size is that of the view which started the preview, not the present client, scaled
        // by the ratio of resolutions: 960 pixels at 96 per inch become 6000 at 600 per inch.
        const platform::Rect32 r{p.left, p.top, p.left + MulDiv(layout.ViewWidth, m.printer_ppi.cx, m.screen_ppi.cx),
                                 p.top + MulDiv(layout.ViewHeight, m.printer_ppi.cy, m.screen_ppi.cy)};
        return centred(r, p);
    }
    default: return previous;
    }
}

platform::Rect32 FitPrintRect(int fit_mode, int view_width, int view_height, platform::Rect32 rect, int client_width,
                              int client_height)
{
    const int w = client_width, h = client_height;
    // The client's longer side takes rect's whole extent and the other follows from it: 300 x 300
    // with a 400 x 200 client becomes 300 x 150. A client without area leaves rect as it is.
    if (fit_mode == FitToPageKeepAspect && w > 0 && h > 0) {
        if (h < w)
            rect.bottom = rect.top + MulDiv(rect.width(), h, w);
        else
            rect.right = rect.left + MulDiv(rect.height(), w, h);
    } else if (fit_mode == SizeOnMonitor) {
        rect.right = rect.left + view_width;
        rect.bottom = rect.top + view_height;
    }
    return rect;
}

platform::Size32 PictureExtentHimetric(int width, int height, int horz_res, int vert_res, int horz_size_mm,
                                       int vert_size_mm)
{
    // 960 of 1920 pixels on a screen 480 mm wide give 960 * 48000 / 1920 = 24000, which is 240 mm.
    return {MulDiv(width, 100 * horz_size_mm, horz_res), MulDiv(height, 100 * vert_size_mm, vert_res)};
}

std::string HoverStatusText(int wave_number, const std::string& y_name, const std::string& plot_name,
                            const std::string& source)
{
    char head[32];
    std::snprintf(head, sizeof head, "(%d): ", wave_number);
    return head + y_name + " " + plot_name + ", " + source;
}

platform::Rect32 HoverTipRect(const platform::Point32& point, const platform::Size32& text_size)
{
    platform::Rect32 r{point.x, point.y, point.x + text_size.cx, point.y + text_size.cy};
    r = {r.left - 4, r.top - 1, r.right + 4, r.bottom + 1};
    // The shift of 4 undoes the left padding, so the tip starts at the point's x and 19 below it:
    // a 50 x 12 text at (100, 100) gives 100, 119, 158, 133.
    return offset_rect(r, 4, 20);
}

// ---------------------------------------------------------------------------
// Zoom cursor and hover tip

bool GraphViewModel::ToggleZoomCursor()
{
    zoom_cursor_ = !zoom_cursor_;
    // A drag under way is dropped, so the next zoom move finds no start point and draws no band.
    drag_start_ = {-1, -1};
    if (zoom_cursor_)
        hover_timer_ = false;
    return zoom_cursor_;
}

bool GraphViewModel::Escape()
{
    if (!zoom_cursor_)
        return false;
    zoom_cursor_ = false;
    drag_start_ = {-1, -1};
    return true;
}

void GraphViewModel::LeftButtonDown(const platform::Point32& point)
{
    hover_timer_ = false;
    drag_start_ = point;
}

HoverMove GraphViewModel::MouseMoveHover(const platform::Point32& point)
{
    HoverMove move;
    // An event at an unchanged point must not restart the timer, or it could keep putting off the
    // tip of a resting pointer.
    if (point == hover_point_)
        return move;
    if (tip_rect_.left != -1) {
        move.erase_tip = tip_rect_;
        // Only the left edge is reset, as it alone tells whether a tip is shown; the copy for
        // erasing is taken first.
        tip_rect_.left = -1;
    }
    hover_timer_ = true;
    hover_point_ = point;
    move.restart_timer = true;
    return move;
}

std::optional<BandMove> GraphViewModel::MouseMoveZoom(const platform::Point32& point)
{
    if (drag_start_.x < 0)
        return std::nullopt;
    BandMove move;
    // Capture is asked for once, on the first move of a drag.
    move.capture = !captured_;
    captured_ = true;
    if (band_.left >= 0)
        move.erase = band_;
    // Ordered corners let the drag run in any direction: from (50, 60) to (20, 90) gives 20, 60,
    // 50, 90.
    band_ = {std::min(drag_start_.x, point.x), std::min(drag_start_.y, point.y), std::max(drag_start_.x, point.x),
             std::max(drag_start_.y, point.y)};
    move.draw = band_;
    return move;
}

ZoomRelease GraphViewModel::LeftButtonUpZoom(const platform::Point32& point, bool in_current_plot)
{
    ZoomRelease release;
    captured_ = false;
    if (drag_start_.x >= 0) {
        // Only the end points count: a drag that returns to its start is a click, even if a band
        // was drawn meanwhile. A click outside the current plot yields None.
        if (point == drag_start_) {
            if (in_current_plot)
                release.kind = ZoomRelease::Click;
        } else {
            release.kind = ZoomRelease::Band;
            // A release without a move still spans the press and the release.
            release.band = band_.left >= 0
                               ? band_
                               : platform::Rect32{std::min(drag_start_.x, point.x), std::min(drag_start_.y, point.y),
                                                  std::max(drag_start_.x, point.x), std::max(drag_start_.y, point.y)};
        }
    }
    drag_start_ = {-1, -1};
    band_ = {-1, -1, -1, -1};
    return release;
}

bool GraphViewModel::HoverTimerFired(bool wait_cursor, bool mouse_inside)
{
    // Under a wait cursor the timer stays marked as running, so a later tick can still bring the
    // tip. Otherwise one tick uses it up until the next hover move, and a tick after a left press
    // is ignored.
    if (!hover_timer_ || wait_cursor)
        return false;
    hover_timer_ = false;
    return mouse_inside;
}

// ---------------------------------------------------------------------------
// Dragging traces

std::string TracesFormatName(const std::string& x_units)
{
    return "Trova5_Traces" + x_units;
}

DragDecision DecideDragOver(const DragSituation& s)
{
    const DragDecision allowed{s.ctrl ? DragDecision::Copy : DragDecision::Move, s.ctrl ? "OK to Copy" : "OK to Move"};
    if (s.plot_under) {
        if (s.over_own_current_plot)
            return {DragDecision::None, "Same Plot"};
        if (s.plot_is_smith)
            return s.offers_smith_traces ? allowed : DragDecision{DragDecision::None, "Data Unavailable"};
        return s.offers_plot_traces ? allowed : DragDecision{DragDecision::None, "Wrong X Scale"};
    }
    // Away from any plot a drop is refused only for Smith traces in a document that already has a
    // Smith plot.
    if (s.offers_smith_traces && s.document_has_smith)
        return {DragDecision::None, "Data Unavailable"};
    return allowed;
}

// ---------------------------------------------------------------------------
// The right-button menu

namespace {

bool can_link_master(const graphdoc::CTrovaDoc& doc)
{
    const graph::CGraphPlot* current = doc.CurrentPlot();
    const graph::CGraphTrace* trace = current ? current->GetCurrentTrace() : nullptr;
    if (!trace || doc.Plots().size() < 2)
        return false;
    // A link needs a second plot whose x units match the current trace; the current plot itself
    // does not count.
    for (const graph::CGraphPlot* other : doc.Plots())
        if (other != current && other->HasXUnitsOf(trace))
            return true;
    return false;
}

} // namespace

std::optional<MenuItemState> ViewCommandState(const graphdoc::CTrovaDoc& doc, int id, bool zoom_cursor)
{
    switch (id) {
    case 57603: return MenuItemState{doc.IsModified(), false};
    case 57604:
    case 57609: return MenuItemState{!doc.IsEmpty(), false};
    case kMenuZoomCursor: return MenuItemState{true, zoom_cursor};
    case kMenuNormalCursor: return MenuItemState{true, !zoom_cursor};
    default: return std::nullopt;
    }
}

std::map<int, MenuItemState> GraphMenuStates(const graphdoc::CTrovaDoc& doc, const graph::CGraphTrace* hover_trace,
                                             bool zoom_cursor)
{
    std::map<int, MenuItemState> states;
    states[kMenuZoomCursor] = {true, zoom_cursor};
    const auto set = [&states](int id, bool enabled, bool checked = false) { states[id] = {enabled, checked}; };
    if (doc.Plots().empty()) {
        for (int id : {int(kMenuHideSelectedTraces), int(kMenuAutoLabelCursor0), int(kMenuAutoLabelCursor1),
                       int(kMenuTraceProperties), int(kMenuTraceComment), int(kMenuLinkMasterTrace)})
            set(id, false);
        for (int id : kMenuLabelItems)
            set(id, false);
        return states;
    }
    set(kMenuTraceProperties, true);
    const graph::CGraphPlot* current = doc.CurrentPlot();
    // The test of current comes first because with neither a current nor a Smith plot two null
    // pointers would compare equal.
    const bool smith = current && current == doc.SmithPlot();
    const bool single_valued_x = current && current->HasMonotonicX();
    for (int id : kMenuLabelItems)
        set(id, single_valued_x && !smith);
    set(kMenuTraceComment, !smith);
    set(kMenuHideSelectedTraces, hover_trace != nullptr, hover_trace && !hover_trace->IsVisible());
    // An existing master trace keeps the link item enabled and checked even when can_link_master
    // finds no partner.
    const bool master = doc.MasterTrace() != nullptr;
    set(kMenuAutoLabelCursor0, master);
    set(kMenuAutoLabelCursor1, master);
    set(kMenuLinkMasterTrace, master || can_link_master(doc), master);
    return states;
}

} // namespace viewerdlg
