/*
 * Implements parts placed on a page, which draw a symbol and tie each of its pins to a node of the
 * drawing, and the subdrawing instances built on them. Three arrays run parallel by pin number:
 * the node, the label item showing its name and a flag that hides the label. They are sized at
 * construction, on a symbol change and on loading. Pin positions go through the part's orientation
 * and origin, and hit tests undo both before asking the symbol. After nodes change,
 * UpdateNodeLabels brings the label items in line with them.
 */
#include "schematic/model/part.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "symbols/gdi_utils.h"
#include "symbols/versioned_archive.h"

#include <algorithm>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravPart, CDravDrwgItem, 1 | platform::kVersionableSchema)
KORVALEN_IMPLEMENT_SERIAL(CDravSubdrawing, CDravPart, 1 | platform::kVersionableSchema)

namespace {
// A drawing's table of node names seen by the symbol's pin drawing.
class DrawingNodes : public symbols::CSymbolNodeTable {
public:
    explicit DrawingNodes(CDravDrawing* d) : d_(d) {}
    std::string GetNodeName(int node) const override { return d_ ? d_->GetNodeName(node) : std::string(); }
    bool IsLabelled(int node) const override { return d_ && d_->NodeIsLongName(node); }
    // Returns whether the node's name was already marked and marks it, so the first call for a
    // node gives false and the next gives true. Without a drawing, or for an invalid node, it
    // gives true, as if the name had been printed.
    bool TestAndMarkPrinted(int node) override
    {
        if (!d_ || !d_->Nodes().Valid(node))
            return true;
        const bool was = d_->Nodes()[node].namePrinted;
        d_->Nodes().SetPrinted(node, true);
        return was;
    }

private:
    // Not owned and may be null, so each lookup tests it first.
    CDravDrawing* d_;
};
} // namespace

// Draws the shapes, then the pins over them, and puts back the pen, brush and text colour it
// found. An empty pinNodes draws no pins, and an item without a symbol draws nothing.
void DrawSymbolItem(CDravDrwgItem& item, DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed,
                    const std::vector<std::int32_t>& pinNodes)
{
    CDravSymbol* symbol = item.m_symbol;
    if (!symbol)
        return;
    // The origin is scaled before the offset is added, so dx and dy must already be in device
    // units: with scale 0.5, m_x 100 and dx 10, x0 is 60.
    const std::int32_t x0 = dx + symbols::TruncToInt(scale * item.m_x);
    const std::int32_t y0 = dy + symbols::TruncToInt(scale * item.m_y);
    // Greyed drawing uses the colours already selected in the device context and leaves out the
    // pins. It returns before anything is selected that would need restoring.
    if (greyed) {
        symbol->DrawShapes(dc, scale, x0, y0, item.m_orientation, item.m_selected != 0);
        return;
    }
    const ItemChars* cp = item.GetCharacteristics();
    const ItemChars c = cp ? *cp : ItemChars::Defaults();
    const bool mono = dc.isPrinting() && !item.Preferences().printInColour;
    const platform::Pen oldPen =
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, mono ? 0 : c[ItemChars::partLineColor]));
    // Printing without colour keeps a pure white fill and turns any other fill black: 0xFFFFFF
    // stays, 0xC0C0C0 becomes 0.
    const platform::ColorRef fill =
        mono ? (c[ItemChars::partFillColor] == 0xFFFFFF ? 0xFFFFFF : 0) : c[ItemChars::partFillColor];
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::solid(fill));
    const platform::ColorRef oldText = dc.setTextColor(mono ? 0 : c[ItemChars::partTextColor]);
    symbol->DrawShapes(dc, scale, x0, y0, item.m_orientation, item.m_selected != 0);
    if (!pinNodes.empty()) {
        // The pen returned here is the line pen selected above and can be dropped; oldPen still
        // holds the caller's pen for the restore at the end.
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, mono ? 0 : c[ItemChars::nodeColor]));
        std::vector<std::int32_t> dots;
        // The flags are worked out only for printing: 1 for a pin at a point where the page counts
        // fewer than three pins, 0 where three or more meet or there is no page. On screen the
        // list stays empty and DrawPins gets a null pointer.
        if (dc.isPrinting()) {
            CDravPage* page = item.GetPage();
            for (int i = 0; i < static_cast<int>(pinNodes.size()); ++i) {
                const Point32 p = item.GetPinPoint(i, false);
                dots.push_back(page && page->CountPinsAtPoint(p.x, p.y) < 3 ? 1 : 0);
            }
        }
        DrawingNodes nodes(item.GetDrawing());
        symbol->DrawPins(dc, scale, x0, y0, item.m_orientation, static_cast<int>(pinNodes.size()), pinNodes.data(),
                         dots.empty() ? nullptr : dots.data(), &nodes, false);
    }
    dc.setTextColor(oldText);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

