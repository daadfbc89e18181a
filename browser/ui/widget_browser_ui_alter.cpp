// The Alter dialog of a running simulation.
#include "browser/dialogs/ui/alter_dialog.h"
#include "browser/ui/widget_browser_ui.h"

#include "platform/message_service.h"

#include <QApplication>

namespace browser {

int WidgetBrowserUi::RunAlter(SpiceDoc&, IpcBillboard* mailbox, const std::string& name,
                              const std::shared_ptr<platform::Dispatch>& launcher)
{
    std::unique_ptr<AlterLink> link = MakeWindowAlterLink(mailbox, launcher);
    AlterModel model(*link, name);
    CAlterDlg dialog(model, QApplication::activeWindow());
    // A simulator without tran, ac or dc: the dialog said so and ends.
    if (dialog.opening() == AlterOpening::NoAnalyses)
        return platform::id::Cancel;
    RunModal(dialog);
    return platform::id::Cancel;
}

} // namespace browser
