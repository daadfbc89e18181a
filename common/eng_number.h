// Engineering numbers: doubles written as short texts with an SI prefix
// (1.23k, 470n, -12.5m) and such texts read back, as a circuit engineer writes
// values; the dialog validators built on the parser are in eng_number_checks.h.
// Texts are Windows-1252 bytes. Every function is pure and independent of the
// C locale.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Size of the buffer that FormatEngNumber fills.
constexpr std::size_t kEngNumberBufferSize = 50;

// Writes value with a prefix suffix ("f", "p", "n", "u", "m", "", "k", "Meg",
// "G") and three significant digits plus extraDigits more (fewer when
// negative), or in the exponent form "1.23E+012" outside 1e-15 .. 9.99e11.
// buffer must hold kEngNumberBufferSize bytes.
void FormatEngNumber(std::int8_t extraDigits, char* buffer, double value);

// The text of value with the given significant digits; in automatic mode at
// least as many digits as the value holds.
std::string FormatEngNumberStr(double value, int significantDigits, bool automatic);

// Parses text and formats it again with significantDigits (automatic off). A
// text that is no number comes back unchanged.
std::string ReformatEngNumber(int significantDigits, const std::string& text);

// Significant decimal digits of value (at least 1); runs of five equal zeros or
// nines end the count, so floating noise behind them is ignored.
int CountSignificantDigits(double value);

// Sets value to 0 when |reference| / |value| is 100000 or more.
void SnapToZero(double& value, double reference);

// Nearest integral value, halves away from zero. Inline: drawing rounds
// every point of long data through it.
inline double RoundToInt(double value)
{
    const double r = std::floor(std::fabs(value) + 0.5);
    return value < 0 ? -r : r;
}

// Rounds up or down keeping `digits` significant digits below 1, digits + 1
// from 1 up to 10^digits, and to an integer above.
double CeilToDigits(double value, int digits);
double FloorToDigits(double value, int digits);

// Which bytes the trailing check of ParseEngNumber refuses. The viewer's
// library refuses every byte from 0x80 on; the schematic editor's refuses only
// 0xC8 and above.
enum class EngTrailingBytes {
    RefuseFrom0x80,
    RefuseFrom0xC8,
};

// How a number reader of the suite reads: the engineering numbers of the
// dialogs (the defaults) and the SPICE values of the browser library differ
// only in these.
struct NumberReadRules {
    // Blanks and tabs before the number are passed over.
    bool skipLeadingBlanks = false;
    // "%" is a scale of 1/100.
    bool percentAllowed = false;
    // Fraction digits that count, and digits in all (integer digits beyond
    // the accumulator still raise the power of ten).
    int fractionDigitLimit = 1 << 30;
    int digitLimit = 16;
    // Exponent digits count while the exponent stays below this; with
    // clampPower the whole power of ten is kept within it too.
    int exponentLimit = 100000;
    bool clampPower = false;
    // The browser's end of a number: a line feed or a comma ends it; an "O"
    // (an ohm sign typed as a letter) makes it invalid once the value is
    // written; a "-" that does not start two digits fails before the value is
    // written; any other byte behind the number is passed over. Otherwise
    // only a blank, CR, "}" or ")" ends it.
    bool browserEnd = false;
    // Bytes from this one on refuse the text in the trailing check.
    unsigned refuseFrom = 0x80;
};

// The browser library's SPICE values.
NumberReadRules SpiceValueRules(bool percentAllowed);

// Reads a number with an optional exponent ("e", "E", "d" or "D") or scale
// letter (f p n u m k g, "meg", either case). Returns 1 for a number, 0
// otherwise. value is written as soon as the number is scaled, so a text
// refused by the trailing check still leaves its value there. percent, when
// given, is set to 1 only when a "%" scale was read.
int ParseNumberText(const char* text, double& value, const NumberReadRules& rules, int* percent = nullptr);

// ParseNumberText with the engineering rules and the given trailing check.
int ParseEngNumber(const char* text, double& value, EngTrailingBytes trailing = EngTrailingBytes::RefuseFrom0x80);
// The schematic editor's build of the parser.
inline int ParseEngNumberSchematic(const char* text, double& value)
{
    return ParseEngNumber(text, value, EngTrailingBytes::RefuseFrom0xC8);
}

// True when text holds only a plain decimal number (digits, points, one
// exponent letter, signs in front of the number or the exponent). A valid
// text is read into *value when value is given; the empty text is valid and
// reads nothing.
bool CheckNumberText(const std::string& text, double* value = nullptr);

// 1 when text is a number or "(number,number)"; otherwise a warning beep and 0.
int ParseComplexText(const std::string& text);

// Locale-independent printing, shared by the number formatters of the suite.
// "%<width>.<precision>f": returns the text, padded with blanks in front to
// width.
std::string PrintFixedNumber(double value, int width, int precision);
// "%1.<precision>e" (or "E" when upperCase) with at least three exponent
// digits, as listings and stored texts hold it: 1.23E+012, 1.00e-016.
std::string PrintExponentNumber(double value, int precision, bool upperCase);
