// The Grid Characteristics rules: style codes both ways, which choices are
// offered, the "Apply To" cascade, the sample's tick geometry and applying
// a choice to the targeted documents and plots.
#include "viewer/dialogs/grid_model.h"

#include "viewer/document/tests/doc_fixture.h"

namespace viewerdlg {
namespace {

// One row of the table: the three boxes and the single code that stands for them.
struct StyleCase {
    bool major, minor, ticks;
    int code;
};

class GridStyleCodeTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(GridStyleCodeTest, MatchesTheTable)
{
    const StyleCase& c = GetParam();
    EXPECT_EQ(GridStyleCode(c.major, c.minor, c.ticks), c.code);
}

// Three of the eight combinations have no row: minor lines without major lines, with or without
// ticks, and all three together. The tests below show the model steering away from them.
INSTANTIATE_TEST_SUITE_P(Cases, GridStyleCodeTest,
                         ::testing::Values(StyleCase{false, false, false, 0}, StyleCase{true, false, true, 1},
                                           StyleCase{true, true, false, 2}, StyleCase{false, false, true, 3},
                                           StyleCase{true, false, false, 4}));

class GridModelTest : public graphdoc_test::DocumentTest {
protected:
    // Adds a plot only when the document has none. The style is written before the model is built,
    // because the model takes its starting state from the current plot.
    GridModel open(int style, graphdoc::GridTargets targets = {})
    {
        if (!doc().CurrentPlot())
            add("p1", "v1");
        doc().CurrentPlot()->grid_style = style;
        return GridModel(doc(), targets, 0xFFFFFF);
    }
};

struct GridOpenCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    int style;
    bool major, minor, ticks;
    bool minor_enabled, ticks_enabled;
};

// Takes the parameter through WithParamInterface because GridModelTest already brings the test
// base class; TestWithParam would add a second one.
class GridOpenTest : public GridModelTest, public ::testing::WithParamInterface<GridOpenCase> {};

TEST_P(GridOpenTest, ShowsTheStyleAndOffersOnlyCompatibleChoices)
{
    const GridOpenCase& c = GetParam();
    const GridModel m = open(c.style);
    EXPECT_EQ(m.Major(), c.major);
    EXPECT_EQ(m.Minor(), c.minor);
    EXPECT_EQ(m.Ticks(), c.ticks);
    EXPECT_EQ(m.MinorEnabled(), c.minor_enabled);
    EXPECT_EQ(m.TicksEnabled(), c.ticks_enabled);
    // Opening and reading back must not change the code, or accepting the dialog untouched would
    // alter the plot.
    EXPECT_EQ(m.GetGridStyle(), c.style);
}

// The last two columns follow from the first three: minor lines are offered only with major lines
// on and ticks off, ticks only while minor lines are off.
INSTANTIATE_TEST_SUITE_P(Cases, GridOpenTest,
                         ::testing::Values(GridOpenCase{"major_ticks", 1, true, false, true, false, true},
                                           GridOpenCase{"major_minor", 2, true, true, false, true, false},
                                           GridOpenCase{"ticks_only", 3, false, false, true, false, true},
                                           GridOpenCase{"none", 0, false, false, false, false, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(GridModelTest, ClearingMajorLinesDropsMinorLines)
{
    GridModel m = open(2);
    // Minor lines are still asked for here. The model drops them because they need major lines, so
    // the code becomes 0 rather than staying at 2.
    m.SetShow(false, true, false);
    EXPECT_FALSE(m.Minor());
    EXPECT_FALSE(m.MinorEnabled());
    EXPECT_FALSE(m.MajorColourEnabled());
    EXPECT_TRUE(m.TicksEnabled());
    EXPECT_EQ(m.GetGridStyle(), 0);
}

TEST_F(GridModelTest, SettingMinorLinesClearsTickMarks)
{
    GridModel m = open(4);
    m.SetShow(true, true, false);
    EXPECT_FALSE(m.TicksEnabled());
    EXPECT_TRUE(m.MinorColourEnabled());
    EXPECT_EQ(m.GetGridStyle(), 2);
}

TEST_F(GridModelTest, AllDocumentsSetsAndGreysTheTargetsBelow)
{
    // Only the first and last targets are given as set; this_document and current_plot come out
    // true because all documents include them.
    GridModel m = open(1, {true, false, false, true});
    EXPECT_TRUE(m.Targets().this_document);
    EXPECT_TRUE(m.Targets().current_plot);
    EXPECT_FALSE(m.ActiveDocumentEnabled());
    EXPECT_FALSE(m.SelectedGraphEnabled());
    // Each step frees just the next level. The active document stays ticked, so the selected graph
    // remains greyed until that box is cleared too.
    m.SetAllDocuments(false);
    EXPECT_TRUE(m.ActiveDocumentEnabled());
    EXPECT_FALSE(m.SelectedGraphEnabled());
    m.SetActiveDocument(false);
    EXPECT_TRUE(m.SelectedGraphEnabled());
}

TEST_F(GridModelTest, WithoutAPlotThePreferencesShowAndDocumentTargetsAreGreyed)
{
    // Has to be set before the model is built: with no current plot the style shown comes from
    // here.
    doc().Program().Preferences().Edit().grid_style = 3;
    const GridModel m(doc(), {}, 0xFFFFFF);
    EXPECT_EQ(m.GetGridStyle(), 3);
    EXPECT_FALSE(m.AllDocumentsEnabled());
    EXPECT_FALSE(m.ActiveDocumentEnabled());
    EXPECT_FALSE(m.SelectedGraphEnabled());
}

TEST_F(GridModelTest, TicksOnlySampleOfOneHundredByNinety)
{
    const GridModel m = open(3);
    const auto lines = m.SampleLines({0, 0, 100, 90});
    // Nine ticks along each of two edges, i = 1 to 9, at every tenth of the side: 10 pixels apart
    // across the width and 9 up the height.
    ASSERT_EQ(lines.size(), 18u);
    for (const SampleLine& l : lines) {
        // Each tick is horizontal or vertical, so one of the two differences is zero and the sum
        // is its length.
        const int length = std::abs(l.x2 - l.x1) + std::abs(l.y2 - l.y1);
        const bool middle = l.x1 == 49 || l.y1 == 44; // i = 5: 0 - 1 + 50, 0 - 1 + 45
        EXPECT_EQ(length, middle ? 12 : 6) << l.x1 << "," << l.y1;
        EXPECT_EQ(l.colour, m.Colour(1)); // border colour without major lines
    }
    EXPECT_EQ(lines[0].y1, 88); // along the bottom edge
}

TEST_F(GridModelTest, ApplyToTheSelectedGraphOnlyLeavesTheOtherPlots)
{
    add("p1", "v1");
    add("p2", "v2");
    graph::CGraphPlot* p1 = doc().GetPlotByName("p1", false);
    graph::CGraphPlot* p2 = doc().GetPlotByName("p2", false);
    doc().SetCurrentPlot(p2);
    // Differs from the 2 that the choice below stands for, so a change to the wrong plot would
    // show.
    p1->grid_style = 1;
    // Only the third target is set, the current plot, and that is p2.
    GridModel m(doc(), {false, false, true, false}, 0xFFFFFF);
    m.SetShow(true, true, false);
    m.SetColour(0, 0x00FF00);
    ApplyGridChoice(doc().Program(), doc(), m.Targets(), m.Choice());
    EXPECT_EQ(p2->grid_style, 2);
    EXPECT_EQ(p1->grid_style, 1);
    // The chosen background belongs to the document, so it is left alone while only a graph is
    // targeted.
    EXPECT_EQ(doc().own_background_, 0);

    // The choice stays the same and only the target widens; now p1 and the document's background
    // follow as well.
    m.SetActiveDocument(true);
    ApplyGridChoice(doc().Program(), doc(), m.Targets(), m.Choice());
    EXPECT_EQ(p1->grid_style, 2);
    EXPECT_EQ(doc().own_background_, 1);
    EXPECT_EQ(doc().background_colour_, 0x00FF00u);
}

} // namespace
} // namespace viewerdlg
