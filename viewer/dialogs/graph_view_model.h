// The graph view's own rules, apart from its widget: where the graph goes on
// a printed page or in a picture, the zoom cursor with its rubber band, the
// hover tip's timer and texts, and the states of the right-button menu.
// The widget (ui/graph_view.h) feeds it events and carries out its answers.
#pragma once

#include "platform/records.h"
#include "viewer/document/graph_doc_input.h"

#include <map>
#include <optional>
#include <string>

namespace graph {
class CGraphTrace;
}
namespace graphdoc {
class CTrovaDoc;
}

namespace viewerdlg {

// The fit modes of a printed graph.
enum FitMode : int { FitToPage = 0, FitToPageKeepAspect = 1, SizeOnMonitor = 2 };

// What the print preview hands the view's printing.
struct PrintLayout {
    int FitMode = FitToPage;
    int DrawCursors = 1;
    // Client size of the view that started the preview, in screen pixels.
    int ViewWidth = 0;
    int ViewHeight = 0;
};

// a * b / c rounded to the nearest, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// The zoom of the wheel and the keys, about the pointer (the factor scales
// the axis ranges: below 1 zooms in). A notch of the wheel (120 eighths of a
// degree) turned away from the user zooms in by kWheelNotchZoom, toward the
// user out by as much; a zoom key halves or doubles the ranges.
inline constexpr double kWheelNotchZoom = 0.8;
inline constexpr double kKeyZoomIn = 0.5;
inline constexpr double kKeyZoomOut = 2.0;
// The factor of a wheel turn (fractions of a notch count in proportion); 1
// for none.
double WheelZoomFactor(int angle_delta);

// Where the graph goes on a printed page: the page rectangle (margins
// already taken off), the view's client size now (width, height), the
// printer's and the screen's pixels per inch. A mode it does not know keeps
// the previous rectangle.
struct PageMapping {
    platform::Rect32 page{};
    int client_width = 0, client_height = 0;
    platform::Size32 printer_ppi{}, screen_ppi{};
};
platform::Rect32 PrintDrawRect(const PrintLayout& layout, const PageMapping& mapping, const platform::Rect32& previous);

// The picture rectangle that Copy to Clipboard makes of rect for a fit
// mode; client_width and client_height: the view's client size.
platform::Rect32 FitPrintRect(int fit_mode, int view_width, int view_height, platform::Rect32 rect, int client_width,
                              int client_height);

// The size of a picture of width x height screen pixels in hundredths of a
// millimetre, from the screen's size in pixels and millimetres.
platform::Size32 PictureExtentHimetric(int width, int height, int horz_res, int vert_res, int horz_size_mm,
                                       int vert_size_mm);

// The status text the hover tip shows for a trace: "(3): name plot, source".
std::string HoverStatusText(int wave_number, const std::string& y_name, const std::string& plot_name,
                            const std::string& source);

// The hover tip's rectangle for a text of that size shown at the point.
platform::Rect32 HoverTipRect(const platform::Point32& point, const platform::Size32& text_size);

// What the widget does after a mouse move outside zoom mode.
struct HoverMove {
    bool restart_timer = false;
    // A shown tip to erase, and the status text to put back.
    std::optional<platform::Rect32> erase_tip;
};

// What a left-button release in zoom mode asks of the document.
struct ZoomRelease {
    enum Kind { None, Click, Band } kind = None;
    platform::Rect32 band{};
};

// Band drawing on a move in zoom mode: the band to erase (drawn before) and
// the one to draw.
struct BandMove {
    std::optional<platform::Rect32> erase;
    platform::Rect32 draw{};
    bool capture = false;
};

class GraphViewModel {
public:
    static constexpr int kHoverTimerId = 1;
    static constexpr int kHoverDelayMs = 500;
    static constexpr const char* kZoomHint = graphdoc::kHintZoom;

    bool ZoomCursor() const { return zoom_cursor_; }
    const platform::Point32& DragStart() const { return drag_start_; }
    const platform::Rect32& Band() const { return band_; }
    const platform::Point32& HoverPoint() const { return hover_point_; }
    const platform::Rect32& TipRect() const { return tip_rect_; }
    bool HoverTimerRunning() const { return hover_timer_; }
    bool Captured() const { return captured_; }