CDravPart::CDravPart() = default;

// Written out because m_dragSymbol is a unique_ptr and cannot be copied; the copy starts without
// one. Labels and test points are copied as pointers, so the copy refers to the same items as its
// source.
CDravPart::CDravPart(const CDravPart& other)
    : CDravDrwgItem(other), m_nodes(other.m_nodes), m_nodeLabels(other.m_nodeLabels),
      m_labelHidden(other.m_labelHidden), m_partLabel(other.m_partLabel), m_commentLabel(other.m_commentLabel),
      m_testPoints(other.m_testPoints), m_editAgain(0)
{
}

CDravPart::~CDravPart() = default;

// Each pin starts unconnected (-1), without a label and with the hidden flag set. A null symbol
// gives empty arrays.
void CDravPart::ConstructOnLayer(CDravLayer* layer, CDravSymbol* symbol, std::int32_t partId)
{
    CDravDrwgItem::ConstructOnLayer(layer, symbol, partId);
    const int n = symbol ? static_cast<int>(symbol->m_pins.size()) : 0;
    m_nodes.assign(n, -1);
    m_nodeLabels.assign(n, nullptr);
    m_labelHidden.assign(n, 1);
    m_partLabel = m_commentLabel = nullptr;
}

// Keeps the entries of pins that remain and gives new pins the start values of ConstructOnLayer:
// nodes {5, 9} grown to four pins become {5, 9, -1, -1}. Shrinking only drops the label pointers,
// so SetSymbol takes the label items off their layer beforehand.
void CDravPart::ResizePins(int count)
{
    m_nodes.resize(count, -1);
    m_nodeLabels.resize(count, nullptr);
    m_labelHidden.resize(count, 1);
}

// A point of kind 1 or 2 clashes only with another of the same kind, whatever their pins; a point
// of another kind clashes with any point on its pin. Attaching a listed point again succeeds
// without a second entry. A refusal beeps and leaves the list as it was.
bool CDravPart::AttachTestPoint(CDravCPTestPt* tp)
{
    if (std::find(m_testPoints.begin(), m_testPoints.end(), tp) != m_testPoints.end())
        return true;
    for (CDravCPTestPt* other : m_testPoints) {
        const bool conflict =
            (tp->m_kind == 1 || tp->m_kind == 2) ? other->m_kind == tp->m_kind : other->m_pin == tp->m_pin;
        if (conflict) {
            platform::messages().beep(platform::mb::IconError);
            return false;
        }
    }
    m_testPoints.push_back(tp);
    return true;
}

// Pass null for the first point, then each result to get the next, until null comes back. A point
// that is not in the list also gives null, so fetch the next one before detaching the current one.
CDravCPTestPt* CDravPart::GetNextTestPoint(const CDravCPTestPt* previous) const
{
    if (!previous)
        return m_testPoints.empty() ? nullptr : m_testPoints.front();
    auto it = std::find(m_testPoints.begin(), m_testPoints.end(), previous);
    if (it == m_testPoints.end() || ++it == m_testPoints.end())
        return nullptr;
    return *it;
}

bool CDravPart::DetachTestPoint(CDravCPTestPt* tp)
{
    auto it = std::find(m_testPoints.begin(), m_testPoints.end(), tp);
    if (it == m_testPoints.end())
        return false;
    // Only the list entry goes; the test point itself is not deleted.
    m_testPoints.erase(it);
    return true;
}

