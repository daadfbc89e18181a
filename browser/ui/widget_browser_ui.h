// The browser's user interface in a program with windows, as far as it is
// made of widgets yet: the notice window of a run the launcher prepares,
// the "Net List Errors" window of each document, the "Mixed Signal Logic
// Levels" dialog and the "Net List Editor" (widget_browser_ui.cpp); the Part
// Browser, Update Cache and User Property Help dialogs
// (widget_browser_ui_parts.cpp); the help pages, opened in the desktop's
// web browser (widget_browser_ui_help.cpp).
// The browser library installs it (CBrowserApp::SetUi) when it makes its first
// object; the rest of BrowserUi keeps its defaults.
#pragma once

#include "browser/dialogs/net_list_editor.h"
#include "browser/dialogs/sim_setup.h"
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/help_location.h"
#include "browser/partbrowser/part_browser_model.h"
#include "browser/partbrowser/update_cache.h"

#include <functional>
#include <map>
#include <memory>

class QDialog;
class QUrl;

namespace browser {

class CNetListErrorsDlg;
class CPartBrowserDlg;

class WidgetBrowserUi : public BrowserUi {
public:
    WidgetBrowserUi();
    ~WidgetBrowserUi() override;
    std::unique_ptr<LauncherStatusView> MakeLauncherStatusView() override;
    void ShowNetListErrors(SpiceDoc& doc, const std::vector<int>& parts) override;
    void HideNetListErrors(SpiceDoc& doc) override;
    bool NetListErrorsDone(SpiceDoc& doc) override;
    void DocumentClosing(SpiceDoc& doc) override;
    int EditLogicLevels(SpiceDoc& doc, std::array<double, 12>& levels) override;
    int RunNetListEditor(SpiceDoc& doc, int& part) override;
    bool EnterText(bool expression, std::string& text) override;

    // The document's "Net List Errors" window, null before its first use.
    CNetListErrorsDlg* NetListErrorsWindow(const SpiceDoc& doc) const;

    // ---- the Part Browser and its dialogs ----
    int RunPartBrowser(SpiceDoc& doc, EditorMenu& menu, PartBrowserChoice& choice) override;
    int RunDialog(SpiceDoc& doc, int dialogId, int partId) override;
    void ShowUserPropertyHelp(const std::string& path, const std::string& subject) override;

    // ---- help ----
    // The page of a help file at a topic number, or of a help location
    // "<file>::/htm/<topic>.htm" at its topic; a missing page, one outside
    // the install tree's Help folder or a desktop that opens none is told.
    void ShowContextHelp(const std::string& file, int topic) override;
    void ShowHtmlHelp(const std::string& location) override;
    // Opens a help page's address; QDesktopServices unless a test sets its
    // own. False when nothing opened it.
    std::function<bool(const QUrl&)> openHelpUrl;

    // How a modal dialog runs: exec() unless a test sets its own.
    std::function<int(QDialog&)> runModal;
    // The selection and choice the Part Browser and Update Cache keep
    // between openings.
    PartBrowserMemory partBrowserMemory;
    UpdateCacheMemory updateCacheMemory;
    // The optimizer set-up's first row shown and the part it goes back to.
    OptimizerSetupMemory optimizerSetupMemory;

private:
    int RunModal(QDialog& dialog);
    // The run set-up windows; 0 for any other dialog number.
    int RunSetupDialog(SpiceDoc& doc, int dialogId);
    void OpenHelpPage(const HelpPage& page);

    std::map<const SpiceDoc*, std::unique_ptr<CNetListErrorsDlg>> netListErrors_;
    NetListEditorMemory netListEditor_;
};

} // namespace browser
