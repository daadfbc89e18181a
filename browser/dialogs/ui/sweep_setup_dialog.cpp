/*
 * Shows the two sweep loops and a scrolling page of part rows, and moves what the user enters into
 * a SweepSetup that does the checking and storing. The constructor fills the controls from setup_;
 * afterwards Exchange copies the loops and check boxes back, while the rows are read-only and
 * redrawn by ShowRows. OK goes through Exchange, CheckForOk, a question if one is asked, and
 * Commit, in that order. Edit Part ignores a refusal and calls SaveForReopening instead.
 * RunSweepSetup turns the dialog's result into the codes the browser expects.
 */
#include "browser/dialogs/ui/sweep_setup_dialog.h"

#include "browser/dialogs/ui/sim_setup_dialogs.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

constexpr int kParamCheck = 1106;
constexpr int kIncludeCheck = 1107;
constexpr int kPartList = 1415;
constexpr int kRowScroll = 1398;
constexpr int kEditPartButton = 1422;
constexpr int kHelpButton = 57670;
constexpr int kOuterName = 1034;
constexpr int kOuterTexts[] = {1192, 1031, 1032}; // start, stop, step
constexpr int kInnerName = 1035;
constexpr int kInnerTexts[] = {1193, 1030, 1033};
// The controls of the four display rows, top to bottom.
constexpr int kRefDesEdits[] = {1383, 1388, 1393, 1399};
// Entry r of each of these arrays belongs to display row r. The constructor indexes all four with
// the same r, so each needs at least kSweepVisibleRows entries.
constexpr int kParameterEdits[] = {1384, 1389, 1394, 1400};
constexpr int kNameEdits[] = {1067, 1416, 1417, 1418};
constexpr int kStateEdits[] = {1068, 1419, 1420, 1421};

constexpr const char* kGuide = "Select a RefDes, and click Edit Part to define or modify a sweep parameter for any "
                               "part. Set any defined  parameter to \"No Sweep\" if it is not being used.";

void SayRefused(const std::string& text)
{
    platform::messages().show(text, kSweepErrorCaption, platform::mb::Ok | platform::mb::IconError);
}

// Takes the texts as typed, without reading them as numbers. A name box with nothing selected
// gives an empty name.
SweepLoopTexts ReadLoop(const QComboBox* name, const QLineEdit* start, const QLineEdit* stop, const QLineEdit* step)
{
    return {platform::fromQString(name->currentText()), platform::fromQString(start->text()),
            platform::fromQString(stop->text()), platform::fromQString(step->text())};
}

} // namespace

