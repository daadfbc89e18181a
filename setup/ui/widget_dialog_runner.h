// The set-up server's dialogs shown with Qt widgets: the runner that the
// server library installs (setup/module), so that a program with windows that
// loads it gets the real "Simulation Setup" and "Save Data" dialogs. Without a
// widget application each dialog answers Cancel.
#pragma once

#include "setup/edit_controls.h"

namespace setup {

class WidgetSetupDialogs : public SetupDialogRunner {
public:
    bool RunSetupDialog(CSimSetupDlg& setup) override;
    bool RunSaveDataDialog(CSaveDataDlg& statement) override;
};

} // namespace setup
