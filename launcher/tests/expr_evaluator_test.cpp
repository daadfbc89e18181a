/*
 * Pins down what the launcher's expression language makes of a text: its value, its status, its
 * diagnostics and where its parse stops. Parse moves a position through the text and hands back a
 * tree, Evaluate works that tree out against a chain of parameter contexts and an optional
 * argument list, and EvaluateText goes from text to value in one call. Status 0 means a value, 1
 * an error, and -1 an expression without a number here, because it follows a swept parameter or is
 * left to ngspice. After a -1, LastSweptName tells the two apart: it is empty when ngspice is the
 * reason. Diagnostics reach a message sink, but an undefined function is reported in a message
 * box, so the tests capture both.
 */
#include "launcher/expr_evaluator.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace launcher;

namespace {

// An evaluation whose diagnostic messages are kept for the test.
struct CapturedMessages {
    std::vector<std::string> lines;
    ExprEvaluation evaluation;
    CapturedMessages()
    {
        // The sink appends to this object's own lines, so the object must stay where it is for as
        // long as its evaluation is used.
        evaluation.messageSink = [this](const std::string& m) { lines.push_back(m); };
    }
    // A copied evaluation would carry a sink that still points at the first object, and its
    // messages would land there. Copying is therefore ruled out.
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;
};

// Checks the status and returns the value. The start value -12345 is expected by no row, so an
// evaluation that reports success without writing a value fails the caller's comparison.
double eval(ExprEvaluation& evaluation, const std::string& text, int expectedStatus = 0)
{
    double v = -12345.0;
    EXPECT_EQ(evaluation.EvaluateText(text, v), expectedStatus) << text;
    return v;
}

// Parses with a throwaway evaluation, so the tree has to outlive it and be usable by others. That
// evaluation knows no netlist functions and no swept names. Callers dereference the result at
// once, so pass only text that parses.
std::unique_ptr<CompiledExpr> parse(const std::string& text)
{
    ExprEvaluation evaluation;
    std::size_t pos = 0;
    std::unique_ptr<CompiledExpr> e;
    EXPECT_EQ(evaluation.Parse(text, pos, e), 0) << text;
    return e;
}

} // namespace

TEST(ExprEvaluator, ValuesOfExpressions)
{
    CapturedMessages quiet;
    // Some rows fix choices that differ from common languages. A leading minus binds tighter than
    // ^, so -2 ^ 2 is (-2) ^ 2 = 4, and ^ groups from the right, so 2 ^ 3 ^ 2 is 2 ^ 9 = 512. The
    // suffix m is 1e-3 while MEG is 1e6. MAX with one argument compares it with 0: MAX(-3) is 0.
    struct Case {
        const char* text;
        // Out of range input is clamped, not refused: 1/0 gives 1e100 and LN(0) takes the
        // logarithm of 1e-100. The exponentials go on in a straight line past their limit: EXPL(3,
        // 2) is exp(2) * (1 + 3 - 2) = exp(2) * 2, and EXP(300) is exp(230.26) * (1 + 300 -
        // 230.26) = exp(230.26) * 70.74.
        double value;
    } cases[] = {
        {"2 + 3 * 4", 14},
        {"2 ^ 3 ^ 2", 512},
        {"-2 ^ 2", 4},
        {"2 ^ -1", 0.5},
        {"10k", 1e4},
        {"1MEG", 1e6},
        {"1m", 1e-3},
        {"2MIL", 5.08e-5},
        {"10pF", 1e-11},
        {"1.5e3u", 1.5e-3},
        {"1/0", 1e100},
        {"(-8) ^ (1/3)", std::pow(1e-100, 1.0 / 3)},
        {"(-2) ^ 2", 4},
        {"0 ^ -1", 1e100},
        {"0 ^ 0", 0},
        {"1 > 0.5 ? 3 : 4", 3},
        {"0 ? 3 : 4", 4},
        {"0 ? 1 : 1 ? 2 : 3", 2},
        {"1 ? 2 : 0 ? 5 : 6", 2},
        {"0 ? 1 : 0 ? 2 : 3", 3},
        {"2>1", 1},
        {"PWR(2, 3)", 8},
        {"PWRS(-2, 3)", -8},
        {"PWR(-2, 3)", 8},
        {"MAX(3)", 3},
        {"MAX(-3)", 0},
        {"MIN(2, 5)", 2},
        {"LN(0)", std::log(1e-100)},
        {"LOG(0)", -100},
        {"LOG(1000)", 3},
        {"EXP(300)", std::exp(230.26) * 70.74},
        {"SQRT(-4)", 0},
        {"SGN(-3)", -1},
        {"INT(-2.7)", -2},
        {"FRAC(-2.5)", -0.5},
        {"MOD2(5)", 1},
        {"STP(0)", 1},
        {"URAMP(-1)", 0},
        {"SINC(0)", 1},
        {"ACOS(2)", 1e100},
        {"ABS(-3) + MAG(-4)", 7},
        {"~ 1", 0},
        {"~ 0.2", 1},
        {"1 & 0 | 1", 1},
        {"3 > 2 & 1 < 2", 1},
        {"8 / 2 / 2", 2},
        {"10 - 2 - 3", 5},
        {"2 * (3 + 4)", 14},
        {"EXPL(1, 2)", std::exp(1.0)},
        {"EXPL(3, 2)", std::exp(2.0) * 2},
    };
    for (const auto& c : cases) {
        double v = eval(quiet.evaluation, c.text);
        // The tolerance is relative, 1e-12 of the expected value. The added 1e-300 keeps it above
        // zero for rows that expect 0.
        EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12 + 1e-300) << c.text;
    }
}

