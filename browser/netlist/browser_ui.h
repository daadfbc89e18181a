// What the browser document asks of its user interface: the dialogs of the
// part browser and the simulation control, help viewers and the drawing
// tree window. The library's windows implement it (browser_ui's
// WidgetBrowserUi, installed by the browser library); without an installed
// interface every dialog answers Cancel and viewers open nothing.
#pragma once

#include "browser/launcher/launcher_status.h"
#include "browser/parts/part_index.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IpcBillboard;

namespace platform {
class Dispatch;
}

namespace browser {

class SpiceDoc;
struct LimitRequest;
class Part;

// The pages of the "Simulation Control" sheet.
enum class SimulationPage { Main, Measurements, Vectors, Faults, TestConfigurations };

// An editor menu handed over by address (the preferred-parts menu): its
// item texts in order, "-" for a separator.
struct EditorMenu {
    std::vector<std::string> items;
};

// What the Part Browser dialog reports after it ran.
struct PartBrowserChoice {
    PartIndexEntry entry;
    std::string symbolName;
    std::string symbolLibrary;
    std::string displayName;
};

// What the clipboard offered when model text was asked of it.
enum class ClipboardTextState {
    Read,    // plain text, handed back
    Empty,   // nothing on the clipboard
    NotText, // data, but no plain text
};

class BrowserUi {
public:
    virtual ~BrowserUi() = default;
    // The Part Browser dialog over the preferred-parts menu (which it may
    // change). Returns 1 for OK (choice filled), another dialog result, or
    // -1 when it cannot start.
    virtual int RunPartBrowser(SpiceDoc&, EditorMenu&, PartBrowserChoice&) { return 2; }
    // The "Net List Errors" window listing the parts in trouble: the part ids
    // the simulation request's check found, in its order.
    virtual void ShowNetListErrors(SpiceDoc&, const std::vector<int>&) {}
    virtual void HideNetListErrors(SpiceDoc&) {}
    // The window exists and has shown all of its entries.
    virtual bool NetListErrorsDone(SpiceDoc&) { return false; }
    // The document is closing: whatever window is kept for it goes now.
    virtual void DocumentClosing(SpiceDoc&) {}
    // Brings the editor's main window to the foreground and restores it.
    virtual void BringEditorForward() {}
    // Brings the open "Simulation Control" sheet forward and shows it.
    virtual void RaiseSimulationControl(SpiceDoc&) {}
    // Refreshes a page of the open "Simulation Control" sheet at once.
    virtual void RefreshSimulationPage(SpiceDoc&, SimulationPage) {}
    // HTML help at a location ("file::/htm/topic.htm"), or a context number
    // of a help file.
    virtual void ShowHtmlHelp(const std::string&) {}
    virtual void ShowContextHelp(const std::string&, int) {}
    // The User Property Help dialog for a rich-text file and a part name.
    virtual void ShowUserPropertyHelp(const std::string&, const std::string&) {}
    // The drawing tree window for a document and configuration: true when
    // its tree was filled and shown.
    virtual bool ShowDrawingTree(SpiceDoc&, int) { return false; }
    // Modal dialogs of other subsystems; each returns its result (2 Cancel).
    virtual int RunDialog(SpiceDoc&, int /*dialogId*/, int /*partId*/) { return 2; }
    // The "Mixed Signal Logic Levels" dialog (270) over a copy of the
    // document's twelve levels; OK (1) leaves the edited values in it.
    virtual int EditLogicLevels(SpiceDoc& doc, std::array<double, 12>&) { return RunDialog(doc, 270, -1); }
    // The "Net List Editor" (157) on a part: its end code (1 OK, 100 plus a
    // part for that part's sheet); part is the part it showed last.
    virtual int RunNetListEditor(SpiceDoc& doc, int& part) { return RunDialog(doc, 157, part); }
    // The Alter dialog (275) for a running simulation: the mailbox, the name
    // of the part whose values change ("Temp" for none) and the launcher.
    virtual int RunAlter(SpiceDoc& doc, IpcBillboard*, const std::string&, const std::shared_ptr<platform::Dispatch>&)
    {
        return RunDialog(doc, 275, -1);
    }
    // The window of a document's notice that the launcher prepares a run
    // (null: the notice is not shown).
    virtual std::unique_ptr<LauncherStatusView> MakeLauncherStatusView() { return nullptr; }
    // The one-line "Enter Data" (expression false) or "Enter Expression"
    // prompt over text; true (text replaced) on OK.
    virtual bool EnterText(bool /*expression*/, std::string& /*text*/) { return false; }
    // The plain text of the clipboard (Import Spice Model).
    virtual ClipboardTextState ReadClipboardText(std::string& /*text*/) { return ClipboardTextState::Empty; }
    // A file-open dialog without a filter: true with the chosen path on OK.
    virtual bool ChooseFileToOpen(const std::string& /*caption*/, std::string& /*path*/) { return false; }
    // The wait cursor while long operations run.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // The document's "Alarm Summary Report": "Alarm" fills and shows it; the
    // end of a run fills it and shows it when its "Auto" box is set and a
    // measurement failed.
    virtual void ShowAlarmSummary(SpiceDoc&) {}
    virtual void AlarmSummaryAfterRun(SpiceDoc&) {}
    // "Set Measurement Limits": true (request filled) on OK or "by Tol".
    virtual bool RunSetMeasurementLimits(SpiceDoc&, LimitRequest&) { return false; }
    // The modal fault-tree design window on the document: 1 after "Done",
    // 2 when it was closed otherwise or cannot be shown.
    virtual int RunFaultTreeDesign(SpiceDoc&) { return 2; }
    // The open-file dialog for a layout design database, offering
    // defaultPath: the chosen path, none on Cancel.
    virtual std::optional<std::string> ChooseLayoutDatabase(const std::string& /*defaultPath*/) { return std::nullopt; }
    // "Select the desired layout to back annotate.": the chosen layout, none
    // on Cancel.
    virtual std::optional<std::string> ChooseLayout(const std::vector<std::string>& /*layouts*/)
    {
        return std::nullopt;
    }
};

// Shows the wait cursor until the way out.
class WaitCursor {
public:
    explicit WaitCursor(BrowserUi& ui) : ui_(ui) { ui_.BeginWaitCursor(); }
    ~WaitCursor() { ui_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    BrowserUi& ui_;
};

} // namespace browser
