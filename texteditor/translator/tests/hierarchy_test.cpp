// Subcircuit headers, the first pass's checks and the parameter pass.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

namespace {

using texteditor::PSpiceTranslator;
using translatortest::TranslateSource;

// With ignored items the text is trimmed at the ends of its lines (the list's
// heading is cut).
struct HeaderCase {
    const char* header;
    const char* converted;
    std::vector<std::string> ignored;
};

TEST(SubcktHeaders, AreRewritten)
{
    static const std::vector<HeaderCase> kCases = {
        {".SUBCKT AMP 1 2 3", ".SUBCKT AMP 1 2 3 ", {}},
        {".SUBCKT AMP (1 2) 3", ".SUBCKT AMP 1 2 3 ", {}},
        {".SUBCKT AMP 1 2 3 OPTIONAL: DGND=0 PARAMS: GAIN=10",
         ".SUBCKT AMP 1 2 3 PARAMS: GAIN=10",
         {"\"OPTIONAL:\" nodes in AMP"}},
        {".SUBCKT AMP 1 2 PARAMS: GAIN={2*G}", ".SUBCKT AMP 1 2 {GAIN=2*G} ", {}},
        {".SUBCKT AMP 1 2 TEXT: T=\"x\" PARAMS: A=1", ".SUBCKT AMP 1 2", {"\"TEXT:\" values in AMP"}},
    };
    for (const HeaderCase& c : kCases) {
        SCOPED_TRACE(c.header);
        const translatortest::Translation translation = TranslateSource({c.header, "R1 1 2 1k", ".ENDS"});
        ASSERT_TRUE(translation.completed);
        EXPECT_EQ(translation.lines[0], c.converted);
        // The first line without ".SUBCKT" is taken as the title.
        EXPECT_EQ(translation.lines[1], "R1 1 2 1k");
        EXPECT_EQ(translation.lines[2], "* Translated from PSpice to Simtrel format by Lexmo5");
        EXPECT_EQ(translation.report.unsupportedItems, c.ignored);
    }
}

struct StopCase {
    const char* name;
    std::vector<std::string> source;
    const char* message;
    const char* caption;
    int line;
};

// A stop of the first pass shows its message and leaves the offending
// statement as the error line, so the target says where it ended.
TEST(FirstPass, StopsWithItsMessages)
{
    static const std::vector<StopCase> kCases = {
        {"ends without subckt",
         {"title", "R1 1 2 1", "+ 2", ".ENDS"},
         ".ENDS without matching .SUBCKT in line 4",
         "Syntax Error",
         4},
        {"subckts left open",
         {"title", ".SUBCKT OUTER 1", ".SUBCKT INNER 2", "R1 1 2 1"},
         "No .ENDS found for the following .SUBCKT statements:\r\nINNER\r\nOUTER",
         "Syntax Error",
         3},
        {"function head without parenthesis",
         {"title", ".FUNC F A B"},
         "Invalid function definition in line 2",
         "Syntax Error",
         2},
        {"function body that cannot be converted",
         {"title", ".FUNC F(X) {LIMIT(X)}"},
         ".FUNC F(X) {LIMIT(X)}",
         "Syntax Error in Line 2",
         2},
        {"subckt header too short", {"title", ".SUBCKT X", ".ENDS"}, ".SUBCKT X", "Syntax Error in Line", 2},
    };
    for (const StopCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const translatortest::Translation translation = TranslateSource(c.source);
        EXPECT_FALSE(translation.completed);
        ASSERT_EQ(translation.messages.size(), 1u);
        EXPECT_EQ(translation.messages[0].text, c.message);
        EXPECT_EQ(translation.messages[0].caption, c.caption);
        ASSERT_FALSE(translation.lines.empty());
        EXPECT_EQ(translation.lines.back().rfind("Syntax Error >> ", 0), 0u) << translation.lines.back();
        ASSERT_FALSE(translation.report.entries.empty());
        EXPECT_EQ(translation.report.entries.back().lineNumber, c.line);
        EXPECT_EQ(translation.report.entries.back().fate, texteditor::StatementFate::Refused);
    }
}

TEST(FirstPass, NestedFunctionsAreStoredUnderTheirPath)
{
    texteditor::CollectingReporter reporter;
    PSpiceTranslator translator(reporter);
    texteditor::VectorStatementSource source(
        {"t", ".SUBCKT Outer 1", ".SUBCKT Inner 2", ".FUNC sq(x) {x*x}", ".ENDS", ".ENDS"});
    texteditor::VectorTarget target;
    ASSERT_TRUE(translator.TranslateLines(source, target));
    EXPECT_EQ(translator.FunctionDefinitions().count("Outer:Inner:SQ"), 1u);
    EXPECT_EQ(translator.FunctionDefinitions().size(), 1u);
}

struct ParameterCase {
    std::vector<std::string> lines;
    std::vector<std::string> converted;
};

TEST(ParameterPass, BracesParameterNames)
{
    static const std::vector<ParameterCase> kCases = {
        {{".PARAM A=1 B={A*2}"}, {".PARAM A=1 B={A}*2"}},
        {{".PARAM A"}, {".PARAM A"}},
        {{".PARAM A B=X"}, {".PARAM B={X}"}},
        {{"R1 1 2 R={X*2} TC=0.01"}, {"R1 1 2 R={X}*2 TC=0.01"}},
        {{"R1 1 2 R={X > 1 ? 2 : 3}"}, {"R1 1 2 R={X}>1 ? 2 : 3"}},
        {{"B1 1 0 V={V(2,3)*temp+max(A,1)}"}, {"B1 1 0 V=V(2,3)*temp+max({A},1)"}},
        {{".SUBCKT AMP 1 2 PARAMS: G=2 H={G*3} X", "R1 1 2 R={G*H}", ".ENDS"},
         {".SUBCKT AMP 1 2 PARAMS: G=2 H={G}*3", "R1 1 2 R={G}*{H}", ".ENDS"}},
        {{"* a comment with R={X}"}, {"* a comment with R={X}"}},
        {{".CONTROL", "let a={x}", ".ENDC"}, {".CONTROL", "let a={x}", ".ENDC"}},
    };
    for (const ParameterCase& c : kCases) {
        SCOPED_TRACE(c.lines.front());
        texteditor::CollectingReporter reporter;
        PSpiceTranslator translator(reporter);
        std::vector<std::string> lines = c.lines;
        translator.ConvertParameters(lines);
        EXPECT_EQ(lines, c.converted);
    }
}

TEST(ParameterPass, BraceRewritingKeepsProbesFunctionsAndSpecialNames)
{
    texteditor::CollectingReporter reporter;
    PSpiceTranslator translator(reporter);
    EXPECT_EQ(translator.BraceParameterNames({}, "2*R1+V(3)*temp"), "2*{R1}+V(3)*temp");
    EXPECT_EQ(translator.BraceParameterNames({}, "A>B?1:0"), "{A}>{B} ? 1 : 0");
    EXPECT_EQ(translator.BraceParameterNames({}, "I(V1)*1e-3+sqrt(time)"), "I(V1)*1e-3+sqrt(time)");
}

} // namespace
