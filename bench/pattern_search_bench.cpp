// The suite's case-blind pattern search over a 50 MB generated
// model library, beside a reference in the same run: memmem over a copy of
// the text lowered beforehand (the lowering is not timed).
#include "common/pattern_search.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kLibraryBytes = 50u << 20;

// Model library entries like those of the bundled libraries, numbered; the
// searched part stands at the very end.
const std::string& Library()
{
    static const std::string text = [] {
        std::string t;
        t.reserve(kLibraryBytes + 512);
        for (int i = 0; t.size() < kLibraryBytes; ++i) {
            const std::string n = std::to_string(i);
            t += "*****\r\n*SRC=Q" + n + ";Q" + n +
                 ";Transistors;NPN;40 V 200 mA general purpose NPN\r\n*SYM=RFNBJT\r\n";
            t += ".MODEL Q" + n + " NPN (IS=6.734f XTI=3 EG=1.11 VAF=74.03 BF=416.4 NE=1.259\r\n";
            t += "+ ISE=6.734f IKF=66.78m XTB=1.5 BR=0.7371 NC=2 ISC=0 IKR=0 RC=1\r\n";
            t += "+ CJC=3.638p MJC=0.3085 VJC=0.75 FC=0.5 CJE=4.493p MJE=0.2593 VJE=0.75)\r\n";
        }
        t += "*****\r\n*SRC=2N9999Z;2N9999Z;Transistors;NPN;last\r\n.MODEL QLAST NPN\r\n";
        return t;
    }();
    return text;
}

const std::string& LoweredLibrary()
{
    static const std::string lowered = [] {
        std::string t = Library();
        std::transform(t.begin(), t.end(), t.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return t;
    }();
    return lowered;
}

const char* const kPatterns[] = {"2n9999z;", ".model qlast"};

void BM_FindPattern(benchmark::State& state)
{
    const std::string& text = Library();
    const std::string pattern = kPatterns[state.range(0)];
    korvalen::PatternSearch search;
    for (auto _ : state)
        benchmark::DoNotOptimize(search.Find(text, pattern));
    if (search.Find(text, pattern) < 0)
        state.SkipWithError("pattern not found");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetLabel(pattern);
}
BENCHMARK(BM_FindPattern)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MemmemLowered(benchmark::State& state)
{
    const std::string& text = LoweredLibrary();
    const std::string pattern = kPatterns[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(::memmem(text.data(), text.size(), pattern.data(), pattern.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetLabel(pattern);
}
BENCHMARK(BM_MemmemLowered)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
