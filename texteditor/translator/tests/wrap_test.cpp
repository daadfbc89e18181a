// Cutting long lines of the translated text.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> wrapLines(std::vector<std::string> lines)
{
    texteditor::CollectingReporter reporter;
    texteditor::PSpiceTranslator translator(reporter);
    translator.WrapLongLines(lines, 75);
    return lines;
}

std::string repeatedWord(const std::string& word, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + word;
    return text;
}

TEST(LineWrapping, ShortLinesStayAsTheyAre)
{
    const std::vector<std::string> lines = {"R1 1 2 1k   ", std::string(75, 'x')};
    EXPECT_EQ(wrapLines(lines), lines);
}

// A table's points have no blank between them: the cut goes before a comma,
// never into a number ("2.125" cut after "2" would read as two).
TEST(LineWrapping, FunctionArgumentsAreCutBeforeAComma)
{
    const std::string line = "BE1 2 0 V=pwl(min(max(V(1),-5),5),-5,-5,-4,-4.5,-3,-3.25,-2,-2.125,-1,-1.0625,0,0,"
                             "1,1.0625,2,2.125,3,3.25,4,4.5,5,5)";
    EXPECT_EQ(wrapLines({line}),
              (std::vector<std::string>{"BE1 2 0 V=pwl(min(max(V(1),-5),5),-5,-5,-4,-4.5,-3,-3.25,-2,-2.125,-1",
                                        "+ ,-1.0625,0,0,1,1.0625,2,2.125,3,3.25,4,4.5,5,5)"}));
}

TEST(LineWrapping, StatementIsCutAtTheLastBlankWithinTheWidth)
{
    // 16 words of 5 characters and blanks: 95 characters.
    const std::string line = repeatedWord("abcde", 16);
    const std::vector<std::string> wrapped = wrapLines({line, "R1 1 2 3   "});
    ASSERT_EQ(wrapped.size(), 3u);
    // Index 75 falls inside the 13th word; the blank before it is at 71.
    EXPECT_EQ(wrapped[0], repeatedWord("abcde", 12));
    EXPECT_EQ(wrapped[1], "+ " + repeatedWord("abcde", 4));
    EXPECT_EQ(wrapped[2], "R1 1 2 3"); // trimmed once any line is cut
}

TEST(LineWrapping, CommentContinuesAsComment)
{
    const std::string line = "* " + repeatedWord("word", 40);
    const std::vector<std::string> wrapped = wrapLines({line});
    ASSERT_GE(wrapped.size(), 3u);
    std::string joined = wrapped[0];
    for (std::size_t i = 1; i < wrapped.size(); ++i) {
        EXPECT_EQ(wrapped[i].rfind("* ", 0), 0u);
        joined += " " + wrapped[i].substr(2);
    }
    for (const std::string& piece : wrapped)
        EXPECT_LE(piece.size(), 75u);
    EXPECT_EQ(joined, line);
}

TEST(LineWrapping, CutAtASemicolonContinuesAsComment)
{
    const std::string line = "V1 1 0 DC 5 " + std::string(55, 'x') + ";" + std::string(30, 'n');
    const std::vector<std::string> wrapped = wrapLines({line});
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0], "V1 1 0 DC 5 " + std::string(55, 'x'));
    EXPECT_EQ(wrapped[1], "* ;" + std::string(30, 'n'));
}

// An in-line comment cut from its statement goes on as a comment: as a
// continuation its words would be read as parameters of the statement.
TEST(LineWrapping, CutInsideAnInlineCommentContinuesAsComment)
{
    const std::string line = ".MODEL Q1 NPN BF=100 RB=10 ; general purpose, edutyp 40 V, a note long enough";
    const std::vector<std::string> wrapped = wrapLines({line});
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0], ".MODEL Q1 NPN BF=100 RB=10 ; general purpose, edutyp 40 V, a note long");
    EXPECT_EQ(wrapped[1], "* enough");
    // A statement cut before its comment goes on as a statement.
    const std::string statement = ".MODEL Q1 NPN " + repeatedWord("BF=100", 10) + " ; note";
    const std::vector<std::string> cut = wrapLines({statement});
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].rfind("+ ", 0), 0u) << cut[1];
}

TEST(LineWrapping, VoltageProbesAndSignsAreNotCut)
{
    // The only break candidates near the width are the "(" of V(OUT) and
    // signs; the cut goes to the blank before V.
    const std::string head = "B1 1 0 V=" + std::string(60, 'a') + " ";
    const std::string line = head + "V(OUT)-V(IN)+1E-15";
    const std::vector<std::string> wrapped = wrapLines({line});
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[1], "+ V(OUT)-V(IN)+1E-15");
    // Nor is the "(" of a current reference or a call, which must follow
    // its name: the cut goes to the blank before them.
    const std::string current = "B1 1 0 V=" + std::string(60, 'a') + " +I(R1)*LOG10(2)";
    const std::vector<std::string> cut = wrapLines({current});
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1], "+ +I(R1)*LOG10(2)");
}

TEST(LineWrapping, LineWithoutBreakIsCutAtTheWidth)
{
    const std::vector<std::string> wrapped = wrapLines({std::string(80, 'x')});
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0], std::string(75, 'x'));
    EXPECT_EQ(wrapped[1], "+ xxxxx");
}

// Directives keep their meaning: a save list is split into several save
// lines; an alias, a definition and the commands of a control block are not
// cut, since a cut would change them.
TEST(LineWrapping, DirectivesAndControlLinesKeepTheirMeaning)
{
    const std::string names = repeatedWord("V(node123)", 12);
    const std::string alias = "*#ALIAS deltaV1_2 " + std::string(70, 'v');
    const std::string define = "*DEFINE TITLE=" + std::string(70, 't');
    const std::string command = "SENS " + repeatedWord("V(node123)", 8);
    const std::vector<std::string> wrapped =
        wrapLines({"*#SAVE " + names, alias, define, ".CONTROL", command, ".ENDC"});
    ASSERT_EQ(wrapped.size(), 7u);
    EXPECT_EQ(wrapped[0], "*#SAVE " + repeatedWord("V(node123)", 6));
    EXPECT_EQ(wrapped[1], "*#SAVE " + repeatedWord("V(node123)", 6));
    EXPECT_EQ(wrapped[2], alias);
    EXPECT_EQ(wrapped[3], define);
    EXPECT_EQ(wrapped[5], command);
}

} // namespace
