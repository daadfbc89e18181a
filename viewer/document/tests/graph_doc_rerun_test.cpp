// A graph fed by a data source whose values change between runs of the
// circuit: when a run ends, the document that showed it takes the new
// values in its own window, whatever New Document choice the update mode
// makes for an update the user asks for, and traces of an analysis the new
// results lack are dropped with one line in the Output window.
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

namespace graphdoc::testing::rerun {
namespace {

namespace fs = std::filesystem;

// One analysis of a run: its scale and v(out) over four points.
struct Analysis {
    std::string scale;
    std::vector<double> out;
};

// A headless program whose data source holds the analyses of the last run,
// read by their plot names ("tran1.v(out)"), and whose New command opens a
// document.
class RunShell : public RecordingViewerShell {
public:
    ~RunShell() override { docs.clear(); }
    void NewDocument() override
    {
        RecordingViewerShell::NewDocument();
        add();
    }
    bool OpenWaveformSource(const std::string&) override { return true; }
    CTrovaDoc& add()
    {
        docs.push_back(std::make_unique<CTrovaDoc>(program));
        docs.back()->OnNewDocument();
        program.SetActiveDocument(docs.back().get());
        return *docs.back();
    }
    // The run writes its results file and the source then holds these
    // analyses.
    void Run(std::map<std::string, Analysis> made)
    {
        run = std::move(made);
        analyses.clear();
        for (const auto& [name, analysis] : run)
            analyses.push_back(name);
        std::ofstream(results_file) << "results\n";
    }
    SourceVectorRead Read(const std::string& y_name)
    {
        SourceVectorRead read;
        const std::size_t dot = y_name.find('.');
        const auto found = dot == std::string::npos ? run.end() : run.find(y_name.substr(0, dot));
        if (found == run.end() || y_name.substr(dot + 1) != "v(out)") {
            read.reason = "no such vector";
            return read;
        }
        graph::ImportedPlot data;
        data.plot_name = found->first;
        data.columns = {graph_test::column(found->second.scale, {1, 10, 100, 1000}),
                        graph_test::column("v(out)", found->second.out)};
        read.trace = new graph::CGraphTrace(data, 0);
        read.trace->data_source = results_file;
        return read;
    }

    testsupport::TemporaryHive hive;
    ViewerProgram program{this};
    std::vector<std::unique_ptr<CTrovaDoc>> docs;
    std::map<std::string, Analysis> run;
    std::string results_file = ::testing::TempDir() + "rerun_rc.raw";
};

// The y name, the x name and the last value of each trace of each shown
// plot.
struct Shown {
    std::string y, x;
    double last;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.y << "(" << s.x << ") ends " << s.last;
}

std::vector<Shown> shown_traces(const CTrovaDoc& document)
{
    std::vector<Shown> shown;
    for (const graph::CGraphPlot* plot : document.Plots())
        for (const graph::CGraphTrace* t : plot->Traces())
            shown.push_back({t->GetVectorName(1), t->GetVectorName(0), t->GetValue(1, t->GetLength(1) - 1, false)});
    return shown;
}

const std::string kTranProbe = "plot tran1.v(out)\r\n";
const std::string kAcProbe = "db_v(out) = db(ac1.v(out))\r\nplot db_v(out)\r\n";

class Rerun : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.source_reader = [this](const std::string&, const std::string& y) { return shell.Read(y); };
    }
    // A document that a probe of the editor filled with the script.
    CTrovaDoc& probed(const std::string& script)
    {
        CTrovaDoc& document = shell.add();
        EXPECT_EQ(document.Bridge()->ExecuteShown(script, SourceReads::PlottedOnly), 0)
            << document.Bridge()->PendingOutput();
        document.SetModifiedFlag(false);
        return document;
    }
    // A run that started now and made the analyses.
    void rerun(std::map<std::string, Analysis> made)
    {
        started = fs::file_time_type::clock::now() - std::chrono::seconds(2);
        shell.Run(std::move(made));
    }

    RunShell shell;
    fs::file_time_type started;
};

// Tran and AC graphs, each in its own window, after a run with another
// resistor: whatever the chosen update mode, the run's values replace the
// old ones in the same document, no document is opened and nothing is
// reported; the value an AC trace computes from is read anew, and shows
// no trace of its own.
TEST_F(Rerun, TheRunsGraphsShowItsValuesInTheirOwnDocuments)
{
    const Analysis tran_3k{"time", {0, 0.2, 0.5, 0.6}}, ac_3k{"frequency", {1, 0.9, 0.1, 0.01}};
    const Analysis tran_1k{"time", {0, 0.5, 0.9, 0.95}}, ac_1k{"frequency", {1, 1, 0.3, 0.1}};
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        shell.docs.clear();
        shell.Run({{"tran1", tran_3k}, {"ac1", ac_3k}});
        CTrovaDoc& tran = probed(kTranProbe);
        CTrovaDoc& ac = probed(kAcProbe);
        ASSERT_EQ(shown_traces(ac), (std::vector<Shown>{{"db_v(out)", "frequency", -40}}));
        shell.program.Preferences().Edit().update_mode = mode;
        rerun({{"tran1", tran_1k}, {"ac1", ac_1k}});
        for (CTrovaDoc* document : {&tran, &ac})
            EXPECT_TRUE(document->TakeNewResults(shell.results_file, started));
        EXPECT_EQ(shell.docs.size(), 2u) << "no document is opened";
        EXPECT_EQ(shown_traces(tran), (std::vector<Shown>{{"v(out)", "time", 0.95}}));
        EXPECT_EQ(shown_traces(ac), (std::vector<Shown>{{"db_v(out)", "frequency", -20}}));
        EXPECT_TRUE(tran.IsModified());
        EXPECT_EQ(shell.output, "");
        EXPECT_EQ(shell.program.Preferences().Values().update_mode, mode) << "the chosen mode stays";
    }
}

