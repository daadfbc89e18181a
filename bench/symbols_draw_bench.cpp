// Drawing 10,000 placed symbols of the built-in library into an offscreen
// image, and hit-testing 1,000,000 points against them.
#include "platform/device_context.h"
#include "symbols/drav_shape.h"
#include "symbols/shape_pin.h"
#include "symbols/symbol.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Both benchmarks share one sheet, built on first use by sheet() before either timed loop starts:
// symbols loaded, laid out on a square grid, and an inverse worked out for each orientation.
// Drawing paints the whole sheet in each iteration. Hit-testing runs the other way, from a point
// to its cell and through the inverse orientation into the symbol's own coordinates, which relies
// on placements being stored row by row.
constexpr int kGrid = 100;           // 100 x 100 placements
constexpr std::int32_t kCell = 2000; // 20 mm between placements
// Code 4 is left out, so Sheet::inverse, indexed by code, keeps 0 in that slot and it is not read.
constexpr std::array<int, 8> kOrientations = {0, 1, 2, 3, 5, 6, 7, 8};

struct Placement {
    // Not owned: it points into Sheet::symbols, whose unique_ptrs keep the address fixed while the
    // vector grows.
    const symbols::CDravSymbol* symbol;
    std::int32_t x, y;
    int orientation;
};

struct Sheet {
    std::vector<std::unique_ptr<symbols::CDravSymbol>> symbols;
    std::vector<Placement> placements;
    std::array<int, 9> inverse{};
};

// The code that undoes an orientation, found by trying them all.
int inverseOf(int code)
{
    // Both axis vectors must come back exactly, as one alone cannot tell a turn from a mirroring:
    // a flip across the x axis leaves (1000, 0) in place. With no match the code itself is
    // returned.
    for (int c : kOrientations) {
        platform::Point32 a = symbols::PlacePoint(0, 0, 1.0, code, 1000, 0);
        platform::Point32 b = symbols::PlacePoint(0, 0, 1.0, code, 0, 1000);
        platform::Point32 a2 = symbols::PlacePoint(0, 0, 1.0, c, a.x, a.y);
        platform::Point32 b2 = symbols::PlacePoint(0, 0, 1.0, c, b.x, b.y);
        if (a2.x == 1000 && a2.y == 0 && b2.x == 0 && b2.y == 1000)
            return c;
    }
    return code;
}

const Sheet& sheet()
{
    static const Sheet s = [] {
        Sheet out;
        const std::string library = std::string(KORVALEN_ROOT_DIR) + "/dv/symlib.sym";
        for (const char* name : {"r", "c", "l", "d", "q", "q.1", "m", "j.2", "e", "v"}) {
            auto sym = std::make_unique<symbols::CDravSymbol>();
            if (sym->LoadFromLibrary(library, name, false))
                out.symbols.push_back(std::move(sym));
        }
        // An empty symbol list stops the loop before the modulo by its size. For i = 100 the
        // centre is (1000, 3000), and 100 / 7 = 14 picks index 6, which is code 7.
        for (int i = 0; i < kGrid * kGrid && !out.symbols.empty(); ++i)
            out.placements.push_back({out.symbols[static_cast<std::size_t>(i) % out.symbols.size()].get(),
                                      (i % kGrid) * kCell + kCell / 2, (i / kGrid) * kCell + kCell / 2,
                                      kOrientations[static_cast<std::size_t>(i / 7) % kOrientations.size()]});
        for (int c : kOrientations)
            out.inverse[static_cast<std::size_t>(c)] = inverseOf(c);
        return out;
    }();
    return s;
}

void BM_DrawPlacedSymbols(benchmark::State& state)
{
    const Sheet& s = sheet();
    if (s.placements.empty()) {
        state.SkipWithError("the built-in symbol library was not found");
        return;
    }
    QImage image(4000, 4000, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        platform::PainterDC dc(image);
        dc.setMapMode(platform::MM_ANISOTROPIC);
        dc.setWindowExt(kGrid * kCell, kGrid * kCell);
        // The negative height, with the origin on the bottom edge, makes y grow upwards; 200000
        // units over 4000 pixels make a cell 40 pixels wide.
        dc.setViewportExt(image.width(), -image.height());
        dc.setViewportOrg(0, image.height());
        for (const Placement& p : s.placements) {
            auto* sym = const_cast<symbols::CDravSymbol*>(p.symbol);
            sym->DrawShapes(dc, 1.0, p.x, p.y, p.orientation, false);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["symbols/s"] =
        benchmark::Counter(static_cast<double>(s.placements.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawPlacedSymbols)->Unit(benchmark::kMillisecond);

void BM_HitTestPoints(benchmark::State& state)
{
    const Sheet& s = sheet();
    if (s.placements.empty()) {
        state.SkipWithError("the built-in symbol library was not found");
        return;
    }
    constexpr int kPoints = 1000000;
    std::mt19937 rng(7);
    // Both bounds are inclusive: 199999 still gives column 99, while 200000 would give 100,
    // outside the grid.
    std::uniform_int_distribution<std::int32_t> coord(0, kGrid * kCell - 1);
    std::vector<platform::Point32> points(kPoints);
    for (auto& p : points)
        p = {coord(rng), coord(rng)};
    for (auto _ : state) {
        std::int64_t hits = 0;
        for (const auto& pt : points) {
            // The grid gives the one placement a point can belong to.
            const int col = pt.x / kCell, row = pt.y / kCell;
            const Placement& p = s.placements[static_cast<std::size_t>(row * kGrid + col)];
            const int back = s.inverse[static_cast<std::size_t>(p.orientation)];
            // Point (4500, 2300) falls in column 2, row 1, so placement 102 centred on (5000,
            // 3000), and its offset (-500, -700) is what gets turned back.
            const platform::Point32 local = symbols::PlacePoint(0, 0, 1.0, back, pt.x - p.x, pt.y - p.y);
            bool hit = p.symbol->PinAtPoint(local.x, local.y) >= 0;
            for (const auto& shape : p.symbol->m_shapes)
                if (!hit && shape->HitTest(local.x, local.y, 1.0))
                    hit = true;
            hits += hit;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["points/s"] = benchmark::Counter(kPoints, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HitTestPoints)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Created before the benchmark library parses the arguments, so Qt can first take out its own.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
