// mean, rms and pk_pk between cursors at the two ends of 10,000,000-point
// vectors through the interpreter ("let m = mean(v)"), and numpy's mean,
// std and ptp of the same data beside them. The interpreter measures long
// windows on a few threads, so its rates are taken over wall-clock time.
#include <cmath>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/python_reference.h"
#include "script/script.h"

namespace {

constexpr int kPoints = 10000000;

// The scale runs over 0..1 s; v is a sine of 1000-point period with a
// small offset.
void make_vector(const char* name, bool scale)
{
    script::RealData d(kPoints);
    for (int i = 0; i < kPoints; ++i)
        d[static_cast<std::size_t>(i)] = scale ? i * 1e-7 : 0.25 + std::sin(2 * M_PI * (i % 1000) / 1000.0);
    script::ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->flags = script::VEC_REAL | script::VEC_PERMANENT;
    script::vec_set_real(v, std::move(d));
    script::vec_new(v, nullptr);
}

void measure(benchmark::State& state, const char* function, double want, double tolerance)
{
    script::StringSink sink;
    script::ScriptSession session(&sink);
    script::setplot("new");
    make_vector("time", true);
    make_vector("v", false);
    script::plot_cur()->cursors = {0.0, (kPoints - 1) * 1e-7};
    const std::string line = std::string("let m = ") + function + "(v)";
    for (auto _ : state) {
        script::cp_evloop(line);
        script::vec_gc();
    }
    const script::ScriptVector* m = script::vec_get("m");
    if (!m || m->length != 1 || std::fabs(m->realpart(0) - want) > tolerance)
        state.SkipWithError(("wrong result: " + sink.transcript).c_str());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPoints);
}

void BM_CursorMean(benchmark::State& state)
{
    measure(state, "mean", 0.25, 1e-6);
}
BENCHMARK(BM_CursorMean)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CursorRms(benchmark::State& state)
{
    measure(state, "rms", std::sqrt(0.25 * 0.25 + 0.5), 1e-6);
}
BENCHMARK(BM_CursorRms)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CursorPkPk(benchmark::State& state)
{
    measure(state, "pk_pk", 2, 1e-6);
}
BENCHMARK(BM_CursorPkPk)->UseRealTime()->Unit(benchmark::kMillisecond);

// numpy on the same data; the time is measured inside Python (best of 5).
void numpy(benchmark::State& state, const char* call)
{
    const std::string code = std::string("import numpy as np, time\n"
                                         "v = 0.25 + np.sin(2*np.pi*(np.arange(10000000) % 1000)/1000.0)\n"
                                         "best = 1e9\n"
                                         "for k in range(5):\n"
                                         "    t = time.perf_counter(); m = ") +
                             call +
                             "; best = min(best, time.perf_counter() - t)\n"
                             "print(best)\n";
    time_python_reference(state, code, kPoints);
}

void BM_NumpyMean(benchmark::State& state)
{
    numpy(state, "np.mean(v)");
}
BENCHMARK(BM_NumpyMean)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NumpyStd(benchmark::State& state)
{
    numpy(state, "np.std(v)");
}
BENCHMARK(BM_NumpyStd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NumpyPtp(benchmark::State& state)
{
    numpy(state, "np.ptp(v)");
}
BENCHMARK(BM_NumpyPtp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
