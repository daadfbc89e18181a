/*
 * Puts a stricter check in front of the global SPICE number reader and wraps the global writer.
 * ParseSpiceValue finds where the number ends, tests the character that follows and only then
 * hands the text on.
 */
#include "setup/spice_values.h"

#include "common/spice_number.h"

namespace setup {

namespace {

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Where the number of a text ends: after blanks, a "-", the digits with
// their fraction and an exponent. npos when no digit was found.
std::size_t numberEnd(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    if (i < t.size() && t[i] == '-')
        ++i;
    bool digits = false;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        digits = true;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return std::string_view::npos;
    // The exponent counts only if a digit follows: "1.5e-3" ends at 6, but in "2E" the end stays
    // before the letter, which is then judged as a following character.
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-' || t[j] == '_'))
            ++j;
        if (j < t.size() && isDigit(t[j])) {
            while (j < t.size() && isDigit(t[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

bool allowedAfterNumber(char c) noexcept
{
    switch (c) {
    case 'F':
    case 'f':
    case 'P':
    case 'p':
    case 'N':
    case 'n':
    case 'U':
    case 'u':
    case 'M':
    case 'm':
    case 'K':
    case 'k':
    case 'G':
    case 'g':
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case ',':
    case ')':
    case '}':
    case '-': return true;
    default: return false;
    }
}

} // namespace

int ParseSpiceValue(std::string_view text, double& value)
{
    std::size_t end = numberEnd(text);
    std::size_t first = text.find_first_not_of(" \t-");
    // An empty text, or one of blanks and minus signs alone, passes this test and is left to the
    // global reader.
    if (end == std::string_view::npos && first != std::string_view::npos)
        return 0; // no digits: an expression or a word
    if (end != std::string_view::npos && end < text.size() && !allowedAfterNumber(text[end]))
        return 0;
    // The copy provides the terminating null that a view may lack. The "::" is essential, as
    // without it the function would call itself.
    std::string copy(text);
    return ::ParseSpiceValue(copy.c_str(), value);
}

std::string FormatSpiceValue(double value)
{
    std::string out;
    ::FormatSpiceValue(0, out, value);
    return out;
}

void NormalizeSpiceValue(std::string& text)
{
    double value = 0.0;
    if (!ParseSpiceValue(text, value))
        value = 0.0;
    text = FormatSpiceValue(value);
}

} // namespace setup
