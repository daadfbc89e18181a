// The editor's Convert command over line stores: the new document gets the
// translated lines ahead of its empty last line, the proposed name and the
// modified flag; the source document stays as it was; the messages go to
// the reporter.
#include "texteditor/translator/convert_command.h"

#include <gtest/gtest.h>

#include <new>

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

// A refused statement stays in the new document as a comment and is listed
// at its end and in one message; the document starts unmodified; a title
// without a "." proposes no name.
TEST(ConvertCommand, RefusalsAreShownAndLeaveTheDocumentUnmodified)
{
    texteditor::CollectingReporter reporter;
    const texteditor::ConvertedText converted =
        texteditor::ConvertPSpiceText("deck\nK1 L1 L2 2\nR1 1 0 1k\n", "Untitled", reporter);
    EXPECT_FALSE(converted.document.completed);
    EXPECT_FALSE(converted.document.modified);
    EXPECT_EQ(converted.document.proposedName, "");
    EXPECT_EQ(converted.text.rfind("deck\n* Translated from PSpice to Simtrel format by Lexmo5\n"
                                   "* Syntax Error >> K1 L1 L2 2\nR1 1 0 1k",
                                   0),
              0U)
        << converted.text;
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].caption, "Statements Refused");
    EXPECT_NE(reporter.messages[0].text.find("line 2: Syntax Error >> K1 L1 L2 2"), std::string::npos);
}

// A model library (by its file name) has no title line: its first
// statement is translated too.
TEST(ConvertCommand, ALibraryIsTranslatedFromItsFirstLine)
{
    texteditor::CollectingReporter reporter;
    const texteditor::ConvertedText converted =
        texteditor::ConvertPSpiceText("R1 1 0 1k TC=0.01\n", "parts.lib", reporter);
    EXPECT_TRUE(converted.document.completed);
    EXPECT_EQ(converted.text.find("R1 1 0 1k TC=0.01\n"), std::string::npos) << converted.text;
    EXPECT_NE(converted.text.find(".MODEL"), std::string::npos) << converted.text;
    EXPECT_EQ(converted.document.proposedName, "parts-Simtrel.lib");
}

// Memory that runs out inside the translation is a message: the editor goes
// on, and the new document is not taken for a translation.
TEST(ConvertCommand, MemoryThatRunsOutIsAMessage)
{
    // A reporter whose first message finds no memory, as a large document's
    // translation may.
    class ExhaustedReporter : public texteditor::CollectingReporter {
    public:
        void ShowMessage(const std::string& text, const std::string& caption) override
        {
            if (!exhausted_) {
                exhausted_ = true;
                throw std::bad_alloc();
            }
            CollectingReporter::ShowMessage(text, caption);
        }

    private:
        bool exhausted_ = false;
    } reporter;
    const texteditor::ConvertedText converted =
        texteditor::ConvertPSpiceText("deck\nK1 L1 L2 2\n", "deck.cir", reporter);
    EXPECT_FALSE(converted.document.completed);
    EXPECT_FALSE(converted.document.modified);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].caption, "Convert");
    EXPECT_EQ(reporter.messages[0].text, "Not enough memory to translate deck.cir.");
}

// What the editor's message box shows of a translation's message: its lines
// with control bytes escaped, a long line cut, a long list cut with a count.
TEST(ConvertCommand, MessageBoxTextIsBoundedAndEscaped)
{
    const std::string longLine = "line 9: Syntax Error >> V1 1 0 PWL(" + std::string(1000, '1') + ")";
    std::string manyLines = "The following statements were refused and left out as comments:";
    for (std::size_t i = 0; i < texteditor::kShownMessageLines + 4; ++i)
        manyLines += "\r\nline " + std::to_string(i + 2) + ": Digital Parts Not Supported >> U1";
    std::string firstOfMany = "The following statements were refused and left out as comments:";
    for (std::size_t i = 0; i + 1 < texteditor::kShownMessageLines; ++i)
        firstOfMany += "\nline " + std::to_string(i + 2) + ": Digital Parts Not Supported >> U1";
    const struct {
        const char* what;
        std::string message;
        std::string shown;
    } cases[] = {
        {"one line", "K1 L1 L2 2", "K1 L1 L2 2"},
        {"CR LF and LF ends", "heading:\r\nline 2: a\nline 3: b", "heading:\nline 2: a\nline 3: b"},
        {"control bytes", "line 2: U1 \x1b]0;title\x07 \x9d", "line 2: U1 \\x1b]0;title\\x07 \\x9d"},
        {"a long line", "heading:\r\n" + longLine,
         "heading:\n" + longLine.substr(0, texteditor::kShownMessageLineBytes) + "..."},
        {"more lines than the box shows", manyLines, firstOfMany + "\n(5 more lines)"},
        {"an empty message", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texteditor::MessageBoxText(c.message), c.shown) << c.what;
}

} // namespace