    // The zoom toggle: whether the zoom cursor is on now.
    bool ToggleZoomCursor();
    // Esc: true when it ended the zoom mode (else it is the embedded item's).
    bool Escape();
    // A left press: the hover timer stops; after the document's handler the
    // press point is where a zoom drag starts.
    void LeftButtonDown(const platform::Point32& point);
    HoverMove MouseMoveHover(const platform::Point32& point);
    // A move in zoom mode; nothing when no zoom drag runs.
    std::optional<BandMove> MouseMoveZoom(const platform::Point32& point);
    // A release in zoom mode; in_current_plot: the point lies in the current
    // plot's rectangle. Resets the drag; releases the capture it held.
    ZoomRelease LeftButtonUpZoom(const platform::Point32& point, bool in_current_plot);
    // The hover timer fired: whether the tip is to be looked for.
    bool HoverTimerFired(bool wait_cursor, bool mouse_inside);
    void TipShown(const platform::Rect32& rect) { tip_rect_ = rect; }

private:
    bool zoom_cursor_ = false;
    platform::Rect32 band_{-1, -1, -1, -1};
    platform::Point32 drag_start_{-1, -1};
    bool hover_timer_ = false;
    platform::Point32 hover_point_{-1, -1};
    platform::Rect32 tip_rect_{-1, -1, -1, -1};
    bool captured_ = false;
};

// Dragging traces over the view: where the drag is and what its data offer.
inline constexpr const char* kSmithTracesFormat = "Trova5_SmithTr";
// The format of traces that drop only onto plots with that x units text.
std::string TracesFormatName(const std::string& x_units);
struct DragSituation {
    bool plot_under = false;
    // The drag started on this document's traces and the plot under the
    // point is its current plot.
    bool over_own_current_plot = false;
    bool plot_is_smith = false;
    bool offers_smith_traces = false;
    // The data offer the traces format of the plot's x units.
    bool offers_plot_traces = false;
    bool document_has_smith = false;
    bool ctrl = false;
};
struct DragDecision {
    enum Effect { None, Copy, Move } effect = None;
    std::string message;
};
DragDecision DecideDragOver(const DragSituation& situation);

// The right-button menu's items and their states.
struct MenuItemState {
    bool enabled = true;
    bool checked = false;
};
// Menu ids of the right-button menu.
enum GraphMenuId : int {
    kMenuHideSelectedTraces = 32877,
    kMenuAutoLabelCursor0 = 32917,
    kMenuAutoLabelCursor1 = 32918,
    kMenuTraceProperties = 32837,
    kMenuLinkMasterTrace = 32920,
    kMenuTraceComment = 35042,
    kMenuZoomCursor = 32859,
    kMenuNormalCursor = 32916,
    kMenuTextLabel = 32875,
    kMenuShowAllTraces = 32878,
    kMenuFileProperties = 32835,
};
// The label items of the menu (mean to cursor dy).
inline constexpr int kMenuLabelItems[] = {35030, 35031, 35032, 35033, 35034, 35035, 35040, 35041, 35038, 35039};

// The view's own commands: the zoom toggle and the normal-cursor toggle.
inline bool IsViewCommand(int id)
{
    return id == kMenuZoomCursor || id == kMenuNormalCursor;
}

// The view's own command states: Save (57603) while the document is
// modified, Save As (57604) and Print Preview (57609) while it has plots or
// labels, the zoom toggle (32859, checked when on) and the normal-cursor
// toggle (32916, checked when off). Other ids: none.
std::optional<MenuItemState> ViewCommandState(const graphdoc::CTrovaDoc& document, int id, bool zoom_cursor);

// The states of the items for the document; hover_trace: the trace under
// the hover point or the release point (null: none).
std::map<int, MenuItemState> GraphMenuStates(const graphdoc::CTrovaDoc& document, const graph::CGraphTrace* hover_trace,
                                             bool zoom_cursor);

} // namespace viewerdlg
