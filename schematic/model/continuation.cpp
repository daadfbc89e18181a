/*
 * Implements two items with a single connection point: a continuation, which ties its point to a
 * named node, and a test point, which hangs on a part. A continuation takes a new node through
 * SetPinNodeWithUndo, SetPinNode or NameNode, and these move the drawing's continuation use count
 * from the old node to the new one; OnRemove and OnRestore take the item's share out and put it
 * back. The node label is created by EnsureNodeLabel once m_node is valid. A test point keeps its
 * link in step with the part through AttachTestPoint and DetachTestPoint, and reports removal and
 * restoring to the browser. Both serialize methods have a transfer layout and a file layout, each
 * read in exactly the order it is written.
 */
#include "schematic/model/continuation.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "symbols/versioned_archive.h"

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravContinue, CDravUniPin, 0 | platform::kVersionableSchema)
KORVALEN_IMPLEMENT_SERIAL(CDravCPTestPt, CDravUniPin, 0 | platform::kVersionableSchema)

// ---- continuation ----

CDravContinue::CDravContinue(const CDravContinue& other)
    : CDravUniPin(other), m_node(other.m_node), m_prevNode(-1), m_nodeName(other.m_nodeName),
      m_connected(other.m_connected), m_nodeLabel(other.m_nodeLabel)
{
}

// The base part comes first and leaves out the symbol in a transfer, so the transfer branch here
// stores the symbol itself. The file branch needs only the node, the label and, from version 4,
// the connected flag.
void CDravContinue::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    const bool transfer = IsTransfer(ar);
    const std::int32_t version = FileVersion(ar);
    if (transfer) {
        // The drawing resolves symbol names and node names, so a transfer cannot go on without
        // one. While loading it may come from the active load scope, as the item may have no layer
        // yet.
        CDravDrawing* d = ResolvingDrawing();
        if (!d)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "continuation without a drawing");
        if (ar.isStoring()) {
            const std::string name = d->GetSymbolName(m_symbol);
            ar << name;
            d->WriteSymbolRef(ar, name, m_symbol);
            ar << m_node << d->GetNodeName(m_node);
            ar << static_cast<const platform::Object*>(m_nodeLabel);
        } else {
            std::string name;
            ar >> name;
            m_symbol = d->ReadSymbolRef(ar, name);
            if (!m_symbol)
                throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                             "the symbol of a pasted continuation is missing");
            // Node numbers belong to the drawing they were copied from. The stored number is
            // therefore parked in m_prevNode with its name in m_nodeName, and the pasted item
            // starts without a node.
            m_node = -1;
            ar >> m_prevNode >> m_nodeName;
            CheckStoredNode(m_prevNode);
            m_nodeLabel = ar.readObjectAs<CDravRelativeLabel>();
        }
        return;
    }
    if (ar.isStoring()) {
        // Numbers below -1 are internal states that do not go into a file: an item with m_node -5
        // is written as -1 with a null label, so it loads as unconnected.
        const bool keep = m_node >= -1;
        ar << (keep ? m_node : std::int32_t(-1));
        ar << static_cast<const platform::Object*>(keep ? m_nodeLabel : nullptr);
        if (version >= 4)
            ar << m_connected;
        return;
    }
    ar >> m_node;
    // The label is read before the node is judged, because its object is in the stream either way
    // and skipping it would shift every later read.
    CDravRelativeLabel* label = ar.readObjectAs<CDravRelativeLabel>();
    if (CheckStoredNode(m_node) < -1) {
        m_node = -1;
        label = nullptr;
    }
    m_nodeLabel = label;
    // Files before version 4 hold no connected flag, so items from them start as unconnected even
    // when they have a node.
    m_connected = 0;
    if (version >= 4)
        ar >> m_connected;
}

// With connectedOnly set, an unconnected continuation answers -1 although m_node may still
// remember a node. Without it the raw m_node comes back, which can itself be negative.
std::int32_t CDravContinue::GetPinNode(int, bool connectedOnly) const
{
    return connectedOnly && !m_connected ? -1 : m_node;
}

