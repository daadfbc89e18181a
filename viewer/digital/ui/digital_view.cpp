/*
 * Draws a digital table as a scrolling listing and lets the user pick, copy, save and print its
 * rows. The view holds no row data: painting, hit tests and scroll ranges all read the
 * DigitalViewer and work in whole lines, with row r starting at (r + 1) line heights. Mouse, arrow
 * keys and the autoscroll timer end in PickRow, which updates the viewer, then the document's
 * views, then the listing. The frame hands its menu commands to the view as callbacks, so the Ctrl
 * keys and the menus run the same methods. Printing goes by the printer's own metrics and the
 * table's page division.
 */
#include "viewer/digital/ui/digital_view.h"

#include "platform/message_service.h"

#include "common/korvalen_file_dialog.h"
#include "viewer/document/graph_doc.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

namespace digital {

namespace {
constexpr int kAutoscrollMs = 100;
} // namespace

QFont CDigiView::ViewFont()
{
    // The style hint and fixed pitch steer Qt to another monospaced font where Courier New is
    // absent; the columns of the listing line up only in such a font.
    QFont font("Courier New", 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

CDigiView::CDigiView(DigitalViewer& viewer, graphdoc::CTrovaDoc& document, QWidget* parent)
    : QAbstractScrollArea(parent), viewer_(viewer), document_(document), font_(ViewFont())
{
    viewport()->setFont(font_);
    setFocusPolicy(Qt::StrongFocus);
    timer_.setInterval(kAutoscrollMs);
    connect(&timer_, &QTimer::timeout, this, &CDigiView::OnAutoscroll);
    ResetLayout();
}

void CDigiView::ResetLayout()
{
    const QFontMetrics metrics(font_);
    line_height_ = metrics.height() + metrics.leading();
    char_width_ = metrics.maxWidth();
    // Forgetting the centred row lets the next paint bring the highlight into sight again, even if
    // its last row has the same number as before.
    centred_row_ = -1;
    UpdateScrollSizes();
    viewport()->update();
}

void CDigiView::UpdateScrollSizes()
{
    const DigitalTable* table = viewer_.Table();
    // With 100 rows, a line height of 16 and a viewport of 400, this gives 104 lines, 1664 pixels
    // and a scroll maximum of 1264. Without a table both ranges collapse to 0.
    const int lines = table ? table->RowCount() + 4 : 0; // empty line, header, rows, two more
    const int width = table ? static_cast<int>(table->HeaderLine().size()) * char_width_ : 0;
    const int height = lines * line_height_;
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(line_height_);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

int CDigiView::RowAtY(int y) const
{
    if (line_height_ <= 0)
        return -1;
    const int absolute = y + verticalScrollBar()->value();
    return (absolute >= 0 ? absolute / line_height_ : -1) - 1;
}

std::pair<int, int> CDigiView::VisibleRows() const
{
    // The header and the empty line are cut off here. With no rows in sight first exceeds last, so
    // a loop over the pair does nothing.
    const int first = std::max(1, RowAtY(0));
    const int last = std::min(viewer_.RowCount(), RowAtY(viewport()->height()));
    return {first, last};
}

void CDigiView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font_);
    const DigitalTable* table = viewer_.Table();
    painter.fillRect(viewport()->rect(), palette().base());
    if (!table)
        return;
    const int ox = -horizontalScrollBar()->value();
    const int oy = -verticalScrollBar()->value();
    const int ascent = QFontMetrics(font_).ascent();
    painter.setPen(palette().text().color());
    if (oy + 2 * line_height_ >= 0)
        painter.drawText(ox, oy + line_height_ + ascent, QString::fromStdString(table->HeaderLine()));
    const auto highlight = viewer_.Highlight();
    const auto [first, last] = VisibleRows();
    for (int row = first; row <= last; ++row) {
        const int top = oy + (row + 1) * line_height_;
        const bool lit = highlight && highlight->Contains(row);
        if (lit)
            painter.fillRect(0, top, viewport()->width(), line_height_, palette().highlight());
        painter.setPen(lit ? palette().highlightedText().color() : palette().text().color());
        painter.drawText(ox, top + ascent, QString::fromStdString(table->RowLine(row)));
    }
    // Scrolling happens after the paint, through a zero timer, since moving the scroll bar asks
    // for another paint. The row is noted first so that repaints in between do not queue it again,
    // and it is captured by value because the member may change before the timer fires.
    if (highlight && highlight->last != centred_row_) {
        centred_row_ = highlight->last;
        QTimer::singleShot(0, this, [this, row = centred_row_] { CentreRow(row); });
    }
}

void CDigiView::CentreRow(int row)
{
    // The scroll position that puts the top of the row at half height: row 50 with line height 16
    // and a viewport of 400 gives 816 - 200 = 616. Rows near the top give a negative value, which
    // is raised to 0 below.
    const int y = (row + 1) * line_height_ - viewport()->height() / 2;
    const int top = verticalScrollBar()->value();
    if (y + line_height_ / 2 < top || (row + 2) * line_height_ > top + viewport()->height())
        verticalScrollBar()->setValue(std::max(0, y));
}

void CDigiView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollSizes();
}

void CDigiView::PickRow(int row, bool extend, bool reset)
{
    viewer_.SetSelection(row, extend, reset);
    viewer_.MoveCursorToRow(row);
    document_.RefreshViewsAndScaling();
    // The listing is repainted on its own account because RefreshViewsAndScaling returns without
    // doing anything while redrawing is locked.
    viewport()->update();
}

void CDigiView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const int row = RowAtY(event->position().toPoint().y());
    // A press on the row that is already current changes nothing, with or without Shift.
    if (document_.CurrentPlot() && row != viewer_.CurrentRow() && row <= viewer_.RowCount())
        PickRow(row, event->modifiers() & Qt::ShiftModifier, true);
}

