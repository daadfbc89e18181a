// The component database's reader on hostile and on large files: a database
// whose one attribute holds 300 MB (refused), and an ordinary database of
// 32 MB (read whole). Each is timed beside reading the same file's bytes
// once in the same run (`reference_s`), against the bar of 2 s.
#include "browser/components/component_database.h"

#include "file_read_reference.h"
#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

constexpr double kBarSeconds = 2.0;

// The file must be complete before the call. Each pass overwrites the time, the outcome and the
// message, so the counters, the label and the check of the outcome speak for the last pass, not
// for a mean.
void TimeReader(benchmark::State& state, const std::string& path, bool expectRead)
{
    double readerSeconds = 0;
    std::string message;
    bool read = false;
    for (auto _ : state) {
        // A new database for each pass, so that no pass starts with the items of the one before;
        // its destruction falls outside reader_s.
        browser::components::ComponentDatabase database;
        const auto start = std::chrono::steady_clock::now();
        read = browser::components::ReadComponentDatabase(path, database, message);
        readerSeconds = SecondsSince(start);
        benchmark::DoNotOptimize(database.itemCount());
    }
    state.counters["reader_s"] = readerSeconds;
    state.counters["reference_s"] = ReadFileBytesSeconds(path, 65536);
    state.counters["bar_s"] = kBarSeconds;
    if (read != expectRead)
        state.SkipWithError(("unexpected outcome: " + message).c_str());
    // Only the first line of a refusal goes into the label; without a line break, find gives npos
    // and substr keeps the whole message.
    state.SetLabel((readerSeconds < kBarSeconds ? "under the bar; " : "over the bar; ") +
                   (read ? std::string("read") : "refused: " + message.substr(0, message.find('\n'))));
}

void HugeAttributeRefused(benchmark::State& state)
{
    const ScratchFolder folder("korvalen_components_bench_");
    const std::string path = (folder.path / "RR.type").string();
    {
        // The inner block closes the stream, so that everything is on file before the reader opens
        // it.
        std::ofstream out(path, std::ios::binary);
        out << "<R><G><F><E>\n<range v='";
        const std::string block(1 << 20, 'x');
        // 300 blocks of 1,048,576 bytes make one value of 314,572,800 bytes, while only one block
        // is held in memory.
        for (int i = 0; i < 300; ++i)
            out << block;
        out << "'/></E></F></G></R>\n";
    }
    TimeReader(state, path, false);
}
BENCHMARK(HugeAttributeRefused)->Unit(benchmark::kMillisecond)->Iterations(3);

void OrdinaryDatabase32MB(benchmark::State& state)
{
    const ScratchFolder folder("korvalen_components_bench_");
    const std::string path = (folder.path / "RR.type").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "<R>\n";
        std::size_t written = 0;
        // The size is checked between families, so the last one is written whole and the file ends
        // a little over 33,554,432 bytes; a family takes about 7 kB.
        for (int family = 0; written < (32u << 20); ++family) {
            std::string text =
                "<G" + std::to_string(family) + "><F" + std::to_string(family) + "><par>A family of resistors.</par>\n";
            // Entry names start again at E0 in each family; entry 7 gets the range 7 to 8.
            for (int entry = 0; entry < 100; ++entry)
                text += "<E" + std::to_string(entry) + "><range min='" + std::to_string(entry) + "' max='" +
                        std::to_string(entry + 1) + "'/><footprint RC0805='1' RC1206='2'/></E" + std::to_string(entry) +
                        ">\n";
            text += "</F" + std::to_string(family) + "></G" + std::to_string(family) + ">\n";
            out << text;
            written += text.size();
        }
        out << "</R>\n";
    }
    TimeReader(state, path, true);
}
BENCHMARK(OrdinaryDatabase32MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
