/*
 * Builds the dialogs that price, configure and follow a batch of simulation cases sent to a Slurm
 * cluster, and carries such a batch from start to end. WindowRunFarm drives them: ConfirmCost()
 * shows the cost calculator and keeps its estimate and wait mode, and RunCases() comes after it
 * because it uses both. RunCases() reads the farm settings from the profile, hands the connection
 * to a CDlgThread and spins a local event loop while the status window polls that worker's
 * snapshots. The settings dialog stands apart and meets the others only through the profile.
 */
#include "browser/launcher/farm_windows.h"

#include "browser/parts/part_document.h"
#include "browser/parts/spice_value_controls.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/spice_number.h"
#include "platform/data_exchange.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

namespace {

// Writes the text only when it differs. Refresh() calls this several times a second, and
// setPlainText() would each time drop the user's selection and scroll position in a box whose text
// had not changed.
void SetFarmText(QPlainTextEdit& edit, const std::string& text)
{
    const QString shown = platform::toQString(text);
    if (edit.toPlainText() != shown)
        edit.setPlainText(shown);
}

void SetFarmText(QLineEdit& edit, const std::string& text)
{
    const QString shown = platform::toQString(text);
    if (edit.text() != shown)
        edit.setText(shown);
}

// The id becomes the control's name and need be unique only inside one window: 1 is Simulate in
// the calculator, Close in the status window and OK in the settings.
QPushButton* FarmButton(const char* text, int id)
{
    return NamedControl(new QPushButton(QString::fromLatin1(text)), id);
}

// The Help button of a window: it opens the farm's page at the window's
// topic, greyed when the window was given no way to open it.
QPushButton* FarmHelpButton(QDialog& window, const FarmHelp& help, int topic)
{
    auto* button = FarmButton("Help", kFarmHelpButton);
    button->setEnabled(static_cast<bool>(help));
    // help and topic are captured by value, because the constructor that passed them has returned
    // by the time of a click. With the window as context, the connection ends when the window is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, &window, [help, topic] {
        if (help)
            help(topic);
    });
    return button;
}

QLineEdit* FarmReadOnlyEdit(int id)
{
    auto* edit = NamedControl(new QLineEdit, id);
    edit->setReadOnly(true);
    return edit;
}

// Wide enough for a whole stage line or a full path.
void FarmWideEdit(QLineEdit& edit, int characters)
{
    edit.setMinimumWidth(edit.fontMetrics().averageCharWidth() * characters);
}

// A label and its control on one row of a grid.
template <class Control>
Control* AddLabelledRow(QGridLayout& grid, int row, const char* label, Control* control)
{
    grid.addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
    grid.addWidget(control, row, 1);
    return control;
}

QLineEdit* AddValueRow(QGridLayout& grid, int row, const char* label, int id)
{
    return AddLabelledRow(grid, row, label, NamedControl(new QLineEdit, id));
}

// A row of the settings window holds a text or a number of the settings;
// an unreadable number is kept as one the checks refuse.
struct SettingRow {
    const char* label;
    int id;
    // Exactly one of text and number is set in a row, and the null one tells SettingText() and
    // TakeSettingText() which kind it is.
    std::string FarmSettings::*text;
    int FarmSettings::*number;
    int unreadable;
};

// The order fixes both the rows of the window and the index into edits_. The time limit uses -1
// for unreadable input because 0 is a valid entry there, meaning the partition's own limit; the
// other two numbers use 0.
constexpr SettingRow kSettingRows[] = {
    {"Submit host (empty: this machine's Slurm)", CFarmSettingsDlg::kHostEdit, &FarmSettings::submitHost, nullptr, 0},
    {"Slurm configuration (empty: the default)", CFarmSettingsDlg::kConfigEdit, &FarmSettings::slurmConfig, nullptr, 0},
    {"Job folder (shared with the nodes)", CFarmSettingsDlg::kJobFolderEdit, &FarmSettings::jobRoot, nullptr, 0},
    {"Engine on the nodes", CFarmSettingsDlg::kEngineEdit, &FarmSettings::enginePath, nullptr, 0},
    {"Partition (empty: the default)", CFarmSettingsDlg::kPartitionEdit, &FarmSettings::partition, nullptr, 0},
    {"Time limit per case (minutes, 0: the partition's)", CFarmSettingsDlg::kTimeLimitEdit, nullptr,
     &FarmSettings::timeLimitMinutes, -1},
    {"Most tasks of one array", CFarmSettingsDlg::kMaxTasksEdit, nullptr, &FarmSettings::maxArrayTasks, 0},
    {"Wait for a cluster that does not answer (minutes)", CFarmSettingsDlg::kOutageEdit, nullptr,
     &FarmSettings::outageMinutes, 0},
};
// The dialog's loops index this table and edits_ with the same i up to kSettingCount, so a row
// added here needs that constant raised too.
static_assert(std::size(kSettingRows) == CFarmSettingsDlg::kSettingCount);

