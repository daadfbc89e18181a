// CDravPage: one page of a drawing, the unit of editing. It owns its layers
// (and through them the items), records every change as undo records grouped
// into user actions, keeps the node numbers of its pins right after every
// edit, maintains the connection maps of the configurations and stores
// itself and the clipboard archive of a selection.
#pragma once

#include "schematic/model/layer.h"
#include "schematic/model/pending_pins.h"
#include "symbols/versioned_archive.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace schematic {

class CDravConfig;
class ConnectionMap;
struct Contact;
class CBusData;
class CDravWire;
class CDravBus;
class CDravBreakout;
class CDravCPTestPt;
class CDravPart;
class CDravContinue;
class CDravLabel;
class CDravRelativeLabel;
class PinIndex;

// One undo record.
struct CDravUndoRecord {
    std::unique_ptr<CDravUndoRecord> next;
    std::int32_t kind = 0;
    std::unique_ptr<CDravDrwgItem> saved;
    CDravDrwgItem* item = nullptr;
    CDravLayer* layer = nullptr;
    std::string text;
    std::int32_t sequence = 0;
    std::int32_t value = 0;
    std::int64_t reference = 0;             // a node number, a reference number
    CDravDrwgItem* referenceItem = nullptr; // kind 8: the attached item
    std::int32_t connected = -1;            // kind 5 on wires and breakouts: the pin's connected flag to restore
    ~CDravUndoRecord();
};

// A pin found by a search.
struct PinHit {
    CDravDrwgItem* item = nullptr;
    int pin = -1;
    std::int32_t node = -1;
};

// The router's memory of the point it proposed last on this page and how
// often in a row it proposed a point touching it: a route that keeps
// proposing the same point is stuck. It carries over from one route of the
// page to the next.
struct RouteProposals {
    Point32 last{INT32_MIN, INT32_MIN};
    int repeats = 0;
};

// The wires a drag lifted off the selection's pins (see RubberbandAfterDrag).
struct LiftedWires;
// What one paste carries from item to item (see PasteSelection).
struct PasteSession;
// What renumbering learns of each node (see AdjustNodeNumbers).
struct NodeTally;

