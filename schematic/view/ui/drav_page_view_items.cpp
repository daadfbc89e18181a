// The drawing window's item commands: the menu bar's forms act on the single
// selected item of the page, the item context menu's forms on the item under
// the point where the menu opened (a relative label stands for its owner).
#include "schematic/view/ui/drav_page_view.h"

#include "schematic/document/drawing.h"
#include "schematic/document/part_browser_driver.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"

namespace schematic {

namespace {

enum ItemCommand : int {
    kPartProperties = 32775,
    kContextPartProperties = 32991,
    kMechanicalProperties = 33002,
    kContextMechanicalProperties = 32999,
    kFootprint = 33150,
    kContextFootprint = 33149,
    kContextNodeNames = 32992,
    kContextItemCharacteristics = 33000,
    kContextEditSymbol = 33118,
    kContextPushIntoSubdrawing = 33120,
    kContextReturnToParent = 33181,
};

bool IsContextItemCommand(int id)
{
    switch (id) {
    case kContextPartProperties:
    case kContextMechanicalProperties:
    case kContextFootprint:
    case kContextNodeNames:
    case kContextItemCharacteristics:
    case kContextEditSymbol:
    case kContextPushIntoSubdrawing:
    case kContextReturnToParent: return true;
    default: return false;
    }
}

} // namespace

bool CDravPageView::HandlesItemCommand(int id)
{
    return id == kPartProperties || id == kMechanicalProperties || id == kFootprint || IsContextItemCommand(id);
}

CommandState CDravPageView::UpdateItemCommand(int id) const
{
    if (IsContextItemCommand(id))
        return {true, false};
    const CDravPage* page = GetPage();
    const ItemMenuFacts facts = FactsOfItem(page ? page->GetSingleSelection() : nullptr);
    if (id == kMechanicalProperties)
        return {facts.part, false};
    return {facts.part || facts.testPoint || facts.breakoutOrBus, false};
}

void CDravPageView::OnItemCommand(int id)
{
    CDravPage* page = GetPage();
    if (!page)
        return;
    if (id == kContextReturnToParent) {
        m_drawing.OnReturnToParent();
        return;
    }
    const bool context = IsContextItemCommand(id);
    if (!context && !UpdateItemCommand(id).enabled)
        return;
    CDravDrwgItem* item = ItemCommandSubject(context ? ContextItem() : page->GetSingleSelection());
    if (id == kContextEditSymbol) { // without an item the symbol editor comes up empty
        if (openSymbolInEditor)
            openSymbolInEditor(item ? item->m_symbol : nullptr);
        return;
    }
    if (item)
        RunItemCommand(*page, *item, id, context ? schematic::ViewToDrawing(m_ptContext, Zoom()) : m_ptCurrent);
}

// The browser's footprint windows change the part (and the parts that share
// its component) in place and mark the drawing modified; as after the part's
// property sheet, the item's labels then show what it has become (the other
// parts the browser redraws refresh theirs).
void CDravPageView::EditFootprintOf(CDravDrwgItem& item, bool footprint)
{
    m_drawing.SaveToAutoSaveFile(2);
    if (!footprint)
        item.EditMechanicalProperties();
    else if (item.m_partId >= 0)
        m_drawing.Browser().BrowseFootprint(item.m_partId);
    int position = 0;
    item.RefreshLabels(this, position);
}

void CDravPageView::RunItemCommand(CDravPage& page, CDravDrwgItem& item, int id, Point32 at)
{
    switch (id) {
    case kPartProperties:
    case kContextPartProperties: page.FindNext(&item, *this, at.x, at.y); break;
    case kMechanicalProperties:
    case kContextMechanicalProperties:
    case kFootprint:
    case kContextFootprint: EditFootprintOf(item, id == kFootprint || id == kContextFootprint); break;
    case kContextNodeNames: item.RenameNode(*this); break;
    case kContextItemCharacteristics: item.EditCharacteristics(*this); break;
    case kContextPushIntoSubdrawing:
        if (platform::objectCast<CDravSubdrawing>(&item)) {
            item.SetSelect(true); // the subdrawing opened is the one selected
            m_drawing.OnPushIntoSubdrawing(&item);
        }
        break;
    default: break;
    }
    InvalidateAll();
}

} // namespace schematic
