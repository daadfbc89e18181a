/*
 * Runs the "Simulation Control" sheet: a Main page that selects test entries and a run mode and
 * starts simulations, a page that pairs drawing configurations with simulator setups, and a
 * Measurements page if the caller supplies one. Both pages here work on the same document and
 * drawing adapter, and the pairs page raises refresh flags in the document that Main looks at when
 * it is activated. On Main, choices_ stands between controls and document: handlers call ReadModes
 * before changing the modes and ShowModes after, and ExchangeData(true) stores the result. The
 * selection and template choice live in a SimControlMemory owned by the caller.
 */
#include "browser/dialogs/ui/sim_control_sheet.h"

#include "browser/automation/part_browser.h"
#include "browser/dialogs/sim_setup.h"
#include "browser/dialogs/sweep_setup.h"
#include "browser/netlist/run_sequence.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

using B = IpcBillboard;

// The questions of a run, in message boxes without a caption.
class BoxRunQuestions : public RunQuestions {
public:
    // Any answer other than Yes counts as a refusal.
    bool Confirm(const std::string& question) override
    {
        return platform::messages().show(question, "", platform::mb::YesNo | platform::mb::IconQuestion) ==
               platform::id::Yes;
    }
    void ShowError(const std::string& message) override
    {
        platform::messages().show(message, "", platform::mb::Ok | platform::mb::IconError);
    }
};

// Replaces all rows with the list's signals blocked. Otherwise clearing and refilling could run
// the page's selection handlers on a half-filled list and overwrite the remembered choice.
// Selections are lost, so the caller has to set them again.
void SetRows(QListWidget& list, const std::vector<std::string>& texts)
{
    const QSignalBlocker quiet(&list);
    list.clear();
    for (const std::string& text : texts)
        list.addItem(platform::toQString(text));
}

// Without a billboard there is no launcher to ask, and the answer is false.
bool LauncherPresent(const SpiceDoc& doc)
{
    const IpcBillboard* mailbox = doc.launcherLink.billboard;
    return mailbox && mailbox->byte(B::kLauncherPresent) != 0;
}

} // namespace

// ---- the Main page ----

CSimMainPage::CSimMainPage(SpiceDoc& doc, SimControlServices& services, SimControlMemory& memory,
                           SimControlDrawing& drawing)
    : CPropertyPageBase(kTemplateId), doc_(doc), services_(services), memory_(memory), drawing_(drawing)
{
    BuildControls();
    // The timer is only prepared here; InitializePage starts it, and only when the launcher opened
    // the sheet.
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(10);
    connect(pollTimer_, &QTimer::timeout, this, [this] {
        // The modal runs pump messages, so a tick may come while one is
        // being served.
        if (pollBusy_)
            return;
        pollBusy_ = true;
        doc_.launcherLink.PollBillboard();
        pollBusy_ = false;
    });
}

CSimMainPage::~CSimMainPage()
{
    // Polling stops before anything is torn down. A results window already destroyed has left a
    // null QPointer behind, and deleting null does nothing.
    pollTimer_->stop();
    for (const QPointer<QDialog>& dialog : resultDialogs_)
        delete dialog.data();
    if (CMarriksAppDriver* launcher = doc_.app().link.launcherDriver.get(); launcher && launcher->object()) {
        // Tells the launcher that remote Spice is off. A failed call is swallowed because an
        // exception leaving a destructor would end the program.
        try {
            launcher->SetRemoteSpice(0);
        } catch (const platform::DispatchError&) {
        }
    }
}

