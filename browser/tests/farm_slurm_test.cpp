// The farm on a real one-machine Slurm cluster (tools/slurm-local.sh): a
// three-case batch of an RC circuit goes out, runs in the real engine, and
// every case's listing comes back where a local batch puts them, with the
// values a local run gives, and the job folder goes; a case whose engine
// fails, or is killed on the node, is named with its reason and its log
// comes back, while an earlier batch's outputs are never read as its own;
// abort cancels what still runs; a controller that does not run is
// reported; a 200-case Monte Carlo batch of the amplifier example, its
// values drawn before it is sent, gives case by case the measurements of
// the same batch run here, and so do a sweep's steps; the farm's windows,
// offscreen, follow a batch stage by stage, abort it, keep a failed batch's
// reasons in view and, when the user asked to be told, tell. On a second,
// narrow cluster with the scheduler's own settings: a controller stopped
// and started again mid-batch loses nothing, a batch whose first cases all
// fail the same way stops early with that reason, and a node that goes
// down is named. Skipped only where the script says the cluster cannot run
// on this machine.
#include "browser/launcher/farm_thread.h"
#include "browser/launcher/farm_transport.h"
#include "browser/launcher/farm_windows.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "launcher/montecarlo_pass.h"
#include "launcher/optimizer_pass.h"
#include "launcher/prep_run.h"
#include "platform/crt_rand.h"
#include "platform/message_service.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The failed cases of a batch, "<case>: <reason>" a line.
std::string SlurmTestFailures(const FarmProgress& progress)
{
    std::string lines;
    for (const FarmCaseFailure& failure : progress.failures)
        lines += (lines.empty() ? "" : "\n") + failure.name + ": " + failure.reason;
    return lines;
}

// The measurement line "vout = ..." of a listing.
std::string SlurmTestMeasurement(const std::string& listing)
{
    const auto at = listing.find("\nvout = ");
    return at == std::string::npos ? std::string() : listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
}