class CDravPage : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDravPage)
public:
    CDravPage();
    CDravPage(CDravDrawing* drawing, std::int32_t number);
    ~CDravPage() override;
    CDravPage(const CDravPage&) = delete;
    CDravPage& operator=(const CDravPage&) = delete;

    // ---- storage ----
    void serialize(platform::Archive& ar) override;
    void SerializeLayers(platform::Archive& ar);
    // After reading: the current layer among the layers, and references
    // between items that stay inside the page.
    void RepairItemReferences();
    // The clipboard archive of the selection (storing or loading).
    bool SerializeSelection(symbols::CVersionedArchive& ar, CDravView& view);
    bool CopySelection(symbols::CVersionedArchive& ar);
    bool PasteSelection(symbols::CVersionedArchive& ar, CDravView& view);

    // ---- undo ----
    bool Undo(CDravView* view);
    bool Redo(CDravView* view);
    bool HasUndo() const { return m_undo != nullptr; }
    bool HasRedo() const { return m_redo != nullptr; }
    int UndoCount() const;
    // One line per undo record of the newest group (diagnostics).
    std::string DescribeUndoGroup() const;
    void DeleteUndoChains();
    void ClearRedo() { m_redo.reset(); }
    bool AddItemWithUndo(std::unique_ptr<CDravDrwgItem> item, int cont, CDravLayer* layer = nullptr);
    bool RemoveItemWithUndo(CDravDrwgItem* item, int cont);
    bool RecordAttributeUndo(CDravDrwgItem* item, std::unique_ptr<CDravDrwgItem> saved, int kind, bool numbered = true);
    bool RecordPartRenumberUndo(CDravDrwgItem* item, std::int32_t refNumber, std::int32_t pkgIndex);
    bool RecordPartLabelUndo(CDravDrwgItem* item, const std::string& previousLabel);
    bool RenameNodeWithUndo(std::int32_t node, const std::string& name, int cont, bool freeClash);
    bool ChangePinNodeWithUndo(CDravDrwgItem* item, int pin, std::int32_t newNode, std::int32_t oldNode, int cont);
    bool RecordPinReleaseUndo(CDravDrwgItem* item, int pin, std::int32_t current, std::int32_t restore, int cont);
    bool RecordTestPointUndo(CDravDrwgItem* item, std::int32_t value, CDravDrwgItem* reference);
    void DetachPinTestPoints(CDravDrwgItem* item);
    bool RecordZOrderUndo(CDravDrwgItem* item, int position);
    std::int32_t GroupCounter() const { return m_group; }
    void StartGroup() { m_group = 0; }

    // Bookkeeping when items leave or re-enter the page.
    void DeleteItem(CDravLayer* layer, CDravDrwgItem* item, bool keepNodes);
    void RestoreItem(CDravLayer* layer, CDravDrwgItem* item);
    void ForgetLayerItems(std::int32_t layerNumber);

    // ---- layers ----
    CDravDrawing* GetDrawing() const { return m_drawing; }
    // The program context of the page's drawing; null outside a drawing.
    CDravApp* App() const;
    // The editor's preferences: the app's, or the defaults outside a drawing.
    const EditorPreferences& Preferences() const;
    const std::vector<std::unique_ptr<CDravLayer>>& Layers() const { return m_layers; }
    bool AddLayer(std::unique_ptr<CDravLayer> layer);
    std::unique_ptr<CDravLayer> RemoveLayer(CDravLayer* layer);
    CDravLayer* FindLayer(std::int32_t number) const;
    CDravLayer* CurrentLayer() const { return m_currentLayer; }
    void SetCurrentLayerByNumber(std::int32_t number);
    bool IsIncluded(const CDravLayer* layer, const CDravConfig* config = nullptr) const;
    std::vector<CDravLayer*> IncludedLayers(const CDravConfig* config = nullptr) const;
    CDravLayer* NextIncludedLayerCyclic(CDravLayer* layer) const;
    CDravLayer* PrevIncludedLayerCyclic(CDravLayer* layer) const;
    CDravLayer* FindLayerOfItem(const CDravConfig* config, const CDravDrwgItem* item) const;
    void SetCharacteristics(const ItemChars* chars);
    bool HasLayerCharacteristics() const;
    void ResetLayerCharacteristics();

    // ---- queries and iteration ----
    // How many items the layers hold together.
    std::size_t ItemCount() const;
    // Every item of the included layers (or of every layer with a null
    // configuration and allLayers), in layer and list order.
    std::vector<CDravDrwgItem*> ItemsOf(const CDravConfig* config, bool allLayers,
                                        const platform::RuntimeClass* cls = nullptr) const;
    std::vector<CDravDrwgItem*> IncludedItems(const platform::RuntimeClass* cls = nullptr) const;
    std::vector<CDravDrwgItem*> AllItems(const platform::RuntimeClass* cls = nullptr) const;
    std::vector<CDravDrwgItem*> ItemsSharingConfig(std::int32_t layerNumber) const;
    CDravDrwgItem* FindPartById(std::int32_t partId, const CDravConfig* config) const;
    bool HasIncludedItems() const;
    int CountSelected() const;
    int CountPinnedItems(const CDravConfig* config) const;
    int CountNodeUses(std::int32_t node) const;
    CDravDrwgItem* HitTestItem(std::int32_t x, std::int32_t y, const platform::RuntimeClass* cls = nullptr) const;
    CDravDrwgItem* HitTestOtherLayers(std::int32_t x, std::int32_t y, std::string& layerName) const;
    CDravDrwgItem* FindItemOfClass(const platform::RuntimeClass& cls) const;
    CDravDrwgItem* GetSingleSelection() const;
    CDravDrwgItem* GetSingleSelectionWithLabels() const;
    bool GetCommonSelectedSymbol(CDravSymbol*& symbol) const;
    std::int32_t GetNextSelectedPartId(std::int32_t previous) const;
    bool CanReorderSelection() const;
    Rect32 GetItemsExtent(bool selectedOnly) const;
    std::string GetParameterText() const;
    CDravDrwgItem* HitTestLayers(std::int32_t x, std::int32_t y, bool currentOnly) const;
    bool ContainsItem(const CDravDrwgItem* item) const;

    // ---- moving between layers and in drawing order ----
    bool MoveItemToLayer(CDravDrwgItem* item, CDravLayer* layer, int cont);
    void TransferItem(CDravDrwgItem* item, CDravLayer* from, CDravLayer* to);
    void MoveSelectionToLayer(std::int32_t layerNumber);
    void ReorderSelection(bool toFront);

    // ---- pin searches ----
    std::vector<PinHit> PinsAtPoint(std::int32_t x, std::int32_t y, const CDravConfig* config,
                                    bool allLayers = false) const;
    std::vector<PinHit> PinsInRect(const Rect32& rect) const;
    // The visited list of the connectivity queries over the page's items.
    VisitedItems& Visited() { return m_visited; }
    bool FindPinAtPoint(std::int32_t x, std::int32_t y, PinHit& hit) const; // first
    // Visits the item pins at a point one item at a time, searching again
    // after each visit, so that items an edit adds on the way (the pieces of
    // a broken wire) are met too; every item once. f answers true to stop.
    template <class F>
    void VisitPinsAtPoint(std::int32_t x, std::int32_t y, const CDravDrwgItem* skip, F f)
    {
        std::vector<const CDravDrwgItem*> done;
        if (skip)
            done.push_back(skip);
        for (;;) {
            PinHit next{};
            for (const PinHit& h : PinsAtPoint(x, y, nullptr))
                if (std::find(done.begin(), done.end(), h.item) == done.end()) {
                    next = h;
                    break;
                }
            if (!next.item)
                return;
            done.push_back(next.item);
            if (f(next))
                return;
        }
    }
    std::int32_t FindNodeAtPoint(std::int32_t x, std::int32_t y) const;
    CDravBus* FindBusAtPoint(std::int32_t x, std::int32_t y, const CDravBus* except, int& end,
                             const CDravConfig* config = nullptr) const;
    CDravBus* FindBusInRect(const Rect32& rect, const CDravBus* except, int& end,
                            const CDravConfig* config = nullptr) const;
    int CountPinsAtPoint(std::int32_t x, std::int32_t y, const CDravConfig* config = nullptr) const;

    // ---- connecting (pins touch) ----
    bool ConnectPinAtPoint(CDravDrwgItem* item, int pin);
    void ReconnectItemPins(CDravDrwgItem* item);
    void UpdateItemPinConnections(CDravDrwgItem* item);
    void ConnectSinglePinItem(CDravDrwgItem* item);
    bool NodeTakesPriority(std::int32_t a, std::int32_t b) const;
    bool PinNodeLacksSupport(CDravDrwgItem* item, int pin);
    bool CanReleasePinNode(CDravDrwgItem* item, int pin);
    bool PinReachesAnchor(CDravDrwgItem* item, int pin);
    bool PinNodeHasSupport(CDravDrwgItem* item, int pin);
    std::int32_t ChooseNodeForPin(CDravDrwgItem* item, int pin);
    void RenumberNodes();
    void CountNodeUsesOnExcludedLayers();
    bool CheckGroundPinConnection(CDravDrwgItem* item, int pin);
    bool CheckBreakoutPinConnection(CDravDrwgItem* item, int pin);
    std::int32_t GetContinuationNodeAtPin(CDravDrwgItem* item, int pin);
    CDravDrwgItem* FindGroundOrContinuationAtPin(CDravDrwgItem* item, int pin);

    // ---- renumbering after edits ----
    void CollectPinsForUpdate(CDravDrwgItem* item);
    void AdjustNodeNumbers(bool itemsRemain);
    bool ResolveBusJoins(bool itemsRemain);
    bool SetBusData(CDravBus* bus, CBusData* data, int cont);
    bool ReplaceBusData(CBusData* oldData, CBusData* newData, int cont);
    PendingPinList& EditedPins() { return m_edited; }
    PendingPinList& NeighbourPins() { return m_neighbours; }
    void TallyBusData(CBusData* data);
    std::size_t BusTallySize() const { return m_busTally.size(); }

    // ---- connection maps ----
    int BuildItemConnections(CDravDrwgItem* item, CDravConfig& config, bool both);
    void BuildConfigConnections(CDravConfig& config);
    void BuildAllConnections();
    void ConnectItems(CDravDrwgItem* item);
    void DisconnectItems(CDravDrwgItem* item);
    void DissolveWireConnections(CDravWire* wire);
    void ForgetItemConnections(CDravDrwgItem* item);
    void TransferConnectionsOnJoin(CDravWire* absorbed, CDravWire* kept, int keptEnd);
    void SplitConnectionsOnBreak(CDravWire* wire, CDravWire* newWire);
    void UpdateConnectionsForLayerMove(CDravLayer* from, CDravLayer* to, CDravDrwgItem* item);

    // ---- edits ----
    void MoveSelectedItems(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, std::int32_t left,
                           std::int32_t top, std::int32_t right, std::int32_t bottom, bool first, CDravView* view);
    void OffsetAllItems(std::int32_t dx, std::int32_t dy);
    void ResizeItemWithUndo(DeviceContext* dc, double scale, std::int32_t devDx, std::int32_t devDy, std::int32_t dx,
                            std::int32_t dy, CDravDrwgItem* item, int handle, bool first, CDravView* view);
    bool RotateItem(CDravDrwgItem* item);
    bool FlipItem(CDravDrwgItem* item);
    bool RotateOrFlipSelection(CDravView* view, bool mirror);
    bool SetItemTextWithUndo(CDravLabel* label, const std::string& text, int cont, int flag);
    bool SetNodeLabelWithUndo(CDravRelativeLabel* label, std::int32_t node, int slot);
    bool MoveItemWithUndo(CDravDrwgItem* item, std::int32_t x, std::int32_t y);
    bool RelocateLabelWithUndo(CDravRelativeLabel* label, int flag);
    // Typing into a label of the page in place. begin: keeps a copy of the
    // label and starts its edit at (x, y) (false when the label refuses).
    // end: ends the edit; a changed text becomes one undo step, an emptied
    // label leaves the page (one undo step brings it back with its text), an
    // unchanged one is left exactly as it was, without undo.
    bool BeginEndLabelEdit(CDravView& view, CDravLabel* label, bool begin, std::int32_t x, std::int32_t y);
    void SetSelectionJustifyUndoable(CDravView* view, int justification);
    void SetSelectionFontUndoable(CDravView* view, const platform::LogFont& font);
    bool ReplaceSymbol(CDravSymbol* oldSymbol, CDravSymbol* newSymbol, const std::string& name, bool selectedOnly);
    void EraseSelected(CDravView* view);
    void RemoveEmptyOPLabels(CDravView* view, CDravLayer* layer);
    void SelectItems(bool select, CDravView* view, int command);
    void SelectItemsInRect(const Rect32& rect, CDravView* view);
    void SetHighlight(bool value, CDravView* view, bool allLayers);
    bool SelectionIsDecorationOnly(bool includeArt) const;
    void FindNext(CDravDrwgItem* item, CDravView& view, std::int32_t x, std::int32_t y);
    void DrawLayers(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool selectedOnly);
    void DrawExcludedLayers(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy);
    void InvalidateItemInViews(CDravDrwgItem* item);
    void InvalidateItemsOnNode(std::int32_t node);
    void RecalcAllItems(int cont);
    void ReplaceSymbolUses(CDravSymbol* from, CDravSymbol* to);

    // ---- wires, buses, continuations ----
    bool FinishWire(CDravWire* wire, bool keepNode);
    CDravWire* BreakWire(CDravWire* wire, std::int32_t distance);
    bool JoinWires(CDravWire* wire, int end);
    bool ConnectBus(CDravBus* bus, bool createDefinition, CDravBus* callingBus);
    int EditBusMembers(CDravBus* bus, CDravView* view, std::int32_t x, std::int32_t y, CDravBreakout* breakout);
    void AddContinuationAt(std::int32_t x, std::int32_t y, CDravLayer* layer);
    bool ClipSegmentAgainstWires(Point32& p1, Point32& p2) const;
    int WarnOverlappingPart(CDravDrwgItem* item);

    // ---- pin test points ----
    void AttachPinTestPoint(CDravCPTestPt* tp);
    // Renames a measuring part or pin test point after what it measures
    // (label: its designator now); the designator given, or empty when
    // it is not renamed.
    std::string UpdateProbeLabel(CDravDrwgItem* item, const std::string& label);

    // ---- rubberbanding and routing ----
    void RubberbandAfterDrag(bool itemsRemain);
    void LiftWiresOffSelection(CDravConfig& config, LiftedWires& lifted);
    void LiftWiresOffPin(CDravDrwgItem* item, int pin, CDravConfig& config, LiftedWires& lifted);
    // The unselected wire at the pin whose far end meets nothing else (null
    // when none); `passesThrough` is set when a wire there runs through the pin.
    CDravWire* TrailingWire(CDravDrwgItem* item, int pin, CDravConfig& config, bool& passesThrough);
    // Asks about every pin the drag puts on a pin of another node; false (after
    // undoing the drag) when the user cancels.
    bool ConfirmDragConflicts(CDravConfig& config);
    bool ConfirmConflictAtPin(CDravDrwgItem* item, int pin, CDravConfig& config);
    void RerouteSelectedContacts(CDravConfig& config, const LiftedWires& lifted);
    void RerouteContact(CDravDrwgItem* item, int pin, const Contact& contact, CDravConfig& config,
                        const LiftedWires& lifted);
    void CollectDraggedPins(CDravConfig& config);
    void RelinkForConfiguration();
    bool ReachesPartnerPin(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin);
    void RemoveStaleContacts(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin);
    bool RouteConnection(CDravDrwgItem* fromItem, int fromPin, CDravDrwgItem* toItem, int toPin, std::int32_t lineWidth,
                         platform::ColorRef colour);
    Point32 ProbeRouteSegment(Point32 from, Point32 to, Point32 target, std::int32_t layerNumber, std::int32_t node,
                              Rect32& obstruction, bool& landsOnNode) const;
    // The layer a route between the two items goes on: the one in fewer configurations.
    CDravLayer* RouteLayer(CDravDrwgItem* fromItem, CDravDrwgItem* toItem) const;
    // Gives both pins one node (the one with more pins) and returns it.
    std::int32_t JoinRouteNodes(CDravDrwgItem* fromItem, int fromPin, CDravDrwgItem* toItem, int toPin);
    void LayRouteWires(const std::vector<Point32>& route, CDravLayer* layer, std::int32_t node, std::int32_t lineWidth,
                       platform::ColorRef colour);

    // The view of this page in the drawing (null when none).
    CDravView* View() const;
    // While set, pin searches of this page use a spatial index built over
    // the current geometry; only for passes that do not move items.
    void SetPinIndex(const PinIndex* index) { m_pinIndex = index; }
    bool HasPinIndex() const { return m_pinIndex != nullptr; }
    // The layers tell the page of every item they give up or take, so that
    // a walk over a list of the page's items taken before (RecalcAllItems)
    // passes by those that went away meanwhile: without undo they are gone.
    void NoteItemTaken(const CDravDrwgItem* item);
    void NoteItemPut(const CDravDrwgItem* item);

    // Data.
    CDravDrawing* m_drawing = nullptr;
    std::unique_ptr<ItemChars> m_chars;
    std::int32_t m_number = 0;
    std::int32_t m_viewStateValid = 0;
    double m_zoom = 1.0;
    Point32 m_scroll{25400, -25400};

