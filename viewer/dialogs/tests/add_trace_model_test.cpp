// The Add Waveform rules over a recording filter double and a graph
// document: the calls of a whole pass, reading in blocks, the analysis
// choice, error texts, the filter list and following the launcher.
#include "recording_filter.h"
#include "script/script.h"

#include "testsupport/temporary_hive.h"
#include "viewer/dialogs/add_trace_model.h"
#include "viewer/dialogs/vector_reader.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/graph/graph_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace addtrace_test {
namespace {

using viewerdlg::CAddTraceModel;
using viewerdlg::FilterEntry;
using viewerdlg::kFilterCommandBase;

// The list the viewer writes at every start, in that order.
const std::vector<FilterEntry> kBuiltIns = {{"Trova.MirrelFilter", "Active Simtrel Simulation"},
                                            {"Trova.PellmarkFilter/ProjFile", "Active Project Output File"},
                                            {"Trova.PellmarkFilter", "Spice Output Files (.OUT)"}};
// A command number is the base plus the entry's place in kBuiltIns, so reordering that list
// changes what these constants open.
constexpr int kLive = kFilterCommandBase, kProject = kFilterCommandBase + 1, kOutput = kFilterCommandBase + 2;

// Joins a real document and program to a fake host, whose filter records its calls and whose
// messages are kept instead of shown. The model stands last because it is built over the program
// and the host.
class AddTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        ASSERT_TRUE(doc_.OnNewDocument());
        // The document needs an active script bridge and must be the program's active one before a
        // test adds traces, since Add takes no document argument.
        doc_.Bridge()->Activate(true);
        program_.SetActiveDocument(&doc_);
        viewerdlg::FilterList list;
        list.LoadFrom({}, kBuiltIns);
        model.LoadFilterListFrom(list);
    }
    // Looks the filter up at each call instead of keeping a reference, so a derived fixture can
    // put another filter into the host.
    RecordingFilter& filter() { return *host.filter; }
    // Opens the listing and forgets the calls that took.
    void open_listing()
    {
        ASSERT_EQ(model.OpenOutputFile("/work/rc.out"), 1);
        filter().calls.clear();
    }
    // Searches the top level only; a vector inside a subcircuit folder is not found and gives
    // null. The pointer leads into the model's tree, so tests ask for it again after opening a
    // source.
    const viewerdlg::VectorItem* y_item(const std::string& text)
    {
        for (const auto& item : model.YTree())
            if (item.text == text)
                return &item;
        return nullptr;
    }

    graphdoc::CTrovaDoc& doc() { return doc_; }

    testsupport::TemporaryHive hive_;
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program_{&shell};
    graphdoc::CTrovaDoc doc_{program_};
    FakeHost host;
    CAddTraceModel model{program_, host};
};

