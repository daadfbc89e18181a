// Vectors a script names, read afresh from the data source through the
// shell: the entry's order (interpreter data first, the source first for
// a retry or the DSP-communicator filter), where the read trace goes, and
// what stays behind when no trace is made.
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <map>

namespace graphdoc::testing {
namespace {

using Names = std::vector<std::string>;

// A data source of y vectors over time 0..3 (volts), or single values
// versus "default", answered by name.
class SourceRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reader captures the fixture, so a test that changes `source` between two commands
        // decides what the next read returns. The first argument is ignored: a vector is found
        // only if the whole y text matches a key.
        s.shell.source_reader = [this](const std::string&, const std::string& y) {
            ViewerShell::SourceVectorRead read;
            const auto found = source.find(y);
            // An unknown name gives a reason and no trace; that reason is the text the tests look
            // for in the output.
            if (found == source.end()) {
                read.reason = "no such vector";
                return read;
            }
            graph::ImportedPlot data;
            data.plot_name = "tran1";
            // A single value is a live variable: its x is "default".
            data.columns = {found->second.size() == 1 ? graph_test::column("default", {0})
                                                      : graph_test::column("time", {0, 1, 2, 3}),
                            graph_test::column(y, found->second)};
            read.trace = new graph::CGraphTrace(data, 0);
            return read;
        };
    }
    CTrovaDoc& doc() { return s.doc(); }
    std::string output() { return doc().Bridge()->PendingOutput(); }
    // Shown plots come first, then pending ones, so an expected list depends on both the plots'
    // state and their order.
    Names all_traces()
    {
        Names names = ScriptDocuments::trace_names(doc().Plots());
        for (const std::string& n : ScriptDocuments::trace_names(doc().PendingPlots()))
            names.push_back(n);
        return names;
    }

    ScriptDocuments s;
    std::map<std::string, std::vector<double>> source = {{"v(out)", {0, 0.5, 0.75, 0.875}}};
};

TEST_F(SourceRead, ANameTheInterpreterLacksBecomesATraceOfTheSource)
{
    // Index 2 of {0, 0.5, 0.75, 0.875} is 0.75, which the print command writes as 750.000m.
    ASSERT_EQ(s.run("print v(out)[2]"), 0) << output();
    EXPECT_NE(output().find("v(out)[2] = 750.000m"), std::string::npos) << output();
    EXPECT_EQ(s.shell.source_reads, (Names{"|v(out)"}));
    ASSERT_EQ(all_traces(), (Names{"Plot1:time,v(out)/1"}));
    const graph::CGraphTrace* trace = doc().PendingPlots().front()->GetCurrentTrace();
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::ScriptVector* v = trace->GetDvec(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->name, "v(out)");
    EXPECT_TRUE(v->flags & script::VEC_PERMANENT);
    // Vector and trace refer to each other: the trace holds the vector as its y, and the vector
    // keeps the trace's address as an integer in graph_link. Both ends have to agree.
    EXPECT_EQ(reinterpret_cast<const graph::CGraphTrace*>(v->graph_link), trace);
    EXPECT_EQ(v->plot, doc().PendingPlots().front()->GetScriptPlot());
}

TEST_F(SourceRead, TheRetryFlagReadsAShownVectorAgainIntoANewVector)
{
    ASSERT_EQ(s.run("print v(out)[2]"), 0);
    // Changing the source after the first read tells the two cases apart: a reused vector still
    // prints 0.75, a fresh read prints 2.
    source["v(out)"] = {0, 1, 2, 3};
    const struct {
        bool retry;
        const char* printed;
        // Read counts are cumulative. The print before the loop is read 1, the case without the
        // flag adds none, and the retry brings the total to 2.
        std::size_t reads;
    } cases[] = {{false, "v(out)[2] = 750.000m", 1}, {true, "v(out)[2] = 2.00000", 2}};
    for (const auto& c : cases) {
        output().clear();
        s.program.retry_from_source = c.retry;
        s.run("print v(out)[2]");
        EXPECT_NE(output().find(c.printed), std::string::npos) << c.retry << ": " << output();
        EXPECT_EQ(s.shell.source_reads.size(), c.reads) << c.retry;
    }
    const graph::CGraphTrace* first = doc().PendingPlots().front()->FindTrace("time", "v(out)", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetValue(1, 2, false), 0.75) << "the shown vector keeps its values";
    // The retry adds a second trace beside the first instead of overwriting it.
    EXPECT_EQ(all_traces().size(), 2u);
}

