// Storing a page in the drawing's item stream and the clipboard archive of
// a selection (copy and paste).
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/deferred_adoption.h"
#include "schematic/model/labels.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "symbols/versioned_archive.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace schematic {

namespace {
// After reading, references between items must stay inside the page, and
// an item's labels must be labels of that item (a label taken away from its
// owner clears the owner's reference through the label's own link): a
// damaged file may point them anywhere else.
void RepairReferences(CDravPage& page)
{
    std::unordered_set<const CDravDrwgItem*> on;
    for (CDravDrwgItem* i : page.AllItems())
        on.insert(i);
    auto valid = [&](const CDravDrwgItem* p) { return p && on.count(p); };
    // The reference a label clears when it goes (AttachToOwner): by its
    // kind, and for a part's node labels by its slot too (any for -1).
    enum class Ref { Part, Comment, Node };
    auto fixLabel = [&](CDravRelativeLabel*& l, const CDravDrwgItem* owner, Ref ref, int slot = -1) {
        if (!l)
            return;
        const std::int32_t k = l->m_kind;
        const bool clearsThis = ref == Ref::Part      ? k == kLabelPart
                                : ref == Ref::Comment ? k == kLabelComment
                                                      : k >= kLabelPinNode && k <= kLabelContinuation &&
                                                            (slot < 0 || std::max(0, l->m_slot) == slot);
        if (!valid(l) || l->m_owner != owner || !clearsThis)
            l = nullptr;
    };
    for (CDravDrwgItem* i : page.AllItems()) {
        if (auto* part = platform::objectCast<CDravPart>(i)) {
            fixLabel(part->m_partLabel, part, Ref::Part);
            fixLabel(part->m_commentLabel, part, Ref::Comment);
            for (std::size_t pin = 0; pin < part->m_nodeLabels.size(); ++pin)
                fixLabel(part->m_nodeLabels[pin], part, Ref::Node, static_cast<int>(pin));
            part->m_testPoints.remove_if([&](CDravCPTestPt* tp) { return !valid(tp); });
        } else if (auto* tp = platform::objectCast<CDravTestPoint>(i)) {
            fixLabel(tp->m_partLabel, tp, Ref::Part);
            fixLabel(tp->m_commentLabel, tp, Ref::Comment);
        } else if (auto* cp = platform::objectCast<CDravCPTestPt>(i)) {
            fixLabel(cp->m_partLabel, cp, Ref::Part);
            fixLabel(cp->m_commentLabel, cp, Ref::Comment);
            if (cp->m_part && !valid(cp->m_part))
                cp->m_part = nullptr;
        } else if (auto* c = platform::objectCast<CDravContinue>(i)) {
            fixLabel(c->m_nodeLabel, c, Ref::Node);
        } else if (auto* path = platform::objectCast<CDravCktPath>(i)) {
            fixLabel(path->m_nodeLabel, path, Ref::Node);
        } else if (auto* b = platform::objectCast<CDravBreakout>(i)) {
            if (b->m_bus && !valid(b->m_bus))
                b->m_bus = nullptr;
        }
        if (auto* l = platform::objectCast<CDravRelativeLabel>(i))
            if (l->m_owner && !valid(l->m_owner))
                l->m_owner = nullptr;
        if (auto* d = platform::objectCast<CDravDspPointerLabel>(i))
            if (d->m_target && !valid(d->m_target))
                d->m_target = nullptr;
    }
}
} // namespace

void CDravPage::SerializeLayers(platform::Archive& ar)
{
    if (ar.isStoring()) {
        std::vector<const CDravLayer*> chosen;
        for (const auto& l : m_layers) {
            const bool all = m_drawing && m_drawing->m_allLayers;
            const std::string name = m_drawing ? m_drawing->GetLayerName(l->m_number) : std::string();
            if (all || (l->m_kind != CDravLayer::Waveform && name.rfind("WF:", 0) != 0))
                chosen.push_back(l.get());
        }
        ar.writeCount(chosen.size());
        for (const CDravLayer* l : chosen)
            ar.writeObject(l);
        return;
    }
    const std::uint32_t n = ar.readCheckedCount(2);
    std::size_t slot = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        CDravLayer* layer = ar.readObjectAs<CDravLayer>();
        if (!layer)
            continue;
        const std::size_t at = slot++;
        ActiveDrawingScope::AdoptOrDefer(ar, layer, [this, at](std::unique_ptr<platform::Object> owned) {
            auto* raw = static_cast<CDravLayer*>(owned.release());
            raw->m_page = this;
            m_layers.insert(m_layers.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_layers.size())),
                            std::unique_ptr<CDravLayer>(raw));
        });
    }
}

