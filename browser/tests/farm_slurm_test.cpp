// The farm transport on a real one-machine Slurm cluster
// (tools/slurm-local.sh): a three-case batch of an RC circuit goes out as a
// job array, runs in the real engine, and every case's listing comes back
// where a local batch puts it, with the values a local run gives; a case
// whose engine fails is named; abort cancels what still runs; a controller
// that does not run is reported within 10 s. Skipped only where the script
// says the cluster cannot run on this machine.
#include "browser/launcher/farm_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace browser;
namespace fs = std::filesystem;

namespace {

const fs::path kSlurmScript = fs::path(KORVALEN_TEST_DATA) / ".." / ".." / ".." / "tools" / "slurm-local.sh";
const std::string kFarmEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";

std::string SlurmTestText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The measurement line "vout = ..." of a listing.
std::string SlurmTestMeasurement(const std::string& listing)
{
    const auto at = listing.find("\nvout = ");
    return at == std::string::npos ? std::string() : listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
}

// Starts the cluster unless it runs; stops it at the end when it started it.
class LocalSlurm {
public:
    LocalSlurm() = default;
    ~LocalSlurm()
    {
        if (startedHere_)
            runner_.Run({"bash", kSlurmScript.string(), "stop"}, 30000);
    }
    // Empty when the cluster runs; else what the script said (skip says
    // whether it cannot run here at all).
    std::string Start(bool& skip)
    {
        skip = false;
        startedHere_ = !runner_.Run({"bash", kSlurmScript.string(), "status"}, 15000).Succeeded();
        const CommandOutcome started = runner_.Run({"bash", kSlurmScript.string(), "start"}, 60000);
        if (started.kind == CommandOutcome::Kind::Exited && started.exitCode == 3) {
            skip = true;
            return started.Describe("slurm-local.sh", 60000);
        }
        if (!started.Succeeded())
            return started.Describe("slurm-local.sh", 60000) + "\n" + started.output;
        const auto at = started.output.find("SLURM_CONF=");
        if (at == std::string::npos)
            return "no SLURM_CONF in: " + started.output;
        config = started.output.substr(at + 11, started.output.find('\n', at) - at - 11);
        return {};
    }
    std::string config;

private:
    ProcessCommandRunner runner_;
    bool startedHere_ = false;
};

const char* kFarmRcNetlist = "V1 in 0 PULSE(0 5 0 1u 1u 1m 2m)\nC1 out 0 1u\n.tran 10u 1m\n"
                             ".meas tran vout MAX v(out)\n.end\n";

class FarmSlurm : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cluster_ = std::make_unique<LocalSlurm>();
        problem_ = cluster_->Start(skip_);
    }
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override
    {
        if (skip_)
            GTEST_SKIP() << problem_;
        ASSERT_EQ(problem_, "");
        const char* base = std::getenv("TEST_TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/farm-slurm-XXXXXX";
        scratch_ = ::mkdtemp(pattern.data());
        fs::create_directories(scratch_ / "rc filter");
        fs::create_directories(scratch_ / "jobs");
        settings_.slurmConfig = cluster_->config;
        settings_.jobRoot = (scratch_ / "jobs").string();
        settings_.enginePath = kFarmEngine;
        std::string error;
        runner_ = MakeFarmCommandRunner(settings_, error);
        ASSERT_NE(runner_, nullptr) << error;
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!scratch_.empty())
            fs::remove_all(scratch_, ec);
    }

    // A case of the batch folder with the given netlist text.
    FarmCase AddCase(const std::string& name, const std::string& netlist)
    {
        const fs::path folder = scratch_ / "rc filter";
        std::ofstream(folder / (name + ".ckt")) << netlist;
        return {name, (folder / (name + ".ckt")).string(), folder.string()};
    }

    // Polls until the batch ended, or until stop says so.
    template <class Stop>
    FarmProgress FollowBatch(SlurmTransport& transport, Stop stop)
    {
        FarmProgress progress;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const FarmResult polled = transport.Poll(progress);
            EXPECT_TRUE(polled.ok) << polled.message;
            if (!polled.ok || progress.finished || stop(progress))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return progress;
    }

    static std::unique_ptr<LocalSlurm> cluster_;
    static std::string problem_;
    static bool skip_;
    fs::path scratch_;
    FarmSettings settings_;
    std::unique_ptr<CommandRunner> runner_;
};

std::unique_ptr<LocalSlurm> FarmSlurm::cluster_;
std::string FarmSlurm::problem_;
bool FarmSlurm::skip_ = false;

} // namespace

