// The footprint name of a CRH or CHS capacitor: its mounting orientation and
// a case letter that follows from the capacitance and the table line's dash
// digit ("Horizontal_K").
#pragma once

#include "browser/components/part_number_families.h"

#include <string>
#include <string_view>

namespace browser::components {

// The case letter of a capacitance (farads) for a family (Crh or Chs) and
// dash digit (1 to 5): the letter of the first threshold from the top of the
// family's list that the capacitance reaches, a blank below every threshold
// or for a dash digit without a list. A value within a few rounding steps of
// a threshold counts as reaching it, so 6.8u and 6.80u name the same case.
char FootprintCaseLetter(PartFamily family, int dashDigit, double farads);

// "Horizontal_" (footprint choice 0) or "Vertical_" (any other) followed by
// the case letter of the value text; a value that is not a SPICE number
// gives the blank.
std::string GetFootprintName(PartFamily family, int dashDigit, std::string_view valueText, int footprintChoice);

} // namespace browser::components