private:
    friend class PinIndex;
    std::unique_ptr<CDravUndoRecord> NewRecord(int kind, CDravDrwgItem* item, CDravLayer* layer, bool numbered);
    void Push(std::unique_ptr<CDravUndoRecord> rec);
    bool ApplyRecord(CDravUndoRecord& rec, CDravView* view, bool redo);
    void SwapRecordedContents(CDravUndoRecord& rec, CDravView* view);
    void TakeRecordedItem(CDravUndoRecord& rec, CDravView* view);
    void PutRecordedItem(CDravUndoRecord& rec, CDravView* view);
    void SwapRecordedPinNode(CDravUndoRecord& rec);
    void SwapRecordedNodeName(CDravUndoRecord& rec, CDravView* view);
    void SwapTestPointAttachment(CDravUndoRecord& rec);
    void SwapPartReference(CDravUndoRecord& rec);
    void SwapPartLabel(CDravUndoRecord& rec);
    bool Replay(std::unique_ptr<CDravUndoRecord>& from, std::unique_ptr<CDravUndoRecord>& to, CDravView* view,
                bool redo);
    void MarkModified();
    // The phases of AdjustNodeNumbers.
    void TallyEditedPins(NodeTally& tally, bool itemsRemain);
    void TallyNeighbourGroups(NodeTally& tally);
    void JoinNeighbourWires(NodeTally& tally);
    void MarkAnchoredNodes(NodeTally& tally);
    void DecideNodeFates(NodeTally& tally, bool itemsRemain);
    bool IsSpecialNode(std::int32_t node) const;
    void ReleaseNeighbourPins(NodeTally& tally);
    void ReleaseEditedPins(NodeTally& tally);
    void RejoinNeighbourPins();
    std::vector<CDravDrwgItem*> ItemsToCopy(std::int32_t& records);
    void WritePartWithoutHiddenTestPoints(CDravPart& part, const std::function<void(CDravDrwgItem*)>& put);
    void PasteItem(PasteSession& session, std::unique_ptr<CDravDrwgItem> item, Point32 offset);
    bool PlacePastedBreakout(CDravBreakout& breakout, Point32 at);
    std::int32_t PastedContinuationNode(const CDravContinue& c, std::map<std::int32_t, std::int32_t>& translation);
    CDravLayer* PasteTargetLayer(const CDravDrwgItem& item, CDravView& view);
    void FinishPaste(PasteSession& session);
    void ConnectOrDisconnect(CDravDrwgItem* item, bool connect);
    template <class Change>
    void ChangeSelectionUndoable(CDravView* view, Change change);
    template <class F>
    void ForConfigsWithLayer(const CDravLayer* layer, F f);

    std::unique_ptr<CDravUndoRecord> m_undo;
    std::unique_ptr<CDravUndoRecord> m_redo;
    PendingPinList m_edited;
    PendingPinList m_neighbours;
    std::vector<std::pair<CBusData*, std::int32_t>> m_busTally;
    std::vector<std::unique_ptr<CDravLayer>> m_layers;
    CDravLayer* m_currentLayer = nullptr;
    std::int32_t m_group = 0;
    const PinIndex* m_pinIndex = nullptr;
    // Off while the page renumbers: that work ends all undo anyway.
    bool m_recording = true;
    RouteProposals m_routeProposals;
    // While RecalcAllItems walks: the items taken off the layers meanwhile.
    std::unordered_set<const CDravDrwgItem*>* m_takenDuringWalk = nullptr;
    VisitedItems m_visited;
    // The buses ConnectBus has reached since its outermost call.
    std::set<const CDravBus*> m_busesVisited;
    // The pin index's answer, kept between calls for its room.
    mutable std::vector<CDravDrwgItem*> m_pinCandidates;
    // The label typed into in place and its state before (BeginEndLabelEdit).
    CDravLabel* m_labelTyped = nullptr;
    std::unique_ptr<CDravDrwgItem> m_labelBeforeTyping;
};

} // namespace schematic