TEST_F(FarmSlurm, ThreeCaseArrayComesBackAsALocalBatchWouldLeaveIt)
{
    const fs::path localFolder = scratch_ / "local";
    fs::create_directories(localFolder);
    std::vector<FarmCase> cases;
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "L1C" + std::to_string(i);
        const std::string netlist =
            "* rc case " + std::to_string(i) + "\nR1 in out " + std::to_string(800 + 100 * i) + "\n" + kFarmRcNetlist;
        std::ofstream(localFolder / (name + ".ckt")) << netlist;
        cases.push_back(AddCase(name, netlist));
    }
    SlurmTransport transport(*runner_, settings_);
    const FarmResult connected = transport.Connect();
    ASSERT_TRUE(connected.ok) << connected.message;
    const FarmResult sent = transport.Submit(cases, "rc filter");
    ASSERT_TRUE(sent.ok) << sent.message;
    const FarmProgress progress = FollowBatch(transport, [](const FarmProgress&) { return false; });
    ASSERT_TRUE(progress.finished) << "the array did not end within 60 s";
    EXPECT_EQ(progress.completed, 3) << ::testing::PrintToString(progress.failedCases);

    FarmCollection collection;
    const FarmResult collected = transport.Collect(collection);
    ASSERT_TRUE(collected.ok) << collected.message;
    EXPECT_EQ(collection.collected, 3);

    // The same netlists run here, one engine each, give the same values.
    ProcessCommandRunner local;
    std::set<std::string> distinct;
    for (const FarmCase& farmCase : cases) {
        const CommandOutcome run = local.Run(
            {kFarmEngine, "-automode", "-nographics", "-uniquebill", (localFolder / (farmCase.name + ".ckt")).string()},
            30000);
        ASSERT_TRUE(run.Succeeded()) << run.Describe("Tessaly4", 30000);
        const fs::path farmListing = fs::path(farmCase.resultFolder) / (farmCase.name + ".out");
        const std::string farmValue = SlurmTestMeasurement(SlurmTestText(farmListing));
        EXPECT_NE(farmValue, "") << farmCase.name;
        EXPECT_EQ(farmValue, SlurmTestMeasurement(SlurmTestText(localFolder / (farmCase.name + ".out"))))
            << farmCase.name;
        EXPECT_TRUE(fs::exists(fs::path(farmCase.resultFolder) / (farmCase.name + ".raw"))) << farmCase.name;
        distinct.insert(farmValue);
    }
    EXPECT_EQ(distinct.size(), 3u); // each case ran its own netlist
}

TEST_F(FarmSlurm, AFailedCaseIsNamedAndTheOthersComeBack)
{
    // A netlist without a statement ends the engine with status 1.
    const std::vector<FarmCase> cases = {AddCase("L1C1", std::string("* good\nR1 in out 1k\n") + kFarmRcNetlist),
                                         AddCase("L1C2", "* nothing to run\n")};
    SlurmTransport transport(*runner_, settings_);
    ASSERT_TRUE(transport.Submit(cases, "rc").ok);
    const FarmProgress progress = FollowBatch(transport, [](const FarmProgress&) { return false; });
    ASSERT_TRUE(progress.finished);
    EXPECT_EQ(progress.completed, 1);
    EXPECT_EQ(progress.failedCases, std::vector<std::string>{"L1C2: failed"});
    FarmCollection collection;
    const FarmResult collected = transport.Collect(collection);
    EXPECT_FALSE(collected.ok);
    EXPECT_EQ(collection.collected, 1);
    EXPECT_EQ(collection.missing, std::vector<std::string>{"L1C2: did not complete"});
    EXPECT_TRUE(fs::exists(fs::path(cases[0].resultFolder) / "L1C1.out"));
}

TEST_F(FarmSlurm, AbortCancelsTheCasesThatStillRun)
{
    // The second case's command loop never ends on its own.
    const std::vector<FarmCase> cases = {
        AddCase("L1C1", std::string("* quick\nR1 in out 1k\n") + kFarmRcNetlist),
        AddCase("L1C2", "* endless\nR1 a 0 1k\nV1 a 0 1\n.control\nlet i = 0\nwhile i >= 0\nlet i = i + 1\n"
                        "end\n.endc\n.end\n")};
    SlurmTransport transport(*runner_, settings_);
    ASSERT_TRUE(transport.Submit(cases, "rc").ok);
    const FarmProgress progress = FollowBatch(transport, [](const FarmProgress& p) { return p.completed == 1; });
    ASSERT_EQ(progress.completed, 1);
    const FarmResult aborted = transport.Abort();
    ASSERT_TRUE(aborted.ok) << aborted.message;
    EXPECT_EQ(aborted.message, "The batch was cancelled; 1 of 2 cases finished.");
    const FarmProgress after = FollowBatch(transport, [](const FarmProgress&) { return false; });
    EXPECT_TRUE(after.finished);
    EXPECT_EQ(after.failedCases, std::vector<std::string>{"L1C2: cancelled"});
}

TEST_F(FarmSlurm, AControllerThatDoesNotRunIsReportedWithinTenSeconds)
{
    // The running cluster's configuration, its controller moved to a port
    // where nothing listens.
    std::string config = SlurmTestText(cluster_->config);
    const auto at = config.find("SlurmctldPort=");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, config.find('\n', at) - at, "SlurmctldPort=9");
    const fs::path moved = scratch_ / "stopped.conf";
    std::ofstream(moved) << config;
    FarmSettings stopped = settings_;
    stopped.slurmConfig = moved.string();
    std::string error;
    const auto runner = MakeFarmCommandRunner(stopped, error);
    ASSERT_NE(runner, nullptr);
    SlurmTransport transport(*runner, stopped);
    const auto started = std::chrono::steady_clock::now();
    const FarmResult connected = transport.Connect();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_FALSE(connected.ok);
    EXPECT_NE(connected.message.find("is DOWN"), std::string::npos) << connected.message;
}