int CDravContinue::InvertNodeNumbers()
{
    m_node = InvertNode(m_node);
    return 1;
}

// Does nothing when there is no page, a label already exists or the node is negative, so callers
// may call it repeatedly. The cont value is passed on to the page's undo call.
void CDravContinue::EnsureNodeLabel(int cont)
{
    CDravPage* page = GetPage();
    if (!page || m_nodeLabel || m_node < 0)
        return;
    auto label = std::make_unique<CDravRelativeLabel>(m_layer, kLabelContinuation, this);
    // The page takes ownership of the label below, so the plain pointer is taken first and kept in
    // m_nodeLabel.
    CDravRelativeLabel* raw = label.get();
    // If the label refuses the node, the unique_ptr destroys it here and m_nodeLabel stays null.
    if (!raw->SetNode(m_node, 0))
        return;
    m_nodeLabel = raw;
    page->AddItemWithUndo(std::move(label), cont, m_layer);
    page->InvalidateItemInViews(raw);
}

// A negative node releases the pin, the present node just marks it connected, and any other node
// goes through naming, label update, undo records and use counts. Returns false for a pin other
// than 0 or a node refused because of ground.
bool CDravContinue::SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t a)
{
    m_changed = 1;
    if (pin != 0)
        return false;
    CDravDrawing* d = GetDrawing();
    const std::int32_t b = m_node;
    if (a < 0) {
        // Only a pin already at kReleasedNode loses its number and label here. In the other case
        // m_node and the label stay, so the continuation remembers its node while m_connected is
        // 0.
        if (b == kReleasedNode) {
            page.RecordPinReleaseUndo(this, 0, -1, kReleasedNode, 1);
            m_node = -1;
            if (m_nodeLabel) {
                CDravRelativeLabel* label = m_nodeLabel;
                page.InvalidateItemInViews(label);
                page.RemoveItemWithUndo(label, 1);
                m_nodeLabel = nullptr;
            }
        } else {
            page.RecordPinReleaseUndo(this, 0, -1, b, 1);
        }
        m_connected = 0;
        m_prevNode = -1;
        // Maps numbers below -3 back to positive ones: -4 becomes 1 and -5 becomes 2. The values
        // -1 to -3 are left alone.
        if (m_node < -3)
            m_node = -m_node - 3;
        return true;
    }
    // The node stays the same, so its use count must not change; only the connected flag and a
    // possibly absent label are brought up to date.
    if (a == b) {
        m_connected = 1;
        if (!m_nodeLabel)
            EnsureNodeLabel(1);
        return true;
    }
    // Where CheckGroundPinConnection reports a ground connection, node 0 is the only non-negative
    // number accepted.
    if (page.CheckGroundPinConnection(this, 0) && a != 0)
        return false;
    // The number being given up is kept in m_prevNode, so the label branch can still tell on the
    // next call that the item had a node before.
    if (a == kReleasedNode)
        m_prevNode = b;
    // Starts as the requested node and differs from it only if the dialog below picks another one.
    // That difference decides at the end whether the point must be connected again.
    std::int32_t e = a;
    if (!m_nodeLabel) {
        // A continuation without label or node that meets a node other than 0 asks for a name. The
        // dialog works on copies in node and name; an empty name or an invalid node leaves the
        // requested node in force.
        if (b == -1 && a != 0 && !page.CheckGroundPinConnection(this, 0) && d) {
            int node = a;
            std::string name = d->GetNodeName(a);
            d->App().Dialogs().ContinuationName(*d, 183, node, name, false, false);
            if (!name.empty() && d->Nodes().Valid(node)) {
                page.RenameNodeWithUndo(node, name, 1, true);
                e = node;
            }
        }
    } else if (a != b && (b >= 0 || m_prevNode >= 0) && d) {
        std::string oldName;
        // For a released pin the old name is taken from the label's text, as m_node no longer
        // holds a node that could be looked up.
        if (b == kReleasedNode) {
            oldName = m_nodeLabel->GetShownText();
            m_prevNode = -1;
        } else {
            oldName = d->GetNodeName(b);
        }
        const std::string newName = d->GetNodeName(a);
        // Names are compared and not numbers, so moving to another node with the same name gives
        // no warning.
        if (oldName != newName && a >= 0) {
            platform::messages().beep(platform::mb::IconWarning);
            platform::messages().show("Warning: The node associated with a continuation symbol\r\nis changing from '" +
                                          oldName + "' to '" + newName + "'!",
                                      "", platform::mb::IconWarning);
            if (CDravView* v = page.View())
                v->InvalidateAll();
        }
        if (a >= 0)
            page.SetNodeLabelWithUndo(m_nodeLabel, a, 0);
        e = a;
    }
    // m_node is set before the undo calls, which get both the new and the old number. The counts
    // then move in pairs: going from node 5 to node 7 takes one use from 5 and adds one to 7.
    if (e != b) {
        m_node = e;
        if (b >= 0 && !m_connected)
            page.RecordPinReleaseUndo(this, 0, e, -1, 1);
        page.ChangePinNodeWithUndo(this, 0, e, b, 1);
        if (d && b >= 0)
            d->AddContinuationUse(b, -1);
        if (d && e >= 0) {
            d->AddContinuationUse(e, 1);
            m_connected = 1;
        }
    }
    // This has to wait until m_node holds the new node, because EnsureNodeLabel reads it and gives
    // up on a negative value.
    if (!m_nodeLabel && m_node >= 0)
        EnsureNodeLabel(1);
    if (e != kReleasedNode)
        page.InvalidateItemInViews(this);
    // The dialog chose another node than the one found at this point, so the pins meeting there
    // must be brought onto it. The caller gets the result of that step.
    if (e != a)
        return page.ConnectPinAtPoint(this, 0);
    return true;
}

