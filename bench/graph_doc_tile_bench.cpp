// Tile autoscale of every trace of a plot of 50 traces ("&All Traces (&y
// only)", Ctrl+T), beside the least any autoscale must do: one pass over
// every value to find the extremes. Runs of 10,000 and 100,000 points show
// the work per trace apart from the work per point; the target is 50 ms for
// the 50 traces. The tiling reads the extremes the vectors keep, so it
// stays below the reference scan however long the traces are.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_vector.h"

namespace {

constexpr int kTraces = 50;

graph::ImportedColumn column(const std::string& name, std::vector<double> values)
{
    graph::ImportedColumn c;
    c.name = name;
    c.unit_kind = 2;
    c.real = std::move(values);
    const auto [low, high] = std::minmax_element(c.real.begin(), c.real.end());
    c.minimum = *low;
    c.maximum = *high;
    return c;
}

std::vector<double> wave(int points, int k)
{
    std::vector<double> v(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i)
        v[static_cast<std::size_t>(i)] = k == 0 ? i * 1e-9 : k * std::sin(i * 1e-3 * k);
    return v;
}

// One document with one plot of 50 traces of the same x data.
struct TiledPlot {
    explicit TiledPlot(int points) : document(std::make_unique<graphdoc::CTrovaDoc>(program))
    {
        document->OnNewDocument();
        document->Bridge()->Activate(true);
        const std::vector<double> x = wave(points, 0);
        for (int k = 1; k <= kTraces; ++k) {
            graph::ImportedPlot data;
            data.plot_name = "tran1";
            data.analysis_type = "tran";
            data.columns = {column("time", x), column("v" + std::to_string(k), wave(points, k))};
            auto* trace = new graph::CGraphTrace(data, document->NextWaveNumber());
            if (!plot) {
                script::ScriptPlot* script_plot = nullptr;
                script::ScriptVector* xv = nullptr;
                plot = document->CreatePlot(trace, script_plot, xv);
                document->AppendPlot(plot);
                document->SetCurrentPlot(plot);
            }
            std::vector<graph::CGraphTrace*> one{trace};
            plot->PasteTraces(one);
        }
        document->undo_enabled_ = 0;
    }
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    std::unique_ptr<graphdoc::CTrovaDoc> document;
    graph::CGraphPlot* plot = nullptr;
};

void BM_TileAllTraces(benchmark::State& state)
{
    TiledPlot tiled(static_cast<int>(state.range(0)));
    if (tiled.plot->GetTraceCount(false) != kTraces) {
        state.SkipWithError("the traces were not added");
        return;
    }
    constexpr int kTileAllY = 32871;
    for (auto _ : state)
        tiled.document->OnAutoscaleCommand(kTileAllY);
    state.counters["traces"] = kTraces;
}
BENCHMARK(BM_TileAllTraces)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference: the extremes of every value of the 50 traces, once.
void BM_ScanAllValues(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    std::vector<std::vector<double>> traces;
    for (int k = 1; k <= kTraces; ++k)
        traces.push_back(wave(points, k));
    for (auto _ : state) {
        double low = 0, high = 0;
        for (const auto& t : traces) {
            const auto [a, b] = std::minmax_element(t.begin(), t.end());
            low = std::min(low, *a);
            high = std::max(high, *b);
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
}
BENCHMARK(BM_ScanAllValues)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
