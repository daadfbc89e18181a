// Saving and opening drawing files of 1,000 and 10,000 parts (three wires
// per part, a ground on every tenth): the whole save (streams, commit, the
// netlist file and the backup copy) and the whole open.
#include "schematic/document/drawing.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "symbols/versioned_archive.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

using namespace schematic;

namespace {

std::unique_ptr<symbols::CDravSymbol> PinSymbol(int pins)
{
    auto s = std::make_unique<symbols::CDravSymbol>();
    for (int i = 0; i < pins; ++i)
        s->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{i * 1000, 0}));
    s->m_bounds = {0, 200, 1000, -200};
    return s;
}

std::unique_ptr<CDravDrawing> MakeDrawing(int parts)
{
    preferences().rubberbanding = 0;
    auto drawing = std::make_unique<CDravDrawing>(nullptr);
    drawing->OnNewDocument();
    CDravSymbol* r = drawing->AddLibrarySymbol("lib\\R", PinSymbol(2));
    CDravSymbol* g = drawing->AddLibrarySymbol("lib\\GND", PinSymbol(1));
    CDravLayer& layer = *drawing->Pages().front()->CurrentLayer();
    const int columns = 100;
    for (int i = 0; i < parts; ++i) {
        const std::int32_t x = (i % columns) * 3000, y = -(i / columns) * 3000;
        auto part = std::make_unique<CDravPart>();
        part->ConstructOnLayer(&layer, r, -1);
        part->m_x = x;
        part->m_y = y;
        part->m_rect = part->CalcBoundingRect();
        layer.AddItem(std::move(part));
        layer.AddItem(std::make_unique<CDravWire>(&layer, x + 1000, y, 1000, 0));
        layer.AddItem(std::make_unique<CDravWire>(&layer, x + 2000, y, 0, -1000));
        layer.AddItem(std::make_unique<CDravWire>(&layer, x + 2000, y, 1000, 0));
        if (i % 10 == 0) {
            auto ground = std::make_unique<CDravGround>();
            ground->ConstructOnLayer(&layer, g);
            ground->m_x = x + 2000;
            ground->m_y = y - 1000;
            ground->m_rect = ground->CalcBoundingRect();
            layer.AddItem(std::move(ground));
        }
    }
    drawing->RenumberAllNodes(false);
    for (const auto& c : drawing->Configs())
        drawing->ApplyConfigToPages(c.get());
    return drawing;
}

std::string Folder()
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/schematic_file_bench/";
    std::filesystem::create_directories(folder);
    return folder;
}

void SaveDrawing(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    auto drawing = MakeDrawing(parts);
    const std::string path = Folder() + "save" + std::to_string(parts) + ".DWG";
    std::filesystem::remove(path);
    for (auto _ : state) {
        drawing->SetModifiedFlag(true);
        if (!drawing->DoSave(path, true))
            state.SkipWithError("the save failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(SaveDrawing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void OpenDrawing(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    const std::string path = Folder() + "open" + std::to_string(parts) + ".DWG";
    {
        auto drawing = MakeDrawing(parts);
        drawing->DoSave(path, true);
    }
    for (auto _ : state) {
        CDravDrawing drawing(nullptr);
        if (!drawing.OnOpenDocument(path))
            state.SkipWithError("the open failed");
        state.PauseTiming();
        drawing.SetPathName("", false); // keeps the file
        state.ResumeTiming();
    }
}
BENCHMARK(OpenDrawing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The parts of a save: the drawing's own stream written to memory, and the
// preparation before it.
void WriteContents(benchmark::State& state)
{
    auto drawing = MakeDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::MemoryStream ms;
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        drawing->Serialize(ar);
        ar.close();
        benchmark::DoNotOptimize(ms.data().size());
    }
}
BENCHMARK(WriteContents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void PrepareForSave(benchmark::State& state)
{
    auto drawing = MakeDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state)
        drawing->PrepareForSave();
}
BENCHMARK(PrepareForSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