TEST(ExprEvaluator, SyntaxErrorsAndInternalErrors)
{
    CapturedMessages msgs;
    struct Case {
        const char* text;
        int status;
        // The message tells how far a text got. An unclosed parenthesis is a syntax error, while
        // (1, 2) gets past the grammar and fails on its node type.
        const char* message;
    } cases[] = {
        {"(1 + 2", 1, "Syntax error.\n"},
        {"1 + 2)", 1, "Syntax error.\n"},
        {"(1, 2)", 1, "Internal Error: bad node type 10\n"},
        {"1, 2", 1, "Syntax error.\n"},                // the action table has no "," at the top level
        {"+3", 1, "Internal Error: bad token type\n"}, // "+" is only a binary operator
        {"5 % 2", 1, "Internal Error: no such op num 18\n"},
        {"1 +", 1, "Internal Error: bad token type\n"},
    };
    for (const auto& c : cases) {
        // Without this a row that says nothing could pass on the message of the row before it.
        msgs.lines.clear();
        eval(msgs.evaluation, c.text, c.status);
        // Calling back() on an empty vector is undefined, so the test stops here if no message
        // came.
        ASSERT_FALSE(msgs.lines.empty()) << c.text;
        EXPECT_EQ(msgs.lines.back(), c.message) << c.text;
    }
}

TEST(ExprEvaluator, StackOverflowIsRefused)
{
    CapturedMessages msgs;
    // The parentheses are never closed, so a parser with a deeper stack would also return 1, with
    // a syntax error at the end of the text. The message checked below is what proves that the
    // stack limit was hit.
    std::string deep(250, '(');
    deep += "1";
    std::size_t pos = 0;
    std::unique_ptr<CompiledExpr> e;
    EXPECT_EQ(msgs.evaluation.Parse(deep, pos, e), 1);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(msgs.lines.back(), "Error: stack overflow\n");
}

TEST(ExprEvaluator, LowerCaseFunctionIsUndefined)
{
    // Records the message boxes for as long as it lives, so it has to exist before Parse is
    // called.
    platform::ScopedRecordingMessages boxes;
    std::size_t pos = 0;
    std::unique_ptr<CompiledExpr> e;
    // Function names are matched by case: SIN(1) has a value in the table further down, while
    // sin(1) is refused already by Parse.
    EXPECT_EQ(ExprEvaluation{}.Parse("sin(1)", pos, e), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, " undefined function:   \"sin\" ");
    EXPECT_EQ(boxes.shown[0].caption, " MARRIKS ");
}

// Operators end a name as blanks do: "a>b" compares two names, as it does
// in ngspice.
TEST(ExprEvaluator, ComparisonWithoutBlanksComparesNames)
{
    for (const char* text : {"a>b", "a==b", "a!=b", "a<=b", "a&&b", "a||b", "a?b:c"}) {
        std::size_t pos = 0;
        std::unique_ptr<CompiledExpr> e;
        ASSERT_EQ(ExprEvaluation{}.Parse(text, pos, e), 0) << text;
        ASSERT_TRUE(e && e->root) << text;
        // If the operator did not end the name, the whole of "a>b" would be one name node at the
        // root.
        EXPECT_NE(e->root->type, kNodeName) << text;
        ASSERT_TRUE(e->root->left) << text;
        EXPECT_EQ(e->root->left->name, "a") << text;
        // The position must reach the end, which shows that the right side was read as well and
        // not left over as a next assignment.
        EXPECT_EQ(pos, std::string(text).size()) << text;
    }
}

