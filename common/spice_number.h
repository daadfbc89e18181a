// SPICE numbers: the text form of every numeric property of a part (4.7k,
// 10MEG, 1.5e-9, 100n) read into a double and a double written back in the
// short form with a scale suffix. These are the browser library's only number
// conversions. Texts are Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <string>

// The decimals the browser library adds to the base format of every value
// it writes (see FormatSpiceValue): 4.700k rather than 4.70k.
constexpr int kBrowserExtraDecimals = 1;

// The characters of a control's text that are read as a value.
constexpr std::size_t kSpiceValueTextLimit = 18;

// Size of the buffer that FormatSpiceValue fills.
constexpr std::size_t kSpiceValueBufferSize = 32;

// Parses a SPICE number: optional blanks, an optional "-", a mantissa, then
// an exponent or a scale letter (F P N U M MEG K G, and "%" when
// percentAllowed). Returns 1 when valid, 0 when not. percent is set to 1 only
// when a "%" scale was read. value is written once the number is scaled, also
// when a later check finds the text invalid. One pass, no allocation.
int ParseSpiceNumber(const char* text, double& value, int& percent, bool percentAllowed);

// ParseSpiceNumber without "%".
int ParseSpiceValue(const char* text, double& value);
inline int ParseSpiceValue(const std::string& text, double& value)
{
    return ParseSpiceValue(text.c_str(), value);
}

// Writes value with a scale suffix (f p n u m k Meg G): returns 1. Zero gives
// "0" and values outside 1e-15 .. 9.99e11 take the exponent form: returns 0.
// digits adds decimals to the chosen format (below 0: none). out must hold
// kSpiceValueBufferSize bytes.
int FormatSpiceValue(int digits, char* out, double value);
int FormatSpiceValue(int digits, std::string& out, double value);

// Reads a control's text (at most kSpiceValueTextLimit characters) as a
// SPICE value. The texts "INVALID" and "???" are valid and leave value
// unchanged. The controls that show values are in spice_value_controls.h.
int ReadSpiceValueText(std::string text, double& value);

// Replaces text by the browser form of its value (an invalid text is read as
// far as the parser gets).
void NormalizeSpiceValue(std::string& text);

// Trims leading white space and cuts the text at the first blank, tab, CR or
// LF; when the text holds a "}" after its first character the cut comes only
// after that "}", so a braced expression stays whole.
void TrimValueToken(std::string& text);
