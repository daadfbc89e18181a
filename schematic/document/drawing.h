// CDravDrawing: the schematic editor's document in memory: configurations,
// pages, layer names, the node table, shared symbols, bus definitions, the
// drawing-wide characteristics and fonts, and the client of the browser
// library's object. The file, saving, opening, autosave and the drawing's own
// automation interface build on this core.
#pragma once

#include "platform/compound_file.h"
#include "platform/records.h"
#include "platform/runtime_class.h"
#include "schematic/document/automation_clients.h"
#include "schematic/document/node_table.h"
#include "schematic/document/part_browser_driver.h"
#include "schematic/model/config.h"
#include "schematic/model/item_chars.h"
#include "symbols/symbol.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace symbols {
class CVersionedArchive;
}

namespace schematic {

class CDravPage;
class CDravLayer;
class CDravDrwgItem;
class CDravView;
class CBusData;
class CDravDrawingDispatch;
class CDravSubdrawing;
class CDravApp;
using platform::Point32;
using symbols::CDravSymbol;

// The editor's registry profile and its settings section.
inline constexpr const char* kEditorProfile = "Drav5";
inline constexpr const char* kPreferences = "Preferences";

// "Dravmont 8.x." followed by the version's text.
std::string FormatFileVersionName(std::int32_t version);
// The backup copy of a drawing path ("_AS_.DWG"), empty when it has none.
std::string MakeBackupPath(const std::string& path);
// The path up to the last '.' of its file name; empty when the file name has
// no '.' after its first character.
std::string PathWithoutExtension(const std::string& path);
// The part after the last folder separator ('\\' or '/').
std::string FileNameOf(const std::string& path);
// True for a drawing file of the older format: its file name (folders are not
// looked at) holds ".d" after its first character but not ".dwg", in any
// case, and the file ends with the three bytes "DWG". A file that cannot be
// read gives false.
bool TestOldDrawingFile(const std::string& path);
// 1 when both files exist and first is newer, -1 when second is, else 0.
int CompareFileTimes(const std::string& first, const std::string& second);
bool IsNearPoint(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t tolerance);
// The text of "_AS_.DWG" found after the first character.
bool IsBackupPath(const std::string& path);
// "GridDivSize" as the profile stores it: the setting times 1000 cut toward
// zero (0.2547 gives 254). A product a rounding error short of a whole
// number counts as that number, so that a stored value read back as value
// times 0.001 is stored again unchanged.
std::int32_t StoredGridDivSize(double setting);
// Deletes the stored drawing window placements "Window0", "Window1", ...
// counting up until one is not stored.
void DeleteStoredWindowPlacements();

// The characteristics word that holds the colour of a label of a kind (and,
// for operating-point labels, of a value kind); -1 when the record has none.
int LabelColorWord(std::int32_t labelKind, std::int32_t valueKind);
int LabelColorWord(const CDravDrwgItem& label);

class CDravDrawing : public platform::Object {
    KORVALEN_DECLARE_DYNAMIC(CDravDrawing)
public:
    // Creates the browser object ("QeBrowser") and the set-up object
    // ("QeVantro") by their ProgIDs and hands both the drawing's own
    // dispatch object; when one cannot be created: "Unable to locate
    // 'lib/libbrowser.so'." or "Unable to locate 'lib/libVantro.so'." and
    // std::runtime_error.
    explicit CDravDrawing(CDravApp& app);
    // With a browser object given (tools and tests); null runs without one.
    // A set-up object may be given too; the drawing's own dispatch object is
    // handed to both when handOver is set.
    CDravDrawing(CDravApp& app, std::shared_ptr<platform::Dispatch> browser,
                 std::shared_ptr<platform::Dispatch> setup = nullptr, bool handOver = false);
    ~CDravDrawing() override;
    CDravDrawing(const CDravDrawing&) = delete;
    CDravDrawing& operator=(const CDravDrawing&) = delete;

