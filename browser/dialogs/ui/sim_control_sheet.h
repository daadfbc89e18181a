// The "Simulation Control" sheet: the Main page (CSimMainPage), the
// Measurements page that SimControlServices makes, and the Test
// Configurations page (CTestConfigsPage), on the library's property sheet.
// The pages are thin windows over sim_control.h and test_configs.h.
//
// Windows of other parts of the library (the Measurements page, the
// Measurement Results dialog, the Sweep set-up, Select Failure Mode) are
// reached through SimControlServices; a button whose service is not given
// stays greyed.
#pragma once

#include "browser/dialogs/sim_control.h"
#include "browser/dialogs/test_configs.h"
#include "browser/sheet/ui/property_sheet.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QDialog;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace browser {

class SpiceDoc;

struct SimControlServices {
    // The Measurements page of the sheet (owned by the sheet's run).
    std::function<std::unique_ptr<CPropertyPageBase>(SpiceDoc&)> makeMeasurementsPage;
    // A modeless Measurement Results window of the Main page, shown; it
    // deletes itself when it closes, and the page deletes those still open
    // when it goes. Null when the window could not be made.
    std::function<QDialog*(SpiceDoc&, QWidget& owner)> openResultsDialog;
    // Refills an open Measurement Results dialog after a run.
    std::function<void(QDialog&)> refreshResultsDialog;
    // The fault-tree design window ("Test Design"); hidden without it.
    std::function<void(SpiceDoc&)> runTestDesign;
    // Select Failure Mode on a part: the choice, or nullopt for Cancel.
    std::function<std::optional<FaultChoice>(SpiceDoc&, int part)> selectFailureMode;
    // The farm a "Remote Spice" batch goes to; the box stays hidden without
    // it or when it makes none (no cluster set up).
    std::function<std::unique_ptr<RunFarm>(SpiceDoc&, QWidget& owner)> makeRemoteFarm;
    // The farm settings window ("Farm..." beside "Remote Spice"; hidden
    // without it): true when the user kept new settings.
    std::function<bool(QWidget& owner)> editFarmSettings;
};

// What the Main page keeps between openings of the sheet.
struct SimControlMemory {
    std::vector<int> selection; // the list's selected entries when it closed
    bool selectionStored = false;
    int templateIndex = 0;
    std::string templateName;
    int faultPart = -1;      // the part the last fault choice ended on
    FaultChoice faultChoice; // what Select Failure Mode offers next
};

class CSimMainPage : public CPropertyPageBase {
public:
    static constexpr int kTemplateId = 161;
    // Control ids.
    static constexpr int kTestConfigList = 1016, kSetupButton = 1035, kPartsButton = 1191, kResultsButton = 1004,
                         kSimulateButton = 1005, kOkButton = 1, kHelpButton = 57670, kTestDesignButton = 1228,
                         kAlarmButton = 1270, kStatusButton = 1271, kFaultButton = 1183, kStandardMode = 1008,
                         kMonteMode = 1009, kTemplateMode = 1011, kSweepMode = 1010, kOptimizerMode = 1105,
                         kFaultsMode = 1012, kTemplateList = 1381, kTemplateHelp = 1356, kInteractive = 1013,
                         kBatch = 1018, kScriptBox = 1166, kRemoteSpiceBox = 1296, kFarmSettingsButton = 1297,
                         kStandardSetup = 1409, kMonteSetup = 1405, kOptimizeSetup = 1406, kSweepSetup = 1407,
                         kParametersSetup = 1408, kToleranceSetup = 1419, kSaveDataButton = 1622;

    CSimMainPage(SpiceDoc& doc, SimControlServices& services, SimControlMemory& memory, SimControlDrawing& drawing);
    ~CSimMainPage() override;
    // The sheet edits no part, so no part asks the page's kind.
    Kind kind() const override { return Kind::Label; }

    void InitializePage() override;
    bool ExchangeData(bool save) override;
    void OnActivated() override;
    void OnCancel() override;

    // The handlers, as the buttons call them.
    void OnSimulateSelections();
    void OnFault();
    void OnAlarm();
    void OnResults();
    void OnSetup();
    void OnSweepSetup();
    void OnOptimizeSetup();
    void OnSetupDialog(int dialogId);
    void OnSaveDataFrom();
    void OnTemplateHelp();
    void OnOk();

    const std::vector<MainListEntry>& entries() const { return entries_; }
    std::vector<int> SelectedEntries() const;
    const MainPageSelection& selectionState() const { return state_; }
    const ModeControls& modes() const { return choices_.modes; }
    bool polling() const;
    // The open Measurement Results dialogs.
    std::size_t resultDialogCount() const;
    void RefreshResultDialogs();

private:
    void BuildControls();
    void FillList();
    void FillTemplates();
    void OnSelectionChanged();
    void OnModeButton(RunMode mode);
    void OnTemplateChosen();
    void ShowModes();
    void ReadModes();
    bool RequireProject();
    // A refusal in a box without a caption.
    void Refuse(const std::string& text);

    SpiceDoc& doc_;
    SimControlServices& services_;
    SimControlMemory& memory_;
    SimControlDrawing& drawing_;
    bool initDone_ = false;
    bool pollBusy_ = false;
    std::vector<MainListEntry> entries_;
    MainPageSelection state_;
    MainPageChoices choices_;
    std::vector<std::string> templates_;
    std::vector<QPointer<QDialog>> resultDialogs_; // null once a window closed

    QListWidget* list_ = nullptr;
    QListWidget* templateList_ = nullptr;
    QPushButton* faultButton_ = nullptr;
    QCheckBox* scriptBox_ = nullptr;
    QCheckBox* remoteBox_ = nullptr;
    // Shows "Remote Spice" when a farm is set up.
    void ShowRemoteChoice();
    QRadioButton* interactive_ = nullptr;
    QRadioButton* batch_ = nullptr;
    std::vector<std::pair<RunMode, QRadioButton*>> modeButtons_;
    QTimer* pollTimer_ = nullptr;
};

class CTestConfigsPage : public CPropertyPageBase {
public:
    static constexpr int kTemplateId = 162;
    static constexpr int kConfigList = 1090, kSetupList = 1091, kPairList = 1016, kAddButton = 1035,
                         kDeleteButton = 1001, kOkButton = 1, kHelpButton = 57670;

    CTestConfigsPage(SpiceDoc& doc, SimControlDrawing& drawing);
    Kind kind() const override { return Kind::Label; }

    void InitializePage() override;
    bool ExchangeData(bool save) override;
    void OnActivated() override;
    void OnCancel() override;

    void OnAdd();
    void OnDelete();
    const TestConfigsEditor& editor() const { return editor_; }

private:
    void ShowPairs();
    void FillPairsWhenAsked();

    SpiceDoc& doc_;
    SimControlDrawing& drawing_;
    TestConfigsEditor editor_;
    // The pairs are rebuilt from the document when the sheet opens.
    bool rebuildPairs_ = true;
    QListWidget* configs_ = nullptr;
    QListWidget* setups_ = nullptr;
    QListWidget* pairs_ = nullptr;
};

// Runs the sheet modally for a document; its end code (1 OK, 2 Cancel).
// `runSheet` runs the built sheet (the sheet's own modal run unless a test
// gives its own).
int RunSimulationControlSheet(SpiceDoc& doc, SimControlServices& services, SimControlMemory& memory,
                              const std::function<int(CPropShhetDlog&)>& runSheet = {});

} // namespace browser
