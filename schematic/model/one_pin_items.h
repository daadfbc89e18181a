// One-pin items: the base (one connection point at the location), grounds
// (which fix their node to 0) and test points (browser parts with one node).
#pragma once

#include "schematic/model/drawing_item.h"

#include <string>
#include <string_view>

namespace schematic {

// The built-in library's ground and continuation symbols. Stream names of a
// symbol library compare without regard to case, so these have words of
// their own beside the element letters' symbols ("o" the lossy line, "z"
// the MESFET).
inline constexpr std::string_view kGroundSymbolName = "ground";
inline constexpr std::string_view kContinuationSymbolName = "continuation";

// The symbol path of a built-in symbol (the install root in stored form,
// "dv\symlib.sym\" and the name); empty when the install root is unknown.
std::string BuiltinSymbolPath(std::string_view name);

class CDravUniPin : public CDravDrwgItem {
    KORVALEN_DECLARE_SERIAL(CDravUniPin)
public:
    CDravUniPin() = default;
    CDravUniPin(const CDravUniPin& other) : CDravDrwgItem(other) {}

    int GetPinCount() const override { return 1; }
    int GetNodeCount() const override { return 1; }
    Point32 GetPinPoint(int pin, bool relative) const override;
    bool UsesNode(std::int32_t node) const override { return node == GetPinNode(0, false); }
    Rect32 CalcBoundingRect() const override { return SymbolRect(); }
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    void EditCharacteristics(CDravView& view) override;
    int PinAtPoint(std::int32_t x, std::int32_t y) const override;
    int PinInRect(const Rect32& rect, int first) const override;

    std::unique_ptr<CDravSymbol> m_dragSymbol;
};

class CDravGround : public CDravUniPin {
    KORVALEN_DECLARE_SERIAL(CDravGround)
public:
    CDravGround() = default;
    CDravGround(const CDravGround& other) : CDravUniPin(other), m_connected(other.m_connected) {}
    void ConstructOnLayer(CDravLayer* layer, CDravSymbol* symbol)
    {
        CDravDrwgItem::ConstructOnLayer(layer, symbol, -1);
    }

    void serialize(platform::Archive& ar) override;
    bool SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node) override;
    bool SetPinNode(CDravPage* page, int pin, std::int32_t node, bool propagate) override;
    std::int32_t GetPinNode(int pin, bool connectedOnly) const override;
    bool ReachesGround(CDravPage&, int, bool) override { return true; }
    CDravDrwgItem* FindNodeSource(CDravPage&, int, bool) override { return this; }
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    std::string GetDescription() const override { return "Ground"; }

    std::int32_t m_connected = 0;
};

class CDravTestPoint : public CDravUniPin {
    KORVALEN_DECLARE_SERIAL(CDravTestPoint)
public:
    CDravTestPoint() = default;
    CDravTestPoint(const CDravTestPoint& other) = default;

    void serialize(platform::Archive& ar) override;
    void SetPartLabel(CDravRelativeLabel* label) override { m_partLabel = label; }
    void SetCommentLabel(CDravRelativeLabel* label) override { m_commentLabel = label; }
    CDravRelativeLabel* GetPartLabel() const override { return m_partLabel; }
    CDravRelativeLabel* GetCommentLabel() const override { return m_commentLabel; }
    void Rotate() override;
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    int EditProperties(CDravView& view, std::int32_t x, std::int32_t y) override;
    void RenameNode(CDravView& view) override;
    bool AddToNetlist(std::int32_t configuration) override;
    bool SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node) override;
    bool SetPinNode(CDravPage* page, int pin, std::int32_t node, bool propagate) override;
    std::int32_t GetPinNode(int, bool) const override { return m_node; }
    void RefreshLabels(CDravView* view, int& position) override;
    int InvertNodeNumbers() override;
    int CountNodeUses(std::int32_t node) const override { return node == m_node ? 1 : 0; }
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void Invalidate(CDravView* view, DeviceContext* dc) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    std::string GetDescription() const override { return "Test Point"; }

    std::int32_t m_node = -1;
    CDravRelativeLabel* m_partLabel = nullptr;
    CDravRelativeLabel* m_commentLabel = nullptr;
};

// The part and test-point way of refreshing the two browser labels.
void RefreshBrowserLabels(CDravDrwgItem& item, CDravView* view, int& position, bool onCurrentLayer,
                          bool placeCommentOnlyWhenNew);

} // namespace schematic
