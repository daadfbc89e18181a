// The farm against one machine: 200 cases of about 0.2 s (an RC ladder's
// transient, with its listing and raw file) sent through the farm client
// (CDlgThread: sent, followed once a second as the status window follows
// it, every case moved back) to a one-machine cluster of four task slots
// with the scheduler's own settings (tools/slurm-local.sh start --cpus 4
// --stock, in a folder of its own, stopped at the end), beside the same 200
// cases run here by the engine four at a time. Both run in each iteration,
// one after the other, so that they meet the same load; the counters give
// both rates (cases a second) and their ratio, the goal being a ratio of at
// least 0.8.
#include "browser/launcher/farm_thread.h"
#include "browser/launcher/farm_transport.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace browser;

namespace {

constexpr int kThroughputCases = 200;
constexpr int kLocalProcesses = 4;
const std::string kThroughputScript =
    (fs::path(__FILE__).parent_path().parent_path() / "tools" / "slurm-local.sh").string();
const std::string kThroughputEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";

std::string LadderNetlist(int number)
{
    return "* rc ladder case " + std::to_string(number) + "\nV1 in 0 PULSE(0 5 0 1u 1u 1m 2m)\nR1 in n1 " +
           std::to_string(900 + number) +
           "\nC1 n1 0 100n\nR2 n1 n2 1k\nC2 n2 0 100n\nR3 n2 out 1k\nC3 out 0 100n\n.options interp\n"
           ".tran 10u 4m 0 30n\n.meas tran vmax MAX v(out)\n.end\n";
}

struct ThroughputBench {
    fs::path folder;
    std::vector<FarmCase> cases;
    ProcessCommandRunner shell;
    std::string clusterProblem;
    FarmSettings settings;

    ThroughputBench()
    {
        folder = fs::temp_directory_path() / ("korvalen_farm_throughput_" + std::to_string(::getpid()));
        for (const char* sub : {"farm/ladder", "local", "jobs", "cluster"})
            fs::create_directories(folder / sub);
        for (int i = 1; i <= kThroughputCases; ++i) {
            const std::string name = "L1C" + std::to_string(i);
            std::ofstream(folder / "farm" / "ladder" / (name + ".ckt")) << LadderNetlist(i);
            std::ofstream(folder / "local" / (name + ".ckt")) << LadderNetlist(i);
            cases.push_back(
                {name, (folder / "farm" / "ladder" / (name + ".ckt")).string(), (folder / "farm" / "ladder").string()});
        }
        const CommandOutcome started =
            shell.Run({"bash", kThroughputScript, "start", "--dir", (folder / "cluster").string(), "--cpus",
                       std::to_string(kLocalProcesses), "--stock"},
                      120000);
        const auto at = started.output.find("SLURM_CONF=");
        if (!started.Succeeded() || at == std::string::npos) {
            clusterProblem = "no one-machine cluster: " + started.Describe("slurm-local.sh", 120000);
            return;
        }
        settings.slurmConfig = started.output.substr(at + 11, started.output.find('\n', at) - at - 11);
        settings.jobRoot = (folder / "jobs").string();
        settings.enginePath = kThroughputEngine;
    }
    ~ThroughputBench()
    {
        shell.Run({"bash", kThroughputScript, "stop", "--dir", (folder / "cluster").string()}, 60000);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // The mean time of one case run here alone, in seconds.
    double OneCaseSeconds()
    {
        constexpr int kRuns = 5;
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i)
            shell.Run({kThroughputEngine, "-automode", "-nographics", "-uniquebill",
                       (folder / "local" / "L1C1.ckt").string()},
                      60000);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / kRuns;
    }

    // The 200 cases here, four engines at a time; seconds, or -1 when one
    // failed (failure says which).
    double RunHere(std::string& failure)
    {
        std::atomic<int> next{0};
        std::vector<std::string> failures(kLocalProcesses);
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (int w = 0; w < kLocalProcesses; ++w)
            workers.emplace_back([&, w] {
                ProcessCommandRunner local;
                for (int i = next++; i < kThroughputCases; i = next++) {
                    const fs::path netlist = folder / "local" / ("L1C" + std::to_string(i + 1) + ".ckt");
                    const CommandOutcome ran = local.Run(
                        {kThroughputEngine, "-automode", "-nographics", "-uniquebill", netlist.string()}, 60000);
                    if (!ran.Succeeded())
                        failures[static_cast<std::size_t>(w)] = ran.Describe("Tessaly4", 60000);
                }
            });
        for (std::thread& worker : workers)
            worker.join();
        for (const std::string& f : failures)
            failure += f;
        return failure.empty() ? std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
                               : -1.0;
    }

    // The 200 cases through the farm client; seconds, or -1 when the batch
    // did not finish (failure says why).
    double RunOnFarm(double caseSeconds, std::string& failure)
    {
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        CDlgThread farm(ConnectFarm(settings, error), cases, "ladder",
                        FarmStatus(caseSeconds * 1000.0, kThroughputCases));
        if (!farm.WaitUntilOver(600000)) {
            failure = "the farm batch did not end";
            return -1.0;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const FarmJobSnapshot snapshot = farm.Snapshot();
        if (snapshot.state != FarmJobState::Finished) {
            failure = FarmStatusViewOf(snapshot).statusLine;
            return -1.0;
        }
        RemoveEarlierFarmResults(cases);
        return seconds;
    }
};

void BM_Farm200CasesAgainstFourProcessesHere(benchmark::State& state)
{
    ThroughputBench bench;
    if (!bench.clusterProblem.empty()) {
        state.SkipWithError(bench.clusterProblem.c_str());
        return;
    }
    const double caseSeconds = bench.OneCaseSeconds();
    double hereSeconds = 0.0;
    double farmSeconds = 0.0;
    for (auto _ : state) {
        std::string failure;
        const double here = bench.RunHere(failure);
        const double farm = here < 0 ? -1.0 : bench.RunOnFarm(caseSeconds, failure);
        if (here < 0 || farm < 0) {
            state.SkipWithError(failure.c_str());
            return;
        }
        hereSeconds += here;
        farmSeconds += farm;
        state.SetIterationTime(farm);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["case_s"] = caseSeconds;
    state.counters["here_cases_per_s"] = kThroughputCases * iterations / hereSeconds;
    state.counters["farm_cases_per_s"] = kThroughputCases * iterations / farmSeconds;
    state.counters["ratio"] = hereSeconds / farmSeconds;
    state.counters["goal_ratio"] = 0.8;
}
BENCHMARK(BM_Farm200CasesAgainstFourProcessesHere)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
