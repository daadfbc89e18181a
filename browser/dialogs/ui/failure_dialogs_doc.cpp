#include "browser/dialogs/ui/failure_dialogs.h"
#include "browser/netlist/spice_doc.h"

namespace browser {

bool SelectFailureMode(QWidget* parent, SpiceDoc& doc, int& part, FaultChoice& choice, const ModalRunner& runModal)
{
    FailureModeChooser chooser(doc, part, choice.netListType);
    CSelectFailureModeDlg dialog(chooser, [&doc](int chosen) { doc.drawing.SelectPart(chosen, false); }, parent);
    const bool accepted = RunModalWith(runModal, dialog) == QDialog::Accepted;
    part = chooser.CurrentPart();
    choice.netListType = chooser.RememberedType();
    if (!accepted)
        return false;
    choice = dialog.choice();
    return true;
}

} // namespace browser
