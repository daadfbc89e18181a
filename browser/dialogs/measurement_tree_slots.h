// The table of view slots of the measurement trees: each tree view shown at
// once takes one, so that a measurement can keep its item in up to 16 views
// (CMeasure::treeItems). The program context keeps the table
// (CBrowserApp::measureViewSlots); it is cleared when the simulation control
// opens.
#pragma once

#include <array>
#include <cstddef>

namespace browser {

constexpr int kMeasureViewSlots = 16;
constexpr int kNoMeasureViewSlot = kMeasureViewSlots;

class MeasureViewSlots {
public:
    // The lowest free slot, now used; kNoMeasureViewSlot when none is free.
    int Take()
    {
        for (int slot = 0; slot < kMeasureViewSlots; ++slot)
            if (!used_[static_cast<std::size_t>(slot)]) {
                used_[static_cast<std::size_t>(slot)] = true;
                return slot;
            }
        return kNoMeasureViewSlot;
    }
    void Release(int slot)
    {
        if (slot >= 0 && slot < kMeasureViewSlots)
            used_[static_cast<std::size_t>(slot)] = false;
    }
    void Clear() { used_.fill(false); }
    bool InUse(int slot) const
    {
        return slot >= 0 && slot < kMeasureViewSlots && used_[static_cast<std::size_t>(slot)];
    }

private:
    std::array<bool, kMeasureViewSlots> used_{};
};

} // namespace browser
