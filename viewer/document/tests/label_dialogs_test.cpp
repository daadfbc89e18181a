// The label dialogs as the document drives them: the comment labels of the
// Labels menu are written in a dialog first (Cancel leaves no label), the
// Label Text dialog's auto-label box builds its text from the master trace
// and makes a linked label, and a rich label is edited in the rich dialog.
#include "doc_fixture.h"

#include "platform/recording_dc.h"
#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/rich_text.h"

namespace graphdoc_test {
namespace {

using graphdoc::ViewerShell;

class LabelDialogsTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        plot = add_plot("p1", "time", "v(a)", {1, 2, 3, 4}, {4, 3, 2, 1});
        plot->left = 100;
        plot->width = 800;
        plot->bottom = 900;
        plot->height = 400;
        plot->SetCursor(0, 2.0, false);
        plot->SetCursor(1, 3.0, false);
        doc().SetCurrentPlot(plot);
        doc().SetModifiedFlag(false);
    }
    CGraphPlot* add_plot(const std::string& name, const std::string& x_name, const std::string& y,
                         std::vector<double> xs, std::vector<double> ys)
    {
        graph::ImportedPlot data;
        data.plot_name = "tran1";
        data.analysis_type = "tran";
        data.columns = {graph_test::column(x_name, std::move(xs)), graph_test::column(y, std::move(ys))};
        return add_named_plot(doc(), name, new CGraphTrace(data, -1));
    }
    std::size_t undo_records() { return doc().GetUndoChain().Records().size(); }
    CGraphPlot* plot = nullptr;
};

// The cursor comments and the trace comment open the Label Text dialog on
// their text plus a new line; OK takes the dialog's text and look.
TEST_F(LabelDialogsTest, CommentLabelsAreWrittenInTheLabelTextDialog)
{
    struct Case {
        int id;
        std::string preset; // the text the dialog opens with
    };
    const Case cases[] = {
        {graph::kLabelCursor0, "x = 2.00 volts, y = 3.00 volts\r\n"},
        {graph::kLabelCursor1, "x = 3.00 volts, y = 2.00 volts\r\n"},
        {graph::kLabelComment, ""},
    };
    ViewerShell::LabelTextAnswer answer;
    answer.text = "my note";
    answer.border = false;
    answer.justification = 2;
    answer.background_colour = 0x00FF00;
    shell.label_answer = answer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::size_t before = doc().Labels().size();
        ASSERT_TRUE(doc().OnLabelCommand(c.id));
        ASSERT_EQ(doc().Labels().size(), before + 1);
        EXPECT_EQ(shell.label_dialogs.back().text, c.preset);
        EXPECT_EQ(shell.label_dialogs.back().background_colour, doc().Program().Preferences().Values().bkgnd_color);
        auto* label = dynamic_cast<graph::CPointLabel*>(doc().Labels().back());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, "my note");
        EXPECT_FALSE(label->border);
        EXPECT_EQ(label->justification, 2);
        EXPECT_EQ(label->background_colour, 0x00FF00u);
        EXPECT_EQ(label->kind, c.id);
        EXPECT_EQ(top_kind(), graphdoc::kUndoLabelAdded);
    }
}

TEST_F(LabelDialogsTest, CancelledCommentLeavesNoLabelAndNoChange)
{
    shell.label_answer.reset();
    const std::size_t records = undo_records();
    EXPECT_FALSE(doc().OnLabelCommand(graph::kLabelCursor0));
    EXPECT_EQ(shell.label_dialogs.size(), 1u);
    EXPECT_TRUE(doc().Labels().empty());
    EXPECT_FALSE(doc().IsModified());
    EXPECT_EQ(undo_records(), records);
    // A measurement label asks nothing.
    EXPECT_TRUE(doc().OnLabelCommand(graph::kLabelCursorDx));
    EXPECT_EQ(shell.label_dialogs.size(), 1u);
}

