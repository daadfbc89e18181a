// Loading a CSDF file of 50 MB in 20 sections and reading every vector of
// every section the way the viewer does (x the sweep variable, blocks of
// 100000 points), against a plain read of the same file in 1 MB blocks.
// Every figure is in bytes of file text, so the rates compare directly.
#include "filters/dorrik/dorrik_reader.h"
#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Compares the CSDF reader with a bare file read on the same generated text. benchFile joins a
// header and a run of records for each section, and each benchmark writes that text to a scratch
// folder of its own before its loop starts. The load benchmark then parses the file and pulls out
// the vectors through readEveryVector, whose result of 0 means failure.
constexpr int kSections = 20;
// Keep this a multiple of 4: names and values break the line after every fourth, so otherwise the
// next "#C" or "#N" would not start a line.
constexpr int kVectors = 12;
constexpr std::size_t kTargetBytes = 50u * 1000u * 1000u;

std::string sectionHeader(int section)
{
    std::string h = "#H\nSOURCE='Simtrel4' VERSION='1.0'\nTITLE='bench " + std::to_string(section) +
                    "'\n"
                    "TIME='13:05:07' DATE='12/01/2026'\nANALYSIS='Transient Analysis'\n"
                    "COMPLEXVALUES='NO' NODES='" +
                    std::to_string(kVectors) +
                    "'\n"
                    "SWEEPVAR='Time' SWEEPMODE='VAR_STEP'\nXBEGIN='0' XEND='1'\n#N\n";
    for (int v = 0; v < kVectors; ++v)
        h += "'V(" + std::to_string(v + 1) + ")'" + (v % 4 == 3 ? "\n" : " ");
    return h;
}

// Records of the sweep value, the count and the values, four to a line.
std::string sectionRecords(int section, std::size_t bytes)
{
    std::string r;
    // Size is checked only before a record, so the text can overshoot by one record, at most about
    // 220 bytes; the spare 256 keep the string from growing in the loop.
    r.reserve(bytes + 256);
    char field[32];
    for (long k = 0; r.size() < bytes; ++k) {
        std::snprintf(field, sizeof field, "#C %.9e %d\n", k * 1e-7, kVectors);
        r += field;
        for (int v = 0; v < kVectors; ++v) {
            // With k = 978, v = 1 and section = 2 this is 1 * 0.001 * 2 - 2, written as
            // "-1.998000e+00:2 ".
            std::snprintf(field, sizeof field, "%.6e:%d%c", (k % 977) * 1e-3 * (v + 1) - section, v + 1,
                          v % 4 == 3 ? '\n' : ' ');
            r += field;
        }
    }
    return r + "#;\n";
}

std::string benchFile()
{
    std::string text;
    for (int s = 0; s < kSections; ++s)
        text += sectionHeader(s) + sectionRecords(s, kTargetBytes / kSections);
    return text;
}

std::size_t readEveryVector(filters::CDorrikReader& reader)
{
    std::size_t points = 0;
    filters::DorrikVectorData data;
    for (const filters::DorrikPlot& plot : reader.plots()) {
        const std::int32_t length = reader.GetVectorLength(plot.plotName);
        for (std::size_t i = 1; i < plot.names.size(); ++i) {
            const std::string name(filters::bareName(plot.names[i]));
            // A section here has about 12,000 points, so one block covers it; a length of 250,000
            // would take starts 0, 100000 and 200000.
            for (std::int32_t start = 0; start < length; start += 100000) {
                // One failed block discards the count so far, so the caller sees 0 and not a
                // partial sum.
                if (reader.GetVectorData(plot.plotName, "*", name, "", start, 100000, data) != filters::kDorrikOk)
                    return 0;
                points += data.y.pointCount();
            }
        }
    }
    return points;
}

void BM_LoadAndReadEveryVector(benchmark::State& state)
{
    ScratchFolder folder("dorrik_bench_");
    const std::string text = benchFile();
    folder.write("big.csd", text);
    const std::string path = (folder.path / "big.csd").string();
    for (auto _ : state) {
        // A new reader for each pass, so that every Load starts from nothing; its destruction is
        // timed too.
        filters::CDorrikReader reader;
        if (reader.Load(path) != filters::kDorrikOk) {
            state.SkipWithError("the file did not load");
            return;
        }
        const std::size_t points = readEveryVector(reader);
        if (points == 0) {
            state.SkipWithError("a vector did not read");
            return;
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadAndReadEveryVector)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRead(benchmark::State& state)
{
    ScratchFolder folder("dorrik_bench_plain_");
    const std::string text = benchFile();
    folder.write("big.csd", text);
    const std::string path = (folder.path / "big.csd").string();
    std::vector<char> block(1u << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("the file did not open");
            return;
        }
        std::size_t total = 0;
        // The last block comes back short and the next call returns 0, which ends the loop: about
        // 48 filled reads for 50 MB.
        for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), f)) > 0;)
            total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
