// The script texts of the Monte Carlo and Sweep dialogs: converted vector
// names, case bodies, the golden case and step scripts, and the names that
// may go into a script line.
#include "viewer/dialogs/monte_carlo_scripts.h"
#include "viewer/dialogs/script_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mcscripts_test {
namespace {

using namespace viewerdlg;

// Calls the script builders with fixed choices and compares the text they return, either as one
// whole string or line by line at chosen zero-based indexes. lines_of does the splitting: only CR
// LF separates lines, so a lone CR or LF would stay inside a line. A text without a final CR LF
// fails the check at its end, and the fragment after the last break is left out of the result. The
// tests share no state, and those with many inputs run through a local table.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(ConvertedVectorName, DeviceCurrentsBecomeInterpreterNames)
{
    // In the rows that change, a name in parentheses with a prefix starting in "i" moves to the
    // front, also inside an outer function: "db(ib(q1))" gives "db(@q1[ib])". An empty name, a
    // missing closing parenthesis or parentheses in the wrong order leave the text as it was. The
    // conversion ends at the first closing parenthesis, so "ic(q1)x)" keeps its tail "x)".
    const struct {
        const char* name;
        const char* converted;
    } cases[] = {
        {"ib(q1)", "@q1[ib]"},
        {"db(ib(q1))", "db(@q1[ib])"},
        {"mag(ib(q1))", "mag(@q1[ib])"},
        {"i(v1)", "@v1[i]"},
        {"v(out)", "v(out)"},
        {"V(out)", "V(out)"},
        {"db(v(out))", "db(v(out))"},
        {"rms(x)", "rms(x)"},
        {"max(y)", "max(y)"},
        {"abcd(q1)", "abcd(q1)"},
        {"ib()", "ib()"},
        {"plain", "plain"},
        {"ib(q1", "ib(q1"},
        {")ib(", ")ib("},
        {"ic(q1)x)", "@q1[ic]x)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertedVectorName(c.name), c.converted) << c.name;
}

TEST(FunctionScript, ResultNamesAndCaseBodies)
{
    // The result name keeps the spelling that was chosen, "max(ib(q1))", while the body prints the
    // converted vector "@q1[ib]". Phase is wrapped in phaseextend and Mag is not. For "user" the
    // typed function text goes between the cursor text and the print line, and the last field
    // names the result. The two blanks in "print  rms(Mag" belong to the expected text.
    const struct {
        FunctionChoice choice;
        const char* result;
        const char* body;
    } cases[] = {
        {{"max", "ib(q1)", false, "", "homecursors", "", ""}, "max(ib(q1))", "homecursors\r\nprint max(@q1[ib])\r\n"},
        {{"rms", "v(out)", true, "Phase", "homecursors", "", ""},
         "rms(phaseextend(Phase(v(out))))",
         "homecursors\r\nprint rms(phaseextend(Phase(v(out))))\r\n"},
        {{"rms", "v(out)", true, "Mag", "hc", "", ""}, "rms(Mag(v(out)))", "hc\r\nprint  rms(Mag(v(out)))\r\n"},
        {{"user", "v(out)", false, "", "homecursors", "initialvalue(select)", "iv"},
         "iv",
         "homecursors\r\ninitialvalue(select)\r\nprint iv\r\n"},
        // Typed line breaks become CR LF lines.
        {{"user", "v(out)", false, "", "a\nb", "c\rd", "r"}, "r", "a\r\nb\r\nc\r\nd\r\nprint r\r\n"},
    };
    for (const auto& c : cases) {
        const FunctionScript script = BuildFunctionScript(c.choice);
        EXPECT_EQ(script.result_name, c.result);
        EXPECT_EQ(script.body, c.body);
    }
}

TEST(CaseScripts, MonteCarloCaseScriptIsTheGoldenText)
{
    // The two body lines land at indexes 10 and 11, right after the "if", so every index from 12
    // on depends on the length of this body.
    const std::vector<std::string> lines = lines_of(MonteCarloCaseScript("homecursors\r\nprint max(v(out))\r\n"));
    // The count is asserted because the indexes below are read unchecked; a shorter script must
    // stop the test here.
    ASSERT_EQ(lines.size(), 45u); // 43 lines and the two of the body
    EXPECT_EQ(lines.front(), "sendscript begin");
    EXPECT_EQ(lines[9], "if sameplot(montemax.default) = 0");
    EXPECT_EQ(lines[10], "homecursors");
    EXPECT_EQ(lines[11], "print max(v(out))");
    EXPECT_EQ(lines[12], "constants.plotnum = constants.plotnum + 1");
    EXPECT_EQ(lines[29], "prob.nv = unitvec(length(prob.default))");
    EXPECT_EQ(lines[33], "prob.nv[constants.plotnum] = nv");
    // The half-open range covers indexes 35 to 38, so all four lines must be "end".
    EXPECT_EQ(std::count(lines.begin() + 35, lines.begin() + 39, "end"), 4);
    EXPECT_EQ(lines[39], "pl = nextplot(pl)");
    EXPECT_EQ(lines[41], "setplot prob");
    EXPECT_EQ(lines.back(), "sendscript send");
}

TEST(CaseScripts, SweepStepScriptStoresAtTheParameterIndex)
{
    // A body of one line sits at index 9, and the fixed text goes on at index 10.
    const std::vector<std::string> lines = lines_of(SweepStepScript("print x\r\n"));
    ASSERT_EQ(lines.size(), 41u); // 40 lines and the body
    EXPECT_EQ(lines[8], "if sameplot(sweep.default) = 0");
    EXPECT_EQ(lines[9], "print x");
    EXPECT_EQ(lines[10], "constants.plotnum = constants.plotnum + 1");
    // The value is stored at paramindex[0] less one, where the Monte Carlo script stores at
    // constants.plotnum.
    EXPECT_EQ(lines[29], "constants.index = paramindex[0]-1");
    EXPECT_EQ(lines[30], "sweep.nv[constants.index] = nv");
    EXPECT_EQ(lines[37], "setplot sweep");
    EXPECT_EQ(lines.back(), "sendscript send");
}

TEST(CaseScripts, HistogramProbabilityAndReportTexts)
{
    EXPECT_EQ(HistogramScript("max(v(out))"), "newplot\r\nplot max(v(out))\r\nhalter current\r\n");
    // The x limits 1 and 2 lie five times 0.1 on either side of 1.5. The blank after the last "n"
    // is part of the text.
    EXPECT_EQ(HistogramScalingScript(30, 1.5, 0.1, "n"),
              "setylimits 0 30\r\nsetxlimits 1 2\r\nsetunits default\r\nsetunits current\r\n"
              "rename n Quantity\r\nrename default n \r\n");
    const std::vector<std::string> probability = lines_of(ProbabilityScript("n"));
    ASSERT_EQ(probability.size(), 20u);
    EXPECT_EQ(probability[1], "plot prob.n");
    EXPECT_EQ(probability[3], "rename current prob(n)");
    EXPECT_EQ(probability[19], "settracestyle rounddot med");
    EXPECT_EQ(lines_of(StraightLineFitScript()).size(), 6u);
    const std::vector<std::string> report = lines_of(ReportScript("@q1[ib]", 0.1));
    ASSERT_EQ(report.size(), 67u);
    EXPECT_EQ(report[5], "alias -p tvec @q1[ib]");
    // abs keeps the delta from going negative for a negative value, so the top on the next line is
    // not below the value.
    EXPECT_EQ(report[14], "constants.delta = abs(0.1*1p)");
    EXPECT_EQ(report[15], "constants.top = 0.1 + constants.delta");
    EXPECT_EQ(report[35], "echo -n \"Parameters from plot \"");
    EXPECT_EQ(report[37], "echo -n ");
    EXPECT_EQ(report[62], "echo \"Couldn't find a match\"");
    EXPECT_EQ(report.back(), "sendscript send");
}

TEST(CaseScripts, NumbersAreWrittenInTheCLocaleWithTheirDigits)
{
    // At 15 digits 0.1 prints short; 17 digits would show its binary rounding as
    // 0.10000000000000001.
    EXPECT_EQ(FormatG(0.1, 15), "0.1");
    EXPECT_EQ(FormatG(1.0 / 3.0, 15), "0.333333333333333");
    EXPECT_EQ(FormatG(-2.5e-12), "-2.5e-12");
    // Without a digit count six significant digits are kept, so 1234567 loses its last digit.
    EXPECT_EQ(FormatG(1234567.0), "1.23457e+06");
}

TEST(CaseScripts, HistogramYLimitRoundsUpToTens)
{
    // The limit is never below 10 in these rows, also for a missing or negative maximum. A
    // multiple of ten stays (10 gives 10) and 11 goes up to 20. 1e300 is held at 2147483640, the
    // largest multiple of ten in a 32-bit int.
    const struct {
        std::optional<double> y_max;
        int limit;
    } cases[] = {{std::nullopt, 10}, {4.0, 10}, {10.0, 10}, {11.0, 20}, {23.0, 30}, {-3.0, 10}, {1e300, 2147483640}};
    for (const auto& c : cases)
        EXPECT_EQ(HistogramYLimit(c.y_max), c.limit);
}

TEST(CaseScripts, PlotAllCasesCommandsPerCase)
{
    // The last value of a choice is the x vector: both "default" forms add nothing to the plot
    // line, while "v(in)" is added with the plot's prefix. With a modifier the script first makes
    // a new vector, such as Magv(out), and plots it without a prefix, since setplot has already
    // chosen the plot.
    const struct {
        PlotCaseChoice choice;
        const char* text;
    } cases[] = {
        {{"v(out)", false, "", "default - time"},
         "setplot tran2\r\nplot tran2.v(out)\r\nrename currentname tran2_v(out)\r\n"},
        {{"v(out)", false, "", "v(in)"},
         "setplot tran2\r\nplot tran2.v(out) tran2.v(in)\r\nrename currentname tran2_v(out)\r\n"},
        {{"v(out)", true, "Mag", "default"},
         "setplot tran2\r\nMagv(out) = Mag(tran2.v(out))\r\nplot Magv(out)\r\nrename currentname tran2_Magv(out)\r\n"},
        {{"v(out)", true, "Phase", "default"},
         "setplot tran2\r\nPhasev(out) = phaseextend(Phase(tran2.v(out)))\r\nplot Phasev(out)\r\n"
         "rename currentname tran2_Phasev(out)\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlotCaseScript("tran2", c.choice), c.text);
}

TEST(ScriptNames, OnlyOneWordNamesGoIntoAScript)
{
    // A comma passes only inside parentheses: "v(out,in)" is accepted and "a,b" is not.
    // Parentheses must also open before they close, so "v)(" fails although the counts match. A
    // line break would start a second command in the script. 255 characters is the longest name
    // accepted.
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"v(out)", true},
        {"@q1[ib]", true},
        {"v(out,in)", true},
        {"v(x1:out)#a", true},
        {"tran2", true},
        {"", false},
        {"v out", false},
        {"a\r\nshell rm", false},
        {"\"v\"", false},
        {"v;x", false},
        {"a=b", false},
        {"v(out", false},
        {"v)(", false},
        {"a,b", false},
        {"x{1}", false},
        {"$var", false},
        {std::string(256, 'a'), false},
        {std::string(255, 'a'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsScriptName(c.name), c.accepted) << c.name;
    // The line break is shown as "?", so the message stays on one line.
    EXPECT_EQ(ScriptNameRefusal("a\nb"), "The name \"a?b\" cannot be used in a command script.");
}

} // namespace
} // namespace mcscripts_test
