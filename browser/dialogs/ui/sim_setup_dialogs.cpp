/*
 * Builds and runs three modal set-up dialogs, Std., Monte and Optimizer, over set-up objects that
 * hold the values. Each constructor loads a set-up and fills the controls from it; accept() reads
 * the controls back through platform::DataExchange and commits only when the values read pass
 * their checks, so a refused value keeps the dialog open. The Optimizer shows a few rows of a
 * longer list, so a scroll reads the edits into the set-up before the rows move and rewrites them
 * from it afterwards. The Run functions take the modal loop as an argument and turn its end code
 * into the caller's result.
 */
#include "browser/dialogs/ui/sim_setup_dialogs.h"

#include "browser/dialogs/ui/prompt_dialogs.h"
#include "browser/parts/spice_value_controls.h"
#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/automation.h"
#include "platform/data_exchange.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

// Control ids, by which the exchange and the id lookup find a control, so they have to differ
// within one dialog. The two check box ids are shared by all three dialogs.
constexpr int kParamCheck = 1106;
constexpr int kIncludeCheck = 1107;
constexpr int kTimeLimitEdit = 1282;
constexpr int kToleranceButton = 1345;
constexpr int kDistributionList = 1623;
constexpr int kSeedEdit = 1624;
constexpr int kLotsEdit = 1189;
constexpr int kCasesEdit = 1190;
constexpr int kPartList = 1415;
constexpr int kRowScroll = 1398;
constexpr int kEditPartButton = 1414;
constexpr int kDeleteButton = 1404;
// The controls of the four optimizer rows, top to bottom.
constexpr int kRefDesEdits[] = {1383, 1388, 1393, 1399};
// Index r means the same visible row in each of these arrays. The loops run to
// kOptimizerVisibleRows, so every array needs at least that many entries.
constexpr int kParameterEdits[] = {1384, 1389, 1394, 1400};
constexpr int kAvailableEdits[] = {1405, 1406, 1407, 1408};
constexpr int kMinEdits[] = {1385, 1390, 1395, 1401};
constexpr int kMaxEdits[] = {1386, 1391, 1396, 1402};
constexpr int kMeanEdits[] = {1387, 1392, 1397, 1403};

QLineEdit* IntegerEdit(int id, int value)
{
    return NamedControl(new QLineEdit(QString::number(value)), id);
}

} // namespace

// The boxes have no parent yet; they get one when the returned row joins a dialog's layout.
QHBoxLayout* FlagRow(QCheckBox* param, QCheckBox* include)
{
    auto* row = new QHBoxLayout;
    row->addWidget(param);
    row->addWidget(include);
    row->addStretch();
    return row;
}

// The headings take grid row 0, so the caller's data rows have to start at row 1.
void AddColumnHeadings(QGridLayout& grid, std::initializer_list<const char*> headings)
{
    int column = 0;
    for (const char* heading : headings)
        grid.addWidget(new QLabel(QString::fromLatin1(heading)), 0, column++);
}

// Qt emits actionTriggered after moving the slider position but before changing the bar's value.
// The handler is therefore given sliderPosition(), which is the new place of a dragged thumb,
// where value() would still be the old one.
void ConnectRowScroll(QScrollBar& scroll, std::function<void(ScrollAction, int thumb)> onScroll)
{
    QObject::connect(&scroll, &QScrollBar::actionTriggered, &scroll,
                     [&scroll, onScroll = std::move(onScroll)](int action) {
                         onScroll(ScrollActionFor(action), scroll.sliderPosition());
                     });
}

void ShowRowScroll(QScrollBar& scroll, int rowCount, int topRow)
{
    // Moving the bar from code must not look like a change by the user to whoever listens to it.
    const QSignalBlocker quiet(&scroll);
    // The range goes first because setValue clamps to it: with an old range of 0 to 0, a top row
    // of 3 set first would end up as 0.
    scroll.setRange(0, MaxTopRow(rowCount));
    scroll.setValue(topRow);
}