// With rich text labels the comment is written in the rich dialog and
// becomes a rich point label on the same trace and anchor.
TEST_F(LabelDialogsTest, RichCommentBecomesARichPointLabel)
{
    doc().Program().Preferences().Edit().rich_text = true;
    ViewerShell::RichLabelAnswer answer;
    answer.rich_text = graph::PlainToRichText("rich note");
    answer.width = 120;
    answer.height = 30;
    answer.border = false;
    shell.rich_answer = answer;
    ASSERT_TRUE(doc().OnLabelCommand(graph::kLabelCursor1));
    ASSERT_EQ(shell.rich_dialogs.size(), 1u);
    EXPECT_EQ(graph::RichTextToPlain(shell.rich_dialogs[0].rich_text), "x = 3.00 volts, y = 2.00 volts\r\n");
    ASSERT_EQ(doc().Labels().size(), 1u);
    auto* rich = dynamic_cast<graph::CRichPointLabel*>(doc().Labels().front());
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->rich_text, answer.rich_text);
    EXPECT_EQ(rich->text_size, (platform::Size32{120, 30}));
    EXPECT_EQ(rich->anchor_x, 3.0);
    EXPECT_EQ(rich->trace, plot->GetCurrentTrace());
    EXPECT_EQ(rich->kind, graph::kLabelCursor1);
    doc().OnEditUndo();
    EXPECT_TRUE(doc().Labels().empty()) << "the label that stayed is the one the undo record names";

    shell.rich_answer.reset();
    EXPECT_FALSE(doc().OnLabelCommand(graph::kLabelComment));
    EXPECT_TRUE(doc().Labels().empty());
}

// The auto-label box: offered only with a master trace; its text is the
// linked label's text for the choice, and the label made is linked.
TEST_F(LabelDialogsTest, AutoLabelBoxMakesALinkedLabel)
{
    ViewerShell::LabelTextAnswer answer;
    answer.text = "plain";
    shell.label_answer = answer;
    ViewerShell::AutoLabelAnswer choice;
    choice.on = true;
    choice.this_x = choice.this_y = true;
    choice.cursor = 1;
    shell.auto_label_answer = choice;
    // No master trace: the plain dialog, a plain label.
    ASSERT_TRUE(doc().CreateTextLabelAt({500, 500}));
    EXPECT_TRUE(shell.auto_label_texts.empty());
    EXPECT_FALSE(doc().Labels().back()->link_on);

    ASSERT_TRUE(doc().SetMasterTrace(plot->GetCurrentTrace()));
    EXPECT_EQ(doc().AutoLabelText(choice),
              graph::BuildLinkText(plot->GetCurrentTrace(), plot->GetCurrentTrace(), 1, false, false, true, true,
                                   doc().Program().Preferences().Values().legend_digits));
    EXPECT_FALSE(doc().AutoLabelText(choice).empty());
    ASSERT_TRUE(doc().CreateTextLabelAt({500, 500}));
    ASSERT_EQ(shell.auto_label_texts.size(), 1u);
    EXPECT_EQ(shell.auto_label_texts[0], doc().AutoLabelText(choice));
    auto* linked = dynamic_cast<graph::CPointLabel*>(doc().Labels().back());
    ASSERT_NE(linked, nullptr) << "an auto label is a point label on the current trace";
    EXPECT_EQ(linked->kind, CTrovaDoc::kAutoLabelKind);
    EXPECT_TRUE(linked->link_on && linked->link_trace_x && linked->link_trace_y);
    EXPECT_FALSE(linked->link_master_x || linked->link_master_y);
    EXPECT_EQ(linked->link_cursor, 1);
    EXPECT_EQ(linked->trace, plot->GetCurrentTrace());

    // Editing it with the box off unlinks it, as one undo step.
    shell.auto_label_answer = ViewerShell::AutoLabelAnswer{};
    ASSERT_TRUE(doc().EditTextLabel(linked));
    EXPECT_FALSE(linked->link_on);
    EXPECT_EQ(top_kind(), graphdoc::kUndoLabelChanged);
}

