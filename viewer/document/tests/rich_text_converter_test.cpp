// The label texts' converter between plain text and RTF (what the graph view
// offers), its measured size, and the document's rich labels: drawn through
// the document's converter, made and edited through the rich label dialog.
#include "viewer/document/rich_text_converter.h"

#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/rich_text.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using graphdoc::RichTextConverter;

// The samples hold what RTF cannot take as it stands: braces and backslashes belong to its own
// syntax, tabs and line breaks need control words, and the last text has characters outside ASCII,
// given in UTF-8.
TEST(RichTextConverter, PlainTextComesBackFromItsRichText)
{
    const RichTextConverter converter;
    for (const std::string plain : {"Mean = 1.25 V", "x = 2 ms\r\nbetween 1 ms and 3 ms", "a\tb\tc",
                                    "braces {} and \\ back", "caf\xc3\xa9 \xc2\xb5V"}) {
        SCOPED_TRACE(plain);
        platform::Size32 size{};
        const std::string rtf = converter.PlainToRichText(plain, size);
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // text begins.
        EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
        EXPECT_NE(rtf.find("Arial"), std::string::npos);
        EXPECT_EQ(converter.RichTextToPlain(rtf), plain);
    }
}

// Pixel sizes depend on the fonts of the machine, so the test compares sizes with each other and
// sets only wide bounds on a single line.
TEST(RichTextConverter, TheSizeGrowsWithTheLinesAndTheLongestLine)
{
    const RichTextConverter converter;
    platform::Size32 one{}, two{}, wide{}, none{};
    converter.PlainToRichText("x = 2 ms", one);
    converter.PlainToRichText("x = 2 ms\r\ny = 3 V", two);
    converter.PlainToRichText("x = 2 ms\r\nbetween 1 ms and 3 ms", wide);
    converter.PlainToRichText("", none);
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(one.cy, 0);
    // 8 points on a screen: a line is some 10 to 20 pixels high.
    EXPECT_GE(one.cy, 8);
    EXPECT_LE(one.cy, 30);
    // Allows two pixels less than double: if one line is 13 high, two lines must be at least 24.
    EXPECT_GE(two.cy, 2 * one.cy - 2) << "two lines take twice the height";
    EXPECT_EQ(two.cx, one.cx) << "the width is the longest line's";
    EXPECT_GT(wide.cx, two.cx);
    EXPECT_EQ(wide.cy, two.cy);
    EXPECT_EQ(none.cx, 0);
}

// A shell whose rich label dialog gives a set answer.
struct RichDialogShell : graphdoc::RecordingViewerShell {
    bool accept = true;
    int runs = 0;
    RichLabelAnswer answer;
    RichLabelAnswer shown;
    bool RunRichLabelDialog(graphdoc::CTrovaDoc&, RichLabelAnswer& a) override
    {
        ++runs;
        // Copied before the answer overwrites it, so shown keeps what the document opened the
        // dialog with. On Cancel the caller's struct stays as it was.
        shown = a;
        if (accept)
            a = answer;
        return accept;
    }
};

class RichLabels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        program_ = std::make_unique<graphdoc::ViewerProgram>(&shell_);
        doc_ = std::make_unique<graphdoc::CTrovaDoc>(*program_);
        ASSERT_TRUE(doc_->OnNewDocument());
        // With this preference on, CreateTextLabelAt asks through the rich dialog and makes a
        // CRichTextLabel, which the tests below rely on.
        program_->Preferences().Edit().rich_text = 1;
    }
    void TearDown() override
    {
        // The document was built on the program, so it has to go first.
        doc_.reset();
        program_.reset();
    }
    graph::CRichTextLabel* OnlyRichLabel() const
    {
        // Null for no label, for several and for one of another type, so a test's null check
        // covers both count and type.
        return doc_->Labels().size() == 1 ? dynamic_cast<graph::CRichTextLabel*>(doc_->Labels().front()) : nullptr;
    }

    testsupport::TemporaryHive hive_;
    RichDialogShell shell_;
    std::unique_ptr<graphdoc::ViewerProgram> program_;
    std::unique_ptr<graphdoc::CTrovaDoc> doc_;
};

