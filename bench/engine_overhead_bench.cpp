// The engine's overhead over plain ngspice: the same 100,000-point transient
// run by Tessaly4 (listing and raw file) and by "ngspice -b -r" (raw file),
// both in one run of this program.
#include "platform/process.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& folder()
{
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("engine-bench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        std::ofstream(p / "bench.cir") << "bench\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n"
                                          ".tran 1u 100m 0 1u\n.end\n";
        return p;
    }();
    return path;
}

// The staged engine: build/root/sm/Tessaly4 beside build/bin.
std::string enginePath()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "root" / "sm" / "Tessaly4").string();
}

void run(benchmark::State& state, const std::string& program, const std::vector<std::string>& args)
{
    platform::StartOptions options;
    options.nullInput = true;
    for (auto _ : state) {
        platform::Process p = platform::Process::start(program, args, options);
        if (!p.started() || !p.waitForExit(120000) || p.exitCode() != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
}

void BM_Tessaly4(benchmark::State& state)
{
    run(state, enginePath(), {"-automode", "/xa", (folder() / "bench.cir").string()});
}

void BM_NgspiceBatch(benchmark::State& state)
{
    run(state, "ngspice", {"-b", "-o", (folder() / "ngspice.log").string(), "-r", (folder() / "ngspice.raw").string(),
                           (folder() / "bench.cir").string()});
}

BENCHMARK(BM_NgspiceBatch)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tessaly4)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