// setup_ is declared before the control pointers in the class and so is built first; the check
// boxes read setup_.param and setup_.include while they are created. Moving setup_ below them in
// the class would make them read an object that does not exist yet.
CSweepDlg::CSweepDlg(SpiceDoc& doc, SweepSetupMemory& memory, std::function<void(int)> selectPart, QWidget* parent)
    : QDialog(parent), setup_(doc, memory), parts_(OptimizerPartList(doc)), selectPart_(std::move(selectPart)),
      partList_(NamedControl(new QComboBox, kPartList)),
      scroll_(NamedControl(new QScrollBar(Qt::Vertical), kRowScroll)),
      param_(SetupCheck("Param", kParamCheck, setup_.param)),
      include_(SetupCheck("Include", kIncludeCheck, setup_.include)),
      helpButton_(NamedControl(new QPushButton(QStringLiteral("Help")), kHelpButton))
{
    setWindowTitle(QStringLiteral("Sweep"));
    for (const OptimizerPartEntry& entry : parts_)
        partList_->addItem(platform::toQString(entry.text), entry.partIndex);

    // The loops: a column each, rows Name, Start, Stop, Step.
    outer_ = {NamedControl(new QComboBox, kOuterName), NamedControl(new QLineEdit, kOuterTexts[0]),
              NamedControl(new QLineEdit, kOuterTexts[1]), NamedControl(new QLineEdit, kOuterTexts[2])};
    inner_ = {NamedControl(new QComboBox, kInnerName), NamedControl(new QLineEdit, kInnerTexts[0]),
              NamedControl(new QLineEdit, kInnerTexts[1]), NamedControl(new QLineEdit, kInnerTexts[2])};
    auto* loops = new QGridLayout;
    loops->addWidget(new QLabel(QStringLiteral("Outer")), 0, 1);
    loops->addWidget(new QLabel(QStringLiteral("Inner")), 0, 2);
    const char* loopRows[] = {"Name", "Start", "Stop", "Step"};
    for (int r = 0; r < 4; ++r)
        loops->addWidget(new QLabel(QString::fromLatin1(loopRows[r])), r + 1, 0);
    int column = 1;
    // Outer lands in column 1 and Inner in column 2, under their headings; column 0 holds the row
    // labels. Both boxes offer the same names, so one name can be picked twice, which is why each
    // choice goes through Exchange.
    for (const LoopControls* loop : {&outer_, &inner_}) {
        for (const std::string& name : setup_.loopNames())
            loop->name->addItem(platform::toQString(name));
        loops->addWidget(loop->name, 1, column);
        loops->addWidget(loop->start, 2, column);
        loops->addWidget(loop->stop, 3, column);
        loops->addWidget(loop->step, 4, column);
        // activated fires only for a choice by the user, so ShowLoops can set the box without
        // starting the check. The result is dropped on purpose: a refused pair is reported at once
        // but stays in the boxes, and accept checks it again.
        connect(loop->name, &QComboBox::activated, this, [this] { Exchange(); });
        ++column;
    }

    auto* grid = new QGridLayout;
    AddColumnHeadings(*grid, {"Ref Des", "Parameter", "Name", "Available"});
    for (int r = 0; r < kSweepVisibleRows; ++r) {
        DisplayRow& row = rows_[static_cast<std::size_t>(r)];
        row = {RowEdit(kRefDesEdits[r], true), RowEdit(kParameterEdits[r], true), RowEdit(kNameEdits[r], true),
               RowEdit(kStateEdits[r], true)};
        QLineEdit* cells[] = {row.refDes, row.parameter, row.name, row.state};
        for (int c = 0; c < 4; ++c)
            grid->addWidget(cells[c], r + 1, c);
    }
    grid->addWidget(scroll_, 1, 4, kSweepVisibleRows, 1);
    ConnectRowScroll(*scroll_, [this](ScrollAction action, int thumb) { OnScroll(action, thumb); });

    auto* top = new QHBoxLayout;
    auto* partForm = new QFormLayout;
    partForm->addRow(QStringLiteral("Ref Des:"), partList_);
    top->addLayout(partForm);
    top->addLayout(loops);
    auto* guide = new QLabel(QString::fromLatin1(kGuide));
    guide->setWordWrap(true);

    auto* editPart = NamedControl(new QPushButton(QStringLiteral("Edit Part")), kEditPartButton);
    connect(editPart, &QPushButton::clicked, this, [this] { OnEditPart(); });
    auto* buttons = korvalen::OkCancelButtons(*this);
    buttons->addButton(editPart, QDialogButtonBox::ActionRole);
    buttons->addButton(helpButton_, QDialogButtonBox::HelpRole);
    // The test is needed because calling an empty std::function throws.
    connect(helpButton_, &QPushButton::clicked, this, [this] {
        if (help_)
            help_();
    });
    helpButton_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(guide);
    layout->addLayout(grid);
    layout->addLayout(FlagRow(param_, include_));
    layout->addWidget(buttons);

    // Needs the filled part list, and must use selectPart_ because the parameter was moved from in
    // the initializer list. The drawing can therefore change while the window is still being
    // built.
    OpenPartList(*partList_, parts_, setup_.InitialEntry(parts_), selectPart_);
    ShowRows();
    ShowLoops();
}

// May be called more than once; an empty function hides the button again.
void CSweepDlg::SetHelp(std::function<void()> help)
{
    help_ = std::move(help);
    helpButton_->setVisible(static_cast<bool>(help_));
}

// Stores the values in setup_ before judging them, so a refused pair is held there too. accept
// depends on the return value to stop, OnEditPart on the stored values.
bool CSweepDlg::Exchange()
{
    setup_.outer = ReadLoop(outer_.name, outer_.start, outer_.stop, outer_.step);
    setup_.inner = ReadLoop(inner_.name, inner_.start, inner_.stop, inner_.step);
    setup_.param = param_->isChecked();
    setup_.include = include_->isChecked();
    const SweepVerdict verdict = CheckDistinctLoops(setup_.outer, setup_.inner);
    if (verdict.kind == SweepVerdictKind::Accept)
        return true;
    SayRefused(verdict.message);
    return false;
}

