// A drawing of 2,000 parts with 16 pins each (one 16-pin section in an SO16
// package) transferred into a layout design database through the layout
// bridge library, and back-annotated from a layout that renames every part
// and swaps two pins of each, as the editor's commands run them. Beside it,
// the same drawing written as a PCB netlist file.
#include "board_layout.h"
#include "browser/tests/fake_drawing.h"
#include "scratch_folder.h"

#include "browser/exports/board_design.h"
#include "browser/exports/board_exports.h"
#include "browser/exports/layout_database.h"
#include "platform/message_service.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace browser;
using namespace browsertest;

namespace {

// Sets the pin list in the library text and the number of nets given to each part, so the two stay
// in step. The package name SO16 below is literal text and would have to change with it.
constexpr int kPins = 16;

std::string SixteenPinLibrary()
{
    std::string pins, pinout;
    for (int pin = 1; pin <= kPins; ++pin) {
        pins += " " + std::to_string(pin);
        pinout += " " + std::to_string(pin);
    }
    return "*****************************************\n*SRC=IC16;IC16;Logic;Sixteen\n*pinout SO16" + pinout +
           "\n.SUBCKT IC16" + pins + "\nR1 1 2 1k\n.ENDS\n*****************************************\n";
}

// The drawing, its parts' element names and pin names as the transfer
// stores them.
struct SixteenPinBoard {
    // Declared before the drawing, so it is built first and destroyed last: the library file the
    // parts refer to lies in this folder.
    ScratchFolder folder{"browser-layout-"};
    Drawing d;
    std::vector<BoardLayoutPart> layoutParts;

    explicit SixteenPinBoard(int parts)
    {
        folder.write("ic16.lib", SixteenPinLibrary());
        const std::string library = (folder.path / "ic16.lib").string();
        for (int p = 0; p < parts; ++p) {
            // Three consecutive pins share a net, counted across the whole board. Pins 0 to 2 of
            // part 0 are on n0; its pin 15 and pins 0 and 1 of part 1 all give n5, which ties the
            // two parts together.
            std::vector<std::string> nets;
            for (int pin = 0; pin < kPins; ++pin)
                nets.push_back("n" + std::to_string((p * kPins + pin) / 3));
            const int id = AddLibrarySubcircuit(d, "IC16", library, nets);
            // The element name is the drawing's id as text. The pin list stays empty until the
            // design has been collected below.
            layoutParts.push_back({std::to_string(id), {}});
        }
        d.doc->SelectConfig(0);
        std::string error;
        auto design = CollectBoardDesign(*d.doc, 0, {}, error);
        // Pin names are matched to parts by position, so this relies on the design listing the
        // parts in the order they were added. Without a design the loop does not run and the pin
        // lists stay empty.
        for (std::size_t p = 0; design && p < design->parts.size(); ++p)
            for (const BoardNodeRow& row : design->parts[p].nodeRows)
                layoutParts[p].pins.push_back(row.pinName);
    }
};

void BM_BrowserTransferAndBackannotate(benchmark::State& state)
{
    platform::ScopedRecordingMessages messages;
    const int parts = static_cast<int>(state.range(0));
    SixteenPinBoard board(parts);
    const std::string path = (board.folder.path / "board.ddb").string();
    int round = 0;
    for (auto _ : state) {
        // Every round transfers into a new file; in the first round there is nothing to remove,
        // which is not an error.
        std::filesystem::remove(path);
        std::string error;
        auto transfer = LayoutBridgeLibrary::Load(LayoutBridgeLibraryPath(), LayoutOperation::Transfer, error);
        // A library that does not load becomes a failed result carrying the loader's message, so
        // one check covers both cases.
        const LayoutResult stored = transfer ? TransferToLayoutDatabase(*board.d.doc, transfer->Calls(), path)
                                             : LayoutResult{LayoutOutcome::Failed, error};
        // The transfer library is let go before the layout is stored in the same file and before
        // the library is loaded again for back-annotation.
        transfer.reset();
        if (stored.outcome != LayoutOutcome::Done) {
            state.SkipWithError(("transfer failed: " + stored.error).c_str());
            break;
        }
        // Writing the changed layout stands for the layout program's work and is kept out of the
        // time.
        state.PauseTiming();
        // With 2,000 parts the last argument is 2001, 4001 and 6001 in the three rounds. The
        // drawing keeps the names of the round before, so a repeated value could leave nothing to
        // rename.
        StoreBoardLayout(path, board.layoutParts, 1 + parts * ++round);
        state.ResumeTiming();
        auto back = LayoutBridgeLibrary::Load(LayoutBridgeLibraryPath(), LayoutOperation::BackAnnotation, error);
        const LayoutResult result =
            back ? BackAnnotateFromLayoutDatabase(*board.d.doc, back->Calls(), path, nullptr) : LayoutResult{};
        // The counts are checked as well as the outcome, so that a round that skipped parts is not
        // reported as a fast one.
        if (result.outcome != LayoutOutcome::Done || result.renamedParts != parts || result.reorderedParts != parts) {
            state.SkipWithError(("back-annotation failed: " + result.error + " renamed " +
                                 std::to_string(result.renamedParts) + " reordered " +
                                 std::to_string(result.reorderedParts))
                                    .c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * parts);
    state.counters["parts"] = parts;
}
BENCHMARK(BM_BrowserTransferAndBackannotate)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the same drawing written as a Tango PWB netlist file.
void BM_BrowserPcbNetlistFile(benchmark::State& state)
{
    platform::ScopedRecordingMessages messages;
    const int parts = static_cast<int>(state.range(0));
    SixteenPinBoard board(parts);
    const std::string path = (board.folder.path / "board.net").string();
    BoardExportOptions options;
    options.showMessages = false;
    for (auto _ : state)
        if (!ExportBoardFile(*board.d.doc, BoardExportKind::TangoPwb, path, options).ok) {
            state.SkipWithError("export failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * parts);
    state.counters["parts"] = parts;
}
BENCHMARK(BM_BrowserPcbNetlistFile)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
