// Drawing a whole Smith chart (grid, labels and one long trace) into a
// full-HD image, for 10^5 and 10^7 points side by side, and for comparison
// the plain polyline through every point of the shorter trace.
#include "bench/offscreen_graph.h"
#include "platform/device_context.h"
#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_trace_draw.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A reflection coefficient swept 40 times round a shrinking circle, with
// noise of the given size (0.002 is about a pixel of the full-HD chart), on
// a chart that shows the whole unit circle.
struct LongChart {
    graph::CSmithPlot plot;
    graph::CSmithTrace* trace = nullptr;
    std::vector<std::complex<double>> values;

    LongChart(int n, double noise_size, bool keep_values) : values(static_cast<std::size_t>(n))
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> noise(-noise_size, noise_size);
        for (int i = 0; i < n; ++i) {
            const double f = static_cast<double>(i) / n;
            const double t = 2 * std::numbers::pi * 40 * f;
            const double r = 0.95 - 0.6 * f;
            values[static_cast<std::size_t>(i)] = {r * std::cos(t) + noise(random), r * std::sin(t) + noise(random)};
        }
        graph::ImportedColumn c;
        c.name = "s11";
        c.complex = true;
        c.complex_values = values;
        auto* v = new graph::CGraphVector(c, 0);
        v->ComputeLimits();
        trace = new graph::CSmithTrace(v, 1);
        plot.AppendTrace(trace);
        plot.ResetView();
        if (!keep_values)
            values = {};
    }
};

void draw_chart(benchmark::State& state, LongChart& chart)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        platform::PainterDC dc(image);
        chart.plot.Draw(dc, 40, kHeight - 30, kWidth - 80, kHeight - 60, true, true);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The trace alone as one polyline through every mapped point.
void draw_every_point(benchmark::State& state, LongChart& chart)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        platform::PainterDC dc(image);
        chart.plot.Draw(dc, 40, kHeight - 30, kWidth - 80, kHeight - 60, true, true);
    }
    std::vector<platform::Point32> points(chart.values.size());
    for (auto _ : state) {
        image.fill(Qt::white);
        platform::PainterDC dc(image);
        for (std::size_t i = 0; i < chart.values.size(); ++i)
            chart.trace->ValueToPoint(chart.values[i].real(), chart.values[i].imag(), points[i].x, points[i].y);
        dc.selectPen(graph::TraceLinePen(dc, graph::TraceDrawContext{}, chart.trace->Style(),
                                         graph::DevicePenWidth(dc, chart.trace->Style().width)));
        dc.polyline(points.data(), points.size());
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    bench::OffscreenGraph graph(argc, argv);
    LongChart small(100000, 0.0002, true), large(10000000, 0.0002, false);
    LongChart noisy_small(100000, 0.002, false), noisy_large(10000000, 0.002, false);
    const auto chart = [](const char* name, LongChart& c) {
        benchmark::RegisterBenchmark(name, draw_chart, std::ref(c))->Unit(benchmark::kMillisecond);
    };
    LongChart grid_only(2, 0, false);
    chart("SmithChart/grid-only", grid_only);
    chart("SmithChart/smooth/100000", small);
    chart("SmithChart/smooth/10000000", large);
    chart("SmithChart/noisy/100000", noisy_small);
    chart("SmithChart/noisy/10000000", noisy_large);
    benchmark::RegisterBenchmark("EveryPointPolyline/100000", draw_every_point, std::ref(small))
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
