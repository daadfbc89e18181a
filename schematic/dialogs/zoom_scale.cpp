/*
 * Turns a scale factor into a button and a text of at most four characters, and back into a
 * factor.
 */
#include "schematic/dialogs/zoom_scale.h"

#include "schematic/dialogs/digits.h"

#include <cstdio>

namespace schematic {

// The match is exact, so 1.5 selects the custom button with 1.50; 10 is formatted as 10.00 and
// kept as 10.0.
ScaleFactorChoice::ScaleFactorChoice(double factor)
    : m_button(factor == 1.0   ? kFullScale
               : factor == 2.0 ? kDoubleScale
                               : kCustomScale)
{
    char text[32];
    std::snprintf(text, sizeof text, "%4.2f", factor);
    SetCustomText(text);
}

void ScaleFactorChoice::SetButtonIndex(int button)
{
    if (button >= kFullScale && button <= kCustomScale)
        m_button = button;
}

std::optional<double> ScaleFactorChoice::Factor() const
{
    if (m_button == kFullScale)
        return 1.0;
    if (m_button == kDoubleScale)
        return 2.0;
    return NumberInRange(m_customText, kMinScaleFactor, kMaxScaleFactor);
}

} // namespace schematic
