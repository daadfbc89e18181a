// The document's font, margins, command-script, rename, master-link and
// Export Waveforms commands over a recording shell.
#include "viewer/document/tests/doc_fixture.h"

#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/graph_vector.h"

#include <fstream>

namespace graphdoc_test {
namespace {

using graphdoc::ViewerShell;

// Runs the document's commands against a shell whose dialog answers are set beforehand, then
// checks the document, the newest undo record and what the shell noted down. A test stores an
// answer in the shell, calls the command and reads the result back; an answer that has been reset
// plays a dialog the user cancels. The helpers build plots with a chosen x vector name and fixed
// pixel geometry, because linking depends on the first and label positions and font heights on the
// second. MasterLinkTest extends the fixture with a master trace that is already set.
class CommandsTest : public DocumentTest {
protected:
    // A plot named name holding y against an x vector of that name.
    CGraphPlot* plot_over(const std::string& name, const std::string& x_name, const std::string& y)
    {
        graph::ImportedPlot data;
        data.plot_name = "ac1";
        data.analysis_type = "ac";
        // The x column goes first, since the link test reads it back as GetVector(0) of the trace.
        data.columns = {graph_test::column(x_name, {1, 2, 3, 4}), graph_test::column(y, {4, 3, 2, 1})};
        return add_named_plot(doc(), name, new CGraphTrace(data, -1));
    }
    static void lay_out(CGraphPlot* plot)
    {
        // The top edge is bottom - height, so the plot covers x 100 to 900 and y 500 to 900 in
        // pixels.
        plot->left = 100;
        plot->width = 800;
        plot->bottom = 900;
        plot->height = 400;
    }
};

TEST_F(CommandsTest, MarginsAreRecordedClampedAndUndone)
{
    add("tran", "v(a)");
    shell.margins_answer = ViewerShell::MarginsAnswer{5, 5, 5, 5};
    doc().OnMargins();
    EXPECT_EQ(doc().margin_left_ + doc().margin_bottom_, 10);
    EXPECT_EQ(top_kind(), graphdoc::kUndoMargins);
    // The margins are back at 0 on all four sides after one undo, so a single record holds the
    // whole set.
    doc().OnEditUndo();
    EXPECT_EQ(doc().margin_left_ + doc().margin_top_ + doc().margin_right_ + doc().margin_bottom_, 0);

    // Both ends of the range are tried in one answer: 300 comes down to 255 and -4 comes up to 0.
    shell.margins_answer = ViewerShell::MarginsAnswer{300, -4, 0, 0};
    doc().OnMargins();
    EXPECT_EQ(doc().margin_left_, 255); // one byte in the undo record
    EXPECT_EQ(doc().margin_top_, 0);

    // Without an answer the dialog still opens, hence one more in the count, but the margin keeps
    // the 255 from the step before.
    shell.margins_answer.reset();
    const int dialogs = shell.margins_dialogs;
    doc().OnMargins();
    EXPECT_EQ(shell.margins_dialogs, dialogs + 1);
    EXPECT_EQ(doc().margin_left_, 255);
}

TEST_F(CommandsTest, CommandScriptLosesItsTrailingSemicolonWithAWarning)
{
    // The warning is due when a semicolon follows some text. A lone semicolon and a line without
    // one must stay quiet.
    struct Case {
        std::string text;
        bool warned;
    } cases[] = {{"let qq = 3;", true}, {";", false}, {"let rr = 4", false}};
    for (const Case& c : cases) {
        // Emptied on each pass, or the warning from the first case would still be found in the
        // next two.
        shell.output.clear();
        shell.command_text = c.text;
        doc().OnDoCommandScript();
        EXPECT_EQ(shell.output.find("WARNING: A trailing semicolon was removed.\n") != std::string::npos, c.warned)
            << c.text;
        EXPECT_FALSE(doc().IsAbortCommandScriptEnabled());
    }
    // Three runs give three pairs of on and off, so even the lone semicolon is marked as a run and
    // ended properly.
    EXPECT_EQ(shell.script_running_marks, (std::vector<bool>{true, false, true, false, true, false}));
    shell.output.clear();
    // Relies on the first case above, whose "let qq = 3" is still held by the interpreter. The
    // text has two lines to show that line ends in the output are uniform.
    doc().RunScriptText("print qq\r\nprint qq");
    EXPECT_NE(shell.output.find("qq = 3"), std::string::npos) << shell.output;
    // Checks that each line feed follows a carriage return. The test at > 0 keeps at - 1 from
    // wrapping round when the output starts with a line feed.
    for (std::size_t at = shell.output.find('\n'); at != std::string::npos; at = shell.output.find('\n', at + 1))
        EXPECT_TRUE(at > 0 && shell.output[at - 1] == '\r') << "a bare line feed at " << at;
}

TEST_F(CommandsTest, VectorRenameGoesThroughTheInterpreterAndRefusesUnsafeNames)
{
    add("tran", "v(a)");
    // The name becomes part of a command line, where a blank, tab or line feed would split it, a
    // quote would upset the parsing and "x;quit" would add a second command.
    for (const std::string bad : {"a b", "x;quit", "q\"", "", "a\nb", "tab\tbed"}) {
        shell.messages.clear();
        EXPECT_FALSE(doc().RenameVectorByScript("v(a)", bad)) << bad;
        EXPECT_EQ(shell.messages.size(), 1u) << bad;
        // Looking the trace up by its old name shows that the refusal left it untouched.
        EXPECT_NO_THROW(trace("tran", "v(a)"));
    }
    EXPECT_TRUE(doc().RenameVectorByScript("v(a)", "va2"));
    EXPECT_NE(doc().GetPlotByName("tran", false)->FindTraceByName("va2"), nullptr);
}

TEST_F(CommandsTest, RenamePlotRunsTheDialogAndMarksTheDocument)
{
    add("tran", "v(a)");
    // Cleared after the setup, so that a set flag at the end can come from the rename alone.
    doc().SetModifiedFlag(false);
    // Plays the dialog: it renames the first plot through the document it is handed and then
    // reports true.
    shell.rename_action = [](CTrovaDoc& d) {
        d.RenamePlotFromScript(d.GetFirstPlot(), "results");
        return true;
    };
    doc().OnRenamePlot();
    EXPECT_EQ(shell.rename_dialogs, 1);
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(top_kind(), graphdoc::kUndoPlotRenamed);
}

TEST_F(CommandsTest, LinkNeedsTwoPlotsWithDifferentXVectors)
{
    CGraphPlot* a = plot_over("p1", "time", "v(a)");
    EXPECT_FALSE(doc().LinkTraces(a)); // one plot
    plot_over("p2", "TIME", "v(b)");
    EXPECT_FALSE(doc().LinkTraces(a)); // same x name, case aside
    CGraphPlot* freq = plot_over("p3", "frequency", "v(c)");
    // Another x name, but the x axes carry the same (empty) units text: the
    // plots do not link either.
    EXPECT_EQ(a->GetCurrentTrace()->GetVector(0)->UnitsText(), freq->GetCurrentTrace()->GetVector(0)->UnitsText());
    EXPECT_FALSE(doc().LinkTraces(a));
    // The refusal holds from either plot's side, and a null plot is answered with false as well.
    EXPECT_FALSE(doc().LinkTraces(freq));
    EXPECT_FALSE(doc().LinkTraces(nullptr));
}

// Starts each test with the link in place: p1 holds v(a) and v(c) over time, p2 holds v(b) over
// frequency, and v(a) is the master.
class MasterLinkTest : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        master = plot_over("p1", "time", "v(a)");
        other = plot_over("p2", "frequency", "v(b)");
        // A second trace on p1 gives the second auto label somewhere to go.
        std::vector<CGraphTrace*> more{imported_trace("v(c)", {4, 4, 4, 4})};
        master->PasteTraces(more);
        // Made current by name after the paste, because the current trace is what SetMasterTrace
        // gets below.
        master->SetCurrentTrace(master->FindTraceByName("v(a)"));
        lay_out(master);
        lay_out(other);
        // The first auto label is later expected to be anchored at this x, 2.0.
        master->SetCursor(1, 2.0, false);
        doc().SetCurrentPlot(master);
        // A fatal failure here makes the framework skip the test body, so the tests may take the
        // master for granted.
        ASSERT_TRUE(doc().SetMasterTrace(master->GetCurrentTrace()));
    }
    CGraphPlot* master = nullptr;
    CGraphPlot* other = nullptr;
};

