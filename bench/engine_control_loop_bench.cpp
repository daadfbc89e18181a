// A netlist's command block in ngspice's interpreter: a loop of 1,000 turns
// (alter a resistor, a transient analysis, a measurement of its rise time)
// and a quit at its end (without which ngspice -b ends with status 1, having
// no analysis of its own to run), run by Tessaly4 (which also writes the listing and the raw file of the
// 1,000 plots) and by "ngspice -b" on the same deck, in turn, in one run of
// this program, so that both meet the same load of a shared machine.
// BM_BothInTurn gives the median of each and their ratio.
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kLoopDeck = "a thousand turns of alter, tran and meas\n"
                                  "V1 in 0 PULSE(0 1 0 1u 1u 0.5m 1m)\n"
                                  "R1 in out 1k\n"
                                  "C1 out 0 100n\n"
                                  ".control\n"
                                  "let k = 0\n"
                                  "while k < 1000\n"
                                  "  let rval = 1000 + k\n"
                                  "  alter r1 = $&rval\n"
                                  "  tran 2u 1m\n"
                                  "  meas tran trise trig v(out) val=0.1 rise=1 targ v(out) val=0.9 rise=1\n"
                                  "  let k = k + 1\n"
                                  "end\n"
                                  "quit\n"
                                  ".endc\n"
                                  ".end\n";

// The deck and the outputs (some 65 MB), in a folder removed at the end.
struct LoopFolder : ScratchFolder {
    LoopFolder() : ScratchFolder("engine-loop-bench-") { write("loop.cir", kLoopDeck); }
};

const fs::path& folder()
{
    static const LoopFolder bench;
    return bench.path;
}

enginebench::Command engineCommand()
{
    return {enginebench::enginePath(), {"-automode", "-nographics", "/xa", (folder() / "loop.cir").string()}};
}

enginebench::Command ngspiceCommand()
{
    return {"ngspice", {"-b", "-o", (folder() / "ngspice.log").string(), (folder() / "loop.cir").string()}};
}

void BM_BothInTurn(benchmark::State& state)
{
    if (!enginebench::medianTimesInTurn(state, ngspiceCommand(), engineCommand()))
        return;
    const double ngspiceMs = state.counters["ngspice_ms"];
    state.counters["ratio"] = ngspiceMs > 0 ? state.counters["Tessaly4_ms"] / ngspiceMs : 0.0;
}

BENCHMARK(BM_BothInTurn)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
