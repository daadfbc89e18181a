// The PCB bridge's design database: the index with 100,000 insertions and
// deletions beside a std::map of the same keys, and a transfer with
// back-annotation of 2,000 parts with 16 pins each (attributes in batches)
// beside the same work for 200 parts through one call per attribute.
#include "pcbbridge/cordwin_bridge.h"
#include "pcbbridge/ddb_index.h"
#include "pcbbridge/layout_backanno.h"

#include "board_layout.h"
#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

using namespace ddb;

namespace {

// Must share no factor with the primes 7919 and 104729 used below, or names would repeat and some
// deletions would look for keys never inserted.
constexpr int kIndexEntries = 100000;
constexpr int kPins = 16;

// Keys in a scattered order: i x a prime not dividing the count.
std::string IndexName(long long i, long long prime)
{
    // Each i below the count gives a different name, so both primes run through the same set of
    // keys in different orders: i = 13 with 7919 gives 102947 and so part2947, i = 1 with 104729
    // gives part4729. The product reaches about 10,470,000,000, which is why i is a long long.
    return "part" + std::to_string(i * prime % kIndexEntries);
}

void BM_IndexInsertDelete(benchmark::State& state)
{
    ScratchFolder folder("pcbbridge-index-");
    std::string path = (folder.path / "index.ddb").string();
    for (auto _ : state) {
        // The file of the previous iteration is removed, so each one starts with a new database;
        // creating and closing it are part of the time.
        std::filesystem::remove(path);
        DdbFiles files;
        DdbIndex index(files);
        int handle = files.CreateFile(path);
        index.SelectClass(handle, kPartClass);
        for (long long i = 0; i < kIndexEntries; ++i)
            if (index.Insert(handle, IndexName(i, 7919), static_cast<std::int32_t>(i)) < 0)
                state.SkipWithError("insertion failed");
        std::int32_t value = 0;
        // Deletion follows the second prime, so keys leave in another order than they came in.
        for (long long i = 0; i < kIndexEntries; ++i)
            if (index.Delete(handle, IndexName(i, 104729), value) < 0)
                state.SkipWithError("deletion failed");
        files.CloseFile(handle);
    }
    // Each key counts twice, once inserted and once deleted: 200,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * kIndexEntries);
}
BENCHMARK(BM_IndexInsertDelete)->Unit(benchmark::kMillisecond);

// The reference: the same keys into and out of a map in memory.
void BM_StdMapInsertDelete(benchmark::State& state)
{
    for (auto _ : state) {
        // The key pairs the class with the name, as the index selects kPartClass before it takes
        // names. The map is empty again when both loops are done.
        std::map<std::pair<std::int32_t, std::string>, std::int32_t> index;
        for (long long i = 0; i < kIndexEntries; ++i)
            index.emplace(std::make_pair(kPartClass, IndexName(i, 7919)), static_cast<std::int32_t>(i));
        for (long long i = 0; i < kIndexEntries; ++i)
            index.erase(std::make_pair(kPartClass, IndexName(i, 104729)));
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kIndexEntries);
}
BENCHMARK(BM_StdMapInsertDelete)->Unit(benchmark::kMillisecond);

// Transfer, layout (not timed), back-annotation and the reading of every
// "$" attribute; in batches, or through one call per attribute.
void TransferAndBackannotate(benchmark::State& state, bool batches)
{
    // Each iteration goes through a fixed order: store and write the parts, set attributes, let
    // the layout change the board, back-annotate, then read the attributes back. Each step works
    // on what the earlier ones left in the file at path.
    const int parts = static_cast<int>(state.range(0));
    ScratchFolder folder("pcbbridge-transfer-");
    std::string path = (folder.path / "board.ddb").string();
    for (auto _ : state) {
        std::filesystem::remove(path);
        CordwinBridge bridge;
        std::vector<std::string> names;
        std::vector<BoardLayoutPart> layoutParts;
        for (int p = 0; p < parts; ++p) {
            std::string part = std::to_string(p);
            bridge.StorePart(part.c_str(), "type");
            // Integer division puts three consecutive pins on a net, across part borders: pin 15
            // of part 0 and pins 0 and 1 of part 1 have the numbers 15, 16 and 17 and all go to
            // n5.
            for (int pin = 0; pin < kPins; ++pin)
                bridge.StorePin(part.c_str(), std::to_string(pin).c_str(),
                                ("n" + std::to_string((p * kPins + pin) / 3)).c_str());
            names.push_back(part);
            layoutParts.push_back({part, {}});
            for (int pin = 0; pin < kPins; ++pin)
                layoutParts.back().pins.push_back(std::to_string(pin));
        }
        // The store calls above name no file; the database path first comes in here.
        if (bridge.Write(path.c_str(), "main") != 0)
            state.SkipWithError("transfer failed");
        std::vector<std::string> pinNames;
        std::vector<std::string> pinAttributes; // "$" and the pin name: the pin's net
        for (int pin = 0; pin < kPins; ++pin) {
            pinNames.push_back(std::to_string(pin));
            pinAttributes.push_back("$" + pinNames.back());
        }
        // The requests are filled with pointers into the strings of names and pinAttributes. Both
        // vectors are complete by now and must not grow while requests are in use, since moving a
        // short string moves its characters. Each part has 16 pin attributes and two more, so
        // 2,000 parts make 36,000 requests.
        std::vector<AttributeRequest> sets;
        for (const std::string& part : names) {
            for (const std::string& attribute : pinAttributes)
                sets.push_back({part.c_str(), "", attribute.c_str(), "net"});
            sets.push_back({part.c_str(), "", "$spname", part.c_str()});
            sets.push_back({part.c_str(), "", "$val", "10k"});
        }
        std::vector<int> results;
        if (batches) {
            bridge.SetAttributes(path.c_str(), sets, results);
        } else {
            for (const AttributeRequest& r : sets)
                bridge.SetAttribute(path.c_str(), r.element, r.sub, r.attribute, r.value);
        }
        // This must come after the attributes are set and before BackAnnotate, which brings the
        // layout's changes back.
        state.PauseTiming();
        StoreBoardLayout(path, layoutParts);
        state.ResumeTiming();
        if (bridge.BackAnnotate(path.c_str(), "board") != 0)
            state.SkipWithError("back-annotation failed");
        // Each part asks for its 16 pins and then for itself with an empty pin name, 17 requests
        // in all.
        std::vector<AttributeRequest> gets;
        for (const std::string& part : names) {
            for (const std::string& pin : pinNames)
                gets.push_back({part.c_str(), pin.c_str(), "$", nullptr});
            gets.push_back({part.c_str(), "", "$", nullptr});
        }
        // One slot of kNameBufferSize characters per request, request i at i * kNameBufferSize.
        // The vector starts zeroed, so a slot nobody wrote reads as an empty string.
        std::vector<char> values(gets.size() * kNameBufferSize);
        if (batches) {
            bridge.GetAttributes(path.c_str(), gets, values.data(), results);
        } else {
            for (std::size_t i = 0; i < gets.size(); ++i)
                bridge.GetAttribute(path.c_str(), gets[i].element, gets[i].sub, gets[i].attribute,
                                    &values[i * kNameBufferSize]);
        }
        // Slot 0 answers for pin 0 of part 0, which must now read 1. This shows that the layout's
        // change came through the whole round trip.
        if (std::string(&values[0]) != "1")
            state.SkipWithError("the first pin did not come back swapped");
    }
    // Items are parts, not attributes, so the rates for 2,000 and 200 parts can be set side by
    // side.
    state.SetItemsProcessed(state.iterations() * parts);
    state.counters["parts"] = parts;
}

void BM_TransferAndBackannotate(benchmark::State& state)
{
    TransferAndBackannotate(state, true);
}
BENCHMARK(BM_TransferAndBackannotate)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: one opening of the database per attribute.
void BM_TransferAndBackannotateSingleCalls(benchmark::State& state)
{
    // For 200 parts this makes 3,600 calls to set and 3,400 to get per iteration.
    TransferAndBackannotate(state, false);
}
BENCHMARK(BM_TransferAndBackannotateSingleCalls)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
