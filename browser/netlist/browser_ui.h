// What the browser document asks of its user interface: the dialogs of the
// part browser and the simulation control, help viewers and the drawing
// tree window. The library's windows implement it; without an installed
// interface every dialog answers Cancel and viewers open nothing.
#pragma once

#include "browser/parts/part_index.h"

#include <string>
#include <vector>

namespace browser {

class SpiceDoc;
class Part;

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

class BrowserUi {
public:
    virtual ~BrowserUi() = default;
    // The Part Browser dialog over the preferred-parts menu (which it may
    // change). Returns 1 for OK (choice filled), another dialog result, or
    // -1 when it cannot start.
    virtual int RunPartBrowser(SpiceDoc&, EditorMenu&, PartBrowserChoice&) { return 2; }
    // The "Net List Errors" window listing the designators of parts in trouble.
    virtual void ShowNetListErrors(SpiceDoc&, const std::vector<std::string>&) {}
    virtual void HideNetListErrors(SpiceDoc&) {}
    // The window exists and has shown all of its entries.
    virtual bool NetListErrorsDone(SpiceDoc&) { return false; }
    // Brings the editor's main window to the foreground and restores it.
    virtual void BringEditorForward() {}
    // Brings the open "Simulation Control" sheet forward and shows it.
    virtual void RaiseSimulationControl(SpiceDoc&) {}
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
    // The wait cursor while long operations run.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
};

void SetBrowserUi(BrowserUi* ui);
BrowserUi& GetBrowserUi();

} // namespace browser
