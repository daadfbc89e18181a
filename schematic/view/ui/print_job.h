// Painting the sheets of drawing pages on a printer or a preview picture,
// and the print job that sends the chosen sheets of one or more pages to
// the printer (a PDF file when the printer is set to write one).
#pragma once

#include "platform/device_context.h"
#include "schematic/view/print_layout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QPrinter;

namespace schematic {

class CDravPage;
class CDravPageView;

// The printer's paper, printable area and resolution, in its device pixels.
PrinterGeometry GeometryOf(const QPrinter& printer);
// Device capabilities of a sheet at the geometry's resolution: the metric
// mapping gives exactly dpi / 2540 pixels per 0.01 mm.
platform::DeviceCaps SheetCaps(const PrinterGeometry& g);

// What every sheet of a job or a preview shares.
struct SheetJob {
    PrinterGeometry geometry;
    PrintSheetInfo info;
    PrintMargins margins; // fit mode only
};
// The layout of the drawing's page size on the printer's paper.
SheetJob MakeSheetJob(const PrinterGeometry& g, const PrintSession& session, bool color, Size32 pageSize);

// The drawing area of a sheet in the geometry's pixels, relative to the
// paper's top-left corner (fit-mode insets applied).
struct SheetArea {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};
SheetArea DrawingAreaOf(const SheetJob& job);

// Paints one sheet (1-based) of a page with a painter whose device pixel
// (0, 0) is the paper's top-left corner; nothing beyond the drawing area.
void PaintSheet(QPainter& painter, CDravPageView& view, const CDravPage& page, const SheetJob& job, std::int32_t sheet);

// The whole paper of one sheet as a white picture at the geometry's pixels.
QImage SheetPicture(CDravPageView& view, const CDravPage& page, const SheetJob& job, std::int32_t sheet);

// A print job: for each page in order, the sheets of the printer's range
// (its from/to pages and page order) within the layout. The printer writes
// from the paper's corner while the job runs. An empty result when it
// printed, else what went wrong.
std::string PrintPages(QPrinter& printer, CDravPageView& view, const std::vector<const CDravPage*>& pages,
                       const PrintSession& session, bool color, Size32 pageSize);

} // namespace schematic
