// The reference side of the interpreter's benchmarks: a Python program
// (numpy) that times its own work and prints the best time in seconds,
// taken as the iteration time of a manual-time benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "script/script.h"

inline void time_python_reference(benchmark::State& state, const std::string& code, std::int64_t items)
{
    script::StringSink sink;
    script::ScriptSession session(&sink);
    for (auto _ : state) {
        sink.transcript.clear();
        double t = -1;
        if (script::run_program({"/usr/bin/python3", "-c", code}) != 0 ||
            std::sscanf(sink.transcript.c_str(), "%lf", &t) != 1 || t <= 0) {
            state.SkipWithError("numpy not available");
            break;
        }
        state.SetIterationTime(t);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * items);
}
