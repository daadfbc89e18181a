// The page view's printing: the print command opens the preview of the
// view's page; the preview and the print job paint sheets through
// PaintPrintedSheet with the printing settings in force.
#include "schematic/view/ui/drav_page_view.h"

#include "platform/scoped_value.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/view/ui/print_preview.h"
#include "symbols/symbol_services.h"

#include <QPrinter>

namespace schematic {

namespace {
constexpr int kFilePrint = 57609;
} // namespace

bool CDravPageView::HandlesPrintCommand(int id)
{
    return id == kFilePrint;
}

CommandState CDravPageView::UpdatePrintCommand(int id) const
{
    // As Fit to Page: only a page with items on included layers prints.
    return {id == kFilePrint && ZoomCommandEnabled(kFitToPage), false};
}

PrintSession& CDravPageView::PrintSettings()
{
    return printSession ? printSession() : m_ownPrintSession;
}

QPrinter& CDravPageView::Printer()
{
    if (programPrinter)
        return programPrinter();
    if (!m_ownPrinter)
        m_ownPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return *m_ownPrinter;
}

void CDravPageView::OnFilePrintPreview()
{
    if (!GetPage() || !UpdatePrintCommand(kFilePrint).enabled)
        return;
    if (onPrintPreviewOpen)
        onPrintPreviewOpen(true);
    {
        CDravPrintPreview preview(*this, Printer(), window());
        if (runPreview)
            runPreview(preview);
        else
            preview.exec();
    }
    if (onPrintPreviewOpen)
        onPrintPreviewOpen(false);
}

void CDravPageView::PaintPrintedSheet(platform::DeviceContext& dc, const CDravPage& page,
                                      const SheetPlacement& placement, Size32 area, bool color)
{
    EditorPreferences& prefs = m_drawing.App().Preferences();
    // The items read these from the preferences, the symbols' shapes and
    // pins from the settings lent to the context.
    const platform::ScopedValue<bool> colour(prefs.printInColour, color);
    symbols::SymbolSettings settings;
    settings.minPrintLine = prefs.minPrintLine;
    settings.colorPrinting = color;
    settings.connectionDotSize = prefs.dotSize;
    const platform::DrawingSettings* lent = dc.drawingSettings();
    dc.setDrawingSettings(&settings);
    const Point32 o = placement.origin;
    PaintPageArea(dc, page, placement.zoom, o, {o.x, o.y, o.x + area.cx, o.y - area.cy});
    dc.setDrawingSettings(lent);
}

} // namespace schematic
