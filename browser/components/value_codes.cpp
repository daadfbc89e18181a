/*
 * Converts between short value codes and numbers in both directions. Reading goes through
 * CheckDigitCode or CheckLetterCode, which decode the code, format it and the Spice Value alike
 * and compare the two texts. Making goes through EncodeValue, which rounds, checks the bounds,
 * picks an encoder and only then changes the fields. The encoders choose their form by magnitude
 * and count on a value already rounded and inside LimitsOf, so those steps must come first.
 * Nothing is kept between calls.
 */
#include "browser/components/value_codes.h"

#include "browser/parts/spice_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace browser::components {

namespace {

// Floors of products and logarithms are taken a hair above the exact value,
// so that 4.05 - 4 times 100 gives 5 and not 4.
constexpr double kFloorNudge = 1e-10;

long long NudgedFloor(double x)
{
    return static_cast<long long>(std::floor(x + kFloorNudge));
}

// floor(10^d * fraction), never negative (a value a hair below a whole number
// has a fraction a hair below zero).
long long FractionDigits(double m, long long whole, int d)
{
    // For m = 4.7, whole = 4 and d = 2 this gives 70, the digits after the letter in 4R70.
    return std::max(0LL, NudgedFloor(std::pow(10.0, d) * (m - static_cast<double>(whole))));
}

// v with at least `width` digits, leading zeros added.
std::string Padded(long long v, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, v);
    return text;
}

// "4R70": the whole part, the letter, the fraction with `digits` digits.
std::string WithDecimalLetter(long long whole, char letter, long long fraction, int digits)
{
    std::string code = std::to_string(whole) + letter;
    if (digits > 0)
        code += Padded(fraction, digits);
    return code;
}

// "4701": `digits` leading digits of c followed by the exponent digit.
std::string WithExponentDigit(double c, int digits)
{
    // For c = 4700 and three digits, log10 is about 3.67, so the exponent is 3 - 2 = 1 and the
    // leading part 4700 / 10 = 470, giving 4701. The exponent must stay within 0 to 9 to remain
    // one character; the callers' branches and the upper limits in LimitsOf see to that.
    const long long exponent = NudgedFloor(std::log10(c)) - (digits - 1);
    const long long leading = NudgedFloor(c / std::pow(10.0, static_cast<double>(exponent)));
    return Padded(leading, digits) + std::to_string(exponent);
}

// Below 1 the code starts with R: 0.05 gives R05 and 0.47 gives R47. From 1 to below 10 the R is
// the decimal point, 4.7 giving 4R7, and from 10 on the exponent form takes over, 47 giving 470.
std::string Encode3(double c)
{
    if (c < 0.1)
        return "R0" + std::to_string(NudgedFloor(c * 100));
    if (c < 1)
        return "R" + Padded(NudgedFloor(c * 100), 2);
    if (c < 10) {
        const long long whole = NudgedFloor(c);
        return WithDecimalLetter(whole, 'R', FractionDigits(c, whole, 1), 1);
    }
    return WithExponentDigit(c, 2);
}

// Multiplying by 1000 yields one, two or three digits in the three branches below 1, and the zeros
// after R fill the code up to four characters: 0.005 gives R005, 0.05 gives R050, 0.47 gives R470.
std::string Encode4(double c)
{
    if (c < 0.01)
        return "R00" + std::to_string(NudgedFloor(c * 1000));
    if (c < 0.1)
        return "R0" + std::to_string(NudgedFloor(c * 1000));
    if (c < 1)
        return "R" + std::to_string(NudgedFloor(c * 1000));
    const long long whole = NudgedFloor(c);
    if (c < 10)
        return WithDecimalLetter(whole, 'R', FractionDigits(c, whole, 2), 2);
    if (c < 100)
        return WithDecimalLetter(whole, 'R', FractionDigits(c, whole, 1), 1);
    // Exactly 100 is written 100R; without this test it would become 1000, that is 100 x 10^0. 101
    // does take the exponent form, as 1010.
    if (c == 100)
        return "100R";
    return WithExponentDigit(c, 3);
}

std::string Encode5(double c)
{
    if (c < 1) {
        const char* lead = c < 0.001 ? "R000" : c < 0.01 ? "R00" : c < 0.1 ? "R0" : "R";
        return lead + std::to_string(NudgedFloor(c * 10000));
    }
    const long long whole = NudgedFloor(c);
    if (c < 10)
        return WithDecimalLetter(whole, 'R', FractionDigits(c, whole, 3), 3);
    if (c < 100)
        return WithDecimalLetter(whole, 'R', FractionDigits(c, whole, 2), 2);
    if (c < 1000)
        return WithDecimalLetter(whole, 'R', FractionDigits(c, whole, 1), 1);
    if (c == 1000)
        return "1000R";
    return WithExponentDigit(c, 4);
}