void CDigiView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || viewer_.CurrentRow() < 0)
        return;
    // Qt keeps sending moves to the view while the button is held, so y can lie above or below the
    // viewport; that is what starts the autoscroll.
    const int y = event->position().toPoint().y();
    if (y < 0)
        StartAutoscroll(1);
    else if (y > viewport()->height())
        StartAutoscroll(2);
    else
        StopAutoscroll();
    const int row = RowAtY(y);
    // While the autoscroll runs, the timer picks the rows and the pointer does not, so the two
    // never compete over the current row.
    if (!autoscroll_ && document_.CurrentPlot() && row != viewer_.CurrentRow() && row > 0 && row <= viewer_.RowCount())
        PickRow(row, viewer_.AnchorRow() <= 0, false);
}

void CDigiView::mouseReleaseEvent(QMouseEvent* event)
{
    StopAutoscroll();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CDigiView::StartAutoscroll(int which)
{
    // Starting a running timer would begin its interval anew, and moves coming faster than every
    // 100 ms would keep the timeout from arriving.
    if (autoscroll_)
        return;
    autoscroll_ = which;
    timer_.start();
}

void CDigiView::StopAutoscroll()
{
    timer_.stop();
    autoscroll_ = 0;
}

void CDigiView::OnAutoscroll()
{
    QScrollBar* bar = verticalScrollBar();
    int row = viewer_.CurrentRow();
    const int before = row;
    // Each tick moves the bar and the row by one line together, so the picked row keeps its place
    // in the window. Once the bar is at its end the row stops too.
    if (autoscroll_ == 1 && bar->value() > 0) {
        bar->setValue(bar->value() - line_height_);
        if (row > 1)
            --row;
    } else if (autoscroll_ == 2 && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + line_height_);
        if (row < viewer_.RowCount())
            ++row;
    }
    if (row != before && document_.CurrentPlot())
        PickRow(row, false, false);
}

void CDigiView::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    QScrollBar* bar = verticalScrollBar();
    if (ctrl) {
        const std::pair<int, std::function<void()>*> commands[] = {
            {Qt::Key_A, &on_select_all}, {Qt::Key_C, &on_copy}, {Qt::Key_P, &on_print}, {Qt::Key_S, &on_save}};
        if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
            horizontalScrollBar()->setValue(0);
            bar->setValue(event->key() == Qt::Key_Home ? 0 : bar->maximum());
            return;
        }
        // An empty callback is passed over, and the key then goes to the base class like an
        // unknown one.
        for (const auto& [key, command] : commands)
            if (event->key() == key && *command) {
                (*command)();
                return;
            }
        return QAbstractScrollArea::keyPressEvent(event);
    }
    int row = viewer_.CurrentRow();
    if (event->key() == Qt::Key_Up && row > 1) {
        --row;
        bar->setValue(bar->value() - line_height_);
    } else if (event->key() == Qt::Key_Down && row >= 1 && row < viewer_.RowCount()) {
        ++row;
        bar->setValue(bar->value() + line_height_);
    } else {
        // Arrow keys at the first or last row, or with no current row, come here as well, so the
        // scroll area can still scroll by its single step.
        return QAbstractScrollArea::keyPressEvent(event);
    }
    PickRow(row, shift, true);
}

