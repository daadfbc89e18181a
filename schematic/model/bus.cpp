/*
 * Models buses on a schematic page, the breakouts that lead single members out of them, and the
 * tree of member names, node numbers and ids that defines a bus. One definition tree can serve
 * several buses; the drawing holds it and buses point at it, while undo copies carry a private
 * tree. A breakout stores a node per pin but takes its position from its bus as an offset along
 * it. A node that wins at a breakout pin passes through the bus into the definition, then to that
 * definition's other breakouts and the items touching their pins.
 */
#include "schematic/model/bus.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"
#include "symbols/shape_pin.h"

#include <algorithm>
#include <cstdlib>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CBusData, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravBus, CDravCktPath, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravBreakout, CDravDrwgItem, 0)

// ---- definitions ----

CBusData::CBusData(const CBusData& other)
    : platform::Object(other), m_name(other.m_name), m_node(other.m_node), m_memberId(other.m_memberId)
{
    // The first entry of a child chain points back at its parent, while later entries point back
    // at the entry before them. Copying the child re-enters this constructor, so recursion goes as
    // deep as the sub buses are nested, not as far as the chain is long.
    if (other.m_child) {
        m_child = std::make_unique<CBusData>(*other.m_child);
        m_child->m_back = this;
    }
    // The following entries are copied without recursion on their chain.
    CBusData* tail = this;
    for (const CBusData* o = other.m_next.get(); o; o = o->m_next.get()) {
        auto e = std::make_unique<CBusData>();
        e->m_name = o->m_name;
        e->m_node = o->m_node;
        e->m_memberId = o->m_memberId;
        if (o->m_child) {
            e->m_child = std::make_unique<CBusData>(*o->m_child);
            e->m_child->m_back = e.get();
        }
        e->m_back = tail;
        tail->m_next = std::move(e);
        tail = tail->m_next.get();
    }
}

// Takes the chain apart in a loop. Each step moves the successor out before the current entry is
// deleted, so that entry dies with an empty m_next. Leaving this to the unique_ptr members would
// nest one destructor call per entry and could exhaust the stack on a long chain.
CBusData::~CBusData()
{
    std::unique_ptr<CBusData> n = std::move(m_next);
    while (n)
        n = std::move(n->m_next);
}

// Reading must keep the order of writing: next, back, child, then the plain fields. The next and
// child trees are owned by this entry, the back pointer is not.
void CBusData::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar.writeObject(m_next.get());
        ar << static_cast<const platform::Object*>(m_back);
        ar.writeObject(m_child.get());
        ar << m_name << m_node << m_memberId;
        return;
    }
    m_next = ar.readOwnedObject<CBusData>();
    m_back = ar.readObjectAs<CBusData>();
    m_child = ar.readOwnedObject<CBusData>();
    ar >> m_name >> m_node >> m_memberId;
    CheckStoredNode(m_node);
    // Whatever back pointers the archive held for the next entry and the first child, they are set
    // here from the actual ownership.
    if (m_next)
        m_next->m_back = this;
    if (m_child)
        m_child->m_back = this;
    // Negative node numbers other than -1 are not carried over from storage; the entry loads as
    // unbound.
    if (m_node < -1)
        m_node = -1;
}

namespace {
// Depth-first search in chain order: an entry, then everything below it, then its successor. The
// predicates passed in demand an entry without children, so a sub bus heading is stepped through
// but does not match itself.
template <class F>
const CBusData* FindEntry(const CBusData* e, F pred)
{
    for (; e; e = e->m_next.get()) {
        if (pred(*e))
            return e;
        if (const CBusData* c = FindEntry(e->m_child.get(), pred))
            return c;
    }
    return nullptr;
}
} // namespace

// Gives -1 both for an unknown id and for a member that has no node, so callers can't tell the two
// apart from the result.
std::int32_t CBusData::GetMemberNode(std::int32_t memberId) const
{
    const CBusData* e = FindEntry(this, [&](const CBusData& d) { return !d.m_child && d.m_memberId == memberId; });
    return e ? e->m_node : -1;
}

std::string CBusData::GetMemberName(std::int32_t memberId) const
{
    const CBusData* e = FindEntry(this, [&](const CBusData& d) { return !d.m_child && d.m_memberId == memberId; });
    return e ? e->m_name : std::string();
}

bool CBusData::UsesNode(std::int32_t node) const
{
    return FindEntry(this, [&](const CBusData& d) { return !d.m_child && d.m_node == node; }) != nullptr;
}

// Lists the ids of the entries with a node of 0 or more, finishing the rest of the chain before
// going down into the child. With A (id 0), a sub bus holding S1 (id 1), then B (id 2), all three
// bound and the sub bus itself at -1, the result is 0, 2, 1. The EDIF output uses the position in
// this list as the member index, so a changed order changes the exported array.
void CBusData::CollectMemberIds(std::vector<std::int32_t>& ids) const
{
    if (m_node >= 0)
        ids.push_back(m_memberId);
    if (m_next)
        m_next->CollectMemberIds(ids);
    if (m_child)
        m_child->CollectMemberIds(ids);
}

// Counts by the same test as CollectMemberIds, a node of 0 or more, so the count equals the number
// of ids collected there. The EDIF code relies on this when it writes the array size next to the
// member indices.
std::int32_t CBusData::CountBound() const
{
    std::int32_t n = m_node >= 0 ? 1 : 0;
    for (const CBusData* e = m_next.get(); e; e = e->m_next.get()) {
        if (e->m_node >= 0)
            ++n;
        if (e->m_child)
            n += e->m_child->CountBound();
    }
    if (m_child)
        n += m_child->CountBound();
    return n;
}

// Compares two chains entry by entry with everything below them. The loop runs while either side
// has entries left, so a longer chain on one side is found as a difference; back pointers play no
// part.
bool CBusData::TreesEqual(const CBusData* a, const CBusData* b)
{
    for (; a || b; a = a->m_next.get(), b = b->m_next.get()) {
        if (!a || !b)
            return false;
        if (a->m_name != b->m_name || a->m_node != b->m_node || a->m_memberId != b->m_memberId)
            return false;
        if (!TreesEqual(a->m_child.get(), b->m_child.get()))
            return false;
    }
    return true;
}

// Looks at chain lengths and nesting and ignores names, nodes and ids. Trees that pass can be
// matched position by position, which is how MapMemberId walks them.
bool CBusData::SameShape(const CBusData* a, const CBusData* b)
{
    for (; a || b; a = a->m_next.get(), b = b->m_next.get()) {
        if (!a || !b)
            return false;
        if (!SameShape(a->m_child.get(), b->m_child.get()))
            return false;
    }
    return true;
}

// Walks both trees in step and returns the id found in the second at the place where the first has
// the given one. If id 4 is the third entry of a chain and the third entry opposite has id 9, the
// result is 9. The walk stops at the shorter chain, and -1 means no counterpart was found.
std::int32_t CBusData::MapMemberId(std::int32_t id, const CBusData* from, const CBusData* to)
{
    for (; from && to; from = from->m_next.get(), to = to->m_next.get()) {
        if (!from->m_child && from->m_memberId == id)
            return to->m_memberId;
        const std::int32_t r = MapMemberId(id, from->m_child.get(), to->m_child.get());
        if (r != -1)
            return r;
    }
    return -1;
}