// Changes the node without undo records, labels or redrawing. The use counts are still kept, so
// this must not be combined with a separate count change by the caller.
bool CDravContinue::SetPinNode(CDravPage*, int pin, std::int32_t a, bool)
{
    if (pin != 0)
        return false;
    // Only the flag is cleared: m_node and its use count stay, and GetPinNode with connectedOnly
    // then answers -1.
    if (a == -1) {
        m_connected = 0;
        return true;
    }
    CDravDrawing* d = GetDrawing();
    if (a != m_node) {
        const std::int32_t old = m_node;
        m_node = a;
        if (d) {
            // The new number is the first argument and the old one the second. Going from 5 to 7
            // calls ReplaceNodeRef(7, 5), then lowers the count of 5 and raises that of 7.
            d->ReplaceNodeRef(a, old);
            if (old >= 0)
                d->AddContinuationUse(old, -1);
        }
        // A negative number takes no use count and leaves m_connected as it was.
        if (a < 0)
            return true;
        if (d)
            d->AddContinuationUse(a, 1);
    }
    m_connected = 1;
    return true;
}

// Returns 1 when the node or name was taken over, or when there is nothing at the point to name
// yet. Returns 0 without a page or drawing, when the dialog is not confirmed, or when the
// confirmed values equal the present ones.
int CDravContinue::NameNode(bool placing)
{
    CDravPage* page = GetPage();
    CDravDrawing* d = GetDrawing();
    if (!page || !d)
        return 0;
    std::int32_t found = m_node;
    if (m_node < 0) {
        bool any = false;
        // An item without a node takes over the node of the first other pin at its point; further
        // pins are not looked at.
        for (const PinHit& h : page->PinsAtPoint(m_x, m_y, nullptr))
            if (h.item != this) {
                found = h.node;
                any = true;
                break;
            }
        if (!any)
            return 1;
    }
    const bool ground = page->CheckGroundPinConnection(this, 0);
    const bool breakout = page->CheckBreakoutPinConnection(this, 0);
    const bool continuation =
        page->GetContinuationNodeAtPin(this, 0) != -1 && page->FindGroundOrContinuationAtPin(this, 0) != this;
    int answer = 1;
    // No dialog appears on a ground connection, nor while placing onto a breakout or another
    // continuation; the item takes the node found there. A negative one is stored but gets no
    // reference or use count.
    if (ground || (placing && (breakout || continuation))) {
        m_node = found;
        if (found >= 0) {
            d->ReplaceNodeRef(found, -1);
            d->AddContinuationUse(found, 1);
        }
    } else {
        // A new node is made only when the neighbouring pin has none either, so the dialog starts
        // from a real node number.
        std::int32_t node = found < 0 ? d->NewNode() : found;
        std::string name = d->GetNodeName(node);
        const int dlg = m_node != 0 ? 183 : 193;
        if (d->App().Dialogs().ContinuationName(*d, dlg, node, name, false, !placing) != 1) {
            answer = 0;
        } else {
            const std::int32_t c = node, before = m_node;
            if (c == before && d->Nodes().Valid(before) && name == d->GetNodeName(before)) {
                answer = 0;
            } else {
                // Tells the later undo calls whether a record has been made already: the first
                // passes 0 and those after it pass 1.
                bool recorded = false;
                if (c != before && d->Nodes().Valid(c)) {
                    m_node = c;
                    // While placing, only the node reference is added. An item already on the page
                    // records the change for undo instead.
                    if (placing) {
                        d->ReplaceNodeRef(c, -1);
                    } else {
                        if (before >= 0 && !m_connected) {
                            page->RecordPinReleaseUndo(this, 0, c, -1, 0);
                            recorded = true;
                        }
                        page->ChangePinNodeWithUndo(this, 0, c, before, recorded ? 1 : 0);
                        recorded = true;
                    }
                    if (before >= 0)
                        d->AddContinuationUse(before, -1);
                    if (c >= 0)
                        d->AddContinuationUse(c, 1);
                }
                // Runs after m_node has taken the chosen node, so the name goes to the new node
                // and not to the one just left.
                if (m_node >= 0 && name != d->GetNodeName(m_node))
                    page->RenameNodeWithUndo(m_node, name, recorded ? 1 : 0, true);
                page->InvalidateItemsOnNode(m_node);
            }
        }
    }
    // Also reached after a cancelled dialog, so an item that has a node but no label still gets
    // one.
    if (m_node >= 0 && !m_nodeLabel)
        EnsureNodeLabel(0);
    return answer;
}

