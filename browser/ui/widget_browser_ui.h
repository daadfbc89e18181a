// The browser's user interface in a program with windows, as far as it is
// made of widgets yet: the notice window of a run the launcher prepares,
// the "Net List Errors" window of each document, the "Mixed Signal Logic
// Levels" dialog, the "Net List Editor" and the "Drawing Tree" window
// (widget_browser_ui.cpp); each document's "Alarm Summary Report" and "Set
// Measurement Limits" (widget_browser_ui_limits.cpp); the "Simulation
// Control" sheet (widget_browser_ui_sim_control.cpp); the Part
// Browser, Update Cache and User Property Help dialogs
// (widget_browser_ui_parts.cpp); the fault-tree design window
// (widget_browser_ui_fault_tree.cpp); the help pages, opened in the desktop's
// web browser (widget_browser_ui_help.cpp); the Alter dialog
// (widget_browser_ui_alter.cpp); the layout database questions
// (widget_browser_ui_layout.cpp).
// The browser library installs it (CBrowserApp::SetUi) when it makes its first
// object; the rest of BrowserUi keeps its defaults.
#pragma once

#include "browser/components/part_number_wizards.h"
#include "browser/dialogs/drawing_tree.h"
#include "browser/dialogs/fault_tree_window.h"
#include "browser/dialogs/net_list_editor.h"
#include "browser/dialogs/set_nominal.h"
#include "browser/dialogs/sim_setup.h"
#include "browser/dialogs/sweep_setup.h"
#include "browser/dialogs/ui/sim_control_sheet.h"
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/help_location.h"
#include "browser/partbrowser/part_browser_model.h"
#include "browser/partbrowser/update_cache.h"

#include <functional>
#include <map>
#include <memory>

class QDialog;
class QUrl;

namespace browser {

class CAlarmSummaryDlg;
class CDrawingTreeDlg;
class CNetListErrorsDlg;
class CPartBrowserDlg;

class WidgetBrowserUi : public BrowserUi {
public:
    WidgetBrowserUi();
    ~WidgetBrowserUi() override;
    std::unique_ptr<LauncherStatusView> MakeLauncherStatusView() override;
    void ShowNetListErrors(SpiceDoc& doc, const std::vector<int>& parts) override;
    void HideNetListErrors(SpiceDoc& doc) override;
    bool NetListErrorsDone(SpiceDoc& doc) override;
    void DocumentClosing(SpiceDoc& doc) override;
    int EditLogicLevels(SpiceDoc& doc, std::array<double, 12>& levels) override;
    int RunNetListEditor(SpiceDoc& doc, int& part) override;
    bool EnterText(bool expression, std::string& text) override;
    ClipboardTextState ReadClipboardText(std::string& text) override;
    bool ChooseFileToOpen(const std::string& caption, std::string& path) override;
    // The one "Drawing Tree" window, made on first use and kept; refreshed
    // and shown when it has a tree.
    bool ShowDrawingTree(SpiceDoc& doc, int config) override;
    CDrawingTreeDlg* DrawingTreeWindow() const { return drawingTree_.get(); }

    // ---- measurement limits and alarms ----
    void ShowAlarmSummary(SpiceDoc& doc) override;
    void AlarmSummaryAfterRun(SpiceDoc& doc) override;
    bool RunSetMeasurementLimits(SpiceDoc& doc, LimitRequest& request) override;
    // The document's "Alarm Summary Report" window (made hidden at its
    // first use and kept until the document closes).
    CAlarmSummaryDlg& AlarmSummaryWindow(SpiceDoc& doc);
    // What "Set Measurement Limits" remembers between confirmed uses.
    LimitMethodSettings limitSettings;

    // The document's "Net List Errors" window, null before its first use.
    CNetListErrorsDlg* NetListErrorsWindow(const SpiceDoc& doc) const;

    // ---- layout databases ----
    std::optional<std::string> ChooseLayoutDatabase(const std::string& defaultPath) override;
    std::optional<std::string> ChooseLayout(const std::vector<std::string>& layouts) override;

    // ---- the Part Browser and its dialogs ----
    int RunPartBrowser(SpiceDoc& doc, EditorMenu& menu, PartBrowserChoice& choice) override;
    int RunDialog(SpiceDoc& doc, int dialogId, int partId) override;
    void ShowUserPropertyHelp(const std::string& path, const std::string& subject) override;

    // ---- help ----
    // The page of a help file at a topic number, or of a help location
    // "<file>::/htm/<topic>.htm" at its topic; a missing page, one outside
    // the install tree's Help folder or a desktop that opens none is told.
    void ShowContextHelp(const std::string& file, int topic) override;
    void ShowHtmlHelp(const std::string& location) override;
    // Opens a help page's address; QDesktopServices unless a test sets its
    // own. False when nothing opened it.
    std::function<bool(const QUrl&)> openHelpUrl;

