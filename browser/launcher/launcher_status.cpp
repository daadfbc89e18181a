/*
 * Remembers the flag and shows or hides a view that is made on first need.
 */
#include "browser/launcher/launcher_status.h"

#include "browser/netlist/browser_ui.h"

namespace browser {

void LauncherStatus::ShowStatus(int flag, BrowserUi& ui)
{
    visible = flag;
    if (!view_ && flag == 1)
        view_ = ui.MakeLauncherStatusView();
    if (view_)
        view_->Show(flag == 1);
}

} // namespace browser
