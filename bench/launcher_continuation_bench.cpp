// A statement of many "+" continuation lines, prepared and run: "Marriks
// -nographics -runspice" (the preprocessor and the engine) on a deck whose
// voltage source has a PWL list of 10,000 points (the anchor) and of 200,000
// points, one point a line; and, once per size for information, "ngspice -b"
// on the same deck (its reader joins the lines one at a time: at 100,000
// lines it takes minutes, at 200,000 ten). KORVALEN_BENCH_NGSPICE_LINES caps
// the sizes given to ngspice (default 10,000, so that the whole bench run stays
// short; 200000 adds the ten-minute run, 0 leaves ngspice out). Counters: the median of the launcher's runs in ms,
// ngspice's run in ms (or -1 when left out).
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A deck of one PWL source over `points` continuation lines and an RC load.
std::string continuedDeck(int points)
{
    std::string deck = "continuation lines\nV1 in 0 PWL(0 0\n";
    for (int i = 1; i <= points; ++i)
        deck += "+ " + std::to_string(i) + "u " + std::to_string(i % 2) + "\n";
    deck += "+ )\nR1 in out 1k\nC1 out 0 1n\n.tran 10u 1m\n.end\n";
    return deck;
}

struct ContinuationFolder : ScratchFolder {
    ContinuationFolder() : ScratchFolder("continuation-bench-")
    {
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("KORVALEN_SESSION", ("continuation-bench-" + std::to_string(::getpid())).c_str(), 1);
    }
};

const ContinuationFolder& folder()
{
    static const ContinuationFolder scratch;
    return scratch;
}

int ngspiceLineCap()
{
    const char* cap = std::getenv("KORVALEN_BENCH_NGSPICE_LINES");
    return cap != nullptr && *cap != '\0' ? std::atoi(cap) : 10000;
}

void BM_ContinuationLinesPreparedAndRun(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const std::string name = "pwl" + std::to_string(points);
    folder().write(name + ".cir", continuedDeck(points));
    const std::string deck = (folder().path / (name + ".cir")).string();
    // ngspice reads its own copy: the launcher writes files beside its deck.
    folder().write(name + "_ngspice.cir", continuedDeck(points));
    const enginebench::Command launcher{(fs::path(KORVALEN_ROOT_DIR) / "Marriks").string(),
                                        {"-nographics", "-runspice", deck}};
    std::vector<double> launcherMs;
    for (auto _ : state)
        if (!enginebench::timedRun(launcher, launcherMs)) {
            state.SkipWithError("Marriks failed");
            return;
        }
    std::vector<double> ngspiceMs;
    if (points <= ngspiceLineCap()) {
        const enginebench::Command ngspice{"ngspice", {"-b", (folder().path / (name + "_ngspice.cir")).string()}};
        enginebench::timedRun(ngspice, ngspiceMs);
    }
    state.counters["lines"] = points;
    state.counters["Marriks_ms"] = enginebench::median(launcherMs);
    state.counters["ngspice_ms"] = ngspiceMs.empty() ? -1.0 : ngspiceMs.front();
}
BENCHMARK(BM_ContinuationLinesPreparedAndRun)
    ->Arg(10000)
    ->Arg(200000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