std::string SettingText(const FarmSettings& settings, const SettingRow& row)
{
    return row.text ? settings.*row.text : std::to_string(settings.*row.number);
}

void TakeSettingText(FarmSettings& settings, const SettingRow& row, const QString& typed)
{
    if (row.text) {
        settings.*row.text = platform::fromQString(typed);
        return;
    }
    bool ok = false;
    // toInt() takes the whole string or fails: "90" gives 90, while "90 min" and an empty field
    // leave ok false and store the row's unreadable value, -1 for the time limit.
    const int value = typed.toInt(&ok);
    settings.*row.number = ok ? value : row.unreadable;
}

} // namespace

// ---- cost calculator -------------------------------------------------------------

CFarmCostDlg::CFarmCostDlg(std::string profile, double time, int count, ProbeRunState* runState, QWidget* parent,
                           FarmHelp help)
    : QDialog(parent), profile_(std::move(profile)), calculator_(time, count), runState_(runState)
{
    setWindowTitle(QStringLiteral("Nimbrosa Cost Calculator"));
    auto* grid = new QGridLayout;
    simCount_ = AddValueRow(*grid, 0, "Number of simulations", kSimCountEdit);
    estimatedTime_ = AddValueRow(*grid, 1, "Estimated Simulation Time (Sec's)", kEstimatedTimeEdit);
    lastTime_ = AddValueRow(*grid, 2, "Last Simulation Time (Sec's)", kLastTimeEdit);
    speed_ = AddValueRow(*grid, 3, "Speed of This Computer (TeraTops/Sec)", kSpeedEdit);
    estimatedCost_ = AddValueRow(*grid, 4, "Estimated Cost (TeraTops)", kEstimatedCostEdit);
    authorizedCost_ = AddValueRow(*grid, 5, "Authorized Cost (TeraTops)", kAuthorizedCostEdit);
    address_ = AddValueRow(*grid, 6, "Nimbrosa IP Address", kAddressEdit);
    address_->setMaxLength(static_cast<int>(kFarmAddressLimit));
    // The farm settings' submit host: changed in the Farm Settings window,
    // so that a batch never changes where later ones go.
    address_->setReadOnly(true);
    auto* balanceButton = FarmButton("Account Balance", kBalanceButton);
    balance_ = NamedControl(new QLineEdit, kBalanceEdit);
    grid->addWidget(balanceButton, 7, 0);
    grid->addWidget(balance_, 7, 1);

    auto* modeBox = new QGroupBox(QStringLiteral("Mode"));
    auto* modeLayout = new QVBoxLayout(modeBox);
    mode_ = new QButtonGroup(this);
    auto* wait = NamedControl(new QRadioButton(QStringLiteral("Wait for Nimbrosa to finish")), kWaitRadio);
    auto* notify = NamedControl(new QRadioButton(QStringLiteral("Notify Me when Nimbrosa is finished")), kNotifyRadio);
    // The button ids are the FarmWaitMode values themselves, so ExchangeControls() can cast
    // checkedId() to the mode and find the button from the mode without a table.
    mode_->addButton(wait, static_cast<int>(FarmWaitMode::WaitForFarm));
    mode_->addButton(notify, static_cast<int>(FarmWaitMode::NotifyWhenFinished));
    modeLayout->addWidget(wait);
    modeLayout->addWidget(notify);
    eliminatePrint_ = NamedControl(new QCheckBox(QStringLiteral("Eliminate print commands")), kEliminatePrintBox);

    auto* simulate = FarmButton("Simulate", kSimulateButton);
    simulate->setDefault(true);
    auto* cancel = FarmButton("Cancel", kCancelButton);
    auto* doCalc = FarmButton("DoCalc", kDoCalcButton);
    auto* helpButton = FarmHelpButton(*this, help, kHelpTopic);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {simulate, cancel, helpButton, doCalc})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(modeBox);
    layout->addWidget(eliminatePrint_);
    layout->addLayout(buttons);

    connect(doCalc, &QPushButton::clicked, this, [this] { OnDoCalc(); });
    connect(simulate, &QPushButton::clicked, this, [this] { OnSimulate(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(balanceButton, &QPushButton::clicked, this, [this] { OnAccountBalance(); });

    // Opened through profile_, since the profile parameter was moved from. This comes last because
    // ExchangeControls() touches the edits, mode buttons and check box created above, and shows
    // the values as they stand after Open().
    calculator_.Open(profile_);
    ExchangeControls(false);
}

bool CFarmCostDlg::ExchangeControls(bool save)
{
    platform::DataExchange dx(this, save);
    const std::pair<int, double*> values[] = {
        {kEstimatedCostEdit, &calculator_.estimatedCost}, {kEstimatedTimeEdit, &calculator_.estimatedTime},
        {kLastTimeEdit, &calculator_.lastTime},           {kAuthorizedCostEdit, &calculator_.authorizedCost},
        {kSpeedEdit, &calculator_.computerSpeed},         {kBalanceEdit, &calculator_.accountBalance},
    };
    // Each edit is registered under the number in its object name, the same id the values table
    // uses. A control named with anything but a number would register as 0 and not under its id.
    for (QLineEdit* edit :
         {simCount_, estimatedCost_, estimatedTime_, lastTime_, authorizedCost_, speed_, address_, balance_})
        dx.addControl(edit->objectName().toInt(), edit);
    try {
        // An invalid value is named ("Invalid Spice Value") and put back.
        for (const auto& [id, value] : values)
            DDX_SpiceValue(dx, id, *value);
    } catch (const platform::DataExchangeFailure&) {
        return false;
    }
    if (save) {
        bool ok = false;
        // A count that is not a whole number, or is negative, leaves simCount as it was: with 20
        // held, "-5" or "abc" keeps 20, while "0" is taken as 0.
        const int count = simCount_->text().trimmed().toInt(&ok);
        if (ok && count >= 0)
            calculator_.simCount = count;
        // checkedId() is -1 when no button is checked; max() turns that into 0 before the cast.
        calculator_.waitMode = static_cast<FarmWaitMode>(std::max(0, mode_->checkedId()));
        calculator_.eliminatePrintCommands = eliminatePrint_->isChecked();
    } else {
        simCount_->setText(QString::number(calculator_.simCount));
        // The address goes to the window only. The save branch does not read it, so the text shown
        // for an empty host cannot end up in farmAddress.
        address_->setText(calculator_.farmAddress.empty() ? QStringLiteral("(this machine's Slurm)")
                                                          : platform::toQString(calculator_.farmAddress));
        mode_->button(static_cast<int>(calculator_.waitMode))->setChecked(true);
        eliminatePrint_->setChecked(calculator_.eliminatePrintCommands);
    }
    return true;
}

void CFarmCostDlg::OnDoCalc()
{
    if (!ExchangeControls(true))
        return;
    std::string message;
    if (!calculator_.Calculate(message)) {
        platform::messages().show(message, "", platform::mb::Ok);
        return;
    }
    ExchangeControls(false);
}

void CFarmCostDlg::OnSimulate()
{
    if (!ExchangeControls(true))
        return;
    std::string message;
    if (!calculator_.Accept(profile_, message)) {
        platform::messages().show(message, "", platform::mb::Ok);
        return;
    }
    // Set only once Accept() has succeeded, so a cancelled or refused calculator leaves the run
    // state alone. runState_ is optional and may be null.
    if (runState_)
        runState_->remoteRun = calculator_.eliminatePrintCommands;
    accept();
}

void CFarmCostDlg::OnAccountBalance()
{
    platform::messages().show(kFarmBalanceUnknown, "", platform::mb::Ok);
}

// ---- status window ---------------------------------------------------------------

CRemoteSimStatusDlg::CRemoteSimStatusDlg(CDlgThread& thread, double cost, QWidget* parent, FarmHelp help)
    : QDialog(parent), thread_(thread)
{
    // thread_ is a reference: the worker has to outlive this window, which RunCases() ensures by
    // declaring it first.
    setWindowTitle(QStringLiteral("Remote Simulation Status"));
    auto* statusBox = new QGroupBox(QStringLiteral("Status"));
    auto* stageLayout = new QVBoxLayout(statusBox);
    // stages_ keeps the edits in stage order, the order in which Refresh() reads view.stageLines;
    // their ids run on from kFirstStageEdit: 1028, 1029 and so forth.
    for (int i = 0; i < kFarmStageCount; ++i) {
        QLineEdit* stage = FarmReadOnlyEdit(kFirstStageEdit + i);
        FarmWideEdit(*stage, 48);
        stages_[static_cast<std::size_t>(i)] = stage;
        stageLayout->addWidget(stage);
    }
    sent_ = NamedControl(new QProgressBar, kSentProgress);
    run_ = NamedControl(new QProgressBar, kRunProgress);
    // Index 3 puts the sending bar below the third stage line and above the fourth. It counts
    // layout items, so it holds only while the stage edits are the sole ones there.
    stageLayout->insertWidget(3, sent_);
    stageLayout->addWidget(run_);
    counts_ = FarmReadOnlyEdit(kCountsEdit);
    stageLayout->addWidget(counts_);
    finish_ = FarmReadOnlyEdit(kFinishEdit);
    stageLayout->addWidget(finish_);

    auto* figures = new QGridLayout;
    QLineEdit* costEdit = FarmReadOnlyEdit(kCostEdit);
    SetWindowSpiceValue(costEdit, cost);
    QLineEdit* estimatedCost = FarmReadOnlyEdit(kEstimatedCostEdit);
    SetWindowSpiceValue(estimatedCost, cost);
    // The cluster keeps no account of cost: nothing to authorize there.
    auto* authorize = FarmButton("Authorized Cost", kAuthorizedCostButton);
    authorize->setEnabled(false);
    QLineEdit* authorized = FarmReadOnlyEdit(kAuthorizedCostEdit);
    AddLabelledRow(*figures, 0, "Cost", costEdit);
    remainingTime_ = AddLabelledRow(*figures, 1, "Estimated time remaining", FarmReadOnlyEdit(kRemainingTimeEdit));
    AddLabelledRow(*figures, 2, "Estimated Cost", estimatedCost);
    figures->addWidget(authorize, 3, 0);
    figures->addWidget(authorized, 3, 1);

    status_ = NamedControl(new QPlainTextEdit, kStatusEdit);
    status_->setReadOnly(true);
    status_->setMaximumHeight(90);
    auto* failureBox = new QGroupBox(QStringLiteral("Failed Cases"));
    auto* failureLayout = new QVBoxLayout(failureBox);
    failures_ = NamedControl(new QPlainTextEdit, kFailuresEdit);
    failures_->setReadOnly(true);
    failures_->setLineWrapMode(QPlainTextEdit::NoWrap);
    failureLayout->addWidget(failures_);
    auto* messageBox = new QGroupBox(QStringLiteral("Nimbrosa Messages"));
    auto* messageLayout = new QVBoxLayout(messageBox);
    messages_ = NamedControl(new QPlainTextEdit, kMessagesEdit);
    messages_->setReadOnly(true);
    messageLayout->addWidget(messages_);

    abort_ = FarmButton("Abort", kAbortButton);
    auto* close = FarmButton("Close", kCloseButton);
    auto* refresh = FarmButton("Refresh", kRefreshButton);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {abort_, refresh, close, FarmHelpButton(*this, help, kHelpTopic)})
        buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statusBox);
    layout->addLayout(figures);
    layout->addWidget(status_);
    layout->addWidget(failureBox);
    layout->addWidget(messageBox);
    layout->addLayout(buttons);

    connect(abort_, &QPushButton::clicked, this, [this] { OnAbort(); });
    // Closing only hides the window. The batch goes on, and RunCases() learns through isVisible()
    // that the window no longer has to be kept open.
    connect(close, &QPushButton::clicked, this, [this] {
        shown_ = false;
        hide();
    });
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    timer_ = new QTimer(this);
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, [this] { Refresh(); });
    timer_->start();
    // Fills the window at once; otherwise it would stay blank until the first tick 250 ms later.
    // All the controls must exist by now.
    Refresh();
}