// Six characters: five digits around R (ohms up to 1000) or K (above).
std::string Encode6(double c)
{
    const bool kilo = c > 1000;
    const double m = kilo ? c * 0.001 : c;
    const long long whole = NudgedFloor(m);
    // Five digits are shared between whole part and fraction: 4700 becomes 4.7 with d = 4, so
    // 4K7000, and 1000 keeps R with d = 1, so 1000R0. The whole part must be at least 1, as log10
    // of 0 is not finite.
    const int d = 4 - static_cast<int>(NudgedFloor(std::log10(static_cast<double>(whole))));
    return WithDecimalLetter(whole, kilo ? 'K' : 'R', FractionDigits(m, whole, d), d);
}

std::string EncodeLetter(double c, int tolerance)
{
    const int group = tolerance < 0 ? 0 : tolerance % 4;
    int range = 0;
    double m = c;
    if (c >= 1e6) {
        range = 2;
        m = c * 1e-6;
    } else if (c >= 1000) {
        range = 1;
        m = c * 0.001;
    }
    // The group is at most 3 and the range at most 2, so the index ends at 11, the last letter.
    // 4700 with tolerance 2 gives 2 + 4 = 6, the letter K, and the code 4K70.
    const char letter = kValueLetters[static_cast<std::size_t>(group + 4 * range)];
    const long long whole = NudgedFloor(m);
    const int d = 2 - static_cast<int>(NudgedFloor(std::log10(static_cast<double>(whole))));
    return WithDecimalLetter(whole, letter, FractionDigits(m, whole, std::max(d, 0)), std::max(d, 0));
}

struct KindLimits {
    double tooSmall; // codes exist from this value on
    double tooLarge; // ... up to this one
};

KindLimits LimitsOf(ValueCodeKind kind)
{
    // The first three upper limits are the largest leading digits with exponent 9, such as 99 x
    // 10^9 = 9.9e10 for three characters; more would need a second exponent digit.
    switch (kind) {
    case ValueCodeKind::ThreeChar: return {0.01, 9.9e10};
    case ValueCodeKind::FourChar: return {0.001, 9.99e11};
    case ValueCodeKind::FiveChar: return {0.0001, 9.999e12};
    case ValueCodeKind::SixChar:
        // Below 1 ohm the code would need a whole part of 0, which the
        // six-character form cannot place its five digits around.
        return {1.0, 9.99999e7};
    // The lower limit of 1 keeps the whole part in EncodeLetter from being 0, whose logarithm is
    // not finite.
    case ValueCodeKind::Letter: return {1.0, 9.88e7};
    }
    return {0, 0};
}

// Significant digits a code of the kind keeps for value v (in its unit).
int SignificantDigits(ValueCodeKind kind, double v)
{
    // Small values lose digits to the zeros after R: in four characters 0.005 is R005 with one
    // digit left, 0.05 is R050 with two. These thresholds must match the branches of the encoders.
    switch (kind) {
    case ValueCodeKind::ThreeChar: return v < 0.1 ? 1 : 2;
    case ValueCodeKind::FourChar: return v < 0.01 ? 1 : v < 0.1 ? 2 : 3;
    case ValueCodeKind::FiveChar: return v < 0.001 ? 1 : v < 0.01 ? 2 : v < 0.1 ? 3 : 4;
    case ValueCodeKind::SixChar: return 5;
    case ValueCodeKind::Letter: return 3;
    }
    return 3;
}

// The decimals of FormatSpiceValue with which a rounded value is written back.
int RewriteDigits(ValueCodeKind kind)
{
    return kind == ValueCodeKind::FiveChar ? 1 : kind == ValueCodeKind::SixChar ? 2 : 0;
}

// The SPICE number at the start of text, up to its first blank or line end.
bool ParseLeadingNumber(std::string_view text, double& value)
{
    // Without a blank, end is npos and the whole text is taken; a text that starts with a blank
    // yields an empty number and fails.
    const std::size_t end = text.find_first_of(" \t\r\n");
    const std::string number(text.substr(0, end));
    // A text such as "0e860" (zero times a power beyond a double) reads as
    // NaN, which no code or bound can be made of.
    return !number.empty() && ParseSpiceValue(number, value) == 1 && !std::isnan(value);
}

std::optional<double> BoundAfter(std::string_view details, std::string_view key)
{
    // Only the first occurrence of the key counts, and the number must follow it directly: a
    // second blank after "min = " leaves that side unbounded.
    const std::size_t at = details.find(key);
    double value = 0;
    if (at == std::string_view::npos || !ParseLeadingNumber(details.substr(at + key.size()), value))
        return std::nullopt;
    return value;
}

void AppendNotValid(char letter, std::string& messages)
{
    messages += letter;
    messages += " is not valid\r\n";
}