TEST_F(MasterLinkTest, SetIsUndoneAndRepeatedSetIsRefused)
{
    EXPECT_EQ(doc().MasterPlot(), master);
    // The refused repeat must leave no undo record, or the single undo below would not take the
    // master away.
    EXPECT_FALSE(doc().SetMasterTrace(master->GetCurrentTrace()));
    EXPECT_TRUE(doc().IsLinkMasterTraceChecked());
    doc().OnEditUndo();
    EXPECT_EQ(doc().MasterTrace(), nullptr);
    EXPECT_FALSE(doc().IsAutoLabelEnabled());
}

TEST_F(MasterLinkTest, SecondAutoLabelGoesOnTheNextTraceAQuarterFurtherLeft)
{
    // The first argument picks the plot, counted from 1, and the second the cursor.
    ASSERT_TRUE(doc().CreateAutoLabel(1, 1));
    ASSERT_TRUE(doc().CreateAutoLabel(1, 1));
    ASSERT_EQ(doc().Labels().size(), 2u);
    const graph::CBaseLabel* first = doc().Labels().front();
    const graph::CBaseLabel* second = doc().Labels().back();
    EXPECT_EQ(first->kind, CTrovaDoc::kAutoLabelKind);
    EXPECT_NE(first->trace, second->trace);
    // link_master_x stays off because this label sits on the master plot itself; the label made on
    // plot 2 at the end has it on.
    EXPECT_TRUE(first->link_on && first->link_trace_x && first->link_trace_y && !first->link_master_x);
    EXPECT_EQ(first->link_cursor, 1);
    EXPECT_DOUBLE_EQ(first->anchor_x, 2.0);
    // Client 1000 wide: 100 + 3 * 800 / 4 = 700 -> 7000; then 500 -> 5000.
    EXPECT_EQ(first->position.x, 7000);
    // Positions are ten-thousandths of the client size, so pixel 500 of 1000 is stored as 5000.
    EXPECT_EQ(second->position.x, 5000);
    EXPECT_EQ(first->position.y, 5000);
    EXPECT_FALSE(doc().CreateAutoLabel(1, 1)); // every trace has one
    EXPECT_FALSE(doc().CreateAutoLabel(1, 7)); // no such cursor
    EXPECT_FALSE(doc().CreateAutoLabel(9, 1));
    ASSERT_TRUE(doc().CreateAutoLabel(2, 1));
    EXPECT_TRUE(doc().Labels().back()->link_master_x);
}

