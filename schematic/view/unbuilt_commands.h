// The commands whose dialog or action is not built yet. The menu bar, the
// tool bars and the drawing window's context menus all ask here and show
// them greyed, rather than offering a command that opens nothing.
#pragma once

#include <algorithm>
#include <iterator>

namespace schematic {

inline constexpr int kUnbuiltCommands[] = {
    33002, 32999, // Mechanical Properties, and its context-menu form
    33150, 33149, // Footprint, and the context menu's Edit Footprint
};

inline bool IsUnbuiltCommand(int id)
{
    return std::find(std::begin(kUnbuiltCommands), std::end(kUnbuiltCommands), id) != std::end(kUnbuiltCommands);
}

} // namespace schematic
