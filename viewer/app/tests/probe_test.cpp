// The objects the viewer serves: "Trova5.Probe" over its host (the active
// document and the Add Waveform dialog), and "Trova.Graph" with the pictures
// and stored bytes of a document, whose host names are never run.
#include "viewer/app/graph_server.h"
#include "viewer/app/trova_probe.h"

#include "script/script.h"
#include "testsupport/test_main.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/viewer_program.h"

#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <set>
#include <sstream>

namespace trova {
namespace {

using platform::Variant;

// A host that records what the probe asked of it.
class RecordingHost : public ProbeHost {
public:
    // The program is held by reference and has to outlive the host; the fixture ensures this by
    // declaring it first.
    explicit RecordingHost(graphdoc::ViewerProgram& program) : program_(program) {}
    bool HasMainWindow() const override { return main_window; }
    graphdoc::CTrovaDoc* ActiveDocument() override { return active; }
    graphdoc::CTrovaDoc* MakeNewDocument() override
    {
        // The attempt is recorded before the refusal, so a test can tell a failed creation from
        // one that was never tried.
        calls += "new;";
        if (!can_make)
            return nullptr;
        // `made` owns the documents and `active` merely points into one. Whoever clears `made`
        // must reset `active` as well.
        made.push_back(std::make_unique<graphdoc::CTrovaDoc>(program_));
        made.back()->OnNewDocument();
        active = made.back().get();
        return active;
    }
    void RunScript(graphdoc::CTrovaDoc& document, const std::string& text, graphdoc::SourceReads reads) override
    {
        calls += "run;";
        // The script really runs in the document, so the tests can look at the resulting traces
        // and not just at the recorded call.
        document.Bridge()->ExecuteShown(text, reads);
    }
    bool SelectAnalysis(const std::string& name, bool exact) override
    {
        // The prefix word shows which way of matching the probe asked for, as both kinds of
        // selection arrive through this one method.
        calls += std::string(exact ? "exact:" : "prefix:") + name + ";";
        return analysis_found;
    }
    void ReloadSource() override { calls += "reload;"; }
    std::string LiveResultsPath() const override { return live_results; }
    std::string FilterProgId() const override { return filter; }
    bool IsDspNode(const std::string& name) override
    {
        calls += "node:" + name + ";";
        return true;
    }
    double DspScriptValue(const std::string& name) override
    {
        calls += "value:" + name + ";";
        // The probe's flag is sampled in the middle of the call, since it is down again by the
        // time the call returns and a test outside could not see it.
        request_seen = probe && probe->DspValueRequest();
        return 2.5;
    }
    bool ResetDsp() override
    {
        calls += "reset;";
        return true;
    }
    void BeepError() override { ++beeps; }
    void ShowRunWhenEnded(std::chrono::milliseconds since_posted) override
    {
        calls += "show-run:" + std::to_string(since_posted.count()) + ";";
    }