TEST_F(MasterLinkTest, ClearingRemovesLinkedLabelsInOneUndoableStep)
{
    doc().CreateAutoLabel(1, 1);
    doc().CreateAutoLabel(1, 1);
    add_label("plain", 10, 10);
    doc().ClearUndoCount();
    ASSERT_TRUE(doc().ClearMasterLink());
    // The two auto labels go with the link, and the plain one stays.
    EXPECT_EQ(doc().Labels().size(), 1u);
    EXPECT_EQ(doc().MasterPlot(), nullptr);
    EXPECT_FALSE(doc().ClearMasterLink());
    // One undo has to bring back both labels and the master trace together.
    doc().OnEditUndo();
    EXPECT_EQ(doc().Labels().size(), 3u);
    EXPECT_EQ(doc().MasterTrace(), master->GetCurrentTrace());
}

TEST_F(CommandsTest, LabelFontScalingConvertsLabelsThatFollowTheDocument)
{
    CGraphPlot* plot = plot_over("p1", "time", "v(a)");
    lay_out(plot);
    // Relative heights are ten-thousandths of the plot width, so 20 pixels become 20 * 10000 /
    // 1000 = 200. With the 800 from lay_out it would be 250.
    plot->width = 1000;
    doc().auto_scale_labels_ = 0;
    graph::CTextLabel* follows = add_label("a", 1, 1);
    follows->font.height = 20;
    graph::CTextLabel* fixed = add_label("b", 2, 2);
    // A label with its own mode must keep its height when the document's setting changes.
    fixed->font_size_mode = graph::kFontFixed;
    fixed->font.height = 20;
    ViewerShell::FontAnswer answer;
    answer.choice = 0; // reduce automatically: heights become relative
    shell.font_answer = answer;
    // No label is selected, so the command turns to the document's default label font.
    doc().OnLabelFont();
    ASSERT_EQ(shell.font_dialogs.size(), 1u);
    EXPECT_EQ(shell.font_dialogs[0].title, " Default Label Font");
    // The choice runs opposite to the flag: auto_scale_labels_ 0 shows as choice 1, and the answer
    // 0 sets the flag to 1.
    EXPECT_EQ(shell.font_dialogs[0].choice, 1);
    EXPECT_EQ(follows->font.height, 200);
    EXPECT_EQ(fixed->font.height, 20);
    EXPECT_EQ(doc().auto_scale_labels_, 1);
    EXPECT_EQ(top_kind(), graphdoc::kUndoLabelFontScaling);
    doc().OnEditUndo();
    EXPECT_EQ(follows->font.height, 20);
    EXPECT_EQ(doc().auto_scale_labels_, 0);
}

