/*
 * Trims spaces, lets std::from_chars read the rest and tests the result against the range, which
 * also supplies the numbers of the refusal text.
 */
#include "common/integer_entry.h"

#include <charconv>

namespace korvalen {

std::optional<int> ParseIntegerInRange(const std::string& text, IntegerRange range)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    const char* first = text.data() + start;
    const char* last = text.data() + text.find_last_not_of(' ') + 1;
    // std::from_chars takes no leading '+'.
    if (*first == '+')
        ++first;
    int value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    // "12a" yields 12 but stops at the 'a'; overflow arrives as an error.
    if (error != std::errc() || stop != last || value < range.low || value > range.high)
        return std::nullopt;
    return value;
}

std::string IntegerRangeMessage(IntegerRange range)
{
    return "Please enter an integer between " + std::to_string(range.low) + " and " + std::to_string(range.high) + ".";
}

} // namespace korvalen
