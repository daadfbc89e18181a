#include "common/token_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using tokenexpr::Failure;
using tokenexpr::NameKind;

tokenexpr::Options withReaders(tokenexpr::Options options)
{
    options.readNumber = [](const std::string& text, double& value) {
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        return end != text.c_str();
    };
    options.resolveName = [](const std::string& name, std::size_t, std::size_t) {
        if (name == "A")
            return tokenexpr::NameValue{NameKind::Value, 2.0};
        if (name == "TIME")
            return tokenexpr::NameValue{NameKind::KeepAsWritten};
        if (name == "V")
            return tokenexpr::NameValue{NameKind::SimulatorQuantity};
        if (name == "SWEPT")
            return tokenexpr::NameValue{NameKind::Stop};
        return tokenexpr::NameValue{NameKind::Unknown};
    };
    return options;
}

// The parameter pass's defaults against the bin files' rules.
tokenexpr::Options binRules()
{
    tokenexpr::Options o;
    o.functions = tokenexpr::FunctionSet::Trigonometric;
    o.tabAndReturnEndTokens = false;
    o.signAloneIsOperator = true;
    o.valueAfterValueFails = true;
    o.noRoutineFails = false;
    o.nonFiniteFails = false;
    return withReaders(o);
}

struct Outcome {
    Failure failure;
    double value; // when the failure is None
};

TEST(TokenExpression, OptionsChangeOnlyTheirOwnPoints)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        Outcome brace, bin;
    } cases[] = {
        // the same under both
        {"1+2*3", {Failure::None, 7}, {Failure::None, 7}},
        {"2^3*A", {Failure::None, 16}, {Failure::None, 16}},
        {"-A+1", {Failure::None, -1}, {Failure::None, -1}},
        {"2^3^2", {Failure::None, 64}, {Failure::None, 64}}, // equal ranks from the left
        {"(1", {Failure::UnbalancedGroup, 0}, {Failure::UnbalancedGroup, 0}},
        {"", {Failure::Empty, 0}, {Failure::Empty, 0}},
        {"B", {Failure::UnknownName, 0}, {Failure::UnknownName, 0}},
        // functions: the full set against the trigonometric one
        {"sqrt(4)", {Failure::None, 2}, {Failure::UnknownName, 0}},
        {"sin(0)", {Failure::None, 0}, {Failure::None, 0}},
        // a function without a routine
        {"lgt(5)", {Failure::NoRoutine, 0}, {Failure::None, 5}},
        // values that are not finite
        {"1/0", {Failure::NotFinite, 0}, {Failure::None, inf}},
        // a sign alone
        {"2*-A", {Failure::BadCharacter, 0}, {Failure::MissingOperand, 0}},
        // a number right behind a value
        {"2 3", {Failure::MissingOperand, 0}, {Failure::BadCharacter, 0}},
        {"2 sin(0)", {Failure::MissingOperand, 0}, {Failure::BadCharacter, 0}},
        // tabs and CRs end tokens
        {"A\t+1", {Failure::None, 3}, {Failure::UnknownName, 0}},
    };
    for (const auto& c : cases) {
        const tokenexpr::Result brace = tokenexpr::Evaluate(c.text, withReaders({}));
        EXPECT_EQ(brace.failure, c.brace.failure) << c.text;
        if (c.brace.failure == Failure::None) {
            EXPECT_DOUBLE_EQ(brace.value, c.brace.value) << c.text;
        }
        const tokenexpr::Result bin = tokenexpr::Evaluate(c.text, binRules());
        EXPECT_EQ(bin.failure, c.bin.failure) << c.text;
        if (c.bin.failure == Failure::None) {
            EXPECT_DOUBLE_EQ(bin.value, c.bin.value) << c.text;
        }
    }
    EXPECT_EQ(tokenexpr::Evaluate("lgt(5)+ext(1)", binRules()).noRoutineCount, 2);
}

