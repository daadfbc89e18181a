#include "browser/ui/widget_browser_ui.h"

#include "browser/launcher/launcher_windows.h"

namespace browser {

std::unique_ptr<LauncherStatusView> WidgetBrowserUi::MakeLauncherStatusView() { return MakeLauncherStatusWindow(); }

} // namespace browser
