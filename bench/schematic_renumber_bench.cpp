// Node numbering of large pages: the full renumbering of pages of 1,000 and
// 10,000 parts (three wires per part), the renumbering that follows one
// edit (a part dragged away and back) on the large page, and every item of
// a page of 1,000 (the anchor) and of 10,000 parts selected and rotated.
#include "drawing_grid.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace schematic;

namespace {

std::unique_ptr<symbols::CDravSymbol> TwoPinSymbol()
{
    auto s = std::make_unique<symbols::CDravSymbol>();
    s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
    s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{1000, 0}));
    s->m_bounds = {0, 200, 1000, -200};
    return s;
}

struct BigPage {
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing;
    CDravPart* middle = nullptr;

    explicit BigPage(int parts)
    {
        app.Preferences().rubberbanding = 0;
        drawing = std::make_unique<CDravDrawing>(app, nullptr);
        drawing->OnNewDocument();
        CDravSymbol* r = drawing->AddLibrarySymbol("lib\\R", TwoPinSymbol());
        CDravSymbol* g = drawing->AddLibrarySymbol("lib\\GND", [] {
            auto s = std::make_unique<symbols::CDravSymbol>();
            s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
            s->m_bounds = {-200, 0, 200, -300};
            return s;
        }());
        CDravPage& page = *drawing->Pages().front();
        CDravLayer& layer = *page.CurrentLayer();
        for (int i = 0; i < parts; ++i) {
            CDravPart* part = benchgrid::AddGridCell(layer, r, g, i, -1);
            if (i == parts / 2 + benchgrid::kColumns / 2)
                middle = part;
        }
        drawing->RenumberAllNodes(false);
    }
};

void FullNumbering(benchmark::State& state)
{
    BigPage page(static_cast<int>(state.range(0)));
    for (auto _ : state)
        page.drawing->RenumberAllNodes(false);
    state.counters["parts"] = static_cast<double>(state.range(0));
}
BENCHMARK(FullNumbering)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

class StillView : public CDravView {
public:
    CDravPage* page = nullptr;
    CDravPage* GetPage() const override { return page; }
};

void OneEditOnTheLargePage(benchmark::State& state)
{
    BigPage big(10000);
    CDravPage& page = *big.drawing->Pages().front();
    StillView view;
    view.page = &page;
    page.SelectItems(false, nullptr, 0);
    big.middle->SetSelect(true);
    int step = 0;
    for (auto _ : state) {
        const std::int32_t dy = (step++ % 2 == 0) ? -1000 : 1000;
        page.MoveSelectedItems(nullptr, 1.0, 0, dy, -100000000, 100000000, 100000000, -100000000, true, &view);
        if (step % 64 == 0) {
            state.PauseTiming();
            page.DeleteUndoChains();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(OneEditOnTheLargePage)->Unit(benchmark::kMillisecond);

// Select All and Rotate, as the editor's command does it: the items turn
// about the selection's centre, their pins are released and joined again.
// The undo records are dropped untimed.
void RotateEverythingSelected(benchmark::State& state)
{
    BigPage big(static_cast<int>(state.range(0)));
    CDravPage& page = *big.drawing->Pages().front();
    page.SelectItems(true, nullptr, 0);
    for (auto _ : state) {
        page.RotateOrFlipSelection(nullptr, false);
        state.PauseTiming();
        page.DeleteUndoChains();
        state.ResumeTiming();
    }
    state.counters["parts"] = static_cast<double>(state.range(0));
}
BENCHMARK(RotateEverythingSelected)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