// Ground connections are refused with a message, and an unconnected continuation is left alone
// because m_connected is tested before the dialog is opened.
void CDravContinue::RenameNode(CDravView&)
{
    CDravPage* page = GetPage();
    if (!page)
        return;
    if (page->CheckGroundPinConnection(this, 0)) {
        platform::messages().show("It is not possible to rename the ground node.", "Dravmont", platform::mb::Ok);
        return;
    }
    const std::int32_t old = m_node;
    if (m_connected && NameNode(false) == 1) {
        // Other pins at the point are released first only if the number grew: from 4 to 9 they
        // are, from 4 to 2 they are not. This must come before ConnectPinAtPoint, which then joins
        // the point again.
        if (m_node > old)
            for (const PinHit& h : page->PinsAtPoint(m_x, m_y, nullptr))
                if (h.item != this)
                    h.item->SetPinNodeWithUndo(*page, h.pin, kReleasedNode);
        page->ConnectPinAtPoint(this, 0);
        page->InvalidateItemInViews(this);
        page->RecalcAllItems(1);
    }
}

void CDravContinue::OnDoubleClick(CDravView& view, std::int32_t, std::int32_t)
{
    if (m_nodeLabel) {
        m_nodeLabel->SetSelect(true);
        view.InvalidateItemInAllPanes(*m_nodeLabel);
    }
    RenameNode(view);
}

