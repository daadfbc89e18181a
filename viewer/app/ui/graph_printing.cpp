/*
 * Carries page settings between the set-up dialog and a QPrinter, draws one graph page, and makes
 * clipboard pictures. Margins are held in thousandths of an inch and applied by the graph's own
 * layout, so the printer's page is kept without margins. PrintGraph opens a painter and calls
 * DrawGraphPage, which takes the drawing area from PrinterPageOf and the margins. Either the view
 * or the document then draws into that area.
 */
#include "viewer/app/ui/graph_printing.h"

#include "platform/device_context.h"
#include "viewer/app/graph_server.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/document/graph_doc.h"

#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>

namespace trova {

void ApplyPageSetup(const PageSetup& setup, QPrinter& printer)
{
    // The printer is chosen before the layout is set, so the layout goes to the printer that will
    // be used. An empty name or an invalid layout leaves the printer's own setting.
    if (!setup.printer_name.isEmpty())
        printer.setPrinterName(setup.printer_name);
    if (setup.layout.isValid())
        printer.setPageLayout(setup.layout);
}

bool RunPageSetupDialog(QPrinter& printer, PageSetup& setup, QWidget* parent)
{
    const Margins& shown = setup.margins;
    QPageLayout page = printer.pageLayout();
    // The unit is set first because setMargins reads its numbers in the layout's current unit. A
    // margin of 500 is shown as 0.5 inch.
    page.setUnits(QPageLayout::Inch);
    page.setMargins(QMarginsF(shown.left / 1000.0, shown.top / 1000.0, shown.right / 1000.0, shown.bottom / 1000.0));
    printer.setPageLayout(page);
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Inch);
    // Adding 0.5 rounds to the nearest thousandth, since the cast cuts off the fraction: 749.9
    // becomes 750. The margins are read here, before the printer's own are cleared below.
    setup.margins = {static_cast<int>(m.left() * 1000 + 0.5), static_cast<int>(m.top() * 1000 + 0.5),
                     static_cast<int>(m.right() * 1000 + 0.5), static_cast<int>(m.bottom() * 1000 + 0.5)};
    // The margins are the layout's to apply: the printer's own stay at its
    // borders.
    QPageLayout plain = printer.pageLayout();
    plain.setMargins(QMarginsF());
    printer.setPageLayout(plain);
    setup.layout = printer.pageLayout();
    // With an output format other than the native one, the name is stored empty, so ApplyPageSetup
    // will not select a printer by name.
    setup.printer_name = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    return true;
}

PrinterPage PrinterPageOf(const QPrinter& printer)
{
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    PrinterPage page;
    page.physical_width = static_cast<int>(paper.width());
    page.physical_height = static_cast<int>(paper.height());
    // The offset is the distance from the paper's edge to the printable area, in device pixels
    // like the sizes around it.
    page.offset_x = static_cast<int>(printable.left() - paper.left());
    page.offset_y = static_cast<int>(printable.top() - paper.top());
    page.printable_width = static_cast<int>(printable.width());
    page.printable_height = static_cast<int>(printable.height());
    page.dpi_x = printer.logicalDpiX();
    page.dpi_y = printer.logicalDpiY();
    return page;
}

void DrawGraphPage(QPainter& painter, QPrinter& printer, graphdoc::CTrovaDoc& document, const PrintLayout& layout,
                   const Margins& margins, viewerdlg::CGraphView* view)
{
    const PrinterPage page = PrinterPageOf(printer);
    const platform::Rect32 area = PageDrawingRect(page, margins);
    // The view scales the page itself, so it gets the plain area; the mapping below is for a
    // document that draws without a window.
    if (view) {
        view->PrintPage(painter, QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), layout);
        return;
    }
    const platform::DeviceCaps screen = platform::screenDeviceCaps();
    viewerdlg::PageMapping mapping;
    mapping.page = area;
    // The layout's view size stands in for the client size, and both resolutions are given so that
    // PrintDrawRect can relate screen pixels to printer pixels.
    mapping.client_width = layout.ViewWidth;
    mapping.client_height = layout.ViewHeight;
    mapping.printer_ppi = {page.dpi_x, page.dpi_y};
    mapping.screen_ppi = {screen.value(platform::LOGPIXELSX), screen.value(platform::LOGPIXELSY)};
    const platform::Rect32 target = viewerdlg::PrintDrawRect(layout, mapping, area);
    const platform::DeviceCaps caps = platform::DeviceCaps::fromDpi(page.printable_width, page.printable_height,
                                                                    page.dpi_x, page.dpi_y, platform::DT_RASPRINTER);
    platform::PainterDC dc(painter, caps, {true, false});
    document.Draw(dc, target, true);
}

bool PrintGraph(QPrinter& printer, graphdoc::CTrovaDoc& document, const PrintLayout& layout, const Margins& margins,
                viewerdlg::CGraphView* view)
{
    QPainter painter;
    // When the painter cannot start, nothing is drawn. Otherwise the result is that of end(), so a
    // failure on finishing is reported too.
    if (!painter.begin(&printer))
        return false;
    DrawGraphPage(painter, printer, document, layout, margins, view);
    return painter.end();
}

QMimeData* GraphPictureData(graphdoc::CTrovaDoc& document, const QSize& size, bool svg, bool png)
{
    auto* data = new QMimeData;
    // Sizes are raised to at least 1, so an empty size of 0 by 0 asks for a 1 by 1 picture. The
    // returned object has no parent and belongs to the caller.
    const int w = std::max(1, size.width()), h = std::max(1, size.height());
    if (svg) {
        const std::string bytes = GraphSvg(document, w, h);
        data->setData(QStringLiteral("image/svg+xml"), QByteArray(bytes.data(), static_cast<int>(bytes.size())));
    }
    if (png) {
        const std::string bytes = GraphPng(document, w, h);
        data->setData(QStringLiteral("image/png"), QByteArray(bytes.data(), static_cast<int>(bytes.size())));
    }
    return data;
}

} // namespace trova
