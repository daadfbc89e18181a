// CDravPrintPreview: the print preview of a page view. It shows the sheets
// of the view's page as they will print (fitted to one sheet, or tiled at
// full size over several), with a tool bar to print, change the printer and
// the margins, switch fit and tile, colour, step through the sheets, show
// one or two, zoom, copy the page, and print all pages of the drawing.
#pragma once

#include "schematic/view/print_preview_rules.h"
#include "schematic/view/ui/print_job.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <map>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPrinter;
class QScrollArea;

namespace schematic {

class CDravDrawing;
class CDravPage;
class CDravPageView;

class CDravPrintPreview : public QDialog {
public:
    CDravPrintPreview(CDravPageView& view, QPrinter& printer, QWidget* parent = nullptr);

    // The print dialog of "&Print" (false: cancelled); it may set the
    // printer's range. Unset: QPrintDialog with the sheets as its pages.
    std::function<bool(QPrinter& printer, std::int32_t sheets)> runPrintDialog;
    // The page set-up of "&Setup" on the printer: true on OK; the margins
    // are those of fit mode (editable there only). Unset: QPageSetupDialog.
    std::function<bool(QPrinter& printer, bool fit, PrintMargins& margins)> runPageSetup;

    PrintPreviewRules& Rules() { return m_rules; }
    // The sheets of the page at the printer's paper, and the picture shown.
    std::int32_t SheetCount() const { return m_job.info.SheetCount(); }
    const SheetJob& Job() const { return m_job; }
    const QImage& Picture() const { return m_picture; }
    // A tool bar control by its id (null for another id).
    QAbstractButton* Control(int id) const;
    QLabel* Label(int id) const;

    // The tool bar's commands.
    void OnPreviewPrint();
    void OnSetup();
    void OnFitToSheet();
    void OnPrintColor();
    void OnPrintAllPages();
    void OnCopyToClipboard();
    void OnCommand(int id);

private:
    void BuildToolBar();
    QAbstractButton* AddButton(int id, const char* text, bool check = false);
    // Lays the sheets out again and repaints.
    void Relayout();
    void Repaint();
    void UpdateControls();
    int PreviewDpi() const;
    std::vector<const CDravPage*> PagesToPrint() const;

    CDravPageView& m_view;
    CDravDrawing& m_drawing;
    QPrinter& m_printer;
    PrintPreviewRules m_rules;
    SheetJob m_job;
    QImage m_picture;
    std::map<int, QAbstractButton*> m_controls;
    QLabel* m_sheetLabel = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_pictureLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace schematic
