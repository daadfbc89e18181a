/*
 * Lets the PWL points be edited both as text and in the plot, with the page model between the two.
 * Typing and axis changes are read into the model and repaint the view; edits in the view change
 * the model and are written back to the controls. WriteControls is the one way from model to
 * controls, and it keeps its own changes from being taken for the user's. Points are normalized
 * after a finished line and when the box loses the focus, not on each keystroke.
 */
#include "browser/generators/ui/pwl_page_widget.h"

#include "browser/generators/ui/point_editor_view.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QVBoxLayout>

namespace browser::generators {

namespace {

// The points box shows line feeds; the page's text ends its lines with CR LF.
QString ShownPoints(const std::string& points)
{
    QString shown = platform::toQString(points);
    shown.remove(QLatin1Char('\r'));
    return shown;
}

// Existing carriage returns are removed first, so that a CR LF in the input does not become CR CR
// LF. "0 1", LF, "1 5" is stored with CR LF between the lines.
std::string StoredPoints(const QString& shown)
{
    QString text = shown;
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return platform::fromQString(text);
}

QSpinBox* PwlDivisionsSpin(QWidget* parent, int id)
{
    auto* spin = korvalen::NamedControl(new QSpinBox(parent), id);
    spin->setRange(kMinDivisions, kMaxDivisions);
    return spin;
}

} // namespace

PwlPageWidget::PwlPageWidget(PwlPage& model, HelpFunction help)
    : GeneratorPageBase(kPwlTemplate, kPwlHelpTopic, std::move(help)), model_(model),
      view_(korvalen::NamedControl(new PointEditorView(model, this), 1606)),
      yMax_(korvalen::NamedControl(new QLineEdit(this), 1602)),
      yMin_(korvalen::NamedControl(new QLineEdit(this), 1603)),
      tMax_(korvalen::NamedControl(new QLineEdit(this), 1604)), yDivisions_(PwlDivisionsSpin(this, 1037)),
      tDivisions_(PwlDivisionsSpin(this, 1605)), points_(korvalen::NamedControl(new QPlainTextEdit(this), 1028)),
      repeat_(korvalen::NamedControl(new QCheckBox("Repeat", this), 1459))
{
    auto* axes = new QFormLayout;
    axes->addRow("y max", yMax_);
    axes->addRow("y min", yMin_);
    axes->addRow("y-axis divisions", yDivisions_);
    axes->addRow("t max", tMax_);
    axes->addRow("t-axis divisions", tDivisions_);
    auto* pointsColumn = new QGridLayout;
    pointsColumn->addWidget(new QLabel("time", this), 0, 0);
    pointsColumn->addWidget(new QLabel("value", this), 0, 1);
    pointsColumn->addWidget(points_, 1, 0, 1, 2);
    pointsColumn->addWidget(repeat_, 2, 0, 1, 2);
    points_->setMinimumWidth(160);
    auto* top = new QHBoxLayout;
    top->addWidget(view_, 1);
    top->addLayout(axes);
    top->addLayout(pointsColumn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ButtonRow(2, 1035, 1607));

    // The editor has already changed the model, so the controls only need rewriting; reading them
    // here would bring the old points back.
    view_->pointsChanged = [this] {
        WriteControls();
        update();
    };
    connect(points_, &QPlainTextEdit::textChanged, this, [this] { OnPointsTextChanged(); });
    for (QSpinBox* spin : {yDivisions_, tDivisions_})
        connect(spin, &QSpinBox::valueChanged, this, [this] { ReadAndRepaint(); });
    // The spin boxes need no filter, because their valueChanged is handled at once.
    for (QWidget* watched : {static_cast<QWidget*>(points_), static_cast<QWidget*>(yMax_), static_cast<QWidget*>(yMin_),
                             static_cast<QWidget*>(tMax_)})
        watched->installEventFilter(this);
}

// The scaling works on the model and may change the axes, hence the second write. The histories
// are cleared last, so Undo cannot go back behind the state first shown.
void PwlPageWidget::InitializeFields()
{
    WriteControls();
    model_.ScaleOnFirstShowing();
    WriteControls();
    view_->editor().ClearHistories();
}

// On saving, the model takes the values before the axes are checked. A false result therefore
// means that the user was told about bad axes, not that the model stayed as it was.
bool PwlPageWidget::ExchangeData(bool save)
{
    if (!save) {
        WriteControls();
        return true;
    }
    model_.axes.yMax = platform::fromQString(yMax_->text());
    model_.axes.yMin = platform::fromQString(yMin_->text());
    model_.axes.tMax = platform::fromQString(tMax_->text());
    model_.axes.yDivisions = yDivisions_->value();
    model_.axes.tDivisions = tDivisions_->value();
    model_.points = StoredPoints(points_->toPlainText());
    model_.repeat = repeat_->isChecked();
    const AxesProblem problem = CheckAxes(model_.axes);
    if (problem.message.empty())
        return true;
    ShowAxesProblem(problem);
    return false;
}

void PwlPageWidget::ShowAxesProblem(const AxesProblem& problem)
{
    platform::messages().show(problem.message, "Data Error", platform::mb::Ok);
    // A problem in any field other than t max sends the user to y min.
    QLineEdit* editor = problem.field == AxesProblem::Field::TMax ? tMax_ : yMin_;
    editor->setFocus();
    editor->selectAll();
}

// Blocks the spin boxes' signals because their handler does not look at writing_; otherwise the
// first setValue would read the half-written controls back into the model. The points box and the
// focus handling are held off by writing_ itself.
void PwlPageWidget::WriteControls()
{
    writing_ = true;
    const QSignalBlocker quietY(yDivisions_);
    const QSignalBlocker quietT(tDivisions_);
    yMax_->setText(platform::toQString(model_.axes.yMax));
    yMin_->setText(platform::toQString(model_.axes.yMin));
    tMax_->setText(platform::toQString(model_.axes.tMax));
    yDivisions_->setValue(model_.axes.yDivisions);
    tDivisions_->setValue(model_.axes.tDivisions);
    const QString shown = ShownPoints(model_.points);
    // An unchanged text is left alone, as setPlainText would reset the caret and the box's undo
    // history. If the caret was at 12 and the new text has 9 characters, it goes to 9.
    if (points_->toPlainText() != shown) {
        // The caret stays where it was, as far as the new text reaches.
        const int caret = points_->textCursor().position();
        points_->setPlainText(shown);
        QTextCursor cursor = points_->textCursor();
        cursor.setPosition(std::min(caret, static_cast<int>(shown.size())));
        points_->setTextCursor(cursor);
    }
    repeat_->setChecked(model_.repeat);
    writing_ = false;
    view_->update();
}

// Follows each edit of the points box: reads the controls, lets the model rescale its axes and
// redraws the curve. With bad axes it stops after the message.
void PwlPageWidget::OnPointsTextChanged()
{
    if (writing_)
        return;
    // Taken before ExchangeData overwrites the points, since the scaling is given the length from
    // before the edit.
    const std::size_t before = model_.points.size();
    if (!ExchangeData(true))
        return;
    if (model_.AutoScaleAxes(false, before))
        WriteControls();
    const QString text = points_->toPlainText();
    // Only a line feed at the very end with the caret behind it counts as a finished line; edits
    // in the middle wait until the box loses the focus.
    if (points_->textCursor().position() == text.size() && text.endsWith(QLatin1Char('\n'))) {
        // The box is rewritten once the edit that ended the line is over:
        // rewriting it from inside the edit would lose the caret.
        const int length = static_cast<int>(text.size());
        QMetaObject::invokeMethod(
            this, [this, length] { NormalizeTypedLine(length); }, Qt::QueuedConnection);
    }
    view_->update();
}

// Runs from the event queue. The caret returns to the end of the text as typed, or to the end of
// the normalized text if that is shorter.
void PwlPageWidget::NormalizeTypedLine(int caret)
{
    NormalizeAndRepaint();
    QTextCursor cursor = points_->textCursor();
    cursor.setPosition(std::min(caret, static_cast<int>(points_->toPlainText().size())));
    points_->setTextCursor(cursor);
    points_->ensureCursorVisible();
}

// With bad axes the text stays as typed, so nothing is rewritten under the user while the problem
// is open.
void PwlPageWidget::NormalizeAndRepaint()
{
    if (!ExchangeData(true))
        return;
    model_.NormalizePoints();
    WriteControls();
    view_->repaint();
}

void PwlPageWidget::ReadAndRepaint()
{
    if (ExchangeData(true))
        view_->update();
}

// Leaving the points box normalizes its text, while leaving an axis editor just reads and checks
// the values. Focus changes during WriteControls are ignored.
bool PwlPageWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !writing_) {
        if (watched == points_)
            NormalizeAndRepaint();
        else
            ReadAndRepaint();
    }
    return GeneratorPageBase::eventFilter(watched, event);
}