// Fits the pin arrays to the new symbol before storing it, so that a pin number valid for the
// symbol is valid for the arrays too. If memory runs out, a message is shown and the old symbol
// stays.
void CDravPart::SetSymbol(CDravSymbol* symbol)
{
    const int n = symbol ? static_cast<int>(symbol->m_pins.size()) : 0;
    // GetPinCount still counts the old symbol's pins, because m_symbol is set last. The second
    // test catches arrays whose length differs from the new count even though both symbols have
    // equally many pins.
    if (n != GetPinCount() || n != static_cast<int>(m_nodes.size())) {
        try {
            // Labels of pins that are about to go must leave their layer while the array still
            // holds their pointers. Going from five pins to three removes the labels of pins 3 and
            // 4; with a larger symbol the loop does not run.
            for (int i = n; i < static_cast<int>(m_nodeLabels.size()); ++i) {
                if (CDravRelativeLabel* label = m_nodeLabels[i]; label && label->m_layer) {
                    if (auto owned = label->m_layer->RemoveItem(label))
                        owned.reset();
                }
            }
            ResizePins(n);
        } catch (const std::bad_alloc&) {
            platform::messages().show("Not enough memory to change symbol.", "", platform::mb::Ok);
            return;
        }
    }
    m_symbol = symbol;
}

// The hidden flag follows the label: a label sets it to 0, null sets it to 1. A label that was in
// the slot stays on its layer, so removing it is up to the caller.
void CDravPart::SetNodeLabel(int pin, CDravRelativeLabel* label)
{
    if (pin < 0 || pin >= static_cast<int>(m_nodeLabels.size()))
        return;
    m_nodeLabels[pin] = label;
    m_labelHidden[pin] = label ? 0 : 1;
}

CDravRelativeLabel* CDravPart::GetNodeLabel(int pin) const
{
    return pin >= 0 && pin < static_cast<int>(m_nodeLabels.size()) ? m_nodeLabels[pin] : nullptr;
}

void CDravPart::Rotate()
{
    CDravDrwgItem::Rotate();
    RelocateLabelsAfterRotate();
}

void CDravPart::Mirror()
{
    CDravDrwgItem::Mirror();
    MoveLabelsAfterMirror();
}

void CDravPart::OnDoubleClick(CDravView& view, std::int32_t, std::int32_t)
{
    StepProperties(view, true);
}

// Labels are refreshed only after one of the three results tested below; any other result is
// returned straight away. If m_editAgain was set in the meantime, the sheet opens once more and
// the result of that run is returned.
int CDravPart::EditProperties(CDravView& view, std::int32_t x, std::int32_t y)
{
    if (CDravDrawing* d = GetDrawing())
        d->SaveToAutoSaveFile(2);
    const int result = RunPropertySheet(view, false);
    if (result == 1 || result == 1053 || result == 1054) {
        if (m_editAgain) {
            // Must be cleared before the recursive call, or each such result would open the sheet
            // yet again.
            m_editAgain = 0;
            return EditProperties(view, x, y);
        }
        int position = 0;
        RefreshLabels(&view, position);
    }
    return result;
}

void CDravPart::EditMechanicalProperties()
{
    if (CDravDrawing* d = GetDrawing())
        d->Browser().MechanicalProperties(m_partId);
}

// Offers the names of all the part's nodes and the label flags in one dialog, then applies only
// the entries that differ. A new name for an unconnected pin is ignored, but its flag can still
// change.
void CDravPart::RenameNode(CDravView&)
{
    CDravPage* page = GetPage();
    CDravDrawing* d = GetDrawing();
    if (!page || !d)
        return;
    std::vector<std::string> names;
    for (std::int32_t n : m_nodes)
        names.push_back(d->GetNodeName(n));
    std::vector<std::int32_t> hidden = m_labelHidden;
    const std::vector<std::string> before = names;
    if (d->App().Dialogs().PartNodeNames(*d, m_nodes, names, hidden) != 1)
        return;
    int renames = 0;
    bool changed = false;
    for (std::size_t i = 0; i < m_nodes.size() && i < names.size(); ++i) {
        if (names[i] != before[i] && m_nodes[i] >= 0) {
            // The third argument is the number of renames already made, so the first passes 0 and
            // the second 1. The total goes to RecalcAllItems and is 0 when only flags changed.
            page->RenameNodeWithUndo(m_nodes[i], names[i], renames++, true);
            page->InvalidateItemsOnNode(m_nodes[i]);
            changed = true;
        }
        if (i < hidden.size() && hidden[i] != m_labelHidden[i]) {
            m_labelHidden[i] = hidden[i];
            changed = true;
        }
    }
    if (changed)
        page->RecalcAllItems(renames);
}

