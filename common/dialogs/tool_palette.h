// The rules of a tool palette bar: its buttons stand in a given number of
// columns. Each item carries a wrap flag, set on every item whose position
// (counting from 1) is a multiple of the column count; the item after a
// wrapped one starts the next row.
#pragma once

#include <cstddef>
#include <vector>

namespace korvalen {

// The palette's borders in pixels, on every side.
inline constexpr int kToolPaletteBorder = 5;
inline constexpr int kToolPaletteDefaultColumns = 2;

// The wrap flag of each of count items in a palette of columns columns. A
// column count below 1 counts as 1.
std::vector<bool> PaletteWraps(std::size_t count, int columns);

// Where an item stands: its row and its column in that row.
struct PaletteCell {
    int row = 0;
    int column = 0;
    bool operator==(const PaletteCell&) const = default;
};
// The cells of items laid out by their wrap flags.
std::vector<PaletteCell> PaletteCells(const std::vector<bool>& wraps);

} // namespace korvalen
