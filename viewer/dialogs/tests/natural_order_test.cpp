// The order of names: case-blind, digit runs by value, "@" after letters.
#include "viewer/dialogs/natural_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using viewerdlg::CompareNaturalNoCase;

int sign(int v)
{
    return (v > 0) - (v < 0);
}

struct OrderCase {
    const char* a;
    const char* b;
    int expected; // sign of the comparison
};

TEST(NaturalOrder, ComparesByCaseBlindTextAndDigitValues)
{
    const OrderCase cases[] = {
        {"", "", 0},
        {"", "a", -1},
        {"item", "item2", -1},
        {"Item2", "item2", 0},
        {"v(2)", "v(10)", -1},
        {"run9", "run10", -1},
        {"R10", "r9", 1},
        {"a007", "a7", 0},
        {"a007b", "a7c", -1},
        {"x@", "xz", 1},
        {"x@", "xZ", 1},
        {"abc", "abd", -1},
        {"v(1)", "v(1)x", -1},
        {"n1a", "n1", 1},
        // Digit runs longer than any machine integer still compare by value.
        {"n123456789012345678901", "n123456789012345678902", -1},
        {"n00000000000000000000000009", "n10", -1},
        // Runs just past 32 and 64 bits, which would wrap in a machine word.
        {"n4294967296", "n4294967295", 1},
        {"n4294967296", "n1", 1},
        {"n18446744073709551616", "n18446744073709551615", 1},
        {"n18446744073709551616", "n2", 1},
        {"U", "U1", -1},
        {"R1A", "r1b", -1},
        {"R1A", "r1a", 0},
        {"\xE9", "z", 1},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(sign(CompareNaturalNoCase(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(CompareNaturalNoCase(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(NaturalOrder, InsertIndexKeepsTheListOrderedAndGoesBeforeEqualEntries)
{
    std::vector<std::string> list;
    for (const char* name : {"v(10)", "v(2)", "v(1)"})
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(viewerdlg::NaturalInsertIndex(list, name)), name);
    EXPECT_EQ(list, (std::vector<std::string>{"v(1)", "v(2)", "v(10)"}));
    EXPECT_EQ(viewerdlg::NaturalInsertIndex(list, "V(2)"), 1u);
    EXPECT_EQ(viewerdlg::NaturalInsertIndex(list, "w"), 3u);
}

} // namespace