// A configuration of -1 stands for the layer's current one. The names are listed in pin order with
// unconnected pins included, so that a name's position is its pin number.
bool CDravPart::AddToNetlist(std::int32_t configuration)
{
    CDravDrawing* d = GetDrawing();
    if (!d)
        return false;
    if (configuration == -1)
        configuration = m_layer->GetCurrentConfigNumber();
    std::vector<std::string> names;
    names.reserve(m_nodes.size());
    for (std::int32_t n : m_nodes)
        names.push_back(d->GetNodeName(n));
    return d->Browser().MAkeDravmont(m_partId, &names, configuration);
}

int CDravPart::GetPinCount() const
{
    return m_symbol ? static_cast<int>(m_symbol->m_pins.size()) : 0;
}

// Reverses GetPinPoint: the origin is subtracted first and the orientation undone after that,
// which leaves a point in the symbol's own coordinates. Gives -1 without a symbol.
int CDravPart::PinAtPoint(std::int32_t x, std::int32_t y) const
{
    if (!m_symbol)
        return -1;
    const Point32 p = Unorient({x - m_x, y - m_y});
    return m_symbol->PinAtPoint(p.x, p.y);
}

int CDravPart::PinInRect(const Rect32& rect, int first) const
{
    if (!m_symbol || first >= GetPinCount())
        return -1;
    const Point32 a = Unorient({rect.left - m_x, rect.top - m_y});
    const Point32 b = Unorient({rect.right - m_x, rect.bottom - m_y});
    // Undoing a rotation or mirroring can swap the corners, so they are sorted again, with the
    // larger y in second place. Corners (30, 5) and (10, 40) give {10, 40, 30, 5}.
    const Rect32 r{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
    return m_symbol->FindPinInRect(r, first);
}

// Orients the pin's place in the symbol, then adds the part's origin unless a relative point is
// wanted. An oriented pin at (20, 0) on a part at (100, 50) gives (120, 50). A pin out of range
// counts as (0, 0), so its absolute point is the part's origin.
Point32 CDravPart::GetPinPoint(int pin, bool relative) const
{
    Point32 p{};
    if (m_symbol && pin >= 0 && pin < GetPinCount())
        p = Orient(m_symbol->m_pins[pin]->m_origin);
    if (!relative) {
        p.x += m_x;
        p.y += m_y;
    }
    return p;
}

// Stores the node and hands the new and old numbers to the page for undo; any negative node
// becomes -1. m_changed is set even if the pin is refused or the node stays the same, so the next
// UpdateNodeLabels invalidates the part in the views.
bool CDravPart::SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node)
{
    m_changed = 1;
    if (pin < 0 || pin >= GetPinCount() || pin >= static_cast<int>(m_nodes.size()))
        return false;
    if (node < 0)
        node = -1;
    const std::int32_t old = m_nodes[pin];
    if (node != old) {
        m_nodes[pin] = node;
        page.ChangePinNodeWithUndo(this, pin, node, old, 1);
    }
    return true;
}

// Changes the node without an undo record and reports the new and old numbers to the drawing. Only
// kReleasedNode turns into -1 here; other negative numbers are stored as they come, unlike in
// SetPinNodeWithUndo.
bool CDravPart::SetPinNode(CDravPage*, int pin, std::int32_t node, bool)
{
    if (pin < 0 || pin >= GetPinCount() || pin >= static_cast<int>(m_nodes.size()))
        return false;
    if (node == kReleasedNode)
        node = -1;
    const std::int32_t old = m_nodes[pin];
    if (node != old) {
        m_nodes[pin] = node;
        if (CDravDrawing* d = GetDrawing())
            d->ReplaceNodeRef(node, old);
    }
    return true;
}

// A result of -1 means either an unconnected pin or a pin number out of range.
std::int32_t CDravPart::GetPinNode(int pin, bool) const
{
    return pin >= 0 && pin < static_cast<int>(m_nodes.size()) ? m_nodes[pin] : -1;
}

bool CDravPart::UsesNode(std::int32_t node) const
{
    return std::find(m_nodes.begin(), m_nodes.end(), node) != m_nodes.end();
}

// Counts pins, so with nodes {4, 7, 4} node 4 counts twice. Passing -1 counts the unconnected
// pins.
int CDravPart::CountNodeUses(std::int32_t node) const
{
    return static_cast<int>(std::count(m_nodes.begin(), m_nodes.end(), node));
}

