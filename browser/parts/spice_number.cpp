/*
 * Converts between numbers and SPICE text with scale suffixes, and moves such values in and out of
 * edit controls. The parser gathers digits as an integer with a separate power of ten and scales
 * once at the end; the formatter picks a power of 1000 and a width that shows about three
 * significant digits. The control functions are built on these two. Parsing can store a value and
 * still report failure, so callers must look at the result before using it.
 */
#include "browser/parts/spice_number.h"

#include "common/eng_number.h"
#include "platform/data_exchange.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Suffixes by power of 1000, index 1 (femto) to 9 (giga).
constexpr const char* kSuffixes[10] = {"", "f", "p", "n", "u", "m", "", "k", "Meg", "G"};

constexpr int kFractionDigitsUsed = 8;
// Digits beyond what the accumulator holds only raise the power of ten.
constexpr std::int64_t kAccumulatorLimit = 100000000000000000LL; // 1e17
// The power of ten is held in a 16-bit count; keep it well inside.
constexpr int kPowerLimit = 30000;

constexpr const char* kInvalidSpiceValue = "Invalid Spice Value";

inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

} // namespace

// Returns 1 when the text is accepted and 0 otherwise. "4.7k" gives mantissa 47 and power -1, the
// suffix raises the power to 2, and the result is 4700.
int ParseSpiceNumber(const char* text, double& value, int& percent, bool percentAllowed)
{
    percent = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p == ' ' || *p == '\t')
        ++p;
    std::int64_t sign = 1;
    if (*p == '-') {
        sign = -1;
        ++p;
    }
    // Empty text counts as a valid 0.
    if (*p == '\0') {
        value = 0.0;
        return 1;
    }
    if (!isDigit(*p) && *p != '.')
        return 0;

    std::int64_t mantissa = 0;
    int power = 0;
    for (; isDigit(*p); ++p) {
        // Below 1e17, one more digit keeps the mantissa under 1e18, which fits in 64 bits.
        if (mantissa < kAccumulatorLimit)
            mantissa = mantissa * 10 + (*p - '0');
        else
            ++power;
    }
    if (*p == '.') {
        int used = 0;
        for (++p; isDigit(*p); ++p) {
            // Fraction digits past the limit are dropped without rounding and leave the power
            // alone.
            if (used < kFractionDigitsUsed && mantissa < kAccumulatorLimit) {
                mantissa = mantissa * 10 + (*p - '0');
                --power;
                ++used;
            }
        }
    }

    bool valid = true;
    if (const std::optional<int> scale = ScaleLetterPower(p)) {
        power += *scale;
    } else {
        switch (*p) {
        case 'E':
        case 'e':
        case 'D':
        case 'd':
            ++p;
            if (!AddExponentDigits(p, kPowerLimit, power))
                return 0;
            break;
        case '%':
            if (!percentAllowed)
                return 0;
            // "5%" becomes 0.05, with percent set to 1.
            power -= 2;
            percent = 1;
            break;
        case '\0':
        case '\r':
        case '\n':
        case ' ':
        case ',':
        case ')':
        case '}': break;
        case 'O':
        case 'o': valid = false; break;
        case '-':
            if (isDigit(p[1]) && isDigit(p[2])) {
                // A minus sign followed by two digits, as in "1-23", is accepted and reads as 0.
                sign = 0;
                ++p;
            } else {
                return 0;
            }
            break;
        default: ++p; break;
        }
    }

    power = std::clamp(power, -kPowerLimit, kPowerLimit);
    double v = static_cast<double>(sign * mantissa);
    if (power >= 16 || power <= -16)
        v *= std::pow(10.0, power);
    else if (power >= 0)
        v *= kPowersOfTen[power];
    else
        v *= 1.0 / kPowersOfTen[-power];
    // Stored before the last checks, so a refused text may already have changed value.
    value = v;
    if (!valid)
        return 0;

    // Unit letters after the number are passed over, as in "10uF", but an operator further on, as
    // in "2k*3", refuses the text because it is an expression.
    for (;; ++p) {
        unsigned char c = *p;
        if (c == '\0' || c == '\r' || c == ' ')
            return 1;
        if (c == '+' || c == '-' || c == '/' || c == '\\' || c == '*' || c >= 0xC8)
            return 0;
    }
}

