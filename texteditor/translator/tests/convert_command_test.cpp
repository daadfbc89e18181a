// The editor's Convert command over line stores: the new document gets the
// translated lines ahead of its empty last line, the proposed name and the
// modified flag; the source document stays as it was; the messages go to
// the reporter.
#include "texteditor/translator/convert_command.h"

#include <gtest/gtest.h>

namespace {

struct EnabledCase {
    const char* text;
    bool enabled;
};

TEST(ConvertCommand, OfferedForDocumentsThatHoldText)
{
    static const EnabledCase kCases[] = {{"", false}, {"title", true}, {"\n", true}, {"title\r\nR1 1 0 1k\r\n", true}};
    for (const EnabledCase& c : kCases) {
        SCOPED_TRACE(c.text);
        texteditor::LineStore store;
        store.LoadBytes(c.text);
        EXPECT_EQ(texteditor::ConvertCommandEnabled(store), c.enabled);
    }
}

TEST(ConvertCommand, FillsTheNewDocumentAndLeavesTheSourceAlone)
{
    const std::string sourceText = "amp\r\nE1 2 0 VALUE={LOG(V(1))}\r\nR1 2 0 1k TC=0.01\r\n.END\r\n";
    texteditor::LineStore source;
    source.LoadBytes(sourceText);
    texteditor::LineStore target;
    texteditor::CollectingReporter reporter;
    const texteditor::ConvertedDocument converted =
        texteditor::ConvertPSpiceDocument(source, "amp.cir", target, reporter);
    EXPECT_TRUE(converted.completed);
    EXPECT_TRUE(converted.modified);
    EXPECT_EQ(converted.proposedName, "amp-Simtrel.cir");
    const std::vector<std::string> expected = {"amp",
                                               "* Translated from PSpice to Simtrel format by Lexmo5",
                                               "BE1 2 0 V=LN(V(1))",
                                               "R1 2 0 1k  Korvalen1",
                                               ".MODEL Korvalen1 R tc1=0.01",
                                               ".END",
                                               ""};
    ASSERT_EQ(target.LineCount(), static_cast<std::int32_t>(expected.size()));
    for (std::int32_t i = 0; i < target.LineCount(); ++i)
        EXPECT_EQ(target.LineText(i), expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(source.SavedBytes(), sourceText);
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(converted.report.statements, 4);
    EXPECT_EQ(converted.report.translated, 4);
}

// A stop leaves the new document unmodified, ending with the error line,
// and shows its message; a title without a "." proposes no name.
TEST(ConvertCommand, StopIsShownAndLeavesTheDocumentUnmodified)
{
    texteditor::CollectingReporter reporter;
    const texteditor::ConvertedText converted =
        texteditor::ConvertPSpiceText("deck\nK1 L1 L2 2\nR1 1 0 1k\n", "Untitled", reporter);
    EXPECT_FALSE(converted.document.completed);
    EXPECT_FALSE(converted.document.modified);
    EXPECT_EQ(converted.document.proposedName, "");
    EXPECT_EQ(converted.text,
              "deck\n* Translated from PSpice to Simtrel format by Lexmo5\nSyntax Error >> K1 L1 L2 2\n");
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].caption, "Syntax Error in Line");
    EXPECT_EQ(reporter.messages[0].text, "K1 L1 L2 2");
}

} // namespace
