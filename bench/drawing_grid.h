// The large drawings of the schematic benchmarks: parts in a grid of 100
// columns, each with three wires from its second pin, and a ground on every
// tenth part.
#pragma once

#include "schematic/model/layer.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"

#include <cstdint>
#include <memory>

namespace benchgrid {

inline constexpr int kColumns = 100;

// Puts grid cell i on the layer: the part (symbol part, browser id partId)
// with its wires and, on every tenth cell, a ground (symbol ground). Answers
// the part.
inline schematic::CDravPart* AddGridCell(schematic::CDravLayer& layer, schematic::CDravSymbol* part,
                                         schematic::CDravSymbol* ground, int i, std::int32_t partId)
{
    using namespace schematic;
    const std::int32_t x = (i % kColumns) * 3000, y = -(i / kColumns) * 3000;
    auto p = std::make_unique<CDravPart>();
    p->ConstructOnLayer(&layer, part, partId);
    p->m_x = x;
    p->m_y = y;
    p->m_rect = p->CalcBoundingRect();
    CDravPart* placed = p.get();
    layer.AddItem(std::move(p));
    layer.AddItem(std::make_unique<CDravWire>(&layer, x + 1000, y, 1000, 0));
    layer.AddItem(std::make_unique<CDravWire>(&layer, x + 2000, y, 0, -1000));
    layer.AddItem(std::make_unique<CDravWire>(&layer, x + 2000, y, 1000, 0));
    if (i % 10 == 0) {
        auto g = std::make_unique<CDravGround>();
        g->ConstructOnLayer(&layer, ground);
        g->m_x = x + 2000;
        g->m_y = y - 1000;
        g->m_rect = g->CalcBoundingRect();
        layer.AddItem(std::move(g));
    }
    return placed;
}

} // namespace benchgrid
