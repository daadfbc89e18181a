/*
 * Builds a uniform grid over a page's pins, so that a lookup by point or rectangle reads a few
 * cells and not every item. The constructor takes one region per item that has pins, fits the grid
 * to their union, fills the cells in two passes and then registers itself with the page; the
 * destructor takes that registration back. The page must outlive the index, and items must neither
 * move nor go away while it is in use, since regions and raw item pointers are taken once.
 */
#include "schematic/model/pin_index.h"

#include "schematic/model/wire.h"

#include <algorithm>

namespace schematic {

namespace {
constexpr std::int64_t kMargin = 512; // beyond every pin's hit tolerance
constexpr std::int64_t kMaxCells = 1 << 22;

struct Region {
    std::int64_t left, bottom, right, top;
};

// A wire can be hit anywhere along its length, so its region covers the whole line; for other
// items it is the box round their pin points. Pins at x 0 and 3000 give a region from -512 to
// 3512. The item must have a pin, as pin 0 is read without a check.
Region PinRegion(const CDravDrwgItem& item)
{
    if (auto* w = platform::objectCast<CDravWire>(&item)) {
        const Rect32 r = NormalRect({w->m_x, w->m_y, w->m_x + w->m_dx, w->m_y + w->m_dy});
        return {r.left - kMargin, r.bottom - kMargin, std::int64_t(r.right) + kMargin, std::int64_t(r.top) + kMargin};
    }
    const int pins = item.GetPinCount();
    Point32 a = item.GetPinPoint(0, false);
    Region g{a.x, a.y, a.x, a.y};
    for (int i = 1; i < pins; ++i) {
        const Point32 q = item.GetPinPoint(i, false);
        g.left = std::min<std::int64_t>(g.left, q.x);
        g.right = std::max<std::int64_t>(g.right, q.x);
        g.bottom = std::min<std::int64_t>(g.bottom, q.y);
        g.top = std::max<std::int64_t>(g.top, q.y);
    }
    return {g.left - kMargin, g.bottom - kMargin, g.right + kMargin, g.top + kMargin};
}
} // namespace

PinIndex::PinIndex(CDravPage& page) : m_page(page)
{
    std::vector<Region> regions;
    const std::size_t itemCount = page.ItemCount();
    regions.reserve(itemCount);
    m_items.reserve(itemCount);
    for (const auto& layer : page.Layers())
        for (const auto& p : layer->Items())
            if (p && p->GetPinCount() > 0) {
                m_items.push_back(p.get());
                regions.push_back(PinRegion(*p));
            }
    if (!regions.empty()) {
        Region all = regions[0];
        for (const Region& r : regions) {
            all.left = std::min(all.left, r.left);
            all.bottom = std::min(all.bottom, r.bottom);
            all.right = std::max(all.right, r.right);
            all.top = std::max(all.top, r.top);
        }
        m_originX = all.left;
        m_originY = all.bottom;
        // Each doubling cuts the grid to about a quarter: 4096 by 4096 cells are too many, while
        // 2048 by 2048 are exactly kMaxCells and stay.
        for (;;) {
            m_columns = (all.right - all.left) / m_cell + 1;
            m_rows = (all.top - all.bottom) / m_cell + 1;
            if (m_columns * m_rows <= kMaxCells)
                break;
            m_cell *= 2;
        }
    }
    const std::size_t cells = static_cast<std::size_t>(m_columns * m_rows);
    // The first pass counts the entries of each cell and a running sum turns the counts into start
    // offsets: counts 2, 0, 3 give offsets 0, 2, 2, 5.
    std::vector<std::uint32_t> counts(cells + 1, 0);
    auto forCells = [&](const Region& r, auto f) {
        std::int64_t x0, y0, x1, y1;
        if (!CellRange(r.left, r.bottom, r.right, r.top, x0, y0, x1, y1))
            return;
        for (std::int64_t cy = y0; cy <= y1; ++cy)
            for (std::int64_t cx = x0; cx <= x1; ++cx)
                f(static_cast<std::size_t>(cy * m_columns + cx));
    };
    for (const Region& r : regions)
        forCells(r, [&](std::size_t c) { ++counts[c]; });
    m_offsets.assign(cells + 1, 0);
    for (std::size_t c = 0; c < cells; ++c)
        m_offsets[c + 1] = m_offsets[c] + counts[c];
    m_entries.resize(m_offsets[cells]);
    // Holds the next free slot of each cell. Items are added by rising ordinal, so every cell's
    // list is already in scan order.
    std::vector<std::uint32_t> fill(m_offsets.begin(), m_offsets.end() - (cells ? 1 : 0));
    for (std::size_t i = 0; i < regions.size(); ++i)
        forCells(regions[i], [&](std::size_t c) { m_entries[fill[c]++] = static_cast<std::uint32_t>(i); });
    page.SetPinIndex(this);
}

PinIndex::~PinIndex()
{
    m_page.SetPinIndex(nullptr);
}

bool PinIndex::CellRange(std::int64_t left, std::int64_t bottom, std::int64_t right, std::int64_t top, std::int64_t& x0,
                         std::int64_t& y0, std::int64_t& x1, std::int64_t& y1) const
{
    if (m_columns == 0)
        return false;
    x0 = std::max<std::int64_t>(0, (left - m_originX) / m_cell);
    y0 = std::max<std::int64_t>(0, (bottom - m_originY) / m_cell);
    x1 = std::min<std::int64_t>(m_columns - 1, (right - m_originX) / m_cell);
    y1 = std::min<std::int64_t>(m_rows - 1, (top - m_originY) / m_cell);
    // Division truncates toward zero, so a point just short of the origin would land in column 0:
    // with origin 1000, x 500 gives -500 / 2048 = 0. Past the high side, x0 exceeds the clamped x1
    // and the last test fails.
    if (left < m_originX && right < m_originX)
        return false;
    if (bottom < m_originY && top < m_originY)
        return false;
    return x0 <= x1 && y0 <= y1;
}

void PinIndex::Candidates(std::int32_t x, std::int32_t y, std::vector<CDravDrwgItem*>& out) const
{
    out.clear();
    std::int64_t x0, y0, x1, y1;
    if (!CellRange(x, y, x, y, x0, y0, x1, y1))
        return;
    // The whole cell is returned, so an item whose region only touches the cell is included and an
    // exact hit test is still needed.
    const std::size_t c = static_cast<std::size_t>(y0 * m_columns + x0);
    for (std::uint32_t k = m_offsets[c]; k < m_offsets[c + 1]; ++k)
        out.push_back(m_items[m_entries[k]]);
}

bool PinIndex::CandidatesInRect(const Rect32& rect, std::vector<CDravDrwgItem*>& out) const
{
    out.clear();
    const Rect32 r = NormalRect(rect);
    std::int64_t x0, y0, x1, y1;
    // Outside the grid there are no pins, so the empty list is a full answer and no reason to
    // scan.
    if (!CellRange(r.left, r.bottom, r.right, r.top, x0, y0, x1, y1))
        return true;
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096)
        return false;
    std::vector<std::uint32_t> ordinals;
    for (std::int64_t cy = y0; cy <= y1; ++cy)
        for (std::int64_t cx = x0; cx <= x1; ++cx) {
            const std::size_t c = static_cast<std::size_t>(cy * m_columns + cx);
            ordinals.insert(ordinals.end(), m_entries.begin() + m_offsets[c], m_entries.begin() + m_offsets[c + 1]);
        }
    // An item that spans several cells turns up in each of them. Sorting restores scan order and
    // puts the repeats side by side for unique.
    std::sort(ordinals.begin(), ordinals.end());
    ordinals.erase(std::unique(ordinals.begin(), ordinals.end()), ordinals.end());
    for (std::uint32_t o : ordinals)
        out.push_back(m_items[o]);
    return true;
}

} // namespace schematic
