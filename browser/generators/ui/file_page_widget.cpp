/*
 * Keeps the File page's controls, its plot and the page model in step while the user names a
 * points file. Data goes both ways through ExchangeData: true copies the path and division counts
 * into the model, false rewrites the controls from it. The points and extents come only from the
 * model's file reading, which is started on opening, by Browse, or when the path editor loses the
 * focus. The plot holds no data of its own and paints straight from the model, so the model must
 * outlive the widget. Each button handler brings the model up to date before it ends the sheet
 * with its code.
 */
#include "browser/generators/ui/file_page_widget.h"

#include "browser/generators/plot_frame.h"
#include "browser/generators/ui/point_editor_view.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace browser::generators {

namespace {

// The plot of the page's points: the first point at the left edge, the
// others at their times.
class FilePlot : public QWidget {
public:
    FilePlot(const FilePage& page, QWidget* parent) : QWidget(parent), page_(page) { setMinimumSize(330, 220); }

protected:
    // Builds a new frame on each paint, so a resize, a new division count or freshly read extents
    // need nothing more than an update of the widget. Without points just the grid is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        const PlotFrame frame(width(), height(), page_.axes.tDivisions, page_.axes.yDivisions, page_.largestTime,
                              page_.smallestValue, page_.largestValue);
        PaintPlotGrid(painter, frame, 1);
        if (page_.values.empty())
            return;
        QPolygon curve;
        // The first point's time is not used: with times 1, 2 and 5 the line starts at the left
        // edge at the first value's height and goes on to the columns of 2 and 5. The loop
        // therefore starts at index 1, and times must be at least as long as values.
        curve << QPoint(frame.rect().left, frame.ValueToY(page_.values.front()));
        for (std::size_t i = 1; i < page_.values.size(); ++i)
            curve << QPoint(frame.TimeToX(page_.times[i]), frame.ValueToY(page_.values[i]));
        painter.setPen(QPen(Qt::black, 3));
        painter.drawPolyline(curve);
    }

private:
    const FilePage& page_;
};

QLineEdit* ReadOnlyEdit(QWidget* parent, int id)
{
    auto* edit = korvalen::NamedControl(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    return edit;
}

// The spin box clamps to its range, so a count outside kMinDivisions to kMaxDivisions cannot come
// back from the control.
QSpinBox* DivisionsSpin(QWidget* parent, int id)
{
    auto* spin = korvalen::NamedControl(new QSpinBox(parent), id);
    spin->setRange(kMinDivisions, kMaxDivisions);
    return spin;
}

} // namespace

FilePageWidget::FilePageWidget(FilePage& model, HelpFunction help)
    : GeneratorPageBase(kFileTemplate, kFileHelpTopic, std::move(help)), model_(model),
      plot_(korvalen::NamedControl(new FilePlot(model, this), 1606)),
      path_(korvalen::NamedControl(new QLineEdit(this), 1609)),
      browse_(korvalen::NamedControl(new QPushButton("Browse...", this), 1608)), yMax_(ReadOnlyEdit(this, 1602)),
      yMin_(ReadOnlyEdit(this, 1603)), tMax_(ReadOnlyEdit(this, 1604)), yDivisions_(DivisionsSpin(this, 1037)),
      tDivisions_(DivisionsSpin(this, 1605))
{
    auto* yAxis = new QGroupBox("Y Axis", this);
    auto* yForm = new QFormLayout(yAxis);
    yForm->addRow("y max", yMax_);
    yForm->addRow("y min", yMin_);
    yForm->addRow("divisions", yDivisions_);
    auto* tAxis = new QGroupBox("T Axis", this);
    auto* tForm = new QFormLayout(tAxis);
    tForm->addRow("t max", tMax_);
    tForm->addRow("divisions", tDivisions_);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel("PWL File Path Name:", this));
    side->addWidget(path_);
    side->addWidget(browse_, 0, Qt::AlignLeft);
    side->addWidget(yAxis);
    side->addWidget(tAxis);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(plot_, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The ids 2 and 1607 are looked up again in eventFilter, so a change here must be made there
    // too.
    layout->addLayout(ButtonRow(2, 1035, 1607));

    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    for (QSpinBox* spin : {yDivisions_, tDivisions_})
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            // The guard matters because setValue emits valueChanged while ExchangeData(false) is
            // still halfway. With 5 and 10 in the model and 4 and 4 in the boxes, setting the y
            // box to 5 would store the t box's old 4 over the model's 10 before it was shown.
            if (!writing_ && ExchangeData(true))
                plot_->update();
        });
    path_->installEventFilter(this);
    choosePath = [this] {
        return platform::fromQString(
            QFileDialog::getOpenFileName(this, QString(), QString(), "Text Files (*.TXT *.txt);;All Files(*)"));
    };
}

