// The set-up server's own reading and writing of SPICE numbers, used where a
// statement computes a new value (convergence adjustments, the volt-second
// tolerance). Writing is the part model's FormatSpiceValue with no extra
// digits; reading is the part model's reader, stricter about what may
// follow the number.
#pragma once

#include <string>
#include <string_view>

namespace setup {

// Returns 1 and stores the value when the text reads as a SPICE number,
// else 0. A character right after the digits (or the exponent) must be a
// scale letter, a blank, a line end, a comma, a closing parenthesis or
// brace, or a minus sign.
int ParseSpiceValue(std::string_view text, double& value);

// The value written with a scale suffix (f p n u m k Meg G), or in exponent
// form outside 1e-15 .. 9.99e11; zero is "0".
std::string FormatSpiceValue(double value);

// Replaces a text by FormatSpiceValue of the value read from it (0 when
// nothing can be read).
void NormalizeSpiceValue(std::string& text);

} // namespace setup
