// Numbers of the generator pages: SPICE number texts read leniently (what
// does not read counts as 0), written in the short form, and rounded to a
// few significant digits for the axes of a plot.
#pragma once

#include <string>

namespace browser::generators {

// The value of a SPICE number text; 0 for a braced expression, a text that
// does not read, or a value that is not finite.
double SpiceValueOrZero(const std::string& text);

// FormatSpiceValue with the given extra digits, as a string.
std::string SpiceText(double value, int digits = 0);

// The value rounded up (towards +infinity) or down to the given number of
// significant digits (at least 1); 0 and non-finite values stay as they are.
double RoundUpToDigits(double value, int digits);
double RoundDownToDigits(double value, int digits);

// Without white space at the end.
void TrimTrailingWhiteSpace(std::string& text);
// Without white space at the start.
void TrimLeadingWhiteSpace(std::string& text);

} // namespace browser::generators
