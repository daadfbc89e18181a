#include "browser/generators/generator_numbers.h"

#include "common/spice_number.h"

#include <cmath>

namespace browser::generators {

namespace {

constexpr const char* kWhiteSpace = " \t\r\n";

// The power of ten of the last significant digit kept.
double DigitScale(double value, int digits)
{
    const int keep = digits < 1 ? 1 : digits;
    return std::pow(10.0, std::floor(std::log10(std::fabs(value))) - (keep - 1));
}

// Quotients within this of a whole number count as that number, so that a
// value already on a digit is not moved by the rounding error of the division.
constexpr double kWholeSlack = 1e-9;

} // namespace

double SpiceValueOrZero(const std::string& text)
{
    if (text.find('{') != std::string::npos)
        return 0.0;
    double value = 0.0;
    if (!ParseSpiceValue(text, value) || !std::isfinite(value))
        return 0.0;
    return value;
}

std::string SpiceText(double value, int digits)
{
    std::string out;
    FormatSpiceValue(digits, out, value);
    return out;
}

double RoundUpToDigits(double value, int digits)
{
    if (value == 0.0 || !std::isfinite(value))
        return value;
    const double scale = DigitScale(value, digits);
    return std::ceil(value / scale - kWholeSlack) * scale;
}

double RoundDownToDigits(double value, int digits)
{
    if (value == 0.0 || !std::isfinite(value))
        return value;
    const double scale = DigitScale(value, digits);
    return std::floor(value / scale + kWholeSlack) * scale;
}

void TrimTrailingWhiteSpace(std::string& text)
{
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void TrimLeadingWhiteSpace(std::string& text)
{
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    text.erase(0, first == std::string::npos ? text.size() : first);
}

} // namespace browser::generators