int CDravPart::InvertNodeNumbers()
{
    for (std::int32_t& n : m_nodes)
        n = InvertNode(n);
    return static_cast<int>(m_nodes.size());
}

// A pin keeps or gets a label only if it is connected, its node is named and its hidden flag is 0.
// A pin without a label keeps its flag, so with flag 0 it gets one as soon as its node has a name.
void CDravPart::UpdateNodeLabels()
{
    CDravPage* page = GetPage();
    CDravDrawing* d = GetDrawing();
    if (!page || !d)
        return;
    if (m_changed) {
        m_changed = 0;
        page->InvalidateItemInViews(this);
    }
    for (int i = 0; i < static_cast<int>(m_nodes.size()); ++i) {
        const std::int32_t n = m_nodes[i];
        CDravRelativeLabel* label = m_nodeLabels[i];
        if (n < 0 || !d->NodeIsNamed(n) || m_labelHidden[i]) {
            if (label) {
                page->InvalidateItemInViews(label);
                // The slot is emptied before the page removes the item, so the part no longer
                // refers to the label during the removal. The flag set afterwards keeps later
                // calls from making the label again until something clears it.
                m_nodeLabels[i] = nullptr;
                page->RemoveItemWithUndo(label, 1);
                m_labelHidden[i] = 1;
            }
            continue;
        }
        if (label) {
            if (label->GetShownText() != d->GetNodeName(n))
                page->SetNodeLabelWithUndo(label, n, i);
            continue;
        }
        // raw stays usable after made has been moved into the page. If SetNode fails, made deletes
        // the label at the end of the pass and the slot stays empty.
        auto made = std::make_unique<CDravRelativeLabel>(m_layer, kLabelPinNode, this);
        CDravRelativeLabel* raw = made.get();
        if (raw->SetNode(n, i)) {
            // Labels are placed relative to the part, hence the relative pin point.
            const Point32 p = GetPinPoint(i, true);
            raw->m_x = p.x;
            raw->m_y = p.y;
            raw->m_rect = raw->CalcBoundingRect();
            m_nodeLabels[i] = raw;
            m_labelHidden[i] = 0;
            page->AddItemWithUndo(std::move(made), 1, m_layer);
            page->InvalidateItemInViews(raw);
        }
    }
}

void CDravPart::RefreshLabels(CDravView* view, int& position)
{
    RefreshBrowserLabels(*this, view, position, false, false);
}

// Test points take the part's resulting state instead of toggling their own, so one that differed
// before ends up in step with the part.
bool CDravPart::ToggleSelect()
{
    CDravDrwgItem::ToggleSelect();
    for (CDravCPTestPt* tp : m_testPoints)
        tp->SetSelect(m_selected != 0);
    return true;
}

bool CDravPart::SetSelect(bool select)
{
    CDravDrwgItem::SetSelect(select);
    for (CDravCPTestPt* tp : m_testPoints)
        tp->SetSelect(select);
    return true;
}

Rect32 CDravPart::CalcBoundingRect() const
{
    return SymbolRect();
}

void CDravPart::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    DragSymbolItem(m_dragSymbol, dc, scale, dx, dy, first, view);
}

void CDravPart::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed)
{
    // The numbers are masked in a copy, so m_nodes is untouched. With node numbers switched off,
    // {7, -1, 12} becomes {0, -1, 0}: connected pins lose their number but can still be told from
    // unconnected ones.
    std::vector<std::int32_t> nodes = m_nodes;
    CDravDrawing* d = GetDrawing();
    if (d && !d->Characteristics().on(ItemChars::showNodeNumbers))
        for (std::int32_t& n : nodes)
            if (n >= 0)
                n = 0;
    DrawSymbolItem(*this, dc, scale, dx, dy, greyed, nodes);
}

void CDravPart::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    FillHighlight(dc, scale, dx, dy, m_rect);
}

// The part label, comment label and test points are items of their own, so invalidating the part
// alone would not cover them.
void CDravPart::Invalidate(CDravView* view, DeviceContext*)
{
    if (!view)
        return;
    view->InvalidateItemInAllPanes(*this);
    for (CDravRelativeLabel* l : {m_partLabel, m_commentLabel})
        if (l)
            view->InvalidateItemInAllPanes(*l);
    for (CDravCPTestPt* tp : m_testPoints)
        view->InvalidateItemInAllPanes(*tp);
    if (CDravPage* page = GetPage())
        view->RefreshRelativeLabels(*page);
}