// A new label of a 9 point font (12 pixels at 96 dots per inch) is drawn
// 12 pixels high on the screen, whether the document keeps label heights
// relative to the plot width or fixed; printed, a fixed height grows 1.2
// times with the printer's resolution over the screen's. A label asked for
// rotated is drawn turned by 90 degrees.
TEST_F(LabelDialogsTest, ANewLabelIsDrawnAtItsFontsSize)
{
    struct Case {
        const char* what;
        int auto_scale_labels;
        int printer_dpi; // 0: the screen
        bool rotated;
        int drawn_height;
    };
    const Case cases[] = {
        {"relative, screen", 1, 0, false, -12},
        {"fixed, screen", 0, 0, false, -12},
        {"fixed, printed at 600 dpi", 0, 600, false, -90},
        {"relative, rotated", 1, 0, true, -12},
    };
    for (const Case& c : cases) {
        doc().auto_scale_labels_ = c.auto_scale_labels;
        ViewerShell::LabelTextAnswer answer;
        answer.text = "note";
        answer.font = graph::BuiltinLabelFont();
        answer.font.height = -12;
        answer.rotated = c.rotated;
        shell.label_answer = answer;
        ASSERT_TRUE(doc().CreateTextLabelAt({500, 500})) << c.what;
        const platform::DeviceCaps caps =
            c.printer_dpi
                ? platform::DeviceCaps::fromDpi(4960, 7016, c.printer_dpi, c.printer_dpi, platform::DT_RASPRINTER)
                : platform::DeviceCaps::fromDpi(1000, 1000, 96, 96);
        platform::RecordingDC dc(caps, c.printer_dpi != 0);
        doc().Labels().back()->Draw(dc, {0, 0, 1000, 1000});
        const std::vector<std::string> fonts = dc.lines("SelectFont");
        ASSERT_FALSE(fonts.empty()) << c.what;
        EXPECT_NE(fonts.front().find("height=" + std::to_string(c.drawn_height) + " "), std::string::npos)
            << c.what << ": " << fonts.front();
        EXPECT_NE(fonts.front().find(c.rotated ? "escapement=900 " : "escapement=0 "), std::string::npos)
            << c.what << ": " << fonts.front();
    }
}

TEST_F(LabelDialogsTest, RichLabelsAreEditedInTheRichDialog)
{
    const std::string first = graph::PlainToRichText("first");
    auto* rich = new graph::CRichTextLabel(&doc(), 100, 100, 80, 20, first);
    doc().AppendLabel(rich);
    // Cancel, and OK without a change, leave it alone.
    EXPECT_FALSE(doc().EditTextLabel(rich));
    ASSERT_EQ(shell.rich_dialogs.size(), 1u);
    EXPECT_EQ(shell.rich_dialogs[0].rich_text, first);
    EXPECT_EQ(shell.rich_dialogs[0].width, 80);
    shell.rich_answer = shell.rich_dialogs[0];
    const std::size_t records = undo_records();
    EXPECT_FALSE(doc().EditTextLabel(rich));
    EXPECT_EQ(undo_records(), records);

    ViewerShell::RichLabelAnswer changed = shell.rich_dialogs[0];
    changed.rich_text = graph::PlainToRichText("second");
    changed.width = 90;
    changed.background_colour = 0x0000FF;
    shell.rich_answer = changed;
    ASSERT_TRUE(doc().EditTextLabel(rich));
    EXPECT_EQ(rich->rich_text, changed.rich_text);
    EXPECT_EQ(rich->text_size, (platform::Size32{90, 20}));
    EXPECT_EQ(rich->background_colour, 0x0000FFu);
    EXPECT_EQ(top_kind(), graphdoc::kUndoLabelChanged);
    EXPECT_TRUE(doc().IsModified());
    doc().OnEditUndo();
    EXPECT_EQ(dynamic_cast<graph::CRichTextLabel*>(doc().Labels().front())->rich_text, first);
}

} // namespace
} // namespace graphdoc_test