TEST_F(AddTraceTest, AWholePassCallsTheFilterInItsOrder)
{
    ASSERT_EQ(model.OpenOutputFile("/work/rc.out"), 1);
    model.SelectYItem(y_item("v(out)"));
    model.Add();
    // The whole list is compared, so an extra, dropped or swapped call fails. The two literals of
    // the first entry join into one string. The double holds 250000 points, which takes three
    // requests, from 0, 100000 and 200000; the last asks for a full block although only 50000
    // points are left.
    const std::vector<std::string> expected = {
        "SetBasePath(/opt/korvalen/pv"
        ")",
        "Load(/work/rc.out)",
        "GetSource",
        "Plots",
        "GetVectorLength(tran1)",
        "UsableFilters",
        "RecommendedFilters",
        "SetFilters(Voltages\nOther)",
        "Vectors(tran1)",
        "UsableModifiers(tran1)",
        "GetVectorData(tran1,*,v(out),,0,100000)",
        "GetVectorData(tran1,*,v(out),,100000,100000)",
        "GetVectorData(tran1,*,v(out),,200000,100000)",
    };
    EXPECT_EQ(filter().calls, expected);
    EXPECT_EQ(host.created, std::vector<std::string>{"Trova.PellmarkFilter"});
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(AddTraceTest, ReadsAllPointsOfALongVectorInBlocks)
{
    open_listing();
    graph::CGraphTrace* trace = model.ReadVectors("*", "v(out)", true);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(filter().calls_of("GetVectorData").size(), 3u);
    ASSERT_EQ(trace->GetLength(0), 250000);
    ASSERT_EQ(trace->GetLength(1), 250000);
    // The indices lie at both ends and on both sides of the first block boundary, where a lost or
    // repeated point would shift the values. The double's y equals the index and its x is a
    // millionth of it.
    for (int i : {0, 99999, 100000, 200000, 249999}) {
        EXPECT_DOUBLE_EQ(trace->GetValue(1, i, false), i) << i;
        EXPECT_DOUBLE_EQ(trace->GetValue(0, i, false), i * 1e-6) << i;
    }
    // A trace from ReadVectors that is not handed to a document belongs to the caller, so the
    // tests delete it with its vectors.
    graph::CGraphTrace::DeleteVectors(trace);
}

TEST_F(AddTraceTest, BlocksWhoseXAndYCountsDifferAreRefused)
{
    // short_block is the start of the block whose counts differ. When it is the first nothing
    // usable was read and there is no trace; when it is a later one the full blocks before it are
    // kept, 100000 or 200000 points.
    struct Case {
        std::int32_t short_block;
        int kept_points; // -1: no trace
    } cases[] = {{0, -1}, {100000, 100000}, {200000, 200000}};
    for (const Case& c : cases) {
        filter().short_block_at = c.short_block;
        host.messages.clear();
        open_listing();
        graph::CGraphTrace* trace = model.ReadVectors("*", "v(out)", true);
        // Even a read that keeps its earlier blocks reports the bad one, and only once.
        EXPECT_EQ(host.messages, std::vector<std::string>{"Invalid vector data."}) << c.short_block;
        if (c.kept_points < 0) {
            EXPECT_EQ(trace, nullptr);
        } else {
            ASSERT_NE(trace, nullptr);
            EXPECT_EQ(trace->GetLength(0), c.kept_points);
            EXPECT_EQ(trace->GetLength(1), c.kept_points);
        }
        graph::CGraphTrace::DeleteVectors(trace);
    }
}

TEST_F(AddTraceTest, AFailingReadShowsTheFilterTextOnlyWhenReporting)
{
    open_listing();
    filter().data_code = filters::kFilterCannotRead;
    // The last argument decides whether a failure is shown. The result is null either way, so a
    // silent caller learns of it from the pointer alone.
    EXPECT_EQ(model.ReadVectors("*", "v(out)", false), nullptr);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(model.ReadVectors("*", "v(out)", true), nullptr);
    EXPECT_EQ(host.messages, std::vector<std::string>{"**** ERROR: Unable to read file. ****"});
    EXPECT_EQ(host.captions, std::vector<std::string>{"Plotvane"});
}

TEST(FilterErrorText, FramesTheCodesThatHaveATextAndNoOthers)
{
    const struct {
        std::int32_t code;
        const char* text;
    } cases[] = {{2, "**** ERROR: Out of memory. ****"},
                 {9, "**** ERROR: CreateDispatch failed. ****"},
                 {10, "**** ERROR: QueryInterface failed. ****"},
                 {17, "**** ERROR: Unable to locate active source. ****"},
                 {18, "**** ERROR: No project has been defined. ****"},
                 {22, "**** ERROR: Visa interface has not been installed. ****"},
                 {0, ""},
                 {1, ""},
                 {6, ""},
                 {7, ""},
                 {16, ""},
                 {19, ""},
                 {99, ""},
                 {-1, ""}};
    // A code without a text must give an empty string and not an empty frame. The rows include
    // codes lying between those with texts, a large one and a negative one.
    for (const auto& c : cases)
        EXPECT_EQ(viewerdlg::FilterErrorText(c.code), c.text) << c.code;
}

TEST(AnalysisChoice, PrefersTransientThenWhatFollowsAnOperatingPoint)
{
    const struct {
        std::vector<std::string> plots;
        int expected;
    } cases[] = {{{"op1", "tran1"}, 1},
                 {{"op1", "ac1"}, 1},
                 {{"op1"}, 0},
                 {{"ac1", "op1", "tran2"}, 2},
                 {{"ac1", "dc1"}, 0},
                 {{}, -1},
                 {{"TRAN1"}, 0},
                 {{"actran"}, 0},
                 {{"op1", "actran", "dc1"}, 1}};
    // A transient is taken where there is one; otherwise the entry after an operating point, so
    // "op1, ac1" gives 1; otherwise the first, so "ac1, dc1" gives 0. A lone operating point gives
    // 0 and an empty list -1, which is no valid index.
    for (const auto& c : cases)
        EXPECT_EQ(viewerdlg::DefaultAnalysisIndex(c.plots), c.expected) << ::testing::PrintToString(c.plots);
}

TEST_F(AddTraceTest, APreferredAnalysisWinsWhenListed)
{
    filter().plots = "ac1\nop1\ntran1";
    filter().vectors["ac1"] = "v(out)\x01";
    open_listing();
    EXPECT_EQ(model.GetCurrentAnalysis(), "tran1");
    // Choosing ac1 by hand makes it the preference for later sources. The next file lists it and
    // opens on it, although a transient is there too; the third does not list it, so the default
    // rule picks tran1 again.
    model.SelectAnalysis(0);
    ASSERT_EQ(model.OpenOutputFile("/work/other.out"), 1);
    EXPECT_EQ(model.GetCurrentAnalysis(), "ac1");
    filter().plots = "op1\ntran1";
    ASSERT_EQ(model.OpenOutputFile("/work/third.out"), 1);
    EXPECT_EQ(model.GetCurrentAnalysis(), "tran1");
}

TEST_F(AddTraceTest, AnAnalysisPrefixSelectsThatAnalysisButNotInsideParentheses)
{
    open_listing();
    model.SelectAnalysis(0);
    ASSERT_EQ(model.GetCurrentAnalysis(), "op1");
    // The part before the dot names an analysis: it is switched to and cut from the name, so the
    // trace is called v(out) alone.
    graph::CGraphTrace* trace = model.ReadVectors("*", "tran1.v(out)", false);
    EXPECT_EQ(model.GetCurrentAnalysis(), "tran1");
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->GetVectorName(1), "v(out)");
    graph::CGraphTrace::DeleteVectors(trace);
    // Clearing makes the first recorded read that of the second name. Its dot stands inside
    // parentheses, so the name goes to the filter whole and the analysis stays tran1.
    filter().calls.clear();
    graph::CGraphTrace* dotted = model.ReadVectors("*", "v(a.b)", false);
    EXPECT_EQ(filter().calls_of("GetVectorData").front(), "GetVectorData(tran1,*,v(a.b),,0,100000)");
    graph::CGraphTrace::DeleteVectors(dotted);
}

TEST_F(AddTraceTest, AnOperatingPointGoesToTheOutputWindowNotTheGraph)
{
    open_listing();
    model.SelectAnalysis(0);
    model.SelectYItem(y_item("v(out)"));
    const std::size_t plots_before = doc().Plots().size();
    model.Add();
    // The double's values equal the point's index, so the single point of an operating point reads
    // 0.
    EXPECT_EQ(shell.output, "v(out) = 0 volts\r\n");
    // The count of plots is compared with the one taken before, so the test does not rely on how
    // many a new document starts with.
    EXPECT_EQ(doc().Plots().size(), plots_before);
}

