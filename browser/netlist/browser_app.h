// CBrowserApp: the program context of the browser library, what every
// browser document of the process shares. The library's module makes one
// and hands it to every browser object it creates (tests make their own);
// a document reaches it through SpiceDoc::app().
#pragma once

#include "browser/dialogs/measurement_tree_slots.h"
#include "browser/exports/export_choices.h"
#include "browser/launcher/launcher_windows.h"
#include "browser/launcher/marriks_link.h"
#include "browser/netlist/assy_tree.h"
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/sim_records.h"
#include "browser/sheet/sheet_placement.h"
#include "platform/process.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace browser {

class SpiceDoc;
class PartSheetService;
struct PartPropertyEntry;

// Starts a program of the install tree named by its stored path below the
// install root ("\pr\Lexmo5"), keeping its process in the slot; false
// when it cannot be started.
using ProgramStarter = std::function<bool(const std::string& relative, platform::Process& slot)>;

class CBrowserApp {
public:
    CBrowserApp();
    ~CBrowserApp();
    CBrowserApp(const CBrowserApp&) = delete;
    CBrowserApp& operator=(const CBrowserApp&) = delete;

    // ---- the preferred and recent part lists ----
    std::vector<std::string> preferred = std::vector<std::string>(64);
    std::vector<std::string> recent = std::vector<std::string>(8);
    void Load();
    void Save() const;
    // The preferred entries up to the first empty one, each followed by
    // ",", then "-,", then the non-empty recent entries, each followed by ",".
    std::string PreferredPartsText() const;
    // The library's start, done for the first browser object: the lists are
    // read.
    void Start();
    // The editor's preferred-parts menu last handed to a document.
    EditorMenu* preferredPartsMenu = nullptr;

    // ---- the documents ----
    // Browser objects alive; the module may be unloaded at 0.
    int liveObjects = 0;
    // Every live browser document.
    std::vector<SpiceDoc*> liveDocuments;
    bool IsLiveDocument(const SpiceDoc* doc) const;
    // The document of the project's top drawing; null when none.
    SpiceDoc* projectDocument = nullptr;
    // The document whose drawing gets the messages while its symbol editor
    // is active; null when none.
    SpiceDoc* symbolEditorDocument = nullptr;
    // The assembly tree of the last netlist build; FreeAssyTrees clears the
    // configurations' links into it before it goes.
    std::unique_ptr<AssyTree> assyTree;
    void FreeAssyTrees() { FreeAssyTree(assyTree, *this); }

    // ---- netlists ----
    // Rewrite the netlist file even when it did not change (set by Simulate).
    bool forceNetlistRewrite = false;
    // Whether X lines close an empty parameter list with " {  }" (the
    // launcher's parameter-evaluation option; on unless a netlist for the
    // simulator alone is written).
    bool subcktParameterEvaluation = true;
    // The folder of the simulation templates ("<name>.scp"), ending with a
    // path separator; empty: the install tree's scripts folder.
    std::string templateFolder;
    std::string TemplateFolder() const;

    // ---- programs the library starts itself ----
    // Starts a program through the installed starter (by default from the
    // install tree); tests install their own. Returns the previous starter.
    ProgramStarter SetProgramStarter(ProgramStarter starter);
    bool StartProgram(const std::string& relative, platform::Process& slot);
    platform::Process textEditor;
    platform::Process viewer;
    // Set while an Alter dialog is open (a second one is refused).
    bool alterOpen = false;
    // The part the netlist editor last showed.
    int netEditorPart = -1;
    // Seconds a simulation may run before it is told to quit (0: no limit);
    // for the session, never stored with a drawing.
    int simulationTimeLimit = 0;
    // The digits (3 to 9) the measurement results windows and their reports
    // show numbers with; each window starts with it and a change sets it.
    int resultsPrecision = 4;

    // ---- the launcher link ----
    MarriksLinkState link;
    // Lets go of the mailbox and the launcher and forgets the link.
    void ResetLink() { ResetLinkState(link); }
    // How the link finds the other programs' objects: the installed table
    // (not owned), else the session bus.
    void SetRunningObjectTable(RunningObjectTable* table) { objects_ = table; }
    RunningObjectTable& runningObjects() { return objects_ ? *objects_ : sessionBus_; }
    // What the simulation progress window shares with the library.
    SimProgressShared simProgress;

    // ---- the user interface ----
    // The installed user interface, else one that shows nothing.
    BrowserUi& ui() { return ui_ ? *ui_ : defaultUi_; }
    void SetUi(BrowserUi* ui) { ui_ = ui; }
    // Runs the property sheets of the documents' parts (not owned); none:
    // they answer Cancel.
    PartSheetService* partSheets = nullptr;
    // Where each kind of property sheet was left while the program runs.
    SheetPlacements sheetPlacements;

    // ---- instance-table rows ----
    // The mode codes SetPropertyMode gave rows of a class's instance table,
    // by row. The tables themselves are constant; every part of the class
    // sees the new mode while the library runs.
    std::map<const PartPropertyEntry*, std::int32_t> instanceRowModes;

    // The view slots of the measurement trees shown (measurement_tree_slots.h).
    MeasureViewSlots measureViewSlots;
    // The Export dialog's last choice of each mode.
    ExportChoices exportChoices;
    // Whether a board export has told that a part's section lies beyond its
    // component's (told once while the library runs).
    bool lostSectionTold = false;

private:
    bool started_ = false;
    RunningObjectTable sessionBus_;
    RunningObjectTable* objects_ = nullptr;
    ProgramStarter starter_;
    BrowserUi defaultUi_;
    BrowserUi* ui_ = nullptr;
};

} // namespace browser
