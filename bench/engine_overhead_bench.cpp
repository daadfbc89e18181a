// The engine's overhead over plain ngspice: the same 100,000-point transient
// run by Tessaly4 (listing and raw file) and by "ngspice -b -r" (raw file),
// both in one run of this program. BM_NgspiceBatch and BM_Tessaly4 run each
// program five times in a row; BM_BothInTurn runs them in turn, so that both
// meet the same load of a shared machine, and gives the median of each and
// the overhead of the medians.
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The deck and the outputs (some 15 MB), in a folder removed at the end.
struct BenchFolder : ScratchFolder {
    BenchFolder() : ScratchFolder("engine-bench-")
    {
        write("bench.cir", "bench\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 100m 0 1u\n.end\n");
    }
};

const fs::path& folder()
{
    static const BenchFolder bench;
    return bench.path;
}

using enginebench::Command;
using enginebench::runOnce;

Command engineCommand()
{
    return {enginebench::enginePath(), {"-automode", "/xa", (folder() / "bench.cir").string()}};
}

Command ngspiceCommand()
{
    return {"ngspice",
            {"-b", "-o", (folder() / "ngspice.log").string(), "-r", (folder() / "ngspice.raw").string(),
             (folder() / "bench.cir").string()}};
}

void run(benchmark::State& state, const Command& command)
{
    for (auto _ : state) {
        if (!runOnce(command)) {
            state.SkipWithError("the program failed");
            break;
        }
    }
}

void BM_Tessaly4(benchmark::State& state)
{
    run(state, engineCommand());
}

void BM_NgspiceBatch(benchmark::State& state)
{
    run(state, ngspiceCommand());
}

void BM_BothInTurn(benchmark::State& state)
{
    if (!enginebench::medianTimesInTurn(state, ngspiceCommand(), engineCommand()))
        return;
    const double ngspiceMs = state.counters["ngspice_ms"];
    const double engineMs = state.counters["Tessaly4_ms"];
    state.counters["overhead_pct"] = ngspiceMs > 0 ? 100.0 * (engineMs / ngspiceMs - 1.0) : 0.0;
}

BENCHMARK(BM_NgspiceBatch)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tessaly4)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BothInTurn)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

BENCHMARK_MAIN();