    // How a modal dialog runs: exec() unless a test sets its own.
    std::function<int(QDialog&)> runModal;
    // The selection and choice the Part Browser and Update Cache keep
    // between openings.
    PartBrowserMemory partBrowserMemory;
    UpdateCacheMemory updateCacheMemory;
    // The choices the part-number wizards remember between runs.
    components::WizardMemory partNumberWizardMemory;
    // ---- fault trees (widget_browser_ui_fault_tree.cpp) ----
    int RunFaultTreeDesign(SpiceDoc& doc) override;
    // The failure-state kind, guard band and report choices the design
    // window keeps between openings.
    FaultTreeWindowMemory faultTreeMemory;
    // Opens a file in the text editor at a search text; false when the
    // editor could not be reached.
    static bool OpenInTextEditor(const std::string& path, const std::string& searchText);

    // The configuration the Parameters dialog showed last (-1: none).
    int lastParamConfig = -1;
    // The optimizer set-up's first row shown and the part it goes back to.
    OptimizerSetupMemory optimizerSetupMemory;
    // The sweep set-up's first row shown, its starting part and what "Edit
    // Part" leaves for the next opening.
    SweepSetupMemory sweepSetupMemory;

    // The dialogs of the parameters and tolerance set-up: "Parameters"
    // (191), "Tolerance Definitions" (258) and the warning before
    // parameters are overwritten (273: OK, Cancel, or 3 for OK with "Don't
    // warn me again.").
    static constexpr int kParametersDialog = 191;
    static constexpr int kToleranceDefinitionsDialog = 258;
    static constexpr int kReplaceParametersDialog = 273;
    static constexpr int kReplaceParametersDontWarn = 3;
    // "Fault Simulation Status" over the current test configuration's
    // failures: Simulate makes the chosen ones its selected failures.
    static constexpr int kFaultSimulationStatusDialog = 257;
    // The footprint picker of a generic part (footprint_picker_dialog.h).
    static constexpr int kFootprintPickerDialog = 276;
    // "Footprint Pin Assignment" (pin_assignment_dialog.h) and "Mechanical
    // Properties" (mechanical_properties_dialog.h) of a part.
    static constexpr int kFootprintPinsDialog = 281;
    static constexpr int kMechanicalPropertiesDialog = 175;
    // "Export" in file-export mode on the document (widget_browser_ui_export.cpp):
    // OK runs the chosen export and the window closes.
    static constexpr int kExportDialog = 229;
    int RunExport(SpiceDoc& doc);

    // ---- the Alter dialog (widget_browser_ui_alter.cpp) ----
    int RunAlter(SpiceDoc& doc, IpcBillboard* mailbox, const std::string& name,
                 const std::shared_ptr<platform::Dispatch>& launcher) override;

    // ---- the Simulation Control sheet (widget_browser_ui_sim_control.cpp) ----
    static constexpr int kSimulationControlSheet = 161;
    // Runs the sheet (RunDialog 161); its end code.
    int RunSimulationControl(SpiceDoc& doc);
    void RaiseSimulationControl(SpiceDoc& doc) override;
    // The other windows the sheet opens; an empty one greys its button.
    SimControlServices simControlServices;
    // What the sheet's Main page keeps between openings.
    SimControlMemory simControlMemory;

private:
    // "by Tol" of Set Measurement Limits: the Set Tolerance dialog's numbers.
    std::optional<LimitsByTolerance> AskLimitsByTolerance();
    // Gives simControlServices the suite's windows (the constructor).
    void InstallSimControlServices();
    CPropShhetDlog* simControlSheet_ = nullptr; // while the sheet runs
    int RunModal(QDialog& dialog);
    // The run set-up windows and the parameters and tolerance dialogs;
    // kNotASetupDialog for any other dialog number.
    static constexpr int kNotASetupDialog = -1;
    int RunSetupDialog(SpiceDoc& doc, int dialogId);
    void OpenHelpPage(const HelpPage& page);

    std::map<const SpiceDoc*, std::unique_ptr<CNetListErrorsDlg>> netListErrors_;
    std::map<const SpiceDoc*, std::unique_ptr<CAlarmSummaryDlg>> alarmSummaries_;
    NetListEditorMemory netListEditor_;
    DrawingTreeMemory drawingTreeMemory_;
    std::unique_ptr<CDrawingTreeDlg> drawingTree_;
    const CBrowserApp* drawingTreeApp_ = nullptr; // the program context the window works in
};

} // namespace browser
