// Kinds of measured quantities.
#include "browser/parts/measured_kind.h"

#include <gtest/gtest.h>

using namespace browser;

TEST(MeasuredKind, Classification)
{
    const struct {
        const char* text;
        int kind;
    } cases[] = {{"@Q1[ib]", 4}, {"@R1[p]", 5}, {"@C1[q]", 3}, {"@X1", 3},  {"@R1[I]", 3}, {"@R1[", 3},
                 {"", 3},        {"   ", 3},    {"db(v(2))", 3}, {"2", 3},  {"  r1", 0},   {"L1", 1},
                 {"cap", 2},     {"i(v1)", 4},  {"Pout", 5},   {"time", 7}, {"v(3)", 3},  {"Dmax", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyMeasuredQuantity(c.text), c.kind) << '"' << c.text << '"';
}
