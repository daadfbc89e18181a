/*
 * Walks two names side by side, comparing digit runs as numbers and everything else byte by byte
 * in lower case. The first difference decides.
 */
#include "viewer/shell/menu_order.h"

#include <cstddef>

namespace viewershell {
namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

char Lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares the digit runs starting at i and j by value (leading zeros do
// not count); advances both past their runs.
int CompareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) noexcept
{
    // "007" and "7" both leave the run "7" and compare equal; a run of zeros alone leaves an empty
    // one.
    while (i < a.size() && a[i] == '0')
        ++i;
    while (j < b.size() && b[j] == '0')
        ++j;
    std::size_t startA = i;
    std::size_t startB = j;
    while (i < a.size() && IsDigit(a[i]))
        ++i;
    while (j < b.size() && IsDigit(b[j]))
        ++j;
    std::size_t lenA = i - startA;
    std::size_t lenB = j - startB;
    // With leading zeros gone, the longer run is the larger number: "2" against "10" is length 1
    // against 2. Nothing is converted, so long runs cannot overflow.
    if (lenA != lenB)
        return lenA < lenB ? -1 : 1;
    int order = a.substr(startA, lenA).compare(b.substr(startB, lenB));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

int MenuNameCompare(std::string_view a, std::string_view b) noexcept
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            int order = CompareNumbers(a, i, b, j);
            if (order != 0)
                return order;
            // Both indexes already stand past their runs.
            continue;
        }
        // As unsigned values, bytes above 127 sort after ASCII whether or not char is signed.
        unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
        unsigned char cb = static_cast<unsigned char>(Lower(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace viewershell
