#pragma once
// Number fields of the small settings dialogs: the range check with its
// message, and the significant digits of operating-point voltage labels.

#include <optional>
#include <string>

namespace schematic {

// A field's text as a whole number within lo..hi. Otherwise says "Please
// enter an integer between lo and hi." (caption "Dravmont", warning icon)
// and gives none; the caller keeps its dialog open with the field focused.
std::optional<int> IntegerInRange(const std::string& text, int lo, int hi);
// The same for a decimal number ("Please enter a number between lo and hi.").
std::optional<double> NumberInRange(const std::string& text, double lo, double hi);

// "Significant Digits": the digit count of OP voltage labels.
inline constexpr int kMinSigDigits = 3;
inline constexpr int kMaxSigDigits = 8;

// "Minimum Printing Line Width": 0.01 mm, 0 to 500.
inline constexpr int kMaxMinPrintWidth = 500;

} // namespace schematic
