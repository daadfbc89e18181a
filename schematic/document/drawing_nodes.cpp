// The drawing's operations on its node table: names, uses, continuation
// counts and the full renumbering of every page.
#include "schematic/document/drawing.h"

#include "schematic/model/continuation.h"
#include "schematic/model/page.h"
#include "schematic/model/pin_index.h"
#include "schematic/model/wire.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace schematic {

std::string CDravDrawing::GetNodeName(std::int32_t node) const
{
    return m_nodes.Valid(node) ? m_nodes[node].name : std::string();
}

bool CDravDrawing::NodeIsNamed(std::int32_t node) const
{
    return m_nodes.Valid(node) && m_nodes[node].named;
}
bool CDravDrawing::NodeIsLongName(std::int32_t node) const
{
    return m_nodes.Valid(node) && m_nodes[node].longName;
}
bool CDravDrawing::NodeIsDotted(std::int32_t node) const
{
    return m_nodes.Valid(node) && m_nodes[node].name.find('.') != std::string::npos;
}

std::int32_t CDravDrawing::NewNode()
{
    std::int32_t n = m_nodes.FirstFree();
    // A negative answer means no slot can be reused. The new number is then the old size, and
    // EnsureSize is given that index, not a count: with 12 nodes, n is 12.
    if (n < 0) {
        n = m_nodes.Size();
        m_nodes.EnsureSize(n);
    }
    // A slot that still carries a name keeps it; only a nameless one is given a default.
    if (m_nodes[n].name.empty())
        ResetNodeName(n, false);
    return n;
}

// Hands out numbers from the table that RenumberAllNodes sets up. While that table is empty no
// renumbering is under way, and the ordinary allocation is used.
std::int32_t CDravDrawing::NewNodeDuringRenet()
{
    if (m_renet.empty())
        return NewNode();
    // The scan begins at 1 or later, so node 0, which other methods check against ground pins, is
    // not given out here. The cursor keeps successive calls from walking the taken front of the
    // table again.
    for (std::size_t i = std::max<std::size_t>(m_renetCursor, 1); i < m_renet.size(); ++i) {
        const RenetRecord& r = m_renet[i];
        // A number is free when no pin held it at the start, no continuation holds it and nobody
        // has claimed it since. Claiming it at once keeps the next call from returning the same
        // number.
        if (r.noPins && !r.hasContinuation && !r.claimed) {
            m_renetCursor = i;
            m_renet[i].claimed = 1;
            if (m_nodes[static_cast<std::int32_t>(i)].name.empty())
                ResetNodeName(static_cast<std::int32_t>(i), false);
            return static_cast<std::int32_t>(i);
        }
    }
    // No free record was found, so the table grows by one and its last index becomes the number.
    // The node table must be extended to match before the new node is read.
    m_renet.push_back({1, 0, 1});
    const std::int32_t n = static_cast<std::int32_t>(m_renet.size() - 1);
    m_nodes.EnsureSize(n);
    m_renetCursor = m_renet.size();
    if (m_nodes[n].name.empty())
        ResetNodeName(n, false);
    return n;
}

void CDravDrawing::EnsureNode(std::int32_t n)
{
    if (n < 0)
        return;
    m_nodes.EnsureSize(n);
    // The renumbering table is grown only when it is in use. Resizing an empty one would make the
    // other methods believe that a renumbering is under way.
    if (static_cast<std::size_t>(n) >= m_renet.size() && !m_renet.empty())
        m_renet.resize(static_cast<std::size_t>(n) + 1, {1, 0, 0});
    if (m_nodes[n].name.empty())
        ResetNodeName(n, false);
}

// Moves one pin's use from one node to another and keeps the use counts in step. A negative number
// on either side is skipped, so the same call also serves for only attaching or only releasing a
// pin.
void CDravDrawing::ReplaceNodeRef(std::int32_t to, std::int32_t from)
{
    // Without this exit, a node with a single use would drop to zero and lose its name before the
    // use is added back.
    if (to == from)
        return;
    if (from >= 0 && m_nodes.Valid(from)) {
        m_nodes.AddUse(from, -1);
        if (m_nodes[from].useCount <= 0) {
            m_nodes.SetUseCount(from, 0);
            // During a renumbering the counts start from zero and are rebuilt, so zero does not
            // yet mean unused. RenumberAllNodes resets the names of unused nodes itself once the
            // counts are complete.
            if (!IsRenumbering())
                ResetNodeName(from, false);
        }
    }
    if (to >= 0) {
        EnsureNode(to);
        m_nodes.AddUse(to, 1);
    }
}

