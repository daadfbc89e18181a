// A Monte Carlo batch through the real launcher and engine: Marriks runs
// three cases of an RC circuit whose resistor has a tolerance, in the
// batch's engine, and then leaves an engine serving the batch's results;
// a client reaches that engine's session through the launcher's SpiceAdvise,
// as the viewer's live-simulation source does, and finds one plot per case
// and the plots of the Monte Carlo dialog, each case with its own result.
#include "common/ipc_billboard.h"
#include "engine/tests/listing_reader.h"
#include "engine/tests/session_test_support.h"
#include "filters/plotimage/plot_image_reader.h"
#include "launcher/ui/marriks_automation.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/tests/private_session_bus.h"
#include "testsupport/event_wait.h"
#include "viewer/dialogs/monte_carlo_scripts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using platform::Variant;

class MonteCarloRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus_.Start(); }
    static void TearDownTestSuite() { bus_.Stop(); }

    void SetUp() override
    {
        static int argc = 1;
        static char arg0[] = "engine_montecarlo_e2e_test";
        static char* argv[] = {arg0, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
        ASSERT_TRUE(bus_.Running() && platform::sessionBusAvailable()) << "the test's own session bus did not start";
        platform::setBusCallTimeout(korvalen::test::kEventCeilingMs);
        root_ = fs::temp_directory_path() / ("korvalen-mc-road-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "sm");
        fs::create_directories(root_ / "proj");
        fs::create_symlink(fs::path(KORVALEN_ROOT_DIR) / "sm" / "Tessaly4", root_ / "sm" / "Tessaly4");
        circuit_ = (root_ / "proj" / "rc.cir").string();
        std::ofstream(circuit_, std::ios::binary) << "rc monte carlo\nV1 in 0 DC 1 PULSE(0 1 0 1n 1n 1 2)\n"
                                                     "R1 in out 1k TOL=10%\nC1 out 0 1u\n.tran 10u 1m\n.end\n";
        ::setenv("Marriksdir", root_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_TRUE(mailbox_.open(IpcBillboard::uniqueBillboardName(circuit_)).ok());
    }

    void TearDown() override
    {
        marriks_.reset();
        if (launcher_.started() && launcher_.running()) {
            launcher_.terminate();
            if (!launcher_.waitForExit(korvalen::test::kEventCeilingMs))
                launcher_.kill();
        }
        mailbox_.release();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The launcher on the circuit, asked for a Monte Carlo batch as a client
    // of its automation object asks for one.
    void runBatch(int cases)
    {
        std::string error;
        platform::StartOptions so;
        so.nullInput = true;
        launcher_ =
            platform::Process::start(fs::path(KORVALEN_ROOT_DIR) / "Marriks", {circuit_, "-uniquebill"}, so, &error);
        ASSERT_TRUE(launcher_.started()) << error;
        ASSERT_TRUE(korvalen::test::WaitForEvent([] { return platform::isObjectRunning(launcher::kMarriksProgId); }));
        marriks_ = platform::getActiveObject(launcher::kMarriksProgId);
        ASSERT_NE(marriks_, nullptr);
        marriks_->put("SimPause", Variant::fromBool(false));
        marriks_->put("Include", Variant::fromBool(false));
        marriks_->put("Param", Variant::fromBool(false));
        marriks_->put("Monte", Variant::fromBool(true));
        marriks_->put("Lots", Variant::fromInt(1));
        marriks_->put("Cases", Variant::fromInt(cases));
        marriks_->put("CircuitFullName", Variant::fromString(circuit_));
        marriks_->call("Simulate");
    }

    std::shared_ptr<platform::Dispatch> resultsSession()
    {
        std::shared_ptr<platform::Dispatch> session;
        korvalen::test::WaitForEvent([&] {
            const bool batch = (mailbox_.byte(IpcBillboard::kLauncherPresent) & IpcBillboard::kLauncherBatchBit) != 0;
            if (!batch)
                session = marriks_->get("SpiceAdvise").toObject();
            return session != nullptr;
        });
        return session;
    }

    static std::vector<double> vector(platform::Dispatch& session, const std::string& plot, const std::string& name)
    {
        return enginetest::SessionVectorValues(session, plot, name);
    }

    // The lines of a script between its "sendscript begin" and "sendscript
    // send", joined as the viewer's script bridge sends them to the engine.
    static std::string sentBlock(const std::string& script)
    {
        std::string block;
        bool inside = false;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("sendscript", 0) == 0) {
                inside = !inside;
                continue;
            }
            if (inside)
                block += line + "\r\n";
        }
        return block;
    }

    static inline platformtest::PrivateSessionBus bus_;
    fs::path root_;
    std::string circuit_;
    IpcBillboard mailbox_;
    platform::Process launcher_;
    std::shared_ptr<platform::Dispatch> marriks_;
};

TEST_F(MonteCarloRoad, TheBatchLeavesOnePlotPerCaseWithItsOwnResult)
{
    runBatch(3);
    std::shared_ptr<platform::Dispatch> session = resultsSession();
    if (session == nullptr) {
        // What the batch left, to tell a batch that stopped from an engine
        // that did not come.
        std::string seen;
        for (const auto& e : fs::recursive_directory_iterator(root_ / "proj"))
            seen += e.path().string() + "\n";
        ADD_FAILURE() << seen << "byte 24: " << int(mailbox_.byte(IpcBillboard::kLauncherPresent))
                      << ", byte 48: " << int(mailbox_.byte(IpcBillboard::kSimulatorRunning));
    }
    ASSERT_NE(session, nullptr) << "no engine served the batch's results";
    // The viewer's Add Waveform dialog opens the live simulation (and so
    // offers its Monte button) while the mailbox says an engine runs.
    EXPECT_NE(mailbox_.byte(IpcBillboard::kSimulatorRunning) & IpcBillboard::kSimulatorRunningBit, 0);
    const std::vector<std::string> names = listing_test::lines(session->get("PlotNames").toString());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"l1c1", "l1c2", "l1c3", "ref", "constants", "prob", "montemax"}));
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(vector(*session, "prob", "default").size(), 3u);

    // Each case's max(v(out)), kept in its plot as the dialog's case body
    // keeps it.
    std::vector<double> maxima;
    for (int c = 1; c <= 3; ++c) {
        const std::string plot = "l1c" + std::to_string(c);
        session->call("SendCommand", {Variant::fromString("set printmode = save\r\nsetplot " + plot +
                                                          "\r\nhomecursors\r\nprint max(v(out))\r\n")});
        EXPECT_EQ(session->get("ErrorText").toString(), "") << plot;
        const std::vector<double> saved = vector(*session, plot, "max(v(out))");
        const std::vector<double> out = vector(*session, plot, "v(out)");
        ASSERT_EQ(saved.size(), 1u) << plot;
        ASSERT_FALSE(out.empty()) << plot;
        EXPECT_DOUBLE_EQ(saved[0], *std::max_element(out.begin(), out.end())) << plot;
        maxima.push_back(saved[0]);
    }
    // The drawn resistors differ, and so do the cases.
    EXPECT_FALSE(maxima[0] == maxima[1] && maxima[1] == maxima[2]);

    // The Monte Carlo dialog's case script for max(v(out)) collects each
    // case's value into prob, in case order.
    viewerdlg::FunctionChoice choice;
    choice.function = "max";
    choice.vector = "v(out)";
    choice.cursor_function = "homecursors";
    const viewerdlg::FunctionScript function = viewerdlg::BuildFunctionScript(choice);
    ASSERT_EQ(function.result_name, "max(v(out))");
    const std::string block = sentBlock(viewerdlg::MonteCarloCaseScript(function.body));
    ASSERT_NE(block.find("nextplot"), std::string::npos);
    session->call("SendCommand", {Variant::fromString(block)});
    EXPECT_EQ(session->get("ErrorText").toString(), "");
    const std::vector<double> collected = vector(*session, "prob", "max(v(out))");
    ASSERT_EQ(collected.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(collected[c], maxima[c]) << "case " << c + 1;
    EXPECT_EQ(vector(*session, "prob", "nv").size(), 0u);

    marriks_->call("Quit");
    EXPECT_TRUE(launcher_.waitForExit(korvalen::test::kEventCeilingMs));
}

} // namespace
