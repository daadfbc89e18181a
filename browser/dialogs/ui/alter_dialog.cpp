/*
 * Builds the Alter window and passes user actions between its controls and an AlterModel. The
 * constructor creates the controls, opens the model, and fills the lists only if the opening is
 * Ready; otherwise it shows "No data" texts and disables "Run". Later actions change the model
 * first and then redraw the affected lists from it, so list rows serve as indices into the model's
 * items. The sweep values are the exception: they stay in the controls until OnRun collects them.
 */
#include "browser/dialogs/ui/alter_dialog.h"

#include "browser/dialogs/alter_link.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

// Adds a visible wait cursor to the launcher link. Qt keeps override cursors on a stack, so each
// BeginWait needs exactly one EndWait, or the wait cursor stays on for the whole application.
class WindowAlterLink : public LauncherAlterLink {
public:
    using LauncherAlterLink::LauncherAlterLink;
    void BeginWait() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void EndWait() override { QApplication::restoreOverrideCursor(); }
};

QString Text(const std::string& text)
{
    return platform::toQString(text);
}

std::string Text(const QString& text)
{
    return platform::fromQString(text);
}

// Entries are added in the order of kAlterOperationNames, and OnAdd casts the chosen index
// straight to AlterOperation, so the names must stay in the order of the enum's values.
QComboBox* OperationCombo(int id)
{
    auto* combo = NamedControl(new QComboBox, id);
    for (const char* name : kAlterOperationNames)
        combo->addItem(QString::fromLatin1(name));
    return combo;
}

} // namespace

std::unique_ptr<AlterLink> MakeWindowAlterLink(IpcBillboard* mailbox, std::shared_ptr<platform::Dispatch> launcher)
{
    return std::make_unique<WindowAlterLink>(mailbox, std::move(launcher));
}

// The dialog keeps a reference to the model, not a copy, so the model must outlive it.
// BuildControls has to come first, since the later steps use the control pointers it sets.
CAlterDlg::CAlterDlg(AlterModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(Text(AlterCaption(model_.subject())));
    BuildControls();
    AttachToolTips();
    opening_ = model_.Open();
    if (opening_ == AlterOpening::Ready) {
        // The initial value goes into both the list and the start field, so it is there whichever
        // sweep mode the user picks.
        list_->setPlainText(Text(model_.initialValue()));
        start_->setText(Text(model_.initialValue()));
        for (const AlterAnalysis& a : model_.analyses())
            analysis_->addItem(Text(a.name));
        analysis_->setCurrentIndex(0);
        FillVectorLists();
    } else {
        list_->setPlainText(QStringLiteral("No data"));
        start_->setText(QStringLiteral("No data"));
        analysis_->addItem(QStringLiteral("No Data"));
    }
    // OnRun does not test the opening itself; this disabled button is what keeps a run from
    // starting without data.
    run_->setEnabled(opening_ == AlterOpening::Ready);
    // idClicked does not fire for a setChecked from code, so ShowSweepMode is called by hand to
    // set which fields are enabled.
    modes_->button(kListRadio)->setChecked(true);
    ShowSweepMode();
    ShowOperations();
    // activated reports only choices made by the user, so filling the combo above would not have
    // reached OnAnalysis; that is why the constructor calls FillVectorLists itself.
    connect(analysis_, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnAnalysis(i); });
}

void CAlterDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The viewer that the Alter command may just have started shows its
    // windows a moment later: the dialog comes back above them.
    QTimer::singleShot(kComeForwardMs, this, [this] {
        raise();
        activateWindow();
    });
}