    bool main_window = true;
    bool can_make = true;
    bool analysis_found = true;
    std::string filter;
    std::string live_results;
    graphdoc::CTrovaDoc* active = nullptr;
    std::vector<std::unique_ptr<graphdoc::CTrovaDoc>> made;
    std::string calls;
    int beeps = 0;
    bool request_seen = false;
    // Set by the fixture after the probe exists, because the probe itself needs the host for its
    // construction. Until then the null check in DspScriptValue applies.
    const CTrova5Probe* probe = nullptr;

private:
    graphdoc::ViewerProgram& program_;
};

struct ProbeFixture : ::testing::Test {
    // The order of these members matters: the program takes the shell, the host takes the program
    // and the probe takes the host. Destruction runs backwards, so none of them outlives what it
    // refers to.
    script::ScriptSession session;
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    RecordingHost host{program};
    std::shared_ptr<CTrova5Probe> probe = std::make_shared<CTrova5Probe>(host);
    ProbeFixture() { host.probe = probe.get(); }
};

constexpr const char* kPlotScript = "let t = vector(20)\r\nlet v = t * 2\r\nplot v";

TEST_F(ProbeFixture, AnalysisTypesSelectByNameOrBeep)
{
    struct Case {
        int type;
        const char* calls;
        int beeps;
    };
    // Types 0 to 3 become the start of an analysis name, and 4 gives an empty prefix, which is
    // still passed on. -1 and 5 lie just outside the range: they beep without asking the host.
    const Case cases[] = {
        {0, "prefix:tran;", 0}, {1, "prefix:ac;", 0}, {2, "prefix:dc;", 0}, {3, "prefix:noise;", 0},
        {4, "prefix:;", 0},     {-1, "", 1},          {5, "", 1},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        host.beeps = 0;
        probe->invoke("SetAnalysisType", platform::CallKind::Method, {Variant::fromInt(c.type)});
        EXPECT_EQ(host.calls, c.calls) << c.type;
        EXPECT_EQ(host.beeps, c.beeps) << c.type;
    }
    // A valid type whose analysis is not found beeps as well.
    host.analysis_found = false;
    host.beeps = 0;
    probe->SetAnalysisType(1);
    EXPECT_EQ(host.beeps, 1);
    // The beep counter is not reset here, so 2 means one more beep. The empty call list shows that
    // the host is not asked for an analysis without a main window.
    host.main_window = false;
    host.calls.clear();
    probe->SetAnalysisType(1);
    EXPECT_EQ(host.calls, "");
    EXPECT_EQ(host.beeps, 2);
}

TEST_F(ProbeFixture, PlotWithoutADocumentMakesOneAndATraceAppears)
{
    // Plot takes its text by reference, so the string has to be a named variable that lives
    // through the call. PlotVB below takes it by value.
    std::string script = kPlotScript;
    probe->invoke("Plot", platform::CallKind::Method,
                  {Variant::fromStringRef(&script), Variant::fromInt(0), Variant::fromInt(0)});
    // The document is made before the script runs, since the script needs one to plot into.
    EXPECT_EQ(host.calls, "new;run;");
    ASSERT_EQ(host.made.size(), 1u);
    ASSERT_EQ(host.made[0]->Plots().size(), 1u);
    EXPECT_EQ(host.made[0]->Plots().front()->Traces().size(), 1u);

    // PlotVB plots into the active document.
    probe->invoke("PlotVB", platform::CallKind::Method, {Variant::fromString("let w = t * 3\r\nplot w")});
    EXPECT_EQ(host.calls, "new;run;run;");
    EXPECT_EQ(host.made.size(), 1u);
}

// The editor's probe scripts over a run's results: an AC probe shows the
// phase and the dB of the node in one plot area and nothing else (the
// vectors the assignments read are values, not traces); a transient probe
// shows the vector it plots. The data source answers a node's voltage by
// its name, with or without the analysis prefix and the v( ) around it.
TEST_F(ProbeFixture, ProbeScriptsShowWhatTheyPlotAndNothingElse)
{
    const std::vector<double> frequency = {10, 100, 1000, 10000};
    const std::vector<script::cplx> out = {{0.1, 0.4}, {0.22, 0.413}, {0.5, 0.1}, {0.6, 0}};
    // The reader captures the local vectors by reference, so they must stay alive as long as the
    // shell may call it, here until the end of the test.
    shell.source_reader = [&](const std::string&, const std::string& y) {
        graphdoc::ViewerShell::SourceVectorRead read;
        // Cuts everything up to the first dot: "ac1.v(out)" becomes "v(out)", and a name without a
        // dot stays whole.
        const std::string name = y.substr(y.find('.') == std::string::npos ? 0 : y.find('.') + 1);
        // Other names are refused with a reason and no trace. Names the script defines itself,
        // such as db_v(out), therefore cannot come from the data source by accident.
        if (name != "v(out)" && name != "out") {
            read.reason = "no such vector";
            return read;
        }
        graph::ImportedPlot data;
        data.plot_name = "ac1";
        graph::ImportedColumn x;
        x.name = "frequency";
        x.real = frequency;
        x.minimum = frequency.front();
        x.maximum = frequency.back();
        graph::ImportedColumn v;
        v.name = name;
        v.unit_kind = 2;
        v.complex = true;
        v.complex_values = out;
        data.columns = {x, v};
        read.trace = new graph::CGraphTrace(data, 0);
        return read;
    };
    const struct {
        const char* script;
        std::vector<std::string> traces;
    } cases[] = {
        {"ph_v(out) = phaseextend(phase(ac1.v(out)))\r\nplot ph_v(out)\r\ndb_v(out) = db(ac1.v(out))\r\nplot "
         "db_v(out)\r\n",
         {"db_v(out)", "ph_v(out)"}},
        {"plot ac1.v(out)\r\n", {"v(out)"}},
    };
    for (const auto& c : cases) {
        // Without an active document the probe makes a new one, so traces of the previous row
        // cannot be counted again.
        host.active = nullptr;
        std::string script = c.script;
        probe->invoke("Plot", platform::CallKind::Method,
                      {Variant::fromStringRef(&script), Variant::fromInt(0), Variant::fromInt(0)});
        ASSERT_NE(host.active, nullptr) << c.script;
        // Pending plots are counted together with the placed ones, so that a second plot area
        // still waiting to be laid out does not go unnoticed.
        std::list<graph::CGraphPlot*> plots = host.active->Plots();
        plots.insert(plots.end(), host.active->PendingPlots().begin(), host.active->PendingPlots().end());
        ASSERT_EQ(plots.size(), 1u) << c.script << ": " << plots.size() << " plot areas";
        std::vector<std::string> shown;
        for (const graph::CGraphTrace* trace : plots.front()->Traces())
            shown.push_back(trace->GetVectorName(1));
        // The order in which traces are drawn is not under test; the expected lists are
        // alphabetical to match this sort.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.traces) << c.script;
    }
    // The dB and phase traces hold 20 log10 |v(out)| and its angle in degrees
    // at each frequency.
    const graph::CGraphPlot* ac = host.made.front()->Plots().front();
    const graph::CGraphTrace* db = ac->FindTraceByName("db_v(out)");
    ASSERT_NE(db, nullptr);
    const graph::CGraphTrace* phase = ac->FindTraceByName("ph_v(out)");
    ASSERT_NE(phase, nullptr);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // For the first point, 0.1 + 0.4i, the magnitude is about 0.412, which gives about -7.70
        // dB and an angle of about 75.96 degrees.
        EXPECT_NEAR(db->GetValue(1, static_cast<int>(i), false), 20 * std::log10(std::abs(out[i])), 1e-9) << i;
        // The angles fall from about 76 degrees to 0 without a jump, so phaseextend has nothing to
        // unwrap and the plain std::arg is the right value to compare with.
        EXPECT_NEAR(phase->GetValue(1, static_cast<int>(i), false), std::arg(out[i]) * 180 / M_PI, 1e-9) << i;
    }
}

// A probe while the active graph shows another circuit's run: the trace
// goes to a new graph, and the other circuit's graph is left as it was. A
// graph of this run, or a viewer that knows no live run, takes it in place;
// a user's script (PlotVB) always runs in the active graph.
TEST_F(ProbeFixture, AProbeNeverMixesItsTraceIntoAnotherCircuitsGraph)
{
    const std::string folder = ::testing::TempDir();
    std::string shown_source;
    // shown_source is captured by reference: each trace is stamped with the value it has when the
    // script reads the vector, which lets a row choose the origin of its first graph.
    shell.source_reader = [&](const std::string&, const std::string& y) {
        graphdoc::ViewerShell::SourceVectorRead read;
        graph::ImportedPlot data;
        data.plot_name = "tran1";
        graph::ImportedColumn x, v;
        x.name = "time";
        x.real = {0, 1, 2};
        v.name = y.substr(y.find('.') + 1);
        v.real = {0, 0.5, 0.7};
        data.columns = {x, v};
        read.trace = new graph::CGraphTrace(data, 0);
        read.trace->data_source = shown_source;
        return read;
    };
    // rc.out and rc.raw count as the same run, so the extension does not matter for the match. The
    // files are never written by this test; the paths alone decide.
    const struct {
        const char* what;
        std::string live;
        std::string graph_source;
        const char* call;
        bool new_graph;
    } cases[] = {
        {"another circuit's graph", folder + "rc.out", folder + "other.raw", "Plot", true},
        {"this circuit's graph", folder + "rc.out", folder + "rc.raw", "Plot", false},
        {"no live run known", "", folder + "other.raw", "Plot", false},
        {"a user's script", folder + "rc.out", folder + "other.raw", "PlotVB", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroying the documents leaves `active` dangling, so it is reset before the probe can
        // look at it.
        host.made.clear();
        host.active = nullptr;
        // No live run is known while the first graph is drawn, so that step is the same in each
        // row. The row's own path is set afterwards, just before the call under test.
        host.live_results.clear();
        shown_source = c.graph_source;
        probe->Plot("plot tran1.v(a)\r\n");
        ASSERT_EQ(host.made.size(), 1u);
        // The pointer stays valid when a second document is added, because the vector may move its
        // unique_ptrs but not the documents they own.
        graphdoc::CTrovaDoc* first = host.active;
        ASSERT_EQ(first->Plots().size(), 1u);
        host.live_results = c.live;
        host.calls.clear();
        std::string script = "plot tran1.v(b)\r\n";
        if (std::string(c.call) == "Plot") {
            probe->invoke("Plot", platform::CallKind::Method,
                          {Variant::fromStringRef(&script), Variant::fromInt(0), Variant::fromInt(0)});
        } else {
            probe->invoke("PlotVB", platform::CallKind::Method, {Variant::fromString(script)});
        }
        EXPECT_EQ(host.calls, c.new_graph ? "new;run;" : "run;");
        ASSERT_EQ(host.made.size(), c.new_graph ? 2u : 1u);
        // One trace means that v(b) went elsewhere and v(a) stands alone as before; two mean that
        // v(b) joined it.
        EXPECT_EQ(first->Plots().front()->Traces().size(), c.new_graph ? 1u : 2u);
        if (c.new_graph) {
            EXPECT_NE(host.active->Plots().front()->FindTraceByName("v(b)"), nullptr);
        }
    }
}

// The editor's Simulate reaches the viewer as member 10 with the time since
// the run was posted; a count below zero is none, and a viewer without its
// main window has nothing to show.
TEST_F(ProbeFixture, ShowRunPassesTheTimeSinceTheSimulate)
{
    ASSERT_GE(probe->dispatchTable().size(), 10u);
    // Index 9 is the tenth member. The position is checked along with the name, because a caller
    // that uses the number would reach another method if the table were reordered.
    EXPECT_EQ(probe->dispatchTable()[9].name, std::string("ShowRun"));
    probe->invoke("ShowRun", platform::CallKind::Method, {Variant::fromInt(1500)});
    // A negative time is passed on as 0 rather than dropped, so the run is still shown.
    probe->ShowRun(-3);
    EXPECT_EQ(host.calls, "show-run:1500;show-run:0;");
    // The list of calls is not cleared, so the unchanged text proves that this call added nothing.
    host.main_window = false;
    probe->ShowRun(10);
    EXPECT_EQ(host.calls, "show-run:1500;show-run:0;");
}

TEST_F(ProbeFixture, PlotDoesNothingWhenNoDocumentCanBeMade)
{
    // The attempt to make a document is recorded but no "run;" follows: a null document must end
    // the call before the script is touched.
    host.can_make = false;
    probe->Plot(kPlotScript);
    EXPECT_EQ(host.calls, "new;");
}

TEST_F(ProbeFixture, DspMembersNeedTheDspFilter)
{
    // With another filter the members answer false or 0 by themselves, and the empty call list
    // shows that the host's DSP functions are not reached.
    host.filter = "Trova.PellmarkFilter";
    EXPECT_FALSE(probe->UsingDspComPlugin());
    EXPECT_FALSE(probe->IsDspNode("n1"));
    EXPECT_EQ(probe->GetDspScriptValue("x"), 0.0);
    EXPECT_FALSE(probe->ResetDspComm());
    EXPECT_EQ(host.calls, "");

    host.filter = kDspFilterProgId;
    EXPECT_TRUE(probe->invoke("UsingDspComPlugin", platform::CallKind::Method).toBool());
    EXPECT_TRUE(probe->IsDspNode("n1"));
    EXPECT_EQ(probe->invoke("GetDspScriptValue", platform::CallKind::Method, {Variant::fromString("x")}).toDouble(),
              2.5);
    // The request flag is up while the host works out the value and down afterwards; code that
    // runs inside the call can use it to tell that the value is being asked for by the probe.
    EXPECT_TRUE(host.request_seen);
    EXPECT_FALSE(probe->DspValueRequest());
    EXPECT_TRUE(probe->ResetDspComm());
    EXPECT_EQ(host.calls, "node:n1;value:x;reset;");

    // Without a main window every dialog member answers false or 0.
    host.main_window = false;
    EXPECT_FALSE(probe->UsingDspComPlugin());
}

TEST_F(ProbeFixture, ReloadAndAnalysisByExactName)
{
    std::string name = "ac1";
    probe->invoke("SetAnalByName", platform::CallKind::Method, {Variant::fromStringRef(&name)});
    probe->invoke("ReloadSpiceData", platform::CallKind::Method);
    EXPECT_EQ(host.calls, "exact:ac1;reload;");
    // An unknown name stays silent, unlike an unknown analysis type, which beeps.
    host.analysis_found = false;
    probe->SetAnalByName("none");
    EXPECT_EQ(host.beeps, 0); // no beep for a name
}

TEST_F(ProbeFixture, CallsWithWrongArgumentsAreRefused)
{
    // Plot needs a string reference and two numbers, so a lone string by value fails. The second
    // call passes a text where a number is expected and it is not converted.
    EXPECT_THROW(probe->invoke("Plot", platform::CallKind::Method, {Variant::fromString("plot v")}),
                 platform::DispatchError);
    EXPECT_THROW(probe->invoke("SetAnalysisType", platform::CallKind::Method, {Variant::fromString("tran")}),
                 platform::DispatchError);
    // The arguments are checked before the method runs, so a refused call leaves no trace in the
    // host.
    EXPECT_EQ(host.calls, "");
}

// --- The served graph

struct ServedGraph : ::testing::Test, GraphServerHost {
    // The fixture is its own server host. The document is declared after the program it takes, and
    // OnNewDocument runs in the constructor's body, when all members exist.
    script::ScriptSession session;
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    graphdoc::CTrovaDoc document{program};
    bool has_document = true;
    CTrovaGraphServer server{*this};
    graphdoc::CTrovaDoc* ServedDocument() override { return has_document ? &document : nullptr; }
    ServedGraph() { document.OnNewDocument(); }
};

TEST_F(ServedGraph, ExtentFollowsThePlotCountUntilSet)
{
    // A document without plots has the extent of a single plot, 3000 high. Three plots below give
    // 3 * 3000 = 9000.
    EXPECT_EQ(server.Extent(), (platform::Size32{5000, 3000}));
    document.Bridge()->ExecuteShown(kPlotScript);
    document.Bridge()->ExecuteShown("newplot second\r\nlet w = t * 3\r\nplot w");
    document.Bridge()->ExecuteShown("newplot third\r\nlet u = vector(20)\r\nlet x = u * 4\r\nplot x");
    ASSERT_EQ(document.PlotCount(), 3);
    EXPECT_EQ(server.get("ExtentHeight").toInt(), 9000);
    // Once set, the size no longer follows the plot count: it stays 1000 by 2000 although three
    // plots are there.
    server.SetExtent(1000, 2000);
    EXPECT_EQ(server.Extent(), (platform::Size32{1000, 2000}));
    EXPECT_THROW(server.SetExtent(-1, 5), platform::DispatchError);
}

TEST_F(ServedGraph, PicturesAreSvgAndPngOfTheGraph)
{
    document.Bridge()->ExecuteShown(kPlotScript);
    const std::string svg = server.call("PictureSvg").toString();
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("<polyline"), std::string::npos) << svg.substr(0, 2000);
    // The picture travels as raw bytes in a string and may contain zeros, so its length has to
    // come from size() and not from a terminator.
    const std::string png = server.call("PicturePng", {Variant::fromInt(320), Variant::fromInt(200)}).toString();
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(image.size(), QSize(320, 200));
    // A zero, a negative and an oversized side are refused with an error instead of yielding an
    // empty picture.
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {9000, 10}})
        EXPECT_THROW(server.PicturePng(w, h), platform::DispatchError) << w << "x" << h;
    // The server asks its host for the document again on each call, so its disappearance shows at
    // once as an error.
    has_document = false;
    EXPECT_THROW(server.PictureSvg(), platform::DispatchError);
}