// ngspice's conditionals in a .param beyond what both languages share
// (brace_expr_test.cpp holds ngspice's values for that): in the arguments of
// this language's functions (a "," binds looser than a comparison or a
// conditional), and where ngspice reads them its own way, which is
// ngspice's to evaluate. A is 2.
TEST(ExprEvaluator, NgspiceConditionalsInFunctionsAndOfNgspicesOwnReading)
{
    ParamChain chain(1);
    chain[0].name = "mainckt";
    // An entry is a name, a value that is absent until it has been worked out, and the expression
    // it comes from.
    chain[0].entries.push_back({"A", std::nullopt, parse("2")});
    // In MIN(1, A == 2) the comparison is an argument of its own: it gives 1 for A = 2, and the
    // smaller of 1 and 1 is 1. The last row would leave an out of range message if the branch not
    // taken were evaluated.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"MAX(A > 1 ? 2 : 3, 0)", 2},
        {"MAX(0, A > 1 ? 2 : 3)", 2},
        {"MIN(1, A == 2)", 1},
        {"0 ? 1e200*1e200 : 1", 1},
    };
    for (const auto& c : cases) {
        CapturedMessages quiet;
        double v = -12345.0;
        EXPECT_EQ(quiet.evaluation.Evaluate(chain, &chain[0], nullptr, *parse(c.text), v), 0) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        // The text after << is built only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(quiet.lines.empty()) << c.text << ": " << quiet.lines.front(); // nothing of the branch not taken
    }
    // What ngspice reads its own way is ngspice's; a name nothing defines is
    // an error in either branch.
    const struct {
        // A conditional nested between ? and : is left to ngspice, as is a lone ? or a lone :. An
        // undefined name outranks that: "1 ? 0 ? 5 : 6 : 7" gives -1, but with NOPE in place of
        // the 5 it gives 1. The same holds for a branch that would not be taken, as in "1 ? 2 :
        // NOPE".
        const char* text;
        int status;
    } others[] = {
        {"1 ? 0 ? 5 : 6 : 7", -1}, {"A ? A ? 8 : 9 : 10", -1}, {"2 ? 3", -1},       {"4 : 5", -1},
        {"1 ? 2 : 3 : 4", -1},     {"1 ? 2 : NOPE", 1},        {"0 ? NOPE : 3", 1}, {"1 ? 0 ? NOPE : 6 : 7", 1},
    };
    for (const auto& c : others) {
        CapturedMessages quiet;
        double v = -12345.0;
        EXPECT_EQ(quiet.evaluation.Evaluate(chain, &chain[0], nullptr, *parse(c.text), v), c.status) << c.text;
        // No swept parameter is involved, so the name must be empty for the -1 rows as well as for
        // the errors.
        EXPECT_EQ(quiet.evaluation.LastSweptName(), "") << c.text;
    }
}

TEST(ExprEvaluator, ParseStopsWhereTheNextAssignmentBegins)
{
    // As the parameter reader uses it: "A=1 B=2" parses "=1" and stops at B.
    std::string text = "=1 B=2";
    std::size_t pos = 0;
    std::unique_ptr<CompiledExpr> e;
    ASSERT_EQ(ExprEvaluation{}.Parse(text, pos, e), 0);
    // Parse skips the leading = and also the blank after the 1, so pos is 3 and the next
    // assignment can be read from there directly.
    EXPECT_EQ(text.substr(pos), "B=2");
}

TEST(ExprEvaluator, NumberReader)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
        // Letters after the scale suffix belong to the number: "4.7kOhm+1" ends at 7, on the plus
        // sign. A failed read leaves the position at 0, even for "-x", where a sign was seen
        // first.
        std::size_t end;
    } cases[] = {
        {"12", true, 12, 2},          {"+-3", true, -3, 3}, {".5", true, 0.5, 2}, {"1D2", true, 100, 3},
        {"4.7kOhm+1", true, 4700, 7}, {"abc", false, 0, 0}, {"-x", false, 0, 0},
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        bool failed = false;
        double v = ParseExprNumber(c.text, pos, failed);
        EXPECT_EQ(!failed, c.ok) << c.text;
        if (c.ok) {
            // A failed read promises no value, so only its position is checked.
            EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12) << c.text;
        }
        EXPECT_EQ(pos, c.end) << c.text;
    }
    std::size_t pos = 0;
    // Starts as true so that the check below shows that a successful read clears the flag.
    bool failed = true;
    // With the last argument true the reader passes over the blanks and the opening parenthesis.
    // It stops at 5, on the closing one, which it does not consume.
    EXPECT_DOUBLE_EQ(ParseExprNumber("  (2k)", pos, failed, true), 2000);
    EXPECT_FALSE(failed);
    EXPECT_EQ(pos, 5u);
}

