// The engine on a big circuit: a 200-stage RC ladder's transient (10,000
// points of 201 vectors), run by the engine and by ngspice in turn in one
// run of this program, so that both meet the same load of a shared machine.
//
// BM_LadderEveryVector: a deck without ".print", whose listing holds a table
// of every vector (some 50 MB, as the viewer's listing reader wants it)
// besides the raw file, beside "ngspice -b -r" writing its raw file.
// BM_LadderPrintedNode: the same deck with ".print tran v(n200)", whose
// listing holds that one table, besides the raw file, beside "ngspice -b"
// printing the table.
// Each gives the median of each program, the engine's over ngspice's and
// the size of the engine's listing. KORVALEN_BENCH_ROOT names another
// install tree to measure.
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kStages = 200;

std::string ladderDeck(const std::string& printed)
{
    std::ostringstream deck;
    deck << kStages << "-stage RC ladder\nV1 n0 0 PULSE(0 1 0 1u 1u 0.5m 1m)\n";
    for (int stage = 1; stage <= kStages; ++stage)
        deck << "R" << stage << " n" << stage - 1 << " n" << stage << " 100\nC" << stage << " n" << stage << " 0 10n\n";
    deck << ".tran 1u 10m\n" << printed << ".end\n";
    return deck.str();
}

// The decks and the outputs, in a folder removed at the end; the engine
// uses the mailbox of a session scope of its own.
struct LadderFolder : ScratchFolder {
    LadderFolder() : ScratchFolder("engine-ladder-bench-")
    {
        write("every.cir", ladderDeck(""));
        write("printed.cir", ladderDeck(".print tran v(n" + std::to_string(kStages) + ")\n"));
        enginebench::setProgramEnvironment();
    }
};

const fs::path& folder()
{
    static const LadderFolder bench;
    return bench.path;
}

enginebench::Command engineCommand(const std::string& deck)
{
    return {(enginebench::installRoot() / "sm" / "Tessaly4").string(),
            {"-automode", "-nographics", (folder() / deck).string()}};
}

void runInTurn(benchmark::State& state, const enginebench::Command& ngspice, const std::string& deck)
{
    if (!enginebench::medianTimesInTurn(state, ngspice, engineCommand(deck + ".cir")))
        return;
    const double ngspiceMs = state.counters["ngspice_ms"];
    state.counters["Tessaly4_ratio"] = ngspiceMs > 0 ? state.counters["Tessaly4_ms"] / ngspiceMs : 0.0;
    std::error_code error;
    const auto listingBytes = fs::file_size(folder() / (deck + ".out"), error);
    state.counters["listing_MB"] = error ? 0.0 : static_cast<double>(listingBytes) / 1e6;
}

void BM_LadderEveryVector(benchmark::State& state)
{
    runInTurn(state,
              {"ngspice",
               {"-b", "-o", (folder() / "ngspice_every.log").string(), "-r", (folder() / "ngspice_every.raw").string(),
                (folder() / "every.cir").string()}},
              "every");
}

void BM_LadderPrintedNode(benchmark::State& state)
{
    runInTurn(
        state,
        {"ngspice", {"-b", "-o", (folder() / "ngspice_printed.log").string(), (folder() / "printed.cir").string()}},
        "printed");
}

BENCHMARK(BM_LadderEveryVector)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_LadderPrintedNode)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

BENCHMARK_MAIN();
