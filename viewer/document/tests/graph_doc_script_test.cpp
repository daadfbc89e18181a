// Traces and plot areas made by the interpreter's newplot, let and plot,
// and the document operations behind them.
#include "viewer/document/tests/script_document.h"

#include <gtest/gtest.h>

namespace graphdoc::testing {
namespace {

using Names = std::vector<std::string>;

// A document whose first let made the pending plot Plot1 (scale "t")
// holding t = 0..4 and v = 2 t.
class PlottedVectors : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // the pending plot.
    void SetUp() override { ASSERT_EQ(s.run("let t = vector(5)\r\nlet v = t * 2"), 0); }
    CTrovaDoc& doc() { return s.doc(); }
    // trace_names gives one string per trace in the form plot:x,y/wave number, so "Plot1:t,v/1" is
    // v against t in Plot1 as wave 1.
    Names shown() { return ScriptDocuments::trace_names(doc().Plots()); }
    Names pending() { return ScriptDocuments::trace_names(doc().PendingPlots()); }
    ScriptDocuments s;
};

// The plot moves from the pending list to the shown list; no second one is made. Its trace is then
// reachable under the alias w1, and the plot becomes the current one.
TEST_F(PlottedVectors, LetMakesAPendingPlotThatTheFirstPlotShows)
{
    ASSERT_EQ(doc().PendingPlots().size(), 1u);
    EXPECT_TRUE(doc().Plots().empty());
    s.run("plot v");
    EXPECT_TRUE(doc().PendingPlots().empty());
    EXPECT_EQ(shown(), (Names{"Plot1:t,v/1"}));
    EXPECT_EQ(s.alias("w1"), "plot1.v");
    EXPECT_EQ(doc().CurrentPlot(), doc().Plots().front());
}

TEST_F(PlottedVectors, TracesOverTheFirstResultNameTheirXAsItWasAssigned)
{
    for (const char* line : {"plot v t", "plot v"}) {
        // A new document for each line makes that line the first plot command its document sees.
        // The x name must be "t" whether the command gives the scale or leaves it to the plot's
        // default.
        ScriptDocuments fresh;
        ASSERT_EQ(fresh.run("let t = vector(101)\r\nlet v = t * 2"), 0);
        fresh.run(line);
        ASSERT_EQ(fresh.doc().Plots().size(), 1u) << line;
        const graph::CGraphTrace* trace = fresh.doc().Plots().front()->GetCurrentTrace();
        ASSERT_NE(trace, nullptr) << line;
        EXPECT_EQ(trace->GetVectorName(0), "t") << line;
        EXPECT_EQ(trace->GetVectorName(1), "v") << line;
    }
}

TEST_F(PlottedVectors, ASecondPlotAddsATraceWithTheNextWaveNumber)
{
    s.run("plot v\r\nlet u = t * 3\r\nplot u");
    // The newest trace is listed first, so u with wave number 2 stands before v with 1. It is also
    // the plot's current trace, as the last check shows.
    EXPECT_EQ(shown(), (Names{"Plot1:t,u/2", "Plot1:t,v/1"}));
    EXPECT_EQ(s.alias("w2"), "plot1.u");
    EXPECT_EQ(doc().CurrentPlot()->GetCurrentTrace()->GetVectorName(1), "u");
}

TEST_F(PlottedVectors, PlottingTheSameVectorAgainAddsNothing)
{
    s.run("plot v\r\nplot v");
    EXPECT_EQ(shown(), (Names{"Plot1:t,v/1"}));
}

TEST_F(PlottedVectors, AComplexVectorIsRefused)
{
    // j(t) makes a complex vector. The refusal comes before anything is shown, so the plot from
    // SetUp does not reach the shown list.
    s.run("let c = j(t)\r\nplot c");
    EXPECT_NE(doc().Bridge()->PendingOutput().find("Error: Unable to plot a complex vector.\n"), std::string::npos);
    EXPECT_TRUE(doc().Plots().empty());
}

TEST_F(PlottedVectors, ThePlottedTraceRecordsTheXRangeAndMarksTheScale)
{
    s.run("plot v");
    // Selects this document's interpreter context for the script calls that follow in this scope.
    // Tests that call script functions directly need it, whereas s.run is used without it.
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptPlot* plot = doc().Plots().front()->GetScriptPlot();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->x_low, 0.0);
    EXPECT_EQ(plot->x_high, 4.0);
    // On a scale vector graph_link is the plain mark 1, while on a plotted vector it holds the
    // address of its trace, as the last check of this test shows. Code that turns a link into a
    // trace pointer must not do so with the mark.
    EXPECT_EQ(plot->default_scale->graph_link, 1u);
    script::ScriptVector* v = script::vec_find_in_plot(plot, "v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reinterpret_cast<graph::CGraphTrace*>(v->graph_link), doc().Plots().front()->GetCurrentTrace());
}

TEST_F(PlottedVectors, ChangingAShownVectorUpdatesItsTrace)
{
    s.run("plot v\r\nlet v = t * 5");
    const graph::CGraphTrace* trace = doc().Plots().front()->GetCurrentTrace();
    ASSERT_NE(trace, nullptr);
    // At index 4 t is 4, so the point moves from 4 * 2 = 8 to 4 * 5 = 20 without another plot
    // command.
    EXPECT_EQ(trace->GetValue(1, 4, false), 20.0);
}

TEST_F(PlottedVectors, DestroyvecTakesTheTraceAwayAndFreesItsAlias)
{
    s.run("plot v\r\ndestroyvec v");
    EXPECT_TRUE(shown().empty());
    // The alias has to go along with the trace, or w1 would still name a vector that no longer
    // exists.
    EXPECT_EQ(s.alias("w1"), "");
}

TEST_F(PlottedVectors, DestroyedTracesAndPlotsComeBackWithUndo)
{
    // Each command below starts its own undo group, as a command of the
    // Command window does; the records of one script run form one group.
    s.run("plot v\r\nlet u = t * 3\r\nplot u");
    doc().ClearUndoCount();
    s.run("destroyvec u");
    EXPECT_EQ(shown(), (Names{"Plot1:t,v/1"}));
    doc().OnEditUndo();
    EXPECT_EQ(shown(), (Names{"Plot1:t,u/2", "Plot1:t,v/1"}));
    EXPECT_EQ(s.alias("w2"), "plot1.u");

    doc().ClearUndoCount();
    s.run("destroy plot1");
    EXPECT_TRUE(doc().Plots().empty());
    // The result of this run is not checked, because the command is expected to fail; the message
    // in the output is what counts.
    s.run("print plot1.v[2]");
    EXPECT_NE(doc().Bridge()->PendingOutput().find("no such vector"), std::string::npos)
        << "the interpreter plot left with its plot area";
    doc().OnEditUndo();
    EXPECT_EQ(shown(), (Names{"Plot1:t,u/2", "Plot1:t,v/1"}));
    EXPECT_EQ(s.run("print plot1.v[2]"), 0);
    // v is t * 2, so v[2] is 4. Finding the value shows that undo brought back the interpreter's
    // vector as well as the drawn trace.
    EXPECT_NE(doc().Bridge()->PendingOutput().find("= 4"), std::string::npos) << doc().Bridge()->PendingOutput();
}

// The target document is found by its title without regard to case ("graph2" for "Graph2"). The
// plot named in the command does not exist there yet, so it is created, with its first letter in
// upper case.
TEST_F(PlottedVectors, CopytodocCopiesTheTraceIntoTheNamedDocumentAndPlot)
{
    CTrovaDoc& other = s.add();
    ASSERT_EQ(other.Title(), "Graph2");
    s.run("plot v\r\ncopytodoc v graph2 results");
    EXPECT_EQ(doc().Bridge()->PendingOutput().find("Unable to copy"), std::string::npos)
        << doc().Bridge()->PendingOutput();
    EXPECT_EQ(ScriptDocuments::trace_names(other.Plots()), (Names{"Results:t,v/1"}));
    EXPECT_EQ(shown(), (Names{"Plot1:t,v/1"})) << "the original stays";
}

TEST_F(PlottedVectors, PlotNamesWithBlanksComeQuoted)
{
    s.run("plot v\r\nnewplot \"Transient analysis\"\r\nlet w = t * 7\r\nplot w");
    ASSERT_EQ(doc().Plots().size(), 2u);
    EXPECT_EQ(doc().Plots().back()->GetName(), "Transient analysis");
    // The name is given in lower case on purpose: plot names are matched without regard to case.
    // Selecting the plot makes w readable without a plot prefix.
    EXPECT_EQ(s.run("setplot \"transient analysis\"\r\nprint w[1]"), 0);
    // Searching for "rror" catches both "Error" and "error".
    EXPECT_EQ(doc().Bridge()->PendingOutput().find("rror"), std::string::npos) << doc().Bridge()->PendingOutput();
    EXPECT_EQ(doc().CurrentPlot(), doc().Plots().back());
}

TEST_F(PlottedVectors, NewplotNamesTheNextPlot)
{
    s.run("plot v\r\nnewplot results");
    // newplot by itself creates no plot area; it leaves the name with the program. The next plot
    // command uses it up, which is why it is empty at the end, and the shown name becomes
    // "Results".
    EXPECT_EQ(s.program.pending_plot_name, "results");
    s.run("let w = t * 7\r\nplot w");
    ASSERT_EQ(doc().Plots().size(), 2u);
    EXPECT_EQ(doc().Plots().back()->GetName(), "Results");
    EXPECT_EQ(doc().CurrentPlot(), doc().Plots().back());
    EXPECT_TRUE(s.program.pending_plot_name.empty());
}

TEST_F(PlottedVectors, ATraceInASecondPlotFollowsTheFirstPlotsXAxis)
{
    s.run("plot v\r\nsetxlimits 1 3\r\nnewplot results\r\nlet w = t * 7\r\nplot w");
    ASSERT_EQ(doc().Plots().size(), 2u);
    const graph::CGraphTrace* w = doc().Plots().back()->GetCurrentTrace();
    ASSERT_NE(w, nullptr);
    // The data of w run over t = 0..4, so limits of 1 and 3 can only come from the first plot's
    // axis.
    EXPECT_EQ(w->AxisMinimum(0), 1.0);
    EXPECT_EQ(w->AxisMaximum(0), 3.0);
    EXPECT_TRUE(doc().IsXAxisLinked());
}

TEST_F(PlottedVectors, NameplotRenamesTheShownPlot)
{
    s.run("plot v\r\nnameplot summary");
    EXPECT_EQ(doc().Plots().front()->GetName(), "Summary");
    // The alias is rebuilt from the new plot name in lower case, so w1 changes from "plot1.v" to
    // "summary.v".
    EXPECT_EQ(s.alias("w1"), "summary.v");
}

TEST_F(PlottedVectors, RenamingFromAScriptIsUndone)
{
    s.run("plot v");
    graph::CGraphPlot* plot = doc().Plots().front();
    // Starts a new undo group, so that the undo below takes back the rename and not the plot
    // command before it.
    doc().ClearUndoCount();
    doc().RenamePlotFromScript(plot, "results");
    EXPECT_EQ(plot->GetName(), "Results");
    doc().OnEditUndo();
    EXPECT_EQ(plot->GetName(), "Plot1");
    doc().OnEditRedo();
    EXPECT_EQ(plot->GetName(), "Results");
}

TEST_F(PlottedVectors, RenamingToTheSameNameInOtherCaseChangesNothing)
{
    s.run("plot v");
    graph::CGraphPlot* plot = doc().Plots().front();
    // Clears what the plot command may have set, so the flag checked at the end speaks for the
    // rename alone. "PLOT1" counts as the same name as "Plot1", and the call returns without
    // touching the document.
    doc().SetModifiedFlag(false);
    doc().RenamePlotFromScript(plot, "PLOT1");
    EXPECT_EQ(plot->GetName(), "Plot1");
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(PlottedVectors, TheEntryMakesNothingForNullAndForSingleValues)
{
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptPlot* plot = script::plot_cur();
    script::ScriptVector* v = script::vec_find_in_plot(plot, "v");
    ASSERT_NE(v, nullptr);
    graph::CGraphPlot* graph_plot = nullptr;
    script::GraphLink link = 0;
    // The name "null" yields no vector at all, even though a valid v is passed in.
    EXPECT_EQ(doc().TraceForVector(graph_plot, link, "", "null", plot, plot->default_scale, v, false, false), nullptr);

    script::ScriptVector* one = script::constant_vector(3.0);
    // A single value is handed back as it came, without a trace: link stays 0 and no plot is
    // assigned to graph_plot.
    EXPECT_EQ(doc().AddTraceFromVector(graph_plot, link, "", "one", plot, plot->default_scale, one), one);
    EXPECT_EQ(link, 0u);
    EXPECT_EQ(graph_plot, nullptr);
}

// By the time u is created the first plot is already shown and no pending plot is left, so the
// entry has to make one. It reports that plot and the trace link through its first two arguments.
TEST_F(PlottedVectors, TheEntryBuildsATraceInANewPendingPlotWhenThereIsNone)
{
    s.run("plot v\r\nlet u = t * 3");
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptPlot* plot = script::plot_cur();
    script::ScriptVector* u = script::vec_find_in_plot(plot, "u");
    ASSERT_NE(u, nullptr);
    graph::CGraphPlot* graph_plot = nullptr;
    script::GraphLink link = 0;
    EXPECT_EQ(doc().TraceForVector(graph_plot, link, "", "plot1.u", plot, plot->default_scale, u, false, false), u);
    ASSERT_NE(graph_plot, nullptr);
    EXPECT_EQ(doc().PendingPlots().front(), graph_plot);
    // u gets wave number 2 because the shown trace of v already holds 1; the numbers run on across
    // shown and pending plots.
    EXPECT_EQ(ScriptDocuments::trace_names(doc().PendingPlots()), (Names{"Plot1:t,u/2"}));
    EXPECT_EQ(link, u->graph_link);
    // Asked again, the entry finds the trace that shows it.
    EXPECT_EQ(doc().TraceForVector(graph_plot, link, "", "u", plot, plot->default_scale, u, false, false), u);
    EXPECT_EQ(graph_plot->Traces().size(), 1u);
}

// While an update adds traces, a shown vector read by name is the one of
// the running update's trace ("v#2" in run 2).
TEST(RunTraces, AShownVectorIsReadFromTheTraceOfTheRunningUpdate)
{
    // Each row sets the update state and gives the value z must have at index 4. v holds t * 2,
    // which is 8 there, and v#2 holds t * 3, which is 12. A read of v turns to v#2 only while an
    // update is running and its run number has a trace; in the other rows it falls back to v.
    struct Case {
        const char* what;
        bool updating;
        int run;
        double expected_at_4;
    } cases[] = {
        {"no update", false, 2, 8.0},
        {"update of run 2", true, 2, 12.0},
        {"update before any run", true, 0, 8.0},
        {"update of a run without a trace", true, 3, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptDocuments s;
        ASSERT_EQ(s.run("let t = vector(5)\r\nlet v = t * 2\r\nplot v\r\nlet v#2 = t * 3\r\nplot v#2"), 0);
        ASSERT_EQ(ScriptDocuments::trace_names(s.doc().Plots()).size(), 2u);
        // The two fields are set by hand to put program and document in the state of a running
        // update, without starting one.
        s.program.updating = c.updating;
        s.doc().update_run_number_ = c.run;
        s.run("let z = v");
        // Ends the pretended update before the result is looked up, so the checks run in the
        // normal state.
        s.program.updating = false;
        script::ActiveScriptContext own(s.doc().Bridge()->Context());
        const script::ScriptVector* z = script::vec_find_in_plot(s.doc().Plots().front()->GetScriptPlot(), "z");
        ASSERT_NE(z, nullptr) << s.doc().Bridge()->PendingOutput();
        ASSERT_EQ(z->length, 5);
        EXPECT_EQ(z->realpart(4), c.expected_at_4);
    }
}

// A run copy is the scale's name followed by # and a number, compared without regard to case. The
// scale may contain a # itself: "time#2#3" is a copy of "time#2". Names that merely share a
// beginning, such as "timer#2", do not count, and neither does a name tested against an empty
// scale.
TEST(RunTraces, RunCopiesOfAScaleAreKnownByTheirNames)
{
    struct Case {
        const char* name;
        const char* scale;
        bool run_copy;
    } cases[] = {
        {"time#2", "time", true},     {"TIME#12", "time", true},  {"time", "time", false},
        {"time2", "time", false},     {"timer#2", "time", false}, {"tim#2", "time", false},
        {"time#2#3", "time#2", true}, {"#2x", "#2", false},       {"v#1", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTrovaDoc::IsRunCopyName(c.name, c.scale), c.run_copy) << c.name << " / " << c.scale;
}

// y against the scale "time", time#2 against time, w against time#2.
TEST(RunTraces, ATraceAgainstARunCopyOfTheScaleIsCopiedOntoTheScaleName)
{
    // Builds three traces in one plot: y against time, time#2 against time, and w against time#2.
    // The last is the one to be copied, and the second gives the x values to compare with.
    ScriptDocuments s;
    ASSERT_EQ(s.run("setplot new\r\ncompose time values 0 1 2 3\r\nlet y = time * 2\r\nplot y\r\n"
                    "compose time#2 values 10 11 12 13\r\nplot time#2\r\nlet w = time * 3\r\nplot w time#2"),
              0);
    script::ActiveScriptContext own(s.doc().Bridge()->Context());
    graph::CGraphPlot* plot = s.doc().Plots().front();
    graph::CGraphTrace* against_run = plot->FindTrace("time#2", "w", false);
    graph::CGraphTrace* y = plot->FindTrace("time", "y", false);
    ASSERT_TRUE(against_run && y) << ::testing::PrintToString(ScriptDocuments::trace_names(s.doc().Plots()));
    const std::size_t before = plot->Traces().size();

    // Both refusals must leave the plot as it was: y is not named as a run copy of the scale, and
    // a null vector gives nothing to go by. The trace count below confirms it.
    EXPECT_FALSE(s.doc().AddRunCopyTrace(plot, *against_run, y->GetDvec(1))) << "y is no run copy";
    EXPECT_FALSE(s.doc().AddRunCopyTrace(plot, *against_run, nullptr));
    EXPECT_EQ(plot->Traces().size(), before);

    // Vector 0 of this trace is its x vector time#2, the run copy that is to be put under the name
    // "time".
    ASSERT_TRUE(s.doc().AddRunCopyTrace(plot, *against_run, against_run->GetDvec(0)));
    ASSERT_EQ(plot->Traces().size(), before + 1);
    const graph::CGraphTrace* run_x = plot->FindTrace("time", "time#2", false);
    const graph::CGraphTrace* copy = plot->GetCurrentTrace();
    ASSERT_TRUE(run_x && copy && copy != against_run);
    // The run's x values (as time#2 shows them) against w's values.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(copy->GetValue(0, i, false), run_x->GetValue(1, i, false)) << i;
        EXPECT_EQ(copy->GetValue(1, i, false), against_run->GetValue(1, i, false)) << i;
    }
    // The copy is a trace in its own right and gets a wave number of its own, the one after its
    // original's.
    EXPECT_EQ(copy->GetWaveNumber(), against_run->GetWaveNumber() + 1);
}

TEST_F(PlottedVectors, AnEmptyVectorReattachedToAnOrphanedTraceTakesItsData)
{
    s.run("plot v");
    script::ActiveScriptContext own(doc().Bridge()->Context());
    graph::CGraphPlot* plot = doc().Plots().front();
    graph::CGraphTrace* trace = plot->GetCurrentTrace();
    ASSERT_NE(trace, nullptr);
    script::ScriptVector* orphan = trace->GetDvec(1);
    // Marks the trace's vector as detached, which makes the trace an orphan that may be given a
    // new vector. The cast is needed because the | operator widens the 16-bit flags to int.
    orphan->flags = static_cast<std::uint16_t>(orphan->flags | script::VEC_DETACHED);
    // An empty vector of the same name, as a lookup makes it.
    script::ScriptVector* fresh = script::vec_alloc();
    fresh->name = "v";
    fresh->flags = script::VEC_REAL;
    fresh->plot = plot->GetScriptPlot();
    script::vec_new(fresh, nullptr);
    script::GraphLink link = 0;
    // Here data flow from the trace to the vector: fresh comes in empty and leaves with the five
    // points, the last being 4 * 2 = 8. If the empty vector won instead, the trace would lose its
    // points.
    EXPECT_EQ(doc().ReattachTraceToVector(plot, link, "t", "v", plot->GetScriptPlot(), nullptr, fresh, false), fresh);
    EXPECT_EQ(trace->GetDvec(1), fresh);
    ASSERT_EQ(fresh->length, 5);
    EXPECT_EQ(fresh->realpart(4), 8.0);
    EXPECT_EQ(trace->GetValue(1, 4, false), 8.0) << "the trace keeps its points";
}

TEST_F(PlottedVectors, ALinkToATraceOfAnotherPlotIsNotFollowed)
{
    s.run("plot v\r\nnewplot results\r\nlet w = t * 7\r\nplot w");
    ASSERT_EQ(doc().Plots().size(), 2u);
    script::ActiveScriptContext own(doc().Bridge()->Context());
    graph::CGraphPlot* first = doc().Plots().front();
    graph::CGraphTrace* other = doc().Plots().back()->GetCurrentTrace();
    script::ScriptVector* v = first->GetCurrentTrace()->GetDvec(1);
    script::ScriptVector* w = other->GetDvec(1);
    // A link is a trace address stored as an integer. This one belongs to the second plot, while
    // the call below names the first.
    script::GraphLink link = reinterpret_cast<script::GraphLink>(other);
    // The link has to be checked against the plot that was passed. Following it blindly would
    // attach v to the trace of w in the other plot.
    EXPECT_EQ(doc().ReattachTraceToVector(first, link, "t", "v", first->GetScriptPlot(), nullptr, v, true), v);
    EXPECT_EQ(other->GetDvec(1), w) << "the other plot's trace keeps its vector";
}

// A real vector of the values, registered in the plot as a lookup makes it.
script::ScriptVector* made_vector(const std::string& name, script::ScriptPlot* plot, const std::vector<double>& values)
{
    script::ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->flags = script::VEC_REAL;
    v->plot = plot;
    script::vec_set_real(v, script::RealData(values.begin(), values.end()));
    script::vec_new(v, nullptr);
    return v;
}

TEST(FuturePlots, PlotsMadeForScriptsTakeTheGridChosenForFutureGraphs)
{
    // The grid style differs from the default, as the assertion in the loop makes sure, so the
    // chosen and the default grid can be told apart.
    const GridChoice choice{graph::GridPreferences{0x112233, 0x445566, 0x778899, 3}, 0xABCDEF, true};
    for (const bool future_graphs : {true, false}) {
        ScriptDocuments s;
        const graph::GridPreferences before = s.program.Preferences().NewPlotGrid();
        // Guards the test itself: with equal styles the round without future graphs would pass
        // even if the choice were applied by mistake.
        ASSERT_NE(before.grid_style, choice.grid.grid_style);
        // With the first three targets off, the choice can reach a new plot only through the
        // setting for future graphs. It is applied before the script runs, since the plot takes
        // its grid when it is made.
        s.program.Preferences().ApplyGridChoice(GridTargets{false, false, false, future_graphs}, choice);
        ASSERT_EQ(s.run("let t = vector(5)\r\nlet v = t * 2"), 0);
        ASSERT_EQ(s.doc().PendingPlots().size(), 1u);
        const graph::CGraphPlot& plot = *s.doc().PendingPlots().front();
        const graph::GridPreferences& wanted = future_graphs ? choice.grid : before;
        EXPECT_EQ(plot.grid_style, wanted.grid_style) << future_graphs;
        EXPECT_EQ(plot.border_colour, wanted.border_colour) << future_graphs;
        EXPECT_EQ(plot.major_colour, wanted.major_colour) << future_graphs;
        EXPECT_EQ(plot.minor_colour, wanted.minor_colour) << future_graphs;
        // The background follows the same switch: it is painted when the choice applies and left
        // off otherwise.
        EXPECT_EQ(plot.paint_background, future_graphs);
        if (future_graphs) {
            EXPECT_EQ(plot.background_colour, choice.background);
        }
    }
}

// Two shown plots, Plot1 (v) and Results (w), both against a copy of t.
class LinkedPlots : public PlottedVectors {
protected:
    void SetUp() override
    {
        // The base class has to run first, because the script below uses the t and v it creates.
        PlottedVectors::SetUp();
        ASSERT_EQ(s.run("plot v\r\nnewplot results\r\nlet w = t * 7\r\nplot w"), 0);
        ASSERT_EQ(doc().Plots().size(), 2u);
        first = doc().Plots().front()->GetCurrentTrace();
        second = doc().Plots().back()->GetCurrentTrace();
        ASSERT_TRUE(first && second);
    }
    // Both pointers refer to traces held by the document's plots, so they are valid only as long
    // as those traces stay in place.
    graph::CGraphTrace* first = nullptr;
    graph::CGraphTrace* second = nullptr;
};

TEST_F(LinkedPlots, NewXDataGetNiceLimitsThatTheOtherPlotsTake)
{
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptPlot* owner = second->GetDvec(1)->plot;
    // The values run from 0.3 to 9.7, which the axis rounds outward to 0 and 10. The first plot's
    // own t ends at 4, so a maximum of 10 there can come only from the linked axis.
    script::ScriptVector* x = made_vector("t", owner, {0.3, 2.0, 4.0, 6.0, 9.7});
    ASSERT_TRUE(doc().UpdateTraceData(second, "t", "w", x, second->GetDvec(1)));
    EXPECT_EQ(second->AxisMinimum(0), 0.0);
    EXPECT_EQ(second->AxisMaximum(0), 10.0);
    EXPECT_EQ(first->AxisMinimum(0), 0.0) << "the first plot follows";
    EXPECT_EQ(first->AxisMaximum(0), 10.0) << "the first plot follows";
}

TEST_F(LinkedPlots, AScaleChangedByACommandIsFollowedByTheOtherPlots)
{
    // palter puts probability ordinates (about -1.3 .. 1.3) on w's scale.
    ASSERT_EQ(s.run("palter w"), 0);
    // t starts at 0, so a negative minimum proves that palter changed the scale. Without this
    // check the comparisons below could pass on two unchanged axes.
    ASSERT_LT(second->AxisMinimum(0), 0.0);
    EXPECT_EQ(first->AxisMinimum(0), second->AxisMinimum(0));
    EXPECT_EQ(first->AxisMaximum(0), second->AxisMaximum(0));
}

TEST_F(PlottedVectors, PlottingAgainstTheSameValuesOfAReferenceScaleBeeps)
{
    struct Case {
        bool reference;
        double factor;
        bool beeps;
    };
    // The trace of v against t made here is the one that the first case must recognise as already
    // plotted.
    ASSERT_EQ(s.run("plot v"), 0);
    graph::CGraphPlot* plot = doc().Plots().front();
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptPlot* owner = plot->GetScriptPlot();
    script::ScriptVector* scale = owner->default_scale;
    // The beep needs both conditions: the scale carries the reference mark and the new x has the
    // same values. The second case drops the mark; the third stretches the values by 1.5, so 4
    // becomes 6. The beeping case stands first, so its trace count of 1 is not disturbed by the
    // others.
    for (const Case c : {Case{true, 1.0, true}, Case{false, 1.0, false}, Case{true, 1.5, false}}) {
        // The scale vector is shared by all rounds, so the mark is set or cleared explicitly each
        // time instead of being left over from the round before.
        scale->flags = static_cast<std::uint16_t>(c.reference ? scale->flags | script::VEC_REFERENCE
                                                              : scale->flags & ~script::VEC_REFERENCE);
        std::vector<double> values;
        for (int i = 0; i < scale->length; ++i)
            values.push_back(scale->realpart(i) * c.factor);
        // The new vector has the scale's name but is a separate object, so a match has to be found
        // by comparing values, not addresses.
        script::ScriptVector* x = made_vector(scale->name, owner, values);
        // The trace is looked up again in each round because the call below can change the
        // pointer; after a beep it is null.
        graph::CGraphTrace* trace = plot->FindTrace(scale->name, "v", false);
        ASSERT_NE(trace, nullptr);
        script::ScriptVector* y = trace->GetDvec(1);
        // The shell's counter keeps running, so the check uses the difference over this one call.
        const int beeps = s.shell.beeps;
        doc().PlotVectorAgainst(plot, trace, x->name, "v", owner, x, y);
        EXPECT_EQ(s.shell.beeps - beeps, c.beeps ? 1 : 0) << c.reference << " " << c.factor;
        if (c.beeps) {
            EXPECT_EQ(trace, nullptr);
            EXPECT_EQ(plot->Traces().size(), 1u) << "nothing added";
        }
    }
}

// The second argument of run picks the document. Each one defines a vector that the other lacks,
// and printing both names in both documents shows that neither sees the other's.
TEST(ScriptContexts, TwoDocumentsKeepTheirOwnVectors)
{
    ScriptDocuments s;
    s.add();
    s.run("let a = vector(5)", 0);
    s.run("print a", 1);
    EXPECT_NE(s.doc(1).Bridge()->PendingOutput().find("no such vector"), std::string::npos);
    s.run("let b = vector(3)", 1);
    s.run("print a", 0);
    EXPECT_EQ(s.doc(0).Bridge()->PendingOutput().find("no such vector"), std::string::npos);
    s.run("print b", 0);
    EXPECT_NE(s.doc(0).Bridge()->PendingOutput().find("no such vector"), std::string::npos);
    s.run("print b", 1);
    // This document reported a missing vector for "print a" earlier, so the check also relies on
    // the pending output no longer holding text from that run.
    EXPECT_EQ(s.doc(1).Bridge()->PendingOutput().find("no such vector"), std::string::npos);
}

TEST(ScriptContexts, TracesGoToTheDocumentThatRanTheScript)
{
    ScriptDocuments s;
    s.add();
    s.program.SetActiveDocument(&s.doc(1));
    // The script goes straight to the first document's bridge while the second is the active one.
    // The traces must follow the bridge's owner, so the active document ends up with neither shown
    // nor pending plots.
    s.doc(0).Bridge()->Execute("let t = vector(5)\r\nlet v = t * 2\r\nplot v");
    EXPECT_EQ(s.doc(0).Plots().size(), 1u);
    EXPECT_TRUE(s.doc(1).Plots().empty());
    EXPECT_TRUE(s.doc(1).PendingPlots().empty());
}

} // namespace
} // namespace graphdoc::testing