TEST(ExprEvaluator, NamesResolveThroughArgumentsContextsAndSweeps)
{
    ExprEvaluation evaluation;
    ParamChain chain(2);
    chain[0].name = "mainckt";
    chain[0].entries.push_back({"A", std::nullopt, parse("2")});
    chain[0].entries.push_back({"B", std::nullopt, parse("A * 3")});
    // This entry has no expression at all. Evaluate must handle the null pointer and not follow
    // it.
    chain[0].entries.push_back({"REQ", std::nullopt, nullptr});
    chain[1].name = "AMP";
    chain[1].entries.push_back({"GAIN", std::nullopt, parse("A + 1")});

    double v = 0;
    // Evaluated from AMP, GAIN is found in that context, while B and the A inside GAIN come from
    // mainckt: B = 2 * 3 = 6 and GAIN = 2 + 1 = 3.
    auto expr = parse("B + GAIN");
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[1], nullptr, *expr, v), 0);
    EXPECT_DOUBLE_EQ(v, 6 + 3);
    ASSERT_TRUE(chain[0].entries[1].value.has_value()); // cached in its own context
    EXPECT_DOUBLE_EQ(*chain[0].entries[1].value, 6);

    // The argument list wins over the contexts.
    ArgumentList args{{"GAIN", 10.0, std::nullopt, false, {}}};
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[1], &args, *expr, v), 0);
    // B is still 6 and GAIN is now the argument's 10 in place of its own 3, so the sum is 16.
    EXPECT_DOUBLE_EQ(v, 16);

    // A parameter without expression counts as 1.
    auto req = parse("REQ * 5");
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[0], nullptr, *req, v), 0);
    EXPECT_DOUBLE_EQ(v, 5);

    auto unknown = parse("NOPE + 1");
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[0], nullptr, *unknown, v), 1);
    // The same tree gave an error a line ago. Swept names are looked up during Evaluate, not
    // during Parse, so a tree stays usable when they change.
    evaluation.sweepNames[1] = "NOPE";
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[0], nullptr, *unknown, v), -1);
    EXPECT_EQ(evaluation.LastSweptName(), "NOPE");
    // Cleared so that NOPE does not stay a swept name for the evaluations that follow.
    evaluation.sweepNames = {};

    // An actual parameter that follows a swept parameter has no number: the
    // expression that uses it follows the same swept parameter.
    ArgumentList swept{{"GAIN", 0.0, std::string("VSW"), true, {}}};
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[1], &swept, *expr, v), -1);
    EXPECT_EQ(evaluation.LastSweptName(), "VSW");
    // The same expression with a plain argument again: a successful evaluation must also clear the
    // swept name left by the one before.
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[1], &args, *expr, v), 0);
    EXPECT_EQ(evaluation.LastSweptName(), "");

    // Names ngspice gives a value (in any case) leave the expression to it,
    // unless a parameter of that name is defined.
    for (const char* text : {"TEMPER + 1", "2 * pi", "E * A", "Hertz", "TIME*2"}) {
        EXPECT_EQ(evaluation.Evaluate(chain, &chain[0], nullptr, *parse(text), v), -1) << text;
        EXPECT_EQ(evaluation.LastSweptName(), "") << text;
    }
    // E was left to ngspice in the loop above. Once a parameter E exists it wins, and E * A is 4 *
    // 2 = 8.
    chain[0].entries.push_back({"E", std::nullopt, parse("4")});
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[0], nullptr, *parse("E * A"), v), 0);
    EXPECT_DOUBLE_EQ(v, 8);
}

TEST(ExprEvaluator, RecursiveParametersStopAtTheDepthLimit)
{
    ExprEvaluation evaluation;
    ParamChain chain(1);
    chain[0].name = "mainckt";
    // P0 = P1 + 1, P1 = P2 + 1, ... P149 = 1: deeper than 100 levels.
    for (int i = 0; i < 150; ++i) {
        // The conditional covers the whole concatenation: the last parameter is just "1", and each
        // other one refers to its successor, so P0 is "P1 + 1".
        std::string text = i == 149 ? "1" : "P" + std::to_string(i + 1) + " + 1";
        std::size_t pos = 0;
        std::unique_ptr<CompiledExpr> e;
        ASSERT_EQ(evaluation.Parse(text, pos, e), 0);
        chain[0].entries.push_back({"P" + std::to_string(i), std::nullopt, std::move(e)});
    }
    double v = 0;
    // P0 needs all 150 parameters, so it must end with an error and not with an exhausted call
    // stack.
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[0], nullptr, *chain[0].entries[0].expression, v), 1);
    // A short chain is fine.
    EXPECT_EQ(evaluation.Evaluate(chain, &chain[0], nullptr, *chain[0].entries[140].expression, v), 0);
    // P149 is 1 and the nine parameters before it, down to P140, add 1 each, which makes 10. This
    // runs on the evaluation that just hit the limit, so its depth count must have gone back.
    EXPECT_DOUBLE_EQ(v, 10);
}

