/*
 * Builds the sorted lists of parts and nodes that can be searched for, and carries out the search
 * for a node across the pages of a drawing. It works on the items whose layer belongs to the
 * current configuration, so items on other layers are neither listed nor selected. Showing a node
 * goes page by page: the items on it are sorted into groups, the selection is changed and the
 * views of that page are redrawn. The pages answered form the list that NextListedPage steps
 * through.
 */
#include "schematic/dialogs/find_lists.h"

#include "common/natural_order.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/config.h"
#include "schematic/model/continuation.h"
#include "schematic/model/layer.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace schematic {

namespace {

// Without a current configuration, or for an item with no layer, the answer is false, so the lists
// come out empty rather than unfiltered.
bool InCurrentConfig(const CDravDrawing& drawing, const CDravDrwgItem& item)
{
    const CDravConfig* config = drawing.CurrentConfig();
    return config && item.m_layer && config->IncludesLayer(item.m_layer->m_number);
}

std::vector<CDravDrwgItem*> ConfigItems(const CDravDrawing& drawing, const CDravPage& page)
{
    std::vector<CDravDrwgItem*> items;
    for (CDravDrwgItem* item : page.AllItems())
        if (InCurrentConfig(drawing, *item))
            items.push_back(item);
    return items;
}

// The items of a page that carry the node, by what they are.
struct NodeGroups {
    std::vector<CDravDrwgItem*> wires; // wires, breakouts and buses
    std::vector<CDravDrwgItem*> parts;
    std::vector<CDravDrwgItem*> grounds;
    std::vector<CDravDrwgItem*> continuations;
    bool Empty() const { return wires.empty() && parts.empty() && grounds.empty() && continuations.empty(); }
    // Wires win over parts: with a wire on the node the parts stay unselected, and without one the
    // grounds do. The order matters too, because the front item is the one scrolled into sight.
    std::vector<CDravDrwgItem*> ToSelect() const
    {
        std::vector<CDravDrwgItem*> out = wires.empty() ? parts : wires;
        if (!wires.empty())
            out.insert(out.end(), grounds.begin(), grounds.end());
        out.insert(out.end(), continuations.begin(), continuations.end());
        return out;
    }
};

// Items of other kinds are dropped, so they neither get selected nor make a page count as holding
// the node.
void Sort(NodeGroups& groups, CDravDrwgItem* item)
{
    if (platform::objectCast<CDravWire>(item) || platform::objectCast<CDravBreakout>(item) ||
        platform::objectCast<CDravBus>(item))
        groups.wires.push_back(item);
    else if (platform::objectCast<CDravPart>(item))
        groups.parts.push_back(item);
    else if (platform::objectCast<CDravGround>(item))
        groups.grounds.push_back(item);
    else if (platform::objectCast<CDravContinue>(item))
        groups.continuations.push_back(item);
}

// Selects the node's items on one page; true when the page holds it.
bool ShowNodeOnPage(CDravDrawing& drawing, CDravPage& page, std::int32_t node)
{
    std::vector<CDravDrwgItem*> deselected;
    NodeGroups groups;
    for (CDravDrwgItem* item : ConfigItems(drawing, page)) {
        if (item->m_selected) {
            item->SetSelect(false);
            deselected.push_back(item);
        }
        if (item->UsesNode(node))
            Sort(groups, item);
    }
    // Nothing was selected before and nothing carries the node, so no view needs a redraw.
    if (deselected.empty() && groups.Empty())
        return false;
    const std::vector<CDravDrwgItem*> selected = groups.ToSelect();
    for (CDravDrwgItem* item : selected)
        item->SetSelect(true);
    for (CDravView* view : drawing.Views()) {
        if (view->GetPage() != &page)
            continue;
        for (CDravDrwgItem* item : deselected)
            view->InvalidateItemInAllPanes(*item);
        for (CDravDrwgItem* item : selected)
            view->InvalidateItemInAllPanes(*item);
        // The view brings the first of them into sight.
        if (!selected.empty())
            view->ScrollItemIntoView(*selected.front());
    }
    // A page whose old selection was merely cleared does not count as holding the node.
    return !groups.Empty();
}

} // namespace

