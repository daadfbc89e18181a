#include "common/natural_order.h"

#include <cstddef>

namespace korvalen {

namespace {

// Capitals fold to small letters and "@" to the code after "z"; bytes from
// 128 fold to themselves and so sort after all of ASCII.
unsigned fold(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 'a';
    if (u == '@')
        return '{';
    return u;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The digit run starting at pos, without its leading zeros; pos moves past it.
std::string_view digit_run(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && text[pos] == '0')
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// Compares two runs of significant digits by value, whatever their length.
int compare_values(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

int CompareNaturalNoCase(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && j < b.size() && !is_digit(a[i]) && fold(a[i]) == fold(b[j])) {
            ++i;
            ++j;
        }
        if (i == a.size())
            return j == b.size() ? 0 : -1;
        if (j == b.size())
            return 1;
        if (!(is_digit(a[i]) && is_digit(b[j])))
            return static_cast<int>(fold(a[i])) - static_cast<int>(fold(b[j]));
        const int by_value = compare_values(digit_run(a, i), digit_run(b, j));
        if (by_value != 0)
            return by_value;
    }
}

int CompareNatural(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            if (const int by_value = compare_values(digit_run(a, i), digit_run(b, j)); by_value != 0)
                return by_value;
            continue;
        }
        const auto x = static_cast<signed char>(a[i]);
        const auto y = static_cast<signed char>(b[j]);
        if (x != y)
            return x > y ? 1 : -1;
        ++i;
        ++j;
    }
    if (a.size() != b.size())
        return a.size() > b.size() ? 1 : -1;
    return 0;
}

} // namespace korvalen
