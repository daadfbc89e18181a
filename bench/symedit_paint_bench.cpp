// The symbol editor's window painting a 5,000-shape symbol at zoom 16 (the
// window shows a small part of it), beside a plain QPainter drawing the
// same lines into the same image, in the same run.
#include "platform/device_context.h"
#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/ui/symbol_edit_view.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_rect.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A single fixture, built on first use, holds the document, the view and the target image for both
// benchmarks. The view benchmark paints through a device context laid over a QPainter, and the
// reference computes pixel positions itself and calls the painter directly. Both start at the cell
// in column 10, row 10, and both clear the image and open a new painter inside the timed loop, so
// those costs are in both figures.
constexpr int kShapes = 5000;
constexpr int kColumns = 100;
constexpr std::int32_t kStep = 254;
constexpr double kZoom = 16;
constexpr std::int32_t kCorner = 25400;

// Lines, rectangles and ellipses on a 100 x 50 grid of 0.1 in cells.
void FillSymbol(symbols::CEditSymbol& symbol)
{
    // Rows run towards negative y. As 100 columns leave a remainder of 1 when divided by 3, each
    // row starts one kind later than the row above, which mixes the three kinds in whatever part
    // is shown.
    for (int i = 0; i < kShapes; ++i) {
        const std::int32_t x = kCorner + (i % kColumns) * kStep;
        const std::int32_t y = -kCorner - (i / kColumns) * kStep;
        std::unique_ptr<symbols::CDravShape> shape;
        switch (i % 3) {
        case 0: shape = std::make_unique<symbols::CShapeLine>(symbols::Point32{x, y}, 200, -200); break;
        case 1: shape = std::make_unique<symbols::CShapeRect>(x, y, x + 200, y - 150); break;
        default:
            shape = std::make_unique<symbols::CShapeOval>(symbols::Point32{x, y}, symbols::Point32{x + 200, y - 200});
        }
        symbol.AddShape(std::move(shape), false, nullptr);
    }
    symbol.ClearUndoRedo();
}

struct PaintFixture {
    // Members are initialised in the order declared, so settings, prefs and doc must stay above
    // view, whose constructor receives them.
    symedit::SymbolEditorSettings settings;
    schematic::EditorPreferences prefs;
    symedit::CSymbolDoc doc{symedit::SymbolDocSettings{}};
    symedit::CSymbolEditView view{doc, settings, prefs};
    QImage image{1000, 800, QImage::Format_RGB32};
    PaintFixture()
    {
        doc.SetPageSize(27940, 21590);
        FillSymbol(doc.Symbol());
    }
};

PaintFixture& Fixture()
{
    // Built on the first call, which comes from a running benchmark, so the QApplication in main
    // already exists.
    static PaintFixture fixture;
    return fixture;
}

void BM_SymbolViewPaintZoom16(benchmark::State& state)
{
    PaintFixture& f = Fixture();
    // The window's top-left a few cells into the symbol.
    const symedit::Point32 origin{static_cast<std::int32_t>((kCorner + 10 * kStep) * kZoom),
                                  static_cast<std::int32_t>(-(kCorner + 10 * kStep) * kZoom)};
    for (auto _ : state) {
        f.image.fill(Qt::white);
        // Declared before dc, so it is destroyed after it; both are gone before the next iteration
        // fills the image.
        QPainter painter(&f.image);
        platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
        dc.setMapMode(platform::MM_HIMETRIC);
        f.view.PaintSymbol(dc, kZoom, origin);
        benchmark::DoNotOptimize(f.image.constBits());
    }
    state.counters["shapes"] = kShapes;
}
BENCHMARK(BM_SymbolViewPaintZoom16)->Unit(benchmark::kMillisecond);

// The reference: the same count of lines, scaled as zoom 16 at 96 dpi,
// drawn by QPainter alone.
void BM_ReferenceQPainterLines(benchmark::State& state)
{
    PaintFixture& f = Fixture();
    const double pixelsPerUnit = kZoom * 96.0 / 2540.0;
    const double ox = (kCorner + 10 * kStep) * pixelsPerUnit;
    const double oy = (kCorner + 10 * kStep) * pixelsPerUnit;
    for (auto _ : state) {
        f.image.fill(Qt::white);
        QPainter painter(&f.image);
        // At about 0.605 pixels per unit a cell is 153.6 pixels wide, so only columns 10 to 16 and
        // rows 10 to 15 reach the image; the other lines are still handed to QPainter.
        for (int i = 0; i < kShapes; ++i) {
            const double x = (kCorner + (i % kColumns) * kStep) * pixelsPerUnit - ox;
            const double y = (kCorner + (i / kColumns) * kStep) * pixelsPerUnit - oy;
            painter.drawLine(QPointF(x, y), QPointF(x + 200 * pixelsPerUnit, y + 200 * pixelsPerUnit));
        }
        benchmark::DoNotOptimize(f.image.constBits());
    }
    state.counters["shapes"] = kShapes;
}
BENCHMARK(BM_ReferenceQPainterLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform from this variable; a value already set
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
