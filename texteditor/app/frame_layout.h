// Where the document windows go when the Window menu cascades or tiles
// them, in the main window's arrange area.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <vector>

namespace texteditor {

struct FrameRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// Cascade: each window one caption height right and down of the one before,
// starting again at the top left after as many steps as the area's height
// holds three captions. An area lower than three captions cascades in one
// step: every window at the top left, filling the area.
std::vector<FrameRect> CascadeFrames(int count, int areaWidth, int areaHeight, int captionHeight);

// Tile: k columns (the whole square root of the count when tiling
// horizontally or with more than 3 windows, else one column per window),
// the windows shared out over the columns, the later columns taking more.
std::vector<FrameRect> TileFrames(int count, int areaWidth, int areaHeight, bool horizontal);

// The show commands a saved window place carries.
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMaximized = 3;

// The main window's saved rectangle brought onto the virtual screen: moved
// left until its right edge meets the screen's when it lies beyond the right
// edge; moved right onto the screen when it lies beyond the left edge,
// except by 90 % to 100 % of its width (such a window stays where it was);
// moved down when its top lies above the screen, else up when its bottom
// lies below it.
platform::Rect32 MainWindowOnScreen(platform::Rect32 saved, const platform::Rect32& screen);

} // namespace texteditor
