/*
 * Turns a column count into one wrap flag per item, and wrap flags into row and column cells.
 */
#include "common/dialogs/tool_palette.h"

#include <algorithm>

namespace korvalen {

std::vector<bool> PaletteWraps(std::size_t count, int columns)
{
    // At least 1, so the remainder below never divides by zero. With 2 columns the cells run
    // (0,0), (0,1), (1,0).
    const std::size_t n = static_cast<std::size_t>(std::max(1, columns));
    std::vector<bool> wraps(count);
    for (std::size_t i = 0; i < count; ++i)
        wraps[i] = (i + 1) % n == 0;
    return wraps;
}

std::vector<PaletteCell> PaletteCells(const std::vector<bool>& wraps)
{
    std::vector<PaletteCell> cells;
    cells.reserve(wraps.size());
    PaletteCell at;
    for (const bool wrap : wraps) {
        cells.push_back(at);
        if (wrap) {
            ++at.row;
            at.column = 0;
        } else {
            ++at.column;
        }
    }
    return cells;
}

} // namespace korvalen
