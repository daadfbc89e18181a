// The circuit a batch's engine keeps: which differences between two cases'
// circuits become "alter" and "altermod" commands and which load the
// circuit anew, and the value texts handed to those commands. That the
// altered circuit gives the results of one read anew is shown by the
// engine itself, in case_feed_test.
#include "engine/kept_circuit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The expected text drops the decimal point and any leading zeros, then lowers the power of ten by
// one for each digit that stood after the point. For 1.023456K that is six digits taken from the
// scale's 3, so 1023456e-3; for 0.0022u it is four taken from -6, so 22e-10. Trailing zeros stay:
// 1.234560E+12 keeps seven digits and gets 12 - 6 = 6.
TEST(KeptCircuitTest, ValuesAreWrittenAsWholeDigitsAndAPowerOfTen)
{
    // An empty optional means that the value has no such text and must be refused, not rounded.
    struct Case {
        const char* value;
        std::optional<std::string> exact;
    };
    const std::vector<Case> cases = {
        {"1.023456K", "1023456e-3"},
        {"999.1234", "9991234e-4"},
        {"4.7e-9", "47e-10"},
        {"1.234560E+12", "1234560e6"},
        {"2MEG", "2e6"},
        {"3.3meg", "33e5"},
        {"-0.5", "-5e-1"},
        {".5m", "5e-4"},
        {"47", "47e0"},
        {"0.0022u", "22e-10"},
        {"1f", "1e-15"},
        {"1t", "1e12"},
        {"1mil", std::nullopt},             // no power of ten
        {"1kohm", std::nullopt},            // a unit after the scale
        {"{2*r}", std::nullopt},            // an expression
        {"1e", std::nullopt},               // no exponent's digits
        {"1.2.3", std::nullopt},            //
        {"", std::nullopt},                 //
        {"e5", std::nullopt},               // no digits
        {"+1", std::nullopt},               // a sign ngspice's readers take differently
        {"1234567890123456", std::nullopt}, // more digits than a double holds whole
    };
    // The texts themselves are compared, not the numbers they stand for, so 470e-1 would fail
    // where 47e0 is expected.
    for (const Case& c : cases)
        EXPECT_EQ(engine::exactValueText(c.value), c.exact) << c.value;
}

// Takes the lines by value, so the caller's circuit stays as it was and can serve the next case.
// The index counts from 0 with the title and is not checked, so it must lie within the list.
Lines withLine(Lines lines, std::size_t index, const std::string& text)
{
    lines[index] = text;
    return lines;
}

