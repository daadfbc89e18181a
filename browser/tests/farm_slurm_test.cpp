// The farm transport on a real one-machine Slurm cluster
// (tools/slurm-local.sh): a three-case batch of an RC circuit goes out as a
// job array, runs in the real engine, and every case's listing comes back
// where a local batch puts it, with the values a local run gives; a case
// whose engine fails, or whose engine is killed on the node, is named; abort
// cancels what still runs; a controller that does not run is reported
// within 10 s; a 200-case Monte Carlo batch of the amplifier example, its
// values drawn before it is sent, gives case by case the measurements of
// the same batch run here. Skipped only where the script says the cluster
// cannot run on this machine.
#include "browser/launcher/farm_thread.h"
#include "browser/launcher/farm_transport.h"
#include "launcher/montecarlo_pass.h"
#include "launcher/prep_run.h"
#include "platform/crt_rand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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

// A case whose command loop never ends on its own.
const char* kFarmEndlessNetlist = "* endless\nR1 a 0 1k\nV1 a 0 1\n.control\nlet i = 0\nwhile i >= 0\n"
                                  "let i = i + 1\nend\n.endc\n.end\n";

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
    const std::vector<FarmCase> cases = {AddCase("L1C1", std::string("* quick\nR1 in out 1k\n") + kFarmRcNetlist),
                                         AddCase("L1C2", kFarmEndlessNetlist)};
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

namespace {

// The pid of the process whose command line holds `argument` and whose
// working folder is `folder` (0 when none runs).
int FarmProcessIn(const fs::path& folder, const std::string& argument)
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string commandLine = SlurmTestText(entry.path() / "cmdline");
        std::error_code cwdError;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", cwdError);
        if (!cwdError && cwd == folder && commandLine.find(argument) != std::string::npos)
            return std::stoi(name);
    }
    return 0;
}

// The measurement lines ("<name> = <value>") of a listing, in order.
std::vector<std::string> FarmMeasurementLines(const std::string& listing, const std::vector<std::string>& names)
{
    std::vector<std::string> lines;
    std::stringstream text(listing);
    for (std::string line; std::getline(text, line);)
        for (const std::string& name : names)
            if (line.rfind(name + " ", 0) == 0 && line.find(" = ") != std::string::npos)
                lines.push_back(line);
    return lines;
}

// The amplifier example with 5 % tolerances on its resistors and
// capacitors and two AC measurements.
std::string FarmAmplifierNetlist()
{
    std::stringstream example(SlurmTestText(fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "amp" / "amp.CIR"));
    std::string netlist;
    for (std::string line; std::getline(example, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(".END", 0) == 0)
            netlist += ".meas ac gainmax MAX vdb(out)\n.meas ac gain1k FIND vdb(out) AT=1k\n";
        const bool toleranced = !line.empty() && (line[0] == 'R' || line[0] == 'C');
        netlist += line + (toleranced ? " TOL=5%" : "") + "\n";
    }
    return netlist;
}

} // namespace