TEST_F(ServedGraph, StoredBytesReadBackAsTheSameGraph)
{
    document.Bridge()->ExecuteShown(kPlotScript);
    document.Bridge()->ExecuteShown("newplot second\r\nlet w = t * 3\r\nplot w");
    const std::string bytes = server.StoredBytes();
    const auto path = std::filesystem::temp_directory_path() / "served_graph.grf";
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before it is opened below. Binary mode keeps line ends from being translated.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    graphdoc::CTrovaDoc copy(program);
    ASSERT_TRUE(copy.OnOpenDocument(path.string()));
    EXPECT_EQ(copy.PlotCount(), 2);
    std::filesystem::remove(path);
}

TEST_F(ServedGraph, TraceNamesListWhatThePlotsShow)
{
    // A graph without traces gives an empty text, not an error; the error is kept for a missing
    // document.
    EXPECT_EQ(server.call("TraceNames").toString(), "");
    document.Bridge()->ExecuteShown(kPlotScript);
    document.Bridge()->ExecuteShown("let w = t * 3\r\nplot w");
    document.Bridge()->ExecuteShown("newplot second\r\nlet x = vector(20) * 4\r\nplot x");
    // A multiset leaves the order open but still shows a name listed twice. The vector t is read
    // by the scripts and never plotted, so it must not appear.
    std::multiset<std::string> names;
    std::istringstream lines(server.call("TraceNames").toString());
    for (std::string line; std::getline(lines, line);)
        names.insert(line);
    EXPECT_EQ(names, (std::multiset<std::string>{"v", "w", "x"}));
    has_document = false;
    EXPECT_THROW(server.TraceNames(), platform::DispatchError);
}

TEST_F(ServedGraph, HostNamesAreKeptButNeverRun)
{
    // The stored text is a valid script that would add a plot if it were run, so that the checks
    // below could notice it.
    const std::string text = "let evil = vector(3)\r\nplot evil";
    server.call("SetHostNames", {Variant::fromString("CrossProbe"), Variant::fromString(text)});
    EXPECT_EQ(server.HostName(), "CrossProbe");
    EXPECT_EQ(server.HostObject(), text);
    // No plot shows that the plot command was not carried out.
    EXPECT_EQ(document.PlotCount(), 0);
    // The second check covers the assignment: had it run, the vector would exist and its length,
    // 3, would be printed.
    document.Bridge()->ExecuteShown("print length(evil)");
    EXPECT_EQ(shell.output.find("3"), std::string::npos) << shell.output;
}

} // namespace
} // namespace trova

// Qt needs a QGuiApplication, not just a QCoreApplication, before fonts can be used in drawing the
// pictures.
KORVALEN_TEST_APPLICATION(QGuiApplication);
