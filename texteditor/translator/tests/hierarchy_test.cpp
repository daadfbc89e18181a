// Subcircuit headers, the first pass's checks and the parameter pass.
#include "texteditor/translator/tests/translate_fixture.h"

#include "platform/text.h"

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
        {".SUBCKT AMP 1 2 3", ".SUBCKT AMP 1 2 3", {}},
        {".SUBCKT AMP (1 2) 3", ".SUBCKT AMP 1 2 3", {}},
        {".SUBCKT AMP 1 2 3 OPTIONAL: DGND=0 PARAMS: GAIN=10",
         ".SUBCKT AMP 1 2 3 PARAMS: GAIN=10",
         {"\"OPTIONAL:\" nodes in AMP"}},
        // The parameters as the simulator reads them: a number as it is, an
        // expression in one pair of braces.
        {".SUBCKT AMP 1 2 PARAMS: GAIN={2*G}", ".SUBCKT AMP 1 2 PARAMS: GAIN={2*G}", {}},
        {".SUBCKT AMP 1 2 PARAMS: A = 1 B = { A * 2 } C=X", ".SUBCKT AMP 1 2 PARAMS: A=1 B={A * 2} C={X}", {}},
        {".SUBCKT AMP 1 2 TEXT: T=\"x\" PARAMS: A=1", ".SUBCKT AMP 1 2 PARAMS: A=1", {"\"TEXT:\" values in AMP"}},
        {".SUBCKT AMP 1 2 PARAMS: A=1 TEXT: T=\"x\"",
         ".SUBCKT AMP 1 2 PARAMS: A=1",
         {"\"TEXT: T=\"x\"\" values in AMP"}},
    };
    for (const HeaderCase& c : kCases) {
        SCOPED_TRACE(c.header);
        const translatortest::Translation translation = TranslateSource({c.header, "R1 1 2 1k", ".ENDS"});
        ASSERT_TRUE(translation.completed);
        // A source that begins with a dot command is a library: no title,
        // every line translated.
        EXPECT_EQ(translation.lines[0], "* Translated from PSpice to Simtrel format by Lexmo5");
        EXPECT_EQ(translation.lines[1], c.converted);
        EXPECT_EQ(platform::trimmedRight(translation.lines[2], " "), "R1 1 2 1k");
        EXPECT_EQ(translation.report.unsupportedItems, c.ignored);
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> source;
    int line;              // the refused statement's last source line
    const char* errorLine; // left as a comment where the statement stood
    const char* caption;
};

// What the first pass cannot take is refused where it stands; the rest is
// translated.
TEST(FirstPass, RefusesUnbalancedSubcircuitsAndBadFunctions)
{
    static const std::vector<RefusalCase> kCases = {
        {"ends without subckt",
         {"title", "R1 1 2 1", "+ 2", ".ENDS", "R2 2 0 1"},
         4,
         ".ENDS Without .SUBCKT >> .ENDS",
         "Syntax Error"},
        {"subckts left open",
         {"title", ".SUBCKT OUTER 1", ".SUBCKT INNER 2", "R1 1 2 1", ".ENDS", "R2 2 0 1"},
         2,
         "No .ENDS For This .SUBCKT >> .SUBCKT OUTER 1",
         "Syntax Error"},
        {"function head without parenthesis",
         {"title", ".FUNC F A B", "R2 2 0 1"},
         2,
         "Invalid Function Definition >> .FUNC F A B",
         "Syntax Error"},
        {"function body that cannot be converted",
         {"title", ".FUNC F(X) {LIMIT(X)}", "R2 2 0 1"},
         2,
         "Syntax Error >> .FUNC F(X) {LIMIT(X)}",
         "Syntax Error in Line"},
        {"subckt header too short",
         {"title", ".SUBCKT X", ".ENDS", "R2 2 0 1"},
         2,
         "Syntax Error >> .SUBCKT X",
         "Syntax Error in Line"},
    };
    for (const RefusalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const translatortest::Translation translation = TranslateSource(c.source);
        const std::vector<std::string> body = translatortest::BodyLines(translation);
        EXPECT_NE(std::find(body.begin(), body.end(), std::string("* ") + c.errorLine), body.end());
        EXPECT_NE(std::find(body.begin(), body.end(), "R2 2 0 1 "), body.end());
        const std::string statement = c.errorLine + std::string(c.errorLine).find(" >> ") + 4;
        translatortest::ExpectRefusal(translation, c.line, statement, c.caption);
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

// Parameters and braced values in the forms the simulator and the launcher
// read: a .PARAM or PARAMS: value and an element's value as one braced
// expression; in a behavioural source each parameter name braced (the
// launcher puts the values of a subcircuit's copy there).
TEST(ParameterPass, WritesParametersAsTheSimulatorReadsThem)
{
    static const std::vector<ParameterCase> kCases = {
        {{".PARAM A=1 B={A*2}"}, {".PARAM A=1 B={A*2}"}},
        {{".PARAM A = 1k B = { A * 2 } ; values"}, {".PARAM A=1k B={A * 2} ; values"}},
        {{".PARAM A"}, {".PARAM"}},
        {{".PARAM A B=X"}, {".PARAM B={X}"}},
        {{"R1 1 2 R={X*2} TC=0.01"}, {"R1 1 2 R={X*2} TC=0.01"}},
        {{"R1 1 2 R={X > 1 ? 2 : 3}"}, {"R1 1 2 R={X>1 ? 2 : 3}"}},
        {{"B1 1 0 V={V(2,3)*temp+max(A,1)}"}, {"B1 1 0 V=V(2,3)*temp+max({A},1)"}},
        {{"B1 1 0 V={V(1)*pwl(hertz,0,1,1k,2)}"}, {"B1 1 0 V=V(1)*pwl(hertz,0,1,1k,2)"}},
        {{"B1 1 0 V={(K!=0&&V(1)>=K ? 1 : 0)}"}, {"B1 1 0 V=({K}!=0&&V(1)>={K} ? 1 : 0)"}},
        {{".SUBCKT AMP 1 2 PARAMS: G=2 H={G*3} X", "R1 1 2 R={G*H}", ".ENDS"},
         {".SUBCKT AMP 1 2 PARAMS: G=2 H={G*3}", "R1 1 2 R={G*H}", ".ENDS"}},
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
