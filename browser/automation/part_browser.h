// PartBrowser: the automation object the schematic editor creates for every
// open drawing ("QeBrowse", also registered as "QeBrowser"). It is the
// drawing's browser document and serves the editor through a dispatch
// interface of 128 ids (103 to 105, 116 and 117 reserved). Arguments that
// the interface passes as in-process addresses are typed references:
//   - the editor's menu:        EditorMenu (browser/netlist/browser_ui.h)
//   - the editor's archive:     symbols::CVersionedArchive
//   - a part's pin node names:  std::vector<std::string>
//   - a browser document:       PartBrowser
//   - the launcher's mailbox:   IpcMailbox
// and the part id of SerializeClipboardPart is an integer reference.
#pragma once

#include "browser/exports/layout_database.h"
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/spice_doc.h"
#include "platform/automation.h"
#include "platform/process.h"

#include <functional>

#include <string>
#include <vector>

namespace symbols {
class CVersionedArchive;
}

namespace browser {

inline constexpr const char* kBrowserProgId = "QeBrowse";
inline constexpr const char* kBrowserEditorProgId = "QeBrowser";
inline constexpr const char* kBrowserClsid = "{32CCE7A3-FC55-4D0F-ACC6-5071163EDE76}";
inline constexpr const char* kBrowserIid = "{9C0017F3-7721-47A7-9B1A-33BC9239E8A9}";

class PartBrowser : public platform::Dispatch, public SpiceDoc {
public:
    explicit PartBrowser(CBrowserApp& app);
    ~PartBrowser() override;

    const platform::DispatchTable& dispatchTable() const override;

    // ---- part creation and choice ----
    std::string GetPart(EditorMenu* menu, const std::string& ignored);
    std::string GetSymbol();
    int DoBrowse(EditorMenu* menu);
    void RetirePart(int id);
    int GetNewPartId(const std::string& kind, int variant);
    void InitUnused();
    bool SetUsed(int id);
    void DeleteUnused();
    void RestorePPLMenu(EditorMenu* menu);
    int MakeNewPartId(const std::string& refdes, const std::string& name, int variant);
    int GetNewPartIdX(const std::string& assemblyName, const std::string& path, const std::string& third);
    void SetChildDocument(PartBrowser* child, int id);
    void RestorePart(int id);
    int ApplyBrowseSelection(const PartBrowserChoice& choice);
    int ReplacePartModel(Part& oldPart, Part& newPart);
    // The Part / Model page's Replace with a subcircuit or code model: a new
    // part of the chosen kind takes the edited part's place, and the drawing
    // redraws it with its symbol. False when no part could be made.
    bool ReplaceWithNewPart(Part& oldPart, const PartBrowserChoice& choice);

    // ---- properties and labels ----
    std::string GetPartName(int id);
    int GetPartSymbolVariant(int id);
    std::string GetLibraryPathName(int id);
    std::string GetPartSymbol(int id);
    bool SetPartSymbolVariant(int id, int variant);
    int DoLabel(int id, const std::string& caption);
    std::string GetLabelComment(int id);
    std::string GetLabel(int id);
    bool CanEditComment(int id);
    int GetNextProperty(int id, int row);
    std::string getPropertyName(int id, int row);
    std::string GetPropertyValue(int id, int row);
    int GetPropertyType(int id, int row);
    int GetPropertyMode(int id, int row);
    bool SetPropertyValue(int id, int row, const std::string& text);
    void SetLabel(int id, const std::string& text) override;
    void SetPartSymbol(int id, const std::string& symbol);
    std::string GetPinout(int id, int n);
    bool OkToAtachTestpoint(int id, const std::string& kind, int testPoint, int pin);
    int GetPartKey(int id);
    bool SetPropertyMode(int id, int row, int mode);
    int SetTolerance(int id, const std::string& kind, const std::string& parameter, const std::string& value, bool lot);
    std::string GetToleranceText(int id, const std::string& kind, const std::string& parameter, bool lot);
    void SetPartComments(int id, const std::string& text);
    std::string GetRefDes(int id);
    std::string GetPartNumValStr(int id);
    int GetIdFromRefDes(const std::string& text);
    void UpdateCoreInductorRef(int id);
    void ClearOldRefDes();

    // ---- netlist feed, configurations, hierarchy ----
    void InitNet(int config);
    bool MAkeDravmont(int id, const std::vector<std::string>* nodes, int config);
    void SetConfigName(int config, const std::string& name);
    std::string GetConfigName(int config);
    std::string GetDravmont(int config);
    int GetNextPart(int after, int config);
    int GetNextUnhappyPart(int after);
    int GetNextConfigNumber();
    std::string getNodeTypes(const std::string& port, const std::string& hint, int config);
    void sendSubAssyNodes(const std::string& text, int config, bool hidden);
    std::string GetAssyNodes(int config);
    void SetSubAssyName(const std::string& text, int config);
    std::string GetSubAssyNodes(int config, bool hidden);
    std::string GetInstanceNames();
    bool SetInstanceName(const std::string& text);
    std::string GetProbeNodeName(const std::string& name, int config);
    void ShowTree(int config);
    bool IsDrwgInProject();

