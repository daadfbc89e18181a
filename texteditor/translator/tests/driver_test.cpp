// The driver: statement joining, the title, the dispatch by first character
// and dot command, the stops, the generated names and the report.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

namespace {

using texteditor::StatementFate;
using translatortest::TranslateSource;

constexpr const char* kDriverHeader = "* Translated from PSpice to Simtrel format by Lexmo5";

TEST(StatementJoining, JoinsContinuationsAndMovesTheCommentToTheEnd)
{
    texteditor::VectorStatementSource source({"R1 1 2 ; load", "+ 10k", "*$", "+TC=1", "  + x", "*$", "C1 1 0 1p"});
    texteditor::LogicalLine line;
    ASSERT_TRUE(source.NextStatement(line));
    EXPECT_EQ(line.text, "R1 1 2  10k TC=1 x; load");
    EXPECT_EQ(line.lastLineNumber, 5);
    // A separator not followed by a continuation is a statement of its own.
    ASSERT_TRUE(source.NextStatement(line));
    EXPECT_EQ(line.text, "*$");
    EXPECT_EQ(line.lastLineNumber, 6);
    ASSERT_TRUE(source.NextStatement(line));
    EXPECT_EQ(line.text, "C1 1 0 1p");
    EXPECT_FALSE(source.NextStatement(line));
    source.Rewind();
    ASSERT_TRUE(source.NextStatement(line));
    EXPECT_EQ(line.lastLineNumber, 5);
}

TEST(StatementJoining, StatementsOfATextSplitAtEveryLineEnd)
{
    const struct {
        const char* text;
        std::vector<std::string> statements;
    } texts[] = {
        {"a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
        {"a\n\n", {"a", ""}},
        {"a", {"a"}},
        {"", {""}},
    };
    for (const auto& t : texts) {
        texteditor::LineStore store;
        store.LoadBytes(t.text);
        texteditor::LineStoreStatementSource source(store);
        std::vector<std::string> statements;
        texteditor::LogicalLine line;
        while (source.NextStatement(line))
            statements.push_back(line.text);
        EXPECT_EQ(statements, t.statements) << t.text;
    }
}

// A library has no title: its first line is translated like the others (a
// netlist's is kept as its title); a netlist whose first statement is a dot
// command is taken for a library.
TEST(Driver, LibraryIsTranslatedFromItsFirstLine)
{
    const std::vector<std::string> source = {".MODEL D1 D(IS=1e-14 MFG=KV)", "R1 1 2 1k"};
    texteditor::CollectingReporter reporter;
    texteditor::PSpiceTranslator translator(reporter);
    texteditor::VectorStatementSource statements(source);
    for (const texteditor::SourceKind kind : {texteditor::SourceKind::Library, texteditor::SourceKind::Netlist}) {
        texteditor::VectorTarget target;
        translator.TranslateLines(statements, target, kind);
        EXPECT_EQ(translatortest::BodyLines({true, target.lines, {}, {}}).front(), "R1 1 2 1k");
        EXPECT_EQ(target.lines[0], kDriverHeader);
        EXPECT_EQ(target.lines[1], ".MODEL D1 D IS=1e-14");
        EXPECT_EQ(translator.Report().translated, 2);
    }
    const std::vector<std::string> comment = {"* diodes", "D1 1 2 DMOD"};
    texteditor::VectorStatementSource commented(comment);
    texteditor::VectorTarget library;
    translator.TranslateLines(commented, library, texteditor::SourceKind::Library);
    EXPECT_EQ(library.lines, (std::vector<std::string>{kDriverHeader, "* diodes", "D1 1 2 DMOD "}));
    texteditor::VectorTarget netlist;
    translator.TranslateLines(commented, netlist, texteditor::SourceKind::Netlist);
    EXPECT_EQ(netlist.lines, (std::vector<std::string>{"* diodes", kDriverHeader, "D1 1 2 DMOD "}));
}

TEST(Driver, SourceKindByFileName)
{
    using texteditor::SourceKind;
    using texteditor::SourceKindOfFileName;
    for (const char* name : {"parts.lib", "PARTS.LIB", "/a/b.c/opamp.mod", "models.inc"})
        EXPECT_EQ(SourceKindOfFileName(name), SourceKind::Library) << name;
    for (const char* name : {"deck.cir", "lib", "a.lib/deck.net", "noext", ".lib.cir"})
        EXPECT_EQ(SourceKindOfFileName(name), SourceKind::Netlist) << name;
}

TEST(Driver, TitleAndHeader)
{
    const translatortest::Translation blank = TranslateSource({"", "  ", ""});
    EXPECT_TRUE(blank.completed);
    EXPECT_EQ(blank.lines, (std::vector<std::string>{"", "", ""}));

    const translatortest::Translation deck = TranslateSource({"", "  My amplifier", ".OP"});
    EXPECT_EQ(deck.lines, (std::vector<std::string>{"", "My amplifier", kDriverHeader, ".OP"}));
}

struct DispatchCase {
    const char* line;
    std::vector<std::string> target; // after title and header, up to the list of refusals
    const char* refusalCaption;      // nullptr: the line is translated
    StatementFate fate;              // what the report says when the line is not translated
    bool listed;                     // the report lists the line
};

TEST(Driver, DispatchesByFirstCharacterAndDotCommand)
{
    static const std::vector<DispatchCase> kCases = {
        {"1 2 3", {}, nullptr, StatementFate::Dropped, true},
        {"$ note", {}, nullptr, StatementFate::Dropped, true},
        {"A1 1 2 M", {"* Not Supported >> A1 1 2 M"}, "Not Supported", StatementFate::Refused, true},
        {"p1 1 2", {"* Not Supported >> p1 1 2"}, "Not Supported", StatementFate::Refused, true},
        {"U1 1 2 NAND",
         {"* Digital Parts Not Supported >> U1 1 2 NAND"},
         "Digital Parts Not Supported",
         StatementFate::Refused,
         true},
        {"Z1 1 2 3 IGBT",
         {"* IGBT Line Not Convertable >> Z1 1 2 3 IGBT"},
         "IGBT Line Not Convertable",
         StatementFate::Refused,
         true},
        {".STEP PARAM X 1 2 1",
         {"* Not Supported >> .STEP PARAM X 1 2 1"},
         "Not Supported",
         StatementFate::Refused,
         true},
        {".stimulus s1 v1", {"* Not Supported >> .stimulus s1 v1"}, "Not Supported", StatementFate::Refused, true},
        // .OPTION is not .OPTIONS: it takes the expression path.
        {".OPTION NOPAGE", {".OPTION NOPAGE"}, nullptr, StatementFate::Dropped, false},
        {".PLOT TRAN V(1)**2", {".PLOT TRAN V(1)^2"}, nullptr, StatementFate::Dropped, false},
        {".PARAM X={LIMIT(1,2)}",
         {"* Syntax Error >> .PARAM X={LIMIT(1,2)}"},
         "Syntax Error in Line",
         StatementFate::Refused,
         true},
        {".FUNC F(X) {X}", {}, nullptr, StatementFate::Dropped, true},
        // Element lines go to their handlers by the first letter, either case.
        {"R1 1 2 1k", {"R1 1 2 1k "}, nullptr, StatementFate::Dropped, false},
        {"e1 2 0 POLY(1) 1 0 0 2", {"e1 2 0 POLY(1) 1 0 0 2 "}, nullptr, StatementFate::Dropped, false},
        {"v1 1 0 sin(0 1 1k)", {"v1 1 0 SIN 0 1 1k"}, nullptr, StatementFate::Dropped, false},
        {".MODEL D1 D(IS=1e-14)", {".MODEL D1 D IS=1e-14 "}, nullptr, StatementFate::Dropped, false},
    };
    for (const DispatchCase& c : kCases) {
        SCOPED_TRACE(c.line);
        const translatortest::Translation translation = TranslateSource({"title", c.line});
        EXPECT_EQ(translatortest::BodyLines(translation), c.target);
        EXPECT_EQ(translation.completed, c.refusalCaption == nullptr);
        if (c.refusalCaption) {
            ASSERT_EQ(translation.messages.size(), 1u);
            translatortest::ExpectRefusal(translation, 2, c.line, c.refusalCaption);
        } else {
            EXPECT_TRUE(translation.messages.empty());
        }
        ASSERT_EQ(translation.report.entries.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_EQ(translation.report.entries[0].fate, c.fate);
            EXPECT_EQ(translation.report.entries[0].lineNumber, 2);
        }
        EXPECT_EQ(translation.report.statements, 2);
        EXPECT_EQ(translation.report.translated + static_cast<int>(translation.report.entries.size()), 2);
    }
}

// A refused statement stays as a comment in its place; the statements
// after it are translated and the passes run (the directive block, the
// list of ignored items); the target ends with the list of refusals.
TEST(Driver, RefusalLeavesACommentAndTheTranslationGoesOn)
{
    const translatortest::Translation translation = TranslateSource(
        {"title", ".OPTIONS NOPAGE", ".PROBE V(1)", "A1 1 2 M", "R1 1 0 1k", "E1 2 0 VALUE", ".OP", ".END"});
    EXPECT_FALSE(translation.completed);
    EXPECT_EQ(
        translation.lines,
        (std::vector<std::string>{"title", kDriverHeader, "*#SAVE V(1)", ".PROBE/CSDF", "* Not Supported >> A1 1 2 M",
                                  "R1 1 0 1k", "* Syntax Error >> E1 2 0 VALUE", ".OP", ".END",
                                  "* The following items were ignored, because they are not supported in",
                                  "* Simtrel:", "* \"NOPAGE\" in .OPTIONS",
                                  "* The following statements were refused and left out as comments:",
                                  "* line 4: Not Supported >> A1 1 2 M", "* line 6: Syntax Error >> E1 2 0 VALUE"}));
    EXPECT_EQ(translation.report.unsupportedItems, std::vector<std::string>{"\"NOPAGE\" in .OPTIONS"});
    EXPECT_EQ(translation.report.refused, 2);
    EXPECT_EQ(translation.report.stopMessage, "2 statements refused, the first in line 4: Not Supported >> A1 1 2 M");
    EXPECT_EQ(translation.report.statements, 8);
    EXPECT_EQ(translation.report.translated, 5);
    ASSERT_EQ(translation.messages.size(), 2u);
    EXPECT_EQ(translation.messages[1].text,
              "The following statements were refused and left out as comments:\r\n"
              "line 4: Not Supported >> A1 1 2 M\r\nline 6: Syntax Error >> E1 2 0 VALUE");
    translatortest::ExpectRefusal(translation, 6, "E1 2 0 VALUE", "Syntax Error");
}

// What a refused handler began is taken back: a coupling of three coils
// checked to be out of range leaves no line, a model's ignored items are
// not listed.
TEST(Driver, RefusedStatementLeavesNothingButItsComment)
{
    const translatortest::Translation translation =
        TranslateSource({"title", ".MODEL G1 GASFET(RG=1 LEVEL=3)", "K1 L1 L2 L3 2"});
    EXPECT_EQ(translatortest::BodyLines(translation),
              (std::vector<std::string>{"* \"LEVEL=3\" Not Supported >> .MODEL G1 GASFET(RG=1 LEVEL=3)",
                                        "* Syntax Error >> K1 L1 L2 L3 2"}));
    EXPECT_TRUE(translation.report.unsupportedItems.empty());
}

TEST(Driver, IgnoredItemsAreListedAndShownOnce)
{
    const translatortest::Translation translation =
        TranslateSource({"title", ".OPTIONS NOPAGE", ".OPTIONS NOPAGE", ".FOUR 1k 9 V(1)"});
    ASSERT_TRUE(translation.completed);
    // The heading is wider than a line and is cut as a comment.
    const std::vector<std::string> tail(translation.lines.end() - 5, translation.lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"* The following items were ignored, because they are not supported in",
                                              "* Simtrel:", "* \"NOPAGE\" in .OPTIONS", "* \"NOPAGE\" in .OPTIONS",
                                              "* \"9\" in .FOUR"}));
    ASSERT_EQ(translation.messages.size(), 1u);
    EXPECT_EQ(translation.messages[0].caption, "Unsupported Items");
    EXPECT_EQ(translation.messages[0].text,
              "The following items were ignored, because they are not supported in Simtrel:\r\n\"NOPAGE\" in "
              ".OPTIONS\r\n\"NOPAGE\" in .OPTIONS\r\n\"9\" in .FOUR");
}

