// The EDIF schematic export of pages of 1,000 and 10,000 parts (three wires
// per part, a ground on every tenth), made in memory as the file holds it: the export's time
// should grow with the drawing, not faster.
#include "drawing_grid.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/exports/edif_schematic.h"
#include "schematic/model/page.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace schematic;

namespace {

// Builds a whole drawing before the timed loop, so that the measured time is the making of the
// EDIF text alone. SymbolWithPins makes the two library symbols, BigDrawing lays out the cells
// with them, records their uses and numbers the nodes once at the end, and EdifExport exports that
// one drawing in each pass. The parts and bytes counters put the input and output sizes beside the
// time.
std::unique_ptr<symbols::CDravSymbol> SymbolWithPins(std::vector<Point32> pins, Rect32 bounds)
{
    auto s = std::make_unique<symbols::CDravSymbol>();
    for (Point32 p : pins)
        s->m_pins.push_back(std::make_unique<symbols::CShapePin>(p));
    s->m_bounds = bounds;
    return s;
}

// Members are destroyed in reverse order, so the drawing goes before the app it was made with.
struct BigDrawing {
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing;

    explicit BigDrawing(int parts)
    {
        app.Preferences().rubberbanding = 0;
        drawing = std::make_unique<CDravDrawing>(app, nullptr);
        drawing->OnNewDocument();
        drawing->SetTitle("big.dwg");
        CDravSymbol* r = drawing->AddLibrarySymbol("lib\\R", SymbolWithPins({{0, 0}, {1000, 0}}, {0, 200, 1000, -200}));
        CDravSymbol* g = drawing->AddLibrarySymbol("lib\\GND", SymbolWithPins({{0, 0}}, {-200, 0, 200, -300}));
        CDravLayer& layer = *drawing->Pages().front()->CurrentLayer();
        for (int i = 0; i < parts; ++i) {
            benchgrid::AddGridCell(layer, r, g, i, -1);
            drawing->AddSymbolUse(r, 1);
            // Keeps the use counts in step with the grid: 1,000 parts give 1,000 uses of r and 100
            // of g.
            if (i % 10 == 0)
                drawing->AddSymbolUse(g, 1);
        }
        drawing->RenumberAllNodes(false);
    }
};

void EdifExport(benchmark::State& state)
{
    BigDrawing big(static_cast<int>(state.range(0)));
    // Constant header texts keep the byte count comparable from run to run.
    const EdifHeader header{"", "", "2026 1 1 0 0 0", "5.1.0"};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = EdifSchematicText(*big.drawing, header);
        bytes = text.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["parts"] = static_cast<double>(state.range(0));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(EdifExport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