// A cluster of this test run's own: its folder made afresh under the test's
// scratch folder, its ports chosen free by the script; stopped and removed
// at the end.
class LocalSlurm {
public:
    LocalSlurm()
    {
        const char* base = std::getenv("TEST_TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/slurm-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
    }
    ~LocalSlurm()
    {
        if (folder_.empty())
            return;
        runner_.Run({"bash", kSlurmScript.string(), "stop", "--dir", folder_.string()},
                    korvalen::test::kEventCeilingMs);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    LocalSlurm(const LocalSlurm&) = delete;
    LocalSlurm& operator=(const LocalSlurm&) = delete;

    // Empty when the cluster runs; else what the script said (skip says
    // whether it cannot run here at all). options: the script's options of
    // start.
    std::string Start(bool& skip, const std::vector<std::string>& options = {})
    {
        skip = false;
        if (folder_.empty())
            return "cannot make the cluster's folder";
        const int ceiling = korvalen::test::kEventCeilingMs;
        std::vector<std::string> arguments = {"bash", kSlurmScript.string(), "start", "--dir", folder_.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const CommandOutcome started = runner_.Run(arguments, ceiling);
        if (started.kind == CommandOutcome::Kind::Exited && started.exitCode == 3) {
            skip = true;
            return started.Describe("slurm-local.sh", ceiling);
        }
        if (!started.Succeeded())
            return started.Describe("slurm-local.sh", ceiling) + "\n" + started.output;
        const auto at = started.output.find("SLURM_CONF=");
        if (at == std::string::npos)
            return "no SLURM_CONF in: " + started.output;
        config = started.output.substr(at + 11, started.output.find('\n', at) - at - 11);
        return {};
    }
    std::string config;

    // Runs a command of the script on this cluster ("stop-controller",
    // "start-node", ...): empty when it did it, else what it said.
    std::string Do(const std::string& command)
    {
        const int ceiling = korvalen::test::kEventCeilingMs;
        const CommandOutcome done =
            runner_.Run({"bash", kSlurmScript.string(), command, "--dir", folder_.string()}, ceiling);
        return done.Succeeded() ? std::string() : done.Describe("slurm-local.sh", ceiling);
    }

private:
    ProcessCommandRunner runner_;
    fs::path folder_;
};

// A scratch folder of the test's own under TEST_TMPDIR, with the folder of
// its cases and the farm's job folder, and settings that reach the cluster.
fs::path SlurmTestScratch(const std::string& prefix, const std::string& casesFolder, const LocalSlurm& cluster,
                          FarmSettings& settings)
{
    const char* base = std::getenv("TEST_TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    const fs::path scratch = ::mkdtemp(pattern.data());
    fs::create_directories(scratch / casesFolder);
    fs::create_directories(scratch / "jobs");
    settings.slurmConfig = cluster.config;
    settings.jobRoot = (scratch / "jobs").string();
    settings.enginePath = kFarmEngine;
    return scratch;
}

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
        scratch_ = SlurmTestScratch("farm-slurm", "rc filter", *cluster_, settings_);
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
        const auto deadline = std::chrono::steady_clock::now() + korvalen::test::kEventCeiling;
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
    const FarmResult sent = transport.Submit(cases, "rc filter", 0.1);
    ASSERT_TRUE(sent.ok) << sent.message;
    EXPECT_NE(sent.message.find("in the job folder " + transport.jobFolder()), std::string::npos) << sent.message;
    const FarmProgress progress = FollowBatch(transport, [](const FarmProgress&) { return false; });
    ASSERT_TRUE(progress.finished) << "the array did not end";
    EXPECT_EQ(progress.completed, 3) << SlurmTestFailures(progress);

    FarmCollection collection;
    const FarmResult collected = transport.Collect(collection);
    ASSERT_TRUE(collected.ok) << collected.message;
    EXPECT_EQ(collection.collected, 3);
    transport.Release();
    EXPECT_TRUE(fs::is_empty(settings_.jobRoot)) << "the job folder stays behind";

    // The same netlists run here, one engine each, give the same values.
    ProcessCommandRunner local;
    std::set<std::string> distinct;
    for (const FarmCase& farmCase : cases) {
        const CommandOutcome run = local.Run(
            {kFarmEngine, "-automode", "-nographics", "-uniquebill", (localFolder / (farmCase.name + ".ckt")).string()},
            korvalen::test::kEventCeilingMs);
        ASSERT_TRUE(run.Succeeded()) << run.Describe("Tessaly4", korvalen::test::kEventCeilingMs);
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

// A batch whose second case fails: the first one comes back, the second is
// named with the engine's own error, and its log comes back beside the
// results; what an earlier batch left of both is gone before anything is
// sent, so nothing but this batch's results can be read; the job folder
// goes.
TEST_F(FarmSlurm, AFailedCaseIsNamedWithItsReasonAndNoEarlierOutputIsRead)
{
    const std::vector<FarmCase> cases = {AddCase("L1C1", std::string("* good\nR1 in out 1k\n") + kFarmRcNetlist),
                                         AddCase("L1C2", "* nothing to run\n")};
    const fs::path folder = cases[0].resultFolder;
    for (const char* earlier : {"L1C1.out", "L1C1.raw", "L1C2.out", "L1C2.raw", "L1C2.farm.log"})
        std::ofstream(folder / earlier) << "vout = an earlier batch's\n";
    std::string error;
    CDlgThread farm(ConnectFarm(settings_, error), cases, "rc", FarmStatus(100.0, 2), 100);
    ASSERT_TRUE(farm.WaitUntilOver(korvalen::test::kEventCeilingMs));
    const FarmJobSnapshot snapshot = farm.Snapshot();
    const FarmStatusView view = FarmStatusViewOf(snapshot);
    EXPECT_EQ(snapshot.state, FarmJobState::Failed) << view.statusLine;
    EXPECT_EQ(snapshot.failure, "1 of 2 cases did not come back.");
    EXPECT_EQ(snapshot.progress.completed, 1);
    ASSERT_EQ(snapshot.progress.failures.size(), 1u);
    const std::string reason = snapshot.progress.failures[0].reason;
    EXPECT_EQ(reason.rfind("Error: the netlist ", 0), 0u) << reason;
    EXPECT_NE(reason.find("holds no statement to run"), std::string::npos) << reason;
    EXPECT_EQ(view.failuresText, "L1C2: " + reason);
    EXPECT_NE(view.statusLine.find("L1C2: " + reason), std::string::npos) << view.statusLine;
    EXPECT_NE(view.statusLine.find("<case>.farm.log in " + folder.string()), std::string::npos) << view.statusLine;

    EXPECT_NE(SlurmTestMeasurement(SlurmTestText(folder / "L1C1.out")), "vout = an earlier batch's");
    EXPECT_NE(SlurmTestMeasurement(SlurmTestText(folder / "L1C1.out")), "");
    EXPECT_FALSE(fs::exists(folder / "L1C2.out")) << "an earlier batch's listing would be read as this one's";
    EXPECT_FALSE(fs::exists(folder / "L1C2.raw"));
    const std::string log = SlurmTestText(folder / "L1C2.farm.log");
    EXPECT_EQ(log.rfind("Case L1C2 of a farm batch did not finish: " + reason, 0), 0u) << log;
    EXPECT_NE(log.find("--- The listing (case_2.out)\n* nothing to run"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_empty(settings_.jobRoot)) << "the job folder stays behind";
}

TEST_F(FarmSlurm, AbortCancelsTheCasesThatStillRun)
{
    // The second case's command loop never ends on its own.
    const std::vector<FarmCase> cases = {AddCase("L1C1", std::string("* quick\nR1 in out 1k\n") + kFarmRcNetlist),
                                         AddCase("L1C2", kFarmEndlessNetlist)};
    SlurmTransport transport(*runner_, settings_);
    ASSERT_TRUE(transport.Submit(cases, "rc", 0.1).ok);
    const FarmProgress progress = FollowBatch(transport, [](const FarmProgress& p) { return p.completed == 1; });
    ASSERT_EQ(progress.completed, 1);
    const FarmResult aborted = transport.Abort();
    ASSERT_TRUE(aborted.ok) << aborted.message;
    EXPECT_EQ(aborted.message, "The batch was cancelled; 1 of 2 cases finished.");
    const FarmProgress after = FollowBatch(transport, [](const FarmProgress&) { return false; });
    EXPECT_TRUE(after.finished);
    EXPECT_EQ(SlurmTestFailures(after), "L1C2: cancelled");
    EXPECT_FALSE(fs::exists(fs::path(cases[1].resultFolder) / "L1C2.out"));
    transport.Release();
}

TEST_F(FarmSlurm, AControllerThatDoesNotRunIsReported)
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
    const FarmResult connected = transport.Connect();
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
    ASSERT_TRUE(transport.Submit(cases, "rc", 0.1).ok);
    // The second case's engine, found by its netlist in the job folder.
    int engine = 0;
    korvalen::test::WaitForEvent([&] {
        engine = FarmProcessIn(transport.jobFolder(), FarmCaseFileBase(2) + ".ckt");
        return engine != 0;
    });
    ASSERT_NE(engine, 0) << "the second case's engine did not start";
    ASSERT_EQ(::kill(engine, SIGKILL), 0);
    const FarmProgress progress = FollowBatch(transport, [](const FarmProgress&) { return false; });
    ASSERT_TRUE(progress.finished);
    EXPECT_EQ(progress.completed, 1);
    EXPECT_EQ(SlurmTestFailures(progress), "L1C2: the engine was ended by signal 9");
    transport.Release();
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
                korvalen::test::kEventCeilingMs);
            if (!ran.Succeeded())
                localFailures[static_cast<std::size_t>(half)] +=
                    name + ": " + ran.Describe("Tessaly4", korvalen::test::kEventCeilingMs) + "\n";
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

    // Two hundred cases: five times the ceiling of one event, so that only a
    // hang ends the wait.
    ASSERT_TRUE(farm.WaitUntilOver(5 * korvalen::test::kEventCeilingMs)) << "the farm batch did not end";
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

// A sweep's steps, written as the launcher's sweep writes them (its values
// put into the circuit step by step), run on the farm as each runs here.
TEST_F(FarmSlurm, ASweepsStepsOnTheFarmMeasureAsTheSameStepsRunHere)
{
    const fs::path project = scratch_ / "sweep";
    const fs::path farmFolder = project / "rc";
    const fs::path localFolder = scratch_ / "sweep here";
    fs::create_directories(farmFolder);
    fs::create_directories(localFolder);
    launcher::PrepRun run;
    run.folders = {project.string(), project.string(), project.string(), {}};
    // The outer loop first, as the drawing's netlist lists them.
    std::ofstream(project / "rc.ckt") << "* rc sweep\n*OPT CVAL = 1u TO 1.7u STEP = 0.7u\n"
                                         "*OPT RVAL = 1k TO 3k STEP = 1k\nR1 in out RVAL\nC1 out 0 CVAL\n"
                                         "V1 in 0 PULSE(0 5 0 1u 1u 1m 2m)\n.tran 10u 1m\n"
                                         ".meas tran vout MAX v(out)\n.end\n";
    launcher::OptimizerState sweep;
    ASSERT_EQ(launcher::OptimizerStart(run, sweep, "rc.ckt"), 0) << sweep.message;
    std::vector<FarmCase> cases;
    while (!sweep.finished && cases.size() < 10) {
        ASSERT_EQ(launcher::OptimizerWriteStep(run, sweep, "rc.ckt"), 0) << sweep.message;
        const std::string name = "S" + std::to_string(cases.size() + 1);
        fs::copy_file(project / "rc.opt", farmFolder / (name + ".ckt"));
        fs::copy_file(project / "rc.opt", localFolder / (name + ".ckt"));
        cases.push_back({name, (farmFolder / (name + ".ckt")).string(), farmFolder.string()});
        launcher::OptimizerAdvance(run, sweep, std::string()); // no objective: the farm's steps
    }
    ASSERT_EQ(cases.size(), 6u);

    std::string error;
    FarmConnection connection = ConnectFarm(settings_, error);
    ASSERT_NE(connection.transport, nullptr) << error;
    CDlgThread farm(std::move(connection), cases, "rc sweep", FarmStatus(200.0, 6), 200);
    ProcessCommandRunner local;
    for (const FarmCase& step : cases) {
        const CommandOutcome ran = local.Run(
            {kFarmEngine, "-automode", "-nographics", "-uniquebill", (localFolder / (step.name + ".ckt")).string()},
            korvalen::test::kEventCeilingMs);
        EXPECT_TRUE(ran.Succeeded()) << step.name << ": " << ran.Describe("Tessaly4", korvalen::test::kEventCeilingMs);
    }
    ASSERT_TRUE(farm.WaitUntilOver(korvalen::test::kEventCeilingMs)) << "the sweep did not end on the farm";
    const FarmJobSnapshot snapshot = farm.Snapshot();
    ASSERT_EQ(snapshot.state, FarmJobState::Finished) << FarmStatusViewOf(snapshot).statusLine;
    std::set<std::string> distinct;
    for (const FarmCase& step : cases) {
        const std::string remote = SlurmTestMeasurement(SlurmTestText(farmFolder / (step.name + ".out")));
        EXPECT_NE(remote, "") << step.name;
        EXPECT_EQ(remote, SlurmTestMeasurement(SlurmTestText(localFolder / (step.name + ".out")))) << step.name;
        EXPECT_TRUE(fs::exists(farmFolder / (step.name + ".raw"))) << step.name;
        distinct.insert(remote);
    }
    EXPECT_EQ(distinct.size(), 6u) << "each step ran its own values";
}

namespace {

// The marks of the status window's stage lines, one letter a stage: '-' not
// reached, 'A' under way, 'D' done, 'F' failed.
std::string FarmWindowMarks(const QWidget& window)
{
    std::string marks;
    for (int i = 0; i < kFarmStageCount; ++i) {
        const auto* line = korvalen::FindControl<QLineEdit>(window, CRemoteSimStatusDlg::kFirstStageEdit + i);
        const std::string mark = line ? line->text().left(3).toStdString() : "?";
        marks += mark == "   " ? '-' : mark == ">> " ? 'A' : mark == "OK " ? 'D' : mark == "XX " ? 'F' : '?';
    }
    return marks;
}

// Stages are reached in order: done ones, then at most one under way or
// failed, then none.
bool FarmMarksInOrder(const std::string& marks)
{
    std::size_t at = marks.find_first_not_of('D');
    if (at != std::string::npos && (marks[at] == 'A' || marks[at] == 'F'))
        ++at;
    return at >= marks.size() || marks.find_first_not_of('-', at) == std::string::npos;
}

template <class Window>
Window* FarmOpenWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Confirms the cost calculator the farm opens, in the given mode.
bool FarmConfirm(WindowRunFarm& farm, int count, FarmWaitMode mode)
{
    QTimer::singleShot(0, [mode] {
        CFarmCostDlg* dialog = FarmOpenWindow<CFarmCostDlg>();
        if (!dialog)
            return;
        const int radio =
            mode == FarmWaitMode::NotifyWhenFinished ? CFarmCostDlg::kNotifyRadio : CFarmCostDlg::kWaitRadio;
        korvalen::FindControl<QRadioButton>(*dialog, radio)->setChecked(true);
        korvalen::FindControl<QPushButton>(*dialog, CFarmCostDlg::kSimulateButton)->click();
    });
    return farm.ConfirmCost(count);
}

// What the status window showed while a batch ran: each distinct set of
// marks in turn, and whether it was ever shown; `act` may press a button.
// Once the window is found, every change of a stage line is looked at when
// the window's update is over, so no stage goes unseen however slowly the
// timer comes round on a busy machine.
struct FarmWindowWatch {
    std::vector<std::string> marks;
    bool shown = false;
    std::function<void(CRemoteSimStatusDlg&)> act;

    void Look(const CRemoteSimStatusDlg& window)
    {
        const std::string now = FarmWindowMarks(window);
        if (marks.empty() || marks.back() != now)
            marks.push_back(now);
    }

    void Follow(CRemoteSimStatusDlg& window)
    {
        QPointer<CRemoteSimStatusDlg> guarded(&window);
        for (int i = 0; i < kFarmStageCount; ++i)
            if (auto* line = korvalen::FindControl<QLineEdit>(window, CRemoteSimStatusDlg::kFirstStageEdit + i))
                QObject::connect(line, &QLineEdit::textChanged, line, [this, guarded] {
                    QTimer::singleShot(0, [this, guarded] {
                        if (guarded)
                            Look(*guarded);
                    });
                });
    }

    void Start(QTimer& timer)
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            CRemoteSimStatusDlg* window = FarmOpenWindow<CRemoteSimStatusDlg>();
            if (!window)
                return;
            if (!shown)
                Follow(*window);
            shown = true;
            Look(*window);
            if (act)
                act(*window);
        });
        timer.start(20);
    }
};

} // namespace

// The farm of Simulation Control with its windows on the cluster: sent from
// the cost calculator, the status window shows each stage only once it is
// under way, the results land where a local batch leaves them, Abort
// cancels what still runs, and in the "Notify" mode no window stays open
// and the user is told once the batch ended.
TEST_F(FarmSlurm, TheFarmsWindowsFollowABatchOnTheCluster)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    ASSERT_TRUE(WriteFarmSettings("farmtest", settings_));
    platform::ScopedRecordingMessages messages;
    WindowRunFarm farm("farmtest", 0.5, nullptr, nullptr);

    // Wait mode: the window follows the batch to its end.
    const std::vector<FarmCase> quick = {AddCase("L1C1", std::string("* one\nR1 in out 1k\n") + kFarmRcNetlist),
                                         AddCase("L1C2", std::string("* two\nR1 in out 2k\n") + kFarmRcNetlist)};
    ASSERT_TRUE(FarmConfirm(farm, 2, FarmWaitMode::WaitForFarm));
    FarmWindowWatch watched;
    QTimer timer;
    watched.Start(timer);
    const FarmBatchEnd finished = farm.RunCases(quick, "rc");
    timer.stop();
    EXPECT_EQ(finished.state, FarmJobState::Finished) << finished.message;
    EXPECT_EQ(finished.message, "All 2 cases came back.");
    ASSERT_TRUE(watched.shown);
    for (const std::string& marks : watched.marks)
        EXPECT_TRUE(FarmMarksInOrder(marks)) << marks;
    // The stages came one after another, none taken back (the window goes
    // with the batch's end, so its last look may come before the end; the
    // window shows the job's state as it polls it, so quick stages may pass
    // between two of its looks on a busy machine).
    EXPECT_GE(watched.marks.size(), 2u) << ::testing::PrintToString(watched.marks);
    for (std::size_t i = 1; i < watched.marks.size(); ++i)
        EXPECT_GT(std::count(watched.marks[i].begin(), watched.marks[i].end(), 'D') * 2 +
                      std::count(watched.marks[i].begin(), watched.marks[i].end(), 'A'),
                  std::count(watched.marks[i - 1].begin(), watched.marks[i - 1].end(), 'D') * 2 +
                      std::count(watched.marks[i - 1].begin(), watched.marks[i - 1].end(), 'A'))
            << ::testing::PrintToString(watched.marks);
    for (const FarmCase& farmCase : quick) {
        EXPECT_NE(SlurmTestMeasurement(SlurmTestText(fs::path(farmCase.resultFolder) / (farmCase.name + ".out"))), "")
            << farmCase.name;
        EXPECT_TRUE(fs::exists(fs::path(farmCase.resultFolder) / (farmCase.name + ".raw"))) << farmCase.name;
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;

    // Abort, pressed once the quick case came back, cancels the endless one.
    const std::vector<FarmCase> endless = {AddCase("L2C1", std::string("* quick\nR1 in out 1k\n") + kFarmRcNetlist),
                                           AddCase("L2C2", kFarmEndlessNetlist)};
    ASSERT_TRUE(FarmConfirm(farm, 2, FarmWaitMode::WaitForFarm));
    FarmWindowWatch aborting;
    bool pressed = false;
    aborting.act = [&pressed](CRemoteSimStatusDlg& window) {
        const auto* status = korvalen::FindControl<QPlainTextEdit>(window, CRemoteSimStatusDlg::kStatusEdit);
        if (!pressed && status && status->toPlainText().contains(QStringLiteral("1 of 2 cases finished"))) {
            pressed = true;
            korvalen::FindControl<QPushButton>(window, CRemoteSimStatusDlg::kAbortButton)->click();
        }
    };
    aborting.Start(timer);
    const FarmBatchEnd aborted = farm.RunCases(endless, "rc");
    timer.stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(aborted.state, FarmJobState::Aborted) << aborted.message;
    EXPECT_EQ(aborted.message, "Aborted: 1 of 2 cases finished.");
    EXPECT_TRUE(fs::exists(fs::path(endless[0].resultFolder) / "L2C1.out"));
    for (const std::string& marks : aborting.marks)
        EXPECT_TRUE(FarmMarksInOrder(marks)) << marks;

    // Notify mode: no window while the batch runs; told at its end.
    const std::vector<FarmCase> unwatched = {AddCase("L3C1", std::string("* three\nR1 in out 3k\n") + kFarmRcNetlist)};
    ASSERT_TRUE(FarmConfirm(farm, 1, FarmWaitMode::NotifyWhenFinished));
    FarmWindowWatch notified;
    notified.Start(timer);
    const FarmBatchEnd told = farm.RunCases(unwatched, "rc + TRAN");
    timer.stop();
    EXPECT_EQ(told.state, FarmJobState::Finished) << told.message;
    EXPECT_FALSE(notified.shown);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The farm batch \"rc + TRAN\" has finished.\r\nAll 1 cases came back.");
    EXPECT_TRUE(fs::exists(fs::path(unwatched[0].resultFolder) / "L3C1.out"));

    // A batch that failed keeps its window, with the failed case and its
    // reason, until the user closes it.
    const std::vector<FarmCase> failing = {AddCase("L4C1", std::string("* four\nR1 in out 4k\n") + kFarmRcNetlist),
                                           AddCase("L4C2", "* nothing to run\n")};
    ASSERT_TRUE(FarmConfirm(farm, 2, FarmWaitMode::WaitForFarm));
    FarmWindowWatch kept;
    std::string listedFailures;
    kept.act = [&listedFailures](CRemoteSimStatusDlg& window) {
        const auto* status = korvalen::FindControl<QPlainTextEdit>(window, CRemoteSimStatusDlg::kStatusEdit);
        if (!listedFailures.empty() || !status || !status->toPlainText().contains(QStringLiteral("did not come back")))
            return;
        listedFailures = korvalen::FindControl<QPlainTextEdit>(window, CRemoteSimStatusDlg::kFailuresEdit)
                             ->toPlainText()
                             .toStdString();
        korvalen::FindControl<QPushButton>(window, CRemoteSimStatusDlg::kCloseButton)->click();
    };
    kept.Start(timer);
    const FarmBatchEnd stopped = farm.RunCases(failing, "rc");
    timer.stop();
    EXPECT_EQ(stopped.state, FarmJobState::Failed);
    EXPECT_EQ(listedFailures.rfind("L4C2: Error: the netlist ", 0), 0u) << listedFailures;
    EXPECT_NE(stopped.message.find("L4C2: Error: the netlist "), std::string::npos) << stopped.message;
    EXPECT_NE(stopped.message.find("<case>.farm.log in " + failing[0].resultFolder), std::string::npos)
        << stopped.message;
    EXPECT_TRUE(fs::exists(fs::path(failing[0].resultFolder) / "L4C2.farm.log"));
    EXPECT_TRUE(fs::is_empty(settings_.jobRoot));
}

namespace {

// A case whose command loop keeps the engine busy for about half a second,
// with a listing and a raw file of a few hundred bytes.
std::string SlowCaseNetlist(int number)
{
    return "* slow case " + std::to_string(number) +
           "\nR1 a 0 1k\nV1 a 0 1\n.op\n.control\nlet i = 0\nwhile i < 40000\nlet i = i + 1\nend\necho case " +
           std::to_string(number) + "\n.endc\n.end\n";
}

// A cluster of two task slots with the scheduler's own settings, on which a
// daemon can be stopped and started again; each test leaves it whole.
class FarmSlurmHiccups : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cluster_ = std::make_unique<LocalSlurm>();
        problem_ = cluster_->Start(skip_, {"--cpus", "2", "--stock"});
    }
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override
    {
        if (skip_)
            GTEST_SKIP() << problem_;
        ASSERT_EQ(problem_, "");
        scratch_ = SlurmTestScratch("farm-hiccup", "slow", *cluster_, settings_);
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!scratch_.empty())
            fs::remove_all(scratch_, ec);
    }

    std::vector<FarmCase> SlowCases(int count)
    {
        std::vector<FarmCase> cases;
        for (int i = 1; i <= count; ++i) {
            const std::string name = "L1C" + std::to_string(i);
            std::ofstream(scratch_ / "slow" / (name + ".ckt")) << SlowCaseNetlist(i);
            cases.push_back({name, (scratch_ / "slow" / (name + ".ckt")).string(), (scratch_ / "slow").string()});
        }
        return cases;
    }

    int ListingsBack() const
    {
        int listings = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch_ / "slow"))
            listings += entry.path().extension() == ".out";
        return listings;
    }

    static std::unique_ptr<LocalSlurm> cluster_;
    static std::string problem_;
    static bool skip_;
    fs::path scratch_;
    FarmSettings settings_;
};

