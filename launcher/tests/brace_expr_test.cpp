#include "launcher/brace_expr.h"

#include "launcher/expr_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

using namespace launcher;

namespace {

BraceResolver table(std::map<std::string, BraceName> names)
{
    return [names](const std::string& n) {
        auto it = names.find(n);
        return it == names.end() ? BraceName{} : it->second;
    };
}

} // namespace

TEST(BraceExpr, Values)
{
    auto names = table({{"W", {0, 2.0, {}, {}}}, {"R", {0, 1000.0, "TOL=5.000000%", {}}}});
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"2*(3+4)", 14}, {"2^3", 8},        {"8/2/2", 2},     {"2*3^2", 18}, {"sin(0)", 0},
        {"-W*3", -6},    {"10-2-3", 5},     {"1K+W", 1002},   {"2*-3", -6},  {"SQRT(16)+ABS(-1)", 5},
        {"log(1)", 0},   {"log10(100)", 2}, {"2E-3*1000", 2}, {"(W)", 2},    {"FLOOR(2.7)*CEIL(0.2)", 2},
        {"1\n+ +2", 3},
    };
    for (const auto& c : cases) {
        BraceResult r = EvaluateBraceExpression(c.text, names);
        ASSERT_EQ(r.status, 0) << c.text << " " << r.message;
        EXPECT_NEAR(r.value, c.value, 1e-12) << c.text;
    }
    BraceResult t = EvaluateBraceExpression("R", names);
    EXPECT_EQ(t.tolerance, "TOL=5.000000%");
}

TEST(BraceExpr, Failures)
{
    auto none = table({});
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"lgt(10)", "Unknown value ->\r"},  {"ext(1)", "Unknown value ->\r"},   {"NOPE*2", "Parameter not known ->\r"},
        {"(1+2", "Missing operation ->\r"}, {"1+2)", "Missing operation ->\r"}, {"2 3", "Unknown operation ->\r"},
        {"1/0", "Unknown value ->\r"},
    };
    for (const auto& c : cases) {
        BraceResult r = EvaluateBraceExpression(c.text, none);
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
    auto swept = table({{"VSW", {-1, 0, {}, "VIN"}}});
    BraceResult s = EvaluateBraceExpression("2*VSW+1", swept);
    EXPECT_EQ(s.status, -1);
    EXPECT_EQ(s.sweptText, "2*VIN");
    EXPECT_FALSE(s.keepAsWritten);
    // A swept parameter itself (no passed value in between) leaves the
    // expression as written.
    BraceResult k = EvaluateBraceExpression("2*VIN+1", table({{"VIN", {-1, 0, {}, {}}}}));
    EXPECT_EQ(k.status, -1);
    EXPECT_TRUE(k.keepAsWritten);
}

// What ngspice evaluates itself (node voltages, branch currents, its own
// functions and constants) leaves the expression to ngspice; the names the
// pass knows can be written as their values for a copy of a subcircuit,
// whose parameters ngspice never sees. A name nobody knows stays an error.
TEST(BraceExpr, ExpressionsLeftToNgspice)
{
    auto names = table({{"RV", {0, 5000.0, {}, {}}}, {"PI", {-1, 0, {}, {}}}, {"NOPE", {1, 0, {}, {}}}});
    struct Case {
        const char* text;
        const char* withKnownValues;
    } cases[] = {
        {"2*V(OUT)", "2*V(OUT)"},
        {"v(a,b)*RV", "v(a,b)*(5000)"},
        {"I(V1)+RV/2", "I(V1)+(5000)/2"},
        {"MAX(RV, 2K)", "MAX((5000), 2K)"},
        {"agauss(RV,0.1,3)", "agauss((5000),0.1,3)"},
        {"2*PI*RV", "2*PI*(5000)"},
    };
    for (const auto& c : cases) {
        BraceResult r = EvaluateBraceExpression(c.text, names);
        EXPECT_EQ(r.status, -1) << c.text << " " << r.message;
        EXPECT_TRUE(r.keepAsWritten) << c.text;
        EXPECT_EQ(r.withKnownValues, c.withKnownValues);
    }
    for (const char* text : {"V(OUT)*NOPE", "MAX(NOPE,1)", "FOO(1)"}) {
        BraceResult r = EvaluateBraceExpression(text, names);
        EXPECT_EQ(r.status, 1) << text;
        EXPECT_EQ(r.message, "Parameter not known ->\r") << text;
    }
    // A function the netlist defines for ngspice (.func) is ngspice's once
    // the pass says so; otherwise it is an unknown name.
    const NgspiceFunctionTest defined = [](const std::string& name) { return name == "TRIPLE"; };
    const BraceResult called = EvaluateBraceExpression("TRIPLE(RV, 2)+RV", names, defined);
    EXPECT_EQ(called.status, -1) << called.message;
    EXPECT_TRUE(called.keepAsWritten);
    EXPECT_EQ(called.withKnownValues, "TRIPLE((5000), 2)+(5000)");
    EXPECT_EQ(EvaluateBraceExpression("TRIPLE(NOPE)", names, defined).status, 1);
    EXPECT_EQ(EvaluateBraceExpression("TRIPLE(RV)", names).status, 1);
}

