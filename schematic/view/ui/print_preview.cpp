/*
 * Shows the sheets of the view's page as they would print and runs the print, set-up and copy
 * commands from a row of buttons. Clicks arrive in OnCommand, which changes the state held in
 * m_rules. What affects the layout goes through Relayout, which rebuilds m_job from the printer
 * and then repaints; moving between sheets and zooming only repaint. Repaint draws the picture
 * with the same sheet painting as the print job and ends by bringing buttons and labels in line
 * with the state.
 */
#include "schematic/view/ui/print_preview.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/view/ui/drav_page_view.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace schematic {

namespace {

constexpr int kSheetGap = 16;
constexpr int kShadow = 3;
constexpr int kFrame = 2;

// PrintMargins holds thousandths of an inch, 0.0254 mm each: 1000 becomes 25.4 mm.
QMarginsF MarginsInMm(const PrintMargins& m)
{
    return {m.left * 0.0254, m.top * 0.0254, m.right * 0.0254, m.bottom * 0.0254};
}

PrintMargins MarginsFromMm(const QMarginsF& m)
{
    // Adding 0.5 before the cast rounds to the nearest unit, so 25.4 mm comes back as 1000 even if
    // the division gives slightly less.
    const auto thousandths = [](double mm) { return static_cast<std::int32_t>(mm / 0.0254 + 0.5); };
    return {thousandths(m.left()), thousandths(m.top()), thousandths(m.right()), thousandths(m.bottom())};
}

// Qt's page set-up: paper and orientation for the printer; its margin
// fields show the fit-mode margins, whose edit counts in fit mode only. The
// printer keeps its own margins (its unprintable strips).
bool QtPageSetup(QPrinter& printer, bool fit, PrintMargins& margins, QWidget* parent)
{
    // The printer's own margins are kept aside because the dialog can only show margins through
    // the printer. They go back whether the dialog is accepted or cancelled.
    const QMarginsF strips = printer.pageLayout().margins(QPageLayout::Millimeter);
    printer.setPageMargins(MarginsInMm(margins), QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Must read the edited margins before the strips are restored, or the strips would be taken
    // for the user's margins.
    if (ok && fit)
        margins = MarginsFromMm(printer.pageLayout().margins(QPageLayout::Millimeter));
    printer.setPageMargins(strips, QPageLayout::Millimeter);
    return ok;
}

bool QtPrintDialog(QPrinter& printer, std::int32_t sheets, QWidget* parent)
{
    // Zero for both ends means no range in Qt, so a range chosen for an earlier print does not
    // carry over.
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer, parent);
    // Keeps the range at 1 to 1 or more even for a count of zero.
    dialog.setMinMax(1, std::max(sheets, 1));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// The view must show a page that belongs to a drawing, since the initializers dereference both.
// The view and printer are the caller's own objects and have to outlive the dialog.
CDravPrintPreview::CDravPrintPreview(CDravPageView& view, QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_view(view), m_drawing(*view.GetPage()->GetDrawing()), m_printer(printer),
      m_rules(view.PrintSettings())
{
    setWindowTitle(QStringLiteral("Print Preview"));
    auto* layout = new QVBoxLayout(this);
    // Has to run before the row is filled: the at() lookups below throw for an id that has no
    // button yet.
    BuildToolBar();
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // This list sets the order on screen, independently of the order in which BuildToolBar creates
    // the buttons.
    for (const int id :
         {kPreviewPrint, kPreviewSetup, kPreviewFitToSheet, kPreviewPrintColor, kPreviewNextSheet, kPreviewPrevSheet,
          kPreviewTwoSheets, kPreviewZoomIn, kPreviewZoomOut, kPreviewHelp, kPreviewDone, kPreviewCopy})
        row->addWidget(m_controls.at(id));
    row->addWidget(m_sheetLabel);
    row->addWidget(m_pageLabel);
    row->addWidget(m_controls.at(kPreviewAllPages));
    row->addStretch();
    layout->addWidget(bar);
    m_scroll = new QScrollArea(this);
    m_pictureLabel = new QLabel(m_scroll);
    m_pictureLabel->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_pictureLabel);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(m_scroll, 1);
    // setChecked does not emit clicked, so OnPrintColor does not run here; the Relayout that
    // follows draws the first picture.
    static_cast<QCheckBox*>(m_controls.at(kPreviewPrintColor))->setChecked(m_rules.PrintColor());
    Relayout();
    resize(900, 700);
}

void CDravPrintPreview::BuildToolBar()
{
    AddButton(kPreviewPrint, "&Print");
    AddButton(kPreviewSetup, "&Setup");
    AddButton(kPreviewFitToSheet, "&Fit to Sheet");
    AddButton(kPreviewPrintColor, "Print Co&lor", true);
    AddButton(kPreviewNextSheet, "&Next Sheet");
    AddButton(kPreviewPrevSheet, "Pre&v Sheet");
    AddButton(kPreviewTwoSheets, "&Two Sheet");
    AddButton(kPreviewZoomIn, "Zoom &In");
    AddButton(kPreviewZoomOut, "Zoom &Out");
    AddButton(kPreviewHelp, "&Help");
    AddButton(kPreviewDone, "&Done");
    AddButton(kPreviewCopy, "&Copy to Clipboard");
    AddButton(kPreviewAllPages, "Print All Drawing Pages", true);
    m_sheetLabel = new QLabel(QStringLiteral("Sheet: 1"), this);
    m_pageLabel = new QLabel(QStringLiteral("Page 1 of 1 Drawing Pages"), this);
}

QAbstractButton* CDravPrintPreview::AddButton(int id, const char* text, bool check)
{
    QAbstractButton* button = nullptr;
    if (check)
        button = new QCheckBox(QString::fromLatin1(text), this);
    else
        button = new QPushButton(QString::fromLatin1(text), this);
    // The id doubles as the object name, so a control can also be found through Qt's child lookup.
    button->setObjectName(QString::number(id));
    // Push buttons in a QDialog are auto-default, and Enter would press one of them. Check boxes
    // lack this property, hence the cast.
    if (auto* push = qobject_cast<QPushButton*>(button))
        push->setAutoDefault(false);
    connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    m_controls[id] = button;
    return button;
}

// Gives null for an id without a button, unlike the at() lookups used inside the class.
QAbstractButton* CDravPrintPreview::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QLabel* CDravPrintPreview::Label(int id) const
{
    return id == kPreviewSheetLabel ? m_sheetLabel : id == kPreviewPageLabel ? m_pageLabel : nullptr;
}

void CDravPrintPreview::OnCommand(int id)
{
    // Cases that return either refresh the preview themselves or leave it unchanged. Those that
    // break changed only the sheet shown, the number of sheets side by side or the zoom, so a
    // repaint without a new layout is enough.
    switch (id) {
    case kPreviewPrint: OnPreviewPrint(); return;
    case kPreviewSetup: OnSetup(); return;
    case kPreviewFitToSheet: OnFitToSheet(); return;
    case kPreviewPrintColor: OnPrintColor(); return;
    case kPreviewAllPages: OnPrintAllPages(); return;
    case kPreviewCopy: OnCopyToClipboard(); return;
    case kPreviewHelp:
        if (m_view.showHelp)
            m_view.showHelp(kPrintPreviewHelpContext);
        return;
    case kPreviewDone: accept(); return;
    case kPreviewNextSheet: m_rules.NextSheet(SheetCount()); break;
    case kPreviewPrevSheet: m_rules.PrevSheet(); break;
    case kPreviewTwoSheets: m_rules.ToggleTwoSheets(); break;
    case kPreviewZoomIn: m_rules.ZoomIn(); break;
    case kPreviewZoomOut: m_rules.ZoomOut(); break;
    default: return;
    }
    Repaint();
}

void CDravPrintPreview::OnFitToSheet()
{
    m_rules.ToggleFitToSheet();
    Relayout();
}

void CDravPrintPreview::OnPrintColor()
{
    // The click has already flipped the check box, so its present state is the new choice. The
    // layout is made again because it takes the colour setting as input.
    m_rules.SetPrintColor(m_controls.at(kPreviewPrintColor)->isChecked());
    Relayout();
}

void CDravPrintPreview::OnPrintAllPages()
{
    // Needs no repaint, as the choice matters only when PagesToPrint gathers the pages.
    m_rules.SetPrintAllPages(m_controls.at(kPreviewAllPages)->isChecked());
}

void CDravPrintPreview::OnSetup()
{
    // The dialog edits a copy, so the session's margins stay as they were after a cancel or
    // outside fit mode.
    PrintMargins margins = m_rules.Margins();
    const bool fit = m_rules.FitToSheet();
    const bool ok = runPageSetup ? runPageSetup(m_printer, fit, margins) : QtPageSetup(m_printer, fit, margins, this);
    if (!ok)
        return;
    if (fit)
        m_rules.Session().margins = margins;
    // Needed outside fit mode too, because the paper or its orientation may have changed on the
    // printer.
    Relayout();
}

void CDravPrintPreview::OnCopyToClipboard()
{
    if (!m_view.copyPageToClipboard)
        return;
    const bool shift = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    m_view.copyPageToClipboard(m_view, shift, m_rules.PrintColor());
}

// The shown page comes first and the others follow in the drawing's order: with page 2 of three
// shown, the result is 2, 1, 3. Comparing pointers keeps the shown page from being listed twice.
std::vector<const CDravPage*> CDravPrintPreview::PagesToPrint() const
{
    const CDravPage* shown = m_view.GetPage();
    std::vector<const CDravPage*> pages{shown};
    if (m_rules.PrintAllPages())
        for (const std::unique_ptr<CDravPage>& page : m_drawing.Pages())
            if (page.get() != shown)
                pages.push_back(page.get());
    return pages;
}

void CDravPrintPreview::OnPreviewPrint()
{
    // A runPrintDialog handler, when set, takes the place of Qt's dialog; either one leaves the
    // chosen range on the printer, where PrintPages reads it.
    const bool ok =
        runPrintDialog ? runPrintDialog(m_printer, SheetCount()) : QtPrintDialog(m_printer, SheetCount(), this);
    if (!ok)
        return;
    const std::string problem = PrintPages(m_printer, m_view, PagesToPrint(), m_rules.Session(), m_rules.PrintColor(),
                                           {m_drawing.m_pageWidth, m_drawing.m_pageHeight});
    if (!problem.empty())
        platform::messages().show(problem, "Dravmont Error", platform::mb::IconError);
}

int CDravPrintPreview::PreviewDpi() const
{
    // The zoom state picks the resolution, so paper 8.5 inches wide takes about 340, 680 or 1360
    // pixels. The clamp keeps the index inside the table.
    constexpr int kDpi[PrintPreviewRules::kZoomStates] = {40, 80, 160};
    return kDpi[std::clamp(m_rules.ZoomState(), 0, PrintPreviewRules::kZoomStates - 1)];
}

void CDravPrintPreview::Relayout()
{
    m_job = MakeSheetJob(GeometryOf(m_printer), m_rules.Session(), m_rules.PrintColor(),
                         {m_drawing.m_pageWidth, m_drawing.m_pageHeight});
    // The rules learn the new sheet count before painting, because Repaint takes its sheet numbers
    // from them.
    m_rules.KeepWithin(SheetCount());
    Repaint();
}

// Each displayed sheet as a white page with a frame and a shadow, the page
// painted on it as it prints.
void CDravPrintPreview::Repaint()
{
    // Only the geometry is scaled to the preview's resolution. The sheet layout stays the one made
    // for the printer, so zooming does not change how the page divides into sheets.
    const SheetJob job{ScaledGeometry(m_job.geometry, PreviewDpi()), m_job.info, m_job.margins};
    const int shown = m_rules.SheetsShown(SheetCount());
    const int w = job.geometry.physicalWidth, h = job.geometry.physicalHeight;
    const int step = w + kSheetGap;
    // One gap comes before the first sheet and one after each. Two sheets 340 wide give 16 + 2 *
    // 356 = 728 pixels, the second starting at 372 and ending 16 short of the edge.
    m_picture = QImage(kSheetGap + shown * step, h + 2 * kSheetGap, QImage::Format_RGB32);
    m_picture.fill(palette().color(QPalette::Dark));
    QPainter painter(&m_picture);
    const CDravPage* page = m_view.GetPage();
    for (int i = 0; i < shown; ++i) {
        const QRect sheet(kSheetGap + i * step, kSheetGap, w, h);
        // Drawn before the sheet, which then covers all of it but a strip along the right and
        // bottom.
        painter.fillRect(sheet.translated(kShadow, kShadow), palette().color(QPalette::Shadow));
        if (page)
            painter.drawImage(sheet.topLeft(), SheetPicture(m_view, *page, job, m_rules.CurrentSheet() + i));
        else
            painter.fillRect(sheet, Qt::white);
        painter.setPen(QPen(palette().color(QPalette::WindowText), kFrame));
        painter.drawRect(sheet.adjusted(-1, -1, 0, 0));
    }
    // Painting has to end before the image is turned into a pixmap.
    painter.end();
    // Painting the sheets shares the nodes' printed marks with a real print. Clearing them lets
    // the next repaint or print job draw the node names again.
    m_drawing.Nodes().ClearPrinted();
    m_pictureLabel->setPixmap(QPixmap::fromImage(m_picture));
    UpdateControls();
}

void CDravPrintPreview::UpdateControls()
{
    const std::int32_t sheets = SheetCount();
    m_controls.at(kPreviewFitToSheet)->setText(QString::fromStdString(m_rules.FitButtonText()));
    const ControlText two = m_rules.TwoSheetButton(sheets);
    m_controls.at(kPreviewTwoSheets)->setText(QString::fromStdString(two.text));
    m_controls.at(kPreviewTwoSheets)->setEnabled(two.enabled);
    m_controls.at(kPreviewNextSheet)->setEnabled(m_rules.CanGoNext(sheets));
    m_controls.at(kPreviewPrevSheet)->setEnabled(m_rules.CanGoPrev());
    m_controls.at(kPreviewZoomIn)->setEnabled(m_rules.CanZoomIn());
    m_controls.at(kPreviewZoomOut)->setEnabled(m_rules.CanZoomOut());
    // Copying and help are handlers supplied by the view; without one, its button is greyed.
    m_controls.at(kPreviewCopy)->setEnabled(static_cast<bool>(m_view.copyPageToClipboard));
    m_controls.at(kPreviewHelp)->setEnabled(static_cast<bool>(m_view.showHelp));
    m_sheetLabel->setText(QString::fromStdString(m_rules.SheetLabel(sheets)));
    const CDravPage* page = m_view.GetPage();
    const PrintPreviewRules::PageLabel label =
        PrintPreviewRules::PageLabelFor(page != nullptr, page ? page->m_number : 1, m_drawing.GetPageCount());
    m_pageLabel->setText(QString::fromStdString(label.label.text));
    m_pageLabel->setEnabled(label.label.enabled);
    m_controls.at(kPreviewAllPages)->setEnabled(label.allPagesEnabled);
}

} // namespace schematic
