/*
 * Checks the texts typed into statement fields and reads numbers with SPICE suffixes. The checks
 * work on characters and mostly let empty texts pass, leaving it to the caller whether a value is
 * required. For reading, SplitMantissa cuts off the leading number and ScaleExponent turns the
 * rest into a power of ten; SpiceStringValue multiplies the two.
 */
#include "setup/statement_checks.h"

#include "platform/message_service.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace setup {

namespace {

bool isDigitChar(char c) noexcept
{
    return c >= '0' && c <= '9';
}
bool isLetter(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isNumberChar(char c) noexcept
{
    return isDigitChar(c) || c == '+' || c == '-' || c == '.';
}
bool hasBlankOrTab(std::string_view t) noexcept
{
    return t.find_first_of(" \t") != std::string_view::npos;
}

// Characters that a numeric field never holds (outside a braced expression).
constexpr std::string_view kForbiddenInValue = " \t:;,?!@#$%^&*/()\\><[]{}~`_=|";

// Powers of ten are kept within what a double can hold, so that absurd
// exponents give infinity or zero rather than undefined arithmetic.
constexpr int kExponentLimit = 400;

double powerOfTen(int e)
{
    e = std::clamp(e, -kExponentLimit, kExponentLimit);
    double p = std::pow(10.0, std::abs(e));
    // At the limit pow gives infinity, so a negative exponent gives 1 / infinity, which is zero.
    return e < 0 ? 1.0 / p : p;
}

int readInteger(std::string_view text)
{
    // atoi's reading: blanks, a sign, digits; the rest is ignored. Values
    // beyond int are held at the limits.
    std::string copy(text);
    long v = std::strtol(copy.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

bool IsExpression(std::string_view text) noexcept
{
    return !text.empty() && text.front() == '{' && text.back() == '}';
}

// One pass over the mantissa, then either a scale letter or an exponent. Empty texts and those
// starting with a brace pass unread. What follows a scale letter is not examined, so "10kohm" is
// accepted.
bool TestSpiceNumber(std::string_view text) noexcept
{
    if (text.empty() || text.front() == '{')
        return true;
    bool digitSeen = false;
    bool pointSeen = false;
    bool inExponent = false;
    bool valid = true;
    std::size_t mantissaLength = 0;
    std::size_t exponentLength = 0;
    char exponentFirst = 0;
    for (char c : text) {
        if (isNumberChar(c)) {
            if (inExponent) {
                if (exponentLength == 0)
                    exponentFirst = c;
                ++exponentLength;
                // "E" made the text invalid until an exponent is seen: "1E5" is valid at the first
                // digit, "1E-" stays invalid and "1E-3" becomes valid at the second character.
                if ((exponentLength == 1 && isDigitChar(exponentFirst)) || exponentLength >= 2)
                    valid = true;
                continue;
            }
            // A sign may only open the mantissa, so "1+2" fails.
            if ((c == '+' || c == '-') && mantissaLength > 0)
                return false;
            if (isDigitChar(c))
                digitSeen = true;
            if (c == '.') {
                if (pointSeen)
                    return false;
                pointSeen = true;
            }
            ++mantissaLength;
            continue;
        }
        // A letter needs a digit before it, and any other character, a blank included, fails.
        if (!isLetter(c) || !digitSeen) {
            valid = false;
            break;
        }
        if (inExponent)
            break;
        char u = upper(c);
        if (u == 'E') {
            inExponent = true;
            valid = false;
            continue;
        }
        if (std::string_view("FGKMNPSTU").find(u) != std::string_view::npos)
            break;
        valid = false;
        break;
    }
    return digitSeen && valid;
}

// Removes the leading run of digits, signs and points from text and returns its value, so "2.2k"
// gives 2.2 and leaves "k". With no such run the result is 0 and text is unchanged.
double SplitMantissa(std::string& text)
{
    std::size_t n = 0;
    while (n < text.size() && isNumberChar(text[n]))
        ++n;
    std::string run = text.substr(0, n);
    text.erase(0, n);
    return std::strtod(run.c_str(), nullptr);
}

// Accepts a whole value or just its suffix: "2.5Meg" and "Meg" both give 6, "1E-3" gives -3.
// Without a known letter the result is 0, a factor of one.
int ScaleExponent(std::string_view text) noexcept
{
    if (text.empty())
        return 0;
    std::string_view suffix = text;
    if (isNumberChar(text.front())) {
        std::size_t i = 0;
        while (i < text.size() && !isLetter(text[i]))
            ++i;
        if (i == text.size())
            return 0;
        suffix = text.substr(i);
    }
    switch (upper(suffix.front())) {
    case 'E': return readInteger(suffix.substr(1));
    case 'F': return -15;
    case 'G': return 9;
    case 'K': return 3;
    case 'M':
        // Must be tested before plain M, which means milli.
        if (suffix.size() >= 3 && upper(suffix[1]) == 'E' && upper(suffix[2]) == 'G')
            return 6;
        return -3;
    case 'N': return -9;
    case 'P': return -12;
    case 'T': return 12;
    case 'U': return -6;
    default: return 0;
    }
}

double SpiceStringValue(std::string_view text, bool& empty)
{
    empty = text.empty();
    if (empty)
        return 0.0;
    std::string rest(text);
    // SplitMantissa shortens rest, so this must come before ScaleExponent: "2.2k" becomes 2.2
    // times 10 to the 3, or 2200.
    double m = SplitMantissa(rest);
    return m * powerOfTen(ScaleExponent(rest));
}

double SpiceStringValue(std::string_view text)
{
    bool empty = false;
    return SpiceStringValue(text, empty);
}

bool ValueLess(std::string_view first, std::string_view second)
{
    return SpiceStringValue(first) < SpiceStringValue(second);
}

bool AllDigits(std::string_view text) noexcept
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigitChar);
}

bool CheckStatementValue(std::string_view text) noexcept
{
    if (text.empty() || IsExpression(text))
        return true;
    if (!TestSpiceNumber(text))
        return false;
    // Catches what TestSpiceNumber lets through: "{a" passes there because of its brace but fails
    // here, as does "10k ohm" because of the blank.
    return text.find_first_of(kForbiddenInValue) == std::string_view::npos;
}

bool CheckSourceRefDes(std::string_view text, bool enabled) noexcept
{
    // Blanks are refused even while the field is disabled; the first letter matters only when it
    // is enabled.
    if (hasBlankOrTab(text))
        return false;
    if (enabled && !text.empty())
        return std::string_view("iIvV").find(text.front()) != std::string_view::npos;
    return true;
}

namespace {

bool looksLikeNode(std::string_view text) noexcept
{
    // Four characters is the length of "V(1)"; the test also makes the fixed indexes below valid.
    if (text.size() < 4)
        return false;
    // One of these signs is enough, so "I(R1)" passes through its second character.
    return text[0] == 'v' || text[0] == 'V' || text[1] == '(' || text.back() == ')';
}

} // namespace

bool CheckOutputNode(std::string_view text, bool enabled) noexcept
{
    if (text.empty())
        return true;
    if (hasBlankOrTab(text))
        return false;
    return !enabled || looksLikeNode(text);
}

bool CheckOutputNodeList(std::string_view text, bool enabled)
{
    if (text.empty())
        return true;
    std::string_view rest = text;
    // Each round takes one item and skips the blanks after its separator, so "V(1); V(2)" gives
    // two items. A trailing separator leaves an empty item, which fails the length test, as does a
    // semicolon after a blank. That length applies even when the field is disabled.
    for (;;) {
        std::size_t cut = rest.find_first_of(" \t;");
        std::string_view item = rest.substr(0, cut);
        if (item.size() < 4 || hasBlankOrTab(item) || (enabled && !looksLikeNode(item)))
            return false;
        if (cut == std::string_view::npos)
            return true;
        rest = rest.substr(cut + 1);
        std::size_t start = rest.find_first_not_of(" \t\r\n");
        rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
    }
}

std::string TrimBlanks(std::string_view text)
{
    constexpr std::string_view ws = " \t\r\n\v\f";
    std::size_t b = text.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    std::size_t e = text.find_last_not_of(ws);
    return std::string(text.substr(b, e - b + 1));
}

void ShowSetupMessage(const std::string& text)
{
    platform::messages().show(text, "Vantro", platform::mb::Ok);
}

} // namespace setup