std::string FindListName(const std::string& refDes)
{
    // X1 stays whole because its second character is no letter, and XFMR1 because its third is no
    // digit. The casts matter since isalpha and isdigit are undefined for negative char values.
    if (refDes.size() >= 3 && refDes[0] == 'X' && std::isalpha(static_cast<unsigned char>(refDes[1])) &&
        std::isdigit(static_cast<unsigned char>(refDes[2])))
        return refDes.substr(1);
    return refDes;
}

std::vector<FoundPart> CollectFindParts(const CDravDrawing& drawing,
                                        const std::function<std::string(std::int32_t partId)>& refDesOf)
{
    std::vector<FoundPart> parts;
    for (const auto& page : drawing.Pages())
        for (CDravDrwgItem* item : ConfigItems(drawing, *page)) {
            if (item->m_partId < 0)
                continue;
            const std::string name = FindListName(refDesOf(item->m_partId));
            if (name.empty())
                continue;
            // Inserting before the first entry that is not smaller keeps the list sorted at every
            // step: with R1 and R10 present, R2 goes in before R10. Equal names are all kept, the
            // later one in front.
            const auto at = std::find_if(parts.begin(), parts.end(), [&](const FoundPart& p) {
                return korvalen::CompareNaturalNoCase(p.name, name) >= 0;
            });
            parts.insert(at, {name, item->m_partId});
        }
    return parts;
}

std::string BrowserRefDes(CDravDrawing& drawing, std::int32_t partId)
{
    CPartBrowserDriver& browser = drawing.Browser();
    for (std::int32_t i = browser.GetNextProperty(partId, -1); i >= 0; i = browser.GetNextProperty(partId, i)) {
        const std::string name = browser.getPropertyName(partId, i);
        if (name == "Ref Des" || name == "Name")
            return browser.GetPropertyValue(partId, i);
    }
    return {};
}

std::vector<FoundNode> CollectFindNodes(const CDravDrawing& drawing)
{
    // Names are told apart exactly here but sorted without regard to case, so VCC and vcc are both
    // listed. A name met on several nodes keeps the first node.
    std::set<std::string> seen;
    std::vector<FoundNode> names;
    for (const auto& page : drawing.Pages())
        for (CDravDrwgItem* item : ConfigItems(drawing, *page))
            for (int pin = 0; pin < item->GetPinCount(); ++pin) {
                const std::int32_t node = item->GetPinNode(pin, false);
                const std::string name = node > 0 ? drawing.GetNodeName(node) : std::string();
                if (name.empty() || !seen.insert(name).second)
                    continue;
                const auto at = std::find_if(names.begin(), names.end(), [&](const FoundNode& n) {
                    return korvalen::CompareNaturalNoCase(n.name, name) >= 0;
                });
                names.insert(at, {name, node});
            }
    return names;
}

std::vector<CDravPage*> ShowNode(CDravDrawing& drawing, std::int32_t node,
                                 const std::function<void(CDravPage& page)>& showPage)
{
    CDravPage* current = drawing.ActiveView() ? drawing.ActiveView()->GetPage() : nullptr;
    // The active page goes first, so that if it holds the node it is also the front of the result
    // and no page change follows.
    std::vector<CDravPage*> order;
    if (current)
        order.push_back(current);
    for (const auto& page : drawing.Pages())
        if (page.get() != current)
            order.push_back(page.get());
    std::vector<CDravPage*> holding;
    // The loop goes on after a hit, since each page has its old selection to clear.
    for (CDravPage* page : order)
        if (ShowNodeOnPage(drawing, *page, node))
            holding.push_back(page);
    if (holding.empty())
        platform::messages().beep(platform::mb::IconError);
    else if (holding.front() != current && showPage)
        showPage(*holding.front());
    return holding;
}

CDravPage* NextListedPage(const std::vector<CDravPage*>& pages, const CDravPage* current)
{
    if (pages.empty())
        return nullptr;
    // With pages A, B and C, C leads back to A, and so does a page that is not listed.
    const auto at = std::find(pages.begin(), pages.end(), current);
    if (at == pages.end() || at + 1 == pages.end())
        return pages.front();
    return *(at + 1);
}

} // namespace schematic
