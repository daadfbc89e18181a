// Where a drawing window's splitter puts its two small bars: the tool
// palette at the top of the first row's vertical scroll-bar strip and the
// layer bar at the left of the first column's horizontal scroll-bar strip.
// A bar is shown only while the strip beside it still leaves the row or
// column its minimum size; it then shortens the strip by its length.
#pragma once

#include "platform/records.h"

namespace schematic {

struct SpecialBarPlace {
    bool shown = false;
    platform::Rect32 bar{};   // empty while hidden
    platform::Rect32 strip{}; // what is left of the scroll-bar strip
    friend bool operator==(const SpecialBarPlace&, const SpecialBarPlace&) = default;
};

// strip: the scroll-bar strip (screen orientation); vertical: the strip
// runs downwards (the palette) rather than across (the layer bar);
// length: the bar's total length (0: no bar); minimum: the row's or
// column's minimum size; splitBox: the split box that comes off the strip's
// start first (0 when the splitter is split to the maximum); ownBorder:
// whether the splitter draws a border of its own (else the bar lies one
// pixel further up and left).
SpecialBarPlace PlaceSpecialBar(const platform::Rect32& strip, bool vertical, int length, int minimum, int splitBox,
                                bool ownBorder);

// The placing memory of one bar: a bar is moved again only when the
// conditions it was placed under change (the splitter's offset from the
// frame's edge, whether a split box was present) or it was never placed.
class SpecialBarMemory {
public:
    // Whether the bar must be placed again; records the conditions.
    bool NeedsPlacing(bool awayFromEdge, bool splitBoxPresent);
    void Forget() { m_placed = false; }

private:
    bool m_placed = false;
    bool m_away = false;
    bool m_splitBox = false;
};

// The total length of a special bar along its orientation: the sum of its
// items' lengths, each less the border the items share, less one shared
// border more.
int SpecialBarLength(const int* itemLengths, int count, int sharedBorder);

} // namespace schematic
