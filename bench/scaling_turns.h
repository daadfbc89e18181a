// The scaling figures of the benchmarks: the time of a 10,000-part case over
// that of a 1,000-part case. On a shared machine whose speed drifts by more
// than such a figure's margin, sizes timed apart say little about it; here
// the two take turns (five small runs on each side of a large one), each turn
// gives a ratio, and the median ratio is reported with the median times.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchscaling {

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The seconds that run() takes.
template <class Run>
double Seconds(Run&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// small() and large() run one case each and answer the seconds it took.
// With warmSmall the small case runs once untimed after the large one, for
// benchmarks that time it with its data in the caches.
template <class Small, class Large>
void RunTurns(benchmark::State& state, Small&& small, Large&& large, bool warmSmall)
{
    std::vector<double> ratios, smalls, larges;
    for (auto _ : state) {
        double smallTime = 0;
        for (int i = 0; i < 5; ++i)
            smallTime += small();
        const double largeTime = large();
        if (warmSmall)
            small();
        for (int i = 0; i < 5; ++i)
            smallTime += small();
        ratios.push_back(largeTime / (smallTime / 10));
        smalls.push_back(smallTime / 10 * 1e3);
        larges.push_back(largeTime * 1e3);
        state.SetIterationTime(largeTime);
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["ms_1000"] = Median(smalls);
    state.counters["ms_10000"] = Median(larges);
}

} // namespace benchscaling
