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