// A dialog answer of 0 by 0 makes the document measure the text itself. The expected size comes
// from the same converter, so it holds with any fonts.
TEST_F(RichLabels, ANewRichLabelDrawsThroughTheDocumentsConverterWithItsMeasuredSize)
{
    platform::Size32 expected{};
    shell_.answer.rich_text = doc_->GetRichTextConverter().PlainToRichText("v(out) = 1 V", expected);
    shell_.answer.width = shell_.answer.height = 0; // the dialog measured nothing
    ASSERT_TRUE(doc_->CreateTextLabelAt({10, 10}));
    graph::CRichTextLabel* label = OnlyRichLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->renderer, doc_->GetRichTextRenderer());
    // Compares addresses: the label must use the document's own converter, not a copy of it.
    EXPECT_EQ(label->renderer, &doc_->GetRichTextConverter());
    EXPECT_EQ(label->text_size.cx, expected.cx);
    EXPECT_EQ(label->text_size.cy, expected.cy);
    EXPECT_GT(label->text_size.cx, 0);
}

// The script passes plain text, which the document turns into rich text and measures. The shell's
// answer stays empty here, so neither text nor size can come from the dialog.
TEST_F(RichLabels, ARichLabelMadeByAScriptIsMeasured)
{
    platform::Size32 expected{};
    doc_->GetRichTextConverter().PlainToRichText("Rich Hello", expected);
    ASSERT_TRUE(doc_->AddTextLabelFromScript("Rich Hello"));
    graph::CRichTextLabel* label = OnlyRichLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(graph::RichTextToPlain(label->rich_text), "Rich Hello");
    EXPECT_EQ(label->text_size.cx, expected.cx);
    EXPECT_EQ(label->text_size.cy, expected.cy);
    EXPECT_GT(label->text_size.cx, 0);
}

TEST_F(RichLabels, ARichLabelIsEditedInTheRichDialog)
{
    shell_.answer.rich_text = graph::PlainToRichText("first");
    // A size other than zero is kept as given and not measured again; the dialog later opens with
    // this 40.
    shell_.answer.width = 40;
    shell_.answer.height = 12;
    ASSERT_TRUE(doc_->CreateTextLabelAt({10, 10}));
    graph::CRichTextLabel* label = OnlyRichLabel();
    ASSERT_NE(label, nullptr);

    shell_.answer.rich_text = graph::PlainToRichText("second");
    // Only the width changes; the height of 12 is still in the answer from the first dialog.
    shell_.answer.width = 60;
    shell_.answer.border = false;
    EXPECT_TRUE(doc_->EditTextLabel(label));
    EXPECT_EQ(shell_.shown.rich_text, graph::PlainToRichText("first")) << "the dialog opens on the label's text";
    EXPECT_EQ(shell_.shown.width, 40);
    EXPECT_EQ(doc_->GetRichTextConverter().RichTextToPlain(label->rich_text), "second");
    EXPECT_EQ(label->text_size.cx, 60);
    EXPECT_FALSE(label->border);
    EXPECT_TRUE(doc_->IsModified());

    // Cancel and an unchanged answer change nothing.
    EXPECT_FALSE(doc_->EditTextLabel(label));
    // The call above accepted an answer equal to the label and returned false; from here the
    // dialog is cancelled, which must give the same result.
    shell_.accept = false;
    EXPECT_FALSE(doc_->EditTextLabel(label));
    EXPECT_EQ(doc_->GetRichTextConverter().RichTextToPlain(label->rich_text), "second");
}

} // namespace

// Qt needs a QGuiApplication before fonts can be used, so a plain QCoreApplication would not be
// enough for measuring text.
KORVALEN_TEST_APPLICATION(QGuiApplication);