void CDravPage::RepairItemReferences()
{
    CDravLayer* current = m_currentLayer;
    m_currentLayer = nullptr;
    for (const auto& l : m_layers) {
        l->m_page = this;
        if (l.get() == current)
            m_currentLayer = current;
    }
    if (!m_currentLayer && !m_layers.empty())
        m_currentLayer = m_layers.front().get();
    RepairReferences(*this);
}

void CDravPage::serialize(platform::Archive& ar)
{
    const std::int32_t version = symbols::archiveVersion(ar);
    if (ar.isStoring()) {
        std::int32_t valid = 0;
        double zoom = 1.0;
        Point32 scroll{25400, -25400};
        if (CDravView* v = View()) {
            valid = 1;
            zoom = v->GetZoom();
            scroll = v->ViewToDrawing(v->GetScrollPosition());
        }
        ar << static_cast<const platform::Object*>(m_drawing) << static_cast<const platform::Object*>(m_currentLayer);
        ar << m_number << valid << zoom << scroll.x << scroll.y;
        WriteOwnChars(ar, m_chars.get(), version);
        SerializeLayers(ar);
        return;
    }
    const std::uint32_t schema = PageSchema(ar, "page");
    if (schema < 2)
        SerializeLayers(ar);
    m_drawing = ar.readObjectAs<CDravDrawing>();
    CDravLayer* current = ar.readObjectAs<CDravLayer>();
    ar >> m_number >> m_viewStateValid >> m_zoom >> m_scroll.x >> m_scroll.y;
    m_chars = ReadOwnChars(ar, schema, version);
    if (schema >= 2)
        SerializeLayers(ar);
    m_currentLayer = current;
    // With layers or items still to come (see DeferredAdoption) the drawing
    // repairs the page once its stream is read.
    if (!ActiveDrawingScope::AdoptionsPending())
        RepairItemReferences();
}

// ---- the clipboard archive of a selection ----

bool CDravPage::SerializeSelection(symbols::CVersionedArchive& ar, CDravView& view)
{
    if (!m_drawing)
        return false;
    ActiveDrawingScope scope(m_drawing);
    if (ar.isStoring())
        return CopySelection(ar);
    return PasteSelection(ar, view);
}

// ---- copy ----

// The selected items that go on the clipboard (a label goes with its item,
// a test point with its selected part) and, in `records`, how many records
// they make with their labels and test points.
std::vector<CDravDrwgItem*> CDravPage::ItemsToCopy(std::int32_t& records)
{
    std::vector<CDravDrwgItem*> taken;
    records = 0;
    for (CDravDrwgItem* i : IncludedItems()) {
        if (!i->m_selected || platform::objectCast<CDravRelativeLabel>(i))
            continue;
        if (auto* tp = platform::objectCast<CDravCPTestPt>(i); tp && tp->m_part && tp->m_part->m_selected)
            continue;
        taken.push_back(i);
        records += 1 + (i->GetPartLabel() ? 1 : 0) + (i->GetCommentLabel() ? 1 : 0);
        if (auto* c = platform::objectCast<CDravContinue>(i); c && c->m_nodeLabel)
            ++records;
        if (auto* part = platform::objectCast<CDravPart>(i))
            for (CDravCPTestPt* tp : part->TestPoints())
                if (tp->m_selected && IsIncluded(tp->m_layer))
                    records += 1 + (tp->m_partLabel ? 1 : 0) + (tp->m_commentLabel ? 1 : 0);
    }
    return taken;
}

// The clipboard archive: the record count, the browser's part data, then
// every record as the item and its place relative to the first item.
bool CDravPage::CopySelection(symbols::CVersionedArchive& ar)
{
    std::int32_t count = 0;
    const std::vector<CDravDrwgItem*> taken = ItemsToCopy(count);
    if (count < 1) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    CPartBrowserDriver& browser = m_drawing->Browser();
    ar << count;
    browser.SerializeClipboardBegin(&ar);
    ar.mapObject(m_currentLayer);
    const Point32 origin = taken.front()->GetLocation();
    auto put = [&](CDravDrwgItem* item) {
        ar.writeObject(item);
        const Point32 l = item->GetLocation();
        ar << static_cast<std::int32_t>(l.x - origin.x) << static_cast<std::int32_t>(l.y - origin.y);
    };
    for (CDravDrwgItem* i : taken) {
        auto* part = platform::objectCast<CDravPart>(i);
        if (part)
            WritePartWithoutHiddenTestPoints(*part, put);
        else
            put(i);
        if (part)
            for (CDravCPTestPt* tp : part->TestPoints()) {
                if (!tp->m_selected || !IsIncluded(tp->m_layer))
                    continue;
                put(tp);
                if (tp->m_partLabel)
                    put(tp->m_partLabel);
                if (tp->m_commentLabel)
                    put(tp->m_commentLabel);
            }
        if (CDravRelativeLabel* l = i->GetPartLabel())
            put(l);
        if (CDravRelativeLabel* l = i->GetCommentLabel())
            put(l);
        if (auto* c = platform::objectCast<CDravContinue>(i); c && c->m_nodeLabel)
            put(c->m_nodeLabel);
    }
    browser.SerializeClipboardEnd(&ar);
    return true;
}