TEST_F(SourceRead, UnderTheVectorUpdateFlagNoTraceIsMadeAndTheSourceTextRecordsTheRead)
{
    // With this flag set the value is still read and printed, but the vector stays in the
    // interpreter alone, with a graph_link of 0 and no plot trace.
    s.program.script_update_flag = 1;
    ASSERT_EQ(s.run("print v(out)[2]"), 0);
    EXPECT_NE(output().find("v(out)[2] = 750.000m"), std::string::npos) << output();
    EXPECT_TRUE(all_traces().empty());
    script::ActiveScriptContext own(doc().Bridge()->Context());
    const script::ScriptVector* v = script::vec_get("v(out)");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->graph_link, 0u);
    const std::string line = "." + v->name + " = v(out)";
    // The length is checked first because the subtraction below is unsigned: a shorter text would
    // wrap to a huge offset and make substr throw. Only the tail is compared, so earlier lines of
    // the source text do not matter.
    ASSERT_GE(v->source_text.size(), line.size()) << v->source_text;
    EXPECT_EQ(v->source_text.substr(v->source_text.size() - line.size()), line);
}

TEST_F(SourceRead, ANameTheSourceLacksStaysUnknown)
{
    s.run("print nothing[2]");
    EXPECT_NE(output().find("no such vector"), std::string::npos) << output();
    // The source must have been asked, so the name fails after a read and not before one.
    EXPECT_FALSE(s.shell.source_reads.empty());
    EXPECT_TRUE(all_traces().empty());
}

// A value that ends the line in the form name(args) reads as a call; when
// no function has that name, the data source's vector of that text is the
// value (an update script's "plot1.v(out) = tran1.v(out)"), and a text the
// source lacks still cannot be evaluated.
TEST_F(SourceRead, ACallTextAtTheEndOfAValueIsReadFromTheSource)
{
    // The key includes the plot prefix, so this case passes only if the reader receives the full
    // text "tran1.v(in)" as the y name.
    source["tran1.v(in)"] = {0, 1, 2, 3};
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"w1 = tran1.v(in)", "w1[2] = 2.00000"},
        {"w2 = v(out)", "w2[2] = 750.000m"},
        {"w3 = nothing(out)", "Error: Unable to evaluate 'nothing(out)'."},
    };
    // The expected text may come from either command, the error from the assignment or the value
    // from the print, so both outputs are joined. The variable name is cut out as the first two
    // characters of the line, so new cases need two-character names.
    for (const auto& c : cases) {
        s.run(c.line);
        std::string shown = output();
        s.run("print " + std::string(c.line, 2) + "[2]");
        shown += output();
        EXPECT_NE(shown.find(c.printed), std::string::npos) << c.line << ": " << shown;
    }
}

// Unlike an ordinary vector, which is reused until the retry flag is set, a value under this
// filter is read again by a plain print. The new value 7 replaces 5 in the same trace, so the list
// still holds one entry.
TEST_F(SourceRead, ALiveValueOfTheDspFilterRefreshesInPlace)
{
    s.shell.filter_prog_id = "Trova.DspComFilter";
    source["gain"] = {5};
    ASSERT_EQ(s.run("print gain"), 0);
    EXPECT_NE(output().find("gain = 5.00000"), std::string::npos) << output();
    source["gain"] = {7};
    ASSERT_EQ(s.run("print gain"), 0);
    EXPECT_NE(output().find("gain = 7.00000"), std::string::npos) << output();
    EXPECT_EQ(all_traces(), (Names{"Plot1:default,gain/1"}));
    const graph::CGraphTrace* trace = doc().PendingPlots().front()->GetCurrentTrace();
    EXPECT_EQ(trace->GetValue(1, 0, false), 7.0);
    EXPECT_TRUE(trace->GetDvec(1)->flags & script::VEC_DSP_VALUE);
}

TEST_F(SourceRead, APendingPlotNameGivesTheReadTraceAPlotOfItsOwn)
{
    // The first print puts v(out) into Plot1; newplot then only leaves a name pending, and the
    // read of w is what creates the plot called results.
    ASSERT_EQ(s.run("print v(out)[2]\r\nnewplot results"), 0);
    source["w"] = {4, 5, 6, 7};
    ASSERT_EQ(s.run("print w[1]"), 0) << output();
    // The new plot goes to the front of the pending list, which is why front() below is results
    // and back() is Plot1.
    ASSERT_EQ(all_traces(), (Names{"results:time,w/2", "Plot1:time,v(out)/1"}));
    EXPECT_TRUE(s.program.pending_plot_name.empty());
    graph::CGraphPlot* made = doc().PendingPlots().front();
    script::ActiveScriptContext own(doc().Bridge()->Context());
    const script::ScriptVector* w = made->GetCurrentTrace()->GetDvec(1);
    ASSERT_NE(made->GetScriptPlot(), nullptr);
    EXPECT_NE(made->GetScriptPlot(), doc().PendingPlots().back()->GetScriptPlot()) << "an interpreter plot of its own";
    EXPECT_EQ(w->plot, made->GetScriptPlot());
    const std::string last = "\nnewplot results";
    // As above, the size check keeps the unsigned subtraction from wrapping; being strict, it also
    // requires some text before the newplot line.
    ASSERT_GT(w->source_text.size(), last.size());
    EXPECT_EQ(w->source_text.substr(w->source_text.size() - last.size()), last) << w->source_text;
}

} // namespace
} // namespace graphdoc::testing
