// Continuations (off-page connectors that name a node of the drawing) and pin
// test points (probes attached to one pin of a part).
#pragma once

#include "schematic/model/one_pin_items.h"

namespace schematic {

class CDravPart;

// A continuation with one pin, number 0. Its label is held by a plain pointer, as the page owns
// label items.
class CDravContinue : public CDravUniPin {
    KORVALEN_DECLARE_SERIAL(CDravContinue)
public:
    CDravContinue() = default;
    // The copy gets m_prevNode -1 and points to the same label as its source; no use count is
    // added for it.
    CDravContinue(const CDravContinue& other);

    void serialize(platform::Archive& ar) override;
    void SetNodeLabel(int, CDravRelativeLabel* label) override { m_nodeLabel = label; }
    CDravRelativeLabel* GetNodeLabel(int) const override { return m_nodeLabel; }
    void Rotate() override;
    void Mirror() override;
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    void RenameNode(CDravView& view) override;
    bool SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node) override;
    bool SetPinNode(CDravPage* page, int pin, std::int32_t node, bool propagate) override;
    std::int32_t GetPinNode(int pin, bool connectedOnly) const override;
    // A continuation is itself the goal of these three searches, so each answers at once without
    // looking at the page's other pins.
    bool ReachesContinuation(CDravPage&, int, bool) override { return true; }
    std::int32_t FindContinuationNode(CDravPage&, int, bool) override { return m_node; }
    CDravDrwgItem* FindNodeSource(CDravPage&, int, bool) override { return this; }
    bool ConnectsTo(CDravPage& page, int pin, CDravDrwgItem* target, int targetPin, bool restart) override;
    void UpdateNodeLabels() override;
    int InvertNodeNumbers() override;
    // Counts the remembered node even while the pin is not connected.
    int CountNodeUses(std::int32_t node) const override { return node == m_node ? 1 : 0; }
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void OnRemove(CDravLayer* layer) override;
    void OnRestore(CDravLayer* layer) override;
    void Invalidate(CDravView* view, DeviceContext* dc) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    Point32 RouteWireEnd(Point32 start, Point32 end, Point32 previous, std::int32_t node, std::int32_t tolerance,
                         Rect32* block) override;
    std::string GetDescription() const override { return "Continuation"; }

    // With placing set, a breakout or another continuation at the point supplies the node without
    // a dialog.
    int NameNode(bool placing);
    // Makes and adds a node label (kind 6) for the node.
    void EnsureNodeLabel(int cont);

    // Node number, or a negative value when there is none; it can stay set while m_connected is 0.
    std::int32_t m_node = -1;
    // The node before a release, or the number read from a transfer; -1 when there is none.
    std::int32_t m_prevNode = -1;
    std::string m_nodeName;
    // Kept apart from m_node so that a released pin can still remember its node. Stored in files
    // from version 4.
    std::int32_t m_connected = 0;
    CDravRelativeLabel* m_nodeLabel = nullptr;
};

// A probe that follows a part. The part must hear about each change of m_part, so changes go
// together with attaching or detaching.
class CDravCPTestPt : public CDravUniPin {
    KORVALEN_DECLARE_SERIAL(CDravCPTestPt)
public:
    CDravCPTestPt() = default;
    CDravCPTestPt(const CDravCPTestPt& other) = default;
    // requestedKind uses its own numbering and is translated before it is stored in m_kind.
    void ConstructOnLayer(CDravLayer* layer, CDravSymbol* symbol, std::int32_t partId, std::int32_t requestedKind,
                          CDravPart* part, std::int32_t pin);

    void serialize(platform::Archive& ar) override;
    void SetPartLabel(CDravRelativeLabel* label) override { m_partLabel = label; }
    void SetCommentLabel(CDravRelativeLabel* label) override { m_commentLabel = label; }
    CDravRelativeLabel* GetPartLabel() const override { return m_partLabel; }
    CDravRelativeLabel* GetCommentLabel() const override { return m_commentLabel; }
    void Rotate() override;
    void Mirror() override;
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    int EditProperties(CDravView& view, std::int32_t x, std::int32_t y) override;
    bool AddToNetlist(std::int32_t configuration) override;
    // Although built on the one-pin base, the item offers no pin, so loops over pin counts pass it
    // by.
    int GetPinCount() const override { return 0; }
    void RefreshLabels(CDravView* view, int& position) override;
    int InvertNodeNumbers() override;
    bool SetSelect(bool select) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void OnRemove(CDravLayer* layer) override;
    void OnRestore(CDravLayer* layer) override;
    void Invalidate(CDravView* view, DeviceContext* dc) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    // Kind 3 exists in files only from version 13: it is refused for version 12, while kinds 0 to
    // 2 pass for any version.
    bool StorableInVersion(std::int32_t version) const override { return !(m_kind == 3 && version < 13); }
    std::string GetDescription() const override { return "Test Point"; }

    std::string Suffix() const;

    // Holds 0 to 3 when set by ConstructOnLayer; Suffix gives an empty text for 0.
    std::int32_t m_kind = 0;
    CDravPart* m_part = nullptr;
    // Pin of m_part, or -1 when none is known, as after reading a file below version 13.
    std::int32_t m_pin = -1;
    CDravRelativeLabel* m_partLabel = nullptr;
    CDravRelativeLabel* m_commentLabel = nullptr;
};

} // namespace schematic