TEST(KeptCircuitTest, OnlyValueChangesBecomeAlterations)
{
    // The cases below pick lines by position: 2 is the source, 3 the resistor, 4 the capacitor, 6
    // the model, 8 the resistor inside the subcircuit and 11 the analysis. A line inserted here
    // shifts those numbers.
    const Lines base = {"mc case",
                        "* Lot 1 case 1",
                        "V1 in 0 1",
                        "R1 in out 1.000000K",
                        "C1 out 0 1.000000U",
                        "D1 out 0 dm",
                        ".model dm D (IS=1.000000e-14 N=1.05 level=1)",
                        ".subckt blk a b",
                        "R9 a b 1K",
                        ".ends",
                        "X1 in 0 blk",
                        ".op",
                        ".end"};
    // The new line goes in before .end, which stays last.
    Lines grown = base;
    grown.insert(grown.end() - 1, "R3 out 0 1k");
    // Two changed lines, three changed values: the commands are expected in line order, and within
    // the model in the order of its parameters. IS=1.100000e-14 becomes 1100000e-20, as -14 - 6 =
    // -20, and the unchanged level yields no command.
    Lines twoValues = withLine(base, 3, "R1 in out 1.023456K");
    twoValues[6] = ".model dm D (IS=1.100000e-14 N=1.07 level=1)";
    // K1 names L1, so the inductor change that gives an alter command in the uncoupled circuit
    // must load this one anew.
    const Lines coupled = {"l case",       "V1 in 0 1",   "L1 in 0 1m",  "L2 out 0 1m",
                           "K1 L1 L2 0.9", "R1 out 0 1k", ".tran 1u 1m", ".end"};
    const Lines uncoupled = {"l case", "V1 in 0 1", "L1 in 0 1m", "R1 in 0 1k", ".tran 1u 1m", ".end"};
    // An empty list and an empty optional differ: the first says that the loaded circuit can be
    // kept without any command, the second that it must be loaded anew.
    struct Case {
        const char* what;
        Lines loaded;
        Lines next;
        std::optional<Lines> commands;
    };
    // Where a case needs another kind of model, both circuits get it, so that the parameter's
    // value is the only difference between them.
    const std::vector<Case> cases = {
        {"the same circuit", base, base, Lines{}},
        {"a resistor's value", base, withLine(base, 3, "R1 in out 1.023456K"), Lines{"alter r1 = 1023456e-3"}},
        {"a capacitor's value", base, withLine(base, 4, "C1 out 0 0.9876543U"), Lines{"alter c1 = 9876543e-13"}},
        {"a source's value", base, withLine(base, 2, "V1 in 0 1.5"), Lines{"alter v1 = 15e-1"}},
        {"an inductor's value", uncoupled, withLine(uncoupled, 2, "L1 in 0 1.1m"), Lines{"alter l1 = 11e-4"}},
        {"a comment", base, withLine(base, 1, "* Lot 1 case 2"), Lines{}},
        {"a model parameter and a value", base, twoValues,
         Lines{"alter r1 = 1023456e-3", "altermod dm is = 1100000e-20", "altermod dm n = 107e-2"}},
        {"a model parameter written with blanks", base, withLine(base, 6, ".model dm D (IS = 2e-14 N=1.05 level=1)"),
         Lines{"altermod dm is = 2e-14"}},
        {"a node", base, withLine(base, 3, "R1 in out2 1.000000K"), std::nullopt},
        {"a value inside a subcircuit", base, withLine(base, 8, "R9 a b 1.1K"), std::nullopt},
        {"the analysis", base, withLine(base, 11, ".tran 1u 1m"), std::nullopt},
        {"the title", base, withLine(base, 0, "mc case 2"), std::nullopt},
        {"a value that is an expression", base, withLine(base, 3, "R1 in out {2k}"), std::nullopt},
        {"a value of zero", base, withLine(base, 2, "V1 in 0 0.000"), std::nullopt},
        {"a value with a unit", base, withLine(base, 3, "R1 in out 1.1kohm"), std::nullopt},
        {"a model's level", base, withLine(base, 6, ".model dm D (IS=1.000000e-14 N=1.05 level=3)"), std::nullopt},
        {"a model's parameters", base, withLine(base, 6, ".model dm D (IS=1.000000e-14 N=1.05 RS=1)"), std::nullopt},
        {"a model of a kind not altered", withLine(base, 6, ".model dm nmos (vto=1)"),
         withLine(base, 6, ".model dm nmos (vto=1.1)"), std::nullopt},
        {"a bipolar model of level 1", withLine(base, 6, ".model dm npn (bf=100 level=1)"),
         withLine(base, 6, ".model dm npn (bf=110 level=1)"), Lines{"altermod dm bf = 110e0"}},
        {"a bipolar model of another level", withLine(base, 6, ".model dm npn (bf=100 level=4)"),
         withLine(base, 6, ".model dm npn (bf=110 level=4)"), std::nullopt},
        {"a line more", base, grown, std::nullopt},
        {"an inductor beside a coupling", coupled, withLine(coupled, 2, "L1 in 0 1.1m"), std::nullopt},
        {"an element's other word", base, withLine(base, 4, "C1 out 0 1.000000U ic=1"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::valueAlterations(c.loaded, c.next), c.commands) << c.what;
}

} // namespace
