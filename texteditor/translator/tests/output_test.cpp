// Output commands and the directive block they collect.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

namespace {

using translatortest::TranslateSource;

struct OutputCase {
    const char* name;
    // In a case with a caption, the last line must be the refused one: the test passes its text
    // and line number to ExpectRefusal.
    std::vector<std::string> source; // after the title line
    std::vector<std::string> lines;  // the whole target, title and header included
    // Must equal the report's unsupported items in text and order; its size also tells how many
    // lines the test cuts from the target's end.
    std::vector<std::string> ignored;
    // Compared for equality, not as a substring, so "Syntax Error" would not match "Syntax Error
    // in Line".
    const char* refusalCaption; // nullptr: the translation completes
};

constexpr const char* kHeader = "* Translated from PSpice to Simtrel format by Lexmo5";

const std::vector<OutputCase>& outputCases()
{
    // Blanks at the end of an expected line count, as strings are compared exactly: "*#SAVE V(1) "
    // keeps one where "*#SAVE V(1) I(R1)" has none. A differential output is saved as its two node
    // voltages and printed through an alias: V(4,5) gives "*#SAVE V(4) V(5)", then deltaV4_5 as
    // V(4)-V(5), and the .PRINT names deltaV4_5.
    static const std::vector<OutputCase> kCases = {
        {"probe alone", {".PROBE"}, {"t", kHeader, "*#SAVE all", ".PROBE/CSDF"}, {}, nullptr},
        {"probe with outputs",
         {".probe V(1) V(2,3) I(R1)"},
         {"t", kHeader, "*#SAVE V(1) I(R1)", ".probe/CSDF"},
         {"\"V(2,3)\" in .PROBE"},
         nullptr},
        {"probe already in CSDF", {".PROBE/CSDF V(1)"}, {"t", kHeader, "*#SAVE V(1) ", ".PROBE/CSDF"}, {}, nullptr},
        {"print with a differential output",
         {".PRINT TRAN V(1) [V(4,5)]"},
         {"t", kHeader, "*#SAVE V(4) V(5)", "*#ALIAS deltaV4_5 V(4)-V(5)", ".PRINT TRAN V(1) deltaV4_5 "},
         {},
         nullptr},
        {"print of an open probe", {".PRINT AC V(1"}, {"t", kHeader, ".PRINT AC V(1 "}, {}, nullptr},
        {"print of an open differential",
         {".PRINT AC V(4,5"},
         {"t", kHeader, "* Syntax Error >> .PRINT AC V(4,5"},
         {},
         "Syntax Error in Line"},
        {"print of digital changes",
         {".PRINT/DGTLCHG TRAN D(1)"},
         {"t", kHeader, "* .PRINT/DGTLCHG Not Supported >> .PRINT/DGTLCHG TRAN D(1)"},
         {},
         "Not Supported"},
        {"print without outputs",
         {".PRINT TRAN"},
         {"t", kHeader, "* Syntax Error >> .PRINT TRAN"},
         {},
         "Syntax Error in Line"},
        {"two prints collect twice",
         {".PRINT DC V(4,5)", ".PRINT AC VDB(4,5)"},
         {"t", kHeader, "*#SAVE V(4) V(5)", "*#ALIAS deltaV4_5 V(4)-V(5)", "*#SAVE VDB(4) VDB(5)",
          "*#ALIAS deltaVDB4_5 VDB(4)-VDB(5)", ".PRINT DC deltaV4_5 ", ".PRINT AC deltaVDB4_5 "},
         {},
         nullptr},
        {"watch with limits",
         {".WATCH DC V(1) (0,5) I(R1)"},
         {"t", kHeader, ".VIEW V(1) 0 5", ".VIEW I(R1)"},
         {},
         nullptr},
        {"watch of a differential with limits over blanks",
         {".WATCH TRAN V(2,3) ( 0, 1 )"},
         {"t", kHeader, "*#SAVE V(2) V(3)", "*#ALIAS deltaV2_3 V(2)-V(3)", ".VIEW deltaV2_3 0 1", ".PRINT deltaV2_3"},
         {},
         nullptr},
        {"watch with an empty limit",
         {".WATCH DC V(1) (,5)"},
         {"t", kHeader, "* Syntax Error >> .WATCH DC V(1) (,5)"},
         {},
         "Syntax Error in Line"},
        {"watch of a number",
         {".WATCH DC 5"},
         {"t", kHeader, "* Syntax Error >> .WATCH DC 5"},
         {},
         "Syntax Error in Line"},
        {"sensitivity",
         {".SENS V(5)", "R1 1 0 1k"},
         {"t", kHeader, ".CONTROL", "SENS V(5)", "print all", ".ENDC", "R1 1 0 1k "},
         {},
         nullptr},
        {"text definitions",
         {".TEXT TITLE=\"Amplifier\" N = 2", ".OP"},
         {"t", kHeader, "*DEFINE TITLE=Amplifier", "*DEFINE N=2", ".OP"},
         {},
         nullptr},
        {"text with an expression",
         {".TEXT A=|B|"},
         {"t", kHeader, "* Expressions Not Supported >> .TEXT A=|B|"},
         {},
         "Expressions Not Supported"},
        {"text without equals", {".TEXT A"}, {"t", kHeader, "* Syntax Error >> .TEXT A"}, {}, "Syntax Error in Line"},
        // A refused statement leaves none of the directives it collected
        // before its bad item.
        {"text refused after a definition",
         {".TEXT N=2 A=|B|"},
         {"t", kHeader, "* Expressions Not Supported >> .TEXT N=2 A=|B|"},
         {},
         "Expressions Not Supported"},
        {"print refused after a differential output",
         {".PRINT DC V(4,5) V(6,7"},
         {"t", kHeader, "* Syntax Error >> .PRINT DC V(4,5) V(6,7"},
         {},
         "Syntax Error in Line"},
        // A text of comments only keeps what was collected, at its end.
        {"block after comments only",
         {"* only a comment", ".SENS V(1)"},
         {"t", kHeader, "* only a comment", ".CONTROL", "SENS V(1)", "print all", ".ENDC"},
         {},
         nullptr},
    };
    return kCases;
}

TEST(OutputCommands, EachLineGivesItsTargetAndDirectives)
{
    for (const OutputCase& c : outputCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> source = {"t"};
        source.insert(source.end(), c.source.begin(), c.source.end());
        const translatortest::Translation translation = TranslateSource(source);
        // A copy is cut down, because ExpectRefusal later searches the full target for the heading
        // of the refusals.
        std::vector<std::string> lines = translation.lines;
        // The lists come off from the end backwards: the refusals stand last, so they go before
        // the ignored items.
        if (c.refusalCaption) {
            // The list of refusals: its heading and the one statement.
            ASSERT_GE(lines.size(), 2u);
            // The size check above keeps this unsigned subtraction from wrapping round to a huge
            // size.
            lines.resize(lines.size() - 2);
        }
        if (!c.ignored.empty()) {
            // The heading of the list takes two lines.
            ASSERT_GE(lines.size(), c.ignored.size() + 2);
            // One ignored item makes a list of three lines: "probe with outputs" gives seven
            // target lines and keeps four.
            lines.resize(lines.size() - c.ignored.size() - 2);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(translation.report.unsupportedItems, c.ignored);
        // A case without a caption must complete, and one with a caption must not.
        EXPECT_EQ(translation.completed, c.refusalCaption == nullptr);
        if (c.refusalCaption)
            translatortest::ExpectRefusal(translation, static_cast<int>(source.size()), c.source.back(),
                                          c.refusalCaption);
    }
}

// A .TEXT statement of 20,000 items (some 300 KB) gives each item's
// definition, in order, as the item gives it in a statement of its own: a
// quoted value with an escape, blanks around "=", a name of two words.
TEST(OutputCommands, LongTextGivesEachDefinitionAsAShortOne)
{
    constexpr int kItems = 20000;
    // Makes the n-th item in one of four forms: T0="v0", N1 = 1, S2="a\tb2" (a backslash and a t,
    // not a tab) and B c3=3u. The number in each keeps the definitions distinct, so a lost,
    // doubled or swapped item shows in the comparison.
    const auto item = [](int n) {
        const std::string number = std::to_string(n);
        switch (n % 4) {
        case 0: return "T" + number + "=\"v" + number + "\"";
        case 1: return "N" + number + " = " + number;
        case 2: return "S" + number + "=\"a\\tb" + number + "\"";
        default: return "B c" + number + "=" + number + "u";
        }
    };
    std::string statement = ".TEXT";
    std::vector<std::string> expected = {"t", kHeader};
    for (int n = 0; n < kItems; ++n) {
        // Tabs come at every third item and forms repeat every fourth, so within twelve items each
        // form follows both a tab and a blank.
        statement += (n % 3 == 0 ? "\t" : " ") + item(n);
        // The expected text comes from the translator itself; this test checks that length changes
        // nothing, while the table above fixes what a definition looks like.
        const std::vector<std::string> alone = TranslateSource({"t", ".TEXT " + item(n)}).lines;
        // Title, header and one definition: only with exactly three lines is the last one known to
        // be the definition.
        ASSERT_EQ(alone.size(), 3U) << item(n);
        expected.push_back(alone.back());
    }
    // The .TEXT statement leaves no line of its own, so .OP follows the last definition directly.
    expected.emplace_back(".OP");
    const translatortest::Translation translation = TranslateSource({"t", statement, ".OP"});
    EXPECT_TRUE(translation.completed);
    EXPECT_EQ(translation.lines, expected);
}

// The block stands after the leading comments and before the first statement.
TEST(OutputCommands, BlockGoesBeforeTheFirstStatement)
{
    const translatortest::Translation translation =
        TranslateSource({"t", "* comment", "", ".PROBE V(1)", ".SENS V(1)", ".OP"});
    // The blank line counts among the leading lines, so the block starts after it. Inside the
    // block the directives keep the order of their statements, .PROBE before .SENS; .SENS leaves
    // nothing outside it, while .PROBE also leaves .PROBE/CSDF in its own place.
    const std::vector<std::string> expected = {"t",        kHeader,     "* comment", "",      "*#SAVE V(1) ",
                                               ".CONTROL", "SENS V(1)", "print all", ".ENDC", ".PROBE/CSDF",
                                               ".OP"};
    EXPECT_EQ(translation.lines, expected);
}

} // namespace