namespace {

// What one evaluation of a text gave: the status, the value (for status 0),
// the last diagnostic line and the last message box (empty for none).
struct Evaluated {
    int status;
    double value;
    std::string message;
    std::string box;
};

// Each text gets a fresh evaluation and fresh recorders, so no row sees what another left behind.
// Only the last line and the last box are kept.
Evaluated evaluateAndCapture(const std::string& text)
{
    CapturedMessages msgs;
    platform::ScopedRecordingMessages boxes;
    Evaluated e{0, -12345.0, "", ""};
    e.status = msgs.evaluation.EvaluateText(text, e.value);
    if (!msgs.lines.empty())
        e.message = msgs.lines.back();
    if (!boxes.shown.empty())
        e.box = boxes.shown.back().text;
    return e;
}

} // namespace

// The language as the parameter passes read it, value for value: numbers,
// precedence, the conditional, every function and the diagnostics. Values
// are compared exactly.
TEST(ExprEvaluator, EveryConstructKeepsItsResult)
{
    const double kHuge = 1e100;
    // Rows that guard the grouping: "1 | 0 & 0" is (1 | 0) & 0 = 0, where a tighter & would give
    // 1. "~ 0 + 1" is ~ (0 + 1) = 0, not 1 + 1. "2 < 3 < 1" compares the 1 from 2 < 3 with 1 and
    // gives 0. A condition counts as true at 0.4 already, although ~ 0.2 is 1.
    const struct {
        const char* text;
        int status;
        // The value is a filler 0 where the status is not 0. Large arguments are cut before use,
        // so LOG(1e200) is LOG(1e100) = 100, and SIN(7) is taken after subtracting one full turn.
        double value;
        const char* message;
        // Only an undefined function fills this column. An empty text and an unknown name fail
        // with status 1 and no report in either place.
        const char* box;
    } cases[] = {
        // numbers and scale suffixes
        {"1e3", 0, 1000, "", ""},
        {"1.5k", 0, 1500, "", ""},
        {"3MEG", 0, 3e6, "", ""},
        {"2mil", 0, 5.08e-5, "", ""},
        {"1f", 0, 1e-15, "", ""},
        {"4.7u", 0, 4.7e-6, "", ""},
        {"1e-3m", 0, 1e-6, "", ""},
        {".5", 0, 0.5, "", ""},
        {"5.", 0, 5, "", ""},
        {"1E+2", 0, 100, "", ""},
        {"7D1", 0, 70, "", ""},
        {"2.2nF", 0, 2.2e-9, "", ""},
        {"1T", 0, 1e12, "", ""},
        {"1G", 0, 1e9, "", ""},
        {"  = 3", 0, 3, "", ""},
        // precedence and associativity
        {"1+2*3", 0, 7, "", ""},
        {"2*3/4", 0, 1.5, "", ""},
        {"4/2*3", 0, 6, "", ""},
        {"1-2-3", 0, -4, "", ""},
        {"1-2+3", 0, 2, "", ""},
        {"2^3^2", 0, 512, "", ""},
        {"-2^2", 0, 4, "", ""},
        {"-2*3", 0, -6, "", ""},
        {"2*-3", 0, -6, "", ""},
        {"2^-2", 0, 0.25, "", ""},
        {"2--3", 0, 5, "", ""},
        {"--2", 1, 0, "Internal Error: bad token type\n", ""},
        {"(1+2)*(3+4)", 0, 21, "", ""},
        {"((2))", 0, 2, "", ""},
        {"1+2 > 2", 0, 1, "", ""},
        {"1 > 0 & 0 > 1", 0, 0, "", ""},
        {"1 | 0 & 0", 0, 0, "", ""},
        {"2 < 3 < 1", 0, 0, "", ""},
        {"~ 0 + 1", 0, 0, "", ""},
        {"3 - ~ 1", 0, 3, "", ""},
        {"1/0", 0, kHuge, "", ""},
        {"0/0", 0, kHuge, "", ""},
        {"1e200*1e200", 0, kHuge, "Error: 1e+200, 1e+200 out of range for *\n", ""},
        // the conditional
        {"1 ? 2 : 3", 0, 2, "", ""},
        {"0 ? 2 : 3", 0, 3, "", ""},
        {"0.4 ? 2 : 3", 0, 2, "", ""},
        {"0.6 ? 2 : 3", 0, 2, "", ""},
        {"(1 ? 2 : 3) + 10", 0, 12, "", ""},
        {"1 + 1 ? 5 : 6", 0, 5, "", ""},
        {"1 ? 2 : 3 ? 4 : 5", 0, 2, "", ""},
        {"0 ? 2 : 0 ? 4 : 5", 0, 5, "", ""},
        {"0 ? 2 : 1 ? 4 : 5", 0, 4, "", ""},
        {"1 ? 0 ? 4 : 5 : 6", -1, 0, "", ""}, // ngspice's own reading
        {"2 ? 3", -1, 0, "", ""},
        {"4 : 5", -1, 0, "", ""},
        // every function of the table
        {"ABS(-2)", 0, 2, "", ""},
        {"ACOS(0.5)", 0, std::acos(0.5), "", ""},
        {"ACOSH(0.5)", 0, 0, "", ""},
        {"ACOSH(2)", 0, std::log(2 + std::sqrt(3.0)), "", ""},
        {"ASIN(0.5)", 0, std::asin(0.5), "", ""},
        {"ASIN(-2)", 0, kHuge, "", ""},
        {"ASINH(1)", 0, std::log(1 + std::sqrt(2.0)), "", ""},
        {"ATAN(1)", 0, std::atan(1.0), "", ""},
        {"ATANH(0.5)", 0, 0.5 * std::log(1.5 / 0.5), "", ""},
        {"ATANH(1)", 0, 0.5 * std::log(1.999999999999 / (1.0 - 0.999999999999)), "", ""},
        {"CEIL(1.2)", 0, 2, "", ""},
        {"COS(1)", 0, std::cos(1.0), "", ""},
        {"COSH(1)", 0, std::cosh(1.0), "", ""},
        {"COSH(1000)", 0, kHuge, "Error: 1000 out of range for COSH\n", ""},
        {"EXP(1)", 0, std::exp(1.0), "", ""},
        {"EXPL(1, 2)", 0, std::exp(1.0), "", ""},
        {"FLOOR(-1.2)", 0, -2, "", ""},
        {"FRAC(2.25)", 0, 0.25, "", ""},
        {"INT(2.7)", 0, 2, "", ""},
        {"LN(10)", 0, std::log(10.0), "", ""},
        {"LN(1e200)", 0, std::log(1e100), "", ""},
        {"LOG(100)", 0, 2, "", ""},
        {"LOG(1e200)", 0, 100, "", ""},
        {"MAG(-5)", 0, 5, "", ""},
        {"MOD2(7)", 0, 1, "", ""},
        {"SGN(0)", 0, 0, "", ""},
        {"SGN(4)", 0, 1, "", ""},
        {"SIN(1)", 0, std::sin(1.0), "", ""},
        {"SIN(7)", 0, std::sin(7.0 - 2.0 * 3.14159265358979323846), "", ""},
        {"SINH(1)", 0, std::sinh(1.0), "", ""},
        {"SQRT(16)", 0, 4, "", ""},
        {"TAN(1)", 0, std::tan(1.0), "", ""},
        {"TANH(1)", 0, std::tanh(1.0), "", ""},
        {"SINC(2)", 0, std::sin(2.0) / 2.0, "", ""},
        {"PWR(0, -1)", 0, kHuge, "", ""},
        {"PWR(-3, 2)", 0, 9, "", ""},
        {"PWRS(2, 3)", 0, 8, "", ""},
        {"MAX(1, 2)", 0, 2, "", ""},
        {"MIN(1, 2)", 0, 1, "", ""},
        {"ATAN2(1, 2)", 0, std::atan(0.5), "", ""},
        {"STP(-1)", 0, 0, "", ""},
        {"URAMP(3)", 0, 3, "", ""},
        {"2 * SQRT(4) ^ 2", 0, 8, "", ""},
        {"-SQRT(4)", 0, -2, "", ""},
        // what the language refuses
        {"abs(1)", 1, 0, "", " undefined function:   \"abs\" "},
        {"FOO(1)", 1, 0, "", " undefined function:   \"FOO\" "},
        {"(1 + 2", 1, 0, "Syntax error.\n", ""},
        {"1 + * 2", 1, 0, "Internal Error: bad token type\n", ""},
        {"* 2", 1, 0, "Internal Error: bad token type\n", ""},
        {"()", 1, 0, "Internal Error: bad token type\n", ""},
        {"5 % 2", 1, 0, "Internal Error: no such op num 18\n", ""},
        {"MAX(1, 2, 3)", 1, 0, "Internal Error: bad node type 10\n", ""},
        {"", 1, 0, "", ""},
        {"NAME", 1, 0, "", ""},
    };
    for (const auto& c : cases) {
        const Evaluated e = evaluateAndCapture(c.text);
        EXPECT_EQ(e.status, c.status) << c.text;
        if (c.status == 0) {
            // Compared without a tolerance, so the expected values spell out the same steps as the
            // evaluator. Reordering its arithmetic can change the last bit and fail a row.
            EXPECT_EQ(e.value, c.value) << c.text;
        }
        // Checked for successful rows too: 1e200*1e200 has status 0 and the value 1e100, and still
        // leaves an out of range line.
        EXPECT_EQ(e.message, c.message) << c.text;
        EXPECT_EQ(e.box, c.box) << c.text;
    }
}