TEST_F(AddTraceTest, AddedTraceReachesTheDocument)
{
    open_listing();
    model.SelectYItem(y_item("v(in)"));
    model.Add();
    ASSERT_NE(doc().CurrentPlot(), nullptr);
    graph::CGraphTrace* trace = doc().CurrentPlot()->FindTraceByName("v(in)");
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->GetLength(1), 250000);
    // No X item was selected, so the x vector comes from the analysis itself and is marked
    // implicit.
    EXPECT_TRUE(trace->GetVector(0)->IsImplicitX());
}

// The filter's points rise from 0 to 249999 over three blocks: the graph's
// axes, autoscaled as the trace comes in, hold the last block's points too.
TEST_F(AddTraceTest, TheAutoscaledAxesHoldEveryBlocksPoints)
{
    open_listing();
    model.SelectYItem(y_item("v(out)"));
    model.Add();
    ASSERT_NE(doc().CurrentPlot(), nullptr);
    const graph::CGraphTrace* trace = doc().CurrentPlot()->FindTraceByName("v(out)");
    ASSERT_NE(trace, nullptr);
    // The data maximum is exact: had the last block been left out it would be 199999. The axis
    // limits are tested with inequalities only, because autoscaling may round them outwards.
    EXPECT_EQ(trace->GetDataMax(1, false), 249999.0);
    EXPECT_EQ(trace->GetDataMax(0, false), 249999 * 1e-6);
    EXPECT_GE(trace->AxisMaximum(1), 249999.0);
    EXPECT_LE(trace->AxisMinimum(1), 0.0);
    EXPECT_GE(trace->AxisMaximum(0), 249999 * 1e-6);
}

TEST_F(AddTraceTest, VectorTreesHoldSubcircuitFoldersAndTheDefaultX)
{
    // The byte after a name holds its flags, and the length 27 counts them along with the line
    // breaks. Flag 4 marks time as the default x, which keeps it out of the Y tree; flag 2 marks a
    // test point, which enables the test point button.
    filter().vectors["tran1"] = std::string("v(1)\ni(vin)\x01\nv(2:x1)\x02\ntime\x04", 27);
    open_listing();
    const auto& y = model.YTree();
    ASSERT_EQ(y.size(), 3u);
    // The folder comes first and the plain vectors follow in order of name, so i(vin) stands
    // before v(1) although the filter listed it later.
    EXPECT_EQ(y[0].text, ":x1 Subcircuit");
    ASSERT_EQ(y[0].children.size(), 1u);
    EXPECT_EQ(y[0].children[0].text, "v(2:x1)");
    EXPECT_EQ(y[1].text, "i(vin)");
    EXPECT_EQ(y[1].flags, 1u);
    EXPECT_EQ(y[2].text, "v(1)");
    ASSERT_EQ(model.XTree().size(), 4u);
    EXPECT_EQ(model.XTree()[0].text, "default - time");
    EXPECT_TRUE(model.AllTestPointsEnabled());
    EXPECT_EQ(model.AddText(), "Add");
}

TEST_F(AddTraceTest, TreeEdgeCases)
{
    // Three lists at the edges. 0x14 contains the bit 0x04 of a default x, so clock leaves the Y
    // tree empty, yet the button is enabled and says "Read". An empty list still leaves one item
    // in the Y tree, but nothing can be added.
    const struct {
        std::string list;
        std::size_t y_items;
        std::string first_x;
        std::string add_text;
        bool add_enabled;
    } cases[] = {
        {std::string("clock\x14", 6), 0, "default - clock", "Read", true},
        {"", 1, "default", "Add", false},
        {"a(w)\nb", 2, "default", "Add", true},
    };
    for (const auto& c : cases) {
        filter().vectors["tran1"] = c.list;
        open_listing();
        EXPECT_EQ(model.YTree().size(), c.y_items) << c.list;
        EXPECT_EQ(model.XTree().front().text, c.first_x) << c.list;
        EXPECT_EQ(model.AddText(), c.add_text) << c.list;
        EXPECT_EQ(model.AddEnabled(), c.add_enabled) << c.list;
    }
    // These read what the last row left behind, so that row must stay last. The "(w)" is taken off
    // the name and becomes the writable flag.
    EXPECT_EQ(model.YTree().front().text, "a");
    EXPECT_EQ(model.YTree().front().flags, viewerdlg::kVectorWritable);
}

TEST_F(AddTraceTest, NameFiltersStartFromTheRecommendationAndScroll)
{
    filter().usable_filters = "A\nB\nC\nD\nE\nF\nG";
    filter().recommended = "TF";
    open_listing();
    // The recommendation has one letter per name: T switches A on and F switches B off. The names
    // beyond its end, C to G, start switched on.
    EXPECT_EQ(model.NameFilterStates(), (std::vector<int>{1, 0, 1, 1, 1, 1, 1}));
    model.ScrollNameFilters(3, 0);
    // With seven names the first visible one goes no further than index 2, which puts the last
    // name in row 4; the next scroll leaves it there.
    EXPECT_EQ(model.FirstVisibleFilter(), 2);
    model.ScrollNameFilters(1, 0);
    EXPECT_EQ(model.FirstVisibleFilter(), 2);
    // A click keeps the state for later sources offering the same name.
    model.ApplyNameFilters(4); // "G"
    // The argument is a visible row, so row 4 with first index 2 means index 6, "G". B was off
    // from the start, which leaves A, C, D, E and F.
    EXPECT_EQ(filter().calls_of("SetFilters").back(), "SetFilters(A\nC\nD\nE\nF)");
    open_listing();
    // The new source lists the names in another order. G is still off and A on, so the state is
    // kept by name and not by position.
    filter().usable_filters = "G\nA";
    ASSERT_EQ(model.OpenOutputFile("/work/b.out"), 1);
    EXPECT_EQ(model.NameFilterStates(), (std::vector<int>{0, 1}));
}