    // The program context the drawing was made in.
    CDravApp& App() const { return m_app; }

    // The new-document set-up: "Config 1", page 1, "Layer 1".
    bool OnNewDocument();

    // ---- modified flag ----
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true);
    void SetModifiedState(bool modified, bool stopTimer, bool forcePending);
    void OnEditUndo(CDravView& view);
    void OnEditRedo(CDravView& view);

    // ---- the document: path, title, storage ----
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path, bool addToRecent = true);
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    platform::CompoundFile* RootStorage() const { return m_rootStorage.get(); }
    std::string GetDrawingPathName() const;
    std::string GetDrawingName() const;
    // The drawing's own automation object (54 members).
    const std::shared_ptr<CDravDrawingDispatch>& DispatchObject() const { return m_dispatch; }
    std::shared_ptr<platform::Dispatch> SharedDispatch() const;

    // ---- the file (streams) ----
    void Serialize(platform::Archive& ar);
    void SaveToStorage(platform::Object* object = nullptr);
    bool LoadFromStorage();
    // After reading: the connection maps keep only items on the pages.
    void ForgetItemsOffThePages();
    bool CheckConfigMembership() const;
    void PrepareForSave();
    void DeleteNullWires();
    void DeleteDspPointerLabels();
    void RestorePartLabelLetters();
    void DeleteContents();
    // "Vantro" that failed to load: the stream is kept as it was read.
    bool SetupStreamFailed() const { return m_setupStreamFailed; }

    // ---- saving ----
    bool OnFileSave();
    bool OnFileSaveAs();
    bool OnFileSaveCopyAs();
    bool SaveModified();
    bool DoSave(const std::string& path, bool replace);
    // A label of the drawing is being edited in place (autosave waits).
    void SetLabelBeingEdited(bool on) { m_labelBeingEdited = on; }
    bool OnSaveDocument(const std::string& path);
    std::string ValidateParts();
    void BackUpOldFiles(const std::string& path);

    // ---- opening ----
    bool OnOpenDocument(const std::string& path);
    int OpenStorageFile(const std::string& path);
    bool ConvertOldDrawing(const std::string& path);
    void OnFileRevert();
    bool OnUpdateFileRevert() const { return m_modified && !m_pathName.empty(); }
    void RevertContents();

    // ---- autosave ----
    void SaveToAutoSaveFile(int mode);
    void OnAutoSaveTimer(bool report);
    std::int32_t AutosaveMode() const { return m_autosaveMode; }
    bool AutosavePending() const { return m_autosavePending != 0; }

    // ---- closing ----
    // False when the close stopped: the ".view" file could not be written
    // and the user chose not to go on; the drawing stays open.
    bool OnCloseDocument();
    bool CloseOpenSubdrawings();
    bool IsClosing() const { return m_closing != 0; }

    // ---- preferences ----
    // false when an entry could not be written.
    bool OnSavePreferences();
    // Asks first; true when the user agreed and the defaults are back (the
    // caller then resets the settings the drawing does not hold).
    bool OnRestoreDefaultPreferences();
    void RestoreWindowState();
    bool RestorePreferredPartsMenu(struct PreferredPartsMenu* menu);

    // ---- drawing commands ----
    bool OnCommand(int id);
    // The check mark of a command (-1 when the drawing has no update rule).
    int CommandChecked(int id) const;
    // Whether a command the drawing runs can run now: Return to Parent
    // Drawing needs a parent link, Drawing Tree and Export a project, the
    // artwork commands their own rules; the others always.
    bool CommandEnabled(int id);
    void OnToggleRubberbanding();
    void OnMinPrintLineWidth();
    void OnReNetAll() { RenumberAllNodes(true); }
    void OnAutoDelete();
    bool AutoDeleteChecked() const;

    // ---- artwork commands, tools and help (drawing_art_commands.cpp) ----
    static bool HandlesArtCommand(int id);
    // Whether an artwork or tool command can run now (its menu entry).
    bool ArtCommandEnabled(int id) const;
    bool OnArtCommand(int id);
    // Arrow heads, line width and fill of the selected art on the page of
    // the drawing's first view, or the defaults for new art when that page
    // has no item of the kind.
    void OnArrowHeads();
    void OnLineWidth();
    void OnFillType();
    // The colours of the first selected drawing shape or label.
    void OnArtColors();
    void OnDotSize();
    void OnBackAnnotate();
    // Combines the selected artwork of the active view's page into one art
    // item; false when nothing changed. Its menu entry is greyed until some
    // artwork is selected; run without any, it says so.
    bool OnArtToSymbol();
    static constexpr const char* kNoArtworkSelectedMessage =
        "No artwork is selected: select the shapes, free text labels or art items to combine into one symbol.";
    void OnMixedSignalProperties();
    void OnImportModel();
    // Help on an item (the one under the mouse cursor); false when it has none.
    bool ShowItemHelp(const CDravDrwgItem* item);
    // The parameter texts of all pages, one page's text per line block.
    std::string GetParametersText() const;

    // ---- subdrawings ----
    bool OnMakeSubdrawing();
    // Make Subdrawing's "Edit Current Symbol...": the configuration's symbol
    // (read from its stream when not held) goes into the symbol editor with
    // the work port count; false with a message when it cannot be read.
    bool EditCurrentSubdrawingSymbol();
    bool FinishSubdrawing(std::unique_ptr<CDravSymbol> symbol);
    bool MakeDefaultSubdrawingSymbol(const std::vector<std::string>& names);
    bool ChooseSubdrawingSymbol(std::int32_t pins);
    std::unique_ptr<CDravSubdrawing> CreateSubdrawingItem(CDravLayer* layer, const std::string& path,
                                                          const std::string& name);
    void CheckSubdrawingPinCounts();
    std::int32_t ReadSubdrawingPinCount(platform::Storage& storage, const std::string& stream);
    void UpdateSubdrawingReferences();
    void RemoveStaleSubdrawingStreams();
    std::map<std::string, std::int32_t> ReadSubdrawingUsers(const CDravConfig& config);
    bool WriteSubdrawingUsers(const CDravConfig& config, const std::map<std::string, std::int32_t>& users);
    std::int32_t CountSubdrawingUsers(const CDravConfig& config);
    void SetCurrentConfigBySubdrawingStream(const std::string& name);
    bool OnPushIntoSubdrawing(CDravDrwgItem* item);
    bool OnReturnToParent();
    std::vector<std::string> OnUpdateInstanceNames();
    void OnInstanceName(const std::string& name);
    const std::map<std::string, std::int32_t>& SubdrawingReferences() const { return m_subdrawingRefs; }
    // The subdrawing commands' work data.
    struct SubdrawingWork {
        std::string name;
        std::vector<std::string> visible;
        std::int32_t portCount = 0;
        std::vector<std::string> hidden;
        std::string instanceName;
    };
    SubdrawingWork& Work() { return m_work; }

    // ---- automation interface (dispatch ids in the table) ----
    std::string GetProjName() const;
    std::string GetProjPathName() const;
    void SelectPart(std::int32_t partId, bool add);
    std::int32_t GetNextSelecedPart(std::int32_t previous) const;
    void SetConfig(std::int32_t number);
    std::int32_t SetConfigByName(const std::string& name);
    std::int32_t GetNextConfig(std::int32_t n) const;
    std::string GetconfigName(std::int32_t number) const;
    void FindAndSelect(std::int32_t partId, CDravConfig* config, bool highlight);
    std::string GetNetUserList(bool& isNull) const;
    void InvalidatePart(std::int32_t partId);
    void OpenHierarcicalDrawing(const std::string& path, const std::string& stream, std::int32_t partId);
    void SetInstanceNameMenu(const std::string& names, bool refresh);
    std::int32_t CompareSymbols(std::int32_t partId, const std::string& path);
    std::int32_t ReplaceSymbol(std::int32_t partId, const std::string& path);
    std::int32_t OpenSymbolEditor(const std::string& path);
    void LoadPPLmenu(const std::string& list);
    void ReorderPins(std::int32_t partId, const std::string& order);
    bool HasPart(std::int32_t partId, std::int32_t configuration) const;
    std::string GetDrawingZone(std::int32_t partId) const;
    void UpdateModifiedPart(std::int32_t partId);
    std::int32_t GetNumPins(std::int32_t partId) const;
    void SetHighlight(bool on);
    CDravSymbol* FindCommonSelectedSymbol() const;
    bool ReplaceSymbolOnDrawing(CDravSymbol* oldSymbol, CDravSymbol* replacement, const std::string& name,
                                bool selectedOnly);
    CDravDrwgItem* FindFirstPart(std::int32_t partId) const;
    // While the browser object reads, writes or netlists the drawing, its
    // questions about parts are answered from an index of the part ids
    // (nothing changes the items meanwhile).
    class PartIndexScope {
    public:
        explicit PartIndexScope(CDravDrawing& drawing);
        ~PartIndexScope();
        PartIndexScope(const PartIndexScope&) = delete;
        PartIndexScope& operator=(const PartIndexScope&) = delete;

    private:
        CDravDrawing& m_drawing;
        bool m_owner = false;
    };
    // The launcher's application object (held without a reference); the
    // mailbox is the program context's.
    std::shared_ptr<platform::Dispatch> LauncherDispatch() const { return m_launcherDispatch.lock(); }
    void SetMarriksDispatch(std::shared_ptr<platform::Dispatch> launcher) { m_launcherDispatch = launcher; }
    CMarriksAppDriver* LauncherClient() const { return m_launcher.get(); }
    bool ConnectToLauncher();
    void ReleaseLauncherDispatch();
    // The preferred-parts menu that LoadPPLmenu fills (entries with their
    // command ids; 0 for a separator).
    struct MenuEntry {
        std::string text;
        int command = 0;
        std::vector<MenuEntry> popup;
    };
    std::vector<MenuEntry>& PPLMenu() { return m_pplMenu; }
    CEditControlsDriver& Setup() { return m_setup; }

    // ---- characteristics, fonts ----
    ItemChars& Characteristics() { return *m_defaultChars; }
    const ItemChars& Characteristics() const { return *m_defaultChars; }
    void SetDefaultCharacteristics(const ItemChars& chars) { *m_defaultChars = chars; }

    // ---- pages ----
    const std::vector<std::unique_ptr<CDravPage>>& Pages() const { return m_pages; }
    bool InsertPage(std::unique_ptr<CDravPage> page);
    std::unique_ptr<CDravPage> RemovePage(CDravPage* page);
    CDravPage* FindPage(std::int32_t number, bool firstIfNone) const;
    std::int32_t GetPageCount() const;
    bool IsDrawingEmpty() const;
    CDravView* FindViewOfPage(const CDravPage* page) const;
    CDravView* FindViewOfPart(std::int32_t partId, bool select);
    // The views showing pages (the editor registers them).
    void AddView(CDravView* view);
    void RemoveView(CDravView* view);
    const std::vector<CDravView*>& Views() const { return m_views; }
    CDravView* ActiveView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void UpdateOtherPages(CDravPage* page);
    void UpdatePageViews(int command);
    void SetSelectionOnAllPages(bool select);

    // ---- configurations ----
    const std::list<std::unique_ptr<CDravConfig>>& Configs() const { return m_configs; }
    CDravConfig* CurrentConfig() const { return m_currentConfig; }
    std::int32_t CurrentConfigNumber() const { return m_currentConfig ? m_currentConfig->m_number : -1; }
    CDravConfig* AddConfig(std::unique_ptr<CDravConfig> config);
    CDravConfig* FindConfig(std::int32_t number) const;
    // Position-style iteration in list order; with layer >= 0 only the
    // configurations that include it.
    std::vector<CDravConfig*> ConfigsWithLayer(std::int32_t layer) const;
    std::int32_t CountConfigsWithLayer(std::int32_t layer) const;
    CDravConfig* FindConfigWithLayers(std::int32_t a, std::int32_t b) const;
    int SetCurrentConfig(CDravConfig* config);
    void ReplaceConfigs(std::list<std::unique_ptr<CDravConfig>> configs);
    // Rebuilds the configuration's member map from the pages.
    void ApplyConfigToPages(CDravConfig* config);
    // ApplyConfigToPages for every configuration, over one pin index per page.
    void ApplyAllConfigsToPages();
    std::int32_t& ConfigCounter() { return m_configCounter; }

    // ---- layers ----
    std::int32_t AddLayer(const std::string& name);
    int DeleteLayer(std::int32_t number);
    std::string GetLayerName(std::int32_t number) const;
    const std::vector<std::string>& LayerNames() const { return m_layerNames; }
    void SetLayerNames(std::vector<std::string> names) { m_layerNames = std::move(names); }
    std::int32_t FindLayerName(const std::string& name) const;
    std::int32_t CurrentLayer() const { return m_currentLayer; }
    void SetCurrentLayer(std::int32_t number);

    // ---- symbols ----
    CDravSymbol* GetSymbolByName(const std::string& path);
    std::string GetSymbolName(const CDravSymbol* symbol) const;
    // Takes a symbol into the drawing's table (a symbol already held gains a
    // use); the drawing owns it from then on.
    CDravSymbol* InternSymbol(std::unique_ptr<CDravSymbol> symbol);
    CDravSymbol* InternSymbol(CDravSymbol* held);
    // A symbol read from an archive: the drawing takes it over (once).
    CDravSymbol* AdoptLoadedSymbol(platform::Archive& ar, CDravSymbol* read);
    // Places a symbol in the library map under a path (tools and tests).
    CDravSymbol* AddLibrarySymbol(const std::string& path, std::unique_ptr<CDravSymbol> symbol);
    void WriteSymbolRef(platform::Archive& ar, const std::string& name, const CDravSymbol* symbol);
    CDravSymbol* ReadSymbolRef(platform::Archive& ar, const std::string& name);
    // Use counts: one per item on a page that uses the symbol.
    void AddSymbolUse(const CDravSymbol* symbol, int delta);
    std::int32_t SymbolUseCount(const CDravSymbol* symbol) const;
    bool HoldsSymbol(const CDravSymbol* symbol) const;

    // ---- bus definitions ----
    void AddBusDataRef(CBusData* data);
    void AddBusRefOnly(CBusData* data);
    void ReleaseBusDataRef(CBusData* data);
    std::int32_t GetBusDataUseCount(const CBusData* data) const;
    // Gives the drawing ownership of a definition (its use count starts at 0).
    CBusData* TakeBusData(std::unique_ptr<CBusData> data);
    bool HoldsBusData(const CBusData* data) const;
    CBusData* FindBusByName(const std::string& name) const;
    std::string GetNewBusName() const;

    // ---- node table ----
    NodeTable& Nodes() { return m_nodes; }
    const NodeTable& Nodes() const { return m_nodes; }
    std::string GetNodeName(std::int32_t node) const;
    bool NodeIsNamed(std::int32_t node) const;
    bool NodeIsLongName(std::int32_t node) const;
    bool NodeIsDotted(std::int32_t node) const;
    std::int32_t NewNode();
    std::int32_t NewNodeDuringRenet();
    void EnsureNode(std::int32_t n);
    void ReplaceNodeRef(std::int32_t to, std::int32_t from);
    std::int32_t AssignNodeName(std::int32_t node, const std::string& name);
    void RenameNode(std::int32_t node, const std::string& name);
    void ResetNodeName(std::int32_t node, bool clear);
    std::int32_t FindNodeByName(const std::string& name) const;
    std::int32_t CountNodePins(std::int32_t node, bool recount) const;
    bool NodeHasContinuation(std::int32_t node, bool recount) const;
    bool NodeIsJustified(std::int32_t node) const;
    void AddContinuationUse(std::int32_t node, int delta);
    void RecountNodeUses();
    void RenumberAllNodes(bool reapplyConfigs = false);
    // While renumbering: whether a continuation carries the node.
    bool RenetCarriedByContinuation(std::int32_t node) const;
    bool IsRenumbering() const { return !m_renet.empty(); }
    void ClaimNode(std::int32_t node);
    bool NodeClaimed(std::int32_t node) const;
    void ResolveNodeNames();

    // ---- parts ----
    CPartBrowserDriver& Browser() { return m_browser; }
    std::string GetPartString(std::int32_t partId);
    void SetPartString(std::int32_t partId, const std::string& refDes) { m_partStrings[partId] = refDes; }

    // Netlist feed of one configuration: the browser's InitNet and
    // SetConfigName, then every netlisted item's AddToNetlist.
    bool UdateNet(std::int32_t configuration);

    // ---- data ----
    std::int32_t m_autosavePending = 0;
    std::int32_t m_fileVersion = 18;
    std::int32_t m_keepOldVersion = 0;
    std::int32_t m_saveAsUsed = 0;
    std::int32_t m_normalSave = 0;
    std::int32_t m_closing = 0;
    std::int32_t m_loadedFromFile = 0;
    std::int32_t m_relativeBaseOwner = 0;
    std::int32_t m_doNotAsk = 0;
    std::int32_t m_useOverridePath = 0;
    std::int32_t m_restartStreaming = 0;
    std::int32_t m_topPage = 1;
    // The caution that the drawing was opened from its autosaved copy has
    // been shown (it is shown once, by the first view painted).
    std::int32_t m_autosaveCautionShown = 0;
    std::int32_t m_autosaveMode = 1;
    std::string m_overridePath;
    std::string m_spareText;
    // Border: line width, distance from the page edge, shown, zones shown.
    std::int32_t m_border[4] = {35, 1270, 0, 0};
    std::vector<std::int32_t> m_pageHistory;
    // The framework's flags: the path is remembered (cleared for a copy)
    // and the save goes to the file that was loaded.
    bool m_rememberPath = true;
    bool m_sameAsLoaded = false;
    platform::LogFont m_labelFont;
    platform::LogFont m_drawingFont;
    platform::LogFont m_titleFont;
    std::int32_t m_pageSizeFlag = 0;
    Point32 m_pageOrigin{25400, -25400};
    std::int32_t m_pageWidth = 21590;
    std::int32_t m_pageHeight = 27940;
    std::int32_t m_allLayers = 0;
    std::int32_t m_storedWord = 0;

    // Page history.
    void ResetPageHistory();
    std::size_t PushPageHistory(std::int32_t number);
    std::size_t OnViewClosed(std::int32_t number);