// The update the user asks for still follows the chosen mode: "add updated
// document" opens a document with the new values and leaves this one.
TEST_F(Rerun, TheUpdateCommandStillAddsADocumentInThatMode)
{
    shell.Run({{"tran1", {"time", {0, 0.2, 0.5, 0.6}}}});
    CTrovaDoc& tran = probed(kTranProbe);
    shell.program.Preferences().Edit().update_mode = 2;
    rerun({{"tran1", {"time", {0, 0.5, 0.9, 0.95}}}});
    tran.OnUpdateUsingSelectedMode();
    ASSERT_EQ(shell.docs.size(), 2u);
    EXPECT_EQ(shown_traces(tran), (std::vector<Shown>{{"v(out)", "time", 0.6}}));
    EXPECT_EQ(shown_traces(*shell.docs[1]), (std::vector<Shown>{{"v(out)", "time", 0.95}}));
}

// A run of only the AC analysis: a document that showed both, in two plot
// areas, loses its transient trace, with one line that names the missing
// analysis and the trace, and keeps its AC trace with the new values; a
// document of only transient traces is left with none and runs nothing.
// Results whose source lists no analyses drop nothing, nor results that
// number the same analysis anew.
TEST_F(Rerun, TracesOfAnAnalysisTheRunDidNotMakeAreDroppedWithOneLine)
{
    const Analysis tran{"time", {0, 0.2, 0.5, 0.6}};
    shell.Run({{"tran1", tran}, {"ac1", {"frequency", {1, 0.9, 0.1, 0.01}}}});
    CTrovaDoc& both = probed(kTranProbe);
    ASSERT_EQ(both.Bridge()->ExecuteShown("newplot ac\r\n" + kAcProbe, SourceReads::PlottedOnly), 0);
    ASSERT_EQ(shown_traces(both).size(), 2u) << ::testing::PrintToString(shown_traces(both));
    CTrovaDoc& tran_only = probed(kTranProbe);
    CTrovaDoc& kept = probed(kTranProbe);
    CTrovaDoc& renumbered = probed(kTranProbe);

    rerun({{"ac1", {"frequency", {1, 1, 0.3, 0.1}}}});
    EXPECT_TRUE(both.TakeNewResults(shell.results_file, started));
    EXPECT_EQ(shown_traces(both), (std::vector<Shown>{{"db_v(out)", "frequency", -20}}));
    const std::string dropped = "Note: the new results hold no tran1; its traces were dropped: v(out).\n";
    EXPECT_EQ(shell.output, dropped);
    shell.output.clear();
    EXPECT_TRUE(tran_only.TakeNewResults(shell.results_file, started));
    EXPECT_TRUE(shown_traces(tran_only).empty());
    EXPECT_EQ(shell.output, dropped);
    EXPECT_EQ(shell.docs.size(), 4u);

    shell.output.clear();
    rerun({{"tran1", {"time", {0, 0.5, 0.9, 0.95}}}});
    shell.analyses.clear();
    EXPECT_TRUE(kept.TakeNewResults(shell.results_file, started));
    EXPECT_EQ(shell.output, "");
    EXPECT_EQ(shown_traces(kept), (std::vector<Shown>{{"v(out)", "time", 0.95}}));

    // An engine that stays loaded numbers a re-run's plot anew: a transient
    // run's "tran2" stands for the "tran1" the traces were made from, and
    // nothing is dropped for it.
    rerun({{"tran2", {"time", {0, 0.5, 0.9, 0.95}}}});
    EXPECT_TRUE(renumbered.TakeNewResults(shell.results_file, started));
    EXPECT_EQ(shell.output, "");
}

// Which run a graph shows: one the probe filled reads the run's results
// (the circuit of the same name in the same folder is the same run); an
// empty graph, or one that reads no file, shows no other run.
TEST_F(Rerun, AGraphShowsAnotherRunOnlyWhenItReadsNoneOfThisRunsFiles)
{
    shell.Run({{"tran1", {"time", {0, 0.2, 0.5, 0.6}}}});
    const fs::path results(shell.results_file);
    const std::string folder = results.parent_path().string() + "/";
    CTrovaDoc& probed_graph = probed(kTranProbe);
    CTrovaDoc& empty = shell.add();
    CTrovaDoc& computed = shell.add();
    ASSERT_EQ(computed.Bridge()->ExecuteShown("let t = vector(4)\r\nplot t * 2\r\n", SourceReads::ShowTraces), 0);
    ASSERT_FALSE(computed.Plots().empty());
    const struct {
        const char* what;
        const CTrovaDoc& document;
        std::string live;
        bool other;
    } cases[] = {
        {"the results file", probed_graph, shell.results_file, false},
        {"its circuit", probed_graph, folder + results.stem().string() + ".cir", false},
        {"its output listing, other case", probed_graph, folder + "RERUN_RC.OUT", false},
        {"another circuit", probed_graph, folder + "other_circuit.out", true},
        {"the same name elsewhere", probed_graph, folder + "elsewhere/" + results.filename().string(), true},
        {"an empty graph", empty, folder + "other_circuit.out", false},
        {"a graph of computed values", computed, folder + "other_circuit.out", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.document.ShowsOtherRunThan(c.live), c.other) << c.what;
}

} // namespace
} // namespace graphdoc::testing::rerun
