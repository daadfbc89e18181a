/*
 * Shows a document's graph as it will print, and prints it or copies it to the clipboard from the
 * same dialog. The page is drawn on request from the current layout, margins and view, so a
 * changed setting only needs updatePreview to appear. Fit mode, page set-up and offered picture
 * types live in the application object and outlast the dialog, while the cursor choice and working
 * margins belong to the dialog itself.
 */
#include "viewer/app/ui/print_preview.h"

#include "platform/message_service.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/ui/graph_printing.h"
#include "viewer/app/ui/trova_app.h"
#include "viewer/dialogs/ui/plot_dialogs.h"
#include "viewer/document/graph_doc.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace trova {

namespace {

// The fit modes in the order of their radio buttons' ids (1156 + mode).
constexpr const char* kFitTexts[3] = {"&Fit to Page", "Fit to Page (Maintain &Aspect Ratio)", "Size on Monitor"};

} // namespace

CTrovaPrintPreview::CTrovaPrintPreview(CTrovaApp& app, graphdoc::CTrovaDoc& document, QSize view_size, QWidget* parent)
    : QDialog(parent), app_(app), document_(document), view_size_(view_size),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(QStringLiteral("Print Preview"));
    printer_->setFullPage(false);
    ApplyPageSetup(app.page_setup, *printer_);
    // The dialog works on its own copy of the margins; OnSetup writes them back to the application
    // when its dialog is accepted.
    margins = app.page_setup.margins;
    printer_->setDocName(QString::fromStdString(document.Title()).left(31));
    auto* layout = new QVBoxLayout(this);
    // The bar is built before preview_ exists. That works because its handlers use preview_ only
    // once a control is operated.
    BuildBar(layout);
    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        // The painter is local, so it finishes with the printer before the handler returns.
        QPainter painter(printer);
        DrawGraphPage(painter, *printer, document_, this->GetPrintLayout(), margins, app_.FirstView(document_));
    });
    layout->addWidget(preview_, 1);
    resize(900, 700);
}

CTrovaPrintPreview::~CTrovaPrintPreview() = default;

void CTrovaPrintPreview::BuildBar(QVBoxLayout* layout)
{
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto button = [this, bar](const char* text, auto handler) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        connect(b, &QPushButton::clicked, this, handler);
        bar->addWidget(b);
        return b;
    };
    button("&Print", [this] { OnPrint(); });
    button("&Setup", [this] { OnSetup(); });
    // The Shift key is read at the moment of the click; holding it brings up the choice of picture
    // types.
    button("&Copy to Clipboard",
           [this] { CopyToClipboard((QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0); });
    auto* group = new QButtonGroup(this);
    // The buttons' order on the bar differs from the mode numbers, so texts and ids are indexed by
    // mode, not by position. Id 1158 gives back mode 2 when 1156 is taken off.
    for (int mode : {FitToPageKeepAspect, FitToPage, SizeOnMonitor}) {
        fit_buttons_[mode] = new QRadioButton(QString::fromLatin1(kFitTexts[mode]), this);
        group->addButton(fit_buttons_[mode], 1156 + mode);
        bar->addWidget(fit_buttons_[mode]);
    }
    // fit_mode is used as an index, so it must be one of the three modes, and all the buttons must
    // exist by now.
    fit_buttons_[app_.fit_mode]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { SetFitMode(id - 1156); });
    cursors_box_ = new QCheckBox(QStringLiteral("Include Cursors"), this);
    connect(cursors_box_, &QCheckBox::toggled, this, [this](bool on) { SetIncludeCursors(on); });
    bar->addWidget(cursors_box_);
    button("Zoom &In", [this] { preview_->zoomIn(); });
    button("Zoom &Out", [this] { preview_->zoomOut(); });
    button("&Help", [this] { app_.WinHelp(3013, kHelpContext); });
    button("&Done", [this] { accept(); });
}

