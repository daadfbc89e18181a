// The order in which the suite lists names: letter case does not count,
// digit runs compare by their value (v(2) before v(10), run9 before run10),
// and "@" sorts after every letter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvalen {

// Negative, 0 or positive as a orders before, with or after b.
int CompareNaturalNoCase(std::string_view a, std::string_view b);

// -1, 0 or 1: the same order with letter case counting and bytes compared as
// signed values; digit runs compare by value, and when everything else is
// equal the longer text orders after (so x010 after x10, R1 before R1a).
int CompareNatural(std::string_view a, std::string_view b);

// The index at which text goes into a list kept in natural order: before
// the first entry that orders with or after it (so before equal entries),
// else at the end.
template <typename Texts>
std::size_t NaturalInsertIndex(const Texts& entries, std::string_view text)
{
    std::size_t i = 0;
    for (const auto& entry : entries) {
        if (CompareNaturalNoCase(entry, text) >= 0)
            return i;
        ++i;
    }
    return i;
}

} // namespace korvalen
