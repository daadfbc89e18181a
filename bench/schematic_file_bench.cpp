// Saving and opening drawing files of 1,000 and 10,000 parts (resistors of
// the browser object, three wires per part, a ground on every tenth), with
// the drawing's browser and set-up objects: the whole save (the drawing's
// streams and the browser's, commit, the netlist file and the backup copy)
// and the whole open.
#include "browser/automation/part_browser.h"
#include "drawing_grid.h"
#include "platform/message_service.h"
#include "scaling_turns.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "setup/edit_controls.h"
#include "symbols/versioned_archive.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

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

std::unique_ptr<CDravDrawing> NewDrawing(CDravApp& app)
{
    static const bool registered = [] {
        browser::RegisterBrowserClass();
        return setup::RegisterVantroClass();
    }();
    (void)registered;
    return std::make_unique<CDravDrawing>(app);
}

std::unique_ptr<CDravDrawing> MakeDrawing(CDravApp& app, int parts)
{
    app.Preferences().rubberbanding = 0;
    auto drawing = NewDrawing(app);
    drawing->OnNewDocument();
    drawing->Setup().SetConfiguration("Setup1");
    CDravSymbol* r = drawing->AddLibrarySymbol("lib\\R", PinSymbol(2));
    CDravSymbol* g = drawing->AddLibrarySymbol("lib\\GND", PinSymbol(1));
    CDravLayer& layer = *drawing->Pages().front()->CurrentLayer();
    for (int i = 0; i < parts; ++i) {
        const std::int32_t id = drawing->Browser().GetNewPartId("R", 0);
        if (platform::Dispatch* b = drawing->Browser().Object())
            b->invoke(
                36, platform::CallKind::Method,
                {platform::Variant::fromInt(id), platform::Variant::fromInt(1), platform::Variant::fromString("1k")});
        benchgrid::AddGridCell(layer, r, g, i, id);
    }
    drawing->RenumberAllNodes(false);
    for (const auto& c : drawing->Configs())
        drawing->ApplyConfigToPages(c.get());
    return drawing;
}

