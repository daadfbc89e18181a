// The farm client's two windows, thin layers over farm_cost and
// farm_thread: the cost calculator (dialog 256) shown before a batch goes
// to the cluster, and the status window (dialog 231) that follows a batch
// through its eight stages, lists the cluster's answers and aborts it.
// They belong to browser_ui.
#pragma once

#include "browser/launcher/farm_cost.h"
#include "browser/launcher/farm_thread.h"
#include "browser/netlist/run_sequence.h"
#include "browser/parts/help_topics.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace browser {

struct ProbeRunState;

// The farm's help page, as the windows name it below the install directory
// (its HTML page: Help/RemoteSpice.html), and how a window opens it at its
// topic (the anchor "hid-<topic>"); a window given none greys its Help.
inline constexpr const char* kFarmHelpFile = "Help\\RemoteSpice.chm";
using FarmHelp = std::function<void(int topic)>;
// The Help button of the farm's windows.
inline constexpr int kFarmHelpButton = 9;

// "Nimbrosa Cost Calculator". Simulate (OK) closes it only when the cost is
// within the authorized cost; the settings are then written to the profile
// and the run state takes "Eliminate print commands".
class CFarmCostDlg : public QDialog {
public:
    static constexpr int kTemplateId = 256;
    static constexpr int kSimCountEdit = 1327, kEstimatedCostEdit = 1328, kEstimatedTimeEdit = 1326,
                         kLastTimeEdit = 1325, kAuthorizedCostEdit = 1329, kSpeedEdit = 1330, kAddressEdit = 1331,
                         kBalanceButton = 1333, kBalanceEdit = 1334, kWaitRadio = 1335, kNotifyRadio = 1336,
                         kEliminatePrintBox = 1338, kDoCalcButton = 1332, kSimulateButton = 1, kCancelButton = 2;

    static constexpr int kHelpTopic = help::kDialogBase + kTemplateId;

    // time: the estimated time of one simulation in seconds. The farm's
    // address is the submit host of the farm settings, shown only.
    CFarmCostDlg(std::string profile, double time, int count, ProbeRunState* runState = nullptr,
                 QWidget* parent = nullptr, FarmHelp help = {});

    void OnDoCalc();
    void OnSimulate();
    void OnAccountBalance();
    const FarmCostCalculator& calculator() const { return calculator_; }

private:
    // Reads the controls into the values (save) or shows the values; false
    // after an invalid SPICE value was named.
    bool ExchangeControls(bool save);

    std::string profile_;
    FarmCostCalculator calculator_;
    ProbeRunState* runState_ = nullptr;
    QLineEdit* simCount_ = nullptr;
    QLineEdit* estimatedCost_ = nullptr;
    QLineEdit* estimatedTime_ = nullptr;
    QLineEdit* lastTime_ = nullptr;
    QLineEdit* authorizedCost_ = nullptr;
    QLineEdit* speed_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* balance_ = nullptr;
    QButtonGroup* mode_ = nullptr;
    QCheckBox* eliminatePrint_ = nullptr;
};

// "Remote Simulation Status": a 250 ms timer (231) shows the worker's
// latest snapshot: the stages, the cases pending, running, finished and
// failed, each failed case with its reason, and the cluster's answers;
// Abort asks the worker to cancel the batch (a second press only hides the
// window), Close hides it.
class CRemoteSimStatusDlg : public QDialog {
public:
    static constexpr int kTemplateId = 231;
    static constexpr int kTimerId = 231;
    static constexpr int kHelpTopic = help::kDialogBase + kTemplateId;
    static constexpr int kFirstStageEdit = 1028;
    static constexpr int kCostEdit = 1309, kRemainingTimeEdit = 1307, kStatusEdit = 1322, kSentProgress = 1324,
                         kRunProgress = 1325, kFinishEdit = 1337, kEstimatedCostEdit = 1341,
                         kAuthorizedCostButton = 1340, kAuthorizedCostEdit = 1342, kMessagesEdit = 1344,
                         kCountsEdit = 1345, kFailuresEdit = 1346, kRefreshButton = 1308, kCloseButton = 1,
                         kAbortButton = 2;

    // cost: the cost calculator's estimated cost of the batch.
    CRemoteSimStatusDlg(CDlgThread& thread, double cost, QWidget* parent = nullptr, FarmHelp help = {});

    // Shows the worker's latest snapshot (the timer calls it).
    void Refresh();
    void OnAbort();
    bool shown() const { return shown_; }

private:
    CDlgThread& thread_;
    bool shown_ = true;
    std::array<QLineEdit*, kFarmStageCount> stages_{};
    QPlainTextEdit* status_ = nullptr;
    QPlainTextEdit* messages_ = nullptr;
    QLineEdit* counts_ = nullptr;
    QPlainTextEdit* failures_ = nullptr;
    QLineEdit* finish_ = nullptr;
    QLineEdit* remainingTime_ = nullptr;
    QProgressBar* sent_ = nullptr;
    QProgressBar* run_ = nullptr;
    QPushButton* abort_ = nullptr;
    QTimer* timer_ = nullptr;
};

// "Farm Settings": where batches go (the "Farm" section of a profile).
// Test asks the cluster's controller through the settings as they stand;
// OK keeps them only when nothing keeps them from sending a batch.
class CFarmSettingsDlg : public QDialog {
public:
    static constexpr int kHostEdit = 1401, kConfigEdit = 1402, kJobFolderEdit = 1403, kEngineEdit = 1404,
                         kPartitionEdit = 1405, kTimeLimitEdit = 1406, kMaxTasksEdit = 1407, kTestButton = 1408,
                         kOutageEdit = 1409, kOkButton = 1, kCancelButton = 2;
    static constexpr int kHelpTopic = help::kDialogBase + 1400;
    // One edit a setting: host, configuration, job folder, engine,
    // partition, time limit, most tasks, outage wait.
    static constexpr std::size_t kSettingCount = 8;

    explicit CFarmSettingsDlg(std::string profile, QWidget* parent = nullptr, FarmHelp help = {});
    // The settings as the controls hold them.
    FarmSettings Settings() const;
    void OnTest();
    void OnOk();

private:
    std::string profile_;
    std::array<QLineEdit*, kSettingCount> edits_{};
};

// The farm of a Simulation Control run, in windows: the cost calculator
// before the batch, then the batch through the cluster the profile's "Farm"
// settings name. In the calculator's "Wait" mode the status window follows
// it (Close only hides the window) and, when the batch was sent and
// failed, stays open with the failed cases and their reasons until it is
// closed; in its
// "Notify" mode no window stays open, and a message tells the user once the
// batch has ended.
class WindowRunFarm : public RunFarm {
public:
    // secondsPerRun: the time of one simulation (the last run's, or 1 s
    // when unknown); runState takes "Eliminate print commands"; help opens
    // the farm's help page.
    WindowRunFarm(std::string profile, double secondsPerRun, ProbeRunState* runState, QWidget* parent,
                  FarmHelp help = {});
    bool ConfirmCost(int count) override;
    FarmBatchEnd RunCases(const std::vector<FarmCase>& cases, const std::string& jobName) override;

private:
    std::string profile_;
    double secondsPerRun_ = 1.0;
    ProbeRunState* runState_ = nullptr;
    QWidget* parent_ = nullptr;
    FarmHelp help_;
    double cost_ = 0.0;
    FarmWaitMode waitMode_ = FarmWaitMode::WaitForFarm;
};

} // namespace browser