// Creates the controls, connects them and lays them out, but fills in no document data;
// InitializePage does that. Buttons that depend on an optional service are hidden or greyed when
// the service was not given.
void CSimMainPage::BuildControls()
{
    list_ = NamedControl(new QListWidget, kTestConfigList);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });

    auto* setup = korvalen::NamedButton("Setup", kSetupButton);
    auto* parts = korvalen::NamedButton("Parts", kPartsButton);
    auto* results = korvalen::NamedButton("Results", kResultsButton);
    auto* simulate = korvalen::NamedButton("Simulate Selections", kSimulateButton);
    auto* ok = korvalen::NamedButton("OK", kOkButton);
    auto* help = korvalen::NamedButton("Help", kHelpButton);
    auto* testDesign = korvalen::NamedButton("Test Design", kTestDesignButton);
    auto* alarm = korvalen::NamedButton("Alarm", kAlarmButton);
    auto* status = korvalen::NamedButton("Status", kStatusButton);
    faultButton_ = korvalen::NamedButton(kNoFaultText, kFaultButton);
    // The fault-tree design window has no other way in: the button shows
    // when the window is given.
    testDesign->setVisible(static_cast<bool>(services_.runTestDesign));
    connect(testDesign, &QPushButton::clicked, this, [this] {
        if (services_.runTestDesign)
            services_.runTestDesign(doc_);
    });
    status->setEnabled(false);
    // No help page is written for the sheet yet.
    help->setEnabled(false);
    results->setEnabled(static_cast<bool>(services_.openResultsDialog));
    faultButton_->setEnabled(static_cast<bool>(services_.selectFailureMode));
    connect(setup, &QPushButton::clicked, this, [this] { OnSetup(); });
    connect(parts, &QPushButton::clicked, this, [this] {
        // Only a document that is also a PartBrowser can edit parts; for any other the press does
        // nothing.
        if (auto* browser = dynamic_cast<PartBrowser*>(&doc_))
            browser->netEdit();
    });
    connect(results, &QPushButton::clicked, this, [this] { OnResults(); });
    connect(simulate, &QPushButton::clicked, this, [this] { OnSimulateSelections(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(alarm, &QPushButton::clicked, this, [this] { OnAlarm(); });
    connect(faultButton_, &QPushButton::clicked, this, [this] { OnFault(); });

    auto* modeBox = NamedControl(new QGroupBox(QStringLiteral("Mode")), 1276);
    auto* modeGroup = new QButtonGroup(this);
    auto* modeGrid = new QGridLayout(modeBox);
    const std::pair<RunMode, std::pair<int, const char*>> modes[] = {
        {RunMode::Standard, {kStandardMode, "Standard"}},
        {RunMode::MonteCarlo, {kMonteMode, "Monte Carlo"}},
        {RunMode::Template, {kTemplateMode, "Simulation Template"}},
        {RunMode::Sweep, {kSweepMode, "Sweep"}},
        {RunMode::Optimizer, {kOptimizerMode, "Optimizer"}},
        {RunMode::Faults, {kFaultsMode, "Faults"}},
    };
    // The order of the table is the order of the rows in the grid.
    int row = 0;
    for (const auto& [mode, control] : modes) {
        auto* radio = NamedControl(new QRadioButton(QString::fromLatin1(control.second)), control.first);
        modeGroup->addButton(radio);
        modeGrid->addWidget(radio, row++, 0);
        modeButtons_.emplace_back(mode, radio);
        // Connected to clicked, which setChecked() does not emit, so ShowModes can set the buttons
        // without coming back here. The lambda copies the mode because the table it came from is
        // gone once this method returns.
        connect(radio, &QRadioButton::clicked, this, [this, m = mode] { OnModeButton(m); });
    }
    templateList_ = NamedControl(new QListWidget, kTemplateList);
    // Unlike clicked on the radio buttons, currentRowChanged also fires when code sets the row, so
    // FillTemplates has to block it.
    connect(templateList_, &QListWidget::currentRowChanged, this, [this](int) { OnTemplateChosen(); });
    auto* templateHelp = korvalen::NamedButton("?", kTemplateHelp);
    connect(templateHelp, &QPushButton::clicked, this, [this] { OnTemplateHelp(); });
    // The list covers rows 0 to 3 of the second column, beside the first four modes, and its help
    // button sits in row 4.
    modeGrid->addWidget(templateList_, 0, 1, 4, 1);
    modeGrid->addWidget(templateHelp, 4, 1);

    auto* reductionBox = NamedControl(new QGroupBox(QStringLiteral("Data Reduction")), 1277);
    auto* reductionLayout = new QHBoxLayout(reductionBox);
    // These two have no button group. They exclude each other because the layout gives them the
    // same parent box and Qt makes radio buttons of one parent exclusive by default.
    interactive_ = NamedControl(new QRadioButton(QStringLiteral("Interactive")), kInteractive);
    batch_ = NamedControl(new QRadioButton(QStringLiteral("Batch")), kBatch);
    scriptBox_ = NamedControl(new QCheckBox(QStringLiteral("Script")), kScriptBox);
    remoteBox_ = NamedControl(new QCheckBox(QStringLiteral("Remote Spice")), kRemoteSpiceBox);
    ShowRemoteChoice();
    auto* farmSettings = korvalen::NamedButton("Farm...", kFarmSettingsButton);
    farmSettings->setVisible(static_cast<bool>(services_.editFarmSettings));
    connect(farmSettings, &QPushButton::clicked, this, [this] {
        // Changed farm settings can make a remote run possible or impossible, so the check box is
        // shown or hidden anew.
        if (services_.editFarmSettings && services_.editFarmSettings(*this))
            ShowRemoteChoice();
    });
    reductionLayout->addWidget(interactive_);
    reductionLayout->addWidget(batch_);
    reductionLayout->addWidget(scriptBox_);
    reductionLayout->addWidget(remoteBox_);
    reductionLayout->addWidget(farmSettings);

    auto* advanced = new QGroupBox(QStringLiteral("Advanced Setup Options"));
    auto* advancedGrid = new QGridLayout(advanced);
    auto* standardSetup = korvalen::NamedButton("Standard", kStandardSetup);
    auto* monteSetup = korvalen::NamedButton("Monte", kMonteSetup);
    auto* optimizeSetup = korvalen::NamedButton("Optimize", kOptimizeSetup);
    auto* sweepSetup = korvalen::NamedButton("Sweep", kSweepSetup);
    auto* parametersSetup = korvalen::NamedButton("Parameters", kParametersSetup);
    auto* toleranceSetup = korvalen::NamedButton("Tolerance", kToleranceSetup);
    connect(standardSetup, &QPushButton::clicked, this, [this] { OnSetupDialog(kStdSetupDialog); });
    connect(monteSetup, &QPushButton::clicked, this, [this] { OnSetupDialog(kMonteSetupDialog); });
    connect(optimizeSetup, &QPushButton::clicked, this, [this] { OnOptimizeSetup(); });
    connect(sweepSetup, &QPushButton::clicked, this, [this] { OnSweepSetup(); });
    connect(parametersSetup, &QPushButton::clicked, this, [this] { OnSetupDialog(191); });
    connect(toleranceSetup, &QPushButton::clicked, this, [this] { OnSetupDialog(258); });
    QPushButton* setupButtons[] = {standardSetup, monteSetup,      optimizeSetup,
                                   sweepSetup,    parametersSetup, toleranceSetup};
    // Three buttons to a row: index 4, "Parameters", lands in row 1, column 1.
    for (int i = 0; i < 6; ++i)
        advancedGrid->addWidget(setupButtons[i], i / 3, i % 3);
    auto* saveData = korvalen::NamedButton("Save Data From ...", kSaveDataButton);
    connect(saveData, &QPushButton::clicked, this, [this] { OnSaveDataFrom(); });

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(QStringLiteral("Test Configuration")));
    listColumn->addWidget(list_, 1);
    auto* listButtons = new QHBoxLayout;
    for (QPushButton* b : {setup, parts, results})
        listButtons->addWidget(b);
    listColumn->addLayout(listButtons);
    listColumn->addWidget(simulate);

    auto* sideColumn = new QVBoxLayout;
    for (QPushButton* b : {ok, help, testDesign, alarm, status})
        sideColumn->addWidget(b);
    sideColumn->addStretch(1);
    sideColumn->addWidget(faultButton_);

    auto* top = new QHBoxLayout;
    top->addLayout(listColumn, 1);
    top->addLayout(sideColumn);

    auto* page = new QVBoxLayout(this);
    page->addLayout(top, 1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(modeBox, 1);
    auto* rightLower = new QVBoxLayout;
    rightLower->addWidget(reductionBox);
    rightLower->addWidget(advanced);
    rightLower->addWidget(saveData);
    lower->addLayout(rightLower, 1);
    page->addLayout(lower);
    SetDefaultButton(ok);
}

// Brings the page up in a fixed order: modes from the document, list rows, remembered selection,
// the drawing's own entry, then templates and mode buttons. The selection steps need the filled
// list, and ShowModes needs choices_ to be complete.
void CSimMainPage::InitializePage()
{
    CPropertyPageBase::InitializePage();
    doc_.ClearNetlistedConfigs();
    choices_.modes = OpeningModeControls(doc_.runMode, doc_.dataReduction, SweepSetUp(doc_));
    choices_.saveData = doc_.saveDataChoice;
    FillList();
    {
        // With signals on, clearSelection() would reach OnSelectionChanged and store an empty
        // selection over the remembered one.
        const QSignalBlocker quiet(list_);
        list_->clearSelection();
        // With nothing remembered yet, the first entry is taken.
        if (!memory_.selectionStored)
            memory_.selection = {0};
        // item() gives null for a row past the end, so remembered rows that a shorter list no
        // longer has are dropped.
        for (int index : memory_.selection)
            if (QListWidgetItem* item = list_->item(index))
                item->setSelected(true);
    }
    // The entry of the drawing's configuration and set-up takes the place
    // of the first selected one.
    const std::vector<int> selected = SelectedEntries();
    const OpeningEntry opening = FindOpeningEntry(entries_, selected, drawing_.ConfigName(drawing_.CurrentConfig()),
                                                  drawing_.CheckedSetupName());
    {
        // Selected rows {2, 5} and an opening entry of 3 end up as {3, 5}; with a negative opening
        // entry only row 5 stays selected.
        const QSignalBlocker quiet(list_);
        if (!selected.empty())
            list_->item(selected.front())->setSelected(false);
        if (opening.entry >= 0)
            list_->item(opening.entry)->setSelected(true);
    }
    // Stored by hand, since the blocked signals kept OnSelectionChanged from doing it.
    memory_.selection = SelectedEntries();
    FollowOpeningEntry(doc_, drawing_, entries_, opening, state_);
    // From here on a change of selection is followed into the document and drawing, not just
    // remembered.
    initDone_ = true;
    if (doc_.launcherLink.sheetByLauncher)
        pollTimer_->start();
    FillTemplates();
    ShowModes();
    faultButton_->setText(platform::toQString(state_.faultButtonText));
    initialized = true;
}

// Rebuilds entries_ and the list together, so a list row is also an index into entries_; the
// handlers rely on that. When the fill names a current entry, it replaces the remembered
// selection. Otherwise the list is left with nothing selected while the memory keeps its rows,
// which InitializePage then selects.
void CSimMainPage::FillList()
{
    const MainListFill fill = FillTestConfigList(doc_, drawing_);
    entries_ = fill.entries;
    std::vector<std::string> texts;
    for (const MainListEntry& entry : entries_)
        texts.push_back(entry.text);
    SetRows(*list_, texts);
    if (fill.currentEntry >= 0) {
        const QSignalBlocker quiet(list_);
        list_->item(fill.currentEntry)->setSelected(true);
        memory_.selection = {fill.currentEntry};
        memory_.selectionStored = true;
    }
}

// Lists the template folder and brings the remembered index into the range of what was found. An
// empty folder gives row -1 and an empty name.
void CSimMainPage::FillTemplates()
{
    templates_ = ListScriptTemplates(doc_.app().TemplateFolder());
    SetRows(*templateList_, templates_);
    memory_.templateIndex = TemplateIndexInRange(memory_.templateIndex, static_cast<int>(templates_.size()));
    // Setting the row must not look like a user's choice: OnTemplateChosen would go on to change
    // the run mode.
    const QSignalBlocker quiet(templateList_);
    templateList_->setCurrentRow(templates_.empty() ? -1 : memory_.templateIndex);
    choices_.templateName = templates_.empty() ? std::string() : templates_[memory_.templateIndex];
}

// Rows come back from top to bottom, so front() in the handlers is the topmost selected entry, not
// the one clicked first.
std::vector<int> CSimMainPage::SelectedEntries() const
{
    std::vector<int> rows;
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->isSelected())
            rows.push_back(row);
    return rows;
}

bool CSimMainPage::polling() const
{
    return pollTimer_->isActive();
}

void CSimMainPage::OnSelectionChanged()
{
    memory_.selection = SelectedEntries();
    memory_.selectionStored = true;
    // The selection is remembered even before the page is ready, but the drawing and the fault
    // button follow only afterwards.
    if (!initDone_)
        return;
    FollowSelection(doc_, drawing_, entries_, memory_.selection, state_);
    faultButton_->setText(platform::toQString(state_.faultButtonText));
}

// Takes only Script and Interactive/Batch from the controls. The run mode itself is not read from
// its buttons, since OnModeButton and OnTemplateChosen update it as it changes.
void CSimMainPage::ReadModes()
{
    choices_.modes.useScript = scriptBox_->isChecked();
    choices_.modes.reduction = batch_->isChecked() ? DataReduction::Batch : DataReduction::Interactive;
}

// Puts choices_.modes on the controls, the mode's number serving as index into shown. Script and
// Batch choices not yet read are overwritten, so ReadModes has to come first.
void CSimMainPage::ShowModes()
{
    const ModeControls& m = choices_.modes;
    for (const auto& [mode, radio] : modeButtons_) {
        radio->setVisible(m.shown[static_cast<std::size_t>(mode)]);
        // Qt does not uncheck the checked button of an exclusive group on request; the old one
        // goes off when the new mode's button is checked.
        radio->setChecked(mode == m.mode);
    }
    scriptBox_->setChecked(m.useScript);
    scriptBox_->setEnabled(m.scriptEnabled);
    (m.reduction == DataReduction::Batch ? batch_ : interactive_)->setChecked(true);
    batch_->setEnabled(m.batchEnabled);
}

// PressModeButton works out the whole new set of controls from the current one, which is why
// Script and Batch are read first.
void CSimMainPage::OnModeButton(RunMode mode)
{
    ReadModes();
    choices_.modes = PressModeButton(choices_.modes, mode);
    ShowModes();
}

void CSimMainPage::OnTemplateChosen()
{
    const int row = templateList_->currentRow();
    // No current row is remembered as index 0 with an empty name, keeping the stored index usable
    // for the next fill.
    memory_.templateIndex = row < 0 ? 0 : row;
    memory_.templateName = row < 0 ? std::string() : templates_[static_cast<std::size_t>(row)];
    choices_.templateName = memory_.templateName;
    ReadModes();
    // Picking a template also affects the mode, so the mode controls are recomputed and shown
    // again.
    choices_.modes = ChooseTemplateMode(choices_.modes);
    ShowModes();
}

void CSimMainPage::OnTemplateHelp()
{
    if (choices_.templateName.empty())
        return;
    const std::string path = TemplateHelpPath(doc_.app().TemplateFolder(), choices_.templateName);
    QDesktopServices::openUrl(QUrl::fromLocalFile(platform::toQString(path)));
}

// Saving reads the controls and writes choices_ to the document; loading only shows choices_ and
// does not fetch the document's modes again, which InitializePage did. Neither direction can fail.
bool CSimMainPage::ExchangeData(bool save)
{
    if (save) {
        ReadModes();
        SaveChoicesToDocument(doc_, choices_);
    } else {
        ShowModes();
    }
    return true;
}

void CSimMainPage::OnActivated()
{
    // Before initialization the list is left alone, as InitializePage fills it anyway.
    if (initDone_ && doc_.pageRefresh.main)
        FillList();
}

void CSimMainPage::OnCancel()
{
    pollTimer_->stop();
}

void CSimMainPage::OnOk()
{
    // The choices go to the document before the sheet ends.
    ExchangeData(true);
    pollTimer_->stop();
    EndSheet(sheetend::Ok);
}

void CSimMainPage::Refuse(const std::string& text)
{
    platform::messages().show(text, "", platform::mb::Ok | platform::mb::IconError);
}

// Stores the choices, turns the selected entries into a RunSelection and runs it to the end before
// returning. The page is disabled for the length of the run; afterwards the open results windows
// are refreshed and the alarm summary gets its turn, whatever the outcome.
void CSimMainPage::OnSimulateSelections()
{
    ExchangeData(true);
    RunSelection selection =
        MakeRunSelection(doc_, entries_, SelectedEntries(), choices_, state_, doc_.app().simulationTimeLimit);
    // A hidden check box can still be checked, so both are tested. isHidden() is used because
    // isVisible() would also be false whenever a parent is not on screen.
    selection.remote = !remoteBox_->isHidden() && remoteBox_->isChecked();
    DocumentRunLink link(doc_);
    SteadyRunClock clock;
    DocumentRunListing listing(doc_, [this](const std::string& message) { Refuse(message); });
    BoxRunQuestions questions;
    // Stays null for a local run. The sequence gets a plain pointer only, so the farm is owned
    // here and has to live until Run returns.
    const std::unique_ptr<RunFarm> farm =
        selection.remote && services_.makeRemoteFarm ? services_.makeRemoteFarm(doc_, *this) : nullptr;
    RunSequence sequence(link, clock, listing, questions);
    sequence.SetFarm(farm.get());
    // The run pumps events: the page takes no second press meanwhile.
    setEnabled(false);
    const RunOutcome outcome = sequence.Run(selection);
    // As the failure's message says: the next run is a local one.
    if (outcome.remoteDeselected)
        remoteBox_->setChecked(false);
    // Only a remote batch's netlists leave out the print lines.
    doc_.probeRunState().remoteRun = false;
    setEnabled(true);
    RefreshResultDialogs();
    doc_.ui().AlarmSummaryAfterRun(doc_);
}

// Makes a farm just to see whether one comes back and drops it at once; a remote run makes its
// own.
void CSimMainPage::ShowRemoteChoice()
{
    // Offered only where a cluster is set up to take the batch.
    remoteBox_->setVisible(services_.makeRemoteFarm && services_.makeRemoteFarm(doc_, *this) != nullptr);
}

void CSimMainPage::RefreshResultDialogs()
{
    if (!services_.refreshResultsDialog)
        return;
    // Windows destroyed in the meantime show up as null pointers and are passed over.
    for (const QPointer<QDialog>& dialog : resultDialogs_)
        if (dialog)
            services_.refreshResultsDialog(*dialog);
}

// Counts windows that still exist. Null entries may stay in the vector until OnResults next clears
// them out.
std::size_t CSimMainPage::resultDialogCount() const
{
    return static_cast<std::size_t>(std::count_if(resultDialogs_.begin(), resultDialogs_.end(),
                                                  [](const auto& dialog) { return !dialog.isNull(); }));
}

// Hands ChooseFault the selection and a callback that opens the failure mode window for one part.
// The button text is taken from state_ afterwards in every case, including a refusal.
void CSimMainPage::OnFault()
{
    if (!services_.selectFailureMode)
        return;
    const FaultOutcome outcome = ChooseFault(
        doc_, drawing_, entries_, SelectedEntries(), memory_.faultPart,
        [this](int part) { return services_.selectFailureMode(doc_, part); }, state_);
    if (outcome == FaultOutcome::NotOneSelected)
        Refuse(kSelectOneMessage);
    faultButton_->setText(platform::toQString(state_.faultButtonText));
}

void CSimMainPage::OnAlarm()
{
    // The selection only has to be non-empty; the summary itself is given the whole document.
    if (SelectedEntries().empty()) {
        Refuse(kNoItemsSelectedMessage);
        return;
    }
    doc_.ui().ShowAlarmSummary(doc_);
}

// Opens one more results window beside those already open. Without the service or a launcher
// marked as present, the press does nothing.
void CSimMainPage::OnResults()
{
    if (!services_.openResultsDialog || !LauncherPresent(doc_))
        return;
    QDialog* dialog = services_.openResultsDialog(doc_, *this);
    if (!dialog)
        return;
    dialog->show();
    // Entries of destroyed windows are cleared out here, so the vector does not grow with each
    // window opened and closed. The new window is tracked for refreshing, and the page's
    // destructor deletes it if it still exists.
    std::erase_if(resultDialogs_, [](const QPointer<QDialog>& open) { return open.isNull(); });
    resultDialogs_.emplace_back(dialog);
}

// Edits the setup of the topmost selected entry or, with nothing selected, of the document's first
// simulation. With no record found it does nothing.
void CSimMainPage::OnSetup()
{
    std::vector<int> selected = SelectedEntries();
    Simulation* record = nullptr;
    if (!selected.empty())
        record = EntrySimulation(doc_, entries_[static_cast<std::size_t>(selected.front())]);
    else if (!doc_.simulations.empty())
        record = doc_.simulations.front().get();
    if (!record)
        return;
    // A setup name of "-" is emptied in the record itself, so the drawing is asked to edit an
    // empty name and not a dash.
    if (record->setupName == "-")
        record->setupName.clear();
    drawing_.EditSetup(record->setupName);
    doc_.pageRefresh.main = 1;
    // The list is rebuilt at once because this page is already active and gets no activation to do
    // it.
    FillList();
    doc_.OnDialogClosed(SimulationPage::Main);
}

// Requires both a non-zero link state and a billboard. It shows the message itself, so callers
// just return on false.
bool CSimMainPage::RequireProject()
{
    if (doc_.app().link.linkState != 0 && doc_.launcherLink.billboard)
        return true;
    Refuse(kNoProjectMessage);
    return false;
}

// Common path of most "Advanced Setup Options" buttons: check for a project, then let the
// document's user interface run the dialog with that number.
void CSimMainPage::OnSetupDialog(int dialogId)
{
    if (RequireProject())
        doc_.ui().RunDialog(doc_, dialogId, -1);
}

void CSimMainPage::OnOptimizeSetup()
{
    // The optimizer's window finds the part to start from itself, and says
    // when the drawing has none.
    OnSetupDialog(kOptimizerSetupDialog);
}

void CSimMainPage::OnSweepSetup()
{
    if (!RequireProject())
        return;
    // A sweep setup belongs to one entry, so none or several selected are refused before anything
    // changes.
    const std::vector<int> selected = SelectedEntries();
    if (selected.size() != 1) {
        Refuse(kSelectOneMessage);
        return;
    }
    // The entry's configuration is set on the drawing before the sweep window opens.
    if (const Simulation* record = EntrySimulation(doc_, entries_[static_cast<std::size_t>(selected.front())]))
        drawing_.SetConfig(record->configNumber);
    doc_.ui().RunDialog(doc_, kSweepSetupDialog, -1);
    // A sweep just set up can be chosen to run.
    ReadModes();
    // Whether a sweep exists is asked again only after the window has closed, since that is when
    // the answer may have changed.
    choices_.modes = OfferSweep(choices_.modes, SweepSetUp(doc_));
    ShowModes();
}

void CSimMainPage::OnSaveDataFrom()
{
    // The new choice stays in choices_ until ExchangeData(true) passes it to the document, on OK
    // or at the start of a run.
    choices_.saveData = drawing_.SaveDataChoice(choices_.saveData);
}

// ---- the Test Configurations page ----

CTestConfigsPage::CTestConfigsPage(SpiceDoc& doc, SimControlDrawing& drawing)
    : CPropertyPageBase(kTemplateId), doc_(doc), drawing_(drawing)
{
    configs_ = NamedControl(new QListWidget, kConfigList);
    setups_ = NamedControl(new QListWidget, kSetupList);
    pairs_ = NamedControl(new QListWidget, kPairList);
    auto* add = korvalen::NamedButton("Add", kAddButton);
    auto* remove = korvalen::NamedButton("Delete", kDeleteButton);
    auto* ok = korvalen::NamedButton("OK", kOkButton);
    auto* help = korvalen::NamedButton("Help", kHelpButton);
    help->setEnabled(false);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        ExchangeData(true);
        // The lists count as out of date once the sheet ends, so a later activation reads the
        // setup names again. OnCancel does the same without synchronizing.
        editor_.loaded = false;
        EndSheet(sheetend::Ok);
    });

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Drawing Configuration")), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Simulator Setup")), 0, 1);
    lists->addWidget(configs_, 1, 0);
    lists->addWidget(setups_, 1, 1);
    lists->addWidget(new QLabel(QStringLiteral("Test Configuration")), 2, 0, 1, 2);
    lists->addWidget(pairs_, 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok, add, remove, help})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->addLayout(lists, 1);
    page->addLayout(buttons);
    SetDefaultButton(ok);
}