// Follows the connection from this continuation to the others on the page with the same node, and
// from there through the pins that meet at their points.
bool CDravContinue::ConnectsTo(CDravPage& page, int, CDravDrwgItem* target, int targetPin, bool restart)
{
    // The page's visited set ends loops. Only the outermost call may pass restart, since clearing
    // the set deeper down would let two continuations call each other without end.
    if (!page.Visited().Enter(this, restart))
        return false;
    for (CDravDrwgItem* i : page.IncludedItems(&CDravContinue::kClass)) {
        auto* c = static_cast<CDravContinue*>(i);
        if (c == this)
            continue;
        if (c == target)
            return true;
        // A negative node never matches, so continuations without a node are not treated as joined
        // to each other.
        if (c->m_node != m_node || m_node < 0)
            continue;
        if (!page.Visited().Enter(c, false))
            continue;
        for (const PinHit& h : page.PinsAtPoint(c->m_x, c->m_y, nullptr)) {
            if (h.item == c)
                continue;
            if (h.item == target || h.item->ConnectsTo(page, h.pin, target, targetPin, false))
                return true;
        }
    }
    return false;
}

void CDravContinue::UpdateNodeLabels()
{
    CDravPage* page = GetPage();
    CDravDrawing* d = GetDrawing();
    if (!page || !d || !m_nodeLabel || m_node < 0)
        return;
    // The label is invalidated before and after the change, because the old and the new text may
    // cover different areas. The pointer is tested again after the update.
    if (m_nodeLabel->GetShownText() != d->GetNodeName(m_node)) {
        page->InvalidateItemInViews(m_nodeLabel);
        page->SetNodeLabelWithUndo(m_nodeLabel, m_node, 0);
        if (m_nodeLabel)
            page->InvalidateItemInViews(m_nodeLabel);
    }
}

void CDravContinue::Rotate()
{
    CDravDrwgItem::Rotate();
    if (m_nodeLabel) {
        // A label placed by hand would no longer fit the turned symbol, so the flag is dropped and
        // the page finds a new place.
        m_nodeLabel->m_userPlaced = 0;
        if (CDravPage* page = GetPage())
            page->RelocateLabelWithUndo(m_nodeLabel, 1);
    }
}

void CDravContinue::Mirror()
{
    CDravDrwgItem::Mirror();
    if (m_nodeLabel)
        if (CDravPage* page = GetPage()) {
            // Reflects the label's box and not just its origin: with x 100 and width 300 it covers
            // 100 to 400, and the new x of -400 makes it cover -400 to -100.
            const Rect32 r = m_nodeLabel->CalcBoundingRect();
            page->MoveItemWithUndo(m_nodeLabel, -m_nodeLabel->m_x - std::abs(r.right - r.left), m_nodeLabel->m_y);
        }
}

// The node number is kept while the item is off the page, so OnRestore can add back the same use
// that is taken away here.
void CDravContinue::OnRemove(CDravLayer* layer)
{
    CDravDrwgItem::OnRemove(layer);
    if (CDravDrawing* d = GetDrawing(); d && m_node >= 0)
        d->AddContinuationUse(m_node, -1);
}

void CDravContinue::OnRestore(CDravLayer* layer)
{
    CDravDrwgItem::OnRestore(layer);
    if (CDravDrawing* d = GetDrawing(); d && m_node >= 0)
        d->AddContinuationUse(m_node, 1);
}

void CDravContinue::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed)
{
    CDravDrawing* d = GetDrawing();
    // An unconnected item draws as -1. With node numbers switched off, every node from 0 up is
    // passed as 0, so connected and open pins still differ but no number is given away.
    std::int32_t shown;
    if (!d || d->Characteristics().on(ItemChars::showNodeNumbers))
        shown = m_connected ? m_node : -1;
    else
        shown = m_node >= 0 ? 0 : m_node;
    DrawSymbolItem(*this, dc, scale, dx, dy, greyed, {shown});
}

void CDravContinue::Invalidate(CDravView* view, DeviceContext*)
{
    if (!view)
        return;
    view->InvalidateItemInAllPanes(*this);
    if (m_nodeLabel)
        view->InvalidateItemInAllPanes(*m_nodeLabel);
}

