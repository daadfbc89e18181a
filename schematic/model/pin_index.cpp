#include "schematic/model/pin_index.h"

#include "schematic/model/wire.h"

#include <algorithm>
#include <cmath>

namespace schematic {

namespace {
std::int64_t CellOf(std::int64_t v, std::int64_t cell) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); }
} // namespace

PinIndex::PinIndex(CDravPage& page) : m_page(page)
{
    for (const auto& layer : page.Layers()) {
        for (const auto& p : layer->Items()) {
            CDravDrwgItem* item = p.get();
            const int pins = item->GetPinCount();
            if (pins <= 0)
                continue;
            Rect32 r{};
            if (auto* w = platform::objectCast<CDravWire>(item)) {
                r = NormalRect({w->m_x, w->m_y, w->m_x + w->m_dx, w->m_y + w->m_dy});
            } else {
                Point32 a = item->GetPinPoint(0, false);
                r = {a.x, a.y, a.x, a.y};
                for (int i = 1; i < pins; ++i) {
                    Point32 q = item->GetPinPoint(i, false);
                    r.left = std::min(r.left, q.x);
                    r.right = std::max(r.right, q.x);
                    r.bottom = std::min(r.bottom, q.y);
                    r.top = std::max(r.top, q.y);
                }
            }
            const std::int64_t m = 512; // beyond every pin's hit tolerance
            const std::uint32_t ordinal = static_cast<std::uint32_t>(m_items.size());
            m_items.push_back(item);
            const std::int64_t x0 = CellOf(r.left - m, kCell), x1 = CellOf(std::int64_t(r.right) + m, kCell);
            const std::int64_t y0 = CellOf(r.bottom - m, kCell), y1 = CellOf(std::int64_t(r.top) + m, kCell);
            for (std::int64_t cx = x0; cx <= x1; ++cx)
                for (std::int64_t cy = y0; cy <= y1; ++cy)
                    m_cells[Key(cx, cy)].push_back(ordinal);
        }
    }
    page.SetPinIndex(this);
}

PinIndex::~PinIndex() { m_page.SetPinIndex(nullptr); }

void PinIndex::Candidates(std::int32_t x, std::int32_t y, std::vector<CDravDrwgItem*>& out) const
{
    out.clear();
    auto it = m_cells.find(Key(CellOf(x, kCell), CellOf(y, kCell)));
    if (it == m_cells.end())
        return;
    for (std::uint32_t o : it->second)
        out.push_back(m_items[o]);
}

} // namespace schematic
