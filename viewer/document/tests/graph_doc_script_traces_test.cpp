// Traces that script commands make in less common states: a vector met
// while a plot name is pending, a pending plot first shown by plotting one
// shown vector against another, and the print command's second try that
// reads a vector afresh from the data source.
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <map>

namespace graphdoc::testing {
namespace {

using Names = std::vector<std::string>;

// A document whose first let made the pending plot Plot1 (scale "t")
// holding t = 0..4, v = 2 t and u = 3 t, with v plotted.
class ScriptTraces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(s.run("let t = vector(5)\r\nlet v = t * 2\r\nplot v\r\nlet u = t * 3"), 0); }
    CTrovaDoc& doc() { return s.doc(); }
    Names shown() { return ScriptDocuments::trace_names(doc().Plots()); }
    ScriptDocuments s;
};

TEST_F(ScriptTraces, AVectorMetWhileAPlotNameIsPendingWaitsInAPlotOfThatName)
{
    graph::CGraphPlot* first = doc().Plots().front();
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptPlot* owner = first->GetScriptPlot();
    script::ScriptVector* scale = owner->default_scale;
    script::ScriptVector* u = script::vec_find_in_plot(owner, "u");
    ASSERT_NE(u, nullptr);
    ASSERT_NE(scale, nullptr);
    s.program.pending_plot_name = "results";

    graph::CGraphPlot* plot = first;
    script::GraphLink link = 0;
    ASSERT_EQ(doc().AddTraceFromVector(plot, link, scale->name, "plot1.u", owner, scale, u), u);

    ASSERT_NE(plot, first);
    EXPECT_EQ(plot->GetName(), "results");
    EXPECT_EQ(doc().PendingPlots().front(), plot);
    EXPECT_TRUE(s.program.pending_plot_name.empty());
    EXPECT_TRUE(plot->Traces().empty()) << "the trace waits until a plot command shows it";
    ASSERT_EQ(plot->Removed().size(), 1u);
    const graph::CGraphTrace* parked = plot->Removed().front();
    EXPECT_EQ(link, reinterpret_cast<script::GraphLink>(parked));
    EXPECT_EQ(u->graph_link, link);
    EXPECT_EQ(parked->GetDvec(1), u);
    ASSERT_NE(plot->GetScriptPlot(), nullptr);
    EXPECT_NE(plot->GetScriptPlot(), owner);
    EXPECT_EQ(u->plot, plot->GetScriptPlot()) << "the vector moves into the plot's interpreter plot";
    // The trace's x is a copy: the first plot's scale stays where it was.
    EXPECT_NE(parked->GetDvec(0), scale);
    EXPECT_EQ(parked->GetValue(0, 4, false), 4.0);
    EXPECT_EQ(scale->plot, owner);
    EXPECT_TRUE(scale->flags & script::VEC_PERMANENT);
    EXPECT_EQ(shown(), (Names{"Plot1:t,v/1"})) << "the shown plot is unchanged";
}

TEST_F(ScriptTraces, WithoutAPendingNameTheVectorJoinsThePlotAsANewTrace)
{
    graph::CGraphPlot* first = doc().Plots().front();
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptPlot* owner = first->GetScriptPlot();
    script::ScriptVector* u = script::vec_find_in_plot(owner, "u");
    ASSERT_NE(u, nullptr);
    graph::CGraphPlot* plot = first;
    script::GraphLink link = 0;
    ASSERT_EQ(doc().AddTraceFromVector(plot, link, owner->default_scale->name, "u", owner, owner->default_scale, u), u);
    EXPECT_EQ(plot, first);
    EXPECT_EQ(first->Traces().size(), 2u);
    EXPECT_TRUE(first->Removed().empty());
}

