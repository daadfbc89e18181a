/*
 * Runs each dialog modally over the caller's own statement object and reports true only when Qt
 * returns Accepted.
 */
#include "setup/ui/widget_dialog_runner.h"

#include "setup/ui/dialog_support.h"
#include "setup/ui/setup_dialog.h"
#include "setup/ui/statement_dialogs.h"

#include <QDialog>

namespace setup {

bool WidgetSetupDialogs::RunSetupDialog(CSimSetupDlg& setup)
{
    // Tested before the dialog is constructed, because a QWidget cannot be created without a
    // QApplication.
    if (!UserInterfaceAvailable())
        return false; // no user interface: as Cancel
    SimSetupDialog dialog(setup);
    return dialog.RunModal() == QDialog::Accepted;
}

bool WidgetSetupDialogs::RunSaveDataDialog(CSaveDataDlg& statement)
{
    if (!UserInterfaceAvailable())
        return false;
    SaveDataDialog dialog(statement);
    return dialog.RunModal() == QDialog::Accepted;
}

} // namespace setup
