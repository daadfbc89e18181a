/*
 * Turns a printer's page layout into pixel geometry and paints sheets of a drawing page through a
 * device context with metric mapping. The geometry and the sheet layout travel together in a
 * SheetJob, from which DrawingAreaOf derives the clipped area that PaintSheet fills. SheetPicture
 * and PrintPages both go through PaintSheet, so a preview and the paper get the same drawing.
 * PrintPages clears the printed marks of the nodes after each page, while SheetPicture leaves that
 * to its caller.
 */
#include "schematic/view/ui/print_job.h"

#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/view/ui/drav_page_view.h"
#include "schematic/view/view_geometry.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace schematic {

PrinterGeometry GeometryOf(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const int dpi = printer.resolution();
    const QRect paper = layout.fullRectPixels(dpi);
    // The margins, not the paint rectangle: the job paints from the paper's
    // corner (full-page mode), where the paint rectangle is the whole paper.
    const QMargins margins = layout.marginsPixels(dpi);
    PrinterGeometry g;
    g.physicalWidth = paper.width();
    g.physicalHeight = paper.height();
    // At least one pixel remains even when the margins use up the paper. With 5100 pixels of paper
    // and margins of 100 on both sides, 4900 are printable.
    g.printableWidth = std::max(paper.width() - margins.left() - margins.right(), 1);
    g.printableHeight = std::max(paper.height() - margins.top() - margins.bottom(), 1);
    g.offsetX = margins.left();
    g.offsetY = margins.top();
    g.dpiX = g.dpiY = dpi;
    return g;
}

platform::DeviceCaps SheetCaps(const PrinterGeometry& g)
{
    platform::DeviceCaps caps;
    // Ten inches in pixels over 254 mm: the metric mapping is exact.
    caps.horzRes = 10 * g.dpiX;
    caps.vertRes = 10 * g.dpiY;
    // 254 mm is 25400 units of 0.01 mm. At 600 dpi these span 6000 pixels, so 2540 units, one
    // inch, come to exactly 600 pixels.
    caps.horzSize = 254;
    caps.vertSize = 254;
    caps.logPixelsX = g.dpiX;
    caps.logPixelsY = g.dpiY;
    caps.technology = platform::DT_RASPRINTER;
    caps.physicalWidth = g.physicalWidth;
    caps.physicalHeight = g.physicalHeight;
    caps.physicalOffsetX = g.offsetX;
    caps.physicalOffsetY = g.offsetY;
    return caps;
}

SheetJob MakeSheetJob(const PrinterGeometry& g, const PrintSession& session, bool color, Size32 pageSize)
{
    return {g, LayoutSheets(session.fitToSheet, color, g, pageSize), session.margins};
}

SheetArea DrawingAreaOf(const SheetJob& job)
{
    const PrinterGeometry& g = job.geometry;
    // Insets count in fit mode only; otherwise the whole printable area is used. With an offset of
    // 150, a printable width of 4800 and insets of 100 left and 50 right, the area starts at 250
    // and is 4650 wide.
    const SheetInsets in = job.info.fit ? FitModeInsets(job.margins, g) : SheetInsets{};
    return {g.offsetX + in.left, g.offsetY + in.top, std::max(g.printableWidth - in.left - in.right, 1),
            std::max(g.printableHeight - in.top - in.bottom, 1)};
}

void PaintSheet(QPainter& painter, CDravPageView& view, const CDravPage& page, const SheetJob& job, std::int32_t sheet)
{
    const SheetArea a = DrawingAreaOf(job);
    const Size32 area{PixelsToHundredthsMm(a.width, job.geometry.dpiX),
                      PixelsToHundredthsMm(a.height, job.geometry.dpiY)};
    const SheetPlacement placement = PlaceSheet(job.info, sheet, area, NormalizedRect(page.GetItemsExtent(false)));
    // The save and restore pair keeps this sheet's clip from limiting the next sheet drawn with
    // the same painter.
    painter.save();
    painter.setClipRect(QRect(a.left, a.top, a.width, a.height));
    {
        // The inner block ends the device context's life before the painter is restored.
        platform::PainterDC dc(painter, SheetCaps(job.geometry), {true, false});
        dc.setMapMode(platform::MM_HIMETRIC);
        // The viewport origin is in pixels, so logical (0, 0) lands on the area's top-left corner.
        // With y up in this mapping, the sheet lies at negative y.
        dc.setViewportOrg(a.left, a.top);
        view.PaintPrintedSheet(dc, page, placement, area, job.info.color != 0);
    }
    painter.restore();
}

QImage SheetPicture(CDravPageView& view, const CDravPage& page, const SheetJob& job, std::int32_t sheet)
{
    // A QImage with a zero side is null and cannot be painted on, hence the minimum of one pixel.
    QImage picture(std::max(job.geometry.physicalWidth, 1), std::max(job.geometry.physicalHeight, 1),
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    PaintSheet(painter, view, page, job, sheet);
    return picture;
}

std::string PrintPages(QPrinter& printer, CDravPageView& view, const std::vector<const CDravPage*>& pages,
                       const PrintSession& session, bool color, Size32 pageSize)
{
    const SheetJob job = MakeSheetJob(GeometryOf(printer), session, color, pageSize);
    const bool wasFullPage = printer.fullPage();
    // Puts pixel (0, 0) at the paper's corner, which PaintSheet relies on. The former setting is
    // put back on both ways out.
    printer.setFullPage(true);
    // The range counts sheets of the layout, not drawing pages, so it applies to each page anew: 2
    // to 3 with two pages gives sheets 2 and 3 of the first, then 2 and 3 of the second.
    const std::vector<std::int32_t> sheets = SheetsToPrint(printer.fromPage(), printer.toPage(), job.info.SheetCount(),
                                                           printer.pageOrder() == QPrinter::LastPageFirst);
    QPainter painter;
    if (!painter.begin(&printer)) {
        printer.setFullPage(wasFullPage);
        return "Failed to access printer " +
               (printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()).toStdString();
    }
    bool first = true;
    bool failed = false;
    for (const CDravPage* page : pages) {
        for (const std::int32_t sheet : sheets) {
            // Beginning the painter already opened the first sheet, so a new one is asked for only
            // between sheets; otherwise the job would start with a blank one.
            if (!first && !printer.newPage()) {
                failed = true;
                // Leaves only the sheet loop, so the marks of this page are still cleared before
                // the job stops.
                break;
            }
            first = false;
            PaintSheet(painter, view, *page, job, sheet);
        }
        // Node names print once per page: the marks go after its sheets.
        if (CDravDrawing* drawing = page->GetDrawing())
            drawing->Nodes().ClearPrinted();
        if (failed)
            break;
    }
    painter.end();
    printer.setFullPage(wasFullPage);
    return failed ? "The printer stopped the job." : "";
}

} // namespace schematic