// A brace expression's value goes to ngspice at full precision: the text
// reads back as the very number. Tolerance values keep the netlist number
// format of the digits setting, trimmed.
TEST(BraceExpr, NumberFormat)
{
    struct Case {
        double value;
        const char* formatted; // the netlist number format (tolerances)
        const char* written;   // what takes the place of the braces
    } cases[] = {
        {4700, "4.700000K", "4700"},
        {0.001, "1.000000M", "0.001"},
        {2.2e-12, "2.200000P", "2.2e-12"},
        {1e12, "1.0000e+012", "1e+12"},
        {1e100, "1.0000e+100", "1e+100"},
        {0, "0", "0"},
        {14, "14.00000 ", "14"},
        {-150e3, "-150.0000K", "-150000"},
        {1e-15, "1.000000F", "1e-15"},
        {999.6, "0.999600K", "999.6"},
        {999.95, "0.9999500000K", "999.95"},
        {2.5e6, "2.500000MEG", "2500000"},
        {1.0 / 3.0, "333.3333M", "0.3333333333333333"},
        {-2e-9 / 3.0, "-666.6667P", "-6.666666666666667e-10"},
        {0.1 + 0.2, "300.0000M", "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        std::string s;
        FormatParamNumber(s, c.value, 2);
        EXPECT_EQ(s, c.formatted) << c.value;
        const std::string written = BraceReplacementText(c.value, {});
        EXPECT_EQ(written, c.written) << c.value;
        char* end = nullptr;
        EXPECT_EQ(std::strtod(written.c_str(), &end), c.value) << written;
        EXPECT_EQ(*end, '\0') << written;
    }
    std::string four;
    FormatParamNumber(four, 4700, 4);
    EXPECT_EQ(four, "4.70000000K");
    // Tolerance texts follow the value, trimmed: a trailing '%' stops the
    // trimming.
    EXPECT_EQ(BraceReplacementText(1000, "TOL=5.000000%"), "1000 TOL=5.000000%");
    EXPECT_EQ(BraceReplacementText(1000, "TOL=5.000000"), "1000 TOL=5.0");
    EXPECT_EQ(BraceReplacementText(0.25, "TOL=RMOD"), "0.25 TOL=RMOD");
    EXPECT_EQ(FormatExponent(1.5e-3, 2), "1.50e-003");
}

// The same text in a brace and as a ".PARAM" value: the two languages differ
// in the order of + - * / ^, the meaning of LOG and what an infinite step does.
TEST(BraceExpr, DiffersFromTheParameterLanguage)
{
    const struct {
        const char* text;
        int braceStatus;
        double brace;
        double param;
    } cases[] = {
        {"2^3^2", 0, 64, 512}, {"LOG(100)", 0, std::log(100.0), 2}, {"1/0", 1, 0, 1e100}, {"LOG(0)", 1, 0, -100},
        {"1+2*3", 0, 7, 7},
    };
    for (const auto& c : cases) {
        const BraceResult brace = EvaluateBraceExpression(c.text, table({}));
        EXPECT_EQ(brace.status, c.braceStatus) << c.text;
        if (c.braceStatus == 0) {
            EXPECT_EQ(brace.value, c.brace) << c.text;
        }
        ExprEvaluation parameters;
        double v = 0;
        ASSERT_EQ(parameters.EvaluateText(c.text, v), 0) << c.text;
        EXPECT_EQ(v, c.param) << c.text;
    }
}

// ngspice's comparisons, logical operators and conditional in braces, with
// the values `ngspice -b` gives (LIM is 1.5, A is 2), and the same values
// where the parameter language reads the same text.
TEST(BraceExpr, ConditionalsHaveNgspiceValues)
{
    auto names = table({{"LIM", {0, 1.5, {}, {}}}, {"A", {0, 2.0, {}, {}}}});
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"A > LIM ? 3 : 4", 3},
        {"A>LIM?3:4", 3},
        {"A < LIM ? 2 : A == 2 ? 5 : 7", 5},
        {"A >= 2 && A != 3 ? 10 : 20", 10},
        {"A > 1 || A < 0 ? 1+2*3 : 4", 7},
        {"!(A > 1) + 1", 1},
        {"0.3 ? 1 : 2", 1},
        {"1 ? (0 ? 5 : 6) : 7", 6},
        {"2 == 2 < 3", 1},
        {"1 || 0 && 0", 1},
        {"A - 2 != 0 ? 1/(A - 2) : 0", 0},
        {"A==2", 1},
        {"A <= 1.9", 0},
        {"3 < 2 == 0", 1},
        {"A>1+1", 0},
        {"!0 * 3", 3},
        {"!!2", 1},
        {"-1 ? 1 : 2", 1},
        {"0.1+0.2 == 0.3", 0},
        {"0 ? 2 : 0 ? 3 : 4", 4},
        {"0 ? 1 : 2 + 3 > 4 ? 5 : 6", 5},
        {"1 ? 2 : 3 + 10", 2},
        {"(1 ? 0 : 1) ? 5 : 6", 6},
    };
    ParamChain chain(1);
    chain[0].name = "mainckt";
    ExprEvaluation parameters;
    for (const auto& [name, value] : {std::pair{"LIM", "1.5"}, std::pair{"A", "2"}}) {
        chain[0].entries.push_back({name, std::nullopt, nullptr});
        std::size_t pos = 0;
        ASSERT_EQ(parameters.Parse(value, pos, chain[0].entries.back().expression), 0);
    }
    for (const auto& c : cases) {
        const BraceResult r = EvaluateBraceExpression(c.text, names);
        ASSERT_EQ(r.status, 0) << c.text << " " << r.message;
        EXPECT_EQ(r.value, c.value) << c.text;
        std::size_t pos = 0;
        std::unique_ptr<CompiledExpr> e;
        ASSERT_EQ(parameters.Parse(c.text, pos, e), 0) << c.text;
        double v = 0.0;
        EXPECT_EQ(parameters.Evaluate(chain, &chain[0], nullptr, *e, v), 0) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// A behavioural expression that holds a value ngspice gives while it
// simulates goes to ngspice as written, whatever else it holds; so does a
// conditional ngspice reads its own way. Names the pass knows are written as
// their values for a copy of a subcircuit.
TEST(BraceExpr, BehaviouralConditionalsAreLeftToNgspice)
{
    auto names = table({{"LIM", {0, 1.5, {}, {}}}, {"TIME", {-1, 0, {}, {}}}});
    const struct {
        const char* text;
        const char* withKnownValues;
    } cases[] = {
        {"V(1) > LIM ? 3 : 4", "V(1) > (1.5) ? 3 : 4"},
        {"v(in) >= 1 && v(in) <= LIM ? 1 : 0", "v(in) >= 1 && v(in) <= (1.5) ? 1 : 0"},
        {"!(I(V1) > 1m) ? LIM : 0", "!(I(V1) > 1m) ? (1.5) : 0"},
        {"TIME > 1m ? V(A) : -V(A)", "TIME > 1m ? V(A) : -V(A)"},
        {"V(A) % 2 ? LIM : 0", "V(A) % 2 ? (1.5) : 0"},
        {"1 ? 0 ? 5 : 6 : 7", "1 ? 0 ? 5 : 6 : 7"},
        {"LIM ? 3", "(1.5) ? 3"},
    };
    for (const auto& c : cases) {
        const BraceResult r = EvaluateBraceExpression(c.text, names);
        EXPECT_EQ(r.status, -1) << c.text << " " << r.message;
        EXPECT_TRUE(r.keepAsWritten) << c.text;
        EXPECT_EQ(r.withKnownValues, c.withKnownValues) << c.text;
    }
    const struct {
        const char* text;
        const char* message;
    } failures[] = {
        {"V(1) > NOPE ? 1 : 2", "Parameter not known ->\r"},
        {"LIM % 2", "Unknown operation ->\r"},
        {"1 ? 1/0 : 2", "Unknown value ->\r"},
        {"LIM = 2", "Unknown operation ->\r"},
    };
    for (const auto& f : failures) {
        const BraceResult r = EvaluateBraceExpression(f.text, names);
        EXPECT_EQ(r.status, 1) << f.text;
        EXPECT_EQ(r.message, f.message) << f.text;
    }
}