void AppendCannotBegin(char first, std::string& messages)
{
    messages += "The value connot begin with ";
    messages += first;
    messages += "\r\n";
}

void AppendDifferent(const std::string& coded, const std::string& property, std::string& messages)
{
    messages += "The encoded value, " + coded + " is different than\r\nthe part property value, " + property + "\r\n";
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string NormalizedValueText(std::string_view text, int valuePrecision)
{
    double value = 0;
    // The parse result is ignored; value starts at 0, so there is a defined number to format
    // whatever the text holds.
    ParseSpiceValue(std::string(text), value);
    std::string out;
    FormatSpiceValue(valuePrecision, out, value);
    return out;
}

int ValueCodeLength(ValueCodeKind kind) noexcept
{
    switch (kind) {
    case ValueCodeKind::ThreeChar: return 3;
    case ValueCodeKind::FiveChar: return 5;
    case ValueCodeKind::SixChar: return 6;
    case ValueCodeKind::FourChar:
    case ValueCodeKind::Letter: return 4;
    }
    return 4;
}

ValueBounds ReadValueBounds(std::string_view details)
{
    return {BoundAfter(details, "min = "), BoundAfter(details, "max = ")};
}

bool ValueWithinBounds(const ValueBounds& bounds, double value) noexcept
{
    return !(bounds.min && value < *bounds.min) && !(bounds.max && value > *bounds.max);
}

void CheckValueRange(std::string_view spiceValue, const ValueBounds& bounds, std::string& messages)
{
    double value = 0;
    if (!ParseLeadingNumber(spiceValue, value)) {
        messages += "The Spice Value, " + std::string(spiceValue) + " is not a number\r\n";
        return;
    }
    if (!ValueWithinBounds(bounds, value))
        messages += "Value is out of range\r\n";
}

bool DecodeDigitCode(ValueCodeKind kind, std::string_view code, bool leadingDecimalAllowed, double& value,
                     std::string& messages)
{
    const int n = ValueCodeLength(kind);
    if (static_cast<int>(code.size()) != n) {
        messages += "Couldn't extract the encoded value string\r\nImproperly encoded value\r\n";
        return false;
    }
    // Only the first letter is judged and reported, but each letter is counted, so a second one
    // fails the form test. Characters that are neither digit nor letter fail it too, because the
    // digit count then falls short.
    int digits = 0, letters = 0, letterAt = -1;
    for (int i = 0; i < n; ++i) {
        const char c = code[static_cast<std::size_t>(i)];
        if (IsDigit(c)) {
            ++digits;
        } else if (IsLetter(c) && letters++ == 0) {
            if (c == 'R' || (kind == ValueCodeKind::SixChar && c == 'K'))
                letterAt = i;
            else
                AppendNotValid(c, messages);
        }
    }
    if (letterAt == 0 && !leadingDecimalAllowed)
        AppendCannotBegin(code[0], messages);
    const bool allDigits = digits == n;
    // letterAt stays -1 for a letter the kind does not know, which fails the test whether the
    // minimum is 0 or 1.
    const bool decimalForm = digits == n - 1 && letters == 1 && letterAt >= (leadingDecimalAllowed ? 0 : 1);
    if (!allDigits && !decimalForm) {
        messages += "Improperly encoded value\r\n";
        return false;
    }
    double result = 0;
    if (allDigits) {
        result = std::stod(std::string(code.substr(0, static_cast<std::size_t>(n - 1)))) *
                 std::pow(10.0, code[static_cast<std::size_t>(n - 1)] - '0');
    } else {
        // Digits before the letter build the whole part and those after it weigh 0.1, 0.01 and so
        // on: 4K7000 gives 4.7, then 4700 by the K. A leading R leaves the whole part 0.
        for (int i = 0; i < letterAt; ++i)
            result = result * 10 + (code[static_cast<std::size_t>(i)] - '0');
        double place = 0.1;
        for (int i = letterAt + 1; i < n; ++i, place *= 0.1)
            result += (code[static_cast<std::size_t>(i)] - '0') * place;
        if (code[static_cast<std::size_t>(letterAt)] == 'K')
            result *= 1000;
    }
    value = kind == ValueCodeKind::ThreeChar ? result * 1e-12 : result;
    return true;
}

bool DecodeLetterCode(std::string_view code, std::string& valueText, int& letterIndex, std::string& messages)
{
    letterIndex = -1;
    if (code.size() != 4) {
        messages += "Couldn't extract the encoded value string\r\n";
        return false;
    }
    int digits = 0, letters = 0, letterAt = -1;
    for (int i = 0; i < 4; ++i) {
        const char c = code[static_cast<std::size_t>(i)];
        if (IsDigit(c)) {
            ++digits;
        } else if (IsLetter(c) && letters++ == 0) {
            const std::size_t index = kValueLetters.find(c);
            if (index == std::string_view::npos) {
                AppendNotValid(c, messages);
            } else {
                letterAt = i;
                // Set even when the code proves unreadable below, as for K470, which has index 6
                // but begins with its letter.
                letterIndex = static_cast<int>(index);
            }
        }
    }
    if (letterAt == 0)
        AppendCannotBegin(code[0], messages);
    if (digits != 3 || letters != 1 || letterAt <= 0)
        return false;
    valueText = std::string(code);
    // The letter's place becomes the decimal point and its index picks the suffix: 4K70 has index
    // 6 and becomes 4.70k, 100P has index 11 and becomes 100.meg. A SPICE m would mean milli.
    valueText[static_cast<std::size_t>(letterAt)] = '.';
    valueText += letterIndex >= 8 ? "meg" : letterIndex >= 4 ? "k" : "";
    return true;
}

CodeReading CheckDigitCode(ValueCodeKind kind, std::string_view code, bool leadingDecimalAllowed, PickerFields& fields,
                           std::string& messages, int valuePrecision)
{
    double value = 0;
    if (!DecodeDigitCode(kind, code, leadingDecimalAllowed, value, messages))
        return CodeReading::Unreadable;
    const int precision = kind == ValueCodeKind::SixChar ? valuePrecision + 1 : valuePrecision;
    std::string coded;
    FormatSpiceValue(precision, coded, value);
    const std::string property = NormalizedValueText(fields.spiceValue, precision);
    // Comparing formatted texts rather than doubles lets 4700 and 4.7k match and absorbs small
    // binary errors of decoding. Both sides need the same precision, or equal values could differ
    // as text.
    if (coded != property) {
        AppendDifferent(coded, property, messages);
        return CodeReading::Different;
    }
    fields.encoding = std::string(code);
    return CodeReading::Match;
}

CodeReading CheckLetterCode(std::string_view code, PickerFields& fields, std::string& messages, int& letterIndex,
                            int valuePrecision)
{
    std::string valueText;
    if (!DecodeLetterCode(code, valueText, letterIndex, messages))
        return CodeReading::Unreadable;
    const std::string coded = NormalizedValueText(valueText, valuePrecision);
    const std::string property = NormalizedValueText(fields.spiceValue, valuePrecision);
    if (coded != property) {
        AppendDifferent(coded, property, messages);
        return CodeReading::Different;
    }
    fields.encoding = std::string(code);
    return CodeReading::Match;
}

std::string EncodeRoundedValue(ValueCodeKind kind, double c, int tolerance, std::string& messages)
{
    const KindLimits limits = LimitsOf(kind);
    // Zero and negative values stop here, before an encoder could take their logarithm.
    if (c < limits.tooSmall) {
        messages += "Value is too small to be encoded\r\r";
        return {};
    }
    if (c > limits.tooLarge) {
        messages += "Value is too large to be encoded\r\r";
        return {};
    }
    switch (kind) {
    case ValueCodeKind::ThreeChar: return Encode3(c);
    case ValueCodeKind::FourChar: return Encode4(c);
    case ValueCodeKind::FiveChar: return Encode5(c);
    case ValueCodeKind::SixChar: return Encode6(c);
    case ValueCodeKind::Letter: return EncodeLetter(c, tolerance);
    }
    return {};
}

bool EncodeValue(ValueCodeKind kind, int tolerance, PickerFields& fields, std::string& messages)
{
    double v = 0;
    if (!ParseLeadingNumber(fields.spiceValue, v)) {
        messages += "The Spice Value, " + fields.spiceValue + " is not a number\r\r";
        return false;
    }
    // Capacitor codes count picofarads.
    const double scale = kind == ValueCodeKind::ThreeChar ? 1e12 : 1.0;
    const double inUnit = v * scale;
    // Rounding comes first, so that the bounds and the code apply to the value the code will
    // carry: 4712 ohm in four characters becomes 4710 and the code 4711.
    const double c = RoundToSignificant(inUnit, SignificantDigits(kind, inUnit));
    if (!ValueWithinBounds(ReadValueBounds(fields.details), c / scale)) {
        messages += "Value is outside the allowed range for this part type.";
        return false;
    }
    std::string code = EncodeRoundedValue(kind, c, tolerance, messages);
    if (code.empty())
        return false;
    fields.encoding = std::move(code);
    // The allowed difference is relative to the value, so that binary noise leaves the Spice
    // Value's text alone. 4712 rounded to 4710 is off by 2, far above the allowed 0.00024, and is
    // written back.
    const double allowed = inUnit * (kind == ValueCodeKind::ThreeChar ? 5e-5 : 5e-8);
    if (std::fabs(c - inUnit) > allowed)
        FormatSpiceValue(RewriteDigits(kind), fields.spiceValue, c / scale);
    return true;
}

} // namespace browser::components
