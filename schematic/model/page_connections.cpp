// The page's upkeep of the configurations' connection maps.
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/pin_index.h"
#include "schematic/model/wire.h"

#include <cstdlib>
#include <optional>
#include <vector>

namespace schematic {

// Runs f on the configurations that ConfigsWithLayer returns for the layer's number. A page
// without a drawing or an item without a layer does nothing, so callers can pass an item's m_layer
// without testing it.
template <class F>
void CDravPage::ForConfigsWithLayer(const CDravLayer* layer, F f)
{
    if (!m_drawing || !layer)
        return;
    for (CDravConfig* c : m_drawing->ConfigsWithLayer(layer->m_number))
        f(*c);
}

// Looks up what lies at each pin of the item and enters the hits in config's map. The entry goes
// from item to partner; with both set the reverse entry is added too, for callers that connect a
// single item and do not visit its partners. The result is the item's pin count, not the number of
// connections made.
int CDravPage::BuildItemConnections(CDravDrwgItem* item, CDravConfig& config, bool both)
{
    const int pins = item->GetPinCount();
    for (int p = 0; p < pins; ++p) {
        const Point32 pt = item->GetPinPoint(p, false);
        for (const PinHit& h : PinsAtPoint(pt.x, pt.y, &config)) {
            if (h.item == item)
                continue;
            // A wire that spans at most 200 units in both directions is passed over as a partner:
            // (200, -200) is skipped, (201, 0) is not.
            if (auto* w = platform::objectCast<CDravWire>(h.item);
                w && std::abs(w->m_dx) <= 200 && std::abs(w->m_dy) <= 200)
                continue;
            if (h.pin < 0 || h.pin >= h.item->GetPinCount())
                continue;
            config.m_map.AddConnection(item, p, h.item, h.pin);
            if (both)
                config.m_map.AddConnection(h.item, h.pin, item, p);
        }
    }
    return pins;
}

void CDravPage::BuildConfigConnections(CDravConfig& config)
{
    // An index that a caller built for several configurations is used as it
    // stands (it is dropped whenever the geometry changes).
    std::optional<PinIndex> index;
    if (!HasPinIndex())
        index.emplace(*this);
    const std::vector<CDravDrwgItem*> items = ItemsOf(&config, false);
    for (CDravDrwgItem* item : items)
        if (item->GetPinCount() > 0)
            BuildItemConnections(item, config, false);
}

void CDravPage::BuildAllConnections()
{
    if (!m_drawing)
        return;
    // One index serves the lookups of the whole loop and lasts until the function ends.
    PinIndex index(*this);
    for (CDravDrwgItem* item : AllItems()) {
        if (item->GetPinCount() == 0)
            continue;
        if (auto* w = platform::objectCast<CDravWire>(item); w && std::abs(w->m_dx) < 200 && std::abs(w->m_dy) < 200)
            continue;
        ForConfigsWithLayer(item->m_layer, [&](CDravConfig& c) { BuildItemConnections(item, c, false); });
    }
}

// A null item stands for the selection. Both directions are entered, because the partners found
// are not visited here themselves.
void CDravPage::ConnectItems(CDravDrwgItem* item)
{
    if (item) {
        if (item->GetPinCount() > 0)
            ForConfigsWithLayer(item->m_layer, [&](CDravConfig& c) { BuildItemConnections(item, c, true); });
        return;
    }
    for (CDravDrwgItem* i : AllItems())
        if (i->m_selected && i->GetPinCount() > 0)
            ForConfigsWithLayer(i->m_layer, [&](CDravConfig& c) { BuildItemConnections(i, c, true); });
}

// A null item stands for the selected items on the included layers. The configurations are found
// through the item's m_layer, so this has to run while the item still has its layer.
void CDravPage::DisconnectItems(CDravDrwgItem* item)
{
    auto one = [&](CDravDrwgItem* i) {
        ForConfigsWithLayer(i->m_layer, [&](CDravConfig& c) {
            for (int p = 0; p < i->GetPinCount(); ++p)
                c.m_map.DisconnectPin(i, p);
            c.m_map.RemoveItem(i);
        });
    };
    if (item) {
        one(item);
        return;
    }
    for (CDravDrwgItem* i : IncludedItems())
        if (i->m_selected)
            one(i);
}

void CDravPage::DissolveWireConnections(CDravWire* wire)
{
    ForConfigsWithLayer(wire->m_layer, [&](CDravConfig& c) { c.m_map.DissolveWire(wire); });
}

void CDravPage::ForgetItemConnections(CDravDrwgItem* item)
{
    ForConfigsWithLayer(item->m_layer, [&](CDravConfig& c) { c.m_map.ForgetItem(item); });
}

void CDravPage::TransferConnectionsOnJoin(CDravWire* absorbed, CDravWire* kept, int keptEnd)
{
    ForConfigsWithLayer(absorbed->m_layer, [&](CDravConfig& c) { c.m_map.TransferOnJoin(absorbed, kept, keptEnd); });
}

// Both wires must already have their new geometry on entry, since after the split their pins are
// looked up again by position.
void CDravPage::SplitConnectionsOnBreak(CDravWire* wire, CDravWire* newWire)
{
    ForConfigsWithLayer(wire->m_layer, [&](CDravConfig& c) {
        c.m_map.SplitOnBreak(wire, newWire);
        BuildItemConnections(wire, c, true);
        BuildItemConnections(newWire, c, true);
    });
}

// Only a configuration that includes exactly one of the two layers changes. One that includes from
// but not to loses the item's entries, the opposite case gains them, and one with both or neither
// keeps its map as it is.
void CDravPage::UpdateConnectionsForLayerMove(CDravLayer* from, CDravLayer* to, CDravDrwgItem* item)
{
    if (!m_drawing || !from || !to)
        return;
    for (CDravConfig* c : m_drawing->ConfigsWithLayer(-1)) {
        const bool inFrom = c->IncludesLayer(from->m_number), inTo = c->IncludesLayer(to->m_number);
        if (inFrom && !inTo) {
            for (int p = 0; p < item->GetPinCount(); ++p)
                c->m_map.DisconnectPin(item, p);
            c->m_map.RemoveItem(item);
        } else if (inTo && !inFrom) {
            BuildItemConnections(item, *c, true);
        }
    }
}

} // namespace schematic
