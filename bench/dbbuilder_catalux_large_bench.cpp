// Catalux's whole compile (the library index, then the part database, as
// "Catalux -a -vl" runs it) over one generated model library of 3,000,000
// entries (about 200 MB), beside the reference of the same run: the time to
// read that file once. The compile's bar is 30 s.
#include "dbbuilder/compile_run.h"
#include "platform/byte_stream.h"
#include "platform/paths.h"

#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kEntries = 3000000;
constexpr double kBarSeconds = 30.0;

// An install-like tree in the scratch folder: the lists, the program folder
// "dv" and the library "pr/large.lib", whose entries spread over 64 part
// types of 500 sub-types each (the part database's limits per type hold).
void WriteLargeTree(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "dv");
    std::filesystem::create_directories(root / "pr");
    std::ofstream(root / "lib.@@@", std::ios::binary) << "..\\PR\r\n";
    std::string text = "* generated library\r\n";
    text.reserve(static_cast<std::size_t>(kEntries) * 68);
    char line[160];
    for (int i = 0; i < kEntries; ++i) {
        const int length =
            std::snprintf(line, sizeof line, "*****\r\n*SRC=P%07d;MP%07d;Type%02d;%d;k\r\n.MODEL MP%07d D\r\n", i, i,
                          i % 64, 1000 + (i / 64) % 500, i);
        text.append(line, static_cast<std::size_t>(length));
    }
    text += "*****\r\n";
    std::ofstream(root / "pr" / "large.lib", std::ios::binary) << text;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CataluxLargeLibrary(benchmark::State& state)
{
    const ScratchFolder scratch("dbbuilder-catalux-large-");
    WriteLargeTree(scratch.path);
    const std::string library = (scratch.path / "pr" / "large.lib").string();
    const dbbuilder::BuildFolders folders{
        platform::toStoredPath(scratch.path.string()), platform::toStoredPath((scratch.path / "dv").string()), {}};
    double compileSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const std::vector<std::uint8_t> bytes = platform::readWholeFile(library);
        benchmark::DoNotOptimize(bytes.data());
        readSeconds = SecondsSince(start);

        dbbuilder::BuildReport report({});
        dbbuilder::BuildProgress progress;
        start = std::chrono::steady_clock::now();
        const dbbuilder::CompileOutcome outcome =
            dbbuilder::RunCompile(dbbuilder::CompileChoice::Both, folders, report, progress, false);
        compileSeconds = SecondsSince(start);
        if (outcome.errors || !outcome.databaseRan)
            state.SkipWithError("the compile reported errors");
    }
    state.counters["library_mb"] = static_cast<double>(std::filesystem::file_size(library)) / 1e6;
    state.counters["compile_s"] = compileSeconds;
    state.counters["read_once_s"] = readSeconds;
    state.counters["bar_s"] = kBarSeconds;
    state.SetLabel(compileSeconds <= kBarSeconds ? "within the bar" : "over the bar");
}
BENCHMARK(BM_CataluxLargeLibrary)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
