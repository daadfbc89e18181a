// Printing a graph page and making its pictures: the page's drawing area
// after the margins, the graph's rectangle by the fit mode, and the SVG and
// PNG pictures that Copy to Clipboard offers.
#pragma once

#include "viewer/app/print_layout.h"

#include <QPageLayout>
#include <QSize>
#include <QString>

class QMimeData;
class QPainter;
class QPrinter;
class QWidget;

namespace graphdoc {
class CTrovaDoc;
}
namespace viewerdlg {
class CGraphView;
}

namespace trova {

// The page set-up that Print Setup keeps for the previews that follow: the
// printer, its paper and orientation, and the graph's margins (thousandths
// of an inch; the printer's own margins stay at its borders, as the graph's
// layout applies them).
struct PageSetup {
    QString printer_name; // empty: the printer's default
    QPageLayout layout;   // invalid: the printer's own
    Margins margins;
};

// Gives the printer the set-up's printer and page.
void ApplyPageSetup(const PageSetup& setup, QPrinter& printer);

// The page set-up dialog on the printer, showing the set-up's margins; on OK
// the set-up takes the printer, page and margins chosen. False when cancelled.
bool RunPageSetupDialog(QPrinter& printer, PageSetup& setup, QWidget* parent);

// The printer's page as the margin rule sees it.
PrinterPage PrinterPageOf(const QPrinter& printer);

// Draws the document on the painter, active on the printer (or a preview
// of it), for one page. With a view, the view draws the page (its cursors
// as the layout asks); without one the document draws itself.
void DrawGraphPage(QPainter& painter, QPrinter& printer, graphdoc::CTrovaDoc& document, const PrintLayout& layout,
                   const Margins& margins, viewerdlg::CGraphView* view = nullptr);

// Prints one page; false (with no page) when the printer cannot start.
bool PrintGraph(QPrinter& printer, graphdoc::CTrovaDoc& document, const PrintLayout& layout, const Margins& margins,
                viewerdlg::CGraphView* view = nullptr);

// The clipboard data of the graph at the picture size: "image/svg+xml" and
// "image/png".
QMimeData* GraphPictureData(graphdoc::CTrovaDoc& document, const QSize& size, bool svg, bool png);

} // namespace trova
