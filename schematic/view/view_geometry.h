// The arithmetic of a drawing view: drawing units (0.01 mm, y up), view
// units (drawing units times the zoom, the view's logical units, y up with
// the extent's top-left corner at (0, 0)), the zoom steps and their clamps,
// snapping to the grid, keeping points and the window inside the extent,
// scrolling a rectangle into view, the autoscroll step, and which grid dots
// a window shows. Every real-to-integer step truncates toward zero.
#pragma once

#include "platform/records.h"
#include "schematic/model/editor_services.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace schematic {

using platform::Point32;
using platform::Rect32;
using platform::Size32;

// The page's top-left corner in drawing units: a margin of 10 inches lies
// around the page on every side.
inline constexpr std::int32_t kPageMargin = 25400;
inline constexpr Point32 kPageOrigin{kPageMargin, -kPageMargin};

// Zoom limits of the stepping commands (the preset sizes may lie outside).
inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 16.0;

// The zoom command ids.
enum ZoomCommand : int {
    kZoomQuarter = 32952,
    kZoomHalf = 32953,
    kZoomDefault = 32954,
    kZoomDouble = 32955,
    kZoomFourTimes = 32956,
    kZoomIn = 32957,
    kZoomOut = 32958,
};

// A real number cut toward zero and kept inside the 32-bit range.
std::int32_t TruncToInt(double v);

Point32 DrawingToView(Point32 p, double zoom);
Point32 ViewToDrawing(Point32 p, double zoom);
Rect32 DrawingToViewRect(const Rect32& r, double zoom);
Rect32 ViewToDrawingRect(const Rect32& r, double zoom);
// The rectangle spanned by two corners: left < right and top > bottom.
Rect32 NormalizedRect(Point32 a, Point32 b);
Rect32 NormalizedRect(const Rect32& r);
// Whether two y-up rectangles overlap (touching edges count).
bool RectsMeet(const Rect32& a, const Rect32& b);
bool PointInRect(Point32 p, const Rect32& r);

// The new zoom of a zoom command, or nothing for another id.
std::optional<double> ZoomForCommand(int command, double zoom, double scaleFactor);

// A total size scaled from one zoom to another.
Size32 ScaledTotal(Size32 total, double oldZoom, double newZoom);
// The window's top-left corner kept inside the extent (0, 0, W, -H) for a
// window of Vw by Vh view units.
Point32 ClampWindowOrigin(Point32 topLeft, Size32 total, Size32 visible);

// Where the window's top-left corner goes when the zoom changes about a
// focus point (view units at the old zoom): to the window's middle (centre),
// or kept where it is on the screen. oldTopLeft is the window's top-left
// before the zoom. The result is not clamped.
Point32 ZoomOrigin(Point32 focus, double oldZoom, double newZoom, bool centre, Point32 oldTopLeft, Size32 visible);

// A view's zoom and where its window lies over its extent (0, 0, W, -H),
// all in view units at that zoom.
struct ZoomedWindow {
    double zoom = 1;
    Size32 total;
    Point32 topLeft;
};
// The view after a zoom about a focus point (view units at the old zoom):
// the extent rescaled, the window moved as ZoomOrigin says and kept inside
// the new extent, so that the drawing point under the focus stays where it
// was on the screen (or comes to the middle) unless the extent's edge stops
// the window.
ZoomedWindow ZoomAbout(const ZoomedWindow& from, Size32 visible, double newZoom, Point32 focus, bool centre);

// A point of view units carried to another zoom: it stays on the same
// drawing point (multiplied by new over old zoom).
Point32 RescaledViewPoint(Point32 p, double oldZoom, double newZoom);

// The zoom after a turn of the wheel with Ctrl: a tenth more or less per
// notch of 120 (part notches count as none), within the stepping limits.
double WheelZoom(std::int32_t delta, double zoom);

// The zoom tool's release over a rectangle of drawing units.
struct RectZoom {
    double zoom = 1;
    Point32 topLeft; // not clamped
    Point32 centre;  // the rectangle's centre in view units at the new zoom
};
RectZoom ZoomToRectRule(const Rect32& drawingRect, Size32 visible, double scaleFactor, bool ctrl);

// Grid pitch in view units: "GridDivSize" (cm) times the zoom times 1000.
double GridPitch(double gridDivSize, double zoom);
// Both corners snapped to the grid (SnapToGrid, schematic/model/editor_services.h).
Rect32 SnapRect(const Rect32& r, double pitch);
// x not beyond the extent's right edge, y not below its bottom.
Point32 ClampToPage(Point32 p, const Rect32& extent);
Point32 ClampToRect(Point32 p, const Rect32& r);

// The shift that brings an item's rectangle into the visible area, ending
// 254 view units inside the edge it crossed (both y-up, view units).
Point32 ScrollItemShift(const Rect32& target, const Rect32& visible);
// The shift that brings a rectangle's top-left corner 254 units inside.
Point32 ScrollRectShift(const Rect32& target, const Rect32& visible);
// The window's top-left corner after a shift, kept inside the extent.
Point32 ShiftedWindowOrigin(Point32 origin, Point32 shift, const Rect32& extent, Size32 visible);

// The autoscroll step for a point outside the visible area (absolute view
// units): per axis 1249 when the point lies 1250 or more beyond the edge,
// else 249, toward the point; 0 on an axis where it lies inside. Nothing
// when the point is inside.
std::optional<Size32> AutoScrollStep(Point32 p, const Rect32& visible);
// Whether the next step passes the extent: the timer stops then.
bool AutoScrollEnds(Point32 origin, Size32 step, Size32 total);

// The distance one wheel turn scrolls (device units, positive down or
// right): delta in 120ths of a notch, lines the desktop's lines per notch
// (-1: a page per notch), line and page the pane's sizes. A turn never
// scrolls more than a page.
std::int32_t WheelDistance(std::int32_t delta, std::int32_t lines, std::int32_t line, std::int32_t page);

// The grid dots a window shows, in absolute view units: the dots start at
// the page's top-left corner and repeat every pitch over the page (its
// right and bottom edges excluded). No dots when the pitch is below 200
// view units (2 mm on the screen); with displayAll false only every tenth
// row and column. The window bounds the work: the count is at most the
// window's area over the pitch squared.
struct GridSpec {
    double pitch = 254;
    std::int32_t pageWidth = 0; // drawing units
    std::int32_t pageHeight = 0;
    double zoom = 1;
    bool displayAll = true;
};
inline constexpr double kMinGridPitch = 200;
std::vector<Point32> VisibleGridDots(const GridSpec& grid, const Rect32& window);

} // namespace schematic
