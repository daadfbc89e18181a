// A transient of a few seconds, the way a user runs it: a 51-stage ring
// oscillator of CMOS inverters whose netlist has a ".control" block that
// says "run", through "ngspice -b", through the launcher ("Marriks
// -automode -nographics -runspice", which also writes the listing and the
// raw file) and through the engine alone ("Tessaly4 -automode"), in turn,
// in one run of this program, so that all three meet the same load of a
// shared machine (each turn begins with the next of them).
// BM_RingOscillatorInTurn gives the median of each and the launcher's and
// the engine's over ngspice's. ngspice -b runs the circuit's transient once
// (the block's "run"); the benchmark fails when the suite's raw file holds
// any other number of analyses, or ngspice's log another than one.
// KORVALEN_BENCH_ROOT names another install tree to measure.
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kStages = 51;

using enginebench::installRoot;

std::string ringDeck()
{
    std::ostringstream deck;
    deck << kStages << "-stage CMOS ring oscillator\n"
         << ".model nch nmos (level=1 vto=0.7 kp=110u gamma=0.4 lambda=0.04 cgso=0.3n cgdo=0.3n cj=0.4m)\n"
         << ".model pch pmos (level=1 vto=-0.7 kp=50u gamma=0.5 lambda=0.05 cgso=0.3n cgdo=0.3n cj=0.5m)\n"
         << ".subckt inv in out vdd\n"
         << "mp out in vdd vdd pch w=4u l=1u ad=8p as=8p pd=10u ps=10u\n"
         << "mn out in 0 0 nch w=2u l=1u ad=4p as=4p pd=6u ps=6u\n"
         << "cl out 0 20f\n"
         << ".ends\n"
         << "vdd vdd 0 dc 3.3\n";
    for (int stage = 0; stage < kStages; ++stage)
        deck << "x" << stage + 1 << " n" << stage << " n" << (stage + 1) % kStages << " vdd inv\n";
    deck << ".ic v(n0)=0 v(n1)=3.3\n.tran 0.1n 2u\n.control\nrun\n.endc\n.end\n";
    return deck.str();
}

// The deck and the outputs (some 60 MB), in a folder removed at the end;
// the programs use the mailbox of a session scope of their own.
struct RingFolder : ScratchFolder {
    RingFolder() : ScratchFolder("engine-transient-bench-")
    {
        write("ring.cir", ringDeck());
        write("alone.cir", ringDeck());
        enginebench::setProgramEnvironment();
    }
};

const fs::path& folder()
{
    static const RingFolder bench;
    return bench.path;
}

int occurrences(const fs::path& file, const std::string& part)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

int analysesIn(const fs::path& rawFile)
{
    return occurrences(rawFile, "Plotname: ");
}

// ngspice -b ends with status 1 after a deck that asks for none of its
// analyses' output ("no simulations run"), whatever its block ran: its run
// counts when it ended by itself, with status 0 or 1.
bool timedNgspiceRun(const enginebench::Command& ngspice, std::vector<double>& times)
{
    platform::StartOptions options;
    options.nullInput = true;
    const auto start = std::chrono::steady_clock::now();
    platform::Process p = platform::Process::start(ngspice.program, ngspice.args, options);
    const bool ended = p.started() && p.waitForExit(600000) && p.exitedNormally() && p.exitCode() <= 1;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return ended;
}

void BM_RingOscillatorInTurn(benchmark::State& state)
{
    const enginebench::Command ngspice{
        "ngspice", {"-b", "-o", (folder() / "ngspice.log").string(), (folder() / "ring.cir").string()}};
    const enginebench::Command launcher{(installRoot() / "Marriks").string(),
                                        {"-automode", "-nographics", "-runspice", (folder() / "ring.cir").string()}};
    const enginebench::Command engine{(installRoot() / "sm" / "Tessaly4").string(),
                                      {"-automode", "-nographics", (folder() / "alone.cir").string()}};
    std::vector<double> ngspiceMs;
    std::vector<double> launcherMs;
    std::vector<double> engineMs;
    // Each turn begins with the next program: one that runs after another
    // meets the system's writing of the other's outputs.
    const std::function<bool()> runs[] = {
        [&] { return timedNgspiceRun(ngspice, ngspiceMs); },
        [&] { return enginebench::timedRun(launcher, launcherMs); },
        [&] { return enginebench::timedRun(engine, engineMs); },
    };
    std::size_t turn = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < std::size(runs); ++k) {
            if (!runs[(turn + k) % std::size(runs)]()) {
                state.SkipWithError("a program failed");
                return;
            }
        }
        ++turn;
    }
    if (analysesIn(folder() / "ring.raw") != 1 || analysesIn(folder() / "alone.raw") != 1 ||
        occurrences(folder() / "ngspice.log", "No. of Data Rows") != 1) {
        state.SkipWithError("the suite's raw file holds other than the one transient that ngspice -b runs");
        return;
    }
    const double ngspiceMedian = enginebench::median(ngspiceMs);
    state.counters["ngspice_ms"] = ngspiceMedian;
    state.counters["Marriks_ms"] = enginebench::median(launcherMs);
    state.counters["Tessaly4_ms"] = enginebench::median(engineMs);
    state.counters["Marriks_ratio"] = ngspiceMedian > 0 ? state.counters["Marriks_ms"] / ngspiceMedian : 0.0;
    state.counters["Tessaly4_ratio"] = ngspiceMedian > 0 ? state.counters["Tessaly4_ms"] / ngspiceMedian : 0.0;
}

BENCHMARK(BM_RingOscillatorInTurn)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