// The file is read here just when the model has a path but no points yet; points kept from an
// earlier showing are displayed as they are.
void FilePageWidget::InitializeFields()
{
    ExchangeData(false);
    if (model_.times.empty() && !model_.path.empty())
        LoadPointsFile();
}

// Saving leaves the extents alone, since their editors are read-only. Neither direction can fail,
// so the result is true in both.
bool FilePageWidget::ExchangeData(bool save)
{
    if (save) {
        model_.path = platform::fromQString(path_->text());
        model_.axes.tDivisions = tDivisions_->value();
        model_.axes.yDivisions = yDivisions_->value();
        return true;
    }
    writing_ = true;
    path_->setText(platform::toQString(model_.path));
    yMax_->setText(platform::toQString(model_.axes.yMax));
    yMin_->setText(platform::toQString(model_.axes.yMin));
    tMax_->setText(platform::toQString(model_.axes.tMax));
    yDivisions_->setValue(model_.axes.yDivisions);
    tDivisions_->setValue(model_.axes.tDivisions);
    writing_ = false;
    plot_->update();
    return true;
}

// On failure the path is focused and selected, ready to be typed over, and the controls are not
// rewritten. On success the new extents are shown before the plot is drawn.
bool FilePageWidget::LoadPointsFile()
{
    if (!model_.LoadPointsFile()) {
        path_->setFocus();
        path_->selectAll();
        return false;
    }
    ExchangeData(false);
    // Draws at once instead of queuing a paint, so the new curve is on screen before the warning
    // box can open.
    plot_->repaint();
    if (model_.TakeMultiValuedWarning())
        platform::messages().show(kMultiValuedWarning, "Warning", platform::mb::Ok | platform::mb::IconWarning);
    return true;
}

// Stores the path on a move to another control, and reads the file unless that control is Browse,
// Cancel or Help. For those three a failed read would pull the focus back to the path just as the
// user presses the button.
bool FilePageWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Focus leaving with the window (its closing, another window, a menu)
    // is no move to another control of the page.
    const auto movedWithinPage = [event] {
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    };
    if (watched == path_ && event->type() == QEvent::FocusOut && movedWithinPage()) {
        ExchangeData(true);
        // Qt has already recorded the widget that gains the focus when FocusOut is delivered, so
        // this is the destination, or null if there is none.
        const QWidget* next = QApplication::focusWidget();
        const bool leavesForButton = next && (next == browse_ || next == korvalen::FindControl(*this, 2) ||
                                              next == korvalen::FindControl(*this, 1607));
        if (!model_.path.empty() && !leavesForButton)
            LoadPointsFile();
    }
    // The event is passed on, so the path editor still handles its own loss of focus.
    return GeneratorPageBase::eventFilter(watched, event);
}

void FilePageWidget::Browse()
{
    const std::string chosen = choosePath ? choosePath() : std::string();
    if (chosen.empty())
        return;
    // The model gets the path first because the reading takes it from there; the controls then
    // show it even if the reading fails.
    model_.path = chosen;
    ExchangeData(false);
    LoadPointsFile();
}

void FilePageWidget::OkClicked()
{
    ExchangeData(true);
    EndSheet(kFileTemplate);
}

// The model changes first and the controls are rewritten from it, so that both agree when the
// sheet ends. Deleting keeps the same order.
void FilePageWidget::CancelClicked()
{
    model_.Cancel();
    ExchangeData(false);
    EndSheet(2);
}

void FilePageWidget::DeleteClicked()
{
    model_.Delete();
    ExchangeData(false);
    EndSheet(1035);
}

} // namespace browser::generators
