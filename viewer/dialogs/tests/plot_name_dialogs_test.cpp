// Rename Plot, Edit Axis Legends, file properties and Set Margins rules on a
// document: refusals and their messages, edits kept across list changes,
// legends typed or generated, the size text and margins with undo.
#include "viewer/dialogs/page_dialogs.h"
#include "viewer/dialogs/plot_name_dialogs.h"

#include "platform/message_service.h"
#include "viewer/document/tests/doc_fixture.h"

#include <fstream>

namespace viewerdlg {
namespace {

// Drives the dialog models without windows: a test adds plots to a real document, builds a model
// on it, passes in the text a user would type, and checks the document and the recorded messages.
// Edits are handed over with Commit and written with Accept, which returns false when the dialog
// has to stay open. The fixture installs its own message recorder once the base is set up and
// takes it out before the base is torn down, so the service never points to a destroyed fixture.
// The file size cases need no document and use a plain parameter test.
class NameDialogsTest : public graphdoc_test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        platform::setMessageService(&messages_);
    }
    void TearDown() override
    {
        platform::setMessageService(nullptr);
        DocumentTest::TearDown();
    }
    platform::RecordingMessageService messages_;
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The message is compared in full.
struct RefusedName {
    const char* name;
    const char* text;
    const char* message;
};

// The base is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RenameRefusalTest : public NameDialogsTest, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(RenameRefusalTest, KeepsTheDialogOpenWithTheMessage)
{
    const RefusedName& c = GetParam();
    add("Alpha", "v1");
    add("Beta", "v2");
    RenamePlotModel m(doc());
    // The model opens on the current plot, here Beta, the last one added. Without this step "bETA"
    // would be the plot's own name in another case and would be accepted.
    m.Select(0);
    EXPECT_FALSE(m.Accept(c.text));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, c.message);
    // A refused name must leave both plots as they were.
    EXPECT_EQ(plot_names(), (std::vector<std::string>{"Alpha", "Beta"}));
}

