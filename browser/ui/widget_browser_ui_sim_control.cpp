// The "Simulation Control" sheet of the widget interface.
#include "browser/dialogs/ui/failure_dialogs.h"
#include "browser/dialogs/ui/measurement_results_dialog.h"
#include "browser/dialogs/ui/measurements_page.h"
#include "browser/launcher/farm_windows.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/part_index.h"
#include "browser/ui/widget_browser_ui.h"

#include <QApplication>

namespace browser {

// Fills the table of callbacks that RunSimulationControl hands to the sheet. Several of them
// capture this, so the table must not be used after this object is gone.
void WidgetBrowserUi::InstallSimControlServices()
{
    SimControlServices& s = simControlServices;
    s.makeMeasurementsPage = [](SpiceDoc& doc) { return std::make_unique<CMeasurementsPage>(doc); };
    s.openResultsDialog = [](SpiceDoc& doc, QWidget& owner) -> QDialog* { return CMeasResultsDlg::Open(doc, &owner); };
    s.refreshResultsDialog = [](QDialog& dialog) {
        // A dialog of another class is left alone.
        if (auto* results = dynamic_cast<CMeasResultsDlg*>(&dialog))
            results->Refresh(false);
    };
    s.runTestDesign = [this](SpiceDoc& doc) { RunFaultTreeDesign(doc); };
    s.selectFailureMode = [this](SpiceDoc& doc, int part) -> std::optional<FaultChoice> {
        // A reference into the sheet's memory, so a choice made here is still there when the
        // question comes up again; the caller receives a copy.
        FaultChoice& kept = simControlMemory.faultChoice;
        const bool chosen = SelectFailureMode(QApplication::activeWindow(), doc, part, kept,
                                              [this](QDialog& dialog) { return RunModal(dialog); });
        return chosen ? std::optional<FaultChoice>(kept) : std::nullopt;
    };
    // The farm's windows open the farm's help page at their topics.
    const FarmHelp farmHelp = [this](int topic) { ShowContextHelp(InstallDirectory() + kFarmHelpFile, topic); };
    // farmHelp is captured by value because the local ends with this method, while the callbacks
    // run later.
    s.makeRemoteFarm = [farmHelp](SpiceDoc& doc, QWidget& owner) -> std::unique_ptr<RunFarm> {
        // Without a configured farm the answer is a null pointer, which callers must expect.
        if (!FarmConfigured(kFarmProfile))
            return nullptr;
        return std::make_unique<WindowRunFarm>(kFarmProfile, doc.LastRunTime(), &doc.probeRunState(), &owner, farmHelp);
    };
    s.editFarmSettings = [this, farmHelp](QWidget& owner) {
        CFarmSettingsDlg dialog(kFarmProfile, &owner, farmHelp);
        return RunModal(dialog) == QDialog::Accepted;
    };
}

int WidgetBrowserUi::RunSimulationControl(SpiceDoc& doc)
{
    // The results windows of an earlier sheet went with its Main page, so
    // every tree-view slot is free again.
    doc.app().measureViewSlots.Clear();
    return RunSimulationControlSheet(doc, simControlServices, simControlMemory, [this](CPropShhetDlog& sheet) {
        // The pointer is set only while the sheet runs and is cleared before the sheet goes, so
        // RaiseSimulationControl finds either a live sheet or null.
        simControlSheet_ = &sheet;
        const int code = sheet.DoModalForPart(nullptr);
        simControlSheet_ = nullptr;
        return code;
    });
}

void WidgetBrowserUi::RaiseSimulationControl(SpiceDoc&)
{
    if (!simControlSheet_)
        return;
    // Restoring comes first, since raising alone does not bring back a minimized window.
    simControlSheet_->showNormal();
    simControlSheet_->raise();
    simControlSheet_->activateWindow();
}

} // namespace browser
