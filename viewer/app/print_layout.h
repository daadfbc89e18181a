// How a printed page holds the graph: the fit modes, the margins taken off
// the printable area, and the rectangle the graph is drawn into.
#pragma once

#include "platform/records.h"

#include <cstdint>

namespace trova {

enum FitMode : int { FitToPage = 0, FitToPageKeepAspect = 1, SizeOnMonitor = 2 };

// Handed from the preview to the drawing of each page.
struct PrintLayout {
    int fit_mode = FitToPageKeepAspect;
    bool draw_cursors = false;
    int view_width = 0;  // client size of the view that started the preview
    int view_height = 0;
};

// The printer's page: its physical size and offset, printable size and
// resolution, all in printer pixels.
struct PrinterPage {
    int physical_width = 0, physical_height = 0;
    int offset_x = 0, offset_y = 0;
    int printable_width = 0, printable_height = 0;
    int dpi_x = 0, dpi_y = 0;
};

// Page margins in thousandths of an inch.
struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The drawing area of a page: the printable area less the part of each
// margin that exceeds the unprintable border on its side.
platform::Rect32 PageDrawingRect(const PrinterPage& page, const Margins& margins);

// a * b / c rounded to the nearest integer (0 when c is 0).
int MulDiv(int a, int b, int c);

// The rectangle the graph is printed into inside the page rectangle. The
// screen and printer resolutions give the size on monitor.
platform::Rect32 PrintDrawRect(const PrintLayout& layout, const platform::Rect32& page, int printer_dpi_x,
                               int printer_dpi_y, int screen_dpi_x, int screen_dpi_y);

// The picture rectangle that Copy to Clipboard makes from a page rectangle.
platform::Rect32 FitPictureRect(int fit_mode, int view_width, int view_height, platform::Rect32 rect);

} // namespace trova
