// The amplifier example's AC run read as a user reads it: the engine runs
// the example's netlist, the Add Waveform dialog opens the listing through
// the real listing filter and adds v(out) in dB; the one trace it makes has
// a logarithmic frequency axis and the gain ngspice gives at 1 kHz.
#include "real_filter_viewer.h"

#include "platform/process.h"
#include "testsupport/event_wait.h"
#include "testsupport/ngspice_run.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_vector.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = fs::path(KORVALEN_BIN_DIR).parent_path();
const std::string kEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The gain ngspice gives at 1 kHz for the netlist.
double ngspice_gain_at_1k(std::string netlist)
{
    partstest::InsertControl(netlist, "run\r\nmeas ac gain1k find vdb(out) at=1k\r\n");
    const std::map<std::string, double> results = partstest::RunNgspice("amp_ac_reference", netlist);
    EXPECT_EQ(results.count("gain1k"), 1u);
    return results.count("gain1k") ? results.at("gain1k") : 0.0;
}

// Runs the engine on the netlist as the launcher does when nothing is to be
// shown; the listing is written beside it.
void run_engine(const fs::path& netlist)
{
    std::string error;
    platform::Process engine = platform::Process::start(
        kEngine, {"-nographics", "-automode", "-uniquebill", "/xa", netlist.string()}, {}, &error);
    ASSERT_TRUE(engine.started()) << error;
    ASSERT_TRUE(engine.waitForExit(korvalen::test::kEventCeilingMs));
    ASSERT_EQ(engine.exitCode(), 0);
}

TEST(AcGainEndToEnd, TheAmplifiersGainInDbMatchesNgspiceOnALogAxis)
{
    const fs::path example = kBuild / "examples" / "amp" / "amp.CIR";
    ASSERT_TRUE(fs::exists(example)) << "build example_drawings";
    ASSERT_TRUE(fs::exists(addtrace_test::PellmarkTestRoot() + "/etc/classes.reg")) << "build pellmark_filter_testroot";
    const std::string netlist = read_file(example);
    ASSERT_NE(netlist.find(".AC DEC"), std::string::npos) << netlist;

    const fs::path folder = fs::temp_directory_path() / ("ac-gain-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path deck = folder / "amp.cir";
    std::ofstream(deck, std::ios::binary) << netlist;
    run_engine(deck);
    ASSERT_TRUE(fs::exists(folder / "amp.out"));

    addtrace_test::RealFilterViewer viewer(addtrace_test::PellmarkTestRoot(), addtrace_test::kListingFilterOnly);
    viewerdlg::CAddTraceModel& model = viewer.model;

    ASSERT_EQ(model.OpenOutputFile((folder / "amp.out").string()), 1);
    ASSERT_EQ(model.GetCurrentAnalysis(), "AC");
    const viewerdlg::VectorItem* out = nullptr;
    for (const auto& item : model.YTree())
        if (strcasecmp(item.text.c_str(), "v(out)") == 0)
            out = &item;
    ASSERT_NE(out, nullptr);
    model.SelectYItem(out);
    int db = -1;
    for (std::size_t i = 0; i < model.Modifiers().size(); ++i)
        if (model.Modifiers()[i].text == "dB")
            db = static_cast<int>(i);
    ASSERT_GE(db, 0);
    model.SelectYModifier(db);
    model.Add();

    std::vector<const graph::CGraphTrace*> traces;
    for (const graph::CGraphPlot* plot : viewer.doc.Plots())
        traces.insert(traces.end(), plot->Traces().begin(), plot->Traces().end());
    ASSERT_EQ(traces.size(), 1u);
    const graph::CGraphTrace& gain = *traces.front();
    EXPECT_EQ(strcasecmp(gain.GetVectorName(1).c_str(), "vdb(out)"), 0) << gain.GetVectorName(1);
    EXPECT_TRUE(gain.IsLog(0)) << "a DEC sweep is shown on a logarithmic frequency axis";
    const graph::CGraphVector& frequency = *gain.GetVector(0);
    int at_1k = -1;
    for (int i = 0; i < frequency.PointCount(); ++i)
        if (std::abs(frequency.GetValueAt(i) - 1000.0) < 1e-6)
            at_1k = i;
    ASSERT_GE(at_1k, 0) << "the sweep of 10 points a decade from 10 Hz passes 1 kHz";
    EXPECT_NEAR(gain.GetValue(1, at_1k, false), ngspice_gain_at_1k(netlist), 0.1);
    fs::remove_all(folder);
}

} // namespace
