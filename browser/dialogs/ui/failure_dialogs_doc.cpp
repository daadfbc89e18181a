/*
 * Runs two modal dialogs against a SpiceDoc: one chooses a failure mode for a part, the other the
 * faults of a simulation, and an accepted choice is written back.
 */
#include "browser/dialogs/ui/failure_dialogs.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "platform/message_service.h"

#include <iterator>

namespace browser {

bool SelectFailureMode(QWidget* parent, SpiceDoc& doc, int& part, FaultChoice& choice, const ModalRunner& runModal)
{
    FailureModeChooser chooser(doc, part, choice.netListType);
    CSelectFailureModeDlg dialog(
        chooser, [&doc](int chosen) { doc.drawing.SelectPart(chosen, false); }, parent);
    const bool accepted = RunModalWith(runModal, dialog) == QDialog::Accepted;
    // Part and net list type go back to the caller even after a cancel; the choice itself waits
    // for acceptance.
    part = chooser.CurrentPart();
    choice.netListType = chooser.RememberedType();
    if (!accepted)
        return false;
    choice = dialog.choice();
    return true;
}

int RunFaultSimulationStatus(SpiceDoc& doc, QWidget* parent, const ModalRunner& runModal)
{
    if (doc.simulations.empty()) {
        platform::messages().show(kNoTestConfiguration, "", platform::mb::Ok | platform::mb::IconError);
        return platform::id::Cancel;
    }
    const bool known = doc.currentSimulation >= 0 && doc.currentSimulation < static_cast<int>(doc.simulations.size());
    // An unknown index falls back to the first simulation: with 3 of them, -1 or 3 gives element
    // 0. The empty test above ensures that this element exists.
    Simulation& configuration = **std::next(doc.simulations.begin(), known ? doc.currentSimulation : 0);
    CFaultSimStatusDlg dialog(FaultSelectionRows(doc, configuration), parent);
    if (RunModalWith(runModal, dialog) != QDialog::Accepted)
        return platform::id::Cancel;
    ApplyFaultSelection(configuration, dialog.selectedKeys());
    doc.SetDirty();
    return platform::id::Ok;
}

} // namespace browser