// Ends the sheet only when the axes are good and the model finds no bad line. A negative result
// ends it with Cancel's code, zero with the page's template number, and a positive one is the
// number of the line to correct.
void PwlPageWidget::OkClicked()
{
    if (!ExchangeData(true))
        return;
    const int result = model_.BuildOutputText();
    if (result < 0) {
        EndSheet(2);
    } else if (result == 0) {
        EndSheet(kPwlTemplate);
    } else {
        platform::messages().show(BadTimeMessage(result), "Error", platform::mb::Ok | platform::mb::IconError);
        // The box is brought in line with the model first, so that the line number is looked up in
        // the same text.
        WriteControls();
        SelectBadLine(result);
    }
}

void PwlPageWidget::SelectBadLine(int line)
{
    const QTextBlock block = points_->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    const int tab = static_cast<int>(block.text().indexOf(QLatin1Char('\t')));
    // Selects the time, which is the part before the tab: in a block at 20 holding "2m", tab, "5",
    // it is 20 to 22. Without a tab the whole line is selected; length() counts the block's
    // separator too, hence the minus 1.
    cursor.setPosition(block.position() + (tab < 0 ? block.length() - 1 : tab), QTextCursor::KeepAnchor);
    points_->setFocus();
    points_->setTextCursor(cursor);
    points_->ensureCursorVisible();
}

void PwlPageWidget::DeleteClicked()
{
    // The model outlives the sheet, so it is reset here, or the deleted points would be there at
    // the next opening.
    model_.Reset();
    EndSheet(1035);
}

} // namespace browser::generators
