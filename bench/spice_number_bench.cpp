// SPICE number parsing against the C library's strtod on the same texts, and
// the parser on texts with scale letters.
#include "common/spice_number.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Texts that both parsers read.
const char* const kPlainTexts[] = {
    "4.7", "1.5e-9", "10000", "0.001234", "-3.3", "123.456", "2.2e6", "47", "0.5", "1e-12", "330", "6.8e3",
};

// Texts in the notation of part properties.
const char* const kSpiceTexts[] = {
    "4.7k", "1.5n", "10MEG", "1.234m", "-3.3", "123.456u", "2.2meg", "47p", "0.5", "1f", "330", "6.8K",
};

// Each iteration parses the whole plain list, the same one BM_Strtod reads, so the two rates
// compare directly.
void BM_ParseSpiceValue(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* text : kPlainTexts) {
            double v = 0;
            // Both the return value and v are handed to DoNotOptimize, so the compiler cannot drop
            // the parse as unused.
            benchmark::DoNotOptimize(ParseSpiceValue(text, v));
            benchmark::DoNotOptimize(v);
        }
    }
    // Counts texts, not passes: 12 for each iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(std::size(kPlainTexts)));
}
BENCHMARK(BM_ParseSpiceValue);

void BM_Strtod(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* text : kPlainTexts) {
            char* end = nullptr;
            double v = std::strtod(text, &end);
            benchmark::DoNotOptimize(v);
            // Keeps the end pointer alive too, so strtod's second result is also counted as used.
            benchmark::DoNotOptimize(end);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(std::size(kPlainTexts)));
}
BENCHMARK(BM_Strtod);

// Nine of the 12 texts carry a scale suffix, in mixed case and with both m and meg; -3.3, 0.5 and
// 330 have none.
void BM_ParseSpiceValueWithScales(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* text : kSpiceTexts) {
            double v = 0;
            benchmark::DoNotOptimize(ParseSpiceValue(text, v));
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(std::size(kSpiceTexts)));
}
BENCHMARK(BM_ParseSpiceValueWithScales);

void BM_FormatSpiceValue(benchmark::State& state)
{
    // The first eight entries of kSpiceTexts as numbers, so formatting covers the same magnitudes
    // from 47e-12 to 1e7.
    const double values[] = {4700.0, 1.5e-9, 1e7, 1.234e-3, -3.3, 1.23456e-4, 2.2e6, 47e-12};
    // One buffer serves every call and is not cleared between values.
    char buf[kSpiceValueBufferSize];
    for (auto _ : state) {
        for (double v : values)
            benchmark::DoNotOptimize(FormatSpiceValue(kBrowserExtraDecimals, buf, v));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(std::size(values)));
}
BENCHMARK(BM_FormatSpiceValue);

} // namespace

BENCHMARK_MAIN();
