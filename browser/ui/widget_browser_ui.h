// The browser's user interface in a program with windows, as far as it is
// made of widgets yet: the notice window of a run the launcher prepares,
// the "Net List Errors" window of each document, the "Mixed Signal Logic
// Levels" dialog and the "Net List Editor".
// The browser library installs it (CBrowserApp::SetUi) when it makes its first
// object; the rest of BrowserUi keeps its defaults.
#pragma once

#include "browser/dialogs/net_list_editor.h"
#include "browser/netlist/browser_ui.h"

#include <map>
#include <memory>

namespace browser {

class CNetListErrorsDlg;

class WidgetBrowserUi : public BrowserUi {
  public:
    WidgetBrowserUi();
    ~WidgetBrowserUi() override;
    std::unique_ptr<LauncherStatusView> MakeLauncherStatusView() override;
    void ShowNetListErrors(SpiceDoc& doc, const std::vector<std::string>& names) override;
    void HideNetListErrors(SpiceDoc& doc) override;
    bool NetListErrorsDone(SpiceDoc& doc) override;
    int EditLogicLevels(SpiceDoc& doc, std::array<double, 12>& levels) override;
    int RunNetListEditor(SpiceDoc& doc, int& part) override;

    // The document's "Net List Errors" window, null before its first use.
    CNetListErrorsDlg* NetListErrorsWindow(const SpiceDoc& doc) const;

  private:
    // Windows of documents that were closed go.
    void ForgetClosedDocuments(const SpiceDoc& live);

    std::map<const SpiceDoc*, std::unique_ptr<CNetListErrorsDlg>> netListErrors_;
    NetListEditorMemory netListEditor_;
};

} // namespace browser
