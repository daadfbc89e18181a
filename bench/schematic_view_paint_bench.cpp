// Painting a page of 1,000 and 10,000 parts (three wires each, a ground on
// every tenth) in an 800 by 600 window offscreen: at the whole page and at
// the default size, and a rubber-band drag over the large page (each move
// repaints the kept picture and the feedback).
#include "drawing_grid.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/view/ui/drav_page_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace schematic;

namespace {

// Times the page view's drawing code without a visible window. BigView builds the drawing, shows a
// view on it and owns the image that Paint draws into; the two paint benchmarks set the zoom once
// and then time Paint alone. The drag benchmark goes through the widget's own viewport instead,
// moving the feedback and repainting in each pass. All of them need the QApplication that main
// creates first.
std::unique_ptr<symbols::CDravSymbol> Symbol(Rect32 bounds, std::vector<Point32> pins)
{
    auto s = std::make_unique<symbols::CDravSymbol>();
    for (const Point32& p : pins)
        s->m_pins.push_back(std::make_unique<symbols::CShapePin>(p));
    s->m_bounds = bounds;
    return s;
}

// The order of the members matters: they are destroyed in reverse, so the view goes before the
// drawing it refers to, and the drawing before the app.
struct BigView {
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing;
    std::unique_ptr<CDravPageView> view;
    QImage target{800, 600, QImage::Format_RGB32};

    explicit BigView(int parts)
    {
        drawing = std::make_unique<CDravDrawing>(app, nullptr);
        drawing->OnNewDocument();
        CDravSymbol* r = drawing->AddLibrarySymbol("lib\\R", Symbol({0, 200, 1000, -200}, {{0, 0}, {1000, 0}}));
        CDravSymbol* g = drawing->AddLibrarySymbol("lib\\GND", Symbol({-200, 0, 200, -300}, {{0, 0}}));
        CDravLayer& layer = *drawing->Pages().front()->CurrentLayer();
        for (int i = 0; i < parts; ++i)
            benchgrid::AddGridCell(layer, r, g, i, -1);
        // A page that holds the grid of parts.
        drawing->m_pageWidth = benchgrid::kColumns * 3000;
        // The division drops a partly filled last row, and the + 1 makes room for it.
        drawing->m_pageHeight = (parts / benchgrid::kColumns + 1) * 3000;
        view = std::make_unique<CDravPageView>(*drawing);
        view->resize(800, 600);
        view->show();
        // Lets Qt deliver the pending show and resize events before the initial update runs.
        QApplication::processEvents();
        view->OnInitialUpdate();
    }
    void Paint()
    {
        // The painter must outlive the device context that draws through it; leaving the function
        // ends it, so the next call can open a new one on the same image.
        QPainter painter(&target);
        platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
        view->PaintPage(dc);
    }
};

void PaintWholePage(benchmark::State& state)
{
    BigView v(static_cast<int>(state.range(0)));
    v.view->ZoomToPage(v.drawing->m_pageWidth, v.drawing->m_pageHeight);
    for (auto _ : state)
        v.Paint();
    state.counters["items"] = static_cast<double>(v.view->LastPaintedCount());
}
BENCHMARK(PaintWholePage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void PaintDefaultSize(benchmark::State& state)
{
    // Also places the current point below: at 3000 per row, 1500 per row is half the grid's depth,
    // negative because y falls down the page.
    const int parts = static_cast<int>(state.range(0));
    BigView v(parts);
    // The middle of the parts.
    v.view->m_ptCurrent = {150000, -(parts / benchgrid::kColumns) * 1500};
    v.view->ZoomTo(1, true);
    for (auto _ : state)
        v.Paint();
    state.counters["items"] = static_cast<double>(v.view->LastPaintedCount());
}
BENCHMARK(PaintDefaultSize)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void RubberBandDrag(benchmark::State& state)
{
    BigView v(10000);
    v.view->m_ptCurrent = {150000, -150000};
    v.view->ZoomTo(1, true);
    // Read after the zoom, since the anchor and the moves are offsets from the visible corner.
    const Rect32 w = v.view->VisibleArea();
    v.view->m_ptAnchor = v.view->m_ptCurrent = {w.left + 500, w.top - 500};
    int step = 0;
    for (auto _ : state) {
        ++step;
        // The end point changes on each pass, 1050 in from the corner at step 1, and its path
        // repeats after 600 steps, when the cycles of 200 and 150 meet.
        v.view->Track(FeedbackKind::Line, {w.left + 1000 + (step % 200) * 50, w.top - 1000 - (step % 150) * 50});
        // repaint() paints at once, whereas update() could merge several moves into one paint.
        v.view->viewport()->repaint();
    }
    v.view->EndTracking();
    // The library multiplies the 1 by the iterations and divides by the time, so 200 moves in half
    // a second show as 400.
    state.counters["moves/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(RubberBandDrag)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when the QApplication is constructed, so it is set before; a value
    // already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
