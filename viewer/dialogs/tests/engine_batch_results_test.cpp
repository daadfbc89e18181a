// The results of a Monte Carlo batch served by the engine: three cases of an
// RC circuit with a toleranced resistor are run by engines of their own (as
// the launcher's batch runs them), then an engine started with
// "-montecarlo=LOTS,CASES" on the batch's folder serves one plot per case and
// the plots "ref", "constants", "prob" and "montemax", over which the Monte
// Carlo dialog's case scripts keep each case's result in the case's plot.
#include "common/ipc_billboard.h"
#include "engine/engine_options.h"
#include "engine/tests/listing_reader.h"
#include "engine/tests/session_test_support.h"
#include "filters/plotimage/plot_image_reader.h"
#include "launcher/launcher_state.h"
#include "launcher/ui/marriks_automation.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/tests/private_session_bus.h"
#include "testsupport/event_wait.h"
#include "viewer/dialogs/monte_carlo_scripts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::Variant;

const std::string kBatchEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";

// The case netlists differ in their drawn resistor only, as the launcher's
// Monte Carlo pass writes them.
constexpr const char* kResistors[] = {"1.000000K", "1.250000K", "800.000000"};

std::string caseNetlist(const char* resistor)
{
    return std::string("rc batch\nV1 in 0 DC 1 PULSE(0 1 0 1n 1n 1 2)\nR1 in out ") + resistor +
           "\nC1 out 0 1u\n.tran 10u 1m\n.end\n";
}

class EngineBatchResults : public ::testing::Test {
protected:
    static void TearDownTestSuite() { bus_.Stop(); }

    static void SetUpTestSuite()
    {
        bus_.Start();
        static int argc = 1;
        static char arg0[] = "engine_batch_results_test";
        static char* argv[] = {arg0, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
        if (platform::sessionBusAvailable()) {
            platform::setBusCallTimeout(korvalen::test::kEventCeilingMs);
            launcher::RegisterAutomation(launcher::Launcher(), "engine batch results test");
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus; run the test under dbus-run-session, as ctest does";
        launcher::MarriksObject(launcher::Launcher())->spiceAdvise.reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tessaly4-batch-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "rc");
        mailboxName_ = IpcBillboard::uniqueBillboardName((folder_ / "rc.cir").string());
        ASSERT_TRUE(mailbox_.open(mailboxName_).ok());
    }

    void TearDown() override
    {
        mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
        if (server_.started()) {
            korvalen::test::WaitForEvent([&] { return !server_.running(); });
            if (server_.running())
                server_.terminate();
        }
        mailbox_.release();
        fs::remove_all(folder_);
    }

    // Runs every case as a batch's engine does (at once, ending after it),
    // leaving L1C<n>.raw in the batch's folder.
    void runCases()
    {
        int n = 0;
        for (const char* resistor : kResistors) {
            const fs::path netlist = folder_ / "rc" / ("L1C" + std::to_string(++n) + ".cir");
            std::ofstream(netlist, std::ios::binary) << caseNetlist(resistor);
            std::string error;
            platform::Process run = platform::Process::start(
                kBatchEngine, {"-nographics", "-automode", "-uniquebill=" + mailboxName_, netlist.string()}, {},
                &error);
            ASSERT_TRUE(run.started()) << error;
            ASSERT_TRUE(run.waitForExit(korvalen::test::kEventCeilingMs));
            ASSERT_EQ(run.exitCode(), 0) << netlist;
            ASSERT_TRUE(fs::exists(folder_ / "rc" / ("L1C" + std::to_string(n) + ".raw")));
        }
    }

    // Starts the engine that serves the batch's results, as the launcher
    // does once the batch has ended, and waits for its session.
    std::shared_ptr<platform::Dispatch> serve(const std::string& size)
    {
        mailbox_.setByte(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherMark);
        mailbox_.setByte(IpcBillboard::kCompletionStatus, 0);
        // The batch's end leaves "run on" in byte 49; the results are not run.
        mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorRun);
        std::string error;
        server_ = platform::Process::start(kBatchEngine,
                                           {"-nographics", "-uniquebill=" + mailboxName_, "-montecarlo=" + size,
                                            (folder_ / "rc" / "L1C3.cir").string()},
                                           {}, &error);
        EXPECT_TRUE(server_.started()) << error;
        EXPECT_TRUE(korvalen::test::WaitForEvent([] {
            return launcher::MarriksObject(launcher::Launcher())->spiceAdvise != nullptr;
        })) << "the engine did not hand over its session";
        return launcher::MarriksObject(launcher::Launcher())->spiceAdvise;
    }

    static std::vector<double> vector(platform::Dispatch& session, const std::string& plot, const std::string& name)
    {
        return enginetest::SessionVectorValues(session, plot, name);
    }

    static inline platformtest::PrivateSessionBus bus_;
    fs::path folder_;
    std::string mailboxName_;
    IpcBillboard mailbox_;
    platform::Process server_;
};