std::unique_ptr<LocalSlurm> FarmSlurmHiccups::cluster_;
std::string FarmSlurmHiccups::problem_;
bool FarmSlurmHiccups::skip_ = false;

// A daemon of the cluster stopped for a while: started again when the
// test is done with it, whatever happened meanwhile.
class StoppedDaemon {
public:
    StoppedDaemon(LocalSlurm& cluster, const std::string& daemon) : cluster_(cluster), daemon_(daemon)
    {
        problem = cluster_.Do("stop-" + daemon_);
    }
    ~StoppedDaemon() { Restart(); }
    StoppedDaemon(const StoppedDaemon&) = delete;
    StoppedDaemon& operator=(const StoppedDaemon&) = delete;
    std::string Restart()
    {
        if (restarted_)
            return {};
        restarted_ = true;
        return cluster_.Do("start-" + daemon_);
    }
    std::string problem;

private:
    LocalSlurm& cluster_;
    std::string daemon_;
    bool restarted_ = false;
};

} // namespace

// The controller stops in the middle of a batch and comes back: the batch
// is followed through the silence (the window says the cluster does not
// answer), the cases that end meanwhile come back at once, and once the
// controller answers again the batch ends with every case.
TEST_F(FarmSlurmHiccups, AControllerStoppedAndStartedAgainMidBatchLosesNothing)
{
    const std::vector<FarmCase> cases = SlowCases(40);
    std::string error;
    CDlgThread farm(ConnectFarm(settings_, error), cases, "slow", FarmStatus(500.0, 40), 200);
    ASSERT_TRUE(farm.WaitUntil(
        [](const FarmJobSnapshot& s) { return s.progress.completed >= 1 || s.state != FarmJobState::Running; },
        korvalen::test::kEventCeilingMs));
    const FarmJobSnapshot before = farm.Snapshot();
    ASSERT_EQ(before.state, FarmJobState::Running) << FarmStatusViewOf(before).statusLine;
    StoppedDaemon controller(*cluster_, "controller");
    ASSERT_EQ(controller.problem, "");
    const int atStop = before.progress.completed;
    ASSERT_TRUE(farm.WaitUntil(
        [atStop](const FarmJobSnapshot& s) { return !s.clusterProblem.empty() && s.progress.completed > atStop; },
        korvalen::test::kEventCeilingMs))
        << FarmStatusViewOf(farm.Snapshot()).statusLine;
    const FarmJobSnapshot silent = farm.Snapshot();
    EXPECT_EQ(silent.state, FarmJobState::Running);
    EXPECT_EQ(silent.clusterProblem.rfind("The cluster has not answered for ", 0), 0u) << silent.clusterProblem;
    EXPECT_NE(FarmStatusViewOf(silent).statusLine.find(silent.clusterProblem), std::string::npos);
    EXPECT_GT(ListingsBack(), atStop) << "what ended while the controller was away is back already";

    ASSERT_EQ(controller.Restart(), "");
    ASSERT_TRUE(farm.WaitUntilOver(korvalen::test::kEventCeilingMs));
    const FarmJobSnapshot snapshot = farm.Snapshot();
    EXPECT_EQ(snapshot.state, FarmJobState::Finished) << FarmStatusViewOf(snapshot).statusLine;
    EXPECT_EQ(ListingsBack(), 40);
    EXPECT_TRUE(fs::is_empty(settings_.jobRoot)) << "the job folder stays behind";
}