TEST_F(CommandsTest, SelectedLabelsTakeTheChosenFontAndMode)
{
    CGraphPlot* plot = plot_over("p1", "time", "v(a)");
    lay_out(plot);
    plot->width = 1000;
    doc().auto_scale_labels_ = 1;
    graph::CTextLabel* label = add_label("a", 1, 1);
    // The selection makes the same command edit this label's font instead of the default.
    label->selected = true;
    label->font_size_mode = graph::kFontRelative;
    label->font.height = 200;
    ViewerShell::FontAnswer answer;
    answer.font.height = 30;
    answer.colour = 0xFF;
    // The document scales its labels, so following it means a relative height: the 30 answered is
    // stored as 300.
    answer.choice = graph::kFontAsDocument;
    shell.font_answer = answer;
    doc().OnLabelFont();
    EXPECT_EQ(shell.font_dialogs.at(0).title, "Selected Label Font");
    EXPECT_EQ(shell.font_dialogs.at(0).choices, 3);
    EXPECT_EQ(shell.font_dialogs.at(0).font.height, 20); // shown absolute
    EXPECT_EQ(label->font.height, 300);
    EXPECT_EQ(label->text_colour, 0xFFu);
    EXPECT_EQ(top_kind(), graphdoc::kUndoLabelChanged);
}