    // ---- drawing file and clipboard ----
    bool SerializeBrowserArchive(symbols::CVersionedArchive* archive);
    void SerializeClipboardEnd(symbols::CVersionedArchive* archive);
    void SerializeClipboardPart(symbols::CVersionedArchive* archive, std::int32_t* id);
    bool IsDirty() const { return changeCount > 0; }

    // ---- netlist import ----
    bool InitializeFromNetlist(const std::string& path);
    void Dravmont4Convert(const std::string& path);
    bool SetParameters(const std::string& text, bool confirm, bool report);
    // Import Spice Model: model or subcircuit text from the clipboard or a
    // file becomes an entry of the user library "From_Import.lib".
    void Import();

    // ---- launcher and programs ----
    void Simulate(bool force);
    void SimulateProject(bool force);
    void setDispatch(std::shared_ptr<platform::Dispatch> drawingObject);
    // The Simulation Control sheet; its result (2 when it did not open).
    int marriks();
    void textedit();
    void trova();
    void netEdit();
    std::string GetProjectName();
    bool ReconnectToMarriks();
    bool SeparateFromMarriks();
    bool JoinMarriks();
    void DoAlter(int id);
    // A set-up command of the Simulation Control's main page.
    void ShowSetupDialog(int dialogId);
    void DoParameters();
    void Export();
    // Back-annotation of the drawing's current configuration from a layout
    // design database the user picks (dispid 106).
    LayoutResult BackAnnotateFromDDB();
    void BrowseFootprint(int id);
    void SymbolEditorActive(bool on);
    // The test configurations of every configuration and simulation set-up
    // of the drawing, when there are none yet.
    void BuildSimulationList();

    // Dialogs of the other subsystems, by resource id.
    static constexpr int kSimulationControlSheet = 161;
    static constexpr int kNetListEditorDialog = 157;
    static constexpr int kAlterDialog = 275;
    static constexpr int kLogicLevelsDialog = 270;
    static constexpr int kExportDialog = 229;
    static constexpr int kUpdateCacheDialog = 233;
    static constexpr int kMechanicalDialog = 175;
    static constexpr int kFootprintPinsDialog = 281;
    static constexpr int kFootprintPickerDialog = 276;
    // How long JoinMarriks waits for the simulator to quit, and DoAlter for
    // the viewer it started to come up.
    static constexpr int kJoinWaitMs = 10000;
    static constexpr int kViewerWaitMs = 30000;

    int sheetActive = 0;

    // ---- packages ----
    int GetRefNum(int id);
    int GetPkgSize(int id);
    int GetPkgIndex(int id);
    int GetCompListIndex(int id);
    void DisplayPropertyHelp(int id, int row);

    std::int32_t lastResult = 0;
    std::int32_t radioSaveState = 0;

private:
    bool InTable(int id) const { return id >= 0 && id < partCount(); }
    void CountSubcktUse(Part& part, int delta);
    // The steps of SerializeClipboardPart.
    void StoreClipboardPart(platform::Archive& ar, std::int32_t id);
    void LoadClipboardPart(platform::Archive& ar, std::int32_t& id);
    // The model index of a pasted part's model record: a model of its name
    // and letter, else a new model with the record's values; its use count
    // is raised.
    int MergePastedModel(const Model& record, int pastedIndex);
    // The pasted subcircuit records join this document's list; a library
    // subcircuit whose name holds other text here is renamed "name_n".
    void MergePastedSubckts(xSubckt& x, SubCkt& library, const SubCkt* privateCopy);
    int RenameClashingSubckt(xSubckt& x, SubCkt& library);
    // The pasted part takes its slot, a free reference number and label, and
    // its place in a package.
    void RegisterPastedPart(Part& p, int slot, std::string& componentText);
    static void NameFromIndex(Part& part, const std::string& name);
};

// The launcher run kind of a simulation mode (0 Standard, 1 Sweep, 2 Monte
// Carlo, 3 Optimizer, 4 Simulation Template, 5 Faults): 0, 34, 33, 35, 36, 1.
int RunKindForMode(int runMode);
// Puts the launcher's run options for a run of the kind from the document's
// run settings and reads its Param option back; 0 without a launcher client.
int SetLauncherRunOptions(int runKind, SpiceDoc& doc);

// The program context of the browser objects the library makes for the
// editor: the library's one object of the process, made with the first.
CBrowserApp& LibraryApp();
// Registers "QeBrowse" and "QeBrowser" for objects made in this process.
void RegisterBrowserClass();

} // namespace browser
