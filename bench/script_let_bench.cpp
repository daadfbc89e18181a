// let y = a*b + c on 10,000,000-point vectors: the interpreter against numpy
// computing the same expression, measured side by side.
#include <algorithm>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/python_reference.h"
#include "script/script.h"

namespace {

constexpr int kPoints = 10000000;

void make_vector(const char* name, double scale)
{
    script::RealData d(kPoints);
    for (int i = 0; i < kPoints; ++i)
        d[static_cast<std::size_t>(i)] = scale * (i % 1000) + 1.0;
    script::ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->flags = script::VEC_REAL | script::VEC_PERMANENT;
    script::vec_set_real(v, std::move(d));
    script::vec_new(v, nullptr);
}

void BM_LetMultiplyAdd(benchmark::State& state)
{
    script::StringSink sink;
    script::ScriptSession session(&sink);
    script::setplot("new");
    make_vector("time", 1e-9);
    make_vector("a", 0.5);
    make_vector("b", 0.25);
    make_vector("c", 2.0);
    script::cp_evloop("let y = a*b + c");
    for (auto _ : state) {
        script::cp_evloop("let y = a*b + c");
        script::vec_gc();
    }
    script::ScriptVector* y = script::vec_get("y");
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

} // namespace

BENCHMARK_MAIN();