// Searches this chain and the sub buses below it, lengthening the prefix by each sub bus name on
// the way down. The prefix goes in front of the name for nodes above 0 unless keepName is set;
// node 0 and negative nodes store the name as given. False means no member has the id.
bool CBusData::SetMemberIn(std::int32_t memberId, std::int32_t node, const std::string& name, bool keepName,
                           const std::string& prefix)
{
    for (CBusData* e = this; e; e = e->m_next.get()) {
        if (!e->m_child && e->m_memberId == memberId) {
            e->m_node = node;
            e->m_name = (node > 0 && !keepName) ? prefix + name : name;
            return true;
        }
        if (e->m_child && e->m_child->SetMemberIn(memberId, node, name, keepName, prefix + e->m_name + "."))
            return true;
    }
    return false;
}

bool CBusData::SetMember(std::int32_t memberId, std::int32_t node, const std::string& name, bool keepName)
{
    // The root's name leads the member names: DATA.12, DATA.SUB.12 below a
    // sub bus SUB.
    if (m_child)
        return m_child->SetMemberIn(memberId, node, name, keepName, m_name + ".");
    return SetMemberIn(memberId, node, name, keepName, "");
}

// Makes an independent definition from an existing one, with fresh nodes so that the two buses are
// not joined electrically. Member ids stay as they are, so ids held for the source are valid for
// the copy too.
std::unique_ptr<CBusData> CBusData::CloneRenamed(const CBusData& source, const std::string& busName,
                                                 CDravDrawing& drawing)
{
    auto copy = std::make_unique<CBusData>(source);
    copy->ForEach([&](CBusData& e) {
        // The part up to the first dot is replaced: DATA.SUB.3 with bus name ADDR becomes
        // ADDR.SUB.3. A name without a dot becomes the bus name as a whole.
        const std::size_t dot = e.m_name.find('.');
        e.m_name = dot == std::string::npos ? busName : busName + e.m_name.substr(dot);
        // Bound entries get a new node of their own, whose use is entered in the drawing before it
        // takes the member's new name. Unbound entries stay unbound.
        if (e.m_node >= 0) {
            e.m_node = drawing.NewNode();
            drawing.ReplaceNodeRef(e.m_node, -1);
            drawing.RenameNode(e.m_node, e.m_name);
        }
    });
    return copy;
}

// ---- bus ----

CDravBus::CDravBus()
{
    m_lineWidth = 105;
}

// A copy does not act as a user of the shared definition. It remembers in m_sourceData which
// definition the original used and keeps a deep copy of its contents in m_ownTree, while its
// m_data ends up null. SwapContents needs both: the pointer to see whether the definition is the
// same one, the tree to bring back its old contents.
CDravBus::CDravBus(const CDravBus& other)
    : CDravCktPath(other), m_data(other.m_data), m_sourceData(other.m_data), m_pending(0)
{
    if (other.m_data)
        m_ownTree = std::make_unique<CBusData>(*other.m_data);
    else if (other.m_ownTree)
        m_ownTree = std::make_unique<CBusData>(*other.m_ownTree);
    m_data = nullptr;
}

CDravBus::CDravBus(CDravLayer* layer, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                   const ItemChars* chars)
{
    ConstructOnLayer(layer, x, y, dx, dy, chars);
    m_lineWidth = 105;
}

void CDravBus::serialize(platform::Archive& ar)
{
    CDravCktPath::serialize(ar);
    if (ar.isStoring()) {
        // A copy without a shared definition writes its private tree, so both kinds of bus are
        // stored in the same form.
        ar.writeObject(m_data ? m_data : m_ownTree.get());
        return;
    }
    CBusData* read = ar.readObjectAs<CBusData>();
    // In a transfer the tree stays private to the bus and is not entered in the drawing.
    if (IsTransfer(ar)) {
        if (read)
            m_ownTree = std::unique_ptr<CBusData>(static_cast<CBusData*>(ar.adopt(read).release()));
        return;
    }
    if (!read)
        return;
    CDravDrawing* d = ResolvingDrawing();
    if (!d)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "bus without a drawing");
    // Several buses may refer to the same stored definition. The first one read hands ownership to
    // the drawing; for the later ones the drawing already holds it, and adopting it again would
    // give it two owners. Each bus then adds its own reference.
    if (!d->HoldsBusData(read))
        d->TakeBusData(std::unique_ptr<CBusData>(static_cast<CBusData*>(ar.adopt(read).release())));
    m_data = read;
    d->AddBusRefOnly(read);
}

std::string CDravBus::GetBusName() const
{
    return m_data ? m_data->m_name : std::string();
}

// When EndZoneAt gives -2, the result is a distance from the start of the bus instead of an end.
// For a point on a horizontal or vertical bus one of the two differences is zero: start (100, 50)
// and point (400, 50) give 300. The sum is formed in 64 bits because differences of 32-bit
// coordinates can overflow.
int CDravBus::BusEndAtPoint(std::int32_t x, std::int32_t y) const
{
    const int zone = EndZoneAt(x, y);
    if (zone != -2)
        return zone;
    return static_cast<int>(std::llabs((std::int64_t(x) - m_x) + (std::int64_t(y) - m_y)));
}

// Gives 0 for the start, 1 for the far end and -1 for neither. With both ends inside the rectangle
// the start wins.
int CDravBus::BusEndInRect(const Rect32& rect) const
{
    if (symbols::PtInRectEx(rect, m_x, m_y))
        return 0;
    if (symbols::PtInRectEx(rect, m_x + m_dx, m_y + m_dy))
        return 1;
    return -1;
}

// For a bus the pin number is a member id. The node is written into the shared definition, so it
// shows on the other buses using that definition as well. The node's name is stored without a bus
// prefix, and the drawing's node use moves from the old node to the new one.
bool CDravBus::SetPinNode(CDravPage*, int memberId, std::int32_t node, bool)
{
    if (!m_data)
        return false;
    const std::int32_t old = m_data->GetMemberNode(memberId);
    if (node != old) {
        CDravDrawing* d = GetDrawing();
        m_data->SetMember(memberId, node, d ? d->GetNodeName(node) : std::string(), true);
        if (d)
            d->ReplaceNodeRef(node, old);
    }
    return true;
}

std::int32_t CDravBus::GetPinNode(int memberId, bool) const
{
    return m_data ? m_data->GetMemberNode(memberId) : -1;
}
bool CDravBus::UsesNode(std::int32_t node) const
{
    return m_data && m_data->UsesNode(node);
}

