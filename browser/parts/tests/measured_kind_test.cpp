// Kinds of measured quantities.
#include "browser/parts/measured_kind.h"

#include <gtest/gtest.h>

using namespace browser;

// A device reference is classed by the lower-case letter after its bracket, any
// other text by its first letter after leading blanks; what no rule takes is a
// voltage.
TEST(MeasuredKind, Classification)
{
    namespace k = quantitykind;
    const struct {
        const char* text;
        int kind;
    } cases[] = {
        {"@Q1[ib]", k::Current}, {"@R1[p]", k::Power},  {"@C1[q]", k::Voltage},  {"@R1[I]", k::Voltage},
        {"@X1", k::Voltage},     {"@R1[", k::Voltage},  {"", k::Voltage},        {"   ", k::Voltage},
        {"  r1", k::Resistance}, {"L1", k::Inductance}, {"cap", k::Capacitance}, {"i(v1)", k::Current},
        {"Pout", k::Power},      {"time", k::Time},     {"Dmax", k::Voltage},    {"db(v(2))", k::Voltage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyMeasuredQuantity(c.text), c.kind) << '"' << c.text << '"';
}
