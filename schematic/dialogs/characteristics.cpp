/*
 * Edits colour and visibility records for a drawing, page, layer or selected items, and applies
 * the result to the document. ItemCharsSheet holds a working record for each target plus the shown
 * copy that the controls change; Ok() carries the shown words into the working record, which
 * GetTargetRecord() then hands out. Nothing in the document changes until ApplyItemChars() is
 * called with a target and record. A missing own record means that the object follows its parent,
 * and much of the code here decides whether one should exist. SingleItemChars applies the same
 * idea to one item and its parent's record.
 */
#include "schematic/dialogs/characteristics.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/editor_services.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"

#include <algorithm>

namespace schematic {

namespace {

using W = ItemChars::Word;

constexpr const char* kSheetCaption = "Drawing Item Colors";

// Only Yes allows the records below to be dropped; every other answer keeps them.
bool AskOverride(const char* first)
{
    const std::string text =
        std::string(first) + "\r\nhas been assigned its own colors" + "\r\nDo you want these over-ridden?";
    return platform::messages().show(text, kSheetCaption, platform::mb::YesNo | platform::mb::IconQuestion) ==
           platform::id::Yes;
}

// Whether an object with (or without) an own record is already as asked:
// use-parent wants no own record, otherwise an own record equal to R.
bool AlreadyAsAsked(bool hasOwn, bool useParent, const ItemChars& inherited, const ItemChars& record)
{
    // The inequality holds in two cases: an own record exists and is wanted, or none exists and
    // none is wanted.
    return hasOwn != useParent && inherited == record;
}

bool DrawingHasOwnRecordsBelow(const CDravDrawing& drawing)
{
    for (const auto& p : drawing.Pages())
        if (p->m_chars || p->HasLayerCharacteristics())
            return true;
    return false;
}

bool LayerHasItemRecords(const CDravLayer& layer)
{
    return layer.HasItemCharacteristics();
}

// Gives a layer or page its own record (or takes it away) as asked; false
// when it already is as asked.
template <class Owner>
bool SetOwnRecord(Owner& owner, const ItemChars& inherited, const ItemChars& record, bool useParent)
{
    // The early return keeps an OK without changes from marking the drawing as modified.
    if (AlreadyAsAsked(owner.m_chars != nullptr, useParent, inherited, record))
        return false;
    owner.SetCharacteristics(useParent ? nullptr : &record);
    return true;
}

bool ApplyToSelectedItems(CDravPage& page, const ItemChars& record, bool useParent)
{
    bool changed = false;
    bool grouped = false;
    // Goes through the selected items of all included layers, not just the one whose record the
    // sheet showed.
    for (CDravDrwgItem* item : page.IncludedItems()) {
        if (!item->m_selected)
            continue;
        const ItemChars* inherited = item->GetCharacteristics();
        const ItemChars now = inherited ? *inherited : ItemChars::Defaults();
        if (AlreadyAsAsked(item->OwnCharacteristics() != nullptr, useParent, now, record))
            continue;
        // The undo group is opened at the first item that really changes, so a call that changes
        // nothing leaves no empty group behind.
        if (!grouped) {
            page.StartGroup();
            grouped = true;
        }
        // The duplicate must be taken before SetCharacteristics(), since it holds the state that
        // undo goes back to.
        page.RecordAttributeUndo(item, item->Duplicate(), 1);
        item->SetCharacteristics(useParent ? nullptr : &record);
        changed = true;
    }
    return changed;
}

} // namespace

// The words the sheet edits. Ok() copies just these, so a word left out here would be shown and
// changed but never reach the working record.
const std::vector<ItemChars::Word>& SheetPageWords()
{
    static const std::vector<W> words = {W::partLineColor,  W::partFillColor,  W::partTextColor,  W::wireColor,
                                         W::busColor,       W::voltageOpColor, W::currentOpColor, W::powerOpColor,
                                         W::showPinNumbers, W::showPartLabels, W::showNodeLabels, W::showNodeNumbers,
                                         W::pinNumberColor, W::partLabelColor, W::nodeColor,      W::artLineColor,
                                         W::artFillColor,   W::artTextColor};
    return words;
}

// ---- the sheet ----

ItemCharsSheet::ItemCharsSheet(CDravDrawing& drawing, CDravPage& page)
    : m_drawing(drawing), m_page(page), m_layer(page.CurrentLayer())
{
    // The current layer is searched first, then the other included layers in their order, and the
    // first selected item found supplies the values shown for the whole selection.
    if (m_layer && page.IsIncluded(m_layer))
        m_firstSelected = m_layer->FirstSelected();
    if (!m_firstSelected)
        for (CDravLayer* l : page.IncludedLayers())
            if (l != m_layer)
                if ((m_firstSelected = l->FirstSelected()))
                    break;
    // The working records are filled before ChooseTarget(), which copies one of them into m_shown.
    m_drawingRecord = drawing.Characteristics();
    m_pageRecord = PageOwnOrDrawing();
    m_layerRecord = InheritedLayer();
    if (m_firstSelected)
        m_selectedRecord = InheritedSelected();
    ChooseTarget(m_firstSelected ? kCharsTargetSelected : kCharsTargetDrawing);
}

ItemChars ItemCharsSheet::InheritedSelected() const
{
    // Falls back to the drawing's record when there is no selected item or the item reports no
    // record.
    const ItemChars* c = m_firstSelected ? m_firstSelected->GetCharacteristics() : nullptr;
    return c ? *c : m_drawing.Characteristics();
}

ItemChars ItemCharsSheet::InheritedLayer() const
{
    const ItemChars* c = m_layer ? m_layer->GetCharacteristics() : nullptr;
    return c ? *c : PageOwnOrDrawing();
}

ItemChars ItemCharsSheet::PageOwnOrDrawing() const
{
    return m_page.m_chars ? *m_page.m_chars : m_drawing.Characteristics();
}

// Answers a reference, so that callers can write to the record; an unknown target falls to the
// drawing's.
ItemChars& ItemCharsSheet::Working(int target)
{
    switch (target) {
    case kCharsTargetLayer: return m_layerRecord;
    case kCharsTargetPage: return m_pageRecord;
    case kCharsTargetSelected: return m_selectedRecord;
    default: return m_drawingRecord;
    }
}

void ItemCharsSheet::ChooseTarget(int target)
{
    // Refused before anything changes, because the switch below dereferences m_firstSelected for
    // this target.
    if (target == kCharsTargetSelected && !m_firstSelected)
        return;
    if (target < kCharsTargetDrawing || target > kCharsTargetSelected)
        return;
    m_target = target;
    // The tick is read from the document's objects: it is set when the target has no own record.
    // The drawing has no parent, so its tick is always off.
    switch (target) {
    case kCharsTargetLayer: m_useParent = m_layer && !m_layer->m_chars; break;
    case kCharsTargetPage: m_useParent = !m_page.m_chars; break;
    case kCharsTargetSelected: m_useParent = !m_firstSelected->OwnCharacteristics(); break;
    default: m_useParent = false; break;
    }
    // Replaces the shown copy, so edits to the former target that Ok() has not carried over are
    // lost.
    m_shown = Working(target);
}

std::string ItemCharsSheet::UseParentText() const
{
    switch (m_target) {
    case kCharsTargetLayer: return "Use Page Characteristics";
    case kCharsTargetPage: return "Use Drawing Characteristics";
    case kCharsTargetSelected: return "Use Layer Characteristics";
    default: return "Use Parent Characteristics";
    }
}

void ItemCharsSheet::SetUseParent(bool ticked)
{
    if (!UseParentEnabled())
        return;
    m_useParent = ticked;
    ItemChars& working = Working(m_target);
    // Ticking takes the parent's working record from this sheet, including values already accepted
    // there for the page, drawing or layer. Unticking goes back to what the document holds for the
    // target now.
    switch (m_target) {
    case kCharsTargetLayer: working = ticked ? m_pageRecord : InheritedLayer(); break;
    case kCharsTargetPage: working = ticked ? m_drawingRecord : PageOwnOrDrawing(); break;
    case kCharsTargetSelected: working = ticked ? m_layerRecord : InheritedSelected(); break;
    default: break;
    }
    m_shown = working;
}

void ItemCharsSheet::Default()
{
    // Written straight into the working record, unlike a colour or switch, which waits in m_shown
    // for Ok().
    Working(m_target) = ItemChars::Defaults();
    m_shown = Working(m_target);
}

bool ItemCharsSheet::SetColor(ItemChars::Word word, std::uint32_t colour)
{
    // Picking the colour already shown is no change, so the use-parent tick survives it; a
    // different colour clears the tick, since the target now needs a record of its own.
    if (m_shown[word] == colour)
        return false;
    m_shown[word] = colour;
    m_useParent = false;
    return true;
}

void ItemCharsSheet::SetSwitch(ItemChars::Word word, bool on)
{
    if (SwitchEnabled(word))
        m_shown[word] = on ? 1 : 0;
}

// Pin numbers can be switched for every target, part labels and node numbers for the drawing only;
// SetSwitch() ignores any word refused here.
bool ItemCharsSheet::SwitchEnabled(ItemChars::Word word) const
{
    if (word == W::showPinNumbers)
        return true;
    return (word == W::showPartLabels || word == W::showNodeNumbers) && m_target == kCharsTargetDrawing;
}

bool ItemCharsSheet::ColorButtonEnabled(ItemChars::Word word) const
{
    switch (word) {
    case W::pinNumberColor: return m_shown.on(W::showPinNumbers);
    case W::partLabelColor: return m_shown.on(W::showPartLabels);
    // Node names and node numbers share one colour, so either of them being shown keeps the button
    // enabled.
    case W::nodeColor: return m_shown.on(W::showNodeLabels) || m_shown.on(W::showNodeNumbers);
    default: return true;
    }
}

void ItemCharsSheet::Ok()
{
    // Copies word by word instead of assigning the whole record, so words that the sheet does not
    // edit keep their values.
    ItemChars& working = Working(m_target);
    for (W word : SheetPageWords())
        working[word] = m_shown[word];
}

// The pointer leads into the sheet and is valid only as long as the sheet lives. It gives the
// working record, so edits show up in it after Ok(). Null means that there is no selection to
// apply to.
const ItemChars* ItemCharsSheet::GetTargetRecord() const
{
    switch (m_target) {
    case kCharsTargetDrawing: return &m_drawingRecord;
    case kCharsTargetLayer: return &m_layerRecord;
    case kCharsTargetPage: return &m_pageRecord;
    case kCharsTargetSelected: return m_firstSelected ? &m_selectedRecord : nullptr;
    default: return nullptr;
    }
}

// ---- applying the sheet's result ----

namespace {

bool ApplyToDrawing(CDravDrawing& drawing, const ItemChars& record)
{
    bool changed = false;
    // The question is asked only if a page or something below it has its own record. Answering No
    // keeps those records, and the drawing's own record is still updated below.
    if (DrawingHasOwnRecordsBelow(drawing) &&
        AskOverride("One or more of the current drawing's pages, layers, or items")) {
        for (const auto& p : drawing.Pages()) {
            p->SetCharacteristics(nullptr);
            p->ResetLayerCharacteristics();
        }
        changed = true;
    }
    if (record != drawing.Characteristics()) {
        drawing.SetDefaultCharacteristics(record);
        changed = true;
    }
    return changed;
}

bool ApplyToLayer(CDravLayer& layer, const ItemChars& record, bool useParent)
{
    bool changed = false;
    if (LayerHasItemRecords(layer) && AskOverride("One or more of the current layer's drawing items")) {
        layer.ResetItemCharacteristics();
        changed = true;
    }
    const ItemChars* inherited = layer.GetCharacteristics();
    // SetOwnRecord() stands to the left of || so that it always runs; the other way round, an
    // accepted override would skip setting the layer's record.
    return SetOwnRecord(layer, inherited ? *inherited : ItemChars::Defaults(), record, useParent) || changed;
}

bool ApplyToPage(CDravDrawing& drawing, CDravPage& page, const ItemChars& record, bool useParent)
{
    bool changed = false;
    if (page.HasLayerCharacteristics() && AskOverride("One or more of the current page's layers or drawing items")) {
        page.ResetLayerCharacteristics();
        changed = true;
    }
    // Read after the layers were reset; the page's own record is untouched by that and still
    // counts in the comparison.
    const ItemChars inherited = page.m_chars ? *page.m_chars : drawing.Characteristics();
    return SetOwnRecord(page, inherited, record, useParent) || changed;
}

} // namespace

bool ApplyItemChars(CDravDrawing& drawing, CDravPage& page, int target, const ItemChars& record, bool useParent,
                    CDravView* view)
{
    bool changed = false;
    switch (target) {
    case kCharsTargetDrawing: changed = ApplyToDrawing(drawing, record); break;
    case kCharsTargetLayer:
        // Without a current layer nothing is applied and the result stays false.
        if (CDravLayer* layer = page.CurrentLayer())
            changed = ApplyToLayer(*layer, record, useParent);
        break;
    case kCharsTargetPage: changed = ApplyToPage(drawing, page, record, useParent); break;
    case kCharsTargetSelected: changed = ApplyToSelectedItems(page, record, useParent); break;
    default: break;
    }
    // Only a real change marks the drawing as modified and repaints. The view may be null, in
    // which case the repaint is left out.
    if (changed) {
        drawing.SetModifiedFlag(true);
        if (view)
            view->InvalidateAll();
    }
    return changed;
}

// ---- one-item dialogs ----

CharsDialogKind CharsDialogKindOf(const std::string& caption)
{
    // Compares with the captions of CharsDialogCaption(), so the two functions stay in step when a
    // caption changes. An unknown caption counts as Part.
    for (CharsDialogKind k : {CharsDialogKind::Part, CharsDialogKind::Wire, CharsDialogKind::Bus, CharsDialogKind::Art,
                              CharsDialogKind::Label})
        if (CharsDialogCaption(k) == caption)
            return k;
    return CharsDialogKind::Part;
}

std::string CharsDialogCaption(CharsDialogKind kind)
{
    switch (kind) {
    case CharsDialogKind::Wire: return "Wire Characteristics";
    case CharsDialogKind::Bus: return "Bus Characteristics";
    case CharsDialogKind::Art: return "Art Characteristics";
    case CharsDialogKind::Label: return "Label Characteristics";
    default: return "Part Characteristics";
    }
}

std::optional<ItemChars::Word> LabelWordOf(int word)
{
    // The range is checked before the cast, because the word is used as an index into a record; -1
    // and kWords itself both give nullopt.
    if (word < 0 || word >= static_cast<int>(ItemChars::kWords))
        return std::nullopt;
    return static_cast<ItemChars::Word>(word);
}

// Without an own record the working copy starts as the parent's and the use-parent tick is on.
SingleItemChars::SingleItemChars(CharsDialogKind kind, const ItemChars& parent, const ItemChars* own,
                                 std::optional<ItemChars::Word> labelWord)
    : m_kind(kind), m_parent(parent), m_working(own ? *own : parent), m_labelWord(labelWord), m_useParent(!own)
{
}

std::vector<CharsSwatch> SingleItemChars::Swatches() const
{
    switch (m_kind) {
    case CharsDialogKind::Part:
        return {{"Line Color", W::partLineColor},
                {"Fill Color", W::partFillColor},
                {"Text Color", W::partTextColor},
                {"Node Name Color", W::nodeColor},
                {"Pin Numbers", W::pinNumberColor}};
    case CharsDialogKind::Wire: return {{"Wire Color", W::wireColor}, {"Node Name Color", W::nodeColor}};
    case CharsDialogKind::Bus: return {{"Bus Color", W::busColor}};
    case CharsDialogKind::Art:
        return {{"Line Color", W::artLineColor}, {"Fill Color", W::artFillColor}, {"Text Color", W::artTextColor}};
    case CharsDialogKind::Label:
        // A label has one colour, named by the word given to the constructor; without it there is
        // no swatch to show.
        if (m_labelWord)
            return {{"Label Color", *m_labelWord}};
        return {};
    }
    return {};
}

bool SingleItemChars::ColorButtonEnabled(ItemChars::Word word) const
{
    if (m_kind == CharsDialogKind::Part && word == W::pinNumberColor)
        return Visible();
    // For parts and wires the node colour depends on node names alone; the sheet also accepts node
    // numbers.
    if ((m_kind == CharsDialogKind::Part || m_kind == CharsDialogKind::Wire) && word == W::nodeColor)
        return m_working.on(W::showNodeLabels);
    return true;
}

bool SingleItemChars::SetColor(ItemChars::Word word, std::uint32_t colour)
{
    if (m_working[word] == colour)
        return false;
    m_working[word] = colour;
    // The tick follows from comparing whole records, so setting a colour back to the parent's
    // value ticks it again, provided no other word differs.
    m_useParent = m_working == m_parent;
    return true;
}

void SingleItemChars::SetVisible(bool on)
{
    if (Visible() == on)
        return;
    m_working[W::showPinNumbers] = on ? 1 : 0;
    m_useParent = m_working == m_parent;
}

void SingleItemChars::SetUseParent(bool ticked)
{
    m_useParent = ticked;
    // Ticking discards the edits in favour of the parent's values; unticking changes only the flag
    // and leaves the working values as they are.
    if (ticked)
        m_working = m_parent;
}

std::optional<ItemChars> OwnRecordAfterEdit(const ItemChars& working, const ItemChars& parent)
{
    // An edit that ends up equal to the parent gives nullopt, meaning no own record is needed.
    if (working == parent)
        return std::nullopt;
    return working;
}

} // namespace schematic