void CAlterDlg::BuildControls()
{
    modes_ = new QButtonGroup(this);
    auto* modeBox = new QGroupBox(QStringLiteral("Sweep Mode"));
    auto* modeColumn = new QVBoxLayout(modeBox);
    // The first pair is spelled out to fix the element type for the other braces. The control
    // number doubles as the button group id, which SweepMode reads back through checkedId.
    for (auto [id, caption] : {std::pair{kListRadio, "List"}, {kLinearRadio, "Linear"}, {kLogRadio, "Logarithmic"}}) {
        auto* radio = NamedControl(new QRadioButton(QString::fromLatin1(caption)), id);
        modes_->addButton(radio, id);
        modeColumn->addWidget(radio);
    }
    connect(modes_, &QButtonGroup::idClicked, this, [this] { ShowSweepMode(); });

    list_ = NamedControl(new QPlainTextEdit, kListEdit);
    list_->setMaximumHeight(70);
    start_ = NamedControl(new QLineEdit, kStartEdit);
    stop_ = NamedControl(new QLineEdit, kStopEdit);
    step_ = NamedControl(new QLineEdit, kStepEdit);
    auto* sweep = new QGridLayout;
    sweep->addWidget(modeBox, 0, 0, 3, 1);
    sweep->addWidget(list_, 0, 1, 1, 2);
    sweep->addWidget(new QLabel(QStringLiteral("Start:")), 1, 1);
    sweep->addWidget(start_, 1, 2);
    sweep->addWidget(new QLabel(QStringLiteral("Stop:")), 2, 1);
    sweep->addWidget(stop_, 2, 2);
    sweep->addWidget(new QLabel(QStringLiteral("Step:")), 3, 1);
    sweep->addWidget(step_, 3, 2);

    analysis_ = NamedControl(new QComboBox, kAnalysisCombo);
    yList_ = NamedControl(new QListWidget, kYList);
    xList_ = NamedControl(new QListWidget, kXList);
    yOperation_ = OperationCombo(kYOperation);
    xOperation_ = OperationCombo(kXOperation);
    add_ = NamedControl(new QPushButton(QStringLiteral("Add\n to\nPlot\nList")), kAddButton);
    // Whether an operation can be chosen depends on the selected vector, so a row change in either
    // list checks both combos again.
    connect(yList_, &QListWidget::currentRowChanged, this, [this] { ShowOperations(); });
    connect(xList_, &QListWidget::currentRowChanged, this, [this] { ShowOperations(); });
    connect(yList_, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });

    plotList_ = NamedControl(new QTreeWidget, kPlotList);
    plotList_->setRootIsDecorated(false);
    plotList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    plotList_->setHeaderLabels({QStringLiteral("Y Axis"), QStringLiteral("X Axis")});
    plotList_->header()->resizeSection(0, 82);
    plotList_->header()->resizeSection(1, 82);
    remove_ = NamedControl(new QPushButton(QStringLiteral("Remove")), kRemoveButton);
    clear_ = NamedControl(new QPushButton(QStringLiteral("Clear All")), kClearButton);
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    // The rows are redrawn from the model after clearing it, so the view cannot keep plots that
    // the model has dropped.
    connect(clear_, &QPushButton::clicked, this, [this] {
        model_.ClearPlots();
        FillPlotList();
    });

    auto* vectors = new QGridLayout;
    vectors->addWidget(new QLabel(QStringLiteral("Analysis Type:")), 0, 0);
    vectors->addWidget(analysis_, 0, 1);
    vectors->addWidget(new QLabel(QStringLiteral("Y Axis:")), 1, 0);
    vectors->addWidget(new QLabel(QStringLiteral("X Axis:")), 1, 1);
    vectors->addWidget(new QLabel(QStringLiteral("Plot List:")), 1, 3);
    vectors->addWidget(yList_, 2, 0);
    vectors->addWidget(xList_, 2, 1);
    vectors->addWidget(add_, 2, 2);
    vectors->addWidget(plotList_, 2, 3);
    vectors->addWidget(yOperation_, 3, 0);
    vectors->addWidget(xOperation_, 3, 1);
    auto* plotButtons = new QHBoxLayout;
    plotButtons->addWidget(remove_);
    plotButtons->addWidget(clear_);
    vectors->addLayout(plotButtons, 3, 3);

    run_ = NamedControl(new QPushButton(QStringLiteral("Run")), kRunButton);
    run_->setDefault(true);
    done_ = NamedControl(new QPushButton(QStringLiteral("Done")), 2);
    help_ = NamedControl(new QPushButton(QStringLiteral("Help")), 57670);
    connect(run_, &QPushButton::clicked, this, [this] { OnRun(); });
    connect(done_, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(run_);
    buttons->addWidget(done_);
    buttons->addWidget(help_);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(sweep);
    left->addLayout(vectors);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
}

void CAlterDlg::AttachToolTips()
{
    // Reads the control pointers when it is built, so every widget listed must already exist.
    const std::pair<QWidget*, const char*> tips[] = {
        {modes_->button(kListRadio), "Check this to specify a list of values to alter."},
        {modes_->button(kLinearRadio), "Check this to specify a linear sweep of values."},
        {modes_->button(kLogRadio), "Check this to specify a logarithmic sweep of values."},
        {list_, "Enter the list of values to sweep here."},
        {start_, "Enter the start value for the linear or logarithmic sweep."},
        {stop_, "Enter the stop value for the linear or logarithmic sweep."},
        {step_, "Enter the step value for linear sweeps."},
        {analysis_, "Select the analysis you wish to perform from the available analyses."},
        {run_, "Click this button to perform the alter."},
        {yOperation_, "Select the type of operation to perform on the y axis."},
        {xOperation_, "Select the type of operation to perform on the y axis."},
        {yList_, "Select a y axis vector to display"},
        {xList_, "Select an x axis vector to display"},
        {add_, "Click this button to add the selected y and x axis to the plot list."},
        {plotList_, "The list of plots to be displayed for each swept value is displayed here."},
        {remove_, "Removes the selected plot(s) from the plot list"},
        {done_, "Selecting Done closes the dialog."},
    };
    for (const auto& [widget, tip] : tips)
        widget->setToolTip(QString::fromLatin1(tip));
}

