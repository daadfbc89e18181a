/*
 * Reads SPICE number texts into doubles and writes doubles back in the short form with a scale
 * suffix. Reading goes to the parser of eng_number.h under the SPICE rules; writing picks the
 * power of 1000 here and leaves the digits to the print functions of that header.
 * NormalizeSpiceValue runs both in turn. Nothing is kept between calls.
 */
#include "common/spice_number.h"

#include "common/eng_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Suffixes by power of 1000, index 1 (femto) to 9 (giga).
constexpr const char* kSuffixes[10] = {"", "f", "p", "n", "u", "m", "", "k", "Meg", "G"};

} // namespace

int ParseSpiceNumber(const char* text, double& value, int& percent, bool percentAllowed)
{
    return ParseNumberText(text, value, SpiceValueRules(percentAllowed), &percent);
}

int ParseSpiceValue(const char* text, double& value)
{
    int percent = 0;
    return ParseSpiceNumber(text, value, percent, false);
}

int FormatSpiceValue(int digits, std::string& out, double x)
{
    // No caller asks for more than 7; the cap keeps every text within the
    // 32-byte buffer of the other overload.
    digits = std::min(digits, 12);
    double a = std::fabs(x);
    // Zero is below 1e-15 as well, so it enters this branch and is told apart inside it.
    if (std::isnan(x) || a >= 9.99e11 || a < 1e-15) {
        if (x == 0.0)
            out.assign(1, '0');
        else
            out = PrintExponentNumber(x, std::max(2 + digits, 0), false);
        return 0;
    }
    double l = 1e-15;
    int index = 0;
    // 4700 stops at l = 1e6 with index 7, which gives m = 4.7 and the suffix k.
    while (a > l) {
        l *= 1000.0;
        ++index;
    }
    double m = a / (l * 0.001);
    // 999.6 would round to 1000, so it becomes 0.9996 with the next suffix. An exact 1000 that
    // stopped one step early is moved on here too.
    if (m >= 999.5) {
        m /= 1000.0;
        ++index;
    }
    index = std::clamp(index, 1, 9);
    if (x < 0)
        m = -m;

    int width = 1, precision = 2;
    // 0.47 arrives as 470 with index 5 and is rescaled to 0.47 with three decimals and no suffix.
    if (index == 5 && m > 99.9999) {
        m /= 1000.0;
        index = 6;
        width = 0;
        precision = 3;
    } else if (std::fabs(m) > 99.99999) {
        width = 3;
        precision = 0;
    } else if (std::fabs(m) > 9.999999) {
        width = 2;
        precision = 1;
    }
    precision = digits < 0 ? 0 : precision + digits;
    out = PrintFixedNumber(m, width, precision) + kSuffixes[index];
    return 1;
}

int FormatSpiceValue(int digits, char* out, double x)
{
    std::string text;
    int result = FormatSpiceValue(digits, text, x);
    std::size_t n = std::min(text.size(), kSpiceValueBufferSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return result;
}

int ReadSpiceValueText(std::string text, double& value)
{
    if (text.size() > kSpiceValueTextLimit)
        text.resize(kSpiceValueTextLimit);
    if (text == "INVALID" || text == "???")
        return 1;
    return ParseSpiceValue(text, value);
}

void NormalizeSpiceValue(std::string& text)
{
    // Stays 0 when the parser writes nothing, so such a text becomes "0".
    double value = 0.0;
    ParseSpiceValue(text, value);
    FormatSpiceValue(kBrowserExtraDecimals, text, value);
}

void TrimValueToken(std::string& text)
{
    std::size_t start = text.find_first_not_of(" \t\r\n\v\f");
    text.erase(0, start == std::string::npos ? text.size() : start);
    if (text.empty())
        return;
    // "{a + b} x" is searched from behind the brace and keeps "{a + b}"; "10k ohm" keeps "10k".
    std::size_t brace = text.find('}', 1);
    std::size_t from = brace == std::string::npos ? 1 : brace + 1;
    std::size_t cut = text.find_first_of(" \t\r\n", from);
    if (cut != std::string::npos)
        text.resize(cut);
}