// Collects from the bus's own layer. With sameDefinition set, breakouts sitting on other buses
// that point at the same definition are included, since they carry the same members. A bus without
// a layer has none.
std::vector<CDravBreakout*> CDravBus::Breakouts(bool sameDefinition) const
{
    std::vector<CDravBreakout*> out;
    if (!m_layer)
        return out;
    for (const auto& p : m_layer->Items())
        if (auto* b = platform::objectCast<CDravBreakout>(p.get()))
            if (b->m_bus == this || (sameDefinition && b->m_bus && m_data && b->m_bus->m_data == m_data))
                out.push_back(b);
    return out;
}

// Binds member m to node c on behalf of a breakout pin and spreads the change to the other
// breakouts of the definition. The calling breakout is left out unless the node was made here,
// because SetPinNodeWithUndo updates its own pin after this call returns.
bool CDravBus::SetMemberNode(CDravBreakout* calling, std::int32_t m, std::int32_t c, CDravPage& page)
{
    m_changed = 1;
    CDravDrawing* d = GetDrawing();
    if (!m_data || !d)
        return false;
    const std::int32_t old = m_data->GetMemberNode(m);
    const bool released = c == kReleasedNode;
    // A released member does not stay released: it gets a fresh node. From here on c is a usable
    // number, and the flag alone remembers the release.
    if (released)
        c = d->NewNode();
    // Node 0 and nodes for which the drawing reports a dotted name keep their name; other nodes
    // get the bus name put in front by SetMember.
    const bool keep = c == 0 || (c > 0 && d->NodeIsDotted(c));
    // The definition as it was, names included, for undo: the member's node
    // change below moves the node uses, this copy brings the names back.
    page.RecordAttributeUndo(this, Duplicate(), 1);
    m_data->SetMember(m, c, d->GetNodeName(c), keep);
    page.ChangePinNodeWithUndo(this, m, c, old, 1);
    // This has to follow SetMember, which may have added the prefix: the node takes over the name
    // the member ended up with, so the two agree.
    page.RenameNodeWithUndo(c, m_data->GetMemberName(m), 1, false);
    const std::vector<CDravBreakout*> others = Breakouts(true);
    // On a release the other breakouts are first cleared of the old node, together with the items
    // on their pins. The loop after it then hands out the fresh node, this time to the calling
    // breakout too, as it doesn't know the number yet.
    if (released)
        for (CDravBreakout* b : others)
            if (b != calling)
                b->SetMemberNodeAndPropagate(m, kReleasedNode, page);
    for (CDravBreakout* b : others)
        if (b != calling || released)
            b->SetMemberNodeAndPropagate(m, c, page);
    return true;
}

namespace {
// Visits the items touching member m's pins on the other breakouts of this definition and stops as
// soon as f returns true. The starting breakout is skipped so that a search doesn't turn back to
// where it came from. Pins without a member lead nowhere, since IndexOfMember finds no index for
// kNoMember.
template <class F>
bool ForMemberPins(CDravBus& bus, CDravBreakout* from, std::int32_t m, CDravPage& page, F f)
{
    for (CDravBreakout* b : bus.Breakouts(true)) {
        if (b == from)
            continue;
        const int i = b->IndexOfMember(m);
        if (i < 0)
            continue;
        const Point32 p = b->GetPinPoint(i, false);
        for (const PinHit& h : page.PinsAtPoint(p.x, p.y, nullptr))
            if (h.item != b && f(h))
                return true;
    }
    return false;
}
} // namespace

// The searches here and in the next three methods pass restart as false, so they go on with the
// page's visited record instead of beginning anew. That keeps a ring of breakouts and wires from
// being walked endlessly.
bool CDravBus::MemberReachesGround(CDravBreakout* from, std::int32_t m, CDravPage& page)
{
    return ForMemberPins(*this, from, m, page,
                         [&](const PinHit& h) { return h.item->ReachesGround(page, h.pin, false); });
}

std::int32_t CDravBus::FindMemberContinuationNode(CDravBreakout* from, std::int32_t m, CDravPage& page)
{
    std::int32_t r = -1;
    // The result is stored in r by the callback; -1 lets the walk continue with the next pin, any
    // other value ends it.
    ForMemberPins(*this, from, m, page, [&](const PinHit& h) {
        r = h.item->FindContinuationNode(page, h.pin, false);
        return r != -1;
    });
    return r;
}

CDravDrwgItem* CDravBus::FindMemberNodeSource(CDravBreakout* from, std::int32_t m, CDravPage& page)
{
    CDravDrwgItem* r = nullptr;
    ForMemberPins(*this, from, m, page, [&](const PinHit& h) {
        r = h.item->FindNodeSource(page, h.pin, false);
        return r != nullptr;
    });
    return r;
}

bool CDravBus::MemberConnectsTo(CDravBreakout* from, std::int32_t m, CDravPage& page, CDravDrwgItem* target,
                                int targetPin)
{
    return ForMemberPins(*this, from, m, page, [&](const PinHit& h) {
        return h.item == target || h.item->ConnectsTo(page, h.pin, target, targetPin, false);
    });
}

void CDravBus::OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y)
{
    if (m_nodeLabel) {
        m_nodeLabel->SetSelect(true);
        view.InvalidateItemInAllPanes(*m_nodeLabel);
    }
    EditProperties(view, x, y);
}

// Opens the member editor at the grid point nearest the click, then brings the name label in line
// with what was edited. The result is the editor's own, or 0 for a bus that is on no page.
int CDravBus::EditProperties(CDravView& view, std::int32_t x, std::int32_t y)
{
    CDravPage* page = GetPage();
    if (!page)
        return 0;
    const Point32 p = Preferences().SnapPointToGrid(view.ViewToDrawing({x, y}));
    const std::string before = GetBusName();
    const int result = page->EditBusMembers(this, &view, p.x, p.y, nullptr);
    // The bus name leads the member names, so a rename reaches beyond this item and the page is
    // recalculated as a whole.
    if (GetBusName() != before)
        page->RecalcAllItems(1);
    const std::string name = GetBusName();
    if (!m_labelHidden) {
        if (m_nodeLabel) {
            if (m_nodeLabel->GetShownText() != name)
                page->SetItemTextWithUndo(m_nodeLabel, name, 1, 0);
        } else if (!name.empty()) {
            auto label = std::make_unique<CDravRelativeLabel>(page->CurrentLayer(), kLabelPathNode, this);
            CDravRelativeLabel* raw = label.get();
            // The bus remembers the label only once the text has been accepted. Otherwise the
            // unique_ptr deletes the label at the end of the block, and a pointer set earlier
            // would be left dangling. After the move the page owns it and m_nodeLabel merely
            // refers to it.
            if (raw->SetText(name, 0)) {
                m_nodeLabel = raw;
                page->AddItemWithUndo(std::move(label), 1);
            }
        }
    } else if (m_nodeLabel) {
        CDravRelativeLabel* l = m_nodeLabel;
        // The reference is cleared before the label is taken off the page, so the bus doesn't
        // point at a removed item.
        m_nodeLabel = nullptr;
        page->RemoveItemWithUndo(l, 1);
    }
    return result;
}

