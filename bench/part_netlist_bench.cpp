// Element lines of a drawing's parts: 100,000 resistors, capacitors,
// inductors and sources written per iteration; items are element lines.
#include "browser/parts/capacitor.h"
#include "browser/parts/inductor.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Both benchmarks take their parts from here. The drawing is built once, on the first call, which
// each benchmark makes ahead of its timing loop, so the cost of building stays out of the figures.
browser::BasicPartDocument& Drawing()
{
    static browser::BasicPartDocument doc = [] {
        browser::BasicPartDocument d;
        int rmod = d.models.FindOrAddModel("RMOD");
        d.models.at(rmod)->letter = 'R';
        // The cycle of eight gives three resistors, two capacitors and one each of L, V and I:
        // 37,500, 25,000 and 12,500 of each in 100,000 parts.
        const char letters[] = {'R', 'R', 'C', 'L', 'V', 'R', 'C', 'I'};
        for (int i = 0; i < 100000; ++i) {
            char letter = letters[i % 8];
            browser::Part& p = d.Add(browser::CreatePartForLetter(letter, 0));
            p.refNumber = i + 1;
            p.SetRefDesText(std::to_string(i + 1), 1);
            // The parts form one chain: part 0 joins n0 to n1, part 1 joins n1 to n2.
            p.SetNodes({"n" + std::to_string(i), "n" + std::to_string(i + 1)}, 0);
            switch (letter) {
            case 'R':
                p.SetProperty(1, "4.7k");
                // 3 and 8 share no factor, so a third of the resistors get the model, spread over
                // all three R places of the cycle.
                if (i % 3 == 0) {
                    p.modelIndex = rmod;
                    p.SetModelName("RMOD");
                    p.SetProperty(8, "50");
                }
                break;
            case 'C':
                p.SetProperty(1, "100n");
                p.SetProperty(12, "0");
                break;
            case 'L': p.SetProperty(1, "10u"); break;
            default:
                p.SetProperty(1, "5");
                static_cast<browser::Source&>(p).SetGeneratorText("PULSE 0 5 1n 1n 1n 1u 2u");
                break;
            }
        }
        return d;
    }();
    return doc;
}

void BM_ElementLines(benchmark::State& state)
{
    browser::BasicPartDocument& doc = Drawing();
    std::string line;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (auto& p : doc.parts) {
            p->GetNetlistText(line, p->runIndex);
            // Summing the lengths gives each line a use, so the writing can't be dropped as dead
            // work.
            bytes += line.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(doc.parts.size()));
}
BENCHMARK(BM_ElementLines)->Unit(benchmark::kMillisecond);

void BM_ElementAndSaveLines(benchmark::State& state)
{
    browser::BasicPartDocument& doc = Drawing();
    std::string line;
    for (auto _ : state) {
        for (auto& p : doc.parts) {
            p->GetNetlistText(line, p->runIndex);
            line += p->GetSaveText();
            benchmark::DoNotOptimize(line);
        }
    }
    // An item is still one part, although two texts are made for it, so the rate compares directly
    // with BM_ElementLines.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(doc.parts.size()));
}
BENCHMARK(BM_ElementAndSaveLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