void CSweepDlg::ShowLoops()
{
    const auto show = [](const LoopControls& controls, const SweepLoopTexts& loop) {
        // findText gives -1 for a name that is not in the list, and index -1 leaves the box
        // without a selection. The next Exchange then reads an empty name, not the old one.
        controls.name->setCurrentIndex(controls.name->findText(platform::toQString(loop.name), Qt::MatchExactly));
        controls.start->setText(platform::toQString(loop.start));
        controls.stop->setText(platform::toQString(loop.stop));
        controls.step->setText(platform::toQString(loop.step));
    };
    show(outer_, setup_.outer);
    show(inner_, setup_.inner);
}

// Passes View the display row, 0 to kSweepVisibleRows - 1, not a position in the whole list. Every
// cell is written each time, so text from the previous scroll position cannot remain. The bar gets
// the full row count.
void CSweepDlg::ShowRows()
{
    for (int r = 0; r < kSweepVisibleRows; ++r) {
        const SweepRowView view = setup_.View(r);
        const DisplayRow& row = rows_[static_cast<std::size_t>(r)];
        row.refDes->setText(platform::toQString(view.refDes));
        row.parameter->setText(platform::toQString(view.parameter));
        row.name->setText(platform::toQString(view.name));
        row.state->setText(platform::toQString(view.state));
    }
    ShowRowScroll(*scroll_, static_cast<int>(setup_.rows().size()), setup_.topRow());
}

void CSweepDlg::OnScroll(ScrollAction action, int thumb)
{
    // The rows are redrawn only when Scroll reports a change, but the slider is set in both cases,
    // since Qt may have moved it although the rows stayed.
    if (setup_.Scroll(action, thumb))
        ShowRows();
    // The bar shows where the rows are, not where Qt's own step would go.
    scroll_->setSliderPosition(setup_.topRow());
}

// Each early return leaves the window open with the texts as typed. Commit must stay behind all
// the checks, and QDialog::accept behind Commit.
void CSweepDlg::accept()
{
    if (!Exchange())
        return;
    const SweepVerdict verdict = setup_.CheckForOk();
    if (verdict.kind == SweepVerdictKind::Refuse) {
        SayRefused(verdict.message);
        return;
    }
    // Any answer but OK returns to the window without committing.
    if (verdict.kind == SweepVerdictKind::Ask &&
        platform::messages().show(verdict.message, kSweepWarningCaption,
                                  platform::mb::OkCancel | platform::mb::IconInformation) != platform::id::Ok)
        return;
    setup_.Commit();
    QDialog::accept();
}

void CSweepDlg::OnEditPart()
{
    // The loops go with the window even when their check refused them; the
    // next opening shows them as they were typed.
    Exchange();
    // Has to follow Exchange, which brings the current edits into setup_.
    setup_.SaveForReopening(platform::fromQString(partList_->currentText()));
    const int entry = partList_->currentIndex();
    // entry is a position in the list and is used on parts_, so the constructor must add the items
    // in the order of parts_. The result carries the part index, not the position: part index 7
    // comes back as 107 wherever it stands in the list.
    done(EditPartResult(parts_, entry));
}

// Edit Part codes are passed on before the comparison with Accepted, which would otherwise turn
// 107 into Cancel. Cancel ends the dialog with Qt's Rejected, 0, which becomes 2 here. The lambda
// holds doc by reference, which is enough because the dialog ends with this call.
int RunSweepSetup(SpiceDoc& doc, SweepSetupMemory& memory, const std::function<int(QDialog&)>& runModal,
                  std::function<void()> help)
{
    CSweepDlg dialog(doc, memory, [&doc](int partIndex) { SelectAndShowPart(doc, partIndex); });
    dialog.SetHelp(std::move(help));
    const int code = runModal(dialog);
    if (code >= kEditPartResultBase)
        return code;
    return code == QDialog::Accepted ? platform::id::Ok : platform::id::Cancel;
}

} // namespace browser
