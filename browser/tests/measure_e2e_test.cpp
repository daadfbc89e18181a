// A test configuration measured from end to end without a window: the
// netlister writes an RC low-pass with its measurement script, the launcher
// and the engine run it as an automatic run does, and the listing is read
// back and judged. The rise time lies within 1 % of 2.2·RC and passes its
// limits; a limit the circuit misses fails; the report equals its golden
// file.
#include "fake_drawing.h"

#include "browser/netlist/measure_report.h"
#include "browser/netlist/measure_script.h"
#include "browser/netlist/output_evaluation.h"
#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/spice_doc.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/text.h"
#include "testsupport/deck_agreement.h"
#include "testsupport/event_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace browser;
using namespace browsertest;

namespace {

namespace fs = std::filesystem;

// 1e3 times 1e-6 is 1 ms, so the nominal rise time in the test is 2.2 ms.
constexpr double kRcSeconds = 1e3 * 1e-6;           // 1k and 1u
constexpr std::time_t kListingTime = 1'781'700'000; // 17 Jun 26, 12:40 UTC

std::string ReadE2eFile(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = platform::readWholeFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// The position of a vector in the configuration's list, by its name.
int VectorPosition(SpiceDoc& doc, int config, const std::string& name)
{
    // Returns -1 both for a configuration without a list and for an unknown name. Entries of the
    // list can be null and are skipped. Case is ignored because the netlist may write the same
    // vector as V(out).
    VectorList* list = doc.VectorListOf(config);
    if (!list)
        return -1;
    for (std::size_t i = 0; i < list->references.size(); ++i)
        if (list->references[i] && platform::equalsNoCase(list->references[i]->GetVectorName(&doc), name))
            return static_cast<int>(i);
    return -1;
}

// Builds a test with one measurement of the given kind, so it also serves for the Max test. Tests
// and measurements sit behind unique_ptr, so the returned reference stays valid when a later call
// grows run.tests.
CMeasure& AddRiseTest(SimRun& run, int kind, const std::string& name, const std::string& userName, int vector,
                      double nominal, double relative)
{
    run.tests.push_back(std::make_unique<CTest>());
    CTest& test = *run.tests.back();
    test.kind = kind;
    test.name = name;
    test.userName = userName;
    test.measurements.push_back(std::make_unique<CMeasure>());
    CMeasure& m = *test.measurements.back();
    m.test = &test;
    m.vectorIndex = vector;
    m.nominal = nominal;
    // With the absolute part at zero the band is purely relative: 2.2 ms with 0.01 gives 2.178 to
    // 2.222 ms.
    m.relativeHigh = m.relativeLow = relative;
    m.absoluteHigh = m.absoluteLow = 0.0;
    return m;
}

// The launcher as an automatic run starts it, in the netlist's folder.
deckcheck::ProgramRun RunLauncher(const fs::path& netlist)
{
    platform::StartOptions options;
    options.environment = {{"Marriksdir", KORVALEN_ROOT_DIR}, {"QT_QPA_PLATFORM", "offscreen"}};
    // Only the file name is passed, since the process starts in the netlist's folder. The run is
    // bounded in time, so the caller checks `ended` before the exit code.
    return deckcheck::runBounded(std::string(KORVALEN_ROOT_DIR) + "/Marriks",
                                 {"-automode", "-nographics", "-runspice", netlist.filename().string()},
                                 netlist.parent_path(), "marriks", korvalen::test::kEventCeilingMs, options);
}

TEST(MeasuredRcEndToEnd, TheRiseTimeIsMeasuredJudgedAndReported)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The process id keeps parallel runs out of each other's folder.
    const fs::path folder = fs::path(testing::TempDir()) / ("measure_e2e_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    platform::ScopedRecordingMessages messages;
    CBrowserApp app;
    Drawing d{app};
    d.fake->path = (folder / "rc.drw").string();
    // UIC starts the capacitor uncharged. Without it the transient would begin at the operating
    // point, with out already at 1 V and no rise to measure. The 10 ms span is ten time constants,
    // which leaves v(out) within 0.005 % of its final value.
    d.fake->analyses["TRAN"] = ".TRAN 10u 10m 0 10u UIC\r\n";
    AddPart(d, "V", "1", {"in", "0"});
    AddPart(d, "R", "1k", {"in", "out"});
    AddPart(d, "C", "1u", {"out", "0"});
    d.doc->useControlBlock = 1;
    d.doc->SelectConfig(0);
    const int out = VectorPosition(*d.doc, 0, "v(out)");
    ASSERT_GE(out, 0) << "the node out has a vector";

    Simulation sim;
    sim.configNumber = 0;
    sim.setupName = "Standard";
    SimRun& run = *sim.GetRun(static_cast<int>(AnalysisKind::TRAN));
    CMeasure& rise = AddRiseTest(run, 9, "Trise", "Rise", out, 2.2 * kRcSeconds, 0.01);
    CMeasure& settled = AddRiseTest(run, 6, "Max", "Settled", out, 1.2, 0.05); // settles near 1 V

    ASSERT_EQ(d.doc->WriteNetlistFile(&sim, -1, 0), 1);
    // The streamed text is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    const std::string netlist = ReadE2eFile(folder / "rc.cir");
    ASSERT_NE(netlist.find("echo TRAN Analysis Measurements"), std::string::npos) << netlist;

    const deckcheck::ProgramRun launcher = RunLauncher(folder / "rc.cir");
    ASSERT_TRUE(launcher.ended) << launcher.errors;
    ASSERT_EQ(launcher.exitCode, 0) << launcher.output << launcher.errors;
    const fs::path listing = folder / "rc.out";
    ASSERT_TRUE(fs::exists(listing)) << launcher.output << launcher.errors;
    // Pins the listing's times before it is read, so the golden comparison below does not depend
    // on when the test ran.
    const struct timespec times[2] = {{kListingTime, 0}, {kListingTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, listing.c_str(), times, 0), 0);

    std::vector<std::string> problems;
    const DocumentOutputNames names(*d.doc, 0);
    // Takes the drawing's path, not the listing's, and writes the results into sim, where `rise`
    // and `settled` still refer to them.
    ASSERT_TRUE(ReadOutputFile(d.fake->path, sim, names, {},
                               [&problems](const std::string& message) { problems.push_back(message); }));
    EXPECT_TRUE(problems.empty()) << problems.front();

    EXPECT_EQ(rise.status, MeasureStatus::Measured) << ReadE2eFile(listing);
    // The exact 10 to 90 % rise is ln 9 · RC, about 2.197 ms, only 0.13 % below the nominal value.
    EXPECT_NEAR(rise.measuredValue, 2.2 * kRcSeconds, 0.01 * 2.2 * kRcSeconds);
    EXPECT_TRUE(rise.Passes()) << rise.measuredValue;
    EXPECT_EQ(settled.status, MeasureStatus::Measured);
    EXPECT_NEAR(settled.measuredValue, 1.0, 1e-3);
    // 1.2 with 5 % allows 1.14 to 1.26, so a correctly measured 1.0 must still fail.
    EXPECT_FALSE(settled.Passes()) << "the limits start at 1.14 V";

    ReportVectorNames vectorNames;
    // A null reference becomes an empty name instead of being dropped, because measurements
    // address this list by position.
    for (const auto& reference : d.doc->VectorListOf(0)->references)
        vectorNames.push_back(reference ? reference->GetVectorName(d.doc.get()) : std::string());
    std::vector<ReportTest> tree;
    for (const auto& test : run.tests)
        tree.push_back({test.get(), &run, "Main", sim.setupName, {}, &vectorNames});
    const ReportSaveResult saved = SaveMeasureReport(d.fake->path, BuildMeasureReport(tree, 4));
    ASSERT_EQ(saved.outcome, ReportSaveOutcome::Saved) << saved.message;
    EXPECT_EQ(saved.path, (folder / "rc.RPT").string());
    EXPECT_EQ(ReadE2eFile(folder / "rc.RPT"), ReadE2eFile(fs::path(KORVALEN_TEST_DATA) / "measured_rc.RPT"));
    // A failed ASSERT returns earlier and leaves the folder with its netlist and listing for
    // inspection.
    fs::remove_all(folder);
}

} // namespace