// The entries are captured by reference and used at each later choice, so they must live as long
// as the list's connection; selectPart is copied. An entry's index must equal its index in the
// combo box.
void OpenPartList(QComboBox& list, const std::vector<OptimizerPartEntry>& entries, int initial,
                  const std::function<void(int partIndex)>& selectPart)
{
    const auto show = [&entries, selectPart](int entry) {
        // An entry that gives a negative part index selects nothing, and an empty selectPart is
        // allowed.
        if (const int part = PartIndexOfEntry(entries, entry); part >= 0 && selectPart)
            selectPart(part);
    };
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so the
    // initial part is selected by a direct call. A negative initial leaves the list as it is and
    // selects no part.
    if (initial >= 0) {
        list.setCurrentIndex(initial);
        show(initial);
    }
    QObject::connect(&list, &QComboBox::activated, &list, show);
}

QCheckBox* SetupCheck(const char* text, int id, bool checked)
{
    auto* box = NamedControl(new QCheckBox(QString::fromLatin1(text)), id);
    box->setChecked(checked);
    return box;
}

QLineEdit* RowEdit(int id, bool readOnly)
{
    auto* edit = NamedControl(new QLineEdit, id);
    edit->setReadOnly(readOnly);
    return edit;
}

// Actions without a row movement of their own, such as SliderNoAction, become Other.
ScrollAction ScrollActionFor(int sliderAction)
{
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepAdd: return ScrollAction::LineDown;
    case QAbstractSlider::SliderSingleStepSub: return ScrollAction::LineUp;
    case QAbstractSlider::SliderPageStepAdd: return ScrollAction::PageDown;
    case QAbstractSlider::SliderPageStepSub: return ScrollAction::PageUp;
    case QAbstractSlider::SliderToMinimum: return ScrollAction::Top;
    case QAbstractSlider::SliderToMaximum: return ScrollAction::Bottom;
    case QAbstractSlider::SliderMove: return ScrollAction::Thumb;
    default: return ScrollAction::Other;
    }
}

// Moves one integer between an edit and value, in the direction dx gives. When saving, value
// changes only if the text reads as a number in range; otherwise the user is told, the edit goes
// back to the unchanged value, and dx.fail() ends the exchange with the DataExchangeFailure that
// the callers catch.
void DDX_SetupInteger(platform::DataExchange& dx, int controlId, int& value, SetupIntegerRange range)
{
    QWidget* control = dx.prepareEditControl(controlId);
    if (!control)
        return;
    if (dx.saveAndValidate()) {
        if (const std::optional<int> read = ReadSetupInteger(platform::controlText(control), range)) {
            value = *read;
            return;
        }
        // The message comes before the text is put back, so the refused text is still in the edit
        // while the user reads about it.
        platform::messages().show(SetupRangeMessage(range), dx.caption(), platform::mb::Ok);
        platform::setControlText(control, std::to_string(value));
        dx.fail();
    }
    platform::setControlText(control, std::to_string(value));
}

// ---- Std. -------------------------------------------------------------------

CStdDlg::CStdDlg(SpiceDoc& doc, int timeLimit, QWidget* parent)
    : QDialog(parent), doc_(doc), setup_(LoadStdSetup(doc, timeLimit)),
      timeLimitEdit_(IntegerEdit(kTimeLimitEdit, timeLimit)), param_(SetupCheck("Param", kParamCheck, setup_.param)),
      include_(SetupCheck("Include", kIncludeCheck, setup_.include))
{
    // The check boxes are initialized from setup_, so the class has to declare setup_ ahead of
    // them.
    setWindowTitle(QStringLiteral("Std."));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Simulation time limit in Sec."), timeLimitEdit_);
    form->addRow(QString(), new QLabel(QStringLiteral("Set to 0 to disable")));
    // The tolerance definitions open from the part sheets; the button is
    // kept, out of sight, for callers that look it up by id.
    auto* tolerance = NamedControl(new QPushButton(QStringLiteral("Tolerance...")), kToleranceButton);
    tolerance->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FlagRow(param_, include_));
    // Hidden, the button takes no room, but the layout still makes it a child of the dialog, which
    // deletes it.
    layout->addWidget(tolerance);
    layout->addWidget(korvalen::OkCancelButtons(*this));
    // A value outside the range is reported while it is typed; an empty
    // edit waits for OK, so that a value can be typed anew.
    connect(timeLimitEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typing emits textEdited but setText does not, so putting the old number back starts no
        // second check. Each accepted keystroke is stored: after 5 and then 50 are accepted, a
        // further digit that leaves the range brings back 50, not the number the dialog opened
        // with.
        if (!text.trimmed().isEmpty())
            Exchange();
    });
}