std::unique_ptr<CDravDrwgItem> CDravContinue::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate continuation.");
}

void CDravContinue::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    // The cast is unchecked, so the other item must be a CDravContinue as well.
    auto& o = static_cast<CDravContinue&>(other);
    std::swap(m_node, o.m_node);
    std::swap(m_nodeLabel, o.m_nodeLabel);
}

Point32 CDravContinue::RouteWireEnd(Point32 s, Point32 e, Point32 p, std::int32_t node, std::int32_t t, Rect32* block)
{
    // A wire on the continuation's own node is meant to reach it, so its end is not pulled back.
    if (node == m_node)
        return e;
    return CDravDrwgItem::RouteWireEnd(s, e, p, node, t, block);
}

// ---- pin test point ----

void CDravCPTestPt::ConstructOnLayer(CDravLayer* layer, CDravSymbol* symbol, std::int32_t partId,
                                     std::int32_t requestedKind, CDravPart* part, std::int32_t pin)
{
    CDravDrwgItem::ConstructOnLayer(layer, symbol, partId);
    // Maps the requested kind to the stored one: 3 gives 2, 4 gives 1, 6 gives 3, and anything
    // else gives 0.
    m_kind = requestedKind == 3 ? 2 : requestedKind == 4 ? 1 : requestedKind == 6 ? 3 : 0;
    m_part = part;
    m_pin = pin;
    // The part may refuse the test point. Both links are then cleared, so the item never points at
    // a part that does not know it.
    if (part && !part->AttachTestPoint(this)) {
        m_part = nullptr;
        m_pin = -1;
    }
}

std::string CDravCPTestPt::Suffix() const
{
    switch (m_kind) {
    case 1: return "p";
    case 2: return "i";
    case 3: return "x";
    default: return "";
    }
}

void CDravCPTestPt::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    const bool transfer = IsTransfer(ar);
    const std::int32_t version = FileVersion(ar);
    // The browser's clipboard call needs the versioned archive type, so a transfer through any
    // other archive is rejected before data is read or written.
    auto* varchive = dynamic_cast<symbols::CVersionedArchive*>(&ar);
    CDravDrawing* d = ResolvingDrawing();
    if (transfer && (!d || !varchive))
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "test point without a drawing");
    if (ar.isStoring()) {
        if (transfer) {
            // A copy of the id is handed over by address, which leaves the item's own m_partId
            // unchanged by storing.
            std::int32_t id = m_partId;
            d->Browser().SerializeClipboardPart(varchive, &id);
            d->WriteSymbolRef(ar, d->Browser().GetPartSymbol(m_partId), m_symbol);
        }
        ar << m_kind << static_cast<const platform::Object*>(m_partLabel)
           << static_cast<const platform::Object*>(m_commentLabel);
        // The part is stored only if it is selected and so copied too. Otherwise a null part and
        // pin -1 keep the layout the same and the pasted test point comes up unattached.
        if (transfer && !(m_part && m_part->m_selected)) {
            ar << static_cast<const platform::Object*>(nullptr) << std::int32_t(-1);
            return;
        }
        ar << static_cast<const platform::Object*>(m_part);
        if (transfer || version >= 13)
            ar << m_pin;
        return;
    }
    if (transfer) {
        std::int32_t id = m_partId;
        d->Browser().SerializeClipboardPart(varchive, &id);
        // The browser may hand back another id for the pasted part. It must be in m_partId before
        // the symbol is looked up on the next line.
        m_partId = id;
        m_symbol = d->ReadSymbolRef(ar, d->Browser().GetPartSymbol(m_partId));
        if (!m_symbol)
            throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                         "the symbol of a pasted test point is missing");
    }
    ar >> m_kind;
    m_partLabel = ar.readObjectAs<CDravRelativeLabel>();
    m_commentLabel = ar.readObjectAs<CDravRelativeLabel>();
    m_part = ar.readObjectAs<CDravPart>();
    // File versions below 13 hold no pin, so -1 stays in place for them.
    m_pin = -1;
    if (transfer || version >= 13)
        ar >> m_pin;
}

