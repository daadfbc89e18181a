// CDravWire: one straight segment carrying one node number; it connects only
// at its two ends and propagates node numbers through chains of wires.
#pragma once

#include "schematic/model/circuit_path.h"

namespace schematic {

// Both ends share the single m_node, so a new number given through one end also holds at the
// other. A segment can't carry two nodes at once.
class CDravWire : public CDravCktPath {
    KORVALEN_DECLARE_SERIAL(CDravWire)
public:
    // Relies on the member initializers below: node -1 and both end marks 0. A new plain field
    // needs its own initializer, or this constructor leaves it indeterminate.
    CDravWire() = default;
    // Being user-written, it copies only what its definition names. A field added to the class but
    // forgotten there takes its default initializer instead of the source's value.
    CDravWire(const CDravWire& other);
    CDravWire(CDravLayer* layer, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
              const ItemChars* chars = nullptr);

    void serialize(platform::Archive& ar) override;
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    void RenameNode(CDravView& view) override;
    int PinAtPoint(std::int32_t x, std::int32_t y) const override;
    int PinInRect(const Rect32& rect, int first) const override;
    // Fixed at two, matching the two entries of m_endConnected; the sizes have to agree.
    int GetPinCount() const override { return 2; }
    int GetNodeCount() const override { return 1; }
    Point32 GetPinPoint(int pin, bool relative) const override;
    bool SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node) override;
    bool SetPinNode(CDravPage* page, int pin, std::int32_t node, bool propagate) override;
    std::int32_t GetPinNode(int pin, bool connectedOnly) const override;
    // Compares without treating -1 specially: a default-constructed wire answers true for -1, so a
    // caller after assigned nodes has to rule that value out first.
    bool UsesNode(std::int32_t node) const override { return node == m_node; }
    // Counts the segment, not its ends: with m_node 7, a query for 7 gives 1 although two pins
    // share it, and a query for 8 gives 0.
    int CountNodeUses(std::int32_t node) const override { return node == m_node ? 1 : 0; }
    int InvertNodeNumbers() override;
    bool ReachesGround(CDravPage& page, int pin, bool restart) override;
    bool ReachesContinuation(CDravPage& page, int pin, bool restart) override;
    std::int32_t FindContinuationNode(CDravPage& page, int pin, bool restart) override;
    CDravDrwgItem* FindNodeSource(CDravPage& page, int pin, bool restart) override;
    bool ReachesBreakout(CDravPage& page, int pin, bool restart) override;
    bool ConnectsTo(CDravPage& page, int pin, CDravDrwgItem* target, int targetPin, bool restart) override;
    CDravBus* FindBus(CDravPage& page, int pin, bool restart) override;
    void UpdateNodeLabels() override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    // The caller owns the copy, which is handed back through the base type.
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    void EditCharacteristics(CDravView& view) override;
    Point32 RouteWireEnd(Point32 start, Point32 end, Point32 previous, std::int32_t node, std::int32_t tolerance,
                         Rect32* block) override;
    // Ignores its arguments and returns the same default rectangle for every route, so a wire
    // never reports a pin area of its own.
    Rect32 GetObstructingPinsRect(Point32, Point32, std::int32_t, std::int32_t) const override { return {}; }
    std::string GetDescription() const override;

    CDravWire* BreakAt(CDravPage& page, std::int32_t distance, int group);
    CDravWire* FindJoinPartner(CDravPage& page, int end);
    bool MergeCollinear(int end, CDravWire& other, int otherPin);
    std::int32_t DistanceToPoint(std::int32_t x, std::int32_t y, int& position) const;
    int CountConnectedItems(CDravPage& page, int pin, bool restart);

    // Starts at -1, which stands for no node assigned yet.
    std::int32_t m_node = -1;
    std::int32_t m_endConnected[2] = {0, 0};

private:
    // The cases of SetPinNodeWithUndo.
    void SetOwnNodeWithUndo(CDravPage& page, int pin, std::int32_t node);
    bool ReleaseNodeWithUndo(CDravPage& page, int pin);
    bool DisconnectEndWithUndo(CDravPage& page, int pin);
    std::vector<CDravWire*> BreakAtForeignPins(CDravPage& page);
    bool TakeNodeWithUndo(CDravPage& page, int pin, std::int32_t node);

    // The items with a pin at the far end of the walk entered at pin.
    template <class F>
    bool WalkFarEnd(CDravPage& page, int pin, F f);
};

} // namespace schematic
