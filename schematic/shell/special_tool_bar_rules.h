// The small bars of a drawing window, placed by its splitter in the scroll
// bars' room: the tool palette (a vertical bar of tool-mode buttons) and the
// layer bar (the active-layer list and the View Layer button). Their
// buttons, texts and the length a bar takes along its scroll bar.
#pragma once

#include "common/dialogs/tool_bar_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace schematic {

inline constexpr int kToolPaletteId = 0xE800;
inline constexpr int kLayerBarId = 32904;
inline constexpr std::uint32_t kActiveLayerListId = 2001;
inline constexpr std::uint32_t kViewLayerId = 32905;
inline constexpr int kSpecialButtonSize = 17;
inline constexpr int kSpecialImageSize = 13;
inline constexpr int kActiveLayerListWidth = 150;

// The 13 tool buttons, pictures 0 to 12 of the palette's strip.
std::vector<korvalen::ButtonRecord> ToolPaletteRecords();
// The active-layer list's place, a separator and View Layer.
std::vector<korvalen::ButtonRecord> LayerBarRecords();
// The pictures of the palette's strip and of the layer bar's strip.
inline constexpr int kToolPalettePictures = 13;
inline constexpr int kLayerBarPictures = 2;

// "name\nname" of a palette or layer bar command; empty for others.
std::string SpecialToolBarText(std::uint32_t id);

// The bar's length along its orientation: each item's length (list boxes
// and separators their width, buttons the button width, or height in a
// vertical bar) less the shared border, less one more shared border.
int SpecialBarLength(const std::vector<korvalen::ButtonRecord>& records, const korvalen::BarMetrics& metrics,
                     bool vertical);

} // namespace schematic