// Copies current node names from the drawing into the definition, then updates the shown label.
// The order counts, because GetBusName reads the root entry that the first step may have changed.
// Entries whose node is unbound or not valid in the drawing keep their stored name.
void CDravBus::UpdateNodeLabels()
{
    CDravDrawing* d = GetDrawing();
    CDravPage* page = GetPage();
    if (!d || !page)
        return;
    if (m_data)
        m_data->ForEach([&](CBusData& e) {
            if (e.m_node >= 0 && d->Nodes().Valid(e.m_node))
                e.m_name = d->GetNodeName(e.m_node);
        });
    if (m_nodeLabel && m_nodeLabel->GetShownText() != GetBusName())
        page->SetItemTextWithUndo(m_nodeLabel, GetBusName(), 1, 0);
}

// Handles the breakouts attached to this very bus; those on other buses with the same definition
// stay where they are. Without a view the breakouts are drawn along as the bus moves. With a view
// each one is selected and a copy of its state goes into the undo record.
void CDravBus::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    CDravCktPath::Drag(dc, scale, dx, dy, first, view);
    for (CDravBreakout* b : Breakouts(false)) {
        if (!view) {
            b->DragWithBus(dc, scale, dx, dy, first, view);
        } else if (CDravPage* page = GetPage()) {
            std::unique_ptr<CDravDrwgItem> copy = b->Duplicate();
            b->SetSelect(true);
            if (copy)
                page->RecordAttributeUndo(b, std::move(copy), 1);
        }
    }
}

void CDravBus::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    const Point32 a{dx + symbols::TruncToInt(m_x * scale), dy + symbols::TruncToInt(m_y * scale)};
    // Start and extent are added before scaling, so the far end is rounded as one coordinate. With
    // start 5, extent 5 and scale 0.5 the end lands at 5; scaling the parts separately would give
    // 2 + 2 = 4 and leave a gap to items meeting there.
    const Point32 b{dx + symbols::TruncToInt((m_x + m_dx) * scale), dy + symbols::TruncToInt((m_y + m_dy) * scale)};
    if (outline) {
        symbols::SafeLine(dc, a.x, a.y, b.x, b.y);
        return;
    }
    const ItemChars* c = GetCharacteristics();
    platform::ColorRef colour = c ? (*c)[ItemChars::busColor] : 0;
    std::int32_t width = m_lineWidth;
    if (dc.isPrinting()) {
        // On paper the width also depends on the preferred minimum line: 105 with a minimum of 5
        // gives 525 / 25 = 21, which at scale 2 becomes 42.
        width = symbols::TruncToInt((m_lineWidth * Preferences().minPrintLine) / 25 * scale);
        if (!Preferences().printInColour)
            colour = 0;
    }
    const platform::Pen old = dc.selectPen(platform::Pen::create(platform::PS_SOLID, width, colour));
    symbols::SafeLine(dc, a.x, a.y, b.x, b.y);
    dc.selectPen(old);
}

// Breakouts sharing the definition are redrawn too, even on other buses, because they show names
// and nodes that come from it.
void CDravBus::Invalidate(CDravView* view, DeviceContext* dc)
{
    CDravCktPath::Invalidate(view, dc);
    if (view)
        for (CDravBreakout* b : Breakouts(true))
            view->InvalidateItemInAllPanes(*b);
}

// A removed bus gives up its use of the definition but keeps the pointer, and OnRestore takes the
// use up again. The two calls must stay paired, or the drawing's count of users goes wrong.
void CDravBus::OnRemove(CDravLayer* layer)
{
    CDravDrwgItem::OnRemove(layer);
    if (CDravDrawing* d = GetDrawing(); d && m_data)
        d->ReleaseBusDataRef(m_data);
}

void CDravBus::OnRestore(CDravLayer* layer)
{
    CDravDrwgItem::OnRestore(layer);
    if (CDravDrawing* d = GetDrawing(); d && m_data)
        d->AddBusDataRef(m_data);
}

std::unique_ptr<CDravDrwgItem> CDravBus::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate bus.");
}

// Exchanges this bus with an undo copy, and the same call made again reverses the exchange. If the
// copy was taken from the definition still in use, the contents are swapped inside that
// definition, so its address stays valid and the other buses using it see the change. If the
// definition differs, the pointers are swapped instead.
void CDravBus::SwapContents(CDravDrwgItem& other)
{
    CDravCktPath::SwapContents(other);
    auto& o = static_cast<CDravBus&>(other);
    CDravDrawing* d = GetDrawing();
    CBusData* had = m_data;
    if (m_data && m_data == o.m_sourceData) {
        if (o.m_ownTree && !CBusData::TreesEqual(m_data, o.m_ownTree.get())) {
            std::swap(m_data->m_name, o.m_ownTree->m_name);
            std::swap(m_data->m_node, o.m_ownTree->m_node);
            std::swap(m_data->m_child, o.m_ownTree->m_child);
            // The child trees have changed owners, so each one's first entry must point back at
            // its new parent.
            if (m_data->m_child)
                m_data->m_child->m_back = m_data;
            if (o.m_ownTree->m_child)
                o.m_ownTree->m_child->m_back = o.m_ownTree.get();
        }
    } else {
        CBusData* previous = m_data;
        // Say this bus uses D1 and the copy was taken from D2: the bus moves to D2, and the copy
        // now refers to D1 with a snapshot of its contents, ready to be swapped back.
        m_data = o.m_sourceData;
        o.m_sourceData = previous;
        o.m_ownTree = previous ? std::make_unique<CBusData>(*previous) : nullptr;
    }
    // Uses move only when the definition changes.
    if (d && had != m_data) {
        if (had)
            d->ReleaseBusDataRef(had);
        if (m_data)
            d->AddBusDataRef(m_data);
    }
}

void CDravBus::EditCharacteristics(CDravView& view)
{
    EditOwnCharacteristics(view, "Bus Characteristics");
}

// ---- breakout ----

CDravBreakout::CDravBreakout(CDravLayer* layer, std::int32_t x, std::int32_t y, CDravBus* bus,
                             std::vector<std::int32_t> nodes, std::vector<std::int32_t> memberIds,
                             const ItemChars* chars)
    : m_bus(bus)
{
    CDravDrwgItem::ConstructOnLayer(layer, nullptr, -1);
    if (chars)
        SetCharacteristics(chars);
    const std::size_t n = std::min(nodes.size(), memberIds.size());
    nodes.resize(n);
    memberIds.resize(n);
    // Pins without a member are trimmed at the end but kept in between, where they hold a gap in
    // the spacing. Ids {3, none, 5, none} leave three pins and, at 254 per step, a length of 508.
    while (!memberIds.empty() && memberIds.back() == kNoMember) {
        memberIds.pop_back();
        nodes.pop_back();
    }
    m_nodes = std::move(nodes);
    m_memberIds = std::move(memberIds);
    m_connected.assign(m_nodes.size(), 0);
    m_length = m_nodes.empty() ? 0 : static_cast<std::int32_t>(m_nodes.size() - 1) * 254;
    // Comes last because the offset is limited by the pin row's length, and the bounding rectangle
    // it computes needs the pins as well.
    SetOffsetFromPoint(x, y);
}

