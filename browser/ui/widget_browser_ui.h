// The browser's user interface in a program with windows, as far as it is
// made of widgets yet: the notice window of a run the launcher prepares, the
// Part Browser, Update Cache and User Property Help dialogs.
// The browser library installs it (CBrowserApp::SetUi) when it makes its first
// object; the rest of BrowserUi keeps its defaults.
#pragma once

#include "browser/netlist/browser_ui.h"
#include "browser/partbrowser/part_browser_model.h"
#include "browser/partbrowser/update_cache.h"

#include <functional>

class QDialog;

namespace browser {

class CPartBrowserDlg;

class WidgetBrowserUi : public BrowserUi {
public:
    std::unique_ptr<LauncherStatusView> MakeLauncherStatusView() override;

    // ---- the Part Browser and its dialogs ----
    int RunPartBrowser(SpiceDoc& doc, EditorMenu& menu, PartBrowserChoice& choice) override;
    int RunDialog(SpiceDoc& doc, int dialogId, int partId) override;
    void ShowUserPropertyHelp(const std::string& path, const std::string& subject) override;

    // How a modal dialog runs: exec() unless a test sets its own.
    std::function<int(QDialog&)> runModal;
    // The selection and choice the Part Browser and Update Cache keep
    // between openings.
    PartBrowserMemory partBrowserMemory;
    UpdateCacheMemory updateCacheMemory;

private:
    int RunModal(QDialog& dialog);
};

} // namespace browser