// Loads the drawing's lists and, if that works, the pairs. If it does not, loaded stays unset and
// OnActivated tries the setup names again.
void CTestConfigsPage::InitializePage()
{
    CPropertyPageBase::InitializePage();
    if (editor_.LoadDrawingLists(drawing_)) {
        FillPairsWhenAsked();
        editor_.loaded = true;
    }
    std::vector<std::string> configNames;
    for (const DrawingConfigEntry& c : editor_.configs())
        configNames.push_back(c.name);
    SetRows(*configs_, configNames);
    SetRows(*setups_, editor_.setupNames());
    ShowPairs();
    initialized = true;
}

// Rebuilds the pairs once per request: the flag is cleared before filling, so returning to the
// page does not replace pairs the user has since added or deleted.
void CTestConfigsPage::FillPairsWhenAsked()
{
    if (!rebuildPairs_)
        return;
    rebuildPairs_ = false;
    editor_.FillPairs(doc_, drawing_);
}

// Once loaded, only the requested pairs are rebuilt. Otherwise the setup names are read again
// first, and the pairs follow only if that succeeds.
void CTestConfigsPage::OnActivated()
{
    if (editor_.loaded) {
        FillPairsWhenAsked();
    } else if (editor_.ReloadSetupNames(drawing_)) {
        SetRows(*setups_, editor_.setupNames());
        FillPairsWhenAsked();
        editor_.loaded = true;
    }
    ShowPairs();
}