int ParseSpiceValue(const char* text, double& value)
{
    int percent = 0;
    return ParseSpiceNumber(text, value, percent, false);
}

// Returns 1 for a text in suffix form, 0 for plain "0" or exponent form. With digits 0, 4700 ends
// at index 7 with m = 4.7 and is written with two decimals and "k".
int FormatSpiceValue(int digits, std::string& out, double x)
{
    // No caller asks for more than 7; the cap keeps every text within the
    // 32-byte buffer of the other overload.
    digits = std::min(digits, 12);
    double a = std::fabs(x);
    if (std::isnan(x) || a >= 9.99e11 || a < 1e-15) {
        if (x == 0.0)
            out.assign(1, '0');
        else
            out = PrintExponentNumber(x, std::max(2 + digits, 0), false);
        return 0;
    }
    double l = 1e-15;
    int index = 0;
    while (a > l) {
        l *= 1000.0;
        ++index;
    }
    double m = a / (l * 0.001);
    // Keeps rounding from showing 1000 of a unit: 999.7 becomes 0.9997 at the next index and
    // prints as 1.00k. It also catches exactly 1e-15, which leaves the loop at index 0 with m near
    // 1000.
    if (m >= 999.5) {
        m /= 1000.0;
        ++index;
    }
    index = std::clamp(index, 1, 9);
    if (x < 0)
        m = -m;

    int width = 1, precision = 2;
    // A positive value above 99.9999 milli is written without a suffix: 0.25 arrives as 250 milli
    // and goes out as 0.25 with three decimals.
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
    // Negative digits drop the decimals altogether.
    precision = digits < 0 ? 0 : precision + digits;
    out = PrintFixedNumber(m, width, precision) + kSuffixes[index];
    return 1;
}

int FormatSpiceValue(int digits, char* out, double x)
{
    std::string text;
    int result = FormatSpiceValue(digits, text, x);
    // Longer text is cut to fit; out must have room for kSpiceValueBufferSize bytes.
    std::size_t n = std::min(text.size(), kSpiceValueBufferSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return result;
}

int GetWindowSpiceValue(const QWidget* window, double& value)
{
    if (!window)
        return 0;
    std::string text = platform::controlText(window);
    if (text.size() > 18)
        text.resize(18);
    // These placeholders are accepted without writing value, so the caller's number stays.
    if (text == "INVALID" || text == "???")
        return 1;
    return ParseSpiceValue(text, value);
}

void SetWindowSpiceValue(QWidget* window, double value)
{
    if (value == std::numeric_limits<double>::infinity())
        return;
    std::string text;
    FormatSpiceValue(kBrowserSpiceDigits, text, value);
    platform::setControlText(window, text);
}

void DDX_SpiceValue(platform::DataExchange& dx, int controlId, double& value)
{
    QWidget* control = dx.prepareEditControl(controlId);
    if (!control)
        return;
    if (dx.saveAndValidate()) {
        const double old = value;
        if (!GetWindowSpiceValue(control, value)) {
            // The failed parse may have overwritten value, so the old number is put back before it
            // is shown again.
            value = old;
            platform::messages().show(kInvalidSpiceValue, dx.caption(), platform::mb::Ok);
            SetWindowSpiceValue(control, old);
            dx.fail();
        }
    }
    // After a successful save this rewrites the user's entry in the standard form.
    SetWindowSpiceValue(control, value);
}

void NormalizeSpiceValue(std::string& text)
{
    double value = 0.0;
    // The result is not looked at: "abc" leaves value at 0 and the text becomes "0".
    ParseSpiceValue(text, value);
    FormatSpiceValue(kBrowserSpiceDigits, text, value);
}

void TrimValueToken(std::string& text)
{
    std::size_t start = text.find_first_not_of(" \t\r\n\v\f");
    text.erase(0, start == std::string::npos ? text.size() : start);
    if (text.empty())
        return;
    // Blanks inside braces belong to the value, so the cut is sought after the "}": "{a + b} x"
    // becomes "{a + b}", and "10k 5" becomes "10k".
    std::size_t brace = text.find('}', 1);
    std::size_t from = brace == std::string::npos ? 1 : brace + 1;
    std::size_t cut = text.find_first_of(" \t\r\n", from);
    if (cut != std::string::npos)
        text.resize(cut);
}
