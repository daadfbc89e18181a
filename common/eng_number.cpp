/*
 * Writes numbers in engineering form, such as 4.70k, and reads texts of that kind back.
 * FormatEngNumber picks the suffix and the decimals and builds its text with PrintFixedNumber or
 * PrintExponentNumber; FormatEngNumberStr wraps it and can count the digits a value needs.
 * Engineering texts are read by ParseNumberText: mantissa, then suffix, then a scan of the
 * remaining bytes, steered by a NumberReadRules. The mantissa is gathered as an integer with a
 * power of ten, and the two are joined at the end.
 */
#include "common/eng_number.h"

#include "platform/message_service.h"
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Suffixes by power of 1000, index 1 (femto) to 9 (giga).
constexpr const char* kPrefixes[11] = {"", "f", "p", "n", "u", "m", "", "k", "Meg", "G", ""};

constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

constexpr double kLowerBound = 1e-15;
constexpr double kUpperBound = 9.99e11;
constexpr double kZeroBound = 1e-100;
constexpr double kCarry = 999.5;
constexpr double kSnapRatio = 100000.0;

inline bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Powers up to 1e15 come from the table, where they are exact; a negative one costs a single
// division. pow serves the rest.
double scaleOf(int exponent)
{
    if (exponent >= 0 && exponent <= 15)
        return kPowersOfTen[exponent];
    if (exponent < 0 && exponent >= -15)
        return 1.0 / kPowersOfTen[-exponent];
    return std::pow(10.0, exponent);
}

// The "C" locale, for reading numbers whatever locale the program runs under.
locale_t classicLocale()
{
    // Made once and never freed; if this fails it stays null and readDouble falls back to strtod.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// strtod in the "C" locale.
double readDouble(const char* text, char** end)
{
    if (locale_t loc = classicLocale())
        return strtod_l(text, end, loc);
    return std::strtod(text, end);
}

} // namespace

std::string PrintFixedNumber(double value, int width, int precision)
{
    precision = std::clamp(precision, 0, 100);
    char buf[512];
    std::string s;
    if (std::isnan(value) || std::isinf(value)) {
        s = std::signbit(value) ? "-" : "";
        s += std::isnan(value) ? "nan" : "inf";
    } else {
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
        if (r.ec == std::errc())
            s.assign(buf, r.ptr);
        else
            s = PrintExponentNumber(value, precision, false);
    }
    if (width > 0 && s.size() < static_cast<std::size_t>(width))
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string PrintExponentNumber(double value, int precision, bool upperCase)
{
    precision = std::clamp(precision, 0, 100);
    std::string s;
    if (std::isnan(value) || std::isinf(value)) {
        s = std::signbit(value) ? "-" : "";
        s += std::isnan(value) ? "nan" : "inf";
        return upperCase ? platform::asciiUpper(s) : s;
    }
    char buf[256];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision);
    if (r.ec != std::errc())
        return {};
    s.assign(buf, r.ptr);
    // Exponents have at least three digits, the width the listings and the
    // stored texts hold.
    std::size_t e = s.find('e');
    // e + 2 skips the letter and the sign that to_chars writes in either case: 1.5e+03 becomes
    // 1.5e+003.
    if (e != std::string::npos && e + 1 < s.size()) {
        std::size_t digits = s.size() - (e + 2);
        if (digits < 3)
            s.insert(e + 2, 3 - digits, '0');
        if (upperCase)
            s[e] = 'E';
    }
    return s;
}

