// Reference-designator renumbering by location of 10,000 parts spread over a
// page (resistors, capacitors and two-part packages), with the parts' numbers
// kept in a table as the browser object keeps them.
#include "schematic/dialogs/refdes_numbering.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace schematic;

namespace {

// Answers the renumbering's questions about a part from a plain vector. A part's id is its
// unchecked index in parts, which is why the benchmark fills parts and entries in the same loop.
// Each timed pass builds a new AutomaticRenumbering over the same table, so numbers stored through
// SetRefNum carry over to the next pass.
class TableParts : public RefDesParts {
public:
    struct Part {
        char letter;
        std::int32_t number;
        std::int32_t pkgIndex;
        std::int32_t pkgSize;
    };
    std::vector<Part> parts;
    std::string RefDes(std::int32_t id) override
    {
        const Part& p = parts[static_cast<std::size_t>(id)];
        return std::string(1, p.letter) + std::to_string(p.number);
    }
    // The letter's character code serves as the key, so all resistors share 82 ('R').
    std::int32_t PartKey(std::int32_t id) override { return parts[static_cast<std::size_t>(id)].letter; }
    std::int32_t RefNum(std::int32_t id) override { return parts[static_cast<std::size_t>(id)].number; }
    std::int32_t PkgIndex(std::int32_t id) override { return parts[static_cast<std::size_t>(id)].pkgIndex; }
    std::int32_t PkgSize(std::int32_t id) override { return parts[static_cast<std::size_t>(id)].pkgSize; }
    std::string PartName(std::int32_t id) override { return PkgSize(id) > 1 ? "LM358" : ""; }
    void SetRefNum(std::int32_t id, std::int32_t number, std::int32_t index) override
    {
        parts[static_cast<std::size_t>(id)].number = number;
        parts[static_cast<std::size_t>(id)].pkgIndex = index;
    }
};

void BM_RenumberByLocation(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const char letters[] = {'R', 'C', 'Q', 'U'};
    TableParts table;
    std::vector<RefDesEntry> entries;
    for (int i = 0; i < count; ++i) {
        const char letter = letters[i % 4];
        // Numbers fall from count to 1 while the letters cycle: with 10,000 parts the first are
        // R10000, C9999, Q9998 and U9997.
        table.parts.push_back({letter, count - i, 0, letter == 'U' ? 2 : 1});
        // Scattered over a 100 x 100 grid of half-inch steps, in no order.
        const int cell = (i * 7919) % count;
        // 7919 and 10,000 share no factor, so each part gets its own cell: i = 1 lands in cell
        // 7919, column 19 of row 79, at (24130, -100330).
        entries.push_back({nullptr, nullptr, i, {(cell % 100) * 1270, -(cell / 100) * 1270}});
    }
    for (auto _ : state) {
        AutomaticRenumbering renumbering(table, {0, 0});
        benchmark::DoNotOptimize(renumbering.RenumberPage(entries));
    }
}
BENCHMARK(BM_RenumberByLocation)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