// A transfer carries member ids but no nodes or connection flags, which belong to the drawing the
// breakout came from. The one stored count serves all three lists, so they must be equally long.
void CDravBreakout::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    const bool transfer = IsTransfer(ar);
    if (ar.isStoring()) {
        ar << static_cast<const platform::Object*>(m_bus) << static_cast<std::int32_t>(m_nodes.size());
        if (!transfer)
            for (std::int32_t n : m_nodes)
                ar << (n < -1 ? std::int32_t(-1) : n);
        for (std::int32_t id : m_memberIds)
            ar << id;
        if (!transfer)
            for (std::int32_t c : m_connected)
                ar << c;
        ar << m_offset << m_length;
        return;
    }
    m_bus = ar.readObjectAs<CDravBus>();
    std::int32_t count = 0;
    ar >> count;
    // Rejects a count the rest of the archive can't hold before memory is set aside for it. A pin
    // takes 4 bytes in a transfer (its id) and 12 otherwise (node, id and connection flag). The
    // product is formed in 64 bits so that a large count can't wrap round and pass.
    if (count < 0 || static_cast<std::uint64_t>(count) * (transfer ? 4u : 12u) > ar.remainingBytes())
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "bad breakout pin count");
    // These defaults are what remains after a transfer: pins with no node and not connected.
    m_nodes.assign(static_cast<std::size_t>(count), -1);
    m_memberIds.assign(static_cast<std::size_t>(count), kNoMember);
    m_connected.assign(static_cast<std::size_t>(count), 0);
    if (!transfer)
        for (auto& n : m_nodes) {
            ar >> n;
            if (CheckStoredNode(n) < -1)
                n = -1;
        }
    for (auto& id : m_memberIds)
        ar >> id;
    if (!transfer)
        for (auto& c : m_connected)
            ar >> c;
    ar >> m_offset >> m_length;
}

// Turns a distance from the start of the bus into a drawing point, following the direction the bus
// was drawn in. For a bus at (1000, 200) with extent -800 in x, a distance of 254 gives (746,
// 200). Since points are computed from the bus each time, breakouts follow when it moves.
Point32 CDravBreakout::PointAtOffset(std::int32_t t) const
{
    if (!m_bus)
        return {m_x, m_y};
    const CDravBus& b = *m_bus;
    if (b.m_dx != 0)
        return {b.m_dx > 0 ? b.m_x + t : b.m_x - t, b.m_y};
    return {b.m_x, b.m_dy >= 0 ? b.m_y + t : b.m_y - t};
}

// The slanted step from the bus to a pin, the same for each pin of the breakout. Two orientation
// values share each diagonal; a value outside the eight has no lead, which puts the pins on the
// bus itself.
Point32 CDravBreakout::LeadVector() const
{
    switch (m_orientation) {
    case 0:
    case 7: return {508, 508};
    case 1:
    case 8: return {508, -508};
    case 2:
    case 5: return {-508, -508};
    case 3:
    case 6: return {-508, 508};
    default: return {0, 0};
    }
}

Point32 CDravBreakout::GetLocation() const
{
    return PointAtOffset(m_offset);
}
Point32 CDravBreakout::GetAnchorOffset() const
{
    return LeadVector();
}

// Pin index times 254 along the bus, plus the lead. With a bus running right from (0, 0), offset
// 254 and orientation 0, pin 2 starts at (762, 0) and ends at (1270, 508); relative to the
// breakout's location that is (1016, 508). The index is not checked here.
Point32 CDravBreakout::GetPinPoint(int pin, bool relative) const
{
    const Point32 bp = PointAtOffset(m_offset + 254 * pin);
    const Point32 lead = LeadVector();
    Point32 p{bp.x + lead.x, bp.y + lead.y};
    if (relative) {
        const Point32 o = PointAtOffset(m_offset);
        p.x -= o.x;
        p.y -= o.y;
    }
    return p;
}

Rect32 CDravBreakout::CalcBoundingRect() const
{
    const int n = GetPinCount();
    // The pins lie on a straight line, so the two ends of the row and the first and last pin are
    // enough to span the box.
    std::vector<Point32> pts{PointAtOffset(m_offset), PointAtOffset(m_offset + m_length)};
    if (n > 0) {
        pts.push_back(GetPinPoint(0, false));
        pts.push_back(GetPinPoint(n - 1, false));
    }
    Rect32 r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point32& p : pts) {
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        // Top is the larger y and bottom the smaller one, because y grows upwards in drawing
        // coordinates.
        r.top = std::max(r.top, p.y);
        r.bottom = std::min(r.bottom, p.y);
    }
    return r;
}

// Projects the point onto the bus and returns the room left behind the last pin. A negative result
// tells the caller that the pins overshot the end. On a bus 1000 long, a row of 508 at offset 700
// leaves -208, so the offset is pulled back to 492, while -208 is still what is returned.
std::int32_t CDravBreakout::SetOffsetFromPoint(std::int32_t x, std::int32_t y)
{
    if (!m_bus)
        return 0;
    const CDravBus& b = *m_bus;
    if (b.m_dx != 0)
        m_offset = b.m_dx > 0 ? x - b.m_x : b.m_x - x;
    else
        m_offset = b.m_dy >= 0 ? y - b.m_y : b.m_y - y;
    const std::int32_t busLength = b.m_dx != 0 ? std::abs(b.m_dx) : std::abs(b.m_dy);
    const std::int32_t r = busLength - m_length - m_offset;
    if (r < 0)
        m_offset += std::min(r, m_offset);
    m_rect = CalcBoundingRect();
    return r;
}

// Pins without a member are not found, even when kNoMember itself is asked for. With duplicate ids
// the first pin counts.
int CDravBreakout::IndexOfMember(std::int32_t memberId) const
{
    for (std::size_t i = 0; i < m_memberIds.size(); ++i)
        if (m_memberIds[i] == memberId && memberId != kNoMember)
            return static_cast<int>(i);
    return -1;
}

// Translates the ids from the bus's present definition to the new one by position, so it must run
// before the bus is switched over. Afterwards the old ids could no longer be looked up.
void CDravBreakout::RemapMemberIds(const CBusData* newTree)
{
    if (!m_bus || !m_bus->m_data)
        return;
    for (std::int32_t& id : m_memberIds)
        if (id != kNoMember)
            id = CBusData::MapMemberId(id, m_bus->m_data, newTree);
}

// The node list decides the pin count; the other two lists are cut or filled up to match it,
// keeping the three equally long. Undo records and the drawing's node uses are not touched here.
void CDravBreakout::ReplaceMembers(std::vector<std::int32_t> nodes, std::vector<std::int32_t> memberIds,
                                   std::vector<std::int32_t> connected)
{
    m_nodes = std::move(nodes);
    m_memberIds = std::move(memberIds);
    m_connected = std::move(connected);
    m_memberIds.resize(m_nodes.size(), kNoMember);
    m_connected.resize(m_nodes.size(), 0);
    m_length = m_nodes.empty() ? 0 : static_cast<std::int32_t>(m_nodes.size() - 1) * 254;
}

