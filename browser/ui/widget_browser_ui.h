// The browser's user interface in a program with windows, as far as it is
// made of widgets yet: the notice window of a run the launcher prepares.
// The browser library installs it (CBrowserApp::SetUi) when it makes its first
// object; the rest of BrowserUi keeps its defaults.
#pragma once

#include "browser/netlist/browser_ui.h"

namespace browser {

class WidgetBrowserUi : public BrowserUi {
public:
    std::unique_ptr<LauncherStatusView> MakeLauncherStatusView() override;
};

} // namespace browser