private:
    void Construct(bool handOver);
    // The app's item pointers let go of the items on the pages, which are
    // about to go.
    void ForgetItemPointersOnPages() noexcept;
    // "Contents", stored and loaded.
    void StoreContents(platform::Archive& ar, symbols::CVersionedArchive* versioned);
    ItemChars DefaultCharsAsStored(std::int32_t version) const;
    void LoadContents(platform::Archive& ar, symbols::CVersionedArchive* versioned);
    std::int32_t ReadContentsVersion(platform::Archive& ar);
    void ReadConfigs(platform::Archive& ar);
    void ReadPages(platform::Archive& ar);
    std::unique_ptr<CDravSymbol> TakeOverSymbol(platform::Archive& ar, CDravSymbol* read);
    void ReadSymbols(platform::Archive& ar);
    void ReadBusTable(platform::Archive& ar);
    void ReadDefaultChars(platform::Archive& ar, std::int32_t version);
    void ReadNodeTable(platform::Archive& ar);
    void CompleteAfterLoading(const CDravConfig* current);
    bool SaveWithBackup(const std::string& path, bool replace);
    // The steps of OnSaveDocument.
    bool FailSave();
    bool ChooseSaveVersion(bool backup);
    bool WriteDocumentFile(const std::string& path, bool backup);
    std::unique_ptr<platform::CompoundFile> CreateFileForSave(const std::string& path);
    void ReleaseClients();
    bool WriteNetlistFile(const std::string& savedPath);
    void WriteStream(platform::Storage& root, const char* name,
                     const std::function<void(symbols::CVersionedArchive&)>& body);
    void ReadStreams(platform::Storage& root);
    std::unique_ptr<CDravSymbol> ReadSubdrawingStream(platform::Storage& storage, const std::string& stream,
                                                      std::int32_t* configNumber);
    struct RenetRecord {
        std::int32_t noPins = 0;
        std::int32_t hasContinuation = 0;
        std::int32_t claimed = 0;
    };

    bool m_modified = false;
    // Set while DoSave runs; a save asked for meanwhile waits in
    // m_deferredSave and follows when the running one ends.
    bool m_saveInProgress = false;
    bool m_labelBeingEdited = false;
    std::optional<std::pair<std::string, bool>> m_deferredSave;
    std::unique_ptr<ItemChars> m_defaultChars;
    std::list<std::unique_ptr<CDravConfig>> m_configs;
    CDravConfig* m_currentConfig = nullptr;
    std::int32_t m_configCounter = 0;
    CDravApp& m_app;
    std::vector<std::unique_ptr<CDravPage>> m_pages;
    std::vector<CDravView*> m_views;
    std::vector<std::string> m_layerNames;
    std::int32_t m_currentLayer = 0;
    NodeTable m_nodes;
    std::vector<RenetRecord> m_renet;
    std::size_t m_renetCursor = 1;
    std::map<std::string, std::unique_ptr<CDravSymbol>> m_librarySymbols;
    std::vector<std::unique_ptr<CDravSymbol>> m_symbolTable;
    std::vector<std::unique_ptr<CDravSymbol>> m_discarded;
    std::unordered_map<const CDravSymbol*, std::int32_t> m_symbolUses;
    std::vector<std::unique_ptr<CBusData>> m_busTable;
    std::vector<std::int32_t> m_busUses;
    std::unordered_map<std::int32_t, std::string> m_partStrings;
    CPartBrowserDriver m_browser;
    CEditControlsDriver m_setup;
    std::unique_ptr<CMarriksAppDriver> m_launcher;
    std::weak_ptr<platform::Dispatch> m_launcherDispatch;
    std::shared_ptr<CDravDrawingDispatch> m_dispatch;
    bool m_updatingOtherPages = false;
    std::string m_pathName;
    std::string m_title;
    std::unique_ptr<platform::CompoundFile> m_rootStorage;
    bool m_setupStreamFailed = false;
    std::vector<std::uint8_t> m_setupStreamBytes;
    // The lengths and object counts of the streams as last written: the
    // next save makes room for as much at once instead of growing a large
    // stream and its archive's object map step by step.
    struct WrittenStream {
        std::uint64_t bytes = 0;
        std::size_t objects = 0;
    };
    std::map<std::string, WrittenStream, std::less<>> m_writtenStreams;
    SubdrawingWork m_work;
    std::map<std::string, std::int32_t> m_subdrawingRefs;
    std::vector<MenuEntry> m_pplMenu;
    // The first item of each part id, while a PartIndexScope lives: by id
    // in a vector when the ids are dense enough, else in a map.
    struct PartIndex {
        std::vector<CDravDrwgItem*> byId;
        std::unordered_map<std::int32_t, CDravDrwgItem*> sparse;
        bool dense = true;
    };
    std::unique_ptr<PartIndex> m_partIndex;
};

} // namespace schematic
