// Value codes: the short codes that carry a resistance or capacitance inside
// a coded part number (4701 = 470 x 10^1 ohm, 4R70 = 4.7 ohm, 4K70 = 4.70 k
// at +-5 %), read back for comparison with the Spice Value and made from it.
// Every finding is appended to a message text that the caller shows.
#pragma once

#include "browser/components/picker_fields.h"
#include "common/spice_number.h"

#include <optional>
#include <string>
#include <string_view>

namespace browser::components {

enum class ValueCodeKind {
    ThreeChar, // picofarads: 472 = 4700 pF, 4R7 = 4.7 pF
    FourChar,  // ohms: 4701, 4R70, 100R
    FiveChar,  // ohms: 10001, 4R700, 1000R
    SixChar,   // ohms: 100001, 10R000, 4K7000 (K: decimal point and x1000)
    Letter,    // ohms: 3 digits and a letter of kValueLetters (10D0, 4K70, 100P)
};

// The letters of the letter code: index / 4 is the range (ohm, k, Meg),
// index % 4 the tolerance group (+-1, 2, 5, 10 %).
inline constexpr std::string_view kValueLetters = "DGJMEHKNFTLP";

// The number of characters of a code of this kind.
int ValueCodeLength(ValueCodeKind kind) noexcept;

// The "min = " and "max = " bounds of an entry's details text; a key that is
// absent (or not followed by a number) bounds nothing on its side.
struct ValueBounds {
    std::optional<double> min;
    std::optional<double> max;
};
ValueBounds ReadValueBounds(std::string_view details);
bool ValueWithinBounds(const ValueBounds& bounds, double value) noexcept;

// Appends "Value is out of range\r\n" when the Spice Value lies outside the
// bounds, and a message when it is not a number.
void CheckValueRange(std::string_view spiceValue, const ValueBounds& bounds, std::string& messages);

// The text's value written at the value precision, so that two texts of the
// same value compare equal (a text that is not a number reads as far as the
// parser gets).
std::string NormalizedValueText(std::string_view text, int valuePrecision = kBrowserExtraDecimals);

// ---- reading a code back ---------------------------------------------------

// A digit code read as a value in ohms, or farads for ThreeChar.
// leadingDecimalAllowed: the families whose codes may begin with R.
// Returns false (with the messages) when the code is not readable.
bool DecodeDigitCode(ValueCodeKind kind, std::string_view code, bool leadingDecimalAllowed, double& value,
                     std::string& messages);

// A letter code read as a SPICE value text ("4.70k"); letterIndex is the
// index of its first letter in kValueLetters, -1 when it has none there.
// Returns false when the code is not readable (a wrong length, a letter that
// is not a value letter, not three digits and one letter after the first
// character).
bool DecodeLetterCode(std::string_view code, std::string& valueText, int& letterIndex, std::string& messages);

enum class CodeReading { Unreadable, Different, Match };

// Reads the code and compares its value with the Spice Value at the value
// precision (the decimals added to every value written; six-character codes
// compare with one more). A match sets the Part Number Encoding to the code;
// a difference appends "The encoded value, ... is different than ...".
CodeReading CheckDigitCode(ValueCodeKind kind, std::string_view code, bool leadingDecimalAllowed, PickerFields& fields,
                           std::string& messages, int valuePrecision = kBrowserExtraDecimals);
CodeReading CheckLetterCode(std::string_view code, PickerFields& fields, std::string& messages, int& letterIndex,
                            int valuePrecision = kBrowserExtraDecimals);

// ---- making a code -----------------------------------------------------------

// The code of value c (ohms, or picofarads for ThreeChar), already rounded
// to the kind's significant digits; empty with a message when c lies outside
// what the kind can hold. tolerance picks the letter group of Letter codes.
std::string EncodeRoundedValue(ValueCodeKind kind, double c, int tolerance, std::string& messages);

// Makes the code of the Spice Value into the Part Number Encoding: the value
// is rounded to the kind's significant digits, checked against the details
// text's bounds and encoded; a value changed by the rounding is written back
// into the Spice Value. On a finding both fields stay as they were and false
// is returned.
bool EncodeValue(ValueCodeKind kind, int tolerance, PickerFields& fields, std::string& messages);

} // namespace browser::components