TEST_F(CommandsTest, LegendFontSetsDocumentAndProgram)
{
    add("tran", "v(a)");
    ViewerShell::FontAnswer answer;
    answer.font.height = -15;
    answer.colour = 0x123456;
    // Choice 1 turns scaling off here too, giving auto_scale 0 in both the document and the
    // program's preferences.
    answer.choice = 1;
    shell.font_answer = answer;
    doc().OnLegendFont();
    EXPECT_EQ(shell.font_dialogs.at(0).note, "Note: Y-axis legend text color always matches trace color.");
    EXPECT_EQ(doc().legend_font_.height, -15);
    EXPECT_EQ(doc().text_colour_, 0x123456u);
    EXPECT_EQ(doc().auto_scale_, 0);
    EXPECT_EQ(doc().Preferences().Values().auto_scale, 0);
    EXPECT_TRUE(doc().Preferences().Changed());
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(CommandsTest, ExportWaveformsWritesTheGoldenFile)
{
    CGraphTrace* a = add("tran", "v(a)", {1, 2, 3, 4});
    CGraphTrace* b = add("tran", "v(b)", {0.5, 0.25, 0, -1});
    a->SetSelected(true);
    b->SetSelected(true);
    const std::string path = testing::TempDir() + "/export_golden.txt";
    ViewerShell::ExportWaveformsAnswer answer;
    answer.path = path;
    shell.export_answer = answer;
    doc().OnExportWaveforms();
    ASSERT_EQ(shell.export_dialogs.size(), 1u);
    EXPECT_EQ(shell.export_dialogs[0].length, 4);
    // Both files are opened in binary so that line ends are compared byte for byte, without
    // translation on Windows.
    std::ifstream written(path, std::ios::binary),
        golden(std::string(KORVALEN_TEST_DATA) + "/export_two.txt", std::ios::binary);
    std::stringstream w, g;
    w << written.rdbuf();
    g << golden.rdbuf();
    EXPECT_EQ(w.str(), g.str());

    // The folder does not exist, so the write fails, and the user must get one message that names
    // the path.
    shell.export_answer->path = "/nonexistent-folder/x.txt";
    doc().OnExportWaveforms();
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_NE(shell.messages[0].find("/nonexistent-folder/x.txt"), std::string::npos);
}

TEST_F(CommandsTest, ExportWaveformsIsGreyedWithoutAPlotAndDoesNothing)
{
    EXPECT_FALSE(doc().IsExportWaveformsEnabled());
    // Called directly although the command is greyed: the handler has to check for a plot itself
    // and open no dialog.
    doc().OnExportWaveforms();
    EXPECT_TRUE(shell.export_dialogs.empty());
}

} // namespace
} // namespace graphdoc_test

namespace graphdoc_test {
namespace {

TEST_F(CommandsTest, TextLabelMakesANewLabelOrEditsTheOneUnderTheClick)
{
    CGraphPlot* plot = plot_over("p1", "time", "v(a)");
    lay_out(plot);
    plot->width = 1000;
    doc().auto_scale_labels_ = 1;
    graphdoc::ViewerShell::LabelTextAnswer answer;
    answer.text = "gain";
    answer.font.height = 20;
    shell.label_answer = answer;
    // The click is in client pixels; 250 of a width of 1000 becomes position 2500.
    doc().auto_label_point = {250, 500};
    doc().OnTextLabel();
    ASSERT_EQ(doc().Labels().size(), 1u);
    auto* made = dynamic_cast<graph::CTextLabel*>(doc().Labels().front());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->text, "gain");
    EXPECT_EQ(made->position.x, 2500);
    EXPECT_EQ(made->font.height, 200); // relative to the plot width
    EXPECT_EQ(top_kind(), graphdoc::kUndoLabelAdded);
    // Editing: the dialog shows the height absolute; a new text is recorded.
    shell.label_answer->text = "loss";
    shell.label_answer->font.height = 20;
    ASSERT_TRUE(doc().EditTextLabel(made));
    EXPECT_EQ(shell.label_dialogs.back().font.height, 20);
    EXPECT_EQ(made->text, "loss");
    EXPECT_EQ(top_kind(), graphdoc::kUndoLabelChanged);
    // The same answers again change nothing.
    EXPECT_FALSE(doc().EditTextLabel(made));
    // A cancelled dialog creates nothing, so the count stays at the one label made above.
    shell.label_answer.reset();
    EXPECT_FALSE(doc().CreateTextLabelAt({10, 10}));
    EXPECT_EQ(doc().Labels().size(), 1u);
}

} // namespace
} // namespace graphdoc_test
