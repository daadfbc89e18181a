// A spatial index of the pins of a page, built over the geometry as it stands
// and used by passes that change node numbers but move nothing (the full
// renumbering and the connection-map builds). Answers come in the order of a
// scan of the layers and their lists, so results equal those of the scan.
#pragma once

#include "schematic/model/page.h"

#include <unordered_map>
#include <vector>

namespace schematic {

class PinIndex {
public:
    explicit PinIndex(CDravPage& page);
    ~PinIndex();
    PinIndex(const PinIndex&) = delete;
    PinIndex& operator=(const PinIndex&) = delete;

    // Items (with their layers) whose pin region holds the point, in scan order.
    void Candidates(std::int32_t x, std::int32_t y, std::vector<CDravDrwgItem*>& out) const;

private:
    static constexpr std::int32_t kCell = 2048;
    static std::int64_t Key(std::int64_t cx, std::int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); }
    CDravPage& m_page;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> m_cells;
    std::vector<CDravDrwgItem*> m_items;
};

} // namespace schematic
