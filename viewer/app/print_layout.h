// How a printed page holds the graph: the margins taken off the printable
// area.
#pragma once

#include "platform/records.h"
#include "viewer/dialogs/graph_view_model.h"

#include <cstdint>

namespace trova {

// The fit modes, the layout the preview hands the printing and the graph's
// place on a page are the graph view's rules.
using viewerdlg::FitMode;
using viewerdlg::FitToPage;
using viewerdlg::FitToPageKeepAspect;
using viewerdlg::MulDiv;
using viewerdlg::PrintLayout;
using viewerdlg::SizeOnMonitor;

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

} // namespace trova
