// The Scaling window's preview while the user drags: every frame moves the
// working x limits by one division and repaints the whole preview (frame and
// the selected 10^6-point trace, kept as a picture between loads, and the
// view box). A reload draws the trace again. Beside them, as the reference,
// the same trace drawn into a full-HD graph view image. The preview must
// keep at least 30 frames per second.
#include "bench/offscreen_graph.h"
#include "platform/device_context.h"
#include "viewer/dialogs/scaling_model.h"
#include "viewer/graph/graph_plot.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPoints = 1000000;

struct PreviewPlot {
    std::unique_ptr<graph::CGraphPlot> plot = std::make_unique<graph::CGraphPlot>();
    graph::CGraphTrace* trace = nullptr;
    viewerdlg::ScalingModel model{nullptr};

    PreviewPlot()
    {
        std::vector<graph::CGraphTrace*> one{new graph::CGraphTrace(bench::noisy_damped_sine(kPoints, "v(out)", 0), 1)};
        plot->PasteTraces(one);
        trace = plot->Traces().front();
        trace->SetLimits(0, 0, kPoints - 1);
        trace->SetLimits(1, -1.2, 1.2);
        trace->SetSelected(true);
        plot->SetCurrentTrace(trace);
        model.SetPlot(nullptr, plot.get());
        model.Preview().SetGeometry({0, 0, 300, 180});
        model.UpdateFromPlot(false);
    }
};

void preview_drag(benchmark::State& state, PreviewPlot& p)
{
    QImage image(301, 181, QImage::Format_RGB32);
    int k = 0;
    for (auto _ : state) {
        p.model.SecondSpin(0, (k++ / 4) % 2 == 0 ? +1 : -1);
        platform::PainterDC dc(image);
        p.model.DrawPreview(dc);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// A reload (Apply, a refresh of the document) draws the traces again.
void preview_reload(benchmark::State& state, PreviewPlot& p)
{
    QImage image(301, 181, QImage::Format_RGB32);
    for (auto _ : state) {
        p.model.UpdateFromPlot(false);
        platform::PainterDC dc(image);
        p.model.DrawPreview(dc);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void full_view(benchmark::State& state, PreviewPlot& p)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    graph::TraceDrawContext context;
    for (auto _ : state) {
        image.fill(Qt::white);
        platform::PainterDC dc(image);
        p.trace->Draw(dc, context, 40, 1050, 1840, 1020);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    bench::OffscreenGraph graph(argc, argv);
    PreviewPlot plot;
    benchmark::RegisterBenchmark("ScalingPreviewDrag/1000000", preview_drag, std::ref(plot))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ScalingPreviewReload/1000000", preview_reload, std::ref(plot))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Reference/GraphViewFrame/1000000", full_view, std::ref(plot))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
