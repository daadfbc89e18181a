// Printing a graph page and making its pictures: the page's drawing area
// after the margins, the graph's rectangle by the fit mode, and the SVG and
// PNG pictures that Copy to Clipboard offers.
#pragma once

#include "viewer/app/print_layout.h"

#include <QSize>

class QMimeData;
class QPainter;
class QPrinter;

namespace graphdoc {
class CTrovaDoc;
}
namespace viewerdlg {
class CGraphView;
}

namespace trova {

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