// Where the parse of a text stops: the parameter reader reads the next
// assignment from there.
TEST(ExprEvaluator, ParseEndsWhereTheExpressionEnds)
{
    // Blanks before the next item are skipped, so "1 2" ends at 2. A name takes a parenthesis
    // after a blank as its own, so "A (1)" is read to its end at 5, while "2(3)" stops at 1.
    const struct {
        const char* text;
        std::size_t end;
    } cases[] = {
        {"1 2", 2},    {"=1 B=2", 3}, {"2(3)", 1},     {"A B", 2},   {"A (1)", 5}, {"(1) (2)", 4},
        {"1+2, 3", 4}, {"X)", 2},     {"4.7k Ohm", 5}, {"A*B C", 4}, {"1\t2", 2},  {"SIN(1) 2", 7},
    };
    for (const auto& c : cases) {
        CapturedMessages quiet;
        platform::ScopedRecordingMessages boxes;
        std::size_t pos = 0;
        std::unique_ptr<CompiledExpr> e;
        // The status is not checked. A stray ) or a top level comma is a syntax error, but the
        // position still has to stand just past it: 2 for "X)" and 4 for "1+2, 3".
        quiet.evaluation.Parse(c.text, pos, e);
        EXPECT_EQ(pos, c.end) << c.text;
    }
}