PrintLayout CTrovaPrintPreview::GetPrintLayout() const
{
    return {app_.fit_mode, include_cursors, view_size_.width(), view_size_.height()};
}

void CTrovaPrintPreview::SetFitMode(int mode)
{
    // Choosing the current mode again returns without a redraw, and a number outside the three
    // modes is ignored.
    if (mode < FitToPage || mode > SizeOnMonitor || mode == app_.fit_mode)
        return;
    app_.fit_mode = mode;
    fit_buttons_[mode]->setChecked(true);
    preview_->updatePreview();
}

void CTrovaPrintPreview::SetIncludeCursors(bool on)
{
    include_cursors = on;
    // setChecked emits toggled, which calls this function again. The second call finds the box
    // already in agreement and goes no deeper.
    if (cursors_box_->isChecked() != on)
        cursors_box_->setChecked(on);
    preview_->updatePreview();
}

bool CTrovaPrintPreview::OnPrint()
{
    QPrintDialog dialog(printer_.get(), this);
    // False means either cancelled or failed; only a failure shows a message.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!PrintGraph(*printer_, document_, GetPrintLayout(), margins, app_.FirstView(document_))) {
        platform::messages().show("Failed to start the print job.", kAppTitle,
                                  platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    return true;
}

// Page set-up: what is chosen here is kept for the previews that follow, as
// Print Setup's choice is.
void CTrovaPrintPreview::OnSetup()
{
    // Edited as a copy, so cancelling leaves the application's set-up and this dialog's margins
    // unchanged.
    PageSetup setup = app_.page_setup;
    setup.margins = margins;
    if (!RunPageSetupDialog(*printer_, setup, this))
        return;
    margins = setup.margins;
    app_.page_setup = setup;
    preview_->updatePreview();
}

void CTrovaPrintPreview::CopyToClipboard(bool ask)
{
    bool svg = app_.offer_svg, png = app_.offer_png;
    // Cursors are drawn in the SVG drawing only.
    if (include_cursors) {
        png = false;
        svg = true;
    }
    if (ask) {
        // Only what the user changes is stored. If SVG is on merely because cursors are included,
        // accepting the dialog as it stands leaves offer_svg as it was.
        const bool svg_before = svg, png_before = png;
        const auto chosen = viewerdlg::RunPictureTypesDialog(this, viewerdlg::PictureTypes{svg, png});
        if (!chosen)
            return;
        svg = chosen->svg;
        png = chosen->png;
        if (svg != svg_before)
            app_.offer_svg = svg;
        if (png != png_before)
            app_.offer_png = png;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    const QSizeF page = printer_->pageLayout().fullRectPoints().size();
    // Page sizes are in points, 72 to the inch: 595 points at 96 dpi become 793 pixels, with the
    // fraction dropped.
    platform::Rect32 rect{0, 0, static_cast<int>(page.width() * dpi / 72), static_cast<int>(page.height() * dpi / 72)};
    // Margins are in thousandths of an inch: 500 at 96 dpi takes off 48 pixels.
    rect.left += MulDiv(margins.left, dpi, 1000);
    rect.top += MulDiv(margins.top, dpi, 1000);
    rect.right -= MulDiv(margins.right, dpi, 1000);
    rect.bottom -= MulDiv(margins.bottom, dpi, 1000);
    rect = viewerdlg::FitPrintRect(app_.fit_mode, view_size_.width(), view_size_.height(), rect, view_size_.width(),
                                   view_size_.height());
    try {
        // If making the picture throws, setMimeData is not reached and the clipboard keeps its
        // contents. Otherwise the clipboard takes ownership of the data.
        QApplication::clipboard()->setMimeData(
            GraphPictureData(document_, QSize(rect.right - rect.left, rect.bottom - rect.top), svg, png));
    } catch (const std::exception&) {
        platform::messages().show("Copy to clipboard failed.", kAppTitle, platform::mb::Ok);
    }
}

} // namespace trova