// Returns the node that was found under this name before the change, or -1 if there was none, the
// node is invalid or the name is empty. The result may be the node itself, and a clash is left for
// the caller to settle.
std::int32_t CDravDrawing::AssignNodeName(std::int32_t node, const std::string& name)
{
    if (!m_nodes.Valid(node))
        return -1;
    if (name.empty()) {
        ResetNodeName(node, true);
        return -1;
    }
    // Looked up before the name is set; afterwards the search could find the node just named
    // instead of the earlier holder.
    const std::int32_t before = FindNodeByName(name);
    m_nodes.SetName(node, name);
    return before;
}

void CDravDrawing::RenameNode(std::int32_t node, const std::string& name)
{
    if (!m_nodes.Valid(node))
        return;
    const std::int32_t other = AssignNodeName(node, name);
    if (other >= 0 && other != node) {
        // The displaced node falls back to its own number. If node 3 takes "VCC" from node 7, node
        // 7 becomes "7"; should another node already use "7", the numbers from 1 upward are tried
        // for one not in use.
        std::string fresh = std::to_string(other);
        const std::int32_t holder = m_nodes.FindInUse(fresh);
        if (holder >= 0 && holder != other)
            for (std::int32_t k = 1; k < m_nodes.Size(); ++k) {
                fresh = std::to_string(k);
                if (m_nodes.FindInUse(fresh) < 0)
                    break;
            }
        m_nodes.SetName(other, fresh);
    }
}

void CDravDrawing::ResetNodeName(std::int32_t node, bool clear)
{
    if (!m_nodes.Valid(node))
        return;
    // Clearing first makes the comparison with the node's own number fail, so the name is set
    // afresh even if it was that number already.
    if (clear)
        m_nodes.SetName(node, "");
    const std::string own = std::to_string(node);
    if (m_nodes[node].name == own)
        return;
    const std::int32_t holder = m_nodes.FindInUse(own);
    if (holder >= 0 && holder != node) {
        // Another node uses this node's number as its name, so the lowest number not in use is
        // taken. If node 4 finds "4" in use while "1" and "2" are used too, it becomes "3".
        for (std::int32_t k = 1; k < m_nodes.Size() + 1; ++k) {
            const std::string t = std::to_string(k);
            if (m_nodes.FindInUse(t) < 0) {
                m_nodes.SetName(node, t);
                return;
            }
        }
    }
    m_nodes.SetName(node, own);
}

std::int32_t CDravDrawing::FindNodeByName(const std::string& name) const
{
    return m_nodes.FindInUse(name);
}

std::int32_t CDravDrawing::CountNodePins(std::int32_t node, bool recount) const
{
    if (!m_nodes.Valid(node))
        return 0;
    // The stored count is returned as it is unless a recount is asked for, and a count of zero or
    // less is trusted even then, which spares the walk over all pages.
    if (!recount || m_nodes[node].useCount <= 0)
        return m_nodes[node].useCount;
    std::int32_t n = 0;
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems())
            for (int s = 0; s < item->GetNodeCount(); ++s)
                if (item->GetPinNode(s, false) == node)
                    ++n;
    return n;
}

bool CDravDrawing::NodeHasContinuation(std::int32_t node, bool recount) const
{
    if (!m_nodes.Valid(node) || m_nodes[node].contCount <= 0)
        return false;
    // A recount can only turn a yes into a no: a stored count of zero has already ended the call
    // above.
    if (!recount)
        return true;
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems(&CDravContinue::kClass))
            if (static_cast<CDravContinue*>(item)->m_node == node)
                return true;
    return false;
}

bool CDravDrawing::NodeIsJustified(std::int32_t node) const
{
    // Only node 0 and nodes with a dotted name need a reason to exist. Ordinary and negative
    // numbers pass at once; the others need a continuation that passes the ground or the breakout
    // pin check on its page.
    if (node != 0 && (node < 0 || !NodeIsDotted(node)))
        return true;
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems(&CDravContinue::kClass)) {
            auto* c = static_cast<CDravContinue*>(item);
            if (c->m_node != node)
                continue;
            if (node == 0 ? p->CheckGroundPinConnection(c, 0) : p->CheckBreakoutPinConnection(c, 0))
                return true;
        }
    return false;
}

