// A spatial index of the pins of a page, built over the geometry as it stands
// and used by passes that change node numbers but move nothing (the full
// renumbering and the connection-map builds). Answers come in the order of a
// scan of the layers and their lists, so results equal those of the scan.
#pragma once

#include "schematic/model/page.h"

#include <vector>

namespace schematic {

class PinIndex {
public:
    explicit PinIndex(CDravPage& page);
    ~PinIndex();
    PinIndex(const PinIndex&) = delete;
    PinIndex& operator=(const PinIndex&) = delete;

    // Items whose pin region holds the point, in scan order.
    void Candidates(std::int32_t x, std::int32_t y, std::vector<CDravDrwgItem*>& out) const;
    // The same for a rectangle; false when the rectangle spans too many cells
    // (the caller scans instead).
    bool CandidatesInRect(const Rect32& rect, std::vector<CDravDrwgItem*>& out) const;

private:
    // A grid of cells over the items' pin regions, stored as one array of
    // item ordinals per cell (offsets into one list).
    bool CellRange(std::int64_t left, std::int64_t bottom, std::int64_t right, std::int64_t top, std::int64_t& x0,
                   std::int64_t& y0, std::int64_t& x1, std::int64_t& y1) const;
    CDravPage& m_page;
    std::int64_t m_originX = 0, m_originY = 0, m_cell = 2048;
    std::int64_t m_columns = 0, m_rows = 0;
    std::vector<std::uint32_t> m_offsets; // per cell, size cells + 1
    std::vector<std::uint32_t> m_entries;
    std::vector<CDravDrwgItem*> m_items;
};

} // namespace schematic