// An engine the nodes cannot run: the first cases fail the same way, and the
// batch stops there with that reason instead of failing every case; the
// cases it did not run are cancelled, those that failed bring their logs.
TEST_F(FarmSlurmHiccups, TheFirstCasesFailingTheSameWayStopTheBatch)
{
    settings_.enginePath = "/nonexistent/sm/Tessaly4";
    const std::vector<FarmCase> cases = SlowCases(40);
    std::string error;
    // Cases of ten minutes as estimated: one a task, two tasks at a time.
    CDlgThread farm(ConnectFarm(settings_, error), cases, "slow", FarmStatus(600000.0, 40), 200);
    ASSERT_TRUE(farm.WaitUntilOver(korvalen::test::kEventCeilingMs));
    const FarmJobSnapshot snapshot = farm.Snapshot();
    EXPECT_EQ(snapshot.state, FarmJobState::Failed);
    const std::string stopped = " cases all failed the same way, so the batch was stopped: error: the engine "
                                "/nonexistent/sm/Tessaly4 cannot be run on ";
    EXPECT_EQ(snapshot.failure.rfind("The first ", 0), 0u) << snapshot.failure;
    EXPECT_NE(snapshot.failure.find(stopped), std::string::npos) << snapshot.failure;
    int failedToRun = 0;
    int cancelled = 0;
    for (const FarmCaseFailure& failure : snapshot.progress.failures) {
        const bool logged = fs::exists(scratch_ / "slow" / (failure.name + ".farm.log"));
        if (failure.reason == kFarmCancelledReason) {
            ++cancelled;
            EXPECT_FALSE(logged) << failure.name;
        } else {
            ++failedToRun;
            EXPECT_EQ(failure.reason.rfind("error: the engine /nonexistent/sm/Tessaly4 cannot be run on ", 0), 0u)
                << failure.name << ": " << failure.reason;
            EXPECT_TRUE(logged) << failure.name;
        }
    }
    EXPECT_EQ(failedToRun + cancelled, 40);
    EXPECT_GE(failedToRun, 3);
    EXPECT_GT(cancelled, 0) << "every case was run";
    EXPECT_EQ(ListingsBack(), 0);
    EXPECT_TRUE(fs::is_empty(settings_.jobRoot)) << "the job folder stays behind";
}