void CDravCPTestPt::Rotate()
{
    CDravDrwgItem::Rotate();
    RelocateLabelsAfterRotate();
}

void CDravCPTestPt::Mirror()
{
    CDravDrwgItem::Mirror();
    MoveLabelsAfterMirror();
}

void CDravCPTestPt::OnDoubleClick(CDravView& view, std::int32_t, std::int32_t)
{
    StepProperties(view, true);
}

int CDravCPTestPt::EditProperties(CDravView& view, std::int32_t, std::int32_t)
{
    return RunPropertySheet(view, true);
}

bool CDravCPTestPt::AddToNetlist(std::int32_t configuration)
{
    CDravDrawing* d = GetDrawing();
    if (!d)
        return false;
    // GetDrawing succeeded, so m_layer is set and can supply the current configuration for the -1
    // that callers pass as a default.
    if (configuration == -1)
        configuration = m_layer->GetCurrentConfigNumber();
    // A kind 3 test point has its part entered first, before its own entry refers to that part's
    // id.
    if (m_kind == 3 && m_part)
        m_part->AddToNetlist(configuration);
    // The browser takes the probed part's id in place of node names.
    std::vector<std::string> names{std::to_string(m_part ? m_part->m_partId : -1)};
    return d->Browser().MAkeDravmont(m_partId, &names, configuration);
}

void CDravCPTestPt::RefreshLabels(CDravView* view, int& position)
{
    RefreshBrowserLabels(*this, view, position, true, true);
}

// Finds the part again by position: the old link is dropped first, then the part hit at the item's
// location is attached. Returns 0, as the item has no node number to invert.
int CDravCPTestPt::InvertNodeNumbers()
{
    if (m_part) {
        m_part->DetachTestPoint(this);
        m_part = nullptr;
    }
    if (CDravPage* page = GetPage())
        if (auto* part = platform::objectCast<CDravPart>(page->HitTestItem(m_x, m_y, &CDravPart::kClass))) {
            m_part = part;
            if (!part->AttachTestPoint(this)) {
                m_part = nullptr;
                m_pin = -1;
            }
        }
    return 0;
}

bool CDravCPTestPt::SetSelect(bool select)
{
    m_selected = select ? 1 : 0;
    return true;
}

void CDravCPTestPt::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed)
{
    DrawSymbolItem(*this, dc, scale, dx, dy, greyed, {m_part ? 0 : -1});
}

void CDravCPTestPt::OnRemove(CDravLayer* layer)
{
    CDravDrwgItem::OnRemove(layer);
    // m_part is left set after detaching, so OnRestore knows which part to attach to again.
    if (m_part) {
        m_part->DetachTestPoint(this);
        if (CDravDrawing* d = GetDrawing())
            d->Browser().OkToAtachTestpoint(-1, Suffix(), m_partId, -1);
    }
}

void CDravCPTestPt::OnRestore(CDravLayer* layer)
{
    CDravDrwgItem::OnRestore(layer);
    if (m_part) {
        m_part->AttachTestPoint(this);
        // The pin is worked out again from the item's position, and the browser gets that result
        // and not the stored m_pin.
        if (CDravDrawing* d = GetDrawing())
            d->Browser().OkToAtachTestpoint(m_part->m_partId, Suffix(), m_partId, m_part->PinAtPoint(m_x, m_y));
    }
}

void CDravCPTestPt::Invalidate(CDravView* view, DeviceContext*)
{
    InvalidateWithLabels(view);
}

std::unique_ptr<CDravDrwgItem> CDravCPTestPt::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate test point.");
}

void CDravCPTestPt::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    auto& o = static_cast<CDravCPTestPt&>(other);
    std::swap(m_partLabel, o.m_partLabel);
    std::swap(m_commentLabel, o.m_commentLabel);
    std::swap(m_part, o.m_part);
    std::swap(m_kind, o.m_kind);
}

} // namespace schematic
