// The interpreter's vector arithmetic against numpy on the same vectors,
// measured side by side: let y = a*b + c on 10,000,000 points, and deriv
// (forward difference quotients over the plot's scale) on 1,000,000 points
// against numpy's np.diff(y) / np.diff(x).
#include <algorithm>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/python_reference.h"
#include "script/script.h"

namespace {

// Sets the interpreter's let statement beside numpy on equal data. Each interpreter benchmark
// opens a session, starts a new plot, fills it with generated vectors, times the statement and
// afterwards checks one element of the result. Each numpy benchmark rebuilds the same data from
// formulas in its script text, so sizes and formulas must be changed on both sides together.
constexpr int kPoints = 10000000;
constexpr int kDerivPoints = 1000000;

// Calls value_at for indexes 0 to points - 1 and moves the finished data into the vector, which
// avoids copying up to 80 MB. Callers select the new plot first.
template <class ValueAt>
void MakeVector(const char* name, int points, ValueAt value_at)
{
    script::RealData d(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i)
        d[static_cast<std::size_t>(i)] = value_at(i);
    script::ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->flags = script::VEC_REAL | script::VEC_PERMANENT;
    script::vec_set_real(v, std::move(d));
    script::vec_new(v, nullptr);
}

// A sawtooth that restarts every 1000 points: with scale 0.5, indexes 7 and 1007 both hold 4.5.
void MakeRamp(const char* name, double scale)
{
    MakeVector(name, kPoints, [scale](int i) { return scale * (i % 1000) + 1.0; });
}

void BM_LetMultiplyAdd(benchmark::State& state)
{
    script::StringSink sink;
    script::ScriptSession session(&sink);
    script::setplot("new");
    MakeRamp("time", 1e-9);
    MakeRamp("a", 0.5);
    MakeRamp("b", 0.25);
    MakeRamp("c", 2.0);
    // One untimed run, so y already exists when timing starts.
    script::cp_evloop("let y = a*b + c");
    for (auto _ : state) {
        script::cp_evloop("let y = a*b + c");
        // Runs inside the timed loop, so its cost counts in the result.
        script::vec_gc();
    }
    script::ScriptVector* y = script::vec_get("y");
    // At index 7, a is 4.5, b is 2.75 and c is 15, giving 27.375. These values are exact in
    // binary, so comparing with != is sound.
    if (!y || y->length != kPoints || y->realpart(7) != (0.5 * 7 + 1) * (0.25 * 7 + 1) + 2 * 7 + 1)
        state.SkipWithError("wrong result");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPoints);
}
BENCHMARK(BM_LetMultiplyAdd)->Unit(benchmark::kMillisecond);

// numpy on the same data; the time is measured inside Python (best of 5).
void BM_NumpyMultiplyAdd(benchmark::State& state)
{
    const std::string code = "import numpy as np, time\n"
                             "i = np.arange(10000000) % 1000\n"
                             "a = 0.5*i + 1.0; b = 0.25*i + 1.0; c = 2.0*i + 1.0\n"
                             "best = 1e9\n"
                             "for k in range(5):\n"
                             "    t = time.perf_counter(); y = a*b + c; best = min(best, time.perf_counter() - t)\n"
                             "print(best)\n";
    time_python_reference(state, code, kPoints);
}
BENCHMARK(BM_NumpyMultiplyAdd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A scale with uneven steps (all of them counting) and a sawtooth over it.
double DerivTime(int i)
{
    // Steps are about 1.001e-9, or 0.994e-9 where i % 7 wraps, so time keeps rising and no
    // quotient divides by zero.
    return 1e-9 * i + 1e-12 * (i % 7);
}

double DerivValue(int i)
{
    return 0.5 * (i % 1000) + 1.0;
}

void BM_LetDeriv(benchmark::State& state)
{
    script::StringSink sink;
    script::ScriptSession session(&sink);
    script::setplot("new");
    MakeVector("time", kDerivPoints, DerivTime); // the first vector of a plot is its scale
    MakeVector("v", kDerivPoints, DerivValue);
    for (auto _ : state) {
        script::cp_evloop("let d = deriv(v)");
        script::vec_gc();
    }
    const script::ScriptVector* d = script::vec_get("d");
    // Built from the same functions as the input: 0.5 / 1.001e-9, about 4.995e8.
    const double want = (DerivValue(8) - DerivValue(7)) / (DerivTime(8) - DerivTime(7));
    // Any text the session printed also counts as failure and is shown in the error.
    if (!sink.transcript.empty() || !d || d->length != kDerivPoints || d->realpart(7) != want)
        state.SkipWithError(("wrong result: " + sink.transcript).c_str());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kDerivPoints);
}
BENCHMARK(BM_LetDeriv)->Unit(benchmark::kMillisecond);

void BM_NumpyDiffQuotient(benchmark::State& state)
{
    // np.diff returns 999,999 elements, one fewer than the interpreter's result, though both are
    // counted as kDerivPoints.
    const std::string code = "import numpy as np, time\n"
                             "i = np.arange(1000000)\n"
                             "x = 1e-9*i + 1e-12*(i % 7); y = 0.5*(i % 1000) + 1.0\n"
                             "best = 1e9\n"
                             "for k in range(20):\n"
                             "    t = time.perf_counter(); d = np.diff(y) / np.diff(x)\n"
                             "    best = min(best, time.perf_counter() - t)\n"
                             "print(best)\n";
    time_python_reference(state, code, kDerivPoints);
}
BENCHMARK(BM_NumpyDiffQuotient)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
