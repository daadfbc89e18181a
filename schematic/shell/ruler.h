// The scale of a ruler bar: where its minor and labelled ticks fall for the
// part of the drawing that is visible, in inches or centimetres, and how
// thick the bar is. Positions are logical units of the ruler's map mode
// (0.01 mm), measured along the ruler from the start of its scale; the
// widget turns them into pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace schematic {

// Tick lengths across the ruler, logical units.
inline constexpr int kRulerLongTick = 300;
inline constexpr int kRulerShortTick = 150;

// The ruler's scale as the frame sets it: the distance between minor ticks
// of the inch scale and how many of them lie between two labels.
struct RulerScale {
    double spacing = 254;
    unsigned ticksPerLabel = 10;
};

struct RulerTick {
    int position = 0; // from the scale's start, after the origin is taken off
    int length = 0;   // kRulerLongTick or kRulerShortTick
    bool labelled = false;
    int label = 0; // whole inches or centimetres; only when labelled
};

// "cm" selects the centimetre scale; any other text inches.
bool IsMetricUnitsText(std::string_view text);

// The rulers' unit text for the views' measuring units (the preference
// "Units"): "cm" for 1 (metric), "in." for any other value.
std::string RulerUnitsText(std::int32_t unitsPreference);

// The ticks of the scale between positions 0 and visibleLength, for a ruler
// whose scale start lies origin logical units before the visible start.
// A spacing that is not positive, or no ticks per label, gives no ticks.
std::vector<RulerTick> RulerTicks(const RulerScale& scale, bool metric, int origin, int visibleLength);

// The tick spacing and labelling of a view shown at a zoom factor (1: a
// drawing inch is an inch on the screen): a minor tick every tenth of an
// inch of the drawing, a label every inch.
RulerScale RulerScaleForZoom(double zoom);

// The thickness in pixels of a ruler (height of a top ruler, width of a left
// one): the long tick in pixels, the font's height less its internal
// leading, and the bar's borders.
int RulerThickness(int longTickPixels, int fontHeight, int fontInternalLeading, int borders);

} // namespace schematic