// The buffer must hold kEngNumberBufferSize bytes; longer text is cut. At extraDigits 0 a suffixed
// number aims at three digits, and each further one adds a decimal up to nine: 4700 gives 4.70k at
// 0 and 4.700k at 1. A negative count drops the decimals; from 10 up it is the number of decimals
// itself, at most 15.
void FormatEngNumber(std::int8_t extraDigits, char* buffer, double x)
{
    int d = extraDigits;
    if (d > 14)
        d = 15;
    std::string text;
    bool exponentForm = std::isnan(x);
    if (!exponentForm) {
        double a = std::fabs(x);
        if (a >= kUpperBound || a < kLowerBound) {
            // Exact zero prints as 0, and so does a magnitude below 1e-100 when fewer than two
            // extra digits are asked for; the rest keeps its size in exponent form, as 1e12 does
            // in 1.00E+012.
            if ((a < kZeroBound && d < 2) || x == 0.0)
                text = "0";
            else
                exponentForm = true;
        } else {
            double t = kLowerBound;
            int index = 0;
            // t climbs by thousands until it reaches a, then one step back gives the unit: 4700
            // stops at 1e6 with index 7, so h is 4.7 and the suffix k.
            while (a > t) {
                t *= 1000.0;
                ++index;
            }
            t /= 1000.0;
            double h = a / t;
            // 999.7 would print as 1000, so it moves up to 1.00 of the next suffix. The lower
            // bound needs this as well: 1e-15 arrives with index 0 and h at 1000, and leaves with
            // index 1 and h at 1.
            if (h >= kCarry) {
                h *= 0.001;
                ++index;
            }
            index = std::clamp(index, 1, 9);
            // h is rounded to four digits before the width is chosen, so that 9.9996 counts as 10
            // and prints as 10.0, not 10.00.
            double m = readDouble(PrintExponentNumber(h, 3, false).c_str(), nullptr);
            if (x < 0)
                h = -h;
            int width = 1, decimals = 2;
            if (m >= 100.0) {
                width = 3;
                decimals = 0;
            } else if (m >= 10.0) {
                width = 2;
                decimals = 1;
            }
            if (d < 0)
                decimals = 0;
            else if (d <= 9)
                decimals = std::min(decimals + d, 9);
            else
                decimals = d;
            text = PrintFixedNumber(h, width, decimals) + kPrefixes[index];
        }
    }
    if (exponentForm)
        text = PrintExponentNumber(x, d + 2, true);
    std::size_t n = std::min(text.size(), kEngNumberBufferSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string FormatEngNumberStr(double value, int significantDigits, bool automatic)
{
    int digits = significantDigits;
    // significantDigits is a floor here: 4712 with 3 needs four digits and prints as 4.712k.
    if (automatic)
        digits = std::max(significantDigits, CountSignificantDigits(value));
    // Three digits are the base. A negative significantDigits without automatic keeps extra below
    // 0 and so drops the decimals.
    int extra = digits - 3;
    if ((automatic || significantDigits >= 0) && extra < 0)
        extra = 0;
    extra = std::clamp(extra, -128, 15);
    char buf[kEngNumberBufferSize];
    FormatEngNumber(static_cast<std::int8_t>(extra), buf, value);
    return buf;
}

std::string ReformatEngNumber(int significantDigits, const std::string& text)
{
    double value = 0.0;
    if (!ParseEngNumber(text.c_str(), value))
        return text;
    return FormatEngNumberStr(value, significantDigits, false);
}

// Scales the value to a mantissa below 1, prints 17 decimals and scans them from the right to tell
// rounding noise from real digits. count is the place of the last real digit; 1 also means none
// found yet. If 4712 prints as 0.47120000000000006, the 6 sets 17, the run of zeros resets it to
// 1, and the 2 sets 4.
int CountSignificantDigits(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return 1;
    double intPart = 0.0;
    double fraction = std::modf(std::log10(std::fabs(value)), &intPart);
    // modf gives the fraction the sign of the logarithm, and one at or above 0 is lowered by 1.
    // Noise just below 0 is set to 0 first, as it would otherwise give a mantissa of 0.999...
    // instead of 0.1.
    SnapToZero(fraction, 1.0);
    if (fraction >= 0.0)
        fraction -= 1.0;
    // The mantissa lies in [0.1, 1): "0." and 17 decimals.
    std::string text = PrintFixedNumber(std::pow(10.0, fraction), 0, 17);
    std::size_t point = text.find('.');
    if (point == std::string::npos)
        return 1;
    int count = 1;
    char runChar = 0;
    int runLength = 0;
    for (std::size_t i = text.size(); i-- > point + 1;) {
        char c = text[i];
        int position = static_cast<int>(i - point);
        if (c == '0' || c == '9') {
            if (c == runChar) {
                if (++runLength > 4)
                    count = 1;
            } else {
                runChar = c;
                runLength = 1;
                // A nine may be a real digit, so it counts until its run passes four; 99 keeps 2.
                if (c == '9' && count == 1)
                    count = position;
            }
        } else {
            // Any other digit breaks a run of zeros or nines, so that a run is
            // always a stretch of adjacent equal digits.
            if (count == 1)
                count = position;
            runChar = 0;
            runLength = 0;
        }
    }
    return count;
}

void SnapToZero(double& value, double reference)
{
    // A value of 1e-6 against a reference of 1 becomes 0, 1e-4 stays; testing for 0 first avoids
    // dividing by it.
    if (value != 0.0 && std::fabs(reference) / std::fabs(value) >= kSnapRatio)
        value = 0.0;
}

namespace {

// Scales the magnitude up by tens to a limit, rounds there and scales back. With digits at 3 the
// limit is 100 for values below 1 and 1000 for others: rounding up, 0.12345 goes through 123.45 to
// 0.124 and 12.345 through 1234.5 to 12.35. The sign is put back last, so rounding up moves
// negative values away from 0.
template <class Round>
double roundToDigits(double value, int digits, Round round)
{
    if (value == 0.0)
        return 0.0;
    double a = std::fabs(value);
    double limit = std::pow(10.0, a < 1.0 ? digits - 1 : digits);
    int count = 0;
    while (a < limit) {
        a *= 10.0;
        ++count;
    }
    double r = round(a) / std::pow(10.0, count);
    return value < 0 ? -r : r;
}

} // namespace

double CeilToDigits(double value, int digits)
{
    return roundToDigits(value, digits, [](double a) { return std::ceil(a); });
}

double FloorToDigits(double value, int digits)
{
    return roundToDigits(value, digits, [](double a) { return std::floor(a); });
}

namespace {

// The power of ten of a scale letter at p: f, p, n, u, m, k, g in either
// case, m followed by an e standing for "Meg"; nullopt for any other byte.
std::optional<int> scaleLetterPower(const unsigned char* p)
{
    switch (*p) {
    case 'f':
    case 'F': return -15;
    case 'p':
    case 'P': return -12;
    case 'n':
    case 'N': return -9;
    case 'u':
    case 'U': return -6;
    case 'k':
    case 'K': return 3;
    case 'g':
    case 'G': return 9;
    case 'm':
    case 'M': return (p[1] == 'e' || p[1] == 'E') ? 6 : -3;
    default: return std::nullopt;
    }
}

// The exponent after its letter, at p: an optional sign ("-" or "_" for
// minus, "+"), then digits, of which only those that keep the value below
// limit count; it is added to power and p left behind the digits. The end of
// the text after the sign reads as no exponent. False when something other
// than a digit follows the sign.
bool addExponentDigits(const unsigned char*& p, int limit, int& power)
{
    bool negative = false;
    if (*p == '-' || *p == '_') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    if (*p == '\0')
        return true;
    if (!isDigit(*p))
        return false;
    int e = 0;
    // The test comes before the digit is added, so e can pass the limit by one digit: with 30000,
    // 99999 is taken and further digits are skipped without overflow.
    for (; isDigit(*p); ++p)
        if (e < limit)
            e = e * 10 + (*p - '0');
    power += negative ? -e : e;
    return true;
}

// The digits and the point of a number at p, into mantissa and power.
void readMantissa(const unsigned char*& p, const NumberReadRules& rules, std::uint64_t& mantissa, int& power)
{
    // Up to 18 digits fit the accumulator; integer digits beyond that only
    // raise the exponent.
    constexpr std::uint64_t kAccumulatorLimit = 100000000000000000ULL; // 1e17
    int taken = 0;
    for (; isDigit(*p); ++p) {
        if (mantissa < kAccumulatorLimit)
            mantissa = mantissa * 10 + (*p - '0');
        else
            ++power;
        ++taken;
    }
    if (*p != '.')
        return;
    int fractionTaken = 0;
    for (++p; isDigit(*p); ++p) {
        // Digits past a limit are read over and dropped without rounding: with a fraction limit of
        // 8, 0.123456789 leaves mantissa 12345678 and power -8.
        if (fractionTaken < rules.fractionDigitLimit && taken < rules.digitLimit && mantissa < kAccumulatorLimit) {
            mantissa = mantissa * 10 + (*p - '0');
            --power;
            ++taken;
            ++fractionTaken;
        }
    }
}

// What follows the digits of a number.
enum class Suffix { Read, Invalid, Refused };

// Reads the exponent, scale letter or end mark at p into power, sign and
// percent. Invalid: the value is written but the text refused; Refused: the
// text is refused before the value is written.
Suffix readSuffix(const unsigned char*& p, const NumberReadRules& rules, int& power, double& sign, int* percent)
{
    // The letter is left at p, and the scan in ParseNumberText passes over it and a unit after it:
    // 47kOhm reads as 47000.
    if (const std::optional<int> scale = scaleLetterPower(p)) {
        power += *scale;
        return Suffix::Read;
    }
    switch (*p) {
    case 'e':
    case 'E':
    case 'd':
    case 'D': ++p; return addExponentDigits(p, rules.exponentLimit, power) ? Suffix::Read : Suffix::Refused;
    case '%':
        if (!rules.percentAllowed)
            return Suffix::Refused;
        power -= 2;
        if (percent)
            *percent = 1;
        return Suffix::Read;
    case '\0':
    case '\r':
    case ' ':
    case '}':
    case ')': return Suffix::Read;
    case '-':
        // A minus before two digits makes the value 0 and the text still accepted: 12-34 reads as
        // 0. Stepping over the minus matters, as the closing scan would refuse it.
        if (isDigit(p[1]) && isDigit(p[2])) {
            sign = 0.0;
            ++p;
            return Suffix::Read;
        }
        return rules.browserEnd ? Suffix::Refused : Suffix::Read;
    default: break;
    }
    if (!rules.browserEnd)
        return Suffix::Refused;
    switch (*p) {
    case '\n':
    case ',': return Suffix::Read;
    case 'O':
    case 'o': return Suffix::Invalid;
    default: ++p; return Suffix::Read;
    }
}

} // namespace

NumberReadRules SpiceValueRules(bool percentAllowed)
{
    NumberReadRules rules;
    rules.skipLeadingBlanks = true;
    rules.percentAllowed = percentAllowed;
    rules.fractionDigitLimit = 8;
    rules.digitLimit = 1 << 30;
    // The power of ten stays well inside a 16-bit count.
    rules.exponentLimit = 30000;
    rules.clampPower = true;
    rules.browserEnd = true;
    rules.refuseFrom = 0xC8;
    return rules;
}

// Answers 1 for accepted text and 0 for refused. A refusal can come after value has been written:
// 3k+2 stores 3000 and answers 0, so value counts only together with the answer.
int ParseNumberText(const char* text, double& value, const NumberReadRules& rules, int* percent)
{
    if (percent)
        *percent = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    if (rules.skipLeadingBlanks)
        while (*p == ' ' || *p == '\t')
            ++p;
    double sign = 1.0;
    if (*p == '-') {
        sign = -1.0;
        ++p;
    }
    // Null, empty text and a lone minus read as 0 and are accepted.
    if (*p == '\0') {
        value = 0.0;
        return 1;
    }
    if (!isDigit(*p) && *p != '.')
        return 0;

    std::uint64_t mantissa = 0;
    int power = 0;
    readMantissa(p, rules, mantissa, power);
    const Suffix suffix = readSuffix(p, rules, power, sign, percent);
    if (suffix == Suffix::Refused)
        return 0;
    if (rules.clampPower)
        power = std::clamp(power, -rules.exponentLimit, rules.exponentLimit);
    // Zero stays zero under any power (the scale of a large one is infinite).
    value = mantissa == 0 ? sign * 0.0 : sign * static_cast<double>(mantissa) * scaleOf(power);
    if (suffix == Suffix::Invalid)
        return 0;

    // A blank ends the scan, so what follows it is not looked at; an arithmetic sign before that
    // refuses the text.
    for (;; ++p) {
        unsigned char c = *p;
        if (c == '\0' || c == '\r' || c == ' ')
            return 1;
        if (c == '+' || c == '-' || c == '/' || c == '\\' || c == '*' || c >= rules.refuseFrom)
            return 0;
    }
}

int ParseEngNumber(const char* text, double& value, EngTrailingBytes trailing)
{
    NumberReadRules rules;
    // The stricter setting refuses all bytes beyond ASCII in the closing scan; the other lets 0x80
    // to 0xC7 pass.
    rules.refuseFrom = trailing == EngTrailingBytes::RefuseFrom0xC8 ? 0xC8 : 0x80;
    return ParseNumberText(text, value, rules);
}

// Looks at the characters one by one, then lets strtod read what it can, so passing is not the
// same as being read whole: 1.2.3 passes and stores 1.2. Empty text passes and leaves value alone.
bool CheckNumberText(const std::string& text, double* value)
{
    bool sawSign = false, sawDigit = false, sawExponent = false;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isDigit(c)) {
            sawDigit = true;
        } else if (c == '.') {
            // accepted anywhere
        } else if (c == 'e' || c == 'E') {
            if (sawExponent || !sawDigit)
                return false;
            sawExponent = true;
        } else if (c == '+' || c == '-') {
            if (!sawExponent && (sawSign || sawDigit))
                return false;
            sawSign = true;
        } else {
            return false;
        }
    }
    if (value && !text.empty()) {
        const char* begin = text.c_str();
        char* end = nullptr;
        double v = readDouble(begin, &end);
        if (end != begin)
            *value = v;
    }
    return true;
}

// Only tests the text and drops the two values: (1k,2m) or a plain number gives 1, other text a
// warning beep and 0. What stands outside the parentheses is not looked at.
int ParseComplexText(const std::string& text)
{
    const auto npos = std::string::npos;
    std::size_t open = text.find('('), close = text.find(')'), comma = text.find(',');
    double re = 0.0, im = 0.0;
    if (open != npos && comma != npos && close != npos && open < comma && comma < close) {
        if (ParseEngNumber(text.substr(open + 1, comma - open - 1).c_str(), re) &&
            ParseEngNumber(text.substr(comma + 1, close - comma - 1).c_str(), im))
            return 1;
    } else if (open == npos && close == npos && comma == npos && ParseEngNumber(text.c_str(), re)) {
        return 1;
    }
    platform::messages().beep(platform::mb::IconWarning);
    return 0;
}