// Rows keep the order of editor_.pairs(), so OnDelete can pass a row straight to the editor.
void CTestConfigsPage::ShowPairs()
{
    std::vector<std::string> texts;
    for (const TestConfigPair& pair : editor_.pairs())
        texts.push_back(pair.text);
    SetRows(*pairs_, texts);
}

bool CTestConfigsPage::ExchangeData(bool save)
{
    // Only saving has work to do: the document's simulations are brought into line with the pairs.
    if (save)
        editor_.SyncSimulations(doc_, drawing_);
    return true;
}

void CTestConfigsPage::OnCancel()
{
    editor_.loaded = false;
}

namespace {

// Gives -1 when nothing is selected, and the callers pass that on to the editor, whose answer
// decides which message appears.
int SelectedRow(const QListWidget& list)
{
    const QList<QListWidgetItem*> chosen = list.selectedItems();
    return chosen.isEmpty() ? -1 : list.row(chosen.front());
}

} // namespace

void CTestConfigsPage::OnAdd()
{
    std::string text;
    // Both refusals return at once, so only a pair really added reaches the refresh and
    // synchronizing below. The editor fills text for the message about an existing pair.
    switch (editor_.Add(SelectedRow(*configs_), SelectedRow(*setups_), &text)) {
    case TestConfigAdd::NeedBothSelections:
        platform::messages().show(kSelectBothMessage, kTestConfigCaption, platform::mb::Ok | platform::mb::IconWarning);
        return;
    case TestConfigAdd::AlreadyExists:
        platform::messages().show(TestConfigExistsMessage(text), kTestConfigCaption,
                                  platform::mb::Ok | platform::mb::IconWarning);
        return;
    case TestConfigAdd::Added: break;
    }
    // The flags make the other pages catch up; Main refills its list when it is next activated.
    doc_.pageRefresh.main = 1;
    doc_.pageRefresh.measurements = 1;
    ShowPairs();
    editor_.SyncSimulations(doc_, drawing_);
    doc_.OnDialogClosed(SimulationPage::TestConfigurations);
}

