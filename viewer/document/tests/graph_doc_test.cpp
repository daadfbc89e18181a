// The graph document's own rules: display toggles, the current plot, the
// background, document numbering, unique plot names, wave numbers, label
// anchoring and binding a document's traces to its interpreter.
#include "viewer/document/tests/document_fixture.h"

#include <gtest/gtest.h>

namespace graphdoc {
namespace {

using doc_test::ProgramTest;
using platform::Point32;

// Turning the legend on sets the tags to 1, and the locked toggle must leave them there, since a
// working toggle would give 0. Turning the legend off clears the tags as well and frees their
// toggle.
TEST_F(ProgramTest, IdLegendToggleForcesTagsAndLocksTheTagToggle)
{
    auto doc = new_document();
    doc->OnShowIdTagsAndLegend();
    EXPECT_EQ(doc->show_tags_and_legend_, 1);
    EXPECT_EQ(doc->show_id_tags_, 1);
    doc->OnShowTraceIdTags(); // locked while the legend is on
    EXPECT_EQ(doc->show_id_tags_, 1);
    doc->OnShowIdTagsAndLegend();
    EXPECT_EQ(doc->show_id_tags_, 0);
    doc->OnShowTraceIdTags();
    EXPECT_EQ(doc->show_id_tags_, 1);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ProgramTest, SettingTheSamePlotAgainNotifiesNobody)
{
    auto doc = new_document();
    EXPECT_TRUE(doc->IsEmpty());
    graph::CGraphPlot* plot = add_plot(*doc);
    EXPECT_FALSE(doc->IsEmpty());
    // The return value tells whether the current plot changed: true for the first call, false for
    // the repeat, which must also leave the shell's count of changes alone.
    EXPECT_TRUE(doc->SetCurrentPlot(plot));
    const int told = shell.plot_changes;
    EXPECT_FALSE(doc->SetCurrentPlot(plot));
    EXPECT_EQ(shell.plot_changes, told);
}

// When neither the document nor the preference supplies a colour, the call returns false and
// leaves the argument untouched, so a caller can preset a default. The preference is still on when
// the document's own colour is set, which shows that the document wins.
TEST_F(ProgramTest, BackgroundColourComesFromTheDocumentThenThePreference)
{
    auto doc = new_document();
    std::uint32_t colour = 0x123456;
    program->Preferences().Edit().paint_bkgnd = 0;
    EXPECT_FALSE(doc->GetBackgroundColor(colour));
    EXPECT_EQ(colour, 0x123456u);
    program->Preferences().Edit().paint_bkgnd = 1;
    program->Preferences().Edit().bkgnd_color = 0xABCDEF;
    EXPECT_TRUE(doc->GetBackgroundColor(colour));
    EXPECT_EQ(colour, 0xABCDEFu);
    doc->own_background_ = 1;
    doc->background_colour_ = 0x010203;
    EXPECT_TRUE(doc->GetBackgroundColor(colour));
    EXPECT_EQ(colour, 0x010203u);
}

TEST_F(ProgramTest, NumberingStartsAgainWhenTheLastDocumentCloses)
{
    auto first = new_document();
    auto second = new_document();
    EXPECT_EQ(first->DocumentNumber(), 1);
    EXPECT_EQ(second->DocumentNumber(), 2);
    EXPECT_EQ(second->Title(), "Graph2");
    second.reset();
    // The number 2 is not reused while the first document is open, so this one gets 3. It is a
    // temporary that closes at the end of the statement; resetting the first then leaves no
    // document open and the count restarts at 1.
    EXPECT_EQ(new_document()->DocumentNumber(), 3);
    first.reset();
    EXPECT_EQ(new_document()->DocumentNumber(), 1);
}

TEST_F(ProgramTest, TheTitleNamesTheFileWhicheverFormItsPathHas)
{
    auto doc = new_document();
    for (const char* path : {"/home/ann/rc.grf", "C:\\home\\ann\\rc.grf", "rc.grf"}) {
        doc->SetPath(path);
        EXPECT_EQ(doc->Title(), "rc.grf") << path;
    }
}

// The flag chooses whether the pending name survives the call. With false it is used up, and an
// automatic name is made if none is pending; with true it stays, and an empty result means that
// none was pending.
TEST_F(ProgramTest, UniquePlotNames)
{
    auto doc = new_document();
    add_plot(*doc, "Plot1");
    add_plot(*doc, "Plot2");
    EXPECT_EQ(doc->GetUniquePlotName(false), "Plot3");
    program->pending_plot_name = "Plot1";
    EXPECT_EQ(doc->GetUniquePlotName(false), "Plot1#a");
    EXPECT_EQ(program->pending_plot_name, "") << "the name is consumed";
    EXPECT_EQ(doc->GetUniquePlotName(true), "") << "keep without a pending name";

    add_plot(*doc, "Bode");
    add_plot(*doc, "Bode#a");
    const std::string bode = "Bode";
    doc->SetPendingPlotName(&bode);
    // Bode and Bode#a are both taken, so a further suffix is added to the taken name, giving
    // Bode#a#a and not Bode#b.
    EXPECT_EQ(program->pending_plot_name, "Bode#a#a");
    program->pending_plot_name = "Bode";
    EXPECT_EQ(doc->GetUniquePlotName(true), "Bode#a#b");
    EXPECT_EQ(program->pending_plot_name, "Bode") << "kept";
    program->pending_plot_name.clear();
    // A null name asks for an automatic one. Only Plot1 and Plot2 have that form here, so the Bode
    // plots do not affect the number and the result is Plot3.
    doc->SetPendingPlotName(nullptr);
    EXPECT_EQ(program->pending_plot_name, "Plot3");
}

// 127 is the largest signed 8-bit value; a plot number kept in that width would wrap before
// Plot130.
TEST_F(ProgramTest, AutomaticPlotNamesGoPast127)
{
    auto doc = new_document();
    for (int i = 1; i <= 130; ++i)
        add_plot(*doc);
    EXPECT_EQ(doc->Plots().back()->GetName(), "Plot130");
    EXPECT_EQ(doc->GetUniquePlotName(false), "Plot131");
}

TEST_F(ProgramTest, WaveNumbersAreTheLowestFreeAndNeverZero)
{
    auto doc = new_document();
    EXPECT_EQ(doc->NextWaveNumber(), 1);
    EXPECT_EQ(doc->NextWaveNumber(), 2);
    EXPECT_EQ(doc->NextWaveNumber(), 3);
    // Clearing an entry frees its number. With 1 and 3 still in use the next call returns 2, not
    // 4, and the loop below can then go on from 4.
    doc->wave_number_uses_[2] = 0;
    EXPECT_EQ(doc->NextWaveNumber(), 2);
    for (int i = 4; i <= 12; ++i)
        EXPECT_EQ(doc->NextWaveNumber(), i) << "the use array grows past its first ten entries";
    EXPECT_EQ(doc->wave_number_uses_[0], 0);
}

// A run number is the digits after '#', and 0 stands for none. That covers a name without '#', one
// with nothing before it, such as "#5", and one with a letter after it, such as "x#a".
TEST_F(ProgramTest, RunNumberOfTraceNames)
{
    struct Case {
        const char* name;
        int run;
    } const cases[] = {{"out#3", 3}, {"out#12", 12}, {"v(out)", 0}, {"#5", 0}, {"x#a", 0}, {"v#99", 99}};
    for (const Case& c : cases)
        EXPECT_EQ(CTrovaDoc::RunNumberOfName(c.name), c.run) << c.name;
}

// Two plots stacked on a page from y 0 to 400: the upper one from 50 to 150,
// the lower one from 200 to 350; both from x 100 to 300.
class AnchoringTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because new_document depends on it. The plot arguments are
        // left, bottom, width and height with y growing downwards: bottom 150 and height 100 put
        // the upper plot's top edge at 50.
        ProgramTest::SetUp();
        doc = new_document();
        doc->page_rect_ = {0, 0, 400, 400};
        upper = add_plot(*doc, "Upper", 100, 150, 200, 100);
        lower = add_plot(*doc, "Lower", 100, 350, 200, 150);
    }
    void TearDown() override
    {
        // The document is released before the base fixture is torn down; as a member it would
        // otherwise outlive that step.
        doc.reset();
        ProgramTest::TearDown();
    }
    std::unique_ptr<CTrovaDoc> doc;
    graph::CGraphPlot* upper = nullptr;
    graph::CGraphPlot* lower = nullptr;
};