TEST_F(EngineBatchResults, ServesOnePlotPerCaseAndTheKindPlots)
{
    runCases();
    std::shared_ptr<platform::Dispatch> session = serve("1,3");
    ASSERT_NE(session, nullptr);
    const std::vector<std::string> names = listing_test::lines(session->get("PlotNames").toString());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"l1c1", "l1c2", "l1c3", "ref", "constants", "prob", "montemax"}));
    EXPECT_EQ(names.size(), 7u);
    // Nothing was run: the results are the cases' own.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), 0);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorCommand), IpcBillboard::kSimulatorPause);

    EXPECT_EQ(vector(*session, "prob", "default"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(vector(*session, "montemax", "default"), (std::vector<double>{1, 2, 3}));
    session->put("SelectedPlot", Variant::fromString("ref"));
    const std::string refVectors = session->invoke(21, platform::CallKind::PropertyGet).toString();
    EXPECT_NE(refVectors.find("time\x04\n"), std::string::npos) << refVectors;
    EXPECT_NE(refVectors.find("v(out)\n"), std::string::npos) << refVectors;
    EXPECT_EQ(vector(*session, "ref", "v(out)"), vector(*session, "l1c1", "v(out)"));
}

// "set printmode = save", as the Monte Carlo dialog's case scripts begin:
// what print is given becomes the first vector of the current case's plot
// (where nextvector(null) finds it; the newest of the session's list), one vector per name however often it
// runs; "set printmode print" prints again.
TEST_F(EngineBatchResults, SavedPrintsBecomeTheCasePlotsFirstVector)
{
    runCases();
    std::shared_ptr<platform::Dispatch> session = serve("1,3");
    ASSERT_NE(session, nullptr);
    viewerdlg::FunctionChoice choice;
    choice.function = "max";
    choice.vector = "v(out)";
    choice.cursor_function = "homecursors";
    const viewerdlg::FunctionScript function = viewerdlg::BuildFunctionScript(choice);
    ASSERT_EQ(function.result_name, "max(v(out))");
    ASSERT_EQ(function.body, "homecursors\r\nprint max(v(out))\r\n");
    std::vector<double> maxima;
    for (int c = 1; c <= 3; ++c) {
        const std::string plot = "l1c" + std::to_string(c);
        for (int twice = 0; twice < 2; ++twice) {
            session->call("SendCommand",
                          {Variant::fromString("set printmode = save\r\nsetplot " + plot + "\r\n" + function.body)});
            EXPECT_EQ(session->get("OutputText").toString(), "") << plot;
            EXPECT_EQ(session->get("ErrorText").toString(), "") << plot << " " << twice;
        }
        session->put("SelectedPlot", Variant::fromString(plot));
        const std::vector<std::string> vectors =
            listing_test::lines(session->invoke(21, platform::CallKind::PropertyGet).toString());
        ASSERT_FALSE(vectors.empty());
        // Listed in the order they were made: the newest last (first in the plot).
        EXPECT_EQ(vectors.back(), function.result_name) << plot;
        EXPECT_EQ(std::count(vectors.begin(), vectors.end(), function.result_name), 1) << plot;
        const std::vector<double> saved = vector(*session, plot, function.result_name);
        const std::vector<double> out = vector(*session, plot, "v(out)");
        ASSERT_EQ(saved.size(), 1u) << plot;
        ASSERT_FALSE(out.empty());
        EXPECT_DOUBLE_EQ(saved[0], *std::max_element(out.begin(), out.end())) << plot << " " << out.size();
        maxima.push_back(saved[0]);
    }
    // A larger resistor charges the capacitor more slowly.
    EXPECT_GT(maxima[0], maxima[1]);
    EXPECT_LT(maxima[0], maxima[2]);

    session->call("SendCommand", {Variant::fromString("set printmode print\r\nsetplot l1c1\r\nprint max(v(in))\r\n")});
    EXPECT_NE(session->get("OutputText").toString().find("max(v(in))"), std::string::npos);
    session->put("SelectedPlot", Variant::fromString("l1c1"));
    EXPECT_EQ(session->invoke(21, platform::CallKind::PropertyGet).toString().find("max(v(in))"), std::string::npos);
}

// A case whose raw file is missing (a batch stopped early) is left out: the
// kind plots count the cases that were read.
TEST_F(EngineBatchResults, MissingCasesAreLeftOut)
{
    runCases();
    fs::remove(folder_ / "rc" / "L1C2.raw");
    std::shared_ptr<platform::Dispatch> session = serve("1,4");
    ASSERT_NE(session, nullptr);
    const std::vector<std::string> names = listing_test::lines(session->get("PlotNames").toString());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"l1c1", "l1c3", "ref", "constants", "prob", "montemax"}));
    EXPECT_EQ(vector(*session, "prob", "default"), (std::vector<double>{1, 2}));
}

TEST(EngineBatchSize, LotsAndCasesAreCheckedOnTheCommandLine)
{
    struct Case {
        const char* text;
        bool ok;
        int lots, cases;
    } cases[] = {{"1,3", true, 1, 3},        {"2,50000", true, 2, 50000}, {"0,3", false, 0, 0},  {"1,0", false, 0, 0},
                 {"3", false, 0, 0},         {"a,b", false, 0, 0},        {"-1,3", false, 0, 0}, {"1,3,4", false, 0, 0},
                 {"1000,1000", false, 0, 0}, {"1,9999999", false, 0, 0},  {"", false, 0, 0}};
    for (const Case& c : cases) {
        int lots = 0;
        int count = 0;
        EXPECT_EQ(engine::parseBatchSize(c.text, lots, count), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(lots, c.lots) << c.text;
            EXPECT_EQ(count, c.cases) << c.text;
        }
        std::string error;
        const auto options = engine::parseEngineArguments({std::string("-montecarlo=") + c.text, "x.cir"}, error);
        EXPECT_EQ(options.has_value(), c.ok) << c.text;
        if (options) {
            EXPECT_TRUE(options->servesBatch());
            EXPECT_FALSE(options->startsRunning());
        } else {
            EXPECT_NE(error.find("-montecarlo="), std::string::npos) << error;
        }
    }
}

} // namespace
