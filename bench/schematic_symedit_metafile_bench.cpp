// Converting an enhanced metafile of 10,000 drawing records (rectangles,
// ellipses, polylines, polygons, lines and texts under an anisotropic
// mapping) into symbol shapes and adding them to a symbol, beside the
// reference of walking the same records with the bounds-checked reader
// alone. The aim is under 100 ms for the conversion.
#include "platform/device_context.h"
#include "schematic/symedit/metafile_convert.h"
#include "schematic/symedit/metafile_reader.h"
#include "schematic/symedit/tests/metafile_builder.h"
#include "symbols/edit_symbol.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kDrawingRecords = 10000;

const std::vector<std::uint8_t>& TenThousandRecordMetafile()
{
    static const std::vector<std::uint8_t> bytes = [] {
        symedittest::MetafileBuilder b;
        b.Record(17, {8}).Record(9, {1000, 1000}).Record(11, {100, 100});
        for (int i = 0; i < kDrawingRecords; ++i) {
            const std::int32_t x = (i % 100) * 200, y = (i / 100) * 200;
            switch (i % 6) {
            case 0: b.Record(43, {x, y, x + 150, y + 100}); break;
            case 1: b.Record(42, {x, y, x + 120, y + 120}); break;
            case 2: b.Poly(4, {x, y, x + 50, y, x + 50, y + 50, x + 100, y + 80}); break;
            case 3: b.Poly16(86, {0, 0, 60, 0, 60, 60, 0, 60}); break;
            case 4: b.Record(27, {x, y}).Record(54, {x + 100, y + 100}); break;
            default: b.Text(false, x / 10, y / 10, x / 10 + 30, y / 10 + 8, 1.0f, {'R', '1', '2'}); break;
            }
        }
        return b.Bytes();
    }();
    return bytes;
}

void BM_ConvertMetafileIntoShapes(benchmark::State& state)
{
    const std::vector<std::uint8_t>& metafile = TenThousandRecordMetafile();
    for (auto _ : state) {
        symbols::CEditSymbol symbol;
        int added = 0;
        const std::string error =
            symedit::AddMetafileShapes(metafile, symbol, platform::DeviceCaps{}, {{1000, -1000}, {0, 0}}, &added);
        if (!error.empty() || added == 0)
            state.SkipWithError(error.empty() ? "nothing converted" : error.c_str());
        benchmark::DoNotOptimize(symbol.m_shapes.data());
    }
    state.SetItemsProcessed(state.iterations() * kDrawingRecords);
}
BENCHMARK(BM_ConvertMetafileIntoShapes)->Unit(benchmark::kMillisecond);

// The reference: the reader's walk over the same records, without shapes.
void BM_ReadMetafileRecordsOnly(benchmark::State& state)
{
    const std::vector<std::uint8_t>& metafile = TenThousandRecordMetafile();
    for (auto _ : state) {
        const symedit::EmfReadResult read = symedit::ReadEmfRecords(metafile);
        benchmark::DoNotOptimize(read.records.data());
    }
    state.SetItemsProcessed(state.iterations() * kDrawingRecords);
}
BENCHMARK(BM_ReadMetafileRecordsOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