void CRemoteSimStatusDlg::Refresh()
{
    const FarmStatusView view = FarmStatusViewOf(thread_.Snapshot());
    for (int i = 0; i < kFarmStageCount; ++i)
        SetFarmText(*stages_[static_cast<std::size_t>(i)], view.stageLines[static_cast<std::size_t>(i)]);
    SetFarmText(*status_, view.statusLine);
    SetFarmText(*counts_, view.countsText);
    SetFarmText(*failures_, view.failuresText);
    SetFarmText(*finish_, view.remainingText);
    SetFarmText(*remainingTime_, view.remainingTime);
    // The cursor moves to the end only when the text changed, so new messages scroll into view but
    // a user reading older ones is not pulled down on every tick.
    if (messages_->toPlainText() != platform::toQString(view.messageText)) {
        SetFarmText(*messages_, view.messageText);
        messages_->moveCursor(QTextCursor::End);
    }
    // A range of 0 to 0 makes Qt draw a busy indicator. The upper end is therefore at least 1: a
    // sentRange of 0 gives the range 0 to 1, an ordinary bar.
    sent_->setRange(0, std::max(1, view.sentRange));
    sent_->setValue(view.sentCount);
    run_->setRange(0, std::max(1, view.runRange));
    run_->setValue(view.runCount);
    // Abort also stays enabled while a cancel is pending, because the second press is the user's
    // way to stop watching.
    abort_->setEnabled(view.abortEnabled || thread_.Snapshot().abortPending);
}

