/*
 * Reorders parts among component slots by keeping a row per slot and swapping only the part data
 * between neighbouring rows. Load resets the window and the current row; moves and scrolling then
 * adjust both, with offset_ + current_ as the absolute row. Moves compares each row with its
 * starting part, and Settle makes the present state the new start.
 */
#include "browser/components/mechanical_arrangement.h"

#include <algorithm>
#include <utility>

namespace browser::components {

std::string SlotText(std::string_view designator, int slot)
{
    return std::string(designator) + " Port " + static_cast<char>('A' + slot);
}

std::string PartInSlotText(std::string_view designator, int slot, std::string_view footprint)
{
    return std::string(designator) + static_cast<char>('A' + slot) + ":" + std::string(footprint);
}

void MechanicalArrangement::Load(std::vector<ArrangementRow> rows)
{
    rows_ = std::move(rows);
    offset_ = 0;
    current_ = 0;
    changed_ = false;
}

int MechanicalArrangement::maxOffset() const
{
    return std::max(static_cast<int>(rows_.size()) - kVisibleRows, 0);
}

void MechanicalArrangement::ClampCurrent()
{
    const int rows = static_cast<int>(rows_.size());
    // With 3 rows the last allowed index is 2, with 20 rows it is 7, and with none it stays 0.
    const int last = rows > kVisibleRows ? kVisibleRows - 1 : std::max(rows - 1, 0);
    current_ = std::clamp(current_, 0, last);
}

void MechanicalArrangement::SetCurrentRow(int visibleRow)
{
    current_ = visibleRow;
    ClampCurrent();
}

bool MechanicalArrangement::MoveDown()
{
    // Taken before scrolling, so the row stays absolute. With 10 rows, offset 0 and current 7, row
    // 7 swaps with row 8; the offset becomes 1 and current ends at 7 again.
    const int row = offset_ + current_;
    if (current_ == kVisibleRows - 1 && offset_ < maxOffset()) {
        ++offset_;
        --current_;
    }
    if (row + 1 >= static_cast<int>(rows_.size()))
        return false;
    ArrangementRow& from = rows_[static_cast<std::size_t>(row)];
    ArrangementRow& to = rows_[static_cast<std::size_t>(row + 1)];
    // Only text and id travel; startPartId stays with the slot, or Moves could not detect the
    // change.
    std::swap(from.partText, to.partText);
    std::swap(from.partId, to.partId);
    changed_ = true;
    current_ = row + 1 - offset_;
    ClampCurrent();
    return true;
}

bool MechanicalArrangement::MoveUp()
{
    const int row = offset_ + current_;
    if (current_ == 0 && offset_ > 0) {
        --offset_;
        ++current_;
    }
    if (row <= 0 || row >= static_cast<int>(rows_.size()))
        return false;
    ArrangementRow& from = rows_[static_cast<std::size_t>(row)];
    ArrangementRow& to = rows_[static_cast<std::size_t>(row - 1)];
    std::swap(from.partText, to.partText);
    std::swap(from.partId, to.partId);
    changed_ = true;
    current_ = row - 1 - offset_;
    ClampCurrent();
    return true;
}

void MechanicalArrangement::ScrollTo(int offset)
{
    const int clamped = std::clamp(offset, 0, maxOffset());
    // Shifts current_ against the scroll to stay on the same absolute row: from offset 0, current
    // 5, scrolling to 3 gives 2.
    current_ -= clamped - offset_;
    offset_ = clamped;
    ClampCurrent();
}

std::vector<SlotMove> MechanicalArrangement::Moves() const
{
    std::vector<SlotMove> moves;
    for (const ArrangementRow& row : rows_)
        if (row.partId != row.startPartId)
            moves.push_back({row.component, row.instance, row.slot, row.startPartId, row.partId});
    return moves;
}

void MechanicalArrangement::Settle()
{
    for (ArrangementRow& row : rows_)
        row.startPartId = row.partId;
    changed_ = false;
}

} // namespace browser::components
