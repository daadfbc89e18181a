// Field checks and number routines of the set-up statements.
//
// Every statement field is kept as the text the user typed: a SPICE number
// with a scale suffix, a source name, a V(n) node, or a parameter expression
// in braces. The routines below judge and read such texts (the DDX_ routines
// of statement_exchange.h bind them to the edit controls of the statement
// dialogs and wizard pages). Texts are Windows-1252 bytes.
#pragma once

#include <string>
#include <string_view>

namespace setup {

// Messages of the field checks.
inline constexpr const char* kMsgStatementValue = "Please enter a valid numeric, or Simtrel4, value.";
inline constexpr const char* kMsgSourceRefDes =
    "Please enter the reference designator of an Simtrel voltage source, or current source, for the source entry.";
inline constexpr const char* kMsgOutputNode = "Please enter a valid output node voltage (i.e. V(1)).";

// True for a text that begins with "{" and ends with "}": a parameter
// expression, never tested as a number.
bool IsExpression(std::string_view text) noexcept;

// True when the text reads as a SPICE number as the statement dialogs accept
// it (an empty text and one that begins with "{" included).
bool TestSpiceNumber(std::string_view text) noexcept;

// Removes the leading run of digits, "+", "-" and "." from text and returns it
// read as a decimal number (0 when it does not read); text keeps the rest.
double SplitMantissa(std::string& text);

// The power of ten that the text's scale suffix or exponent stands for.
int ScaleExponent(std::string_view text) noexcept;

// The value of a SPICE number text: mantissa times ten to its scale
// exponent. empty is set (and 0 returned) for an empty text.
double SpiceStringValue(std::string_view text, bool& empty);
double SpiceStringValue(std::string_view text);

// True when the value of first is below the value of second.
bool ValueLess(std::string_view first, std::string_view second);

// False for an empty text; true when every character is a decimal digit.
bool AllDigits(std::string_view text) noexcept;

// The tests of the field checks on an already trimmed text; enabled says
// whether the edit control is enabled. True when the text passes.
bool CheckStatementValue(std::string_view text) noexcept;
bool CheckSourceRefDes(std::string_view text, bool enabled) noexcept;
bool CheckOutputNode(std::string_view text, bool enabled) noexcept;
bool CheckOutputNodeList(std::string_view text, bool enabled);

// Removes blanks, tabs and line ends at both ends.
std::string TrimBlanks(std::string_view text);

// Shows a message of the set-up server in a message box with an OK button.
void ShowSetupMessage(const std::string& text);

} // namespace setup