// A plot made for an interpreter plot holds a trace of each permanent
// vector against the scale; plotting one of them against another shows
// the plot with a trace of the two shown vectors' values.
TEST_F(ScriptTraces, ANewlyShownPlotTakesATraceOfTwoShownVectors)
{
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptPlot* owner = doc().Plots().front()->GetScriptPlot();
    graph::CGraphPlot* pending = doc().MakePlotForScriptPlot("pairs", owner, true);
    ASSERT_NE(pending, nullptr);
    script::ScriptVector* u = script::vec_find_in_plot(owner, "u");
    script::ScriptVector* v = script::vec_find_in_plot(owner, "v");
    ASSERT_NE(u, nullptr);
    ASSERT_NE(v, nullptr);
    graph::CGraphTrace* shows_u = pending->FindTrace(owner->default_scale->name, "u", false);
    graph::CGraphTrace* shows_v = pending->FindTrace(owner->default_scale->name, "v", false);
    ASSERT_NE(shows_u, nullptr);
    ASSERT_NE(shows_v, nullptr);
    u->graph_link = reinterpret_cast<script::GraphLink>(shows_u);
    v->graph_link = reinterpret_cast<script::GraphLink>(shows_v);
    const std::size_t before = pending->Traces().size();

    graph::CGraphTrace* trace = shows_u;
    doc().PlotVectorAgainst(pending, trace, "v", "u", owner, v, u);

    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(doc().Plots().back(), pending) << "the plot is shown now";
    EXPECT_EQ(pending->Traces().size(), before + 1);
    EXPECT_EQ(pending->GetCurrentTrace(), trace);
    EXPECT_GT(trace->GetWaveNumber(), 0);
    for (int i : {0, 4})
        EXPECT_EQ(trace->GetValue(1, i, false), 1.5 * trace->GetValue(0, i, false)) << i;
    // The traces that show the two vectors keep them.
    EXPECT_EQ(u->graph_link, reinterpret_cast<script::GraphLink>(shows_u));
    EXPECT_EQ(v->graph_link, reinterpret_cast<script::GraphLink>(shows_v));
    EXPECT_EQ(shows_u->GetDvec(1), u);
    EXPECT_EQ(shows_v->GetDvec(1), v);
}

// A data source of y vectors over time 0..3, answered by name: the values
// the test puts into `source`.
class PrintRetry : public ::testing::Test {
protected:
    void serve(ScriptDocuments& d)
    {
        d.shell.source_reader = [this](const std::string&, const std::string& y) {
            ViewerShell::SourceVectorRead read;
            if (source.empty()) {
                read.reason = "no such vector";
                return read;
            }
            graph::ImportedPlot data;
            data.plot_name = "tran1";
            data.columns = {graph_test::column("time", {0, 1, 2, 3}), graph_test::column(y, source)};
            read.trace = new graph::CGraphTrace(data, 0);
            return read;
        };
    }
    static std::string& output(ScriptDocuments& d) { return d.doc().Bridge()->PendingOutput(); }

    std::vector<double> source = {0, 0.5, 0.75, 0.875};
};

// A source that cannot answer the first time (a run still writing its
// file) answers the print command's second try, which reads with the retry
// flag set; a print that succeeds at once reads nothing more.
TEST_F(PrintRetry, AnExpressionThatFailsIsTriedAgainFromTheSource)
{
    const struct {
        const char* what;
        int refusals;
        const char* printed;
        std::vector<bool> retry_flags;
    } cases[] = {
        {"a name read at the first try", 0, "w[2] = 750.000m", {false}},
        {"a name the source lacks at the first try", 1, "w[2] = 750.000m", {false, true}},
    };
    for (const auto& c : cases) {
        ScriptDocuments d;
        int refusals = c.refusals;
        std::vector<bool> retry_flags;
        d.shell.source_reader = [&](const std::string&, const std::string& y) {
            retry_flags.push_back(d.program.retry_from_source);
            ViewerShell::SourceVectorRead read;
            if (refusals-- > 0) {
                read.reason = "no such vector";
                return read;
            }
            graph::ImportedPlot data;
            data.plot_name = "tran1";
            data.columns = {graph_test::column("time", {0, 1, 2, 3}), graph_test::column(y, source)};
            read.trace = new graph::CGraphTrace(data, 0);
            return read;
        };
        d.run("print w[2]");
        EXPECT_NE(output(d).find(c.printed), std::string::npos) << c.what << ": " << output(d);
        EXPECT_EQ(retry_flags, c.retry_flags) << c.what;
        EXPECT_FALSE(d.program.retry_from_source) << c.what << ": the flag holds for the second try only";
    }
}

TEST_F(PrintRetry, ANameTheSourceLacksIsReportedOnceAfterTheSecondTry)
{
    ScriptDocuments d;
    serve(d);
    source.clear();
    d.run("print nothing[1]");
    const std::string text = output(d);
    const std::size_t at = text.find("no such vector");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("no such vector", at + 1), std::string::npos) << text;
    EXPECT_FALSE(d.program.retry_from_source);
}

} // namespace
} // namespace graphdoc::testing