// A user saves or opens a drawing once, not in a loop that keeps its data
// in the processor's caches: between the timed operations a buffer larger
// than the caches is walked, so that both sizes start cold.
void ColdCaches()
{
    static std::vector<std::uint8_t> buffer(64u << 20);
    for (std::size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = static_cast<std::uint8_t>(buffer[i] + 1);
    benchmark::DoNotOptimize(buffer.data());
}

// A folder of this run's own: several runs at once (other worktrees, A/B
// comparisons) must not write over each other's files.
std::string Folder()
{
    static const std::string folder =
        std::filesystem::temp_directory_path().string() + "/schematic_file_bench." + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

void SaveDrawing(benchmark::State& state)
{
    CDravApp app;
    const int parts = static_cast<int>(state.range(0));
    auto drawing = MakeDrawing(app, parts);
    const std::string path = Folder() + "save" + std::to_string(parts) + ".DWG";
    std::filesystem::remove(path);
    for (auto _ : state) {
        state.PauseTiming();
        drawing->SetModifiedFlag(true);
        ColdCaches();
        state.ResumeTiming();
        if (!drawing->DoSave(path, true))
            state.SkipWithError("the save failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(SaveDrawing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void OpenDrawing(benchmark::State& state)
{
    CDravApp app;
    const int parts = static_cast<int>(state.range(0));
    const std::string path = Folder() + "open" + std::to_string(parts) + ".DWG";
    {
        auto drawing = MakeDrawing(app, parts);
        drawing->DoSave(path, true);
    }
    for (auto _ : state) {
        state.PauseTiming();
        ColdCaches();
        state.ResumeTiming();
        auto drawing = NewDrawing(app);
        if (!drawing->OnOpenDocument(path))
            state.SkipWithError("the open failed");
        // Closing is not part of opening.
        state.PauseTiming();
        drawing->SetPathName("", false); // keeps the file
        drawing.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenDrawing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The scaling figure of the save (see scaling_turns.h); each save starts
// cold, as above.
void SaveScaling(benchmark::State& state)
{
    CDravApp app;
    auto small = MakeDrawing(app, 1000);
    auto large = MakeDrawing(app, 10000);
    const std::string smallPath = Folder() + "scaling1000.DWG", largePath = Folder() + "scaling10000.DWG";
    std::filesystem::remove(smallPath);
    std::filesystem::remove(largePath);
    auto timedSave = [&](CDravDrawing& drawing, const std::string& path) {
        drawing.SetModifiedFlag(true);
        ColdCaches();
        return benchscaling::Seconds([&] {
            if (!drawing.DoSave(path, true))
                state.SkipWithError("the save failed");
        });
    };
    benchscaling::RunTurns(
        state, [&] { return timedSave(*small, smallPath); }, [&] { return timedSave(*large, largePath); }, false);
}
BENCHMARK(SaveScaling)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The same figure for opening.
void OpenScaling(benchmark::State& state)
{
    CDravApp app;
    const std::string smallPath = Folder() + "scaling-open1000.DWG", largePath = Folder() + "scaling-open10000.DWG";
    MakeDrawing(app, 1000)->DoSave(smallPath, true);
    MakeDrawing(app, 10000)->DoSave(largePath, true);
    auto timedOpen = [&](const std::string& path) {
        ColdCaches();
        auto drawing = NewDrawing(app);
        const double seconds = benchscaling::Seconds([&] {
            if (!drawing->OnOpenDocument(path))
                state.SkipWithError("the open failed");
        });
        drawing->SetPathName("", false); // keeps the file
        return seconds;
    };
    benchscaling::RunTurns(
        state, [&] { return timedOpen(smallPath); }, [&] { return timedOpen(largePath); }, false);
}
BENCHMARK(OpenScaling)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The netlist of the drawing as a save writes it: the drawing feeds its parts'
// node names to the browser object, which writes the text.
void WriteNetlist(CDravDrawing& drawing)
{
    CDravDrawing::PartIndexScope index(drawing);
    std::string text = drawing.Browser().GetDravmont(drawing.CurrentConfig()->m_number, 0);
    benchmark::DoNotOptimize(text);
}

// The same figure for the netlist. As in the netlist benchmark of the browser,
// the small drawing is timed with its data in the caches.
void NetlistScaling(benchmark::State& state)
{
    CDravApp app;
    auto small = MakeDrawing(app, 1000);
    auto large = MakeDrawing(app, 10000);
    auto timedNetlist = [](CDravDrawing& drawing) { return benchscaling::Seconds([&] { WriteNetlist(drawing); }); };
    benchscaling::RunTurns(
        state, [&] { return timedNetlist(*small); }, [&] { return timedNetlist(*large); }, true);
}
BENCHMARK(NetlistScaling)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// Each size alone, for profiling the netlist of the drawing.
void NetlistOfDrawing(benchmark::State& state)
{
    CDravApp app;
    auto drawing = MakeDrawing(app, static_cast<int>(state.range(0)));
    for (auto _ : state)
        WriteNetlist(*drawing);
}
BENCHMARK(NetlistOfDrawing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The parts of a save: the drawing's own stream written to memory, and the
// preparation before it.
void WriteContents(benchmark::State& state)
{
    CDravApp app;
    auto drawing = MakeDrawing(app, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::MemoryStream ms;
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        drawing->Serialize(ar);
        ar.close();
        benchmark::DoNotOptimize(ms.data().size());
    }
}
BENCHMARK(WriteContents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ReadContents(benchmark::State& state)
{
    CDravApp app;
    auto drawing = MakeDrawing(app, static_cast<int>(state.range(0)));
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        drawing->Serialize(ar);
        ar.close();
    }
    for (auto _ : state) {
        CDravDrawing read(app, nullptr);
        read.DeleteContents();
        platform::MemoryStream in(ms.data());
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        read.Serialize(ar);
    }
}
BENCHMARK(ReadContents)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void PrepareForSave(benchmark::State& state)
{
    CDravApp app;
    auto drawing = MakeDrawing(app, static_cast<int>(state.range(0)));
    for (auto _ : state)
        drawing->PrepareForSave();
}
BENCHMARK(PrepareForSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    platform::RecordingMessageService quiet;
    platform::setMessageService(&quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    platform::setMessageService(nullptr);
    return 0;
}
