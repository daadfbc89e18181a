// Vectors a script names, read afresh through the Add Waveform model for
// the graph documents: over the open source, over the active simulation
// opened first, and the reasons when nothing could be read.
#include "recording_filter.h"

#include "testsupport/temporary_hive.h"
#include "viewer/dialogs/add_trace_model.h"
#include "viewer/dialogs/script_source_reader.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"

#include <gtest/gtest.h>

namespace addtrace_test {
namespace {

using viewerdlg::FilterEntry;
using viewerdlg::ReadScriptSourceVector;

const std::vector<FilterEntry> kBuiltIns = {{"Trova.MirrelFilter", "Active Simtrel Simulation"},
                                            {"Trova.PellmarkFilter", "Spice Output Files (.OUT)"}};

class ScriptSourceReader : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        // Graph vectors take their units through the interpreter's context.
        ASSERT_TRUE(doc_.OnNewDocument());
        doc_.Bridge()->Activate(true);
        viewerdlg::FilterList list;
        list.LoadFrom({}, kBuiltIns);
        model.LoadFilterListFrom(list);
        // Gives the fake source one group, tran1, with four points; the last index read below is
        // therefore 3.
        filter().lengths["tran1"] = 4;
    }
    RecordingFilter& filter() { return *host.filter; }

    // Each member is built after the ones it is given: shell before program_, program_ before
    // doc_, and program_ and host before model. Another order would hand over members not yet
    // built.
    testsupport::TemporaryHive hive_;
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program_{&shell};
    graphdoc::CTrovaDoc doc_{program_};
    FakeHost host;
    viewerdlg::CAddTraceModel model{program_, host};
};

TEST_F(ScriptSourceReader, ReadsTheNamedVectorFromTheOpenSource)
{
    ASSERT_EQ(model.OpenOutputFile("/work/rc.out"), 1);
    // Drops the calls made while opening, so the lists below hold only what the read itself
    // caused.
    filter().calls.clear();
    const auto read = ReadScriptSourceVector(model, "", "tran1.v(out)");
    ASSERT_NE(read.trace, nullptr) << read.reason;
    // The name has been split into the group tran1 and the vector v(out), and the empty x name is
    // passed on as an asterisk.
    EXPECT_EQ(filter().calls_of("GetVectorData"), std::vector<std::string>{"GetVectorData(tran1,*,v(out),,0,100000)"});
    EXPECT_EQ(filter().calls_of("Load"), std::vector<std::string>{}) << "the open source serves the read";
    EXPECT_EQ(read.trace->GetVectorName(1), "v(out)");
    ASSERT_EQ(read.trace->GetLength(1), 4);
    EXPECT_EQ(read.trace->GetValue(1, 3, false), 3.0);
    EXPECT_EQ(read.trace->GetValue(0, 3, false), 3e-6);
    // The trace belongs to the caller once it is returned, so each successful read is followed by
    // this release.
    graph::CGraphTrace::DeleteVectors(read.trace);
}

// A negative SelectedSource means that no source is open. With both view flags set the read
// creates the simulation's filter itself, and v(out), named without a group, is looked up in
// tran1.
TEST_F(ScriptSourceReader, WithoutAnOpenSourceTheActiveSimulationOpensFirst)
{
    ASSERT_LT(model.SelectedSource(), 0);
    host.view.open = true;
    host.view.simulator_running = true;
    const auto read = ReadScriptSourceVector(model, "time", "v(out)");
    ASSERT_NE(read.trace, nullptr) << read.reason;
    EXPECT_EQ(host.created, std::vector<std::string>{"Trova.MirrelFilter"});
    EXPECT_EQ(filter().calls_of("GetVectorData"),
              std::vector<std::string>{"GetVectorData(tran1,time,v(out),,0,100000)"});
    graph::CGraphTrace::DeleteVectors(read.trace);
}

// The cases share one fixture and run in this order. Only creation_fails, data_code and the
// messages are reset; the view flags set by the second case and the source opened by the third
// stay, so a case that relies on no open source has to come before the third.
TEST_F(ScriptSourceReader, NothingReadGivesTheReasonAndNoMessage)
{
    struct Case {
        const char* name;
        std::function<void(ScriptSourceReader&)> arrange;
        const char* reason;
    } cases[] = {
        {"no simulation running", [](ScriptSourceReader&) {}, "no data source is open"},
        {"no filter",
         [](ScriptSourceReader& t) {
             t.host.view.open = t.host.view.simulator_running = true;
             t.host.creation_fails = true;
         },
         "no data source is open"},
        {"read refused",
         [](ScriptSourceReader& t) {
             // A failed assertion returns from this lambda only, and the loop still goes on to
             // read and check the case.
             ASSERT_EQ(t.model.OpenOutputFile("/work/rc.out"), 1);
             t.filter().data_code = filters::kFilterCannotRead;
         },
         "the data source holds no vector v(out)"},
    };
    for (const Case& c : cases) {
        host.creation_fails = false;
        filter().data_code = 0;
        host.messages.clear();
        c.arrange(*this);
        const auto read = ReadScriptSourceVector(model, "", "v(out)");
        EXPECT_EQ(read.trace, nullptr) << c.name;
        EXPECT_EQ(read.reason, c.reason) << c.name;
        EXPECT_TRUE(host.messages.empty()) << c.name << ": " << ::testing::PrintToString(host.messages);
    }
}

} // namespace
} // namespace addtrace_test
