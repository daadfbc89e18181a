// The "Simulation Control" sheet of the widget interface.
#include "browser/netlist/spice_doc.h"
#include "browser/ui/widget_browser_ui.h"

namespace browser {

int WidgetBrowserUi::RunSimulationControl(SpiceDoc& doc)
{
    return RunSimulationControlSheet(doc, simControlServices, simControlMemory, [this](CPropShhetDlog& sheet) {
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
    simControlSheet_->showNormal();
    simControlSheet_->raise();
    simControlSheet_->activateWindow();
}

} // namespace browser