TEST(Driver, TranslatingTwiceGivesTheSameText)
{
    texteditor::CollectingReporter reporter;
    texteditor::PSpiceTranslator translator(reporter);
    texteditor::VectorStatementSource source({"t", ".NOISE V(1) V1", ".OPTIONS NOPAGE", ".SENS V(1)", ".OP"});
    texteditor::VectorTarget first;
    texteditor::VectorTarget second;
    translator.TranslateLines(source, first);
    translator.TranslateLines(source, second);
    EXPECT_EQ(first.lines, second.lines);
    EXPECT_EQ(translator.NewName(), "Korvalen1");
}

TEST(Driver, GeneratedNamesCountIndependently)
{
    texteditor::CollectingReporter reporter;
    texteditor::PSpiceTranslator translator(reporter);
    EXPECT_EQ(translator.NewName(), "Korvalen1");
    EXPECT_EQ(translator.NewElementName('R'), "RKorvalen1");
    EXPECT_EQ(translator.NewName(), "Korvalen2");
    EXPECT_EQ(translator.NewElementName('C'), "CKorvalen2");
}

TEST(Driver, ParameterAndOptionTables)
{
    using texteditor::PSpiceTranslator;
    EXPECT_FALSE(PSpiceTranslator::SupportsParameter('Q', "trb1=0.1"));
    EXPECT_TRUE(PSpiceTranslator::SupportsParameter('Q', "BF=100"));
    EXPECT_FALSE(PSpiceTranslator::SupportsParameter('J', "M=0.5"));
    EXPECT_TRUE(PSpiceTranslator::SupportsParameter('Q', "M=0.5"));
    EXPECT_FALSE(PSpiceTranslator::SupportsParameter('B', "VMAX=1"));
    EXPECT_TRUE(PSpiceTranslator::SupportsParameter('O', "reltol=1e-4"));
    EXPECT_FALSE(PSpiceTranslator::SupportsParameter('O', "NOPAGE"));
    EXPECT_FALSE(PSpiceTranslator::SupportsParameter('M', "W=1u"));
}

TEST(Driver, ProposedFileName)
{
    EXPECT_EQ(texteditor::ProposedTranslationName("amp.cir"), "amp-Simtrel.cir");
    EXPECT_EQ(texteditor::ProposedTranslationName("my.amp.cir"), "my-Simtrel.amp.cir");
    EXPECT_EQ(texteditor::ProposedTranslationName("amp"), "");
    EXPECT_EQ(texteditor::ProposedTranslationName(".cir"), "");
}

} // namespace