int CDravBreakout::PinAtPoint(std::int32_t x, std::int32_t y) const
{
    for (int i = 0; i < GetPinCount(); ++i) {
        const Point32 p = GetPinPoint(i, false);
        // The catch area is half open so that neighbouring pins, 254 apart, don't both claim a
        // point. With pins at x 0 and 254, x 127 belongs to the second. The 64-bit sums avoid
        // overflow near the ends of the coordinate range.
        if (std::int64_t(p.x) - 127 <= x && x < std::int64_t(p.x) + 127 && std::int64_t(p.y) - 127 < y &&
            y <= std::int64_t(p.y) + 127)
            return i;
    }
    return -1;
}

// Starts at the given index, so a caller can go through all pins in the rectangle by passing the
// last result plus one.
int CDravBreakout::PinInRect(const Rect32& rect, int first) const
{
    for (int i = std::max(0, first); i < GetPinCount(); ++i) {
        const Point32 p = GetPinPoint(i, false);
        if (symbols::PtInRectEx(rect, p.x, p.y))
            return i;
    }
    return -1;
}

// Decides what a node arriving at pin i means. -1 just opens the pin, kReleasedNode gives up the
// member's net, and any other node either replaces the member's node throughout the bus or, if the
// present node has precedence, merely connects the pin.
bool CDravBreakout::SetPinNodeWithUndo(CDravPage& page, int i, std::int32_t node)
{
    m_changed = 1;
    if (i < 0 || i >= GetPinCount())
        return false;
    // An open pin still has a node in m_nodes, but to the outside it counts as -1.
    const std::int32_t current = m_connected[i] ? m_nodes[i] : -1;
    if (node == current)
        return true;
    if (node == -1) {
        // The node stays in m_nodes, so the pin still shows its member's net after being
        // disconnected.
        page.RecordPinReleaseUndo(this, i, -1, current, 1);
        m_connected[i] = 0;
        return true;
    }
    if (node == kReleasedNode) {
        // Releasing the pin releases the member's net: the bus carries it to
        // the member's pins on the other breakouts (and what hangs on them),
        // and the rejoining that follows binds the member again.
        if (m_nodes[i] == kReleasedNode)
            return true;
        // The pin is marked as released before the release is spread. If it comes back here
        // through other items, the test above ends it.
        const std::int32_t old = m_nodes[i];
        m_nodes[i] = kReleasedNode;
        page.ChangePinNodeWithUndo(this, i, kReleasedNode, old, 1);
        if (m_bus && m_bus->m_data && m_memberIds[i] != kNoMember) {
            const std::int32_t m = m_memberIds[i];
            const std::int32_t member = m_bus->m_data->GetMemberNode(m);
            if (member != kReleasedNode) {
                // The copy has to be made before SetMember alters the shared definition, or undo
                // would bring back the released state. The member's name is passed in again so
                // that it survives the release.
                page.RecordAttributeUndo(m_bus, m_bus->Duplicate(), 1);
                m_bus->m_data->SetMember(m, kReleasedNode, m_bus->m_data->GetMemberName(m), true);
                page.ChangePinNodeWithUndo(m_bus, m, kReleasedNode, member, 1);
            }
            for (CDravBreakout* b : m_bus->Breakouts(true))
                if (b != this)
                    b->SetMemberNodeAndPropagate(m, kReleasedNode, page);
        }
        return true;
    }
    const std::int32_t pinNode = m_nodes[i];
    // The new node wins by the page's precedence rule, or when this pin is on node 0 but the
    // member no longer reaches ground through another breakout. The bus is updated first, then
    // this pin, because the bus leaves the calling breakout out.
    if (page.NodeTakesPriority(node, pinNode) ||
        (pinNode == 0 && !(m_bus && m_bus->MemberReachesGround(this, m_memberIds[i], page)))) {
        if (m_bus)
            m_bus->SetMemberNode(this, m_memberIds[i], node, page);
        if (!m_connected[i])
            page.RecordPinReleaseUndo(this, i, node, -1, 1);
        m_nodes[i] = node;
        page.ChangePinNodeWithUndo(this, i, node, pinNode, 1);
    } else {
        // The arriving node loses: the pin keeps its own node and only the change of its
        // connection is recorded for undo.
        page.RecordPinReleaseUndo(this, i, node, current, 1);
    }
    m_connected[i] = node >= 0 ? 1 : 0;
    return true;
}

bool CDravBreakout::SetPinNode(CDravPage*, int pin, std::int32_t node, bool propagate)
{
    if (pin < 0 || pin >= GetPinCount())
        return false;
    // -1 without propagation only opens the pin; with it (undo of a node
    // change) the pin takes -1 as its node.
    if (node == -1 && !propagate) {
        m_connected[pin] = 0;
        return true;
    }
    // No node use has to move when the number is the same, so marking the pin as connected is
    // enough.
    if (node == m_nodes[pin]) {
        m_connected[pin] = 1;
        return true;
    }
    const std::int32_t old = m_nodes[pin];
    m_nodes[pin] = node;
    if (propagate)
        if (CDravDrawing* d = GetDrawing())
            d->ReplaceNodeRef(m_nodes[pin], old);
    m_connected[pin] = m_nodes[pin] >= 0 ? 1 : 0;
    return true;
}

// With connectedOnly set, an open pin reports -1; without it, the node it holds from its member is
// returned even though nothing is attached.
std::int32_t CDravBreakout::GetPinNode(int pin, bool connectedOnly) const
{
    if (pin < 0 || pin >= GetPinCount())
        return -1;
    if (connectedOnly && !m_connected[pin])
        return -1;
    return m_nodes[pin];
}

bool CDravBreakout::UsesNode(std::int32_t node) const
{
    return std::find(m_nodes.begin(), m_nodes.end(), node) != m_nodes.end();
}

int CDravBreakout::CountNodeUses(std::int32_t node) const
{
    return static_cast<int>(std::count(m_nodes.begin(), m_nodes.end(), node));
}

int CDravBreakout::InvertNodeNumbers()
{
    for (auto& n : m_nodes)
        n = InvertNode(n);
    return GetPinCount();
}

// Enter is tested first, so this breakout is on the visited record before the bus sends the search
// on to the member's other pins. When Enter returns false the search ends here, and the breakout
// counts as a dead end. The other search methods follow the same pattern.
bool CDravBreakout::ReachesGround(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart) || !m_bus || pin < 0 || pin >= GetPinCount())
        return false;
    return m_bus->MemberReachesGround(this, m_memberIds[pin], page);
}

std::int32_t CDravBreakout::FindContinuationNode(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart) || !m_bus || pin < 0 || pin >= GetPinCount())
        return -1;
    return m_bus->FindMemberContinuationNode(this, m_memberIds[pin], page);
}

bool CDravBreakout::ReachesContinuation(CDravPage& page, int pin, bool restart)
{
    return FindContinuationNode(page, pin, restart) != -1;
}

