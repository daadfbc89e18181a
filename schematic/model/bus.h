// Buses (segments standing for a named group of signals), their shared
// definitions (CBusData trees) and breakouts (which bring members out as pins).
#pragma once

#include "schematic/model/circuit_path.h"

#include <ostream>
#include <vector>

namespace schematic {

// A forward declaration is enough for CDravBus, which names the breakout only through pointers;
// the full class below needs CDravBus in turn.
class CDravBreakout;

// One entry of a definition tree. Siblings hang on m_next and members on m_child, both owning
// links, so releasing an entry also frees everything below and after it. To keep the rest of a
// list, move m_next out first.
class CBusData : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CBusData)
public:
    CBusData() = default;
    // A deep copy of the subtree (next entries and children).
    CBusData(const CBusData& other);
    // An entry is tied into its tree by its owner's link and by its own m_back, which an
    // assignment would have to reconcile, so copies are made by construction instead.
    CBusData& operator=(const CBusData&) = delete;
    ~CBusData() override;

    void serialize(platform::Archive& ar) override;

    std::int32_t GetMemberNode(std::int32_t memberId) const;
    std::string GetMemberName(std::int32_t memberId) const;
    bool UsesNode(std::int32_t node) const;
    void CollectMemberIds(std::vector<std::int32_t>& ids) const;
    std::int32_t CountBound() const;
    static bool TreesEqual(const CBusData* a, const CBusData* b);
    static bool SameShape(const CBusData* a, const CBusData* b);
    static std::int32_t MapMemberId(std::int32_t id, const CBusData* from, const CBusData* to);
    bool SetMember(std::int32_t memberId, std::int32_t node, const std::string& name, bool keepName);
    static std::unique_ptr<CBusData> CloneRenamed(const CBusData& source, const std::string& busName,
                                                  CDravDrawing& drawing);
    // Visits every entry depth first, children before the next entry.
    template <class F>
    void ForEach(F f)
    {
        // With A holding children B and C, and D next after A, the visits run A, B, C, D. Starting
        // at an entry therefore also covers the siblings after it, not just its own subtree. The
        // links are read after f returns, so f may change them but must not destroy the entry it
        // was given.
        f(*this);
        // The functor is passed by value, so each nested call works on its own copy. Gather
        // results through captured references; counters kept inside f are lost on return. Siblings
        // recurse as well, so the call depth grows with the length of a list.
        if (m_child)
            m_child->ForEach(f);
        if (m_next)
            m_next->ForEach(f);
    }

    // Owned links; back is the entry that points here.
    std::unique_ptr<CBusData> m_next;
    // Non-owning. For a first child it is the parent, for later siblings the entry before. Moving
    // a unique_ptr link does not update it, so relinking code has to set it by hand.
    CBusData* m_back = nullptr;
    std::unique_ptr<CBusData> m_child;
    std::string m_name;
    // Stays -1 until assigned, which keeps an unset entry distinct from node 0.
    std::int32_t m_node = -1;
    std::int32_t m_memberId = -1;

private:
    bool SetMemberIn(std::int32_t memberId, std::int32_t node, const std::string& name, bool keepName,
                     const std::string& prefix);
};

// A bus segment adds a definition tree to the path geometry. It is addressed by member id, while
// its breakouts are addressed by pin index.
class CDravBus : public CDravCktPath {
    KORVALEN_DECLARE_SERIAL(CDravBus)
public:
    CDravBus();
    CDravBus(const CDravBus& other);
    CDravBus(CDravLayer* layer, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
             const ItemChars* chars = nullptr);

    void serialize(platform::Archive& ar) override;
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    int EditProperties(CDravView& view, std::int32_t x, std::int32_t y) override;
    int BusEndAtPoint(std::int32_t x, std::int32_t y) const override;
    int BusEndInRect(const Rect32& rect) const override;
    // The parameter that is a pin index in CDravBreakout is a member id here. Both are plain
    // integers, so the compiler will not catch a mix-up; code working through the base interface
    // must know which kind of item it holds.
    bool SetPinNode(CDravPage* page, int memberId, std::int32_t node, bool propagate) override;
    std::int32_t GetPinNode(int memberId, bool connectedOnly) const override;
    bool UsesNode(std::int32_t node) const override;
    // A bus is its own answer, so the search ends here whatever page or pin is passed.
    CDravBus* FindBus(CDravPage&, int, bool) override { return this; }
    void UpdateNodeLabels() override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void Invalidate(CDravView* view, DeviceContext* dc) override;
    void OnRemove(CDravLayer* layer) override;
    void OnRestore(CDravLayer* layer) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    void EditCharacteristics(CDravView& view) override;
    // The wire end is returned unchanged and the rectangle is left unwritten, so a caller that
    // passes one must initialise it beforehand.
    Point32 RouteWireEnd(Point32, Point32 end, Point32, std::int32_t, std::int32_t, Rect32*) override { return end; }

    std::string GetBusName() const;
    // The breakouts of the bus's layer on this bus (or sharing its definition).
    std::vector<CDravBreakout*> Breakouts(bool sameDefinition) const;
    // Here and in the queries below, the member is named by id, because its position can differ
    // from one breakout to another. A breakout turns the id back into its own pin index with
    // IndexOfMember.
    bool SetMemberNode(CDravBreakout* calling, std::int32_t memberId, std::int32_t node, CDravPage& page);
    bool MemberReachesGround(CDravBreakout* from, std::int32_t memberId, CDravPage& page);
    std::int32_t FindMemberContinuationNode(CDravBreakout* from, std::int32_t memberId, CDravPage& page);
    CDravDrwgItem* FindMemberNodeSource(CDravBreakout* from, std::int32_t memberId, CDravPage& page);
    bool MemberConnectsTo(CDravBreakout* from, std::int32_t memberId, CDravPage& page, CDravDrwgItem* target,
                          int targetPin);

