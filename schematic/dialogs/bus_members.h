// The rules of the "Bus Properties" dialog: the member tree of a bus
// (sub-buses and member nodes) as the user edits it, the breakout list picked
// from it, and how OK or "Make Breakout" write the tree back into the bus's
// member records and the drawing's node table. Nothing reaches the drawing
// before OK or "Make Breakout", so Cancel leaves the bus as it was.
#pragma once

#include "schematic/model/editor_services.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravBus;
class CDravBreakout;
class CBusData;

// One item of the member tree: the bus itself, a sub-bus or a member node.
// The node number and member index are kept apart (not packed in one word),
// so node numbers of any size stay intact.
struct BusTreeItem {
    enum class Kind { Bus, SubBus, Member };
    static constexpr std::int32_t kNoNode = -1; // a member that has no node yet

    Kind kind = Kind::Member;
    std::string text;
    std::int32_t node = kNoNode;
    std::int32_t memberIndex = -1;
    BusTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<BusTreeItem>> children;

    bool IsGroup() const { return kind != Kind::Member; }
};

// An entry of the breakout list: a member's dotted name and its index.
struct BreakoutEntry {
    std::string name;
    std::int32_t memberIndex = -1;
};

// Which breakout buttons are enabled.
struct BreakoutButtons {
    bool make = false;
    bool remove = false;
    bool moveUp = false;
    bool moveDown = false;
};

// The dialog's answers (those of the class library's dialog).
inline constexpr int kBusAnswerOk = 1;
inline constexpr int kBusAnswerCancel = 2;
inline constexpr int kBusAnswerBreakout = 1307;

class BusMembers {
public:
    // Fills the tree from the bus's records and the list from the breakout
    // being modified (null for none).
    BusMembers(CDravDrawing& drawing, CDravBus& bus, bool mayMakeBreakout, const CDravBreakout* existing);

    BusTreeItem& Root() { return m_root; }
    const BusTreeItem& Root() const { return m_root; }
    const std::vector<BreakoutEntry>& Entries() const { return m_entries; }
    bool ModifiesBreakout() const { return m_modifying; }
    // "Hide Bus Name on Drawing".
    bool hideBusName = false;

    // "Delete from Bus" and ">> Add >>" for a tree selection (null: none).
    bool CanDelete(const BusTreeItem* selected) const { return selected && selected != &m_root; }
    bool CanAddToBreakout(const BusTreeItem* selected) const { return selected != nullptr; }

    // "Add to Bus...": a sub-bus, or count members, under the selection's
    // group; answers the last item inserted (null when none was).
    BusTreeItem* AddToBus(BusTreeItem* selected, bool subBus, int count);
    // The end of an in-place label edit; false (with the beep and message)
    // when the text is refused and the item keeps its text.
    bool Rename(BusTreeItem& item, const std::string& text, bool cancelled);
    // "Delete from Bus": the item and everything below it, and their
    // breakout entries.
    void Delete(BusTreeItem* item);
    // ">> Add >>": the item's members (or the member) at the list's end.
    void AddToBreakout(const BusTreeItem* item);
    // "Remove", "Move Up", "Move Down": answer the entry selected afterwards
    // (-1 for none).
    int RemoveEntry(int index);
    int MoveEntry(int index, int delta);
    BreakoutButtons Buttons(int selectedEntry) const;

    // The texts from the root down to the item joined by '.'.
    static std::string FullName(const BusTreeItem& item);

    // OK and "Make Breakout": write the tree into the bus's records; the
    // second also fills the breakout's member indices and nodes.
    BusDialogResult Ok();
    BusDialogResult MakeBreakout();

    // The count of "Add to Bus" (0 to 99); nullopt, after the message, when
    // the text is not such a number.
    static std::optional<int> ParseAddCount(const std::string& text);

private:
    void FillTree(const CBusData* first, BusTreeItem& parent);
    void ReleaseMembers();
    void RebuildMembers();
    void ClaimKeptNodes(const BusTreeItem& item);
    void BuildRecords(const BusTreeItem& item, const std::string& parentName, CBusData& record);
    void CollectMembers(const BusTreeItem& item, std::vector<const BusTreeItem*>& out) const;

    CDravDrawing& m_drawing;
    CBusData* m_data = nullptr;
    BusTreeItem m_root;
    std::vector<BreakoutEntry> m_entries;
    std::int32_t m_counter = 0;
    bool m_mayMakeBreakout = false;
    bool m_modifying = false;
};

} // namespace schematic