// Names through the argument list, the current context, the other contexts,
// the swept names and the names only ngspice knows, alone and in operations.
TEST(ExprEvaluator, NamesGiveValuesSweptNamesOrErrors)
{
    ParamChain chain(2);
    chain[0].name = "mainckt";
    chain[0].entries.push_back({"A", std::nullopt, parse("2")});
    chain[0].entries.push_back({"B", std::nullopt, parse("A * 3")});
    chain[0].entries.push_back({"S", std::nullopt, parse("VS + 1")});
    chain[1].name = "AMP";
    chain[1].entries.push_back({"GAIN", std::nullopt, parse("A + 1")});
    chain[1].entries.push_back({"K", std::nullopt, parse("F * 2")});
    // F is a plain 5. W carries no usable number, because it follows the swept parameter VS2, and
    // that is the name to be reported for it.
    const ArgumentList args{{"F", 5.0, std::nullopt, false, {}}, {"W", 0.0, std::string("VS2"), true, {}}};

    // A swept operand on the left settles the result at once, so "W + NOPE" is -1. A name left to
    // ngspice does not: the other operand is still looked at, so "TIME + NOPE" is an error and
    // "TIME + VS" reports VS. Arguments reach into the context's own parameters, so K is 5 * 2 =
    // 10, and S passes on the VS in its expression.
    const struct {
        const char* text;
        int status;
        double value;
        const char* swept;
    } cases[] = {
        {"A + B", 0, 8, ""},         {"GAIN * F", 0, 15, ""},     {"K", 0, 10, ""},
        {"B > A ? F : 0", 0, 5, ""}, {"W", -1, 0, "VS2"},         {"W + NOPE", -1, 0, "VS2"},
        {"VS", -1, 0, "VS"},         {"S * 2", -1, 0, "VS"},      {"1 + VS", -1, 0, "VS"},
        {"VS ? 1 : 2", -1, 0, "VS"}, {"MAX(A, VS)", -1, 0, "VS"}, {"TIME", -1, 0, ""},
        {"TIME + A", -1, 0, ""},     {"TIME + NOPE", 1, 0, ""},   {"TIME + VS", -1, 0, "VS"},
        {"VS + TIME", -1, 0, "VS"},  {"MAX(TIME, A)", -1, 0, ""}, {"MAX(TIME, NOPE)", 1, 0, ""},
        {"MAX(A, TIME)", -1, 0, ""}, {"NOPE + TIME", 1, 0, ""},   {"A + NOPE", 1, 0, ""},
        {"SQRT(TEMPER)", -1, 0, ""},
    };
    for (const auto& c : cases) {
        CapturedMessages quiet;
        quiet.evaluation.sweepNames = {"VS", ""};
        double v = -12345.0;
        // The chain is shared by all rows and keeps values already worked out. A row that needs
        // other arguments or swept names should get a chain of its own.
        EXPECT_EQ(quiet.evaluation.Evaluate(chain, &chain[1], &args, *parse(c.text), v), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        if (c.status == -1) {
            EXPECT_EQ(quiet.evaluation.LastSweptName(), c.swept) << c.text;
        }
    }
}

// Calls of functions only ngspice evaluates (its own that this language
// lacks, and those the netlist defines with .func) parse and have no value
// here: the expression is ngspice's. A name nothing defines in their
// arguments is still an error, and a function neither language knows is
// still refused.
TEST(ExprEvaluator, NgspiceFunctionsAreLeftToNgspice)
{
    ParamChain chain(1);
    chain[0].name = "mainckt";
    chain[0].entries.push_back({"A", std::nullopt, parse("2")});
    // These names match in any case, as gauss and Triple(1) show. "AGAUSS(VS, 1, 3)" reports no
    // swept name although VS is one, because the call itself is left to ngspice. "MAX(A, 3)" shows
    // that an ordinary call still gets its value.
    const struct {
        const char* text;
        int status;
        double value;
    } cases[] = {
        {"AGAUSS(A, 0.1, 3)", -1, 0},  {"2 * TRIPLE(A)", -1, 0},    {"LIMIT(A, 0, 1) + A", -1, 0},
        {"gauss(1, 0.1)", -1, 0},      {"LOG10(100)", -1, 0},       {"aunif(A, 1) ? 1 : 2", -1, 0},
        {"MAX(A, UNIF(1, 0))", -1, 0}, {"AGAUSS(VS, 1, 3)", -1, 0}, {"Triple(1)", -1, 0},
        {"UNIF(NOPE, 1)", 1, 0},       {"TRIPLE(A) + NOPE", 1, 0},  {"MAX(A, 3)", 0, 3},
    };
    for (const auto& c : cases) {
        CapturedMessages quiet;
        quiet.evaluation.sweepNames = {"VS", ""};
        // Has to be set before Parse, which is where an unknown function is refused. The parse
        // helper has no such list, so this loop parses for itself.
        quiet.evaluation.netlistFunctions = {"TRIPLE"};
        std::size_t pos = 0;
        std::unique_ptr<CompiledExpr> e;
        ASSERT_EQ(quiet.evaluation.Parse(c.text, pos, e), 0) << c.text;
        double v = -12345.0;
        EXPECT_EQ(quiet.evaluation.Evaluate(chain, &chain[0], nullptr, *e, v), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        if (c.status == -1) {
            EXPECT_EQ(quiet.evaluation.LastSweptName(), "") << c.text;
        }
    }
    // Without the netlist's definition the call is refused as before.
    platform::ScopedRecordingMessages boxes;
    std::size_t pos = 0;
    std::unique_ptr<CompiledExpr> e;
    EXPECT_EQ(ExprEvaluation{}.Parse("TRIPLE(1)", pos, e), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, " undefined function:   \"TRIPLE\" ");
}

// Two evaluations side by side: each has its own swept names, its own last
// swept name and its own messages.
TEST(ExprEvaluator, EvaluationsDoNotShareState)
{
    // Only the first evaluation knows VS as a swept name. Both work on the same chain, so a
    // difference in their results can come only from their own state.
    CapturedMessages first, second;
    first.evaluation.sweepNames = {"VS", ""};
    ParamChain chain(1);
    chain[0].name = "mainckt";
    double v = 0;
    EXPECT_EQ(first.evaluation.Evaluate(chain, &chain[0], nullptr, *parse("VS + 1"), v), -1);
    EXPECT_EQ(first.evaluation.LastSweptName(), "VS");
    EXPECT_EQ(second.evaluation.Evaluate(chain, &chain[0], nullptr, *parse("VS + 1"), v), 1);
    EXPECT_EQ(second.evaluation.LastSweptName(), "");
    // Asked again after the second evaluation has failed and cleared its own name, which would
    // show up here if the name were shared.
    EXPECT_EQ(first.evaluation.LastSweptName(), "VS");
    EXPECT_FALSE(second.evaluation.IsSweepName("VS"));

    EXPECT_EQ(second.evaluation.EvaluateText("(1", v), 1);
    // The whole list is compared, so the earlier failure on the unknown VS must have left no
    // message.
    EXPECT_EQ(second.lines, std::vector<std::string>{"Syntax error.\n"});
    EXPECT_TRUE(first.lines.empty());
}