void CRemoteSimStatusDlg::OnAbort()
{
    // Read before Abort(), so that the count covers earlier presses only and not this one.
    const bool first = thread_.Snapshot().abortCount == 0;
    thread_.Abort();
    if (!first) {
        // Not waiting for the cluster's answer any longer.
        shown_ = false;
        hide();
        return;
    }
    Refresh();
}

// ---- settings ---------------------------------------------------------------------

CFarmSettingsDlg::CFarmSettingsDlg(std::string profile, QWidget* parent, FarmHelp help)
    : QDialog(parent), profile_(std::move(profile))
{
    setWindowTitle(QStringLiteral("Farm Settings"));
    const FarmSettings stored = ReadFarmSettings(profile_);
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const SettingRow& row = kSettingRows[i];
        auto* edit = NamedControl(new QLineEdit(platform::toQString(SettingText(stored, row))), row.id);
        FarmWideEdit(*edit, 40);
        edits_[i] = AddLabelledRow(*grid, static_cast<int>(i), row.label, edit);
    }
    auto* test = FarmButton("Test", kTestButton);
    auto* ok = FarmButton("OK", kOkButton);
    ok->setDefault(true);
    auto* cancel = FarmButton("Cancel", kCancelButton);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {test, ok, cancel, FarmHelpButton(*this, help, kHelpTopic)})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(test, &QPushButton::clicked, this, [this] { OnTest(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

FarmSettings CFarmSettingsDlg::Settings() const
{
    // Starts from default settings, not the stored ones: a field of FarmSettings without a row in
    // the table comes out with its default, and OnOk() passes it on like that.
    FarmSettings settings;
    for (std::size_t i = 0; i < kSettingCount; ++i)
        TakeSettingText(settings, kSettingRows[i], edits_[i]->text().trimmed());
    return settings;
}

void CFarmSettingsDlg::OnTest()
{
    std::string error;
    // Tries what is typed now, saved or not, and writes nothing to the profile. A null transport
    // means no connection could be set up, and error says why.
    FarmConnection connection = ConnectFarm(Settings(), error);
    if (!connection.transport) {
        platform::messages().show(error, "", platform::mb::Ok | platform::mb::IconError);
        return;
    }
    const FarmResult connected = connection.transport->Connect();
    platform::messages().show(connected.message, "",
                              platform::mb::Ok |
                                  (connected.ok ? platform::mb::IconInformation : platform::mb::IconError));
}

void CFarmSettingsDlg::OnOk()
{
    // One reading of the edits is both checked and written, so what is handed to the profile is
    // exactly what passed. Either failure keeps the window open with the entries.
    const FarmSettings settings = Settings();
    const std::string problem = FarmSettingsProblem(settings);
    if (!problem.empty()) {
        platform::messages().show(problem, "", platform::mb::Ok | platform::mb::IconError);
        return;
    }
    if (!WriteFarmSettings(profile_, settings)) {
        platform::messages().show("The farm settings could not be written.", "",
                                  platform::mb::Ok | platform::mb::IconError);
        return;
    }
    accept();
}

// ---- the farm of a run ---------------------------------------------------------

WindowRunFarm::WindowRunFarm(std::string profile, double secondsPerRun, ProbeRunState* runState, QWidget* parent,
                             FarmHelp help)
    : profile_(std::move(profile)), secondsPerRun_(secondsPerRun > 0.0 ? secondsPerRun : 1.0), runState_(runState),
      parent_(parent), help_(std::move(help))
{
}

// Runs the calculator modally. Cancel returns false and leaves cost_ and waitMode_ at their
// previous values; acceptance stores both for the RunCases() that follows.
bool WindowRunFarm::ConfirmCost(int count)
{
    CFarmCostDlg dialog(profile_, secondsPerRun_, count, runState_, parent_, help_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    cost_ = dialog.calculator().estimatedCost;
    waitMode_ = dialog.calculator().waitMode;
    return true;
}

FarmBatchEnd WindowRunFarm::RunCases(const std::vector<FarmCase>& cases, const std::string& jobName)
{
    std::string error;
    FarmConnection connection = ConnectFarm(ReadFarmSettings(profile_), error);
    if (!connection.transport)
        return {FarmJobState::Failed, error, false};
    // The worker takes over the connection, which must not be used here afterwards. It is declared
    // before the window because locals are destroyed in reverse order and the window refers to it.
    CDlgThread thread(std::move(connection), cases, jobName,
                      FarmStatus(FarmEstimatorTimeMs(secondsPerRun_), static_cast<int>(cases.size())));
    CRemoteSimStatusDlg window(thread, cost_, parent_, help_);
    const bool notify = waitMode_ == FarmWaitMode::NotifyWhenFinished;
    // Modality has to be set before show() to take effect. In notify mode the window is never
    // shown, but it is still created and refreshed.
    window.setModal(true);
    if (!notify)
        window.show();
    QEventLoop loop;
    QTimer watch;
    // A batch that was sent and failed keeps its window, with the failed
    // cases and their reasons, until the user closes it; one that never
    // went out is told by the run's message alone.
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!thread.WaitUntilOver(0))
            return;
        window.Refresh();
        const FarmJobSnapshot ended = thread.Snapshot();
        const bool sent = ended.marks[static_cast<std::size_t>(FarmStage::Preparing)] == FarmStageMark::Done;
        // Each of the three conditions is enough to end the loop. A failed batch with Preparing
        // done and the window open meets none, so the 100 ms ticks go on until the user closes it;
        // one that fails with Preparing unfinished quits on the first such tick.
        if (!window.isVisible() || ended.state != FarmJobState::Failed || !sent)
            loop.quit();
    });
    watch.start(100);
    loop.exec();
    window.Refresh();
    const FarmJobSnapshot snapshot = thread.Snapshot();
    // A failure is reported by the run that sent the batch; the other ends
    // are told here to a user who did not watch.
    if (notify && snapshot.state != FarmJobState::Failed)
        platform::messages().show(FarmFinishedNotice(snapshot, jobName), "",
                                  platform::mb::Ok | platform::mb::IconInformation);
    // Unreachable means failed while still at the Connecting stage; a batch that failed at another
    // stage gives false, as does the early return above for a missing transport.
    const bool unreachable = snapshot.state == FarmJobState::Failed && snapshot.stage == FarmStage::Connecting;
    return {snapshot.state, FarmStatusViewOf(snapshot).statusLine, unreachable};
}

} // namespace browser
