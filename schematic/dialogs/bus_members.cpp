/*
 * Edits a copy of a bus's member records as a tree and writes it back in one go. The constructor
 * fills the tree and the breakout list, the editing methods change only these two, and Ok() or
 * MakeBreakout() rebuilds the records from the tree. Tree and list are tied by member index, not
 * by name, so an index must stay unique within the bus. The rebuild releases the old node uses,
 * claims the kept nodes again and only then creates nodes for new members, an order that must not
 * change.
 */
#include "schematic/dialogs/bus_members.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"

#include <algorithm>
#include <cstdlib>

namespace schematic {

namespace {

constexpr const char* kErrorCaption = "Dravmont Error";

std::string LastPart(const std::string& name)
{
    // "A.Sub1.3" gives "3"; a name without a dot is returned whole.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Takes ownership of the item and sets its parent link. The returned pointer stays valid when more
// siblings are added, because the vector holds pointers and not the items themselves.
BusTreeItem* Append(BusTreeItem& parent, std::unique_ptr<BusTreeItem> item)
{
    item->parent = &parent;
    parent.children.push_back(std::move(item));
    return parent.children.back().get();
}

// Compares direct children only, so the same text may occur in different groups. The item given as
// except is skipped, which lets a rename keep its own text.
bool HasChildText(const BusTreeItem& parent, const std::string& text, const BusTreeItem* except)
{
    return std::any_of(parent.children.begin(), parent.children.end(),
                       [&](const auto& c) { return c.get() != except && c->text == text; });
}

void Refuse(const std::string& text)
{
    platform::messages().beep(platform::mb::IconError);
    platform::messages().show(text, kErrorCaption, platform::mb::IconError);
}

} // namespace

BusMembers::BusMembers(CDravDrawing& drawing, CDravBus& bus, bool mayMakeBreakout, const CDravBreakout* existing)
    : m_drawing(drawing), m_data(bus.m_data), m_mayMakeBreakout(mayMakeBreakout || existing),
      m_modifying(existing != nullptr)
{
    hideBusName = bus.m_labelHidden != 0;
    m_root.kind = BusTreeItem::Kind::Bus;
    // A breakout being modified allows "Make Breakout" even if the caller passed false for it.
    if (m_data) {
        m_root.text = m_data->m_name;
        // The bus's own record keeps the highest member index handed out, written there by
        // RebuildMembers(). Starting from it keeps the index of a deleted member from being given
        // to a new one.
        m_counter = std::max<std::int32_t>(m_data->m_memberId, 0);
        FillTree(m_data->m_child.get(), m_root);
    }
    if (existing && m_data)
        for (std::int32_t index : existing->m_memberIds)
            m_entries.push_back({m_data->GetMemberName(index), index});
}

// Records with children are groups; so is a record that has neither a node
// nor a member index (a sub-bus whose members were all deleted), so that it
// is shown and kept by the next OK instead of silently dropped.
void BusMembers::FillTree(const CBusData* first, BusTreeItem& parent)
{
    for (const CBusData* r = first; r; r = r->m_next.get()) {
        auto item = std::make_unique<BusTreeItem>();
        if (r->m_child || (r->m_node < 0 && r->m_memberId < 0)) {
            item->kind = BusTreeItem::Kind::SubBus;
            item->text = LastPart(r->m_name);
            BusTreeItem* group = Append(parent, std::move(item));
            FillTree(r->m_child.get(), *group);
            continue;
        }
        if (r->m_node < 0)
            continue; // a member taken off its node is not shown
        item->text = LastPart(m_drawing.GetNodeName(r->m_node));
        item->node = r->m_node;
        item->memberIndex = r->m_memberId;
        m_counter = std::max(m_counter, r->m_memberId); // new indices stay unique
        Append(parent, std::move(item));
    }
}

BusTreeItem* BusMembers::AddToBus(BusTreeItem* selected, bool subBus, int count)
{
    // A selected member stands for the group that holds it, so new items become its siblings; no
    // selection means the bus itself.
    BusTreeItem* parent = !selected ? &m_root : selected->IsGroup() ? selected : selected->parent;
    if (!parent)
        parent = &m_root;
    if (subBus) {
        int n = 1;
        while (HasChildText(*parent, "Sub" + std::to_string(n), nullptr))
            ++n;
        auto item = std::make_unique<BusTreeItem>();
        item->kind = BusTreeItem::Kind::SubBus;
        item->text = "Sub" + std::to_string(n);
        return Append(*parent, std::move(item));
    }
    BusTreeItem* last = nullptr;
    // Counts k over the texts and made over the items, so taken numbers are skipped without
    // lowering the count. With "1" and "3" present and count 2, the new members are "2" and "4". A
    // count of 0 inserts nothing and answers null.
    for (int k = 1, made = 0; made < count; ++k) {
        const std::string text = std::to_string(k);
        if (HasChildText(*parent, text, nullptr))
            continue;
        auto item = std::make_unique<BusTreeItem>();
        item->text = text;
        // The index comes from the bus-wide counter and not from k, as the same text can stand in
        // several sub-buses.
        item->memberIndex = ++m_counter;
        last = Append(*parent, std::move(item));
        ++made;
    }
    return last;
}

bool BusMembers::Rename(BusTreeItem& item, const std::string& text, bool cancelled)
{
    if (cancelled || text.empty()) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    // Node 0 is ground and keeps its name: "0" is accepted without touching the item, anything
    // else is refused.
    if (item.kind == BusTreeItem::Kind::Member && item.node == 0) {
        if (text == "0")
            return true;
        Refuse("You cannot rename this node because it is grounded!");
        return false;
    }
    // The bus's name must differ from those of the drawing's other buses, while an item's needs to
    // differ only from its siblings.
    if (&item == &m_root) {
        const CBusData* other = m_drawing.FindBusByName(text);
        if (other && other != m_data) {
            Refuse("The name '" + text + "' has already been assigned to another bus.");
            return false;
        }
    } else if (item.parent && HasChildText(*item.parent, text, &item)) {
        Refuse("The name '" + text + "' has already been assigned to another item.");
        return false;
    }
    item.text = text;
    return true;
}

void BusMembers::CollectMembers(const BusTreeItem& item, std::vector<const BusTreeItem*>& out) const
{
    if (item.kind == BusTreeItem::Kind::Member)
        out.push_back(&item);
    for (const auto& c : item.children)
        CollectMembers(*c, out);
}

void BusMembers::Delete(BusTreeItem* item)
{
    if (!item)
        return;
    if (item == &m_root || !item->parent) {
        platform::messages().beep(platform::mb::IconWarning);
        return;
    }
    // The members are collected as pointers into the subtree, so the breakout entries must be
    // erased before the item itself is. Erasing the item from its parent's list frees it with
    // everything below it, and the caller's pointer is dead afterwards.
    std::vector<const BusTreeItem*> members;
    CollectMembers(*item, members);
    std::erase_if(m_entries, [&](const BreakoutEntry& e) {
        return std::any_of(members.begin(), members.end(),
                           [&](const BusTreeItem* m) { return m->memberIndex == e.memberIndex; });
    });
    auto& siblings = item->parent->children;
    std::erase_if(siblings, [&](const auto& c) { return c.get() == item; });
}

std::string BusMembers::FullName(const BusTreeItem& item)
{
    return item.parent ? FullName(*item.parent) + "." + item.text : item.text;
}

void BusMembers::AddToBreakout(const BusTreeItem* item)
{
    if (!item)
        return;
    if (item->kind == BusTreeItem::Kind::Member) {
        m_entries.push_back({FullName(*item), item->memberIndex});
        return;
    }
    // An empty group adds nothing and beeps. The recursion comes through here too, so an empty
    // sub-bus inside a filled group also beeps, while the members around it are still added.
    if (item->children.empty()) {
        platform::messages().beep(platform::mb::IconWarning);
        return;
    }
    for (const auto& c : item->children)
        AddToBreakout(c.get());
}

int BusMembers::RemoveEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return -1;
    m_entries.erase(m_entries.begin() + index);
    // The next entry has moved into the freed place and becomes the selection. Of three entries,
    // removing index 1 answers 1, removing index 2 answers -1.
    return index < static_cast<int>(m_entries.size()) ? index : -1;
}

int BusMembers::MoveEntry(int index, int delta)
{
    const int to = index + delta;
    const int n = static_cast<int>(m_entries.size());
    // A move past either end changes nothing and keeps the selection where it was.
    if (index < 0 || index >= n || to < 0 || to >= n)
        return index;
    std::swap(m_entries[static_cast<std::size_t>(index)], m_entries[static_cast<std::size_t>(to)]);
    return to;
}

BreakoutButtons BusMembers::Buttons(int selected) const
{
    const int n = static_cast<int>(m_entries.size());
    const bool valid = selected >= 0 && selected < n;
    return {m_mayMakeBreakout && n > 0, valid, valid && selected > 0, valid && selected < n - 1};
}

void BusMembers::ReleaseMembers()
{
    if (!m_data)
        return;
    // Moves each member's use of its node to -1, which stands for no node, while the records still
    // exist to tell which nodes they used; only then are the records freed.
    if (m_data->m_child)
        m_data->m_child->ForEach([&](CBusData& r) {
            if (r.m_node >= 0)
                m_drawing.ReplaceNodeRef(-1, r.m_node);
        });
    m_data->m_child.reset();
}

// Turns the children of a tree item into a chain of records below the given record, then descends
// into each sub-bus. It expects the old chain to be released and the kept nodes to be claimed
// already.
void BusMembers::BuildRecords(const BusTreeItem& item, const std::string& parentName, CBusData& record)
{
    CBusData* previous = nullptr;
    for (const auto& c : item.children) {
        auto made = std::make_unique<CBusData>();
        const std::string name = parentName + "." + c->text;
        if (c->IsGroup()) {
            made->m_name = name;
        } else {
            const bool ground = c->node == 0;
            made->m_node = c->node;
            // Only a member without a node gets one here and takes a use of it. The others took
            // theirs in ClaimKeptNodes(), and a second use would never be released.
            if (made->m_node < 0) {
                made->m_node = m_drawing.NewNode();
                m_drawing.ReplaceNodeRef(made->m_node, -1);
            }
            // The ground member is recorded as "0" and its node is not renamed; any other node
            // takes the full dotted name, so renaming a bus or sub-bus renames the nodes below it.
            made->m_name = ground ? "0" : name;
            made->m_memberId = c->memberIndex;
            if (!ground)
                m_drawing.RenameNode(made->m_node, made->m_name);
        }
        // The plain pointer is needed after the record has been moved into its owner, for the
        // descent and for the next sibling's back link.
        CBusData* raw = made.get();
        if (previous) {
            made->m_back = previous;
            previous->m_next = std::move(made);
        } else {
            // The first child's back link leads to the parent record, later ones to the sibling
            // before them.
            made->m_back = &record;
            record.m_child = std::move(made);
        }
        if (c->IsGroup())
            BuildRecords(*c, name, *raw);
        previous = raw;
    }
}

// The members that keep their nodes take their uses back before any new
// member is given a node, so that a node released here is never handed to a
// new member while a kept one still stands on it.
void BusMembers::ClaimKeptNodes(const BusTreeItem& item)
{
    if (item.kind == BusTreeItem::Kind::Member && item.node >= 0)
        m_drawing.ReplaceNodeRef(item.node, -1);
    for (const auto& c : item.children)
        ClaimKeptNodes(*c);
}

void BusMembers::RebuildMembers()
{
    if (!m_data)
        return;
    ReleaseMembers();
    ClaimKeptNodes(m_root);
    m_data->m_name = m_root.text;
    m_data->m_memberId = m_counter;
    BuildRecords(m_root, m_root.text, *m_data);
}

BusDialogResult BusMembers::Ok()
{
    RebuildMembers();
    BusDialogResult r;
    r.answer = kBusAnswerOk;
    r.hideBusName = hideBusName;
    return r;
}

BusDialogResult BusMembers::MakeBreakout()
{
    // Must run before the loop: new members get their nodes only in the rebuild, and
    // GetMemberNode() looks them up in the new records. The two lists run in parallel, in the
    // order of the breakout list.
    RebuildMembers();
    BusDialogResult r;
    r.answer = kBusAnswerBreakout;
    r.hideBusName = hideBusName;
    for (const BreakoutEntry& e : m_entries) {
        r.memberIds.push_back(e.memberIndex);
        r.nodes.push_back(m_data ? m_data->GetMemberNode(e.memberIndex) : -1);
    }
    return r;
}

std::optional<int> BusMembers::ParseAddCount(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    const std::size_t end = text.find_last_not_of(" \t");
    const std::string t = start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
    char* stop = nullptr;
    const long value = t.empty() ? 0 : std::strtol(t.c_str(), &stop, 10);
    // The empty test comes first because stop is still null then. Trailing characters are refused,
    // so " 7 " gives 7 but "7x" and "1.5" bring the message.
    if (t.empty() || *stop != '\0') {
        platform::messages().show("Please enter an integer.", "", platform::mb::IconWarning);
        return std::nullopt;
    }
    if (value < 0 || value > 99) {
        platform::messages().show("Please enter an integer between 0 and 99.", "", platform::mb::IconWarning);
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace schematic