Point32 CDravPart::GetAnchorOffset() const
{
    return m_symbol ? Orient(m_symbol->m_endPoint) : Point32{};
}

std::unique_ptr<CDravDrwgItem> CDravPart::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate part.");
}

// The other item must be a CDravPart, as the cast is not checked. m_dragSymbol and m_editAgain
// stay with their objects; a new field that belongs to the contents has to be added here.
void CDravPart::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    auto& o = static_cast<CDravPart&>(other);
    std::swap(m_partId, o.m_partId);
    std::swap(m_nodes, o.m_nodes);
    std::swap(m_nodeLabels, o.m_nodeLabels);
    std::swap(m_labelHidden, o.m_labelHidden);
    std::swap(m_partLabel, o.m_partLabel);
    std::swap(m_commentLabel, o.m_commentLabel);
    std::swap(m_testPoints, o.m_testPoints);
}

void CDravPart::EditCharacteristics(CDravView& view)
{
    EditOwnCharacteristics(view, "Part Characteristics");
}

std::string CDravPart::GetDescription() const
{
    CDravDrawing* d = GetDrawing();
    if (!d)
        return {};
    std::string label = d->Browser().GetLabel(m_partId);
    // The search starts at the second character, so a leading blank cannot make the result empty.
    // "R1 10k" gives "R1"; a label without a later space or carriage return is returned whole.
    const std::size_t cut = label.find_first_of(" \r", 1);
    return cut == std::string::npos ? label : label.substr(0, cut);
}

void CDravPart::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    SerializePart(ar);
}