// A part's selected test points on layers left out of the configuration do
// not go with it: they are detached while the part is written.
void CDravPage::WritePartWithoutHiddenTestPoints(CDravPart& part, const std::function<void(CDravDrwgItem*)>& put)
{
    std::vector<CDravCPTestPt*> away;
    for (CDravCPTestPt* tp : part.TestPoints())
        if (tp->m_selected && !IsIncluded(tp->m_layer))
            away.push_back(tp);
    for (CDravCPTestPt* tp : away)
        part.DetachTestPoint(tp);
    put(&part);
    for (CDravCPTestPt* tp : away)
        part.AttachTestPoint(tp);
}

// ---- paste ----

// What one paste carries from item to item.
struct PasteSession {
    CDravView& view;
    double zoom;
    Point32 at; // the paste point on the drawing
    // A pasted continuation's stored node and the node it has here.
    std::map<std::int32_t, std::int32_t> nodeTranslation;
    std::vector<CDravDrwgItem*> probedParts; // parts of key 'Y': their probe labels follow
    std::vector<CDravDrwgItem*> coreParts;   // parts of key 'K': their core inductor references follow
    Point32 lastAnchor{};
    bool anyPins = false;
    int added = 0;
};

bool CDravPage::PasteSelection(symbols::CVersionedArchive& ar, CDravView& view)
{
    m_drawing->SetSelectionOnAllPages(false);
    std::int32_t count = 0;
    ar >> count;
    if (count < 1)
        return false;
    if (static_cast<std::uint64_t>(count) * 10 > ar.remainingBytes() + 10)
        return false;
    CPartBrowserDriver& browser = m_drawing->Browser();
    browser.SerializeClipboardBegin(&ar);
    ar.mapObject(m_currentLayer);
    PasteSession session{view, view.GetZoom(), view.ViewToDrawing(view.GetPastePoint()), {}, {}, {}, {}, false, 0};
    bool ok = true;
    try {
        for (std::int32_t r = 0; r < count; ++r) {
            std::unique_ptr<CDravDrwgItem> item = ar.readOwnedObject<CDravDrwgItem>();
            std::int32_t ox = 0, oy = 0;
            ar >> ox >> oy;
            if (item)
                PasteItem(session, std::move(item),
                          {static_cast<std::int32_t>(ox * session.zoom), static_cast<std::int32_t>(oy * session.zoom)});
        }
    } catch (const platform::ArchiveError&) {
        ok = false;
    } catch (const platform::FileError&) {
        ok = false;
    } catch (const platform::DispatchError&) {
        ok = false;
    }
    // What was pasted before a failure is taken back as a whole: a failed
    // paste leaves the page as it was.
    if (!ok) {
        m_edited.RemoveAll();
        m_neighbours.RemoveAll();
        m_busTally.clear();
        if (session.added > 0)
            Undo(nullptr);
        m_redo.reset();
        return false;
    }
    FinishPaste(session);
    browser.SerializeClipboardEnd(&ar);
    return true;
}

void CDravPage::PasteItem(PasteSession& session, std::unique_ptr<CDravDrwgItem> item, Point32 offset)
{
    CDravDrwgItem* raw = item.get();
    const Point32 here{session.at.x + offset.x, session.at.y + offset.y};
    if (auto* b = platform::objectCast<CDravBreakout>(raw)) {
        if (!PlacePastedBreakout(*b, here)) {
            platform::messages().beep(platform::mb::IconWarning);
            return;
        }
    } else if (auto* c = platform::objectCast<CDravContinue>(raw); c && c->m_prevNode >= 0) {
        const std::int32_t fresh = PastedContinuationNode(*c, session.nodeTranslation);
        raw->m_layer = m_currentLayer;
        c->SetPinNode(this, 0, fresh, true);
        c->m_prevNode = -1;
        c->m_nodeName.clear();
    }
    CDravLayer* target = PasteTargetLayer(*raw, session.view);
    raw->m_layer = target;
    if (target == m_currentLayer && !platform::objectCast<CDravLabel>(raw))
        raw->AddToNetlist(-1);
    if (!platform::objectCast<CDravRelativeLabel>(raw)) {
        raw->m_x = here.x;
        raw->m_y = here.y;
    }
    if (raw->m_partId >= 0) {
        const std::int32_t key = m_drawing->Browser().GetPartKey(raw->m_partId);
        if (key == 'Y')
            session.probedParts.push_back(raw);
        else if (key == 'K')
            session.coreParts.push_back(raw);
    }
    CDravSymbol* symbol = raw->m_symbol;
    if (!AddItemWithUndo(std::move(item), session.added == 0 ? 0 : 1, target))
        return;
    ++session.added;
    m_drawing->AddSymbolUse(symbol, 1);
    raw->SetSelect(true);
    raw->m_rect = raw->CalcBoundingRect();
    session.view.InvalidateItemInAllPanes(*raw);
    CollectPinsForUpdate(raw);
    if (raw->GetPinCount() > 0) {
        const Point32 a = raw->GetAnchorOffset();
        session.lastAnchor = {static_cast<std::int32_t>(a.x * session.zoom) + offset.x,
                              static_cast<std::int32_t>(a.y * session.zoom) + offset.y};
        session.anyPins = true;
        WarnOverlappingPart(raw);
    }
}