// The node's daemon dies in the middle of a batch: once the controller
// marks the node down, the window says so (rather than showing the same
// count for ever), and once the node is back the batch ends; a case lost
// with the node says so.
TEST_F(FarmSlurmHiccups, ANodeThatGoesDownIsNamedAndTheBatchGoesOnWhenItIsBack)
{
    const std::vector<FarmCase> cases = SlowCases(40);
    std::string error;
    FarmConnection connection = ConnectFarm(settings_, error);
    connection.limits.nodeCheckMs = 2000;
    // Cases of five minutes as estimated: two a task, so most tasks wait.
    CDlgThread farm(std::move(connection), cases, "slow", FarmStatus(300000.0, 40), 200);
    ASSERT_TRUE(farm.WaitUntil(
        [](const FarmJobSnapshot& s) { return s.progress.completed >= 2 || s.state != FarmJobState::Running; },
        korvalen::test::kEventCeilingMs));
    ASSERT_EQ(farm.Snapshot().state, FarmJobState::Running);
    StoppedDaemon node(*cluster_, "node");
    ASSERT_EQ(node.problem, "");
    ASSERT_TRUE(farm.WaitUntil(
        [](const FarmJobSnapshot& s) { return s.clusterProblem.find("korvalen-node down") != std::string::npos; },
        korvalen::test::kEventCeilingMs))
        << FarmStatusViewOf(farm.Snapshot()).statusLine;
    const FarmStatusView down = FarmStatusViewOf(farm.Snapshot());
    EXPECT_NE(down.statusLine.find("No node of the cluster takes jobs: korvalen-node down"), std::string::npos)
        << down.statusLine;

    ASSERT_EQ(node.Restart(), "");
    ASSERT_TRUE(farm.WaitUntilOver(korvalen::test::kEventCeilingMs));
    const FarmJobSnapshot snapshot = farm.Snapshot();
    EXPECT_EQ(snapshot.progress.completed + snapshot.progress.failed, 40);
    EXPECT_EQ(ListingsBack(), snapshot.progress.completed);
    for (const FarmCaseFailure& failure : snapshot.progress.failures)
        EXPECT_NE(failure.reason.find("node"), std::string::npos) << failure.name << ": " << failure.reason;
    EXPECT_TRUE(fs::is_empty(settings_.jobRoot)) << "the job folder stays behind";
}

KORVALEN_TEST_APPLICATION(QApplication);
