// timetofreq on a 2^20-point transient waveform over an uneven time scale:
// (a) the whole command (re-sampling onto the time companion, transform,
// vectors made) against numpy's np.interp + np.fft.rfft on the same data;
// (b) the transform alone against numpy's rfft; (c) ngspice's own fft of
// the same vector, loaded from a raw file that the interpreter writes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/python_reference.h"
#include "script/script.h"
#include "script/script_fft.h"
#include "script/script_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRadix = 20;
constexpr int kPoints = 1 << kRadix;

fs::path bench_dir()
{
    return fs::temp_directory_path() / "script_fft_bench";
}

// Removes the benchmark's files when the program ends.
struct Cleanup {
    ~Cleanup()
    {
        std::error_code ec;
        fs::remove_all(bench_dir(), ec);
    }
} cleanup;

// A transient-like waveform: a damped 3.1 MHz ringing on a step and a slow
// ramp, over a time scale whose steps are jittered by up to +-40 %.
struct Waveform {
    std::vector<double> time, value;
};

Waveform make_waveform()
{
    Waveform w;
    w.time.resize(kPoints);
    w.value.resize(kPoints);
    double t = 0;
    unsigned seed = 12345;
    for (std::size_t i = 0; i < w.time.size(); ++i) {
        w.time[i] = t;
        const double ring = std::exp(-t / 2e-4) * std::sin(2 * M_PI * 3.1e6 * t);
        w.value[i] = (t > 1e-5 ? 1.0 : 0.0) + 0.3 * ring + 50 * t;
        seed = seed * 1103515245u + 12345u;
        t += 1e-9 * (0.6 + 0.8 * static_cast<double>((seed >> 8) & 0xffff) / 65535.0);
    }
    return w;
}

void add_vector(const std::string& name, const std::vector<double>& values, script::VectorType type)
{
    script::ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->type = type;
    v->flags = script::VEC_REAL | script::VEC_PERMANENT;
    script::vec_set_real(v, script::RealData(values.begin(), values.end()));
    v->source_text = "load bench";
    script::vec_new(v, nullptr);
}

// The current session's transient plot tran1 holding time and v.
script::ScriptPlot* make_transient(const Waveform& w)
{
    script::setplot("new");
    script::ScriptPlot* plot = script::plot_cur();
    plot->name = "tran1";
    plot->type_name = "Transient Analysis";
    add_vector("time", w.time, script::VectorType::Time);
    add_vector("v", w.value, script::VectorType::Voltage);
    plot->default_scale = script::vec_find_in_plot(plot, "time");
    return plot;
}

// The waveform as raw doubles for numpy, and as a binary raw file.
void write_files(const Waveform& w)
{
    fs::create_directories(bench_dir());
    std::ofstream t(bench_dir() / "time.f64", std::ios::binary), v(bench_dir() / "v.f64", std::ios::binary);
    t.write(reinterpret_cast<const char*>(w.time.data()), static_cast<std::streamsize>(w.time.size() * 8));
    v.write(reinterpret_cast<const char*>(w.value.data()), static_cast<std::streamsize>(w.value.size() * 8));
    script::StringSink sink;
    script::ScriptSession session(&sink);
    script::raw_write((bench_dir() / "wave.raw").string(), make_transient(w), false, true);
}

void BM_TimetofreqWhole(benchmark::State& state)
{
    const Waveform w = make_waveform();
    script::StringSink sink;
    script::ScriptSession session(&sink);
    script::ScriptPlot* plot = make_transient(w);
    script::cp_evloop("fftinit 20");
    for (auto _ : state) {
        script::plot_cur_set(plot);
        script::cp_evloop("timetofreq v");
    }
    const script::ScriptVector* y = script::vec_get("v");
    if (!sink.transcript.empty() || !y || y->length != kPoints / 2 || !y->complex_data)
        state.SkipWithError(("wrong result: " + sink.transcript).c_str());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPoints);
}
BENCHMARK(BM_TimetofreqWhole)->Unit(benchmark::kMillisecond);

void BM_TransformAlone(benchmark::State& state)
{
    script::StringSink sink;
    script::ScriptSession session(&sink);
    script::FftPlan* plan = session.context.state().fft_plans.plan(kRadix);
    const Waveform w = make_waveform();
    std::vector<script::cplx> y(kPoints / 2);
    for (auto _ : state) {
        plan->forward(w.value.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPoints);
}
BENCHMARK(BM_TransformAlone)->Unit(benchmark::kMillisecond);

// A Python program's printed best time of 5 runs, as the iteration time.
void time_numpy(benchmark::State& state, const std::string& body)
{
    write_files(make_waveform());
    const std::string code = "import numpy as np, time\n"
                             "d = '" +
                             bench_dir().string() +
                             "'\n"
                             "t = np.fromfile(d + '/time.f64'); v = np.fromfile(d + '/v.f64')\n"
                             "n = len(t); tn = np.linspace(t[0], t[-1], n)\n"
                             "x = np.interp(tn, t, v)\n"
                             "best = 1e9\n"
                             "for k in range(5):\n"
                             "    s = time.perf_counter()\n"
                             "    " +
                             body +
                             "\n"
                             "    best = min(best, time.perf_counter() - s)\n"
                             "print(best)\n";
    time_python_reference(state, code, kPoints);
}

void BM_NumpyInterpAndRfft(benchmark::State& state)
{
    time_numpy(state, "y = np.fft.rfft(np.interp(tn, t, v))");
}
BENCHMARK(BM_NumpyInterpAndRfft)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NumpyRfftAlone(benchmark::State& state)
{
    time_numpy(state, "y = np.fft.rfft(x)");
}
BENCHMARK(BM_NumpyRfftAlone)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One batch run of ngspice on the control script; its wall time in
// seconds, or -1 when it did not run. Its output is not read.
double run_ngspice(const fs::path& circuit)
{
    script::StringSink sink;
    script::ScriptSession session(&sink);
    const auto start = std::chrono::steady_clock::now();
    if (script::run_program({"/usr/bin/ngspice", "-b", circuit.string()}) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ngspice's linearize and fft of the same vector: a run that loads the file,
// linearizes and transforms, less a run that only loads it, so that start-up
// and loading are not counted (the figure holds the re-sampling and the
// transform, as BM_TimetofreqWhole does).
void BM_NgspiceLinearizeFft(benchmark::State& state)
{
    if (access("/usr/bin/ngspice", X_OK) != 0) {
        state.SkipWithError("ngspice not installed");
        return;
    }
    write_files(make_waveform());
    const std::string raw = (bench_dir() / "wave.raw").string();
    const fs::path with = bench_dir() / "fft.cir", without = bench_dir() / "load.cir";
    std::ofstream(with) << "fft bench\n.control\nload " << raw << "\nlinearize\nfft v\nquit\n.endc\n.end\n";
    std::ofstream(without) << "load bench\n.control\nload " << raw << "\nquit\n.endc\n.end\n";
    for (auto _ : state) {
        const double base = run_ngspice(without);
        const double full = run_ngspice(with);
        if (base < 0 || full < 0) {
            state.SkipWithError("ngspice did not run");
            break;
        }
        state.SetIterationTime(std::max(full - base, 1e-6));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPoints);
}
BENCHMARK(BM_NgspiceLinearizeFft)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
