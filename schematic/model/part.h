// Placed parts (a circuit element drawn from a shared symbol, one node per
// pin) and subdrawing instances (a part standing for a whole other drawing).
#pragma once

#include "schematic/model/drawing_item.h"

#include <list>

namespace schematic {

class CDravCPTestPt;

// m_nodes, m_nodeLabels and m_labelHidden are indexed by pin number and must keep the same length,
// so resize them together. Labels and test points are held as plain pointers that the destructor
// does not delete.
class CDravPart : public CDravDrwgItem {
    KORVALEN_DECLARE_SERIAL(CDravPart)
public:
    CDravPart();
    CDravPart(const CDravPart& other);
    ~CDravPart() override;
    void ConstructOnLayer(CDravLayer* layer, CDravSymbol* symbol, std::int32_t partId);

    void serialize(platform::Archive& ar) override;

    bool AttachTestPoint(CDravCPTestPt* tp);
    CDravCPTestPt* GetNextTestPoint(const CDravCPTestPt* previous) const;
    bool DetachTestPoint(CDravCPTestPt* tp);
    // The reference follows later changes; attaching or detaching shows up in it at once, and
    // detaching an entry invalidates iterators to it.
    const std::list<CDravCPTestPt*>& TestPoints() const { return m_testPoints; }

    void SetSymbol(CDravSymbol* symbol) override;
    // Only the pointer is replaced; the former label is neither removed from its layer nor
    // deleted.
    void SetPartLabel(CDravRelativeLabel* label) override { m_partLabel = label; }
    void SetCommentLabel(CDravRelativeLabel* label) override { m_commentLabel = label; }
    void SetNodeLabel(int pin, CDravRelativeLabel* label) override;
    CDravRelativeLabel* GetPartLabel() const override { return m_partLabel; }
    CDravRelativeLabel* GetCommentLabel() const override { return m_commentLabel; }
    CDravRelativeLabel* GetNodeLabel(int pin) const override;
    void Rotate() override;
    void Mirror() override;
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    int EditProperties(CDravView& view, std::int32_t x, std::int32_t y) override;
    void EditMechanicalProperties() override;
    void RenameNode(CDravView& view) override;
    bool AddToNetlist(std::int32_t configuration) override;
    int PinAtPoint(std::int32_t x, std::int32_t y) const override;
    int PinInRect(const Rect32& rect, int first) const override;
    int GetPinCount() const override;
    // A part has exactly one node entry per pin, so both counts agree.
    int GetNodeCount() const override { return GetPinCount(); }
    Point32 GetPinPoint(int pin, bool relative) const override;
    bool SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node) override;
    // This class uses neither page nor propagate; the drawing is found through the part itself.
    bool SetPinNode(CDravPage* page, int pin, std::int32_t node, bool propagate) override;
    // The connectedOnly argument makes no difference here.
    std::int32_t GetPinNode(int pin, bool connectedOnly) const override;
    bool UsesNode(std::int32_t node) const override;
    void UpdateNodeLabels() override;
    void RefreshLabels(CDravView* view, int& position) override;
    int InvertNodeNumbers() override;
    int CountNodeUses(std::int32_t node) const override;
    bool ToggleSelect() override;
    bool SetSelect(bool select) override;
    Rect32 CalcBoundingRect() const override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    void Invalidate(CDravView* view, DeviceContext* dc) override;
    Point32 GetAnchorOffset() const override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    void EditCharacteristics(CDravView& view) override;
    std::string GetDescription() const override;

    // The node of each pin, -1 when unconnected. SetPinNode can leave other negative numbers here,
    // which are stored in files as -1.
    std::vector<std::int32_t> m_nodes;
    // The label item of each pin, null where there is none.
    std::vector<CDravRelativeLabel*> m_nodeLabels;
    // 1 hides a pin's label and 0 allows it. A 0 without a label is valid: UpdateNodeLabels makes
    // the label once the node is named.
    std::vector<std::int32_t> m_labelHidden;
    CDravRelativeLabel* m_partLabel = nullptr;
    CDravRelativeLabel* m_commentLabel = nullptr;
    // Owned by the part and passed to DragSymbolItem by Drag; it is not copied, swapped or stored.
    std::unique_ptr<CDravSymbol> m_dragSymbol;
    // In order of attachment, which is also the order GetNextTestPoint follows. AttachTestPoint
    // refuses clashing points, so add through it.
    std::list<CDravCPTestPt*> m_testPoints;
    // Nonzero makes EditProperties open the property sheet again, which resets it to 0.
    std::int32_t m_editAgain = 0;

protected:
    void SerializePart(platform::Archive& ar);
    // Does not remove label items of dropped pins; take them off their layer first.
    void ResizePins(int count);
};

// Adds three fields to a part. The default copy constructor covers them, but a further field must
// also be added to serialize and SwapContents.
class CDravSubdrawing : public CDravPart {
    KORVALEN_DECLARE_SERIAL(CDravSubdrawing)
public:
    CDravSubdrawing();
    CDravSubdrawing(CDravLayer* layer, CDravSymbol* symbol, std::int32_t partId, std::string fileName,
                    std::string configName, std::int32_t stamp);
    CDravSubdrawing(const CDravSubdrawing& other) = default;

    void serialize(platform::Archive& ar) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;

    std::string m_fileName;
    std::string m_configName;
    std::int32_t m_stamp = 0;
};

// The suite's drawing of a part-like item's symbol with characteristics
// colours (parts, grounds, test points, continuations).
void DrawSymbolItem(CDravDrwgItem& item, DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed,
                    const std::vector<std::int32_t>& pinNodes);

} // namespace schematic
