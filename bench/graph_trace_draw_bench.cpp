// Drawing a long trace into a full-HD image (frames per second for 10^5 and
// 10^7 points), frames of a zoomed and moved trace of 10^7 and 10^8 points
// beside the same at 10^5 (the making of the y values' extrema levels, which
// the first frame asks for, timed apart), and the hit test and value lookup
// on 10^6 points.
#include "bench/offscreen_graph.h"
#include "platform/device_context.h"
#include "viewer/graph/graph_trace.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A noisy damped sine of n points over x = 0 .. n - 1, drawn with its own
// limits into the whole image.
struct LongTrace {
    std::unique_ptr<graph::CGraphVector> x, y;
    std::unique_ptr<graph::CGraphTrace> trace;

    explicit LongTrace(int n)
    {
        graph::ImportedPlot data = bench::noisy_damped_sine(n, "v(out)", 0);
        x = std::make_unique<graph::CGraphVector>(data.columns[0], 0);
        y = std::make_unique<graph::CGraphVector>(data.columns[1], 1);
        trace = std::make_unique<graph::CGraphTrace>(x.get(), y.get(), 1);
        trace->SetLimits(0, 0, n - 1);
        trace->SetLimits(1, -1.2, 1.2);
    }
};

// Width code 1 is the default two-pixel pen of a full-HD screen; code 0 the
// one-pixel pen.
void draw_frames(benchmark::State& state, LongTrace& t, int width_code)
{
    graph::TraceStyle style = t.trace->Style();
    style.width = width_code;
    t.trace->SetStyle(style);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    graph::TraceDrawContext context;
    for (auto _ : state) {
        image.fill(Qt::white);
        platform::PainterDC dc(image);
        t.trace->Draw(dc, context, 40, kHeight - 30, kWidth - 80, kHeight - 60);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// Each frame another window: zoomed 1 to 2048 times in x (and in y by the
// square root of that) about a centre that moves along the trace, as the
// mouse's zoom and the scroll bar make them.
// The traces of the zoomed frames, made when first asked for (the largest
// holds 1.6 GB), with the milliseconds their y values' extrema levels took
// to make.
struct ZoomedTrace {
    std::unique_ptr<LongTrace> trace;
    double levels_ms = 0;
};

ZoomedTrace& trace_of(int n)
{
    static std::map<int, ZoomedTrace> made;
    ZoomedTrace& t = made[n];
    if (!t.trace) {
        t.trace = std::make_unique<LongTrace>(n);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(t.trace->y->RealExtrema());
        t.levels_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    return t;
}

void zoomed_frames(benchmark::State& state, int n_points)
{
    ZoomedTrace& zoomed = trace_of(n_points);
    LongTrace& t = *zoomed.trace;
    state.counters["levels_ms"] = zoomed.levels_ms;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    graph::TraceDrawContext context;
    const double n = t.trace->GetLength(0);
    const auto frame = [&](int k) {
        const double zoom = static_cast<double>(1 << (k % 12));
        const double centre = 0.1 + 0.8 * std::fmod(k * 0.618034, 1.0);
        const double half = 0.5 / zoom, y_half = 1.2 / std::sqrt(zoom);
        const double y_centre = std::sin(centre * 60) * std::exp(-centre * 2);
        t.trace->SetLimits(0, (centre - half) * (n - 1), (centre + half) * (n - 1));
        t.trace->SetLimits(1, y_centre - y_half, y_centre + y_half);
        image.fill(Qt::white);
        platform::PainterDC dc(image);
        t.trace->Draw(dc, context, 40, kHeight - 30, kWidth - 80, kHeight - 60);
        benchmark::DoNotOptimize(image.bits());
    };
    int k = 0;
    for (auto _ : state)
        frame(k++);
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    t.trace->SetLimits(0, 0, n - 1);
    t.trace->SetLimits(1, -1.2, 1.2);
}

// One click or lookup per iteration, spread over the trace.
void hit_tests(benchmark::State& state, LongTrace& t)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        platform::PainterDC dc(image);
        t.trace->Draw(dc, graph::TraceDrawContext{}, 40, kHeight - 30, kWidth - 80, kHeight - 60);
    }
    int k = 0;
    for (auto _ : state) {
        const int px = 40 + (k * 7919) % (kWidth - 80);
        const int py = t.trace->ValueToPixel(1, t.trace->ValueAt(t.trace->PixelToValue(0, px), false));
        benchmark::DoNotOptimize(t.trace->HitTest(px, py + 1));
        ++k;
    }
}

void value_at(benchmark::State& state, LongTrace& t)
{
    const double n = t.trace->GetLength(0);
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.trace->ValueAt(std::fmod(k * 7919.37, n - 1), false));
        ++k;
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::OffscreenGraph graph(argc, argv);
    LongTrace small(100000), large(10000000), lookup(1000000);
    for (int code : {0, 1}) {
        const std::string pen = code == 0 ? "/pen1px" : "/pen2px";
        benchmark::RegisterBenchmark(("Draw/100000" + pen).c_str(), draw_frames, std::ref(small), code)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Draw/10000000" + pen).c_str(), draw_frames, std::ref(large), code)
            ->Unit(benchmark::kMillisecond);
    }
    for (const int n : {100000, 10000000, 100000000})
        benchmark::RegisterBenchmark(("ZoomedFrames/" + std::to_string(n)).c_str(), zoomed_frames, n)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HitTest/1000000", hit_tests, std::ref(lookup))->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ValueAt/1000000", value_at, std::ref(lookup))->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