// Reads the time limit into setup_ and returns false when it was refused; the user has then
// already seen the message, so callers add none.
bool CStdDlg::Exchange()
{
    platform::DataExchange dx(this, true);
    dx.addControl(kTimeLimitEdit, timeLimitEdit_);
    try {
        DDX_SetupInteger(dx, kTimeLimitEdit, setup_.timeLimit, kTimeLimitRange);
    } catch (const platform::DataExchangeFailure&) {
        return false;
    }
    return true;
}

void CStdDlg::accept()
{
    // Nothing is committed until the time limit has passed, so a refusal leaves both the document
    // and the open dialog in place.
    if (!Exchange())
        return;
    setup_.param = param_->isChecked();
    setup_.include = include_->isChecked();
    CommitStdSetup(doc_, setup_);
    QDialog::accept();
}

// ---- Monte ------------------------------------------------------------------

CMonteDlg::CMonteDlg(SpiceDoc& doc, QWidget* parent)
    : QDialog(parent), doc_(doc), setup_(LoadMonteSetup(doc)),
      distribution_(NamedControl(new QComboBox, kDistributionList)),
      param_(SetupCheck("Param", kParamCheck, setup_.param)),
      include_(SetupCheck("Include", kIncludeCheck, setup_.include))
{
    setWindowTitle(QStringLiteral("Monte"));
    for (const char* name : kDistributionNames)
        distribution_->addItem(QString::fromLatin1(name));
    // The enum value serves as the list index here and the index is cast back in accept(), so
    // kDistributionNames must keep the order of MonteDistribution.
    distribution_->setCurrentIndex(static_cast<int>(setup_.distribution));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Distribution:"), distribution_);
    form->addRow(QStringLiteral("Seed Value:"), IntegerEdit(kSeedEdit, setup_.seed));
    form->addRow(QStringLiteral("Lots"), IntegerEdit(kLotsEdit, setup_.lots));
    form->addRow(QStringLiteral("Cases"), IntegerEdit(kCasesEdit, setup_.cases));
    auto* layout = new QVBoxLayout(this);
    // Joining the dialog's layout makes the three number edits its children. No member keeps them;
    // accept() looks them up by id.
    layout->addLayout(form);
    layout->addLayout(FlagRow(param_, include_));
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

void CMonteDlg::accept()
{
    platform::DataExchange dx(this, true);
    for (int id : {kSeedEdit, kLotsEdit, kCasesEdit})
        dx.addControl(id, korvalen::FindControl<QLineEdit>(*this, id));
    // The values go into a copy, so a failure part way leaves setup_ whole: with a good seed and
    // refused lots, the new seed is dropped with the copy and stays only in its edit.
    MonteSetup read = setup_;
    try {
        DDX_SetupInteger(dx, kSeedEdit, read.seed, kSeedRange);
        DDX_SetupInteger(dx, kLotsEdit, read.lots, kLotsRange);
        DDX_SetupInteger(dx, kCasesEdit, read.cases, kCasesRange);
    } catch (const platform::DataExchangeFailure&) {
        return;
    }
    // With no current item the index is -1, which becomes 0, the first distribution.
    read.distribution = static_cast<MonteDistribution>(std::max(distribution_->currentIndex(), 0));
    read.param = param_->isChecked();
    read.include = include_->isChecked();
    setup_ = read;
    CommitMonteSetup(doc_, setup_);
    QDialog::accept();
}

// ---- Optimizer --------------------------------------------------------------

COptimizerDlg::COptimizerDlg(SpiceDoc& doc, OptimizerSetupMemory& memory, std::function<void(int)> selectPart,
                             QWidget* parent)
    : QDialog(parent), doc_(doc), memory_(memory), setup_(doc, memory), parts_(OptimizerPartList(doc)),
      selectPart_(std::move(selectPart)), partList_(NamedControl(new QComboBox, kPartList)),
      scroll_(NamedControl(new QScrollBar(Qt::Vertical), kRowScroll)),
      param_(SetupCheck("Param", kParamCheck, setup_.param)),
      include_(SetupCheck("Include", kIncludeCheck, setup_.include))
{
    setWindowTitle(QStringLiteral("Optimizer"));
    // Items are added in the order of parts_, so a combo index is also an index into parts_;
    // OpenPartList and OnEditPart depend on that.
    for (const OptimizerPartEntry& entry : parts_)
        partList_->addItem(platform::toQString(entry.text), entry.partIndex);

    auto* grid = new QGridLayout;
    AddColumnHeadings(*grid, {"Ref Des", "Parameter", "Min", "Max", "Mean", "Available"});
    for (int r = 0; r < kOptimizerVisibleRows; ++r) {
        DisplayRow& row = rows_[static_cast<std::size_t>(r)];
        row = {RowEdit(kRefDesEdits[r], true), RowEdit(kParameterEdits[r], true), RowEdit(kAvailableEdits[r], true),
               RowEdit(kMinEdits[r], false),   RowEdit(kMaxEdits[r], false),      RowEdit(kMeanEdits[r], true)};
        // The cells follow the headings from left to right, with Available last, although
        // DisplayRow holds it third.
        QLineEdit* cells[] = {row.refDes, row.parameter, row.min, row.max, row.mean, row.available};
        for (int c = 0; c < 6; ++c)
            grid->addWidget(cells[c], r + 1, c);
        for (QLineEdit* edit : {row.min, row.max})
            connect(edit, &QLineEdit::editingFinished, this, [this] {
                // Runs on Enter or when the edit loses focus. The means are updated only if all
                // shown ranges could be read, but the rows are rewritten either way, so the edits
                // end up showing what the set-up holds.
                if (ReadShownRanges())
                    setup_.UpdateShownMeans();
                ShowRows();
            });
    }
    grid->addWidget(scroll_, 1, 6, kOptimizerVisibleRows, 1);
    ConnectRowScroll(*scroll_, [this](ScrollAction action, int thumb) { OnScroll(action, thumb); });

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("RefDes:"), partList_);
    auto* editPart = NamedControl(new QPushButton(QStringLiteral("Edit Part")), kEditPartButton);
    auto* remove = NamedControl(new QPushButton(QStringLiteral("Delete")), kDeleteButton);
    connect(editPart, &QPushButton::clicked, this, [this] { OnEditPart(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    auto* buttons = korvalen::OkCancelButtons(*this);
    // Action-role buttons neither accept nor reject the dialog, so Delete leaves it open and
    // OnEditPart picks its own end code.
    buttons->addButton(editPart, QDialogButtonBox::ActionRole);
    buttons->addButton(remove, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addLayout(FlagRow(param_, include_));
    layout->addWidget(buttons);

    // Comes after the list is filled, since an index cannot be set in an empty one. It may already
    // call selectPart_, before the dialog is shown.
    OpenPartList(*partList_, parts_, setup_.InitialEntry(parts_), selectPart_);
    ShowRows();
}

// Stores the visible Min and Max edits in the set-up and returns false at the first refusal. Rows
// above the refused one are kept and those below stay unread: if the second row's Max fails, the
// first row and the second row's new Min are stored, while the third and fourth are not looked at.
bool COptimizerDlg::ReadShownRanges()
{
    platform::DataExchange dx(this, true);
    for (int r = 0; r < kOptimizerVisibleRows; ++r) {
        dx.addControl(kMinEdits[r], rows_[static_cast<std::size_t>(r)].min);
        dx.addControl(kMaxEdits[r], rows_[static_cast<std::size_t>(r)].max);
    }
    bool allRead = true;
    for (int r = 0; r < kOptimizerVisibleRows; ++r) {
        OptimizerRowView view = setup_.View(r);
        // With fewer rows than the window has lines, the spare edits belong to no row and must not
        // be stored.
        if (!view.present)
            continue;
        try {
            DDX_SpiceValue(dx, kMinEdits[r], view.min);
            DDX_SpiceValue(dx, kMaxEdits[r], view.max);
        } catch (const platform::DataExchangeFailure&) {
            allRead = false;
        }
        setup_.SetShownRange(r, view.min, view.max);
        if (!allRead)
            break;
    }
    return allRead;
}

// Overwrites the edits from the set-up, so typed text that ReadShownRanges has not stored is lost.
// Setting text emits no editingFinished, so this does not call itself through the edits.
void COptimizerDlg::ShowRows()
{
    for (int r = 0; r < kOptimizerVisibleRows; ++r) {
        const OptimizerRowView view = setup_.View(r);
        const DisplayRow& row = rows_[static_cast<std::size_t>(r)];
        row.refDes->setText(platform::toQString(view.refDes));
        row.parameter->setText(platform::toQString(view.parameter));
        row.available->setText(QString::fromLatin1(RowStateText(view.state)));
        SetWindowSpiceValue(row.min, view.min);
        SetWindowSpiceValue(row.max, view.max);
        SetWindowSpiceValue(row.mean, view.mean);
    }
    ShowRowScroll(*scroll_, static_cast<int>(setup_.rows().size()), setup_.topRow());
}

void COptimizerDlg::OnScroll(ScrollAction action, int thumb)
{
    // Must precede the scroll: the set-up finds a row by its place in the window, so afterwards
    // the same edits would be stored in other rows. A refused value does not stop the scroll.
    ReadShownRanges();
    setup_.Scroll(action, thumb);
    ShowRows();
    // The bar shows where the rows are, not where Qt's own step would go.
    scroll_->setSliderPosition(setup_.topRow());
}

void COptimizerDlg::OnDelete()
{
    // The chosen numbers index the full list from RowTexts(), not only the visible rows.
    std::vector<std::size_t> chosen;
    if (RunDeleteSelectionsDialog(setup_.RowTexts(), chosen, this) != 1)
        return;
    setup_.DeleteRows(chosen);
    ShowRows();
}

// Shared by OK and Edit Part. On false nothing was committed and the caller must leave the dialog
// open.
bool COptimizerDlg::CommitSetup()
{
    if (!ReadShownRanges())
        return false;
    setup_.include = include_->isChecked();
    setup_.param = param_->isChecked();
    setup_.Commit();
    return true;
}

void COptimizerDlg::accept()
{
    if (CommitSetup())
        QDialog::accept();
}

// Closes the dialog to edit the listed part, keeping the set-up as OK would. The part's name goes
// into memory_, which belongs to the caller and outlives the dialog, and the end code carries the
// chosen entry.
void COptimizerDlg::OnEditPart()
{
    const int entry = partList_->currentIndex();
    if (!CommitSetup())
        return;
    memory_.reselectName = platform::fromQString(partList_->currentText());
    done(EditPartResult(parts_, entry));
}

// ---- running them -----------------------------------------------------------

namespace {

// Qt's code for a rejected dialog is 0, and every code other than Accepted counts as Cancel.
int OkOrCancel(int code)
{
    return code == QDialog::Accepted ? platform::id::Ok : platform::id::Cancel;
}

} // namespace

int RunStdSetup(SpiceDoc& doc, const std::function<int(QDialog&)>& runModal)
{
    CStdDlg dialog(doc, doc.app().simulationTimeLimit);
    const int result = OkOrCancel(runModal(dialog));
    // Typing changes only the dialog's own copy of the limit, so Cancel leaves the application's
    // value alone.
    if (result == platform::id::Ok)
        doc.app().simulationTimeLimit = dialog.timeLimit();
    return result;
}

int RunMonteSetup(SpiceDoc& doc, const std::function<int(QDialog&)>& runModal)
{
    CMonteDlg dialog(doc);
    return OkOrCancel(runModal(dialog));
}

int RunOptimizerSetup(SpiceDoc& doc, OptimizerSetupMemory& memory, const std::function<int(QDialog&)>& runModal)
{
    COptimizerDlg dialog(doc, memory, [&doc](int partIndex) { SelectAndShowPart(doc, partIndex); });
    const int code = runModal(dialog);
    // Codes from kEditPartResultBase up name a part to edit and pass through unchanged; OkOrCancel
    // would turn them into Cancel.
    return code >= kEditPartResultBase ? code : OkOrCancel(code);
}

} // namespace browser