// ---- CDigiFrame

CDigiFrame::CDigiFrame(DigitalViewer& viewer, graphdoc::CTrovaDoc& document, const QString& title, QWidget* parent)
    : QMainWindow(parent), viewer_(viewer), document_(document), view_(new CDigiView(viewer, document, this))
{
    setWindowTitle(title + " Digital-Data Viewer");
    setCentralWidget(view_);
    QMenu* file = menuBar()->addMenu("&File");
    QAction* save = file->addAction("&Save as Text File", QKeySequence("Ctrl+S"), this, &CDigiFrame::OnSaveText);
    save->setStatusTip("Save digital view to text file.");
    file->addAction("&Print", QKeySequence("Ctrl+P"), this, &CDigiFrame::OnPrint)->setStatusTip("Print digital view.");
    QMenu* edit = menuBar()->addMenu("&Edit");
    QAction* copy = edit->addAction("&Copy Selection", QKeySequence("Ctrl+C"), this, &CDigiFrame::OnCopySelection);
    copy->setStatusTip("Copy selected lines to the clipboard.");
    // The state of Copy is worked out only when the menu opens, so changes of the selection need
    // not notify the frame.
    connect(edit, &QMenu::aboutToShow, this, [this, copy] { copy->setEnabled(!viewer_.SelectionText().empty()); });
    edit->addAction("Select &All", QKeySequence("Ctrl+A"), this, &CDigiFrame::OnSelectAll)
        ->setStatusTip("Select all lines in the digital viewer.");
    view_->on_select_all = [this] { OnSelectAll(); };
    view_->on_copy = [this] { OnCopySelection(); };
    view_->on_print = [this] { OnPrint(); };
    view_->on_save = [this] { OnSaveText(); };
}

void CDigiFrame::closeEvent(QCloseEvent* event)
{
    // Ignoring the event stops Qt from closing the window, so it has to be hidden explicitly.
    hide();
    event->ignore();
}

void CDigiFrame::OnSaveText()
{
    common::CKorvalenFileDlg dialog(false, "TXT", "Untitled.txt", "Text File (*.TXT)|*.TXT||", this, "Trova5");
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK)
        return;
    const ViewerMessage result = viewer_.SaveText(dialog.GetPathName());
    // The viewer reports failure only through its text. This string must match the viewer's
    // wording exactly, or a failed save is shown with the information icon.
    const bool failed = result.text == "Error writing to file.";
    platform::messages().show(result.text, result.caption,
                              platform::mb::Ok | (failed ? platform::mb::IconError : platform::mb::IconInformation));
}

void CDigiFrame::OnCopySelection()
{
    const std::string text = viewer_.SelectionText();
    if (text.empty()) {
        QApplication::beep();
        return;
    }
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void CDigiFrame::OnSelectAll()
{
    // Unlike PickRow this leaves the cursor where it is.
    viewer_.SelectAll();
    document_.RefreshViewsAndScaling();
    view_->viewport()->update();
}

void CDigiFrame::OnPrint()
{
    const DigitalTable* table = viewer_.Table();
    if (!table)
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    painter.setFont(CDigiView::ViewFont());
    // Measured against the printer, whose resolution differs from the screen's; screen metrics
    // would give the wrong line spacing.
    const QFontMetrics metrics(painter.font(), &printer);
    const int line = metrics.height() + metrics.leading();
    // Four lines are held back: title, gap and header take three of them. A page 60 lines high
    // thus asks for 56 rows. A zero line height gives 0 instead of a division by zero.
    const int lines_per_page =
        line > 0 ? printer.pageLayout().paintRectPixels(printer.resolution()).height() / line - 4 : 0;
    const QString date = QDateTime::currentDateTime().toString("d MMM yy, hh:mm AP");
    // Pages count from 1 and the loop ends when the table has no rows for the next one. The
    // printer starts on a fresh page, so newPage is called only from the second on.
    for (int page = 1; auto rows = table->PageRows(lines_per_page, page); ++page) {
        if (page > 1)
            printer.newPage();
        int y = metrics.ascent();
        painter.drawText(0, y,
                         QString::fromStdString(PrintTitleLine(windowTitle().toStdString(), date.toStdString(), page)));
        y += 2 * line;
        painter.drawText(0, y, QString::fromStdString(table->HeaderLine()));
        for (int row = rows->first; row <= rows->last; ++row)
            painter.drawText(0, y += line, QString::fromStdString(table->RowLine(row)));
    }
}

} // namespace digital