void CTestConfigsPage::OnDelete()
{
    if (!editor_.Delete(SelectedRow(*pairs_))) {
        platform::messages().show(kNothingToDeleteMessage, "", platform::mb::Ok | platform::mb::IconWarning);
    } else {
        doc_.pageRefresh.main = 1;
        doc_.pageRefresh.measurements = 1;
        ShowPairs();
    }
    // Runs after a refused deletion too, unlike OnAdd, which leaves early when nothing was added.
    editor_.SyncSimulations(doc_, drawing_);
    doc_.OnDialogClosed(SimulationPage::TestConfigurations);
}

// ---- the sheet ----

int RunSimulationControlSheet(SpiceDoc& doc, SimControlServices& services, SimControlMemory& memory,
                              const std::function<int(CPropShhetDlog&)>& runSheet)
{
    // Declared before the pages because both keep a reference to it; locals are destroyed in
    // reverse order, so it outlives them.
    DocumentSimControlDrawing drawing(doc);
    doc.pageRefresh.main = 1;
    CSimMainPage main(doc, services, memory, drawing);
    // The page is held here until the sheet has finished. With no factory, or a factory that
    // returns null, the sheet has two tabs instead of three.
    std::unique_ptr<CPropertyPageBase> measurements =
        services.makeMeasurementsPage ? services.makeMeasurementsPage(doc) : nullptr;
    CTestConfigsPage configs(doc, drawing);
    CPropShhetDlog sheet("Simulation Control", nullptr, 0, nullptr);
    sheet.AddPage(main, "Main");
    if (measurements)
        sheet.AddPage(*measurements, "Measurements");
    sheet.AddPage(configs, "Test Configurations");
    // A given runSheet takes the place of the normal modal run, and its answer becomes the result.
    return runSheet ? runSheet(sheet) : sheet.DoModalForPart(nullptr);
}

} // namespace browser
