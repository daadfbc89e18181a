// Moving parts between the slots of the components that share one part
// number: one row per slot (component, instance, slot), the part now in it,
// eight rows visible at a time, and the slot changes that applying makes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser::components {

inline constexpr int kNoPart = -1;

struct ArrangementRow {
    std::string componentText; // "U1 Port A": names the slot, never moves
    std::string partText;      // "U1A:DIP8": the part now in the slot
    int partId = kNoPart;      // the part now in the slot
    int startPartId = kNoPart; // the part the slot held when the rows were made
    int component = 0;         // document index of the component
    int instance = 0;
    int slot = 0;
};

// "U1 Port A" and "U1A:DIP8".
std::string SlotText(std::string_view designator, int slot);
std::string PartInSlotText(std::string_view designator, int slot, std::string_view footprint);

// A part that applying puts into another slot.
struct SlotMove {
    int component;
    int instance;
    int slot;
    int fromPartId; // the part the slot held
    int toPartId;   // the part it holds now (kNoPart: the slot is emptied)
};

class MechanicalArrangement {
public:
    static constexpr int kVisibleRows = 8;

    void Load(std::vector<ArrangementRow> rows);

    const std::vector<ArrangementRow>& rows() const { return rows_; }
    int offset() const { return offset_; }      // first visible row
    int currentRow() const { return current_; } // within the visible rows
    bool changed() const { return changed_; }
    int maxOffset() const;

    // The current visible row, clamped as the dialog's fields allow it.
    void SetCurrentRow(int visibleRow);

    // Exchanges the current row's part with the next (previous) row's; the
    // window scrolls first when the current row is the last (first) visible
    // one, and the current row follows the moved part. False when there is
    // no row to exchange with.
    bool MoveDown();
    bool MoveUp();

    // Scrolls to a first visible row (clamped to 0..maxOffset); the current
    // row keeps its row where it can (clamped to the visible rows).
    void ScrollTo(int offset);
    void ScrollBy(int rows) { ScrollTo(offset_ + rows); }

    // Every slot whose part changed, empty slots included and in row order.
    std::vector<SlotMove> Moves() const;

    // After applying or discarding: the rows start again as they stand.
    void Settle();

private:
    void ClampCurrent();

    std::vector<ArrangementRow> rows_;
    int offset_ = 0;
    int current_ = 0;
    bool changed_ = false;
};

} // namespace browser::components