void CDravDrawing::AddContinuationUse(std::int32_t node, int delta)
{
    if (node < 0)
        return;
    EnsureNode(node);
    // The count stops at zero: 1 with a delta of -2 gives 0, not -1.
    const std::int32_t now = std::max(0, m_nodes[node].contCount + delta);
    m_nodes.SetContCount(node, now);
    // The name goes only when neither a continuation nor a pin is left, and not during a
    // renumbering, when both counts are still being rebuilt.
    if (now == 0 && m_nodes[node].useCount <= 0 && !IsRenumbering())
        ResetNodeName(node, false);
}

bool CDravDrawing::RenetCarriedByContinuation(std::int32_t node) const
{
    // The stored counts are zeroed while the table is in use, so the table then holds the only
    // record of which nodes had continuations at the start.
    if (m_renet.empty())
        return NodeHasContinuation(node, false);
    return node >= 0 && static_cast<std::size_t>(node) < m_renet.size() && m_renet[node].hasContinuation;
}

void CDravDrawing::ClaimNode(std::int32_t node)
{
    if (node >= 0 && static_cast<std::size_t>(node) < m_renet.size())
        m_renet[node].claimed = 1;
}

bool CDravDrawing::NodeClaimed(std::int32_t node) const
{
    return node >= 0 && static_cast<std::size_t>(node) < m_renet.size() && m_renet[node].claimed;
}

// Changes no count directly. It finds the continuations whose node has lost its justification,
// releases the wires at their points and disconnects them. Without a current configuration nothing
// is done.
void CDravDrawing::RecountNodeUses()
{
    if (!m_currentConfig)
        return;
    for (std::int32_t n = 0; n < m_nodes.Size(); ++n)
        m_nodes.SetMark(n, 0);
    struct Pending {
        CDravPage* page;
        CDravContinue* cont;
    };
    // Gathering and releasing are separate passes because one justified continuation saves all
    // others on the same node, and it may lie on a later page.
    std::vector<Pending> all;
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems(&CDravContinue::kClass)) {
            auto* c = static_cast<CDravContinue*>(item);
            all.push_back({p.get(), c});
            const std::int32_t n = c->m_node;
            if (!m_nodes.Valid(n))
                continue;
            bool mark;
            if (n == 0)
                mark = p->CheckGroundPinConnection(c, 0);
            else if (NodeIsDotted(n))
                mark = p->CheckBreakoutPinConnection(c, 0);
            else
                mark = true;
            if (mark)
                m_nodes.SetMark(n, 1);
        }
    for (const Pending& e : all) {
        const std::int32_t n = e.cont->m_node;
        if (!m_nodes.Valid(n) || m_nodes[n].mark)
            continue;
        // Only wires ending at the continuation's point are released here, through the undo
        // variant. Other items found at that point keep their node in this loop.
        for (const PinHit& h : e.page->PinsAtPoint(e.cont->m_x, e.cont->m_y, nullptr))
            if (auto* w = platform::objectCast<CDravWire>(h.item))
                w->SetPinNodeWithUndo(*e.page, h.pin, kReleasedNode);
        e.page->DisconnectItems(e.cont);
    }
    // The marks are scratch space in the node table, cleared again so that none is left behind for
    // the next user.
    for (std::int32_t n = 0; n < m_nodes.Size(); ++n)
        m_nodes.SetMark(n, 0);
}

