// How a drawing page lands on sheets of paper: fitted to one sheet (scaled
// and centred) or tiled at full size over as many sheets as it needs; the
// margins of fit mode as insets from the printer's printable area; where
// each sheet's printable area lies over the page (zoom and view origin);
// which sheets a job prints. Plain arithmetic: the windows and the print job
// use it, the tests check it without a printer.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace schematic {

using platform::Point32;
using platform::Rect32;
using platform::Size32;

// The print settings a job and a preview share. Sheets of a tiled page are
// numbered row by row from 1 to rows x columns.
struct PrintSheetInfo {
    std::int32_t fit = 0;            // 1: the page is scaled to one sheet
    std::int32_t color = 0;          // 1: printed in colour
    std::int32_t paperWidth = 21590; // the physical paper, 0.01 mm
    std::int32_t paperHeight = 27940;
    std::int32_t offsetX = 0; // top-left of the printable area, 0.01 mm
    std::int32_t offsetY = 0;
    std::int32_t rows = 1;    // sheets down one drawing page
    std::int32_t columns = 1; // sheets across one drawing page

    std::int32_t SheetCount() const { return rows * columns; }
    friend bool operator==(const PrintSheetInfo&, const PrintSheetInfo&) = default;
};

// Page margins of fit mode, in thousandths of an inch.
struct PrintMargins {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const PrintMargins&, const PrintMargins&) = default;
};

// What outlives one preview for the rest of the program's run: fit or tile,
// and the margins of fit mode. The program context owns one.
struct PrintSession {
    bool fitToSheet = true;
    PrintMargins margins;
};

// A printer's page in its device pixels: the whole paper, the printable
// area and where that area starts on the paper, and the resolution.
struct PrinterGeometry {
    std::int32_t physicalWidth = 0;
    std::int32_t physicalHeight = 0;
    std::int32_t printableWidth = 0;
    std::int32_t printableHeight = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t dpiX = 0;
    std::int32_t dpiY = 0;
};

// The same paper at another resolution (a preview's), pixels rounded.
PrinterGeometry ScaledGeometry(const PrinterGeometry& g, std::int32_t dpi);

// pixels x 2540 / pixels per inch, rounded to the nearest: 0.01 mm. A
// resolution of 0 or less gives 0.
std::int32_t PixelsToHundredthsMm(std::int32_t pixels, std::int32_t dpi);
std::int32_t HundredthsMmToPixels(std::int32_t units, std::int32_t dpi);

// The sheet layout of a page of W x H (0.01 mm) on the printer: the paper
// size and printable offsets from the geometry; fit: one sheet; tile: as
// many columns and rows as the page needs.
PrintSheetInfo LayoutSheets(bool fit, bool color, const PrinterGeometry& printer, Size32 page);

// How far, in device pixels, the drawing area of a sheet lies inside the
// printable area on each side.
struct SheetInsets {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const SheetInsets&, const SheetInsets&) = default;
};
// Fit mode: each side's margin in pixels less the paper's unprintable strip
// on that side, never negative.
SheetInsets FitModeInsets(const PrintMargins& margins, const PrinterGeometry& printer);

// Where one sheet shows the page: the zoom (view units per drawing unit,
// which are 0.01 mm on paper) and the view point (view units at that zoom,
// y up) at the drawing area's top-left corner.
struct SheetPlacement {
    double zoom = 1;
    Point32 origin;
};
// The placement of a sheet (1-based) whose drawing area is `area` (0.01 mm).
// Fit: the items' extent (drawing units), 2 mm around it, scaled to fill the
// area (at most 16 times) and centred across the other way. Tile: one sheet
// prints the page at true size from the paper's printable offsets; several
// sheets shrink it so that one paper's share of the page fits the drawing
// area less 1 mm each way.
SheetPlacement PlaceSheet(const PrintSheetInfo& info, std::int32_t sheet, Size32 area, const Rect32& itemsExtent);

// The sheets a print job prints of one page: from..to of the print dialog
// (0 for either: from the first or to the last) kept within 1..sheets, last
// first when asked.
std::vector<std::int32_t> SheetsToPrint(std::int32_t from, std::int32_t to, std::int32_t sheets, bool lastFirst);

} // namespace schematic
