// DSP code generation for a network of 500 states with 2,000 parameters:
// the whole generation (listing and parameter texts in, every file text
// out) beside the same parameter lookups done by reading the parameter text
// anew for each one, which is what a lookup per file read costs.
#include "browser/dspcode/dsp_generator.h"
#include "browser/dspcode/dsp_plan.h"
#include "browser/dspcode/reduced_matrix.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace browser::dspcode;

constexpr int kStates = 500;
constexpr int kSolved = 400;

// Rows 0..399 ("zi<k>", "s<k>") lean on the two states after them and on
// one of the 100 known states ("zo<k>"), which are the delay outputs.
ReducedMatrix BenchMatrix()
{
    ReducedMatrix matrix;
    for (int i = 0; i < kStates; ++i)
        matrix.states.push_back(i < kSolved ? (i < 100 ? "zi" : "s") + std::to_string(i)
                                            : "zo" + std::to_string(i - kSolved));
    matrix.entries.assign(static_cast<std::size_t>(kStates) * (kStates + 1), 0.0);
    for (int r = 0; r < kSolved; ++r) {
        matrix.at(r, r + 1) = -0.5;
        matrix.at(r, r + 2) = 0.25;
        matrix.at(r, kSolved + r % 100) = -0.125;
    }
    return matrix;
}

std::string BenchParameters(const ReducedMatrix& matrix)
{
    std::string text = "bench\nRADIX = 12\n";
    for (const std::string& name : matrix.states)
        text += "LIMIT_HI_" + name + " = 3000\nLIMIT_LO_" + name + " = -3000\n";
    for (int i = 0; i < 2000 - 2 * kStates - 1; ++i)
        text += "p" + std::to_string(i) + " = " + std::to_string(i) + "e-3\n";
    return text;
}

void BM_GenerateDsp500States(benchmark::State& state)
{
    const ReducedMatrix matrix = BenchMatrix();
    const std::string listing = FormatReducedMatrix(matrix);
    const std::string parText = BenchParameters(matrix);
    for (auto _ : state) {
        const Generation generation =
            GenerateDspSources(DspTarget::GenericC, "/bench", "bench", listing, ParameterFile::FromText(parText));
        if (!generation.ok)
            state.SkipWithError(generation.message.c_str());
        benchmark::DoNotOptimize(generation.files.back().text.data());
    }
}
BENCHMARK(BM_GenerateDsp500States)->Unit(benchmark::kMillisecond);

// The reference: the limit lookups of one generation (two per state), each
// reading the parameter text from the start.
void BM_LimitLookupsRereadingTheFile(benchmark::State& state)
{
    const ReducedMatrix matrix = BenchMatrix();
    const std::string parText = BenchParameters(matrix);
    for (auto _ : state) {
        long found = 0;
        for (const std::string& name : matrix.states) {
            found += ParameterFile::FromText(parText).rounded("LIMIT_HI_" + name).value_or(0);
            found += ParameterFile::FromText(parText).rounded("LIMIT_LO_" + name).value_or(0);
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LimitLookupsRereadingTheFile)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