CDravDrwgItem* CDravBreakout::FindNodeSource(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart) || !m_bus || pin < 0 || pin >= GetPinCount())
        return nullptr;
    return m_bus->FindMemberNodeSource(this, m_memberIds[pin], page);
}

bool CDravBreakout::ConnectsTo(CDravPage& page, int pin, CDravDrwgItem* target, int targetPin, bool restart)
{
    if (!page.Visited().Enter(this, restart) || !m_bus || pin < 0 || pin >= GetPinCount())
        return false;
    return m_bus->MemberConnectsTo(this, m_memberIds[pin], page, target, targetPin);
}

// Brings pins back in line with the definition after it changed elsewhere. A member without a
// valid node is passed over, so the pin keeps what it has. Once the new node is recorded, the pin
// is joined again to whatever lies at its point.
void CDravBreakout::UpdateNodeLabels()
{
    CDravPage* page = GetPage();
    if (!page || !m_bus)
        return;
    for (int i = 0; i < GetPinCount(); ++i) {
        const std::int32_t member = m_bus->GetPinNode(m_memberIds[i], false);
        if (member != m_nodes[i] && member >= 0) {
            const std::int32_t old = m_nodes[i];
            m_nodes[i] = member;
            page->ChangePinNodeWithUndo(this, i, member, old, 1);
            page->ConnectPinAtPoint(this, i);
        }
    }
}

// SwapContents exchanges the node lists without telling the drawing, so the use counts are settled
// here: the other item now holds the nodes given up, and this one holds those taken on. Equal
// lists need no change.
void CDravBreakout::OnContentsSwapped(CDravLayer*, CDravDrwgItem& other)
{
    auto& o = static_cast<CDravBreakout&>(other);
    CDravDrawing* d = GetDrawing();
    if (!d || (o.m_nodes == m_nodes))
        return;
    for (std::int32_t n : o.m_nodes)
        if (n >= 0)
            d->ReplaceNodeRef(-1, n);
    for (std::int32_t n : m_nodes)
        if (n >= 0)
            d->ReplaceNodeRef(n, -1);
}

void CDravBreakout::OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y)
{
    EditProperties(view, x, y);
}
void CDravBreakout::RenameNode(CDravView& view)
{
    EditProperties(view, 0, 0);
}

int CDravBreakout::EditProperties(CDravView& view, std::int32_t x, std::int32_t y)
{
    CDravPage* page = GetPage();
    return page && m_bus ? page->EditBusMembers(m_bus, &view, x, y, this) : 0;
}

// Slides the breakout along its bus. Calls without a view compute and draw a tentative offset; the
// call with a view makes that offset final, so it depends on an earlier one without a view.
void CDravBreakout::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    if (!m_bus)
        return;
    if (view) {
        // When the bus is selected as well, the bus carries the breakout along, and sliding it too
        // would move it twice.
        if (m_bus->m_selected)
            return;
        view->InvalidateItemInAllPanes(*this);
        m_offset = m_tentativeOffset;
        m_rect = CalcBoundingRect();
        view->InvalidateItemInAllPanes(*this);
        return;
    }
    const CDravBus& b = *m_bus;
    std::int32_t t;
    // Only movement along the bus counts, taken as positive in the direction the bus runs. On a
    // bus 1000 long, a row of 508 at offset 300 dragged by 400 would reach 700 and is held at 492.
    // The lower limit of 0 is applied afterwards, so a row longer than the bus starts at the bus
    // start.
    switch (b.m_orientation) {
    case 0: t = std::min(m_offset + dx, b.m_dx - m_length); break;
    case 2: t = std::min(m_offset - dx, -b.m_dx - m_length); break;
    case 1: t = std::min(m_offset - dy, -b.m_dy - m_length); break;
    default: t = std::min(m_offset + dy, b.m_dy - m_length); break;
    }
    t = std::max(t, 0);
    if (dc) {
        // Draw reads m_offset, so it is borrowed for the outlines and put back; the real offset
        // changes when the drag is finished. After the first step the previous outline is drawn
        // again before the new one.
        const std::int32_t keep = m_offset;
        m_busDrag = true;
        if (!first) {
            m_offset = m_tentativeOffset;
            Draw(*dc, scale, 0, 0, true);
        }
        m_offset = t;
        Draw(*dc, scale, 0, 0, true);
        m_offset = keep;
        m_busDrag = false;
    }
    m_tentativeOffset = t;
}

// Receiving end of a member change made in the bus. It updates this breakout's pin and passes the
// node to the items touching it, which may pass it on in turn. A breakout that doesn't carry the
// member reports success; false means an item refused the node.
bool CDravBreakout::SetMemberNodeAndPropagate(std::int32_t memberId, std::int32_t node, CDravPage& page)
{
    m_changed = 1;
    const int i = IndexOfMember(memberId);
    if (i < 0)
        return true;
    const std::int32_t old = m_nodes[static_cast<std::size_t>(i)];
    // Ends the spreading when the pin already has the state asked for. A pin with the right node
    // that is still open goes on, since it has to be connected; for a released node the number
    // alone decides.
    if (old == node && (node == kReleasedNode || m_connected[static_cast<std::size_t>(i)]))
        return true;
    if (old != node) {
        m_nodes[static_cast<std::size_t>(i)] = node;
        page.ChangePinNodeWithUndo(this, i, node, old, 1);
    }
    if (node >= 0 && !m_connected[static_cast<std::size_t>(i)]) {
        page.RecordPinReleaseUndo(this, i, node, -1, 1);
        m_connected[static_cast<std::size_t>(i)] = 1;
    }
    const Point32 p = GetPinPoint(i, false);
    for (const PinHit& h : page.PinsAtPoint(p.x, p.y, nullptr))
        if (h.item != this && !h.item->SetPinNodeWithUndo(page, h.pin, node))
            return false;
    return true;
}

void CDravBreakout::DragWithBus(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first,
                                CDravView* view)
{
    if (view || !dc || !m_bus)
        return;
    (void)first;
    // The pin positions are computed from the bus, so the bus is shifted for the length of the
    // drawing and then put back. Nothing is changed for good.
    const std::int32_t x = m_bus->m_x, y = m_bus->m_y;
    m_bus->m_x = x + dx;
    m_bus->m_y = y + dy;
    m_busDrag = true;
    Draw(*dc, scale, 0, 0, true);
    m_busDrag = false;
    m_bus->m_x = x;
    m_bus->m_y = y;
}

