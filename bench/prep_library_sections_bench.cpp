// A vendor-like model library (3,000 sections, 30 MB) whose sections a
// netlist includes 300 times, each of those including one more section of
// the same file (600 inclusions): the include pass over that netlist,
// beside the same pass over the netlist with those sections' lines written
// in (the reference: the same text, no file read). The bar: the library
// deck under 1 s and within six times the reference; it reads and indexes
// the library once however often it is named, and takes three expansion
// cycles (sections that include sections) where the reference takes one.
#include "launcher/include_pass.h"
#include "launcher/prep_run.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kSections = 3000;
constexpr int kIncludedEvery = 10; // the netlist names every tenth section

// A section's own lines, without the line that includes the next section.
std::string sectionBody(int k)
{
    std::string body = ".param p" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    for (int i = 0; i < 140; ++i)
        body += "* model line " + std::to_string(i) + " of a vendor library, padded to a realistic width ......\n";
    return body;
}

struct Decks {
    std::string library;
    std::string withLibrary;
    std::string inlined;
};

Decks decks()
{
    Decks d;
    for (int k = 0; k < kSections; ++k) {
        d.library += ".lib s" + std::to_string(k) + "\n";
        if (k % 2 == 0)
            d.library += ".lib vendor.lib s" + std::to_string(k + 1) + "\n";
        d.library += sectionBody(k) + ".endl s" + std::to_string(k) + "\n";
    }
    const std::string head = "VENDOR\nV1 1 0 1\nR1 1 2 1K\n";
    d.withLibrary = head;
    d.inlined = head;
    for (int k = 0; k < kSections; k += kIncludedEvery) {
        d.withLibrary += ".lib vendor.lib s" + std::to_string(k) + "\n";
        d.inlined += sectionBody(k) + sectionBody(k + 1);
    }
    d.withLibrary += "R2 2 0 {P2990}\n.END\n";
    d.inlined += "R2 2 0 {P2990}\n.END\n";
    return d;
}

void runPass(benchmark::State& state, bool withLibrary)
{
    const fs::path dir = fs::temp_directory_path() / ("korvalen_sections_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const Decks d = decks();
    std::ofstream(dir / "vendor.lib", std::ios::binary) << d.library;
    std::ofstream(dir / "deck.cir", std::ios::binary) << (withLibrary ? d.withLibrary : d.inlined);
    launcher::PrepRun run;
    run.folders = {dir.string(), dir.string(), dir.string(), {}};
    for (auto _ : state) {
        if (launcher::RunIncludePass(run, "deck.cir", "deck.ckt") != 0) {
            state.SkipWithError("the include pass failed");
            break;
        }
    }
    state.counters["library_bytes"] = static_cast<double>(d.library.size());
    fs::remove_all(dir);
}

void BM_LibrarySectionsIncluded(benchmark::State& state)
{
    runPass(state, true);
}
BENCHMARK(BM_LibrarySectionsIncluded)->Unit(benchmark::kMillisecond);

void BM_SectionsWrittenIn(benchmark::State& state)
{
    runPass(state, false);
}
BENCHMARK(BM_SectionsWrittenIn)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
