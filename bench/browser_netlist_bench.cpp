// Netlist of a drawing of N parts (an RC ladder with a transistor every
// tenth stage) fed through the drawing object as the editor feeds it:
// configuration selection, the node-name feed and the netlist text.
#include "browser/tests/fake_drawing.h"
#include "scaling_turns.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "symbols/versioned_archive.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace browser;
using namespace browsertest;

namespace {

void BuildLadder(Drawing& d, int parts)
{
    auto add = [&](const char* kind, const char* value, std::vector<std::string> nodes) {
        return AddPart(d, kind, value, std::move(nodes));
    };
    d.fake->analyses["OP"] = ".OP";
    add("V", "1", {"n0", "0"});
    for (int i = 1; static_cast<int>(d.fake->configs[0].parts.size()) < parts; ++i) {
        const std::string a = "n" + std::to_string(i - 1), b = "n" + std::to_string(i);
        add("R", "1k", {a, b});
        add("C", "1n", {b, "0"});
    }
}

void BM_NetlistOfDrawing(benchmark::State& state)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    BuildLadder(d, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string text = d.doc->GetDravmont(0);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The two halves: the node-name feed alone, and the text from fed parts.
void BM_FeedOfDrawing(benchmark::State& state)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    BuildLadder(d, static_cast<int>(state.range(0)));
    for (auto _ : state)
        d.doc->SelectConfig(0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TextOfDrawing(benchmark::State& state)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    BuildLadder(d, static_cast<int>(state.range(0)));
    d.doc->SelectConfig(0);
    for (auto _ : state) {
        std::string text = d.doc->BuildNetlist(0, {}, 0, nullptr, false);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The body of the drawing's "Browser" stream as a save writes it (the
// document's tables and every part of the drawing, in the current format),
// into memory. SerializeBrowser around it adds only a version text and the
// launcher link's constant work. As in a save of the drawing file, the
// stream is given the room of its last write and trimmed to what is written,
// so that the figure is the browser's and the archive's work rather than
// the allocator's growing of a fresh buffer.
void BM_StreamOfDrawing(benchmark::State& state)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    BuildLadder(d, static_cast<int>(state.range(0)));
    d.doc->SelectConfig(0);
    const std::int32_t format = 17; // the current drawing file format
    // The pass of a save of the document in that format (level 14).
    const BrowserStreamPass pass(VersionForFormat(format), 14, true);
    platform::MemoryStream ms;
    for (auto _ : state) {
        ms.seek(0);
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.version = format;
        platform::ArchivePassScope passScope(ar, pass);
        d.doc->Serialize(ar);
        ar.close();
        ms.setLength(ms.position());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(ms.length());
}

// The scaling figure of the netlist (see scaling_turns.h), the small drawing
// timed with its data in the caches as in the benchmarks above.
void BM_NetlistScaling(benchmark::State& state)
{
    platform::ScopedRecordingMessages messages;
    Drawing small, large;
    BuildLadder(small, 1000);
    BuildLadder(large, 10000);
    auto timedNetlist = [](Drawing& d) {
        return benchscaling::Seconds([&] {
            std::string text = d.doc->GetDravmont(0);
            benchmark::DoNotOptimize(text);
        });
    };
    benchscaling::RunTurns(
        state, [&] { return timedNetlist(small); }, [&] { return timedNetlist(large); }, true);
}

} // namespace

BENCHMARK(BM_NetlistScaling)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamOfDrawing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetlistOfDrawing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedOfDrawing)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOfDrawing)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
