// Sending a 10,000-case batch to the farm: the job folder written (a copy of
// every case netlist and the job script) and the arrays submitted, on the
// one-machine Slurm of tools/slurm-local.sh (started here when it does not
// run, stopped again at the end); the batch is cancelled after each send,
// outside the timing. Beside it, the reference of the same run: the same
// 10,000 netlists copied by `cp -r` in one process, the floor of writing
// the folder.
#include "browser/launcher/farm_transport.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace browser;

namespace {

constexpr int kFarmBenchCases = 10000;
// The source tree's script, found from this file's own path.
const std::string kFarmBenchScript =
    (fs::path(__FILE__).parent_path().parent_path() / "tools" / "slurm-local.sh").string();

struct FarmBenchBatch {
    FarmBenchBatch()
    {
        folder = fs::temp_directory_path() / ("korvalen_farm_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder / "rc");
        fs::create_directories(folder / "jobs");
        for (int i = 1; i <= kFarmBenchCases; ++i) {
            const std::string name = "L1C" + std::to_string(i);
            std::ofstream(folder / "rc" / (name + ".ckt"))
                << "* case " << i << "\nV1 in 0 PULSE(0 5 0 1u 1u 1m 2m)\nR1 in out " << 900 + i % 200
                << "\nC1 out 0 1u\n.tran 10u 1m\n.meas tran vout MAX v(out)\n.end\n";
            cases.push_back({name, (folder / "rc" / (name + ".ckt")).string(), (folder / "rc").string()});
        }
    }
    ~FarmBenchBatch()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::vector<FarmCase> cases;
};

FarmBenchBatch& SharedFarmBatch()
{
    static FarmBenchBatch batch;
    return batch;
}

// The one-machine cluster of a benchmark: started when it is not running
// (and then stopped again at the end), with the farm settings that reach it.
struct BenchCluster {
    ProcessCommandRunner shell;
    bool wasUp = false;
    bool started = false;
    FarmSettings settings;

    bool Start(benchmark::State& state)
    {
        wasUp = shell.Run({"bash", kFarmBenchScript, "status"}, 15000).Succeeded();
        const CommandOutcome run = shell.Run({"bash", kFarmBenchScript, "start"}, 60000);
        const auto at = run.output.find("SLURM_CONF=");
        if (!run.Succeeded() || at == std::string::npos) {
            state.SkipWithError(("no one-machine cluster: " + run.Describe("slurm-local.sh", 60000)).c_str());
            return false;
        }
        started = true;
        settings.slurmConfig = run.output.substr(at + 11, run.output.find('\n', at) - at - 11);
        settings.enginePath = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";
        settings.jobRoot = (SharedFarmBatch().folder / "jobs").string();
        return true;
    }
    ~BenchCluster()
    {
        if (started && !wasUp)
            shell.Run({"bash", kFarmBenchScript, "stop"}, 30000);
    }
};

void BM_FarmSubmit10000Cases(benchmark::State& state)
{
    BenchCluster cluster;
    if (!cluster.Start(state))
        return;
    const FarmSettings& settings = cluster.settings;
    FarmBenchBatch& batch = SharedFarmBatch();
    ProcessCommandRunner slurm({{"SLURM_CONF", settings.slurmConfig}});
    for (auto _ : state) {
        SlurmTransport transport(slurm, settings);
        const FarmResult sent = transport.Submit(batch.cases, "bench", 0.2);
        if (!sent.ok) {
            state.SkipWithError(sent.message.c_str());
            break;
        }
        state.PauseTiming();
        transport.Abort();
        transport.Release();
        state.ResumeTiming();
    }
    state.counters["cases"] = kFarmBenchCases;
}
BENCHMARK(BM_FarmSubmit10000Cases)->Unit(benchmark::kMillisecond)->Iterations(3);

// The per-case overhead of the farm against a local batch: 32 cases of the
// RC circuit sent, run and collected on the one-machine cluster, then the
// same 32 netlists run one after another by the engine here.
constexpr int kFarmOverheadCases = 32;

void BM_FarmRunAndCollect32Cases(benchmark::State& state)
{
    BenchCluster cluster;
    if (!cluster.Start(state))
        return;
    const FarmSettings& settings = cluster.settings;
    FarmBenchBatch& batch = SharedFarmBatch();
    const std::vector<FarmCase> cases(batch.cases.begin(), batch.cases.begin() + kFarmOverheadCases);
    ProcessCommandRunner slurm({{"SLURM_CONF", settings.slurmConfig}});
    for (auto _ : state) {
        SlurmTransport transport(slurm, settings);
        FarmResult step = transport.Submit(cases, "bench", 0.1);
        FarmProgress progress;
        while (step.ok && !progress.finished) {
            step = transport.Poll(progress);
            if (!progress.finished)
                ::usleep(20000);
        }
        FarmCollection collection;
        if (step.ok)
            step = transport.Collect(collection);
        transport.Release();
        if (!step.ok) {
            state.SkipWithError(step.message.c_str());
            break;
        }
    }
    state.counters["cases"] = kFarmOverheadCases;
}
BENCHMARK(BM_FarmRunAndCollect32Cases)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LocalRun32CasesReference(benchmark::State& state)
{
    FarmBenchBatch& batch = SharedFarmBatch();
    ProcessCommandRunner shell;
    const std::string engine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";
    for (auto _ : state) {
        for (int i = 0; i < kFarmOverheadCases; ++i) {
            const CommandOutcome run =
                shell.Run({engine, "-automode", "-nographics", "-uniquebill", batch.cases[i].netlistPath}, 60000);
            if (!run.Succeeded()) {
                state.SkipWithError(run.Describe("Tessaly4", 60000).c_str());
                return;
            }
        }
    }
    state.counters["cases"] = kFarmOverheadCases;
}
BENCHMARK(BM_LocalRun32CasesReference)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyNetlistsReference(benchmark::State& state)
{
    FarmBenchBatch& batch = SharedFarmBatch();
    ProcessCommandRunner shell;
    const fs::path copy = batch.folder / "copy";
    for (auto _ : state) {
        const CommandOutcome copied = shell.Run({"cp", "-r", (batch.folder / "rc").string(), copy.string()}, 60000);
        if (!copied.Succeeded()) {
            state.SkipWithError(copied.Describe("cp", 60000).c_str());
            break;
        }
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(copy, ec);
        state.ResumeTiming();
    }
    state.counters["cases"] = kFarmBenchCases;
}
BENCHMARK(BM_CopyNetlistsReference)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
