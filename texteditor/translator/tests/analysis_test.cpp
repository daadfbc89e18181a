// Analysis, option, include and comment lines: each source line and what the
// target, the ignored items and the messages get.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

namespace {

using translatortest::BodyLines;
using translatortest::TranslateSource;

// One row of the table, filled by position, so the order of the fields has to match the
// initialisers. The expectations are compared as exact text, blanks included.
struct AnalysisCase {
    const char* name;
    // A row that expects a refusal needs at least one line here, with the refused statement last,
    // because the check takes the statement from back().
    std::vector<std::string> source; // after the title line
    // A trailing blank counts: ".DC V1 0 5 0.1 " ends in one, while a row that also lists ignored
    // items has none. An empty list means that the source leaves no line in the body.
    std::vector<std::string> body;   // the target after the title and header
    // Order and inner blanks matter: ".TEMP 27 50 100" keeps 27 and reports the rest as " 50 100",
    // with its leading blank inside the quotes.
    std::vector<std::string> ignored;
    const char* refusalCaption; // nullptr: the translation completes
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid throughout the test.
const std::vector<AnalysisCase>& analysisCases()
{
    // Two rules are easier to see worked out. A .NOISE line takes the sweep of the .AC line,
    // placed before its own last number: "DEC 10 1 1MEG" goes between "V1" and "20"; noise lines
    // that come before the sweep are held and follow it in their order. In a run of stars each
    // fourth one becomes a blank, so eight stars give "*** *** " and the length stays the same.
    static const std::vector<AnalysisCase> kCases = {
        {"options without a supported one", {".OPTIONS NOECHO"}, {}, {"\"NOECHO\" in .OPTIONS"}, nullptr},
        {"options keep the supported ones",
         {".OPTIONS RELTOL=1E-4 NOPAGE"},
         {".OPTIONS RELTOL=1E-4"}, // trimmed: the list of ignored items is cut
         {"\"NOPAGE\" in .OPTIONS"},
         nullptr},
        {"EXPAND becomes LIST", {".options expand gmin=1e-12"}, {".options LIST gmin=1e-12 "}, {}, nullptr},
        {"one temperature", {".TEMP 27 50 100"}, {".OPTIONS TEMP=27"}, {"\" 50 100\" in .TEMP"}, nullptr},
        {"temperature missing", {".TEMP"}, {"* Syntax Error >> .TEMP"}, {}, "Syntax Error in Line"},
        {"temperature sweep refused",
         {".DC TEMP 0 100 10"},
         {"* \"TEMP\" Not Supported >> .DC TEMP 0 100 10"},
         {},
         "Sweep Type Not Supported"},
        {"logarithmic sweep refused",
         {".DC DEC V1 1 100 10"},
         {"* \"DEC\" Not Supported >> .DC DEC V1 1 100 10"},
         {},
         "Parameter Not Supported"},
        {"LIN dropped", {".DC LIN V1 0 5 0.1"}, {".DC V1 0 5 0.1 "}, {}, nullptr},
        {"nested sweep", {".DC V1 0 5 1 V2 0 1 0.5"}, {".DC V1 0 5 1 V2 0 1 0.5 "}, {}, nullptr},
        {"parameter sweep of the inner source refused",
         {".DC V1 0 5 1 PARAM 0 1 0.5"},
         {"* \"PARAM\" Not Supported >> .DC V1 0 5 1 PARAM 0 1 0.5"},
         {},
         "Sweep Type Not Supported"},
        {"sweep with an in-line comment", {".DC V1 0 5 0.1 ;sweep"}, {".DC V1 0 5 0.1 ;sweep"}, {}, nullptr},
        {"nested sweep with an in-line comment",
         {".dc I1 0 1m 1u V2 0 1 0.5 ; both"},
         {".dc I1 0 1m 1u V2 0 1 0.5 ; both"},
         {},
         nullptr},
        {"sweep too short", {".DC V1 0 5"}, {"* Syntax Error >> .DC V1 0 5"}, {}, "Syntax Error in Line"},
        {"harmonics count dropped", {".FOUR 1K 9 V(5)"}, {".FOUR 1K V(5)"}, {"\"9\" in .FOUR"}, nullptr},
        {"fourier without count", {".FOUR 1K V(5) V(6)"}, {".FOUR 1K V(5) V(6) "}, {}, nullptr},
        {"fourier without output", {".FOUR 1K 9"}, {"* Syntax Error >> .FOUR 1K 9"}, {}, "Syntax Error in Line"},
        {"transient options", {".TRAN/OP 1n 100n 0 1n SKIPBP"}, {".TRAN 1n 100n 0 1n UIC "}, {}, nullptr},
        {"transient too short", {".TRAN 1n"}, {"* Syntax Error >> .TRAN 1n"}, {}, "Syntax Error in Line"},
        {"noise after the sweep",
         {".AC DEC 10 1 1MEG", ".NOISE V(5) V1 20"},
         {".AC DEC 10 1 1MEG", ".NOISE V(5) V1 DEC 10 1 1MEG 20"},
         {},
         nullptr},
        {"two noise lines before the sweep",
         {".NOISE V(5) V1 20", ".NOISE V(6) V2", ".AC LIN 5 1 10"},
         {".AC LIN 5 1 10", ".NOISE V(5) V1 LIN 5 1 10 20", ".NOISE V(6) V2 LIN 5 1 10"},
         {},
         nullptr},
        {"noise keeps its comment after the sweep",
         {".AC DEC 10 1 1MEG", ".NOISE V(5) V1 ;out"},
         {".AC DEC 10 1 1MEG", ".NOISE V(5) V1 DEC 10 1 1MEG ;out"},
         {},
         nullptr},
        {"noise without a sweep is reported",
         {".NOISE V(5) V1 20"},
         {},
         {"\".NOISE V(5) V1 20\" without a later .AC line"},
         nullptr},
        {"include", {".INC models.lib"}, {".INCLUDE models.lib"}, {}, nullptr},
        {"include with a comment", {".INC models.lib ;parts"}, {".INCLUDE models.lib ;parts"}, {}, nullptr},
        {"long include keyword", {".INCLUDE x.lib"}, {"*INCLUDE x.lib"}, {}, nullptr},
        {"library", {".LIB opamps.lib"}, {"*INCLUDE opamps.lib"}, {}, nullptr},
        {"quoted library and comment", {".LIB \"opamps.lib\" ; note"}, {"*INCLUDE opamps.lib ; note"}, {}, nullptr},
        {"include without file", {".INC"}, {"* Must Specify File >> .INC"}, {}, "Error in line"},
        {"library with a section name",
         {".LIB nom.lib TT"},
         {"* Syntax error >> .LIB nom.lib TT"},
         {},
         "Error in line"},
        {"quoted library with a section name",
         {".LIB \"nom.lib\" TT"},
         {"* .LIB File Only >> .LIB \"nom.lib\" TT"},
         {},
         "Error in line"},
        {"quoted name with a blank",
         {".INC \"my file.lib\""},
         {"* No Spaces Allowed >> .INC \"my file.lib\""},
         {},
         "Error in line"},
        {"separator comment", {"*$ anything"}, {"*****"}, {}, nullptr},
        {"runs of stars broken", {"* ****** word", "********"}, {"* *** ** word", "*** *** "}, {}, nullptr},
        {"semicolon comment", {"; note"}, {"; note"}, {}, nullptr},
    };
    return kCases;
}

// The checks are EXPECT ones, so a failing row doesn't hide the rows after it.
TEST(AnalysisLines, EachLineGivesItsTargetItemsAndMessages)
{
    for (const AnalysisCase& c : analysisCases()) {
        // Names the row in each failure inside this pass of the loop, including those raised
        // within ExpectRefusal.
        SCOPED_TRACE(c.name);
        // The first line of a deck is taken as its title, so without this one the statement under
        // test would not be translated as a statement.
        std::vector<std::string> source = {"title"};
        source.insert(source.end(), c.source.begin(), c.source.end());
        const translatortest::Translation translation = TranslateSource(source);
        EXPECT_EQ(BodyLines(translation), c.body);
        // Checked for refused rows too: their list is empty, so a refusal must not also be counted
        // as an ignored item.
        EXPECT_EQ(translation.report.unsupportedItems, c.ignored);
        EXPECT_EQ(translation.completed, c.refusalCaption == nullptr);
        // With the title counted, the size of source is the number of its last line: a title and
        // one statement give 2.
        if (c.refusalCaption)
            translatortest::ExpectRefusal(translation, static_cast<int>(source.size()), c.source.back(),
                                          c.refusalCaption);
    }
}

// Every statement is accounted for: translated, or listed with its fate.
TEST(AnalysisLines, ANoiseLineWithoutSweepIsListedAsDropped)
{
    // The .OP line shows that translation goes on past the waiting .NOISE line.
    const translatortest::Translation translation = TranslateSource({"title", ".NOISE V(5) V1", ".OP"});
    // A dropped statement, unlike a refused one, still leaves the translation complete.
    EXPECT_TRUE(translation.completed);
    // The title counts as a statement: title, .NOISE and .OP make 3, of which the title and .OP
    // are translated.
    EXPECT_EQ(translation.report.statements, 3);
    EXPECT_EQ(translation.report.translated, 2);
    // Stops the test here if the list is empty, since entries[0] is read next.
    ASSERT_EQ(translation.report.entries.size(), 1u);
    EXPECT_EQ(translation.report.entries[0].lineNumber, 2);
    EXPECT_EQ(translation.report.entries[0].fate, texteditor::StatementFate::Dropped);
    // The note closes the target as a comment line, though the table's row for such a line expects
    // an empty body.
    EXPECT_EQ(translation.lines.back(), "* \".NOISE V(5) V1\" without a later .AC line");
}

} // namespace
