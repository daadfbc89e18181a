// Monte Carlo case netlists: 1,000 cases of a netlist of 1,000 toleranced
// devices (values with TOL=<percent> and with TOL=<model> of *TOL models)
// per iteration.
#include "launcher/montecarlo_pass.h"
#include "launcher/prep_run.h"
#include "platform/crt_rand.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kDevices = 1000;
constexpr int kCases = 1000;

// Device i spans nodes i+1 and i+2 and cycles through three kinds by i % 3, so 1,000 devices give
// 334 resistors with a percentage of their own, 333 resistors on RM and 333 capacitors on CM.
std::string netlist()
{
    std::string t = "MC BENCH\n*TOL RM DEV=2% LOT=5%\n*TOL CM DEV=1% LOT=3%\nV1 1 0 1\n";
    for (int i = 0; i < kDevices; ++i) {
        std::string a = std::to_string(i + 1), b = std::to_string(i + 2);
        switch (i % 3) {
        case 0: t += "R" + std::to_string(i) + " " + a + " " + b + " 1K TOL=5%\n"; break;
        case 1: t += "R" + std::to_string(i) + " " + a + " " + b + " 2K TOL=RM\n"; break;
        default: t += "C" + std::to_string(i) + " " + b + " 0 10N TOL=CM\n"; break;
        }
    }
    return t + ".END\n";
}

void BM_MonteCarloCases(benchmark::State& state)
{
    // The process id keeps benchmarks running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("korvalen_mc_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string text = netlist();
    // The temporary stream closes at the end of this statement, so the deck is fully on disk
    // before the pass opens it.
    std::ofstream(dir / "mc.cir", std::ios::binary) << text;
    launcher::PrepRun run;
    run.folders = {dir.string(), dir.string(), dir.string(), {}};
    for (auto _ : state) {
        // Reseeding inside the loop starts each iteration from the same generator state.
        platform::crtSrand(12345);
        if (launcher::RunMonteCarloPass(run, false, 1, kCases, "mc.cir") != 0) {
            state.SkipWithError("Monte Carlo pass failed");
            // Leaving by break rather than return still reaches the folder's removal below.
            break;
        }
    }
    state.counters["netlist_bytes"] = static_cast<double>(text.size());
    state.counters["cases"] = kCases;
    // The rate counter divides the total by the measured time: 10 iterations in 5 s give 10,000 /
    // 5 = 2,000 cases per second.
    state.counters["case_rate"] = benchmark::Counter(
        static_cast<double>(kCases) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove_all(dir);
}
BENCHMARK(BM_MonteCarloCases)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
