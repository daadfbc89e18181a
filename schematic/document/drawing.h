// CDravDrawing: the schematic editor's document in memory: configurations,
// pages, layer names, the node table, shared symbols, bus definitions, the
// drawing-wide characteristics and fonts, and the client of the browser
// library's object. The file, saving, opening, autosave and the drawing's own
// automation interface build on this core.
#pragma once

#include "platform/records.h"
#include "platform/runtime_class.h"
#include "schematic/document/node_table.h"
#include "schematic/document/part_browser_driver.h"
#include "schematic/model/config.h"
#include "schematic/model/item_chars.h"
#include "symbols/symbol.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace symbols {
class CVersionedArchive;
}

namespace schematic {

class CDravPage;
class CDravView;
class CBusData;
using symbols::CDravSymbol;
using platform::Point32;

class CDravDrawing : public platform::Object {
    KORVALEN_DECLARE_DYNAMIC(CDravDrawing)
public:
    // Creates the browser object by its ProgID and hands it the drawing's
    // own dispatch object; when it cannot be created: "Unable to locate
    // 'Browser.dll'." and std::runtime_error.
    CDravDrawing();
    // With a browser object given (tools and tests); null runs without one.
    explicit CDravDrawing(std::shared_ptr<platform::Dispatch> browser,
                          std::shared_ptr<platform::Dispatch> self = nullptr);
    ~CDravDrawing() override;
    CDravDrawing(const CDravDrawing&) = delete;
    CDravDrawing& operator=(const CDravDrawing&) = delete;

    // The new-document set-up: "Config 1", page 1, "Layer 1".
    bool OnNewDocument();

    // ---- modified flag ----
    bool IsModified() const { return m_modified; }
    // Autosave of the drawing (its file comes with the drawing's storage);
    // here it only counts the requests.
    void SaveToAutoSaveFile(int trigger) { (void)trigger; ++m_autosaveRequests; }
    int AutosaveRequests() const { return m_autosaveRequests; }
    void SetModifiedFlag(bool modified = true);
    void OnEditUndo(CDravView& view);
    void OnEditRedo(CDravView& view);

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
    std::int32_t m_fileVersion = 18;
    platform::LogFont m_labelFont;
    platform::LogFont m_drawingFont;
    platform::LogFont m_titleFont;
    std::int32_t m_pageSizeFlag = 0;
    Point32 m_pageOrigin{25400, -25400};
    std::int32_t m_pageWidth = 21590;
    std::int32_t m_pageHeight = 27940;
    std::int32_t m_allLayers = 0;
    std::int32_t m_storedWord = 0;

private:
    void Construct(std::shared_ptr<platform::Dispatch> self);
    struct RenetRecord {
        std::int32_t noPins = 0;
        std::int32_t hasContinuation = 0;
        std::int32_t claimed = 0;
    };

    bool m_modified = false;
    int m_autosaveRequests = 0;
    std::unique_ptr<ItemChars> m_defaultChars;
    std::list<std::unique_ptr<CDravConfig>> m_configs;
    CDravConfig* m_currentConfig = nullptr;
    std::int32_t m_configCounter = 0;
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
    bool m_updatingOtherPages = false;
};

} // namespace schematic