TEST_F(AddTraceTest, OpeningErrorsAreReportedOnlyInteractively)
{
    const struct {
        const char* what;
        int command;
        bool creation_fails;
        bool running;
        std::int32_t load_code;
        const char* message; // null: none
    } cases[] = {
        {"no filter object", kOutput, true, false, 0, "**** ERROR: CreateDispatch failed. ****"},
        {"live run absent", kLive, false, false, 0, "**** ERROR: Unable to locate active source. ****"},
        {"cancelled", kOutput, false, false, filters::kFilterCancelled, nullptr},
        {"unreadable", kOutput, false, false, filters::kFilterCannotOpen, "**** ERROR: Unable to open file. ****"},
    };
    // Each row opens twice, first silently and then interactively, and fails both times; only the
    // second may show a message. All the switches are set anew in each pass, so no row inherits a
    // failure from the one before.
    for (const auto& c : cases) {
        host.creation_fails = c.creation_fails;
        host.view.open = true;
        host.view.simulator_running = c.running;
        filter().load_code = c.load_code;
        host.messages.clear();
        EXPECT_EQ(model.OpenSource(c.command, false), 0) << c.what;
        EXPECT_TRUE(host.messages.empty()) << c.what;
        EXPECT_EQ(model.OpenSource(c.command, true), 0) << c.what;
        // A cancelled load also returns 0 but shows nothing even interactively, since the user
        // already knows.
        EXPECT_EQ(host.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.what;
    }
}

TEST_F(AddTraceTest, APlainFileOpensWhileTheLauncherHoldsNoProject)
{
    // The mailbox is open but holds no circuit name. That stops only the entry that needs a
    // project, not a file opened by its path.
    host.view.open = true;
    EXPECT_EQ(model.OpenOutputFile("/work/rc.out"), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(model.OpenSource(kProject, true), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{"**** ERROR: No project has been defined. ****"});
}

TEST_F(AddTraceTest, ASourceWithoutNameStaysAttachedWithoutALine)
{
    filter().source = "";
    // The load itself succeeds, but an empty source name counts as a failure: the result is 0 and
    // no line is added.
    EXPECT_EQ(model.OpenSource(kOutput, true, "x.out"), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{"**** ERROR: QueryInterface failed. ****"});
    EXPECT_TRUE(model.Sources().empty());
    // The filter names a live run with a trailing ".live", which is cut from the line's text.
    filter().source = "C:\\work\\amp.cir.live";
    host.view = {true, true, "amp", "C:\\work\\"};
    ASSERT_EQ(model.OpenSource(kLive, true), 1);
    ASSERT_EQ(model.Sources().size(), 1u);
    EXPECT_EQ(model.Sources()[0].text, "C:\\work\\amp.cir");
    EXPECT_EQ(model.Sources()[0].Shown(), "/work/amp.cir") << "the Source box shows the path as this machine names it";
    // Choosing the open live run again does nothing.
    filter().calls.clear();
    // The 0 means that nothing new was opened, not that something failed: there is no filter call
    // and the line stays selected.
    EXPECT_EQ(model.OpenSource(kLive, true), 0);
    EXPECT_TRUE(filter().calls.empty());
}

TEST_F(AddTraceTest, OneRunArmsOneSilentReloadOfTheProjectOutput)
{
    host.view = {true, false, "rc", "C:\\work\\"};
    host.existing_files = {"C:\\work\\rc.out"};
    model.ReloadProjectOutput();
    EXPECT_TRUE(filter().calls.empty()) << "no run was seen";
    // Running is announced repeatedly during a run, so two notices must count as one run. The idle
    // notice after them arms the reload, and ReloadProjectOutput uses it up.
    model.OnSimulationRunning();
    model.OnSimulationRunning();
    model.OnSimulationIdle();
    model.ReloadProjectOutput();
    EXPECT_EQ(filter().calls_of("Load"), std::vector<std::string>{"Load(C:\\work\\rc.out)"});
    EXPECT_TRUE(filter().calls_of("SetBasePath").empty());
    // Idle without a run before it does not arm a second reload. The calls are not cleared in this
    // test, so the count stays at the first load.
    model.OnSimulationIdle();
    model.ReloadProjectOutput();
    EXPECT_EQ(filter().calls_of("Load").size(), 1u);
    // A missing output file is skipped silently.
    host.existing_files.clear();
    // This run does arm a reload, but the host no longer has the output file, so nothing is loaded
    // and nothing is shown.
    model.OnSimulationRunning();
    model.OnSimulationIdle();
    model.ReloadProjectOutput();
    EXPECT_EQ(filter().calls_of("Load").size(), 1u);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(AddTraceTest, OpenFileByNameChoosesTheFilterFromTheName)
{
    viewerdlg::FilterList list;
    // The extensions stand in the descriptions, which is how ".csd; .txt" leads to the fourth
    // entry.
    list.LoadFrom({}, {kBuiltIns[0], kBuiltIns[1], kBuiltIns[2], {"Trova.DorrikFilter", "CSDF Files (.csd; .txt)"}});
    model.LoadFilterListFrom(list);
    const struct {
        const char* name;
        const char* prog_id; // null: refused
        const char* loaded;
    } cases[] = {{"\"/w/a.out\"", "Trova.PellmarkFilter", "Load(/w/a.out)"},
                 {"/w/b.CSD", "Trova.DorrikFilter", "Load(/w/b.CSD)"},
                 {"/w/c.xyz", nullptr, nullptr},
                 {".x", nullptr, nullptr}};
    // Quotes around a name are taken off and the extension is compared without regard to case, so
    // "/w/b.CSD" finds ".csd". An unlisted extension and the bare ".x" are refused with 0.
    for (const auto& c : cases) {
        host.created.clear();
        filter().calls.clear();
        filter().source = std::string(c.name) + " extra";
        EXPECT_EQ(model.OpenFileByName(c.name), c.prog_id ? 1 : 0) << c.name;
        if (c.prog_id) {
            EXPECT_EQ(host.created, std::vector<std::string>{c.prog_id});
            EXPECT_EQ(filter().calls_of("Load"), std::vector<std::string>{c.loaded});
        }
    }
    // The live simulation for a circuit, with no file name.
    host.view = {true, true, "amp", "C:\\w\\"};
    filter().calls.clear();
    EXPECT_EQ(model.OpenFileByName("\"C:\\w\\amp.cir\""), 1);
    EXPECT_EQ(filter().calls_of("Load"), std::vector<std::string>{"Load()"});
    filter().calls.clear();
    // The name of the source already selected returns 1 without a filter call. OpenSource answers
    // 0 in the same situation, so the two results must not be treated alike.
    EXPECT_EQ(model.OpenFileByName(model.Sources()[static_cast<std::size_t>(model.SelectedSource())].text), 1);
    EXPECT_TRUE(filter().calls.empty());
}

} // namespace
} // namespace addtrace_test

namespace addtrace_test {
namespace {

TEST_F(AddTraceTest, AllTestPointsAddsTestPointsAndListsOperatingPoints)
{
    // The byte 2 marks v(1) and v(3) as test points; v(2) has no flag and must be left out. The
    // length 22 counts the flag bytes and line breaks too.
    filter().vectors["tran1"] = std::string("v(1)\x02\nv(2)\nv(3)\x02\ntime\x04", 22);
    open_listing();
    model.OnAllTestPoints();
    ASSERT_NE(doc().CurrentPlot(), nullptr);
    int shown = 0;
    // v(2) weighs 100 and the others 1, so a v(2) in any plot pushes the sum far past the expected
    // 2.
    for (const graph::CGraphPlot* plot : doc().Plots())
        for (const char* name : {"v(1)", "v(2)", "v(3)"})
            shown += plot->FindTraceByName(name) ? (std::string(name) == "v(2)" ? 100 : 1) : 0;
    EXPECT_EQ(shown, 2) << "v(1) and v(3), not v(2)";
    // Redrawing must be unlocked again once the traces are in, or the window would stay unpainted.
    EXPECT_FALSE(program_.redraw_locked);

    // Neither vector is flagged, yet both are listed: for an operating point the button prints all
    // values, ordered by name under a heading, instead of adding test point traces.
    filter().vectors["op1"] = "v(out)\nv(in)";
    model.SelectAnalysis(0);
    model.OnAllTestPoints();
    EXPECT_EQ(shell.output, "op1 (operating point):\r\nv(in) = 0 volts\r\nv(out) = 0 volts\r\n");
}

TEST_F(AddTraceTest, ASourceLineThatNoLongerLoadsIsRemoved)
{
    open_listing();
    ASSERT_EQ(model.OpenOutputFile("/work/second.out"), 1);
    // The source line follows what the filter reports and not the path given. The opening before
    // this still reported the first source and added no line, so three openings leave two lines.
    filter().source = "/work/second.out";
    ASSERT_EQ(model.OpenOutputFile("/work/second.out"), 1);
    ASSERT_EQ(model.Sources().size(), 2u);
    filter().load_code = filters::kFilterCannotOpen;
    // Choosing a line loads it again. When that fails the host beeps, the line is removed and the
    // selection falls to the remaining one, now at index 0.
    model.SelectSource(0);
    EXPECT_EQ(host.beeps, 1);
    ASSERT_EQ(model.Sources().size(), 1u);
    EXPECT_EQ(model.Sources()[0].text, "/work/second.out");
    EXPECT_EQ(model.SelectedSource(), 0);
}

TEST_F(AddTraceTest, ANamedXVectorIsLoadedAndPlottedByTheInterpreter)
{
    open_listing();
    model.SelectYItem(y_item("v(out)"));
    const viewerdlg::VectorItem* x = nullptr;
    for (const auto& item : model.XTree())
        if (item.text == "v(in)")
            x = &item;
    ASSERT_NE(x, nullptr);
    model.SelectXItem(x);
    model.Add();
    // The text ends with the start of the block: the later blocks start with 1 or 2, so only the
    // first request of each vector matches. One match each shows that x and y are read separately,
    // once apiece.
    EXPECT_EQ(filter().calls_of("GetVectorData(tran1,*,v(in),,0").size(), 1u);
    EXPECT_EQ(filter().calls_of("GetVectorData(tran1,*,v(out),,0").size(), 1u);
    EXPECT_EQ(model.GetSourcePath(false), "/work");
}

} // namespace
} // namespace addtrace_test

namespace addtrace_test {
namespace {

TEST_F(AddTraceTest, AFilterThatGoesAwayIsDroppedWithItsSourceLine)
{
    // Four different ways into the filter, all of which must end alike: one message with the
    // caption "Error", no source line and an empty source path.
    const struct {
        const char* what;
        std::function<void(CAddTraceModel&)> act;
    } cases[] = {
        {"reading", [](CAddTraceModel& m) { graph::CGraphTrace::DeleteVectors(m.ReadVectors("*", "v(out)", true)); }},
        {"choosing an analysis", [](CAddTraceModel& m) { m.SelectAnalysis(0); }},
        {"a name filter", [](CAddTraceModel& m) { m.ApplyNameFilters(0); }},
        {"adding", [](CAddTraceModel& m) { m.Add(); }},
    };
    for (const auto& c : cases) {
        // The pass before dropped the filter, so each pass revives it and opens the listing again.
        // The item is selected before the filter goes, because the last action needs a selection
        // to get as far as reading.
        filter().gone = false;
        open_listing();
        model.SelectYItem(y_item("v(out)"));
        host.messages.clear();
        host.captions.clear();
        filter().gone = true;
        c.act(model);
        EXPECT_EQ(host.messages, std::vector<std::string>{"the filter has gone"}) << c.what;
        EXPECT_EQ(host.captions, std::vector<std::string>{"Error"}) << c.what;
        EXPECT_TRUE(model.Sources().empty()) << c.what;
        EXPECT_EQ(model.GetSourcePath(true), "") << c.what;
    }
}

} // namespace
} // namespace addtrace_test

namespace addtrace_test {
namespace {

// The recording filter with the DSP-communicator filter's members 14..18.
class DspFilter : public RecordingFilter {
public:
    // What member 14 returns; 0 stands for success, and a test sets another value to make a write
    // fail.
    int write_result = 0;
    // Members 14 to 17 record their arguments and give fixed answers that the tests recognise: 7,
    // 2.5 and "main". Member 18 answers true without recording itself, so a call to it does not
    // appear in the expected lists. Other members go to the base class.
    platform::Variant invoke(platform::DispId id, platform::CallKind kind, platform::DispatchArgs args) override
    {
        using platform::Variant;
        switch (id) {
        case 14:
            calls.push_back("Write(" + args[0].toString() + "," + std::to_string(args[1].toDouble()) + ")");
            return Variant::fromInt(write_result);
        case 15: calls.push_back("Find(" + args[0].toString() + ")"); return Variant::fromInt(7);
        case 16: calls.push_back("Get(" + args[0].toString() + ")"); return Variant::fromDouble(2.5);
        case 17: calls.push_back("Symbol(" + std::to_string(args[0].toInt()) + ")"); return Variant::fromString("main");
        case 18: return Variant::fromBool(true);
        default: return RecordingFilter::invoke(id, kind, std::move(args));
        }
    }
};

class DspTest : public AddTraceTest {
protected:
    void SetUp() override
    {
        AddTraceTest::SetUp();
        // The filter is exchanged before a source is opened, so the model gets this one. The list
        // then has a single entry, which makes kFilterCommandBase the DSP filter instead of the
        // live simulation.
        host.filter = std::make_shared<DspFilter>();
        viewerdlg::FilterList list;
        list.LoadFrom({}, {{"Trova.DspComFilter", "DSP Communicator"}});
        model.LoadFilterListFrom(list);
    }
};

TEST_F(DspTest, VariablesAreReachedOnlyThroughTheDspFilter)
{
    // Without the DSP filter each call gives its own fixed answer and leaves the filter alone: 15
    // for a write, 0 for a lookup, 1.0 for a value, an empty text and false.
    EXPECT_EQ(model.WriteDspValue("share_a", 1.0), 15);
    EXPECT_EQ(model.IsDspNode("a"), 0);
    EXPECT_EQ(model.GetDspValue("a"), 1.0);
    EXPECT_EQ(model.GetDspValueText("a"), "");
    EXPECT_FALSE(model.ResetDspComm());
    EXPECT_TRUE(filter().calls.empty());

    ASSERT_EQ(model.OpenSource(kFilterCommandBase, true, "link"), 1);
    EXPECT_EQ(model.AddText(), "Read");
    EXPECT_EQ(model.DoneText(), "Write");
    filter().calls.clear();
    // Values are written as signed 16-bit numbers, so 40000 becomes 40000 - 65536 = -25536.
    EXPECT_EQ(model.WriteDspValue("share_a", 40000.0), 0);
    EXPECT_EQ(model.IsDspNode("a"), 7);
    // A leading question mark asks the user for the name. The prompt gives none here, so the
    // result is 0 and no Find is recorded.
    EXPECT_EQ(model.IsDspNode("?which node"), 0) << "a prompt cancelled";
    EXPECT_EQ(model.GetDspValue("b"), 2.5);
    EXPECT_TRUE(model.ResetDspComm());
    EXPECT_EQ(filter().calls, (std::vector<std::string>{"Write(share_a,-25536.000000)", "Find(a)", "Get(b)"}));
    model.SelectAnalysis(0); // op1: one point, value 0
    EXPECT_EQ(model.GetDspVectorValue("v(out)"), 0.0);
    EXPECT_EQ(model.GetDspValueText("v(out)"), "main");
    model.dsp_reads_paused = true;
    // The largest double means that no value was read, so callers must compare with it before
    // using a result. Pausing gives it although the same read worked just before.
    EXPECT_EQ(model.GetDspVectorValue("v(out)"), std::numeric_limits<double>::max());
}

// A failed read with the DSP filter opens the DSP message window once; while
// it is open a lost connection goes to the interpreter's error output.
TEST_F(DspTest, FailedReadsOpenOneMessageWindow)
{
    ASSERT_EQ(model.OpenSource(kFilterCommandBase, true, "link"), 1);
    model.SelectAnalysis(0);
    filter().data_code = filters::kFilterNoActiveSource;
    script::StringSink errors;
    // The sink is global to the interpreter and errors is a local object, so the previous sink
    // must be back in place before the test returns.
    script::ScriptSink* const previous_sink = &script::sink();
    script::set_sink(&errors);
    const double none = std::numeric_limits<double>::max();
    EXPECT_EQ(model.GetDspVectorValue("v(out)"), none);
    // The first failure goes to the message window with a beep, and the interpreter's error output
    // stays empty.
    EXPECT_EQ(host.dsp_messages, std::vector<std::string>{viewerdlg::FilterErrorText(filters::kFilterNoActiveSource)});
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(model.DspMessageOpen());
    EXPECT_TRUE(host.messages.empty()) << "no modal box with the DSP filter";
    EXPECT_EQ(errors.transcript, "");

    EXPECT_EQ(model.GetDspVectorValue("v(out)"), none);
    EXPECT_EQ(host.dsp_messages.size(), 1u) << "the window is still open";
    // While the window is open the same failure becomes a line of text that names the vector, so a
    // script reading in a loop does not pile up windows.
    EXPECT_EQ(errors.transcript, "Error: No DSP Connection to read v(out).\n");

    model.CloseDspMessage();
    EXPECT_EQ(host.dsp_message_closes, 1);
    EXPECT_FALSE(model.DspMessageOpen());
    EXPECT_EQ(model.GetDspVectorValue("v(out)"), none);
    EXPECT_EQ(host.dsp_messages.size(), 2u) << "a read after the window closed reports again";
    model.DspMessageClosed();
    script::set_sink(previous_sink);
}

// A DSP script: its lines run in the document's interpreter, the last part
// is the expression whose value comes back.
TEST_F(DspTest, ScriptsRunTheirLinesAndGiveTheLastExpression)
{
    // The result of a script that could not be run or evaluated, the same marker that failed reads
    // give.
    const double none = std::numeric_limits<double>::max();
    EXPECT_EQ(model.RunDspScript("1+1"), none) << "no DSP filter";
    ASSERT_EQ(model.OpenSource(kFilterCommandBase, true, "link"), 1);
    struct Case {
        const char* script;
        double value;
    } const cases[] = {
        {"1+1", 2.0},
        {"let a = 3\r\nlet b = a*2\r\nb+1", 7.0},
        {"  let c = 5\r\n   c * 2", 10.0},
        {"\r\n4", none}, // a CR LF at the very start ends no line; the expression stops at it
        {"let d = 1\r\n(", none},
    };
    // In the second row a is 3 and b is 6, so the closing b+1 gives 7. The last row's assignment
    // is valid, but its open parenthesis is no expression, so no value comes back.
    for (const Case& c : cases)
        EXPECT_EQ(model.RunDspScript(c.script), c.value) << c.script;
    model.dsp_reads_paused = true;
    EXPECT_EQ(model.RunDspScript("1+1"), none) << "reads paused";
}

// The "Write" button: a writable variable (flag 8) gets the number the user
// enters, a read-only one is explained, nothing selected beeps.
TEST_F(DspTest, WriteButtonWritesOnlyWritableVariables)
{
    filter().plots = "dsp";
    // The byte 8 after share_gain is its writable flag. count has none, and the flag rather than
    // the prefix in the name separates the two here.
    filter().vectors = {{"dsp", std::string("share_gain") + '\x08' + "\ncount"}};
    filter().lengths = {{"dsp", 1}};
    ASSERT_EQ(model.OpenSource(kFilterCommandBase, true, "link"), 1);
    model.SelectAnalysis(0);
    // Valid because SetUp put a DspFilter into the host; write_result is not a member of the base
    // class.
    auto& dsp = static_cast<DspFilter&>(filter());
    // The rows cover a plain write, the lowest 16-bit value, which passes unchanged, a cancelled
    // prompt, a write the filter refuses with a beep, a read-only variable and an empty selection.
    struct Case {
        const char* variable; // nullptr: nothing selected
        std::optional<double> answer;
        int filterResult;
        const char* call; // "" for none
        int beeps;
        const char* message;
    } const cases[] = {
        {"share_gain", 1234.0, 0, "Write(share_gain,1234.000000)", 0, ""},
        {"share_gain", -32768.0, 0, "Write(share_gain,-32768.000000)", 0, ""},
        {"share_gain", std::nullopt, 0, "", 0, ""},
        {"share_gain", 5.0, 3, "Write(share_gain,5.000000)", 1, ""},
        {"count", 5.0, 0, "", 0,
         "The variable \"count\" is read only.\r\nOnly variables declared with a \"share_\" prefix can be written."},
        {nullptr, 5.0, 0, "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "nothing");
        const viewerdlg::VectorItem* item = c.variable ? y_item(c.variable) : nullptr;
        if (c.variable) {
            ASSERT_NE(item, nullptr);
        }
        // Null clears the selection, which is the state the last row needs.
        model.SelectYItem(item);
        dsp.write_result = c.filterResult;
        host.number_answer = c.answer;
        host.number_prompts.clear();
        host.messages.clear();
        host.beeps = 0;
        filter().calls.clear();
        model.WriteSelectedDspVariable();
        // An empty text in a row stands for no call at all, and its first character tells the two
        // apart.
        EXPECT_EQ(filter().calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        EXPECT_EQ(host.beeps, c.beeps);
        EXPECT_EQ(host.messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (*c.message) {
            EXPECT_EQ(host.captions.back(), "Read Only");
        }
        // The number is asked for only once the variable is known to be writable; a read-only one
        // gets its explanation without a prompt.
        const bool asked = c.variable && std::string(c.variable) == "share_gain";
        EXPECT_EQ(host.number_prompts, asked ? std::vector<std::string>{c.variable} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace addtrace_test

namespace addtrace_test {
namespace {

// After a Monte Carlo batch the engine serving its results is the live
// simulation: opened, its plot list gives the Monte button when "ref" has
// vectors (a list that only names "prob" does not).
TEST(AddTraceMonteCarlo, TheBatchResultsOfferTheMonteButton)
{
    struct Case {
        const char* what;
        const char* ref_vectors;
        bool monte;
    };
    // Both rows list the same plots, "prob" among them, and differ only in whether "ref" has
    // vectors, so that alone decides the button.
    const Case cases[] = {
        {"batch results", "v(out)\nv(in)\ntime", true},
        {"prob without cases", "", false},
    };
    for (const Case& c : cases) {
        // Hive, program, host and model are made anew for each row, so the flag set by the first
        // cannot carry over to the second.
        testsupport::TemporaryHive hive;
        ASSERT_TRUE(hive.made());
        graphdoc::RecordingViewerShell shell;
        graphdoc::ViewerProgram program{&shell};
        FakeHost host;
        CAddTraceModel model{program, host};
        viewerdlg::FilterList list;
        list.LoadFrom({}, kBuiltIns);
        model.LoadFilterListFrom(list);
        // The live entry needs both: a mailbox that is open and a simulator reported as running.
        host.view.open = host.view.simulator_running = true;
        host.filter->plots = "constants\nref\nl1c1\nl1c2\nl1c3\nprob\nmontemax";
        host.filter->vectors = {{"ref", c.ref_vectors}, {"l1c1", "v(out)\ntime"}, {"prob", "prob"}};
        host.filter->lengths = {{"ref", 101}, {"l1c1", 101}, {"prob", 3}};
        EXPECT_EQ(model.OpenSource(kLive, false), 1) << c.what;
        EXPECT_EQ(host.created, std::vector<std::string>{"Trova.MirrelFilter"}) << c.what;
        EXPECT_EQ(model.MonteFlag(), c.monte) << c.what;
        EXPECT_EQ(model.MonteEnabled(), c.monte) << c.what;
        // The text is the same in both rows, so it does not tell whether the button can be used.
        EXPECT_EQ(model.MonteText(), "Monte") << c.what;
    }
}

} // namespace
} // namespace addtrace_test

namespace addtrace_test {
namespace {

// One trace of the document as a user reads it.
struct ShownTrace {
    std::string y, units;
    double value_at_1k;
    // The default lets the expected rows leave this out; the sweep's axis is tested separately
    // from the values.
    bool log_x = false;
};

// An AC plot of a complex v(out) over real frequencies, as the output
// listing gives it, with the five modifiers the dialog applies itself.
class AcAddTest : public AddTraceTest {
protected:
    void SetUp() override
    {
        AddTraceTest::SetUp();
        filter().plots = "ac1";
        filter().vectors["ac1"] = "v(out)\x01\nfrequency\x04";
        // Three decades of 10 points and the closing point make 31, with 1 kHz at index 20.
        filter().lengths["ac1"] = 31; // 10 Hz to 10 kHz, 10 points a decade
        filter().modifiers = "Mag*\nReal*\nImag*\nPhase*\ndB*";
    }
    // Adds v(out) with the Y Axis entry of that text.
    void add_with(const std::string& y_axis)
    {
        open_listing();
        ASSERT_EQ(model.GetCurrentAnalysis(), "ac1");
        model.SelectYItem(y_item("v(out)"));
        ASSERT_TRUE(model.YModifierVisible());
        const auto& modifiers = model.Modifiers();
        // The entry is found by its shown text, without the trailing star of the filter's list,
        // and its place in the list is what SelectYModifier takes.
        const auto entry = std::find_if(modifiers.begin(), modifiers.end(),
                                        [&](const CAddTraceModel::Modifier& m) { return m.text == y_axis; });
        ASSERT_NE(entry, modifiers.end()) << y_axis;
        model.SelectYModifier(static_cast<int>(entry - modifiers.begin()));
        model.Add();
    }
    std::vector<ShownTrace> shown() const
    {
        std::vector<ShownTrace> traces;
        for (const graph::CGraphPlot* plot : doc_.Plots())
            for (const graph::CGraphTrace* t : plot->Traces()) {
                const graph::CGraphVector* x = t->GetVector(0);
                int at_1k = 0;
                // Stops at the first frequency from 999 Hz up and not at exactly 1000, because a
                // computed decade sweep may land slightly below the round value.
                while (at_1k < x->PointCount() && x->GetValueAt(at_1k) < 999.0)
                    ++at_1k;
                traces.push_back(
                    {t->GetVectorName(1), t->GetVector(1)->GetUnitsText(), t->GetValue(1, at_1k, false), t->IsLog(0)});
            }
        return traces;
    }
};

TEST_F(AcAddTest, EachYAxisChoiceAddsOneTraceOfItsOwnKind)
{
    // The expected numbers are worked out from the double's complex constant: 20 times the base 10
    // logarithm of the magnitude for dB, and the angle turned from radians into degrees for the
    // phase.
    const std::complex<double> v = RecordingFilter::kAcValue;
    const struct {
        const char* y_axis;
        ShownTrace expected;
    } cases[] = {
        {"Mag", {"vmag(out)", "volts", std::abs(v)}},
        {"dB", {"vdb(out)", "db(volts)", 20 * std::log10(std::abs(v))}},
        {"Phase", {"vph(out)", "degrees", std::arg(v) * 180 / std::numbers::pi}},
        {"Real", {"vre(out)", "volts", v.real()}},
        {"Imag", {"vim(out)", "volts", v.imag()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y_axis);
        add_with(c.y_axis);
        const std::vector<ShownTrace> traces = shown();
        // Exactly one trace: neither the complex v(out) nor a helper vector may stay beside it.
        // This also relies on the undo at the end of the pass before, which empties the document.
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_EQ(traces[0].y, c.expected.y);
        EXPECT_EQ(traces[0].units, c.expected.units);
        EXPECT_NEAR(traces[0].value_at_1k, c.expected.value_at_1k, 1e-9);
        EXPECT_TRUE(traces[0].log_x) << "the sweep's frequencies grow by decades";
        // One undo takes the whole addition back.
        doc_.OnEditUndo();
        EXPECT_TRUE(shown().empty());
    }
}

// Without a modifier the complex trace is what the user asked for: a second
// one of the same name stays beside the first.
TEST_F(AcAddTest, WithoutAModifierEachAddShowsTheComplexTrace)
{
    // With no modifiers on offer the Y Axis choice is hidden, and Add passes the complex vector on
    // as it is.
    filter().modifiers.clear();
    for (int i = 0; i < 2; ++i) {
        open_listing();
        model.SelectYItem(y_item("v(out)"));
        ASSERT_FALSE(model.YModifierVisible());
        model.Add();
    }
    std::vector<std::string> names;
    for (const ShownTrace& t : shown())
        names.push_back(t.y);
    // Sorted because the order of plots and traces does not matter here. The second trace gets the
    // suffix "#a", so both can be told apart by name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"v(out)", "v(out)#a"}));
}

TEST_F(AcAddTest, ALinearSweepKeepsALinearFrequencyAxis)
{
    // Only the spacing of the frequencies changes from the decade tests. The axis stays linear
    // although the analysis is still ac1, so the choice follows the sweep and not the kind of
    // analysis.
    filter().ac_decade = false;
    add_with("Mag");
    const std::vector<ShownTrace> traces = shown();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_FALSE(traces[0].log_x);
}

} // namespace
} // namespace addtrace_test