// Band 2 is the plot itself, band 1 the space below it down to the next plot or the page end, and
// band 3 the space above the topmost plot. Offsets are ten-thousandths of the band's size, x from
// the left edge and y from the bottom edge, negative upwards. For {200, 20} band 3 runs from 0 to
// 50: x is (200 - 100) / 200, or 5000, and y is (20 - 50) / 50, or -6000.
TEST_F(AnchoringTest, PointsAnchorToTheBandTheyLieIn)
{
    struct Case {
        Point32 point;
        const char* plot;
        int band, x, y;
    } const cases[] = {
        {{200, 175}, "Upper", 1, 5000, -5000},  // the gap below the upper plot
        {{200, 20}, "Upper", 3, 5000, -6000},   // above the topmost plot
        {{300, 375}, "Lower", 1, 10000, -5000}, // below the lowest plot
        {{100, 350}, "Lower", 2, 0, 0},         // the lower plot's corner
        {{150, 100}, "Upper", 2, 2500, -5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        const LabelAnchor a = doc->FindPlotAreaAt(c.point);
        ASSERT_NE(a.plot, nullptr);
        EXPECT_EQ(a.plot->GetName(), c.plot);
        EXPECT_EQ(a.band, c.band);
        EXPECT_EQ(a.x, c.x);
        EXPECT_EQ(a.y, c.y);
        // GetLabelFrame must undo the anchoring exactly: -6000 of a height of 50 is -30, and from
        // the band's bottom at 50 that gives y 20 again.
        const Point32 back = doc->GetLabelFrame(a);
        EXPECT_EQ(back.x, c.point.x);
        EXPECT_EQ(back.y, c.point.y);
    }
}

TEST_F(AnchoringTest, EmptyBandsAnchorWithoutDividing)
{
    lower->bottom = 400; // touches the page bottom: band 1 has no height
    lower->height = 0;   // and the plot itself none either
    const LabelAnchor below = doc->FindPlotAreaAt({200, 400});
    EXPECT_EQ(below.y, 0);
    doc->page_rect_ = {0, 0, 0, 0};
    // A document without plots has nothing to anchor to, so callers must be ready for a null plot,
    // with the band and both offsets at 0.
    auto empty = new_document();
    const LabelAnchor page = empty->FindPlotAreaAt({10, 10});
    EXPECT_EQ(page.plot, nullptr);
    EXPECT_EQ(page.band, 0);
    EXPECT_EQ(page.x, 0);
    EXPECT_EQ(page.y, 0);
}

TEST_F(AnchoringTest, PlotLookupsAndHitTests)
{
    EXPECT_EQ(doc->FindPlotAtPoint({100, 50}), upper) << "borders count";
    // The hit test is stricter than anchoring: this point in the gap hits no plot, although
    // FindPlotAreaAt assigns it to the upper one.
    EXPECT_EQ(doc->FindPlotAtPoint({200, 175}), nullptr);
    EXPECT_EQ(doc->GetPlotByName("LOWER", false), lower);
    // The lookup ignores case and also makes the plot it finds current, which the next check
    // relies on.
    EXPECT_TRUE(doc->FindPlotByName("upper"));
    EXPECT_EQ(doc->CurrentPlot(), upper);
    EXPECT_FALSE(doc->FindPlotByName("missing"));
}

TEST_F(ProgramTest, AttachingBindsTracesAliasesAndRunNumber)
{
    auto doc = new_document();
    graph::CGraphPlot* plot = nullptr;
    {
        // The traces' vectors are created while this document's interpreter context is active; the
        // block ends that scope before the engine is attached.
        script::ActiveScriptContext own(doc->Bridge()->Context());
        plot = add_plot(*doc, "Bode");
        auto* first = make_trace("time", {0, 1, 2, 3}, "out#3", {0, 2, 4, 6}, 1);
        auto* second = make_trace("time", {0, 1, 2, 3}, "out#12", {1, 1, 1, 1}, 2);
        plot->AppendTrace(first);
        plot->AppendTrace(second);
        plot->SetCurrentTrace(first);
    }
    ASSERT_TRUE(doc->AttachScriptEngine());
    ASSERT_NE(plot->GetScriptPlot(), nullptr);
    EXPECT_EQ(plot->GetScriptPlot()->name, "bode");
    // The run number is taken from the trace names: out#3 and out#12 leave 12.
    EXPECT_EQ(doc->update_run_number_, 12);
    EXPECT_EQ(doc->CurrentPlot(), plot);

    // The alias w1 comes from wave number 1, the first trace, whose value at index 3 is 6. The
    // second print uses the interpreter's lower-case plot name and reads 1 from out#12.
    const auto printed = doc->RunScript("print w1[3]\r\nprint bode.out#12[3]");
    ASSERT_TRUE(printed.has_value());
    EXPECT_NE(printed->find("w1[3] = 6"), std::string::npos) << *printed;
    EXPECT_NE(printed->find("= 1"), std::string::npos) << *printed;
}

TEST_F(ProgramTest, DocumentsKeepTheirOwnInterpreterWorlds)
{
    auto first = new_document();
    auto second = new_document();
    first->RunScript("let only_here = 42");
    const auto missing = second->RunScript("print only_here");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->find("42"), std::string::npos) << *missing;
    // Printing from the first document again proves that the variable exists, so its absence from
    // the second is due to separate interpreters and not to a failed let.
    const auto found = first->RunScript("print only_here");
    ASSERT_TRUE(found.has_value());
    EXPECT_NE(found->find("42"), std::string::npos) << *found;
}

} // namespace
} // namespace graphdoc
