// Drawing whole plot areas (grid, tick labels, titles, plot name, traces)
// filling a full-HD image: a plot with a 10^7-point trace and one with a
// 10^5-point trace, frames per second side by side. And the axis title of a scale built
// from the traces on every call against the title kept until the plot
// changes.
#include "bench/offscreen_graph.h"
#include "platform/device_context.h"
#include "viewer/graph/graph_plot.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <utility>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A noisy damped sine of n points over x = 0 .. n - 1, in a plot of its own.
graph::CGraphTrace* add_long_trace(graph::CGraphPlot& plot, int n, const std::string& name, int wave)
{
    const graph::ImportedPlot data = bench::noisy_damped_sine(n, name, 2);
    auto* trace = new graph::CGraphTrace(data, wave);
    plot.ShareTraceVectors(trace);
    plot.AppendTrace(trace);
    trace->SetLimits(0, 0, n - 1);
    trace->SetLimits(1, -1.2, 1.2);
    return trace;
}

// Width code 1 is the default two-pixel pen of a full-HD screen; code 0 the
// one-pixel pen.
void draw_plots(benchmark::State& state, std::vector<graph::CGraphPlot*> plots, int width_code)
{
    for (graph::CGraphPlot* plot : plots) {
        graph::TraceStyle style = plot->GetCurrentTrace()->Style();
        style.width = width_code;
        plot->GetCurrentTrace()->SetStyle(style);
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const int slot = kWidth / static_cast<int>(plots.size());
    for (auto _ : state) {
        image.fill(Qt::white);
        platform::PainterDC dc(image);
        dc.setBkMode(platform::TRANSPARENT);
        for (std::size_t i = 0; i < plots.size(); ++i)
            plots[i]->Draw(dc, static_cast<int>(i) * slot + 120, kHeight - 60, slot - 140, kHeight - 100, true, false);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// A plot of many traces on one y scale: the title names every one of them.
struct CrowdedPlot {
    graph::CGraphPlot plot;
    std::string key;

    CrowdedPlot()
    {
        for (int i = 1; i <= 40; ++i)
            add_long_trace(plot, 16, "v(n" + std::to_string(i) + ")", i);
        key = plot.GetCurrentTrace()->GetScaleKey(1);
    }
};

void title_uncached(benchmark::State& state, CrowdedPlot& p)
{
    std::string text;
    std::vector<std::uint32_t> colours;
    std::vector<std::string> names;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.plot.BuildAxisTitle(text, 1, p.key, true, &colours, &names, false));
}

void title_cached(benchmark::State& state, CrowdedPlot& p)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(p.plot.CachedAxisTitle(1, p.key, true).text.size());
}

} // namespace

int main(int argc, char** argv)
{
    bench::OffscreenGraph graph(argc, argv);
    graph::CGraphPlot large_plot, small_plot;
    large_plot.Rename("Plot1");
    small_plot.Rename("Plot2");
    add_long_trace(large_plot, 10000000, "v(out)", 1);
    add_long_trace(small_plot, 100000, "v(in)", 2);
    CrowdedPlot crowded;

    graph::CGraphPlot bare_plot;
    bare_plot.Rename("Plot3");
    add_long_trace(bare_plot, 2, "v(bare)", 3);

    // The two point counts side by side: past one scan of the data, a frame
    // costs what the pixels cost.
    for (int code : {0, 1}) {
        const std::string pen = code == 0 ? "/pen1px" : "/pen2px";
        for (auto [count, plot] : {std::pair{"/100000", &small_plot}, std::pair{"/10000000", &large_plot}})
            benchmark::RegisterBenchmark(("DrawPlot" + pen + count).c_str(), draw_plots,
                                         std::vector<graph::CGraphPlot*>{plot}, code)
                ->Unit(benchmark::kMillisecond);
    }
    // What the plot adds to its traces: background, grid, labels, titles.
    benchmark::RegisterBenchmark("DrawPlots/frame_only", draw_plots, std::vector<graph::CGraphPlot*>{&bare_plot}, 1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AxisTitle/40traces/uncached", title_uncached, std::ref(crowded));
    benchmark::RegisterBenchmark("AxisTitle/40traces/cached", title_cached, std::ref(crowded));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