// A breakout lands on the bus at its place, which must have the shape of
// the bus it came from; false when there is none.
bool CDravPage::PlacePastedBreakout(CDravBreakout& breakout, Point32 at)
{
    auto* found = m_currentLayer
                      ? platform::objectCast<CDravBus>(m_currentLayer->HitTestItem(at.x, at.y, &CDravBus::kClass))
                      : nullptr;
    if (!found || !breakout.m_bus ||
        (found != breakout.m_bus && !CBusData::SameShape(found->m_data, breakout.m_bus->m_ownTree.get())))
        return false;
    if (found != breakout.m_bus) {
        breakout.m_bus = found;
        breakout.SetOffsetFromPoint(at.x, at.y);
    }
    return true;
}

// The node a pasted continuation takes: its own when that still is the
// continuation's node of that name here, a new one when its number is in
// use; the name is kept, with X appended while another node holds it.
std::int32_t CDravPage::PastedContinuationNode(const CDravContinue& c,
                                               std::map<std::int32_t, std::int32_t>& translation)
{
    const std::int32_t g = c.m_prevNode;
    if (auto it = translation.find(g); it != translation.end())
        return it->second;
    std::int32_t fresh;
    NodeTable& nodes = m_drawing->Nodes();
    if (nodes.Valid(g) && m_drawing->NodeHasContinuation(g, true) && nodes[g].name == c.m_nodeName)
        fresh = g;
    else if ((nodes.Valid(g) && nodes[g].useCount > 0) || g >= NodeTable::kMostNodes)
        fresh = m_drawing->NewNode();
    else {
        m_drawing->EnsureNode(g);
        fresh = g;
    }
    translation[g] = fresh;
    const std::string& name = c.m_nodeName;
    if (!name.empty() && name != std::to_string(g)) {
        std::string use = name;
        std::int32_t holder = m_drawing->FindNodeByName(use);
        while (holder >= 0 && holder != fresh) {
            use += "X";
            holder = m_drawing->FindNodeByName(use);
        }
        m_drawing->RenameNode(fresh, use);
    }
    return fresh;
}

// Operating point labels go on the view's reserved "OP:" layer, embedded
// objects on its "WF:" layer, everything else on the current layer.
CDravLayer* CDravPage::PasteTargetLayer(const CDravDrwgItem& item, CDravView& view)
{
    if (platform::objectCast<COPLabel>(&item) || platform::objectCast<CRelOPLabel>(&item)) {
        if (CDravLayer* l = view.GetReservedLayer("OP:", true)) {
            l->m_kind = CDravLayer::OperatingPoint;
            return l;
        }
    } else if (platform::objectCast<CDravOLEItem>(&item)) {
        if (CDravLayer* l = view.GetReservedLayer("WF:", true)) {
            l->m_kind = CDravLayer::Waveform;
            return l;
        }
    }
    return m_currentLayer;
}

void CDravPage::FinishPaste(PasteSession& session)
{
    CDravView& view = session.view;
    CPartBrowserDriver& browser = m_drawing->Browser();
    RepairReferences(*this);
    AdjustNodeNumbers(true);
    if (session.anyPins) {
        Point32 pp = view.GetPastePoint();
        pp.x += session.lastAnchor.x;
        pp.y += session.lastAnchor.y;
        view.SetPastePoint(view.SnapPointForTool(pp));
    }
    RecalcAllItems(1);
    for (CDravDrwgItem* i : session.probedParts)
        UpdateProbeLabel(i, m_drawing->GetPartString(i->m_partId));
    ConnectItems(nullptr);
    for (CDravDrwgItem* i : session.coreParts) {
        browser.UpdateCoreInductorRef(i->m_partId);
        int position = m_group;
        i->RefreshLabels(&view, position);
    }
    if (!session.coreParts.empty())
        browser.ClearOldRefDes();
}

} // namespace schematic
