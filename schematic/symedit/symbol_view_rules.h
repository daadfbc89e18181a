// The arithmetic of the symbol editor's view: its settings, the grid pitch
// and snapping, the Shift constraints of the drawing tools, fitting the
// symbol into the window, the page extent, the arrow-key step, the Tab
// selection order, the sheets of a printout, bringing a stored window back
// onto the screen, and the frame's title. Coordinates are HIMETRIC (0.01 mm)
// with y up; view units are drawing units times the zoom.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace symedit {

using platform::Point32;
using platform::Rect32;
using platform::Size32;

// The page's top-left corner and the margin around the page.
inline constexpr std::int32_t kPageCorner = 25400;
inline constexpr std::int32_t kUnitsInches = 1097;
inline constexpr std::int32_t kUnitsMetric = 1099;
// The 0.1 in grid spacing (centimetres) that pins must sit on.
inline constexpr double kPinGridSpacing = 0.254;

// The tools of the palette and the Tools menu (their command ids).
enum class SymbolTool : int {
    Select = 39000,
    Zoom = 39001,
    Text = 39002,
    Line = 39003,
    Polyline = 39004,
    Polygon = 39005,
    Bezier = 39006,
    Rectangle = 39007,
    RoundRectangle = 39008,
    QuarterEllipse = 39009,
    HalfEllipse = 39010,
    Ellipse = 39011,
    Pin = 39012,
    Reserved = 39013, // a tool id without a button; it draws nothing
    RenumberPins = 39014,
    StartPoint = 39015,
    EndPoint = 39016,
};
bool IsToolCommand(int command);

// The symbol editor's drawing settings: one set per editor, shared by its
// views and kept apart from the drawing views' settings.
struct SymbolEditorSettings {
    std::int32_t unitId = kUnitsInches;
    double gridSpacing = kPinGridSpacing; // centimetres
    int gridDivisions = 10;               // per inch
    bool allDots = true;
    bool snapToGrid = true;
    bool showGrid = true;
    std::int32_t lineWidth = 0;
    std::int32_t fillType = 0;
    std::int32_t arrowStart = 0;
    std::int32_t arrowEnd = 0;
    std::int32_t arrowStyle = 0;
    platform::LogFont textFont = DefaultTextFont();
    std::int32_t justifyId = 1139;

    static platform::LogFont DefaultTextFont();
    // "cm" for metric units, else "in.".
    std::string UnitsLabel() const { return unitId == kUnitsMetric ? "cm" : "in."; }
    // Whether pins placed now sit on the 0.1 in grid.
    bool OnPinGrid() const { return snapToGrid && gridSpacing == kPinGridSpacing; }
};

// Grid spacing (cm) times the zoom times 1000, in view units.
double SymbolGridPitch(double gridSpacing, double zoom);
// Rounds to the nearest multiple of the pitch in the page quadrant (x >= 0,
// y <= 0), an exact half toward zero; outside it toward zero.
Point32 SnapSymbolPoint(Point32 p, double pitch);
// How far a symbol moves (drawing units) to bring its first pin onto the
// grid. Worked out in drawing units, whatever the zoom: at a zoom such as
// 0.7 the truncations of view units would leave the pin a unit off.
Point32 FirstPinGridOffset(Point32 pin, double gridSpacing);

// The point the Shift key makes of p for a drawing tool (45-degree steps for
// lines, squares and circles for boxes, a 2:1 box for the half ellipse);
// other tools keep p.
Point32 ShiftConstrained(SymbolTool tool, Point32 anchor, Point32 p, int ellipseKind);
// The orientation of a quarter or half ellipse once the drag left a 4-unit
// square: 1 wider than tall, 2 taller than wide, else unchanged.
int EllipseOrientation(int kind, Point32 anchor, Point32 p);

// The zoom and window origin (view units) that fit the symbol's bounding
// rectangle, grown by the margin, into the client area (HIMETRIC), at most
// zoom 16 and centred in the direction with room to spare; nullopt for an
// empty rectangle.
struct FittedView {
    double zoom = 1;
    Point32 origin;
};
std::optional<FittedView> FitRectangle(const Rect32& bounds, Size32 client, std::int32_t margin);
// The view's extent at zoom 1 for a page: the page plus the margins.
Size32 PageExtentSize(std::int32_t pageWidth, std::int32_t pageHeight);
// A page size chosen in the page size dialog, on the grid while snapping.
Size32 SnappedPageSize(Size32 size, bool snapping, double gridSpacing);
// The page size a "Landscape" choice makes of a paper size, and "Portrait".
Size32 OrientedPage(Size32 paper, bool landscape);

// The arrow-key step in drawing units: one grid pitch while snapping, else
// one screen pixel in HIMETRIC; dx, dy by the key (left, up, right, down).
enum class ArrowKey { Left, Up, Right, Down };
Point32 NudgeStep(ArrowKey key, bool snapping, double gridSpacing, double zoom, Size32 pixelHimetric);

// d + b * (a - e) / c in 32-bit integers, the division truncating.
std::int32_t MapCoordinate(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e);

// Tab: the first selected shape is deselected and the next (wrapping)
// selected. Shift+Tab: the first unselected shape after the first selected
// one (wrapping) is added. Both change nothing unless a shape is selected.
std::vector<bool> SelectNextShape(std::vector<bool> selected);
std::vector<bool> AddNextShape(std::vector<bool> selected);

// The sheets a page is printed on: one when fitting, else as many columns
// and rows as the paper needs.
struct SheetGrid {
    int rows = 1;
    int columns = 1;
    int Count() const { return rows * columns; }
};
SheetGrid SheetsFor(Size32 page, Size32 paper, bool fit);
// Where sheet n (from 1) starts and the scale it prints at, in view units.
struct SheetPlacement {
    double scale = 1;
    Point32 origin;
};
SheetPlacement PlaceSheet(int sheet, const SheetGrid& grid, Size32 paper, Point32 printerOffset,
                          std::int32_t drawingWidth);
// A print job's document name: the title cut to 31 characters.
std::string PrintJobName(const std::string& title);

// Where the first editor window of a run opens: the main window's
// rectangle moved right and down by one caption height, clipped to the screen.
Rect32 FirstFrameRect(const Rect32& mainWindow, std::int32_t captionHeight, const Rect32& screen);
// A stored window rectangle (screen pixels) brought back onto the screen.
Rect32 WindowBackOnScreen(const Rect32& stored, const Rect32& screen);
// A stored palette corner kept so that the palette of that size is on the screen.
Point32 PaletteBackOnScreen(Point32 stored, Size32 palette, const Rect32& screen);

// The frame's title: the document part (title, and "\" stream when there
// is one) and the frame's own title, in the order the prefix flag says.
std::string SymbolFrameTitle(const std::string& docTitle, const std::string& stream, const std::string& frameTitle,
                             bool documentFirst);

} // namespace symedit
