// An integer typed into a dialog's field with its accepted range: the value,
// or none, and the message that refuses the rest.
#pragma once

#include <optional>
#include <string>

namespace korvalen {

struct IntegerRange {
    int low;
    int high;
};

// The value of a decimal text (blanks around it and a leading '+' allowed)
// when it lies in the range; nothing otherwise.
std::optional<int> ParseIntegerInRange(const std::string& text, IntegerRange range);
// "Please enter an integer between LOW and HIGH."
std::string IntegerRangeMessage(IntegerRange range);

} // namespace korvalen