// Turns the checked radio's id into the model's mode. checkedId is -1 when no radio is checked,
// which falls to None, and ShowSweepMode then disables all four value fields.
AlterSweepMode CAlterDlg::SweepMode() const
{
    switch (modes_->checkedId()) {
    case kListRadio: return AlterSweepMode::List;
    case kLinearRadio: return AlterSweepMode::Linear;
    case kLogRadio: return AlterSweepMode::Logarithmic;
    default: return AlterSweepMode::None;
    }
}

void CAlterDlg::ShowSweepMode()
{
    const AlterSweepMode mode = SweepMode();
    list_->setEnabled(mode == AlterSweepMode::List);
    start_->setEnabled(mode == AlterSweepMode::Linear || mode == AlterSweepMode::Logarithmic);
    stop_->setEnabled(mode == AlterSweepMode::Linear || mode == AlterSweepMode::Logarithmic);
    // Only a linear sweep uses a step: "Logarithmic" enables start and stop but leaves this field
    // disabled, and "List" enables just the list edit.
    step_->setEnabled(mode == AlterSweepMode::Linear);
}

void CAlterDlg::FillVectorLists()
{
    yList_->clear();
    xList_->clear();
    for (const std::string& name : model_.YItems())
        yList_->addItem(Text(name));
    if (opening_ == AlterOpening::Ready)
        for (const std::string& name : model_.XItems())
            xList_->addItem(Text(name));
    // Selects the first vector where there is one, so that "Add" has a row to work with; an empty
    // list gets row -1.
    yList_->setCurrentRow(yList_->count() > 0 ? 0 : -1);
    xList_->setCurrentRow(xList_->count() > 0 ? 0 : -1);
    // The row signals do not cover every case: with both lists empty the row stays -1 and no
    // change is reported, so the combos are updated here as well.
    ShowOperations();
}

// Shows an operation combo only while the model reports the selected vector as complex. Row -1,
// meaning no selection, is passed on as it is.
void CAlterDlg::ShowOperations()
{
    yOperation_->setVisible(model_.YComplex(yList_->currentRow()));
    xOperation_->setVisible(model_.XComplex(xList_->currentRow()));
}

void CAlterDlg::FillPlotList()
{
    plotList_->clear();
    for (const AlterPlotRow& row : model_.plots())
        plotList_->addTopLevelItem(new QTreeWidgetItem({Text(row.y), Text(row.x)}));
}

// Without a Ready opening the combo holds just the "No Data" entry, which matches no analysis of
// the model, so the choice is ignored.
void CAlterDlg::OnAnalysis(int index)
{
    if (opening_ != AlterOpening::Ready)
        return;
    // Must precede the fills below, which read their items from the model.
    model_.ChooseAnalysis(index);
    // Back to the first operation, so that one picked for a vector of the previous analysis does
    // not carry over to the new lists.
    yOperation_->setCurrentIndex(0);
    xOperation_->setCurrentIndex(0);
    FillVectorLists();
    FillPlotList();
}

void CAlterDlg::OnAdd()
{
    // A combo without a current entry answers -1; max turns that into 0, the first operation,
    // before the cast.
    const auto y = static_cast<AlterOperation>(std::max(yOperation_->currentIndex(), 0));
    const auto x = static_cast<AlterOperation>(std::max(xOperation_->currentIndex(), 0));
    // The model decides whether the pair of rows makes a plot; the list is redrawn only when it
    // accepts.
    if (model_.AddPlot(yList_->currentRow(), xList_->currentRow(), y, x))
        FillPlotList();
}

void CAlterDlg::OnRemove()
{
    int first = -1;
    for (int i = 0; i < plotList_->topLevelItemCount(); ++i)
        if (plotList_->topLevelItem(i)->isSelected()) {
            first = i;
            break;
        }
    // Row numbers match the model's plots because FillPlotList adds them in order. With nothing
    // selected, -1 is passed and the model's answer decides whether to redraw.
    if (model_.RemovePlot(first))
        FillPlotList();
}

// Passes every field as raw text, including those disabled in the current mode; input.mode tells
// the model which kind of sweep is meant. Nothing is parsed or checked here.
void CAlterDlg::OnRun()
{
    AlterSeriesInput input;
    input.mode = SweepMode();
    input.list = Text(list_->toPlainText());
    input.start = Text(start_->text());
    input.stop = Text(stop_->text());
    input.step = Text(step_->text());
    model_.Run(input);
}

// Escape and the close box also arrive here through QDialog, so the model's Done runs on those
// ways out too. It runs before the base class hides the dialog, and its outcome does not stop the
// closing.
void CAlterDlg::reject()
{
    model_.Done();
    QDialog::reject();
}

} // namespace browser
