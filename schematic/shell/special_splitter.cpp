/*
 * Carves a small bar out of a scroll-bar strip, remembers the conditions it was placed under, and
 * sums the item lengths that give the bar's size. A length of zero or less hides the bar, but the
 * strip still loses the split box.
 */
#include "schematic/shell/special_splitter.h"

namespace schematic {

SpecialBarPlace PlaceSpecialBar(const platform::Rect32& strip, bool vertical, int length, int minimum, int splitBox,
                                bool ownBorder)
{
    SpecialBarPlace place;
    place.strip = strip;
    // The split box takes its room from the strip's start first.
    if (splitBox > 0) {
        if (vertical)
            place.strip.top += splitBox;
        else
            place.strip.left += splitBox;
    }
    const int remaining = vertical ? place.strip.height() : place.strip.width();
    // With 200 units remaining and a minimum of 50, a length of 149 is shown and 150 is not.
    if (length <= 0 || length + minimum >= remaining)
        return place;
    platform::Rect32 bar = place.strip;
    const int nudge = ownBorder ? 0 : 1;
    if (vertical) {
        bar.bottom = bar.top + length;
        place.strip.top = bar.bottom;
    } else {
        bar.right = bar.left + length;
        place.strip.left = bar.right;
    }
    // The strip was cut above, so this shift moves the bar alone.
    bar.left -= nudge;
    bar.right -= nudge;
    bar.top -= nudge;
    bar.bottom -= nudge;
    place.bar = bar;
    place.shown = true;
    return place;
}

bool SpecialBarMemory::NeedsPlacing(bool awayFromEdge, bool splitBoxPresent)
{
    const bool again = !m_placed || awayFromEdge != m_away || splitBoxPresent != m_splitBox;
    m_placed = true;
    m_away = awayFromEdge;
    m_splitBox = splitBoxPresent;
    return again;
}

int SpecialBarLength(const int* itemLengths, int count, int sharedBorder)
{
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += itemLengths[i] - sharedBorder;
    return total - sharedBorder;
}

} // namespace schematic