// The long name has 26 letters, one more than the limit, and "bETA" shows that names are compared
// without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameRefusalTest,
    ::testing::Values(RefusedName{"other_plot_other_case", "bETA", "The name bETA is already used by another plot."},
                      RefusedName{"too_long", "abcdefghijklmnopqrstuvwxyz", "Please enter no more than 25 characters."},
                      RefusedName{"blank", "a b",
                                  "The name a b can't be used for a plot: blanks, quotes, '.' and ';' are not "
                                  "allowed."},
                      RefusedName{"dot", "a.b",
                                  "The name a.b can't be used for a plot: blanks, quotes, '.' and ';' are not "
                                  "allowed."},
                      RefusedName{"quote", "a\"b",
                                  "The name a\"b can't be used for a plot: blanks, quotes, '.' and ';' are not "
                                  "allowed."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(NameDialogsTest, EmptyNameKeepsTheDialogOpenSilently)
{
    add("Alpha", "v1");
    RenamePlotModel m(doc());
    // Empty text is refused like a bad name, but no message is recorded.
    EXPECT_FALSE(m.Accept(""));
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(NameDialogsTest, AnEditSurvivesChoosingAnotherPlotAndOkRenamesBothWithUndo)
{
    add("Alpha", "v1");
    add("Beta", "v2");
    RenamePlotModel m(doc());
    EXPECT_EQ(m.Current(), 1); // the current plot
    // The text is kept for the plot chosen at this moment, so Gamma still belongs to Beta after
    // plot 0 is selected.
    ASSERT_TRUE(m.Commit("Gamma"));
    m.Select(0);
    ASSERT_TRUE(m.Accept("Alpha")); // own name in any case passes
    ASSERT_TRUE(m.Commit("Delta"));
    ASSERT_TRUE(m.Accept("Delta"));
    EXPECT_EQ(plot_names(), (std::vector<std::string>{"Delta", "Gamma"}));
    EXPECT_TRUE(doc().IsModified());
    // The number of undo steps is left open: the loop stops once the old names are back or nothing
    // more can be undone, and the check after it decides.
    while (doc().OnUpdateEditUndo() && plot_names() != std::vector<std::string>{"Alpha", "Beta"})
        doc().OnEditUndo();
    EXPECT_EQ(plot_names(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(NameDialogsTest, SameNameInAnotherCaseLeavesThePlotName)
{
    add("Alpha", "v1");
    RenamePlotModel m(doc());
    // Accept succeeds, yet the stored spelling "Alpha" stays.
    ASSERT_TRUE(m.Accept("ALPHA"));
    EXPECT_EQ(plot_names(), (std::vector<std::string>{"Alpha"}));
}

// A plot with two traces on one y scale and its x and y legend entries, as
// drawing it makes them.
class AxisLegendsTest : public NameDialogsTest {
protected:
    graph::CGraphPlot& legend_plot()
    {
        add("Alpha", "v1");
        graph::CGraphTrace* t = add("Alpha", "v2");
        graph::CGraphPlot& p = *doc().GetPlotByName("Alpha", false);
        // Entry 0 is the x axis and entry 1 the y axis, each tied to its scale by the key taken
        // from the trace. The tests use these indexes as tab numbers too.
        p.SetLegendEntry(0, t->GetScaleKey(0), 0, 0, 10, 10);
        p.SetLegendEntry(1, t->GetScaleKey(1), 0, 20, 10, 30);
        return p;
    }
    // The expected title is built by the plot itself from the entry's axis and key, so the tests
    // don't depend on its wording.
    std::string generated(graph::CGraphPlot& p, int index)
    {
        const auto& e = p.LegendEntries()[static_cast<std::size_t>(index)];
        std::string text;
        return p.BuildAxisTitle(text, e.axis, e.key, true, nullptr, nullptr, true);
    }
};

TEST_F(AxisLegendsTest, TabsNameTheAxesAndStartGenerated)
{
    graph::CGraphPlot& p = legend_plot();
    // The second argument is the tab that is open at first.
    AxisLegendsModel m(p, 1);
    ASSERT_EQ(m.Axes().size(), 2u);
    EXPECT_EQ(m.Axes()[0].tab_text, "X");
    EXPECT_EQ(m.Axes()[1].tab_text, "Y1");
    EXPECT_EQ(m.Current(), 1);
    EXPECT_TRUE(m.ReadOnly());
    EXPECT_EQ(m.Axes()[1].legend, generated(p, 1));
    EXPECT_FALSE(m.Axes()[1].legend.empty());
}

TEST_F(AxisLegendsTest, ATypedLegendIsKeptWhileAnotherTabIsGenerated)
{
    graph::CGraphPlot& p = legend_plot();
    AxisLegendsModel m(p, 1);
    // An axis starts as generated and read-only, so this has to come before a legend is typed.
    m.SetAutomatic(false);
    EXPECT_FALSE(m.ReadOnly());
    m.Commit("Volts out");
    m.SelectTab(0);
    // The automatic state belongs to each axis: tab 0 is still generated after tab 1 was switched
    // to typed text.
    EXPECT_TRUE(m.ReadOnly());
    m.Accept(m.Axes()[0].legend);
    EXPECT_EQ(p.LegendEntries()[1].user_text, "Volts out");
    // An empty user_text marks a generated legend; the shown title is not stored as typed text.
    EXPECT_EQ(p.LegendEntries()[0].user_text, "");
    // Reopened: the typed legend shows, not generated.
    AxisLegendsModel again(p, 1);
    EXPECT_FALSE(again.Axes()[1].automatic);
    EXPECT_EQ(again.Axes()[1].legend, "Volts out");
}

TEST_F(AxisLegendsTest, ALegendTypedAsTheGeneratedTitleIsStoredEmptyAndGenerateAllResets)
{
    graph::CGraphPlot& p = legend_plot();
    AxisLegendsModel m(p, 1);
    m.SetAutomatic(false);
    // Typing exactly the generated title counts as no typed legend.
    m.Accept(generated(p, 1));
    EXPECT_EQ(p.LegendEntries()[1].user_text, "");

    AxisLegendsModel typed(p, 1);
    typed.SetAutomatic(false);
    typed.Commit("mine");
    // This drops the committed "mine" and makes the axis read-only again, so the Accept below
    // stores an empty text.
    typed.GenerateAll();
    EXPECT_TRUE(typed.ReadOnly());
    EXPECT_EQ(typed.Axes()[1].legend, generated(p, 1));
    typed.Accept(typed.Axes()[1].legend);
    EXPECT_EQ(p.LegendEntries()[1].user_text, "");
}

// The size needs 64 bits: 12345678901 is beyond the 32-bit range.
struct SizeCase {
    std::uint64_t bytes;
    const char* text;
};

class FileSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSizeTest, GroupsDigitsInThrees)
{
    EXPECT_EQ(FormatFileSize(GetParam().bytes), GetParam().text);
}

// 1005003 checks that zeros inside a group are kept, and 999 and 1000 lie on either side of the
// first comma.
INSTANTIATE_TEST_SUITE_P(Cases, FileSizeTest,
                         ::testing::Values(SizeCase{1005003, "1,005,003 bytes"}, SizeCase{1000, "1,000 bytes"},
                                           SizeCase{999, "999 bytes"}, SizeCase{0, "0 bytes"},
                                           SizeCase{1000000, "1,000,000 bytes"},
                                           SizeCase{12345678901, "12,345,678,901 bytes"}));

TEST_F(NameDialogsTest, FilePropertiesOfAnUnsavedAndASavedDocument)
{
    const FileProperties unsaved = ReadFileProperties(doc(), 4);
    EXPECT_EQ(unsaved.path, doc().Title() + " has not been saved.");
    EXPECT_EQ(unsaved.size, "");
    const std::string path = ::testing::TempDir() + "plot_name_dialogs_f.grf";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before its size is read.
    std::ofstream(path) << std::string(1500, 'x');
    doc().SetPath(path);
    const FileProperties saved = ReadFileProperties(doc(), 4);
    EXPECT_EQ(saved.path, path);
    EXPECT_EQ(saved.size, "1,500 bytes");
    EXPECT_EQ(saved.version, "4");
    EXPECT_FALSE(saved.modified.empty());
    std::filesystem::remove(path);
    // The document still has its path, but with the file gone the size is empty, not "0 bytes".
    EXPECT_EQ(ReadFileProperties(doc(), 4).size, "");
}

TEST_F(NameDialogsTest, MarginsStayWithinTheirRangeAndRefuseOutsideValues)
{
    // The values are in the order left, top, right, bottom. Left starts at the upper end and top
    // at the lower end, so the two spins below must change nothing.
    MarginsModel m({50, 0, 10, 5});
    m.Spin(kMarginLeft, +1);
    m.Spin(kMarginTop, -1);
    m.SetToZero(kMarginRight);
    EXPECT_EQ(m.Margins(), (std::array<int, 4>{50, 0, 0, 5}));
    // The result is the margin that was refused, and nullopt means the value was taken. A nullopt
    // as input, for text that is no integer, is refused just like 51.
    EXPECT_EQ(m.Read(kMarginBottom, 51), std::optional<int>(kMarginBottom));
    EXPECT_EQ(m.Read(kMarginBottom, std::nullopt), std::optional<int>(kMarginBottom));
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[0].text, "Please enter an integer between 0 and 50.");
    EXPECT_EQ(m.Read(kMarginBottom, 7), std::nullopt);
    EXPECT_EQ(m.Margin(kMarginBottom), 7);
}

TEST_F(NameDialogsTest, MarginsWithoutChangeAddNoUndoStepAndChangesUndo)
{
    add("Alpha", "v1");
    // Clearing the flag after the plot was added lets the check below see only what ApplyMargins
    // does.
    doc().SetModifiedFlag(false);
    const auto steps = doc().GetUndoChain().Records().size();
    // Applying the margins the document already has returns false and must leave both the flag and
    // the undo chain alone.
    EXPECT_FALSE(ApplyMargins(doc(), MarginsModel(doc()).Margins()));
    EXPECT_FALSE(doc().IsModified());
    EXPECT_EQ(doc().GetUndoChain().Records().size(), steps);
    EXPECT_TRUE(ApplyMargins(doc(), {1, 2, 3, 4}));
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(doc().margin_bottom_, 4);
    doc().OnEditUndo();
    EXPECT_EQ(doc().margin_bottom_, 0);
}

} // namespace
} // namespace viewerdlg