// Runs in a fixed order: release unjustified continuations, record the old state, zero the counts,
// renumber page by page, rebuild the counts, and only then reset the names of unused nodes.
void CDravDrawing::RenumberAllNodes(bool reapplyConfigs)
{
    RecountNodeUses();
    const std::int32_t size = m_nodes.Size();
    m_renet.assign(static_cast<std::size_t>(size), {});
    m_renetCursor = 1;
    // One pass over the items counts pins and continuations per node. Pins
    // on layers of other configurations count too: a fresh number must not
    // be one that those items still carry.
    std::vector<std::int32_t> pins(static_cast<std::size_t>(size), 0);
    std::vector<std::int32_t> conts(static_cast<std::size_t>(size), 0);
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->AllItems()) {
            for (int s = 0; s < item->GetNodeCount(); ++s) {
                const std::int32_t n = item->GetPinNode(s, false);
                if (n >= 0 && n < size)
                    ++pins[static_cast<std::size_t>(n)];
            }
            // Unlike pins, continuations count only on included layers.
            if (auto* c = platform::objectCast<CDravContinue>(item);
                c && c->m_node >= 0 && c->m_node < size && p->IsIncluded(c->m_layer))
                ++conts[static_cast<std::size_t>(c->m_node)];
        }
    for (std::int32_t i = 0; i < size; ++i) {
        // Either source may declare a node free of pins: a stored count of 2 with no pin found in
        // the walk still makes it reusable. A continuation needs both the stored count and the
        // walk to confirm it.
        m_renet[i].noPins = (m_nodes[i].useCount <= 0 || pins[i] == 0) ? 1 : 0;
        m_renet[i].hasContinuation = (m_nodes[i].contCount > 0 && conts[i] > 0) ? 1 : 0;
        m_renet[i].claimed = 0;
        // The zeroing must follow the two tests above, which read the old counts.
        m_nodes.SetUseCount(i, 0);
        m_nodes.SetContCount(i, 0);
    }
    for (const auto& p : m_pages) {
        // The index lives for one turn of the loop, so it exists while its page is renumbered and
        // is gone before the next page starts.
        PinIndex index(*p);
        p->RenumberNodes();
    }
    // Counted only after every page is renumbered, when the continuations carry their final
    // numbers. EnsureNode comes first because such a number may lie beyond the table.
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems(&CDravContinue::kClass))
            if (auto* c = static_cast<CDravContinue*>(item); c->m_node >= 0) {
                EnsureNode(c->m_node);
                m_nodes.SetContCount(c->m_node, m_nodes[c->m_node].contCount + 1);
            }
    // Must run before the names are reset below, since that step takes a use count of zero to mean
    // that nobody needs the name.
    for (const auto& p : m_pages)
        p->CountNodeUsesOnExcludedLayers();
    // An empty table ends the renumbering mode: NewNodeDuringRenet allocates normally again and
    // EnsureNode stops extending the table.
    m_renet.clear();
    for (std::int32_t k = 0; k < m_nodes.Size(); ++k)
        if (m_nodes[k].useCount == 0 && m_nodes[k].named)
            ResetNodeName(k, false);
    if (reapplyConfigs)
        for (const auto& p : m_pages)
            p->BuildAllConnections();
    SetModifiedFlag(true);
}

void CDravDrawing::ResolveNodeNames()
{
    // An unused node takes its own number, which may repeat a name that a used node carries; such
    // clashes are among the duplicates handled below.
    for (std::int32_t n = 0; n < m_nodes.Size(); ++n)
        if (m_nodes[n].useCount == 0)
            m_nodes.SetName(n, std::to_string(n));
    // Names are nearly always distinct: a sorted list of them (one block of
    // memory) shows that without a tree of every name; only a table with
    // duplicates goes on to the renaming below.
    {
        // The views point into the node names themselves, so no node may be renamed while this
        // list is alive.
        std::vector<std::string_view> names;
        names.reserve(static_cast<std::size_t>(m_nodes.Size()));
        for (std::int32_t n = 0; n < m_nodes.Size(); ++n)
            names.emplace_back(m_nodes[n].name);
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) == names.end())
            return;
    }
    std::map<std::string, std::int32_t> byName;
    std::vector<std::pair<std::int32_t, std::int32_t>> duplicates;
    for (std::int32_t n = 0; n < m_nodes.Size(); ++n) {
        // The first node with a name stays its owner; each later one is stored together with that
        // first node.
        auto [it, fresh] = byName.emplace(m_nodes[n].name, n);
        if (!fresh)
            duplicates.push_back({n, it->second});
    }
    // Names are only ever added to byName, so the smallest free number
    // never goes down: the search goes on from where the last one stopped.
    std::int32_t k = 1;
    for (auto [d, f] : duplicates) {
        while (byName.count(std::to_string(k)))
            ++k;
        const std::string name = std::to_string(k);
        // The node with fewer uses gives up the name. If nodes 2 and 5 are both "A" with 3 uses
        // and 1 use, node 5 gets the free number; on a tie the earlier node is renamed.
        const std::int32_t taker = m_nodes[d].useCount < m_nodes[f].useCount ? d : f;
        m_nodes.SetName(taker, name);
        byName[name] = taker;
        if (taker == f)
            byName[m_nodes[d].name] = d;
    }
}

} // namespace schematic