// A transfer begins with the part's data and symbol reference. Then come the part and comment
// labels, the test points, the pin count and, outside a transfer, three values per pin. Loading
// reads in the same order, so a change to one half needs its match in the other.
void CDravPart::SerializePart(platform::Archive& ar)
{
    const bool transfer = IsTransfer(ar);
    const std::int32_t version = FileVersion(ar);
    auto* varchive = dynamic_cast<symbols::CVersionedArchive*>(&ar);
    CDravDrawing* d = ResolvingDrawing();
    if (ar.isStoring()) {
        if (transfer) {
            if (d && varchive) {
                // A local copy is passed, so storing leaves m_partId alone whatever the call
                // writes to id.
                std::int32_t id = m_partId;
                d->Browser().SerializeClipboardPart(varchive, &id);
                const std::string name = d->Browser().GetPartSymbol(m_partId);
                d->WriteSymbolRef(ar, name, m_symbol);
            } else {
                throw platform::ArchiveError(platform::ArchiveCause::Generic, "part without a drawing");
            }
        }
        ar << static_cast<const platform::Object*>(m_partLabel) << static_cast<const platform::Object*>(m_commentLabel);
        // Version 13 and later store a count and a list. Versions 2 to 12 have exactly two places,
        // the first point of kind 2 and then of kind 1, with null for one that is lacking; earlier
        // versions store none. A transfer uses the counted form and takes only selected points.
        if (transfer || version >= 13) {
            std::vector<const CDravCPTestPt*> tps;
            for (CDravCPTestPt* tp : m_testPoints)
                if (!transfer || tp->m_selected)
                    tps.push_back(tp);
            ar << static_cast<std::int32_t>(tps.size());
            for (const CDravCPTestPt* tp : tps)
                ar << static_cast<const platform::Object*>(tp);
        } else if (version >= 2) {
            const CDravCPTestPt* k2 = nullptr;
            const CDravCPTestPt* k1 = nullptr;
            for (CDravCPTestPt* tp : m_testPoints) {
                if (tp->m_kind == 2 && !k2)
                    k2 = tp;
                if (tp->m_kind == 1 && !k1)
                    k1 = tp;
            }
            ar << static_cast<const platform::Object*>(k2) << static_cast<const platform::Object*>(k1);
        }
        ar << static_cast<std::int32_t>(m_nodes.size());
        // A transfer carries the pin count alone, so a pasted part starts with unconnected pins.
        // In a file, a number below -1 is written as -1: -5 would come back as unconnected.
        if (!transfer)
            for (std::size_t i = 0; i < m_nodes.size(); ++i)
                ar << (m_nodes[i] < -1 ? std::int32_t(-1) : m_nodes[i])
                   << static_cast<const platform::Object*>(m_nodeLabels[i]) << m_labelHidden[i];
        return;
    }
    if (transfer) {
        if (!d || !varchive)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "part without a drawing");
        std::int32_t id = m_partId;
        d->Browser().SerializeClipboardPart(varchive, &id);
        // The call can change id, so it must be taken over before the symbol's name is looked up
        // with it.
        m_partId = id;
        const std::string name = d->Browser().GetPartSymbol(m_partId);
        m_symbol = d->ReadSymbolRef(ar, name);
        if (!m_symbol)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "the symbol of a pasted part is missing");
    }
    m_partLabel = ar.readObjectAs<CDravRelativeLabel>();
    m_commentLabel = ar.readObjectAs<CDravRelativeLabel>();
    m_testPoints.clear();
    if (transfer || version >= 13) {
        std::int32_t n = 0;
        ar >> n;
        // Refuses a count the remaining bytes cannot hold, reckoning at least two bytes per test
        // point: 50 points need 100 bytes. The 64-bit product cannot overflow.
        if (n < 0 || static_cast<std::uint64_t>(n) * 2 > ar.remainingBytes())
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "bad test point count");
        for (std::int32_t i = 0; i < n; ++i)
            if (auto* tp = ar.readObjectAs<CDravCPTestPt>())
                m_testPoints.push_back(tp);
    } else if (version >= 2) {
        for (int i = 0; i < 2; ++i)
            if (auto* tp = ar.readObjectAs<CDravCPTestPt>())
                m_testPoints.push_back(tp);
    }
    std::int32_t count = 0;
    ar >> count;
    // Ten bytes is the least a pin takes: four for the node, four for the hidden flag and two for
    // the label reference. So 30 pins need 300 bytes. A transfer has no pin data, which leaves
    // only the limit of 100000.
    const std::uint64_t per = transfer ? 0 : 10;
    if (count < 0 || count > 100000 || static_cast<std::uint64_t>(count) * per > ar.remainingBytes())
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "bad pin count");
    m_nodes.assign(count, -1);
    m_nodeLabels.assign(count, nullptr);
    m_labelHidden.assign(count, 1);
    if (!transfer)
        for (std::int32_t i = 0; i < count; ++i) {
            ar >> m_nodes[i];
            if (CheckStoredNode(m_nodes[i]) < -1)
                m_nodes[i] = -1;
            m_nodeLabels[i] = ar.readObjectAs<CDravRelativeLabel>();
            ar >> m_labelHidden[i];
        }
    // The symbol's pin count wins over the stored one: with 3 stored pins and a symbol of 4, an
    // unconnected pin is added. While there is no symbol, the stored count stands.
    if (m_symbol && static_cast<int>(m_symbol->m_pins.size()) != count)
        ResizePins(static_cast<int>(m_symbol->m_pins.size()));
}

CDravSubdrawing::CDravSubdrawing() = default;

CDravSubdrawing::CDravSubdrawing(CDravLayer* layer, CDravSymbol* symbol, std::int32_t partId, std::string fileName,
                                 std::string configName, std::int32_t stamp)
    : m_fileName(std::move(fileName)), m_configName(std::move(configName)), m_stamp(stamp)
{
    // The base was default constructed, so its layer, symbol and pin arrays are set up here.
    ConstructOnLayer(layer, symbol, partId);
}

void CDravSubdrawing::serialize(platform::Archive& ar)
{
    // The part's record comes first on storing and loading alike; the three fields follow in one
    // fixed order.
    CDravPart::serialize(ar);
    if (ar.isStoring())
        ar << m_fileName << m_configName << m_stamp;
    else
        ar >> m_fileName >> m_configName >> m_stamp;
}

std::unique_ptr<CDravDrwgItem> CDravSubdrawing::Duplicate() const
{
    // Repeats the base's call because there *this is a plain CDravPart, which lacks the three
    // subdrawing fields.
    return DuplicateItem(*this, "Not enough memory to duplicate part.");
}

void CDravSubdrawing::SwapContents(CDravDrwgItem& other)
{
    CDravPart::SwapContents(other);
    // The cast is unchecked, so the other item must be a subdrawing and not just a part.
    auto& o = static_cast<CDravSubdrawing&>(other);
    std::swap(m_fileName, o.m_fileName);
    std::swap(m_configName, o.m_configName);
    std::swap(m_stamp, o.m_stamp);
}

} // namespace schematic
