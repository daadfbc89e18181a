// The farm transport on a real one-machine Slurm cluster
// (tools/slurm-local.sh): a three-case batch of an RC circuit goes out as a
// job array, runs in the real engine, and every case's listing comes back
// where a local batch puts it, with the values a local run gives. Skipped
// only where the script says the cluster cannot run on this machine.
#include "browser/launcher/farm_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

} // namespace

TEST(FarmSlurm, ThreeCaseArrayComesBackAsALocalBatchWouldLeaveIt)
{
    LocalSlurm cluster;
    bool skip = false;
    const std::string problem = cluster.Start(skip);
    if (skip)
        GTEST_SKIP() << problem;
    ASSERT_EQ(problem, "");

    const char* base = std::getenv("TEST_TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/farm-slurm-XXXXXX";
    const fs::path scratch = ::mkdtemp(pattern.data());
    const fs::path caseFolder = scratch / "rc filter";
    const fs::path localFolder = scratch / "local";
    fs::create_directories(caseFolder);
    fs::create_directories(localFolder);
    fs::create_directories(scratch / "jobs");
    std::vector<FarmCase> cases;
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "L1C" + std::to_string(i);
        const std::string netlist = "* rc case " + std::to_string(i) +
                                    "\nV1 in 0 PULSE(0 5 0 1u 1u 1m 2m)\nR1 in out " + std::to_string(800 + 100 * i) +
                                    "\nC1 out 0 1u\n.tran 10u 1m\n.meas tran vout MAX v(out)\n.end\n";
        std::ofstream(caseFolder / (name + ".ckt")) << netlist;
        std::ofstream(localFolder / (name + ".ckt")) << netlist;
        cases.push_back({name, (caseFolder / (name + ".ckt")).string(), caseFolder.string()});
    }

    FarmSettings settings;
    settings.slurmConfig = cluster.config;
    settings.jobRoot = (scratch / "jobs").string();
    settings.enginePath = kFarmEngine;
    std::string error;
    const auto runner = MakeFarmCommandRunner(settings, error);
    ASSERT_NE(runner, nullptr) << error;
    SlurmTransport transport(*runner, settings);
    const FarmResult connected = transport.Connect();
    ASSERT_TRUE(connected.ok) << connected.message;
    const FarmResult sent = transport.Submit(cases, "rc filter");
    ASSERT_TRUE(sent.ok) << sent.message;

    FarmProgress progress;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!progress.finished && std::chrono::steady_clock::now() < deadline) {
        const FarmResult polled = transport.Poll(progress);
        ASSERT_TRUE(polled.ok) << polled.message;
        if (!progress.finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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
        const std::string farmValue = SlurmTestMeasurement(SlurmTestText(caseFolder / (farmCase.name + ".out")));
        EXPECT_NE(farmValue, "") << farmCase.name;
        EXPECT_EQ(farmValue, SlurmTestMeasurement(SlurmTestText(localFolder / (farmCase.name + ".out"))))
            << farmCase.name;
        EXPECT_TRUE(fs::exists(caseFolder / (farmCase.name + ".raw"))) << farmCase.name;
        distinct.insert(farmValue);
    }
    EXPECT_EQ(distinct.size(), 3u); // each case ran its own netlist
    std::error_code ec;
    fs::remove_all(scratch, ec);
}