// ngspice's comparisons, logical operators and conditional, each value as
// `ngspice -b` gives it for the expression in braces (A is 2).
TEST(TokenExpression, ConditionalsReadAsNgspiceReadsThem)
{
    tokenexpr::Options braces;
    braces.conditionals = true;
    const struct {
        const char* text;
        double value;
    } cases[] = {
        // precedence: the comparisons below + and -, all of one rank from the left
        {"1 + 2 > 2", 1},
        {"2 == 2 < 3", 1},
        {"3 < 2 == 0", 1},
        {"A>1+1", 0},
        // && over ||, both below the comparisons
        {"1 || 0 && 0", 1},
        {"2 > 1 && 0 || 1", 1},
        {"1 == 1 && 2 == 2", 1},
        // the prefix ! over ^ and *
        {"!0 * 3", 3},
        {"!0 + 1", 2},
        {"!2^0", 1},
        {"!2 == 1", 0},
        {"!!2", 1},
        {"!(A > 1) + 1", 1},
        // any value but zero is true
        {"0.3 ? 1 : 2", 1},
        {"-1 ? 1 : 2", 1},
        {"0.3 && 1", 1},
        {"A >= 2", 1},
        {"A <= 1.9", 0},
        {"A != 2", 0},
        {"A == 2", 1},
        {"0.1+0.2 == 0.3", 0},
        // the conditional below all, a chain in the branch not taken
        {"A>1?2:3", 2},
        {"1 ? 2 : 0 ? 3 : 4", 2},
        {"0 ? 2 : 0 ? 3 : 4", 4},
        {"0 ? 1 : 1 ? 2 : 3", 2},
        {"0 ? 1 : 2 + 3 > 4 ? 5 : 6", 5},
        {"0 || 1 ? 2 : 3", 2},
        {"1 ? 2 : 3 + 10", 2},
        {"0 ? 2 : 3 + 10", 13},
        {"1 + (0 ? 1 : 2)", 3},
        {"1 ? (0 ? 5 : 6) : 7", 6},
        {"(1 ? 0 : 1) ? 5 : 6", 6},
        {"0 ? 1 : (1 ? 2 : 3)", 2},
        // infinite steps count only in the value of the whole
        {"0 ? 1/0 : 2", 2},
        {"1 ? 2 : 1/0", 2},
        {"1/0 > 1 ? 2 : 3", 2},
        {"1/0 && 0", 0},
        {"1/(1/0)", 0},
    };
    for (const auto& c : cases) {
        const tokenexpr::Result r = tokenexpr::Evaluate(c.text, withReaders(braces));
        EXPECT_EQ(r.failure, Failure::None) << c.text;
        EXPECT_FALSE(r.keptAsWritten) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
    }
    // What ngspice reads its own way, or only while it simulates, is its own.
    for (const char* text :
         {"1 ? 0 ? 5 : 6 : 7", "2 ? 3", "4 : 5", "1 ? 2 : 3 : 4", "V(a) > A ? 3 : 4", "TIME < 1 && A", "!V(a)"}) {
        const tokenexpr::Result r = tokenexpr::Evaluate(text, withReaders(braces));
        EXPECT_EQ(r.failure, Failure::None) << text;
        EXPECT_TRUE(r.keptAsWritten) << text;
    }
    const struct {
        const char* text;
        Failure failure;
    } failures[] = {
        {"1 ? 1/0 : 2", Failure::NotFinite},     {"1/0 - 1/0", Failure::NotFinite},
        {"1 ? 2 :", Failure::MissingOperand},    {"A >", Failure::MissingOperand},
        {"1 ? : 2", Failure::BadCharacter},      {"1 = 2", Failure::BadCharacter},
        {"1 & 2", Failure::BadCharacter},        {"2 !", Failure::BadCharacter},
        {"B > 1 ? 2 : 3", Failure::UnknownName},
    };
    for (const auto& f : failures)
        EXPECT_EQ(tokenexpr::Evaluate(f.text, withReaders(braces)).failure, f.failure) << f.text;
    // Without them their bytes start no token, and a name runs on over them.
    EXPECT_EQ(tokenexpr::Evaluate("1 > 0", withReaders({})).failure, Failure::BadCharacter);
    EXPECT_EQ(tokenexpr::Evaluate("A>1", withReaders({})).failure, Failure::UnknownName);
    EXPECT_EQ(tokenexpr::Evaluate("1 > 0", binRules()).failure, Failure::BadCharacter);
}

// A byte that starts no token leaves an expression with a value only the
// simulator knows to the simulator; otherwise it is the first fault.
TEST(TokenExpression, TheSimulatorReadsUnknownBytesOfItsExpressions)
{
    tokenexpr::Options braces;
    braces.simulatorReadsUnknownBytes = true;
    for (const char* text : {"V(a) % 2", "2 % V(a)", "TIME @ 3"}) {
        const tokenexpr::Result r = tokenexpr::Evaluate(text, withReaders(braces));
        EXPECT_EQ(r.failure, Failure::None) << text;
        EXPECT_TRUE(r.keptAsWritten) << text;
    }
    for (const char* text : {"2 % 3", "2 % B", "2 % (1", "2 % SWEPT", "%"})
        EXPECT_EQ(tokenexpr::Evaluate(text, withReaders(braces)).failure, Failure::BadCharacter) << text;
    EXPECT_EQ(tokenexpr::Evaluate("V(a) % B", withReaders(braces)).failure, Failure::BadCharacter);
    EXPECT_EQ(tokenexpr::Evaluate("V(a) % 2", withReaders({})).failure, Failure::BadCharacter);
}

TEST(TokenExpression, NamesTheSimulatorKnowsKeepTheTextAsWritten)
{
    const tokenexpr::Result kept = tokenexpr::Evaluate("V(a,b)*TIME+A", withReaders({}));
    EXPECT_EQ(kept.failure, Failure::None);
    EXPECT_TRUE(kept.keptAsWritten);
    // The node list of V(...) holds no names: "a" and "b" are not resolved.
    EXPECT_EQ(tokenexpr::Evaluate("V(a,b)*A", withReaders({})).failure, Failure::None);
    const tokenexpr::Result stopped = tokenexpr::Evaluate("1+SWEPT+B", withReaders({}));
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.failure, Failure::None);
}

} // namespace