TEST_F(FarmSlurm, ATaskKilledOnTheNodeIsAFailedCaseByName)
{
    const std::vector<FarmCase> cases = {AddCase("L1C1", std::string("* quick\nR1 in out 1k\n") + kFarmRcNetlist),
                                         AddCase("L1C2", kFarmEndlessNetlist)};
    SlurmTransport transport(*runner_, settings_);
    ASSERT_TRUE(transport.Submit(cases, "rc").ok);
    // The second case's engine, found by its netlist in the job folder.
    int engine = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine == 0 && std::chrono::steady_clock::now() < deadline) {
        engine = FarmProcessIn(transport.jobFolder(), FarmCaseFileBase(2) + ".ckt");
        if (engine == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(engine, 0) << "the second case's engine did not start";
    ASSERT_EQ(::kill(engine, SIGKILL), 0);
    const FarmProgress progress = FollowBatch(transport, [](const FarmProgress&) { return false; });
    ASSERT_TRUE(progress.finished);
    EXPECT_EQ(progress.completed, 1);
    EXPECT_EQ(progress.failedCases, std::vector<std::string>{"L1C2: failed"});
}

TEST_F(FarmSlurm, AMonteCarloBatchOnTheFarmMeasuresAsTheSameBatchRunHere)
{
    constexpr int kLots = 2;
    constexpr int kCases = 100;
    const std::string circuit = FarmAmplifierNetlist();
    ASSERT_NE(circuit.find("TOL=5%"), std::string::npos);
    const fs::path project = scratch_ / "project";
    fs::create_directories(project);
    launcher::PrepRun run;
    run.folders = {project.string(), project.string(), project.string(), {}};

    // Here: the launcher's batch writes its cases (lot by lot, case by case)
    // into the folder named after the netlist.
    std::ofstream(project / "amp.cir") << circuit;
    platform::crtSrand(12345);
    platform::crtRand();
    ASSERT_EQ(launcher::RunMonteCarloPass(run, false, kLots, kCases, "amp.cir"), 0);

    // The farm: each pass's values drawn before anything is sent, as the
    // launcher draws a remote batch's passes, into the farm's case folder.
    const fs::path farmFolder = scratch_ / "farm" / "amp";
    fs::create_directories(farmFolder);
    launcher::MonteCarloSeries series;
    std::vector<FarmCase> cases;
    for (int lot = 1; lot <= kLots; ++lot) {
        for (int c = 1; c <= kCases; ++c) {
            const std::string name = "L" + std::to_string(lot) + "C" + std::to_string(c);
            const std::string pass = ".Monte Lot=" + std::to_string(lot) + " Case=" + std::to_string(c) + "\n";
            std::ofstream(project / "pass.cir")
                << circuit.substr(0, circuit.find('\n') + 1) + pass + circuit.substr(circuit.find('\n') + 1);
            ASSERT_EQ(series.WritePass(run, "pass.cir", "pass.ckt"), 0) << name;
            std::string drawn = SlurmTestText(project / "pass.ckt");
            drawn.erase(drawn.find(pass), pass.size());
            ASSERT_EQ(drawn, SlurmTestText(project / "amp" / (name + ".cir"))) << name;
            std::ofstream(farmFolder / (name + ".ckt")) << drawn;
            cases.push_back({name, (farmFolder / (name + ".ckt")).string(), farmFolder.string()});
        }
    }

    // The same batch here first, two engines at a time.
    const auto localAt = std::chrono::steady_clock::now();
    std::vector<std::string> localFailures(2);
    auto runHalf = [&](int half) {
        ProcessCommandRunner local;
        for (int i = half; i < kLots * kCases; i += 2) {
            const std::string name = cases[static_cast<std::size_t>(i)].name;
            const CommandOutcome ran = local.Run(
                {kFarmEngine, "-automode", "-nographics", "-uniquebill", (project / "amp" / (name + ".cir")).string()},
                60000);
            if (!ran.Succeeded())
                localFailures[static_cast<std::size_t>(half)] += name + ": " + ran.Describe("Tessaly4", 60000) + "\n";
        }
    };
    std::thread first(runHalf, 0);
    std::thread second(runHalf, 1);
    first.join();
    second.join();
    const auto localMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - localAt).count();
    EXPECT_EQ(localFailures[0] + localFailures[1], "");

    const auto sentAt = std::chrono::steady_clock::now();
    std::string error;
    FarmConnection connection = ConnectFarm(settings_, error);
    ASSERT_NE(connection.transport, nullptr) << error;
    CDlgThread farm(std::move(connection), cases, "amp", FarmStatus(200.0, kLots * kCases), 200);

    ASSERT_TRUE(farm.WaitUntilOver(600000)) << "the farm batch did not end within 10 minutes";
    const auto farmMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sentAt).count();
    const FarmJobSnapshot snapshot = farm.Snapshot();
    ASSERT_EQ(snapshot.state, FarmJobState::Finished) << FarmStatusViewOf(snapshot).statusLine;
    std::cout << "200 cases: " << farmMs << " ms on the farm, " << localMs << " ms here (two at a time)\n";

    std::set<std::string> distinct;
    for (const FarmCase& farmCase : cases) {
        const std::vector<std::string> names = {"gainmax", "gain1k"};
        const std::vector<std::string> remote =
            FarmMeasurementLines(SlurmTestText(farmFolder / (farmCase.name + ".out")), names);
        ASSERT_EQ(remote.size(), 2u) << farmCase.name;
        EXPECT_EQ(remote, FarmMeasurementLines(SlurmTestText(project / "amp" / (farmCase.name + ".out")), names))
            << farmCase.name;
        EXPECT_TRUE(fs::exists(farmFolder / (farmCase.name + ".raw"))) << farmCase.name;
        distinct.insert(remote[0]);
    }
    EXPECT_GT(distinct.size(), 150u); // the cases drew values of their own
}
