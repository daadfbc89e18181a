// Redrawing the graph view while a cursor is dragged: a 10^7-point trace in
// a window of 1280 x 800 pixels, each frame moving cursor 0 one step and
// repainting the whole view into its image. References in the same run: the
// same frame with the trace hidden (plots, grid, labels and cursors only),
// and a plain fill of the image.
#include "bench/offscreen_graph.h"
#include "viewer/dialogs/ui/graph_view.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 800;

struct ViewWithTrace {
    explicit ViewWithTrace(int n)
    {
        document = std::make_unique<graphdoc::CTrovaDoc>(program);
        document->OnNewDocument();
        document->Bridge()->Activate(true);
        program.SetActiveDocument(document.get());
        auto* trace = new graph::CGraphTrace(bench::noisy_damped_sine(n, "v(out)", 0), document->NextWaveNumber());
        script::ScriptPlot* script_plot = nullptr;
        script::ScriptVector* x = nullptr;
        plot = document->CreatePlot(trace, script_plot, x);
        document->AppendPlot(plot);
        document->SetCurrentPlot(plot);
        std::vector<graph::CGraphTrace*> one{trace};
        plot->PasteTraces(one);
        trace_ = plot->GetCurrentTrace();
        plot->SetCursor(0, n / 4.0, false);
        plot->SetCursor(1, n / 2.0, false);
        view = std::make_unique<viewerdlg::CGraphView>(*document, program);
        view->resize(kWidth, kHeight);
    }
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    std::unique_ptr<graphdoc::CTrovaDoc> document;
    std::unique_ptr<viewerdlg::CGraphView> view;
    graph::CGraphPlot* plot = nullptr;
    graph::CGraphTrace* trace_ = nullptr;
};

// One frame: cursor 0 moves to the next x, and the whole view is drawn again.
void cursor_drag_frames(benchmark::State& state, ViewWithTrace& v, bool trace_shown)
{
    v.trace_->SetVisible(trace_shown);
    const double n = v.trace_->GetLength(0);
    int k = 0;
    for (auto _ : state) {
        v.plot->SetCursor(0, std::fmod(n / 4.0 + k * (n / 997.0), n - 1), false);
        QImage image = v.view->RenderToImage(QSize(kWidth, kHeight));
        benchmark::DoNotOptimize(image.bits());
        ++k;
    }
    v.trace_->SetVisible(true);
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void plain_fill(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreen_platform();
    QApplication app(argc, argv);
    script::StringSink sink;
    script::ScriptSession session(&sink);
    ViewWithTrace view(10000000);
    benchmark::RegisterBenchmark("CursorDrag/10000000", cursor_drag_frames, std::ref(view), true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CursorDrag/trace_hidden", cursor_drag_frames, std::ref(view), false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlainFill", plain_fill)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