void CDravBreakout::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    auto place = [&](Point32 p) {
        return Point32{dx + symbols::TruncToInt(p.x * scale), dy + symbols::TruncToInt(p.y * scale)};
    };
    const ItemChars* c = GetCharacteristics();
    const ItemChars chars = c ? *c : ItemChars::Defaults();
    platform::Pen old{};
    const bool own = !outline && !m_busDrag;
    // An outline is drawn with whatever pen the caller has selected; the breakout picks its own
    // pen, and restores the old one at the end, for normal drawing only.
    if (own) {
        const bool mono = dc.isPrinting() && !Preferences().printInColour;
        std::int32_t width = m_lineWidth;
        if (dc.isPrinting())
            width = symbols::TruncToInt(std::max(m_lineWidth, Preferences().minPrintLine) * scale);
        old = dc.selectPen(platform::Pen::create(platform::PS_SOLID, width, mono ? 0 : chars[ItemChars::wireColor]));
    }
    const Point32 s = place(PointAtOffset(m_offset)), e = place(PointAtOffset(m_offset + m_length));
    symbols::SafeLine(dc, s.x, s.y, e.x, e.y);
    symbols::CShapePin marker;
    CDravDrawing* d = GetDrawing();
    for (int i = 0; i < GetPinCount(); ++i) {
        // A pin without a member leaves a gap in the row but keeps its place in the spacing.
        if (m_memberIds[i] == kNoMember)
            continue;
        const Point32 a = place(PointAtOffset(m_offset + 254 * i)), b = place(GetPinPoint(i, false));
        symbols::SafeLine(dc, a.x, a.y, b.x, b.y);
        if (outline)
            continue;
        if (m_busDrag) {
            marker.DrawPin(dc, scale, b.x, b.y, 0, 0, nullptr);
            continue;
        }
        const std::int32_t node = m_nodes[i];
        const bool labelled = d && d->NodeIsLongName(node);
        // Connected pins on node 0 or on a node with a long name are drawn without their name.
        // Other pins, open ones included, show the node name.
        if (m_connected[i] && (node == 0 || labelled)) {
            marker.DrawPin(dc, scale, b.x, b.y, 0, 1, nullptr);
        } else {
            const std::string name = d ? d->GetNodeName(node) : std::string();
            marker.DrawPin(dc, scale, b.x, b.y, 0, m_connected[i] ? 1 : 0, &name);
        }
    }
    if (own)
        dc.selectPen(old);
}

void CDravBreakout::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    FillHighlight(dc, scale, dx, dy, m_rect);
}

std::unique_ptr<CDravDrwgItem> CDravBreakout::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate breakout.");
}

// Exchanges the breakout's data with an undo copy. The drawing's node uses are not adjusted here;
// OnContentsSwapped does that and expects the lists to be swapped already.
void CDravBreakout::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    auto& o = static_cast<CDravBreakout&>(other);
    std::swap(m_bus, o.m_bus);
    std::swap(m_nodes, o.m_nodes);
    std::swap(m_memberIds, o.m_memberIds);
    std::swap(m_connected, o.m_connected);
    std::swap(m_offset, o.m_offset);
    std::swap(m_length, o.m_length);
}

// ---- EDIF ----

char CDravBreakout::GetEdifSide() const
{
    const int c = m_orientation;
    if (c == 4 || c > 8)
        return '*';
    if (m_bus && m_bus->m_dx != 0)
        return (c == 2 || c == 3 || c == 5 || c == 6) ? 'B' : 'A';
    return (c == 0 || c == 3 || c == 6 || c == 7) ? 'B' : 'A';
}

// Complements GetEdifSide: turning the chosen form by this orientation gives the actual lead. On a
// vertical bus with orientation 0 the side is B, whose lead is (-508, 508), and R270 turns that
// into (508, 508), as in LeadVector. The two methods must be changed together.
std::string CDravBreakout::GetEdifOrientation() const
{
    const int c = m_orientation;
    if (c == 4 || c > 8)
        return "*";
    if (m_bus && m_bus->m_dx != 0)
        return (c == 1 || c == 2 || c == 5 || c == 8) ? "MX" : "R0";
    return (c == 2 || c == 3 || c == 5 || c == 6) ? "MYR90" : "R270";
}

// Describes the breakout by the number of bound members, one digit per member telling whether it
// is led out, and the side. Four bound members with the first and third led out on side A give "4
// 1010 A". The digits follow the order of CollectMemberIds.
std::string CDravBreakout::GetEdifCellKey() const
{
    std::vector<std::int32_t> ids;
    std::int32_t M = 0;
    if (m_bus && m_bus->m_data) {
        M = m_bus->m_data->CountBound();
        m_bus->m_data->CollectMemberIds(ids);
    }
    std::string key = std::to_string(M) + " ";
    for (std::int32_t id : ids)
        key += IndexOfMember(id) >= 0 ? "1" : "0";
    key += ' ';
    key += GetEdifSide();
    return key;
}

// Writes ports, their joins to the bus array and the drawn symbol, indented from level L. Ports
// are numbered without gaps, while the member index k is the position among all bound members. If
// the second and fourth of four are led out, N0 joins member 1 and N1 joins member 3.
void CDravBreakout::WriteEdifSymbol(int L, std::ostream& out) const
{
    std::vector<std::int32_t> ids;
    std::int32_t M = 0;
    if (m_bus && m_bus->m_data) {
        M = m_bus->m_data->CountBound();
        m_bus->m_data->CollectMemberIds(ids);
    }
    auto line = [&](int level, const std::string& text) { out << std::string(2 * level, ' ') << text << "\n"; };
    line(L, "(port (array BUS " + std::to_string(M) + "))");
    int i = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (IndexOfMember(ids[k]) < 0)
            continue;
        line(L, "(port N" + std::to_string(i) + " (designator \"" + std::to_string(i) + "\") (direction INOUT))");
        line(L, "(joined (portRef (member BUS " + std::to_string(k) + ")) (portRef N" + std::to_string(i) + "))");
        ++i;
    }
    const char side = GetEdifSide();
    const int count = GetPinCount();
    line(L, "(symbol");
    if (side == 'A')
        line(L + 1, "(boundingBox (rectangle (pt 0 0) (pt " + std::to_string(508 + 254 * count) + " 508)))");
    else
        line(L + 1, "(boundingBox (rectangle (pt -508 0) (pt " + std::to_string(254 * count) + " 508)))");
    // The line along the bus joins the feet of the leads: three ports give a length of 508. A
    // single port has nothing to join.
    if (i > 1) {
        line(L + 1, "(figure PART_LINE");
        line(L + 2, "(path (pointList (pt 0 0) (pt " + std::to_string(254 * i - 254) + " 0)))");
        line(L + 1, ")");
    }
    for (int j = 0; j < i; ++j) {
        const int x = 254 * j;
        // The connecting point lies 508 to the right of the foot on side A and to the left
        // otherwise. Port 2 has its foot at 508, so its end is at 1016 or at 0.
        const int e = side == 'A' ? x + 508 : x - 508;
        line(L + 1, "(portImplementation");
        line(L + 2, "(name N" + std::to_string(j) + ")");
        line(L + 2, "(connectLocation");
        line(L + 3,
             "(figure (figureGroupOverride NODE_NUM (visible (false))) (dot (pt " + std::to_string(e) + " 508)))");
        line(L + 2, ")");
        line(L + 2,
             "(figure WIRE (path (pointList (pt " + std::to_string(x) + " 0) (pt " + std::to_string(e) + " 508))))");
        line(L + 1, ")");
    }
    line(L, ")");
}

} // namespace schematic