    // Never delete this through the bus. Several buses can point at the same tree, so a change
    // made through one shows in the others.
    CBusData* m_data = nullptr;          // shared, owned by the drawing
    CBusData* m_sourceData = nullptr;    // a copy's source definition
    // Unlike m_data this is owning: the tree goes with the bus unless it is moved out first, and
    // raw pointers into it then dangle.
    std::unique_ptr<CBusData> m_ownTree; // a copy's own tree, or a pasted tree
    std::int32_t m_pending = 0;          // the page took the bus off a shared definition
};

// Attached to a bus through m_bus, a breakout keeps its pins in vectors. m_nodes defines how many
// pins there are, and ReplaceMembers takes nodes, ids and connection values together so that they
// can change as one.
class CDravBreakout : public CDravDrwgItem {
    KORVALEN_DECLARE_SERIAL(CDravBreakout)
public:
    // This is 65535, not the -1 that a fresh CBusData entry has in m_memberId, so a test for one
    // does not catch the other.
    static constexpr std::int32_t kNoMember = 0xFFFF;
    CDravBreakout() = default;
    // Memberwise: the copy has its own vectors but points at the same bus, and drag state is
    // copied too. Code that puts the copy on another bus must change m_bus.
    CDravBreakout(const CDravBreakout& other) = default;
    CDravBreakout(CDravLayer* layer, std::int32_t x, std::int32_t y, CDravBus* bus, std::vector<std::int32_t> nodes,
                  std::vector<std::int32_t> memberIds, const ItemChars* chars = nullptr);

    void serialize(platform::Archive& ar) override;
    Point32 GetLocation() const override;
    Point32 GetAnchorOffset() const override;
    // The anchor is the absolute position of pin 0, so it follows whatever GetPinPoint works out
    // for that pin.
    Point32 GetAnchorPoint() const override { return GetPinPoint(0, false); }
    Rect32 CalcBoundingRect() const override;
    void OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y) override;
    void RenameNode(CDravView& view) override;
    int EditProperties(CDravView& view, std::int32_t x, std::int32_t y) override;
    int PinAtPoint(std::int32_t x, std::int32_t y) const override;
    int PinInRect(const Rect32& rect, int first) const override;
    // The count comes from m_nodes alone, so lengthening or shortening that vector is what adds or
    // removes pins.
    int GetPinCount() const override { return static_cast<int>(m_nodes.size()); }
    int GetNodeCount() const override { return GetPinCount(); }
    Point32 GetPinPoint(int pin, bool relative) const override;
    bool SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node) override;
    bool SetPinNode(CDravPage* page, int pin, std::int32_t node, bool propagate) override;
    std::int32_t GetPinNode(int pin, bool connectedOnly) const override;
    bool UsesNode(std::int32_t node) const override;
    int CountNodeUses(std::int32_t node) const override;
    int InvertNodeNumbers() override;
    bool ReachesGround(CDravPage& page, int pin, bool restart) override;
    bool ReachesContinuation(CDravPage& page, int pin, bool restart) override;
    std::int32_t FindContinuationNode(CDravPage& page, int pin, bool restart) override;
    CDravDrwgItem* FindNodeSource(CDravPage& page, int pin, bool restart) override;
    bool ReachesBreakout(CDravPage&, int, bool) override { return true; }
    bool ConnectsTo(CDravPage& page, int pin, CDravDrwgItem* target, int targetPin, bool restart) override;
    // Hands out m_bus as it stands, so the result is null for a breakout that has no bus yet.
    CDravBus* FindBus(CDravPage&, int, bool) override { return m_bus; }
    void UpdateNodeLabels() override;
    void OnContentsSwapped(CDravLayer* layer, CDravDrwgItem& other) override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    std::string GetDescription() const override { return "Bus Breakout"; }

    std::int32_t SetOffsetFromPoint(std::int32_t x, std::int32_t y);
    Point32 PointAtOffset(std::int32_t extra) const;
    int IndexOfMember(std::int32_t memberId) const;
    void RemapMemberIds(const CBusData* newTree);
    void ReplaceMembers(std::vector<std::int32_t> nodes, std::vector<std::int32_t> memberIds,
                        std::vector<std::int32_t> connected);
    bool SetMemberNodeAndPropagate(std::int32_t memberId, std::int32_t node, CDravPage& page);
    void DragWithBus(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view);
    std::string GetEdifCellKey() const;
    char GetEdifSide() const;
    std::string GetEdifOrientation() const;
    void WriteEdifSymbol(int level, std::ostream& out) const;
    Point32 LeadVector() const;

    // Non-owning; it has to be changed or cleared before the bus it points at is destroyed.
    CDravBus* m_bus = nullptr;
    std::vector<std::int32_t> m_nodes;
    std::vector<std::int32_t> m_memberIds;
    std::vector<std::int32_t> m_connected;
    std::int32_t m_offset = 0;
    std::int32_t m_length = 0;
    std::int32_t m_lineWidth = 0;
    bool m_busDrag = false;
    std::int32_t m_tentativeOffset = 0;
};

} // namespace schematic
