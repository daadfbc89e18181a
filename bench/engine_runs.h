// What the engine's benchmarks share: the staged engine, a program run to
// its end and timed, the median of the times, and ngspice and the engine
// timed in turn.
#pragma once

#include "platform/process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace enginebench {

// The install tree whose programs a benchmark of the launcher measures: the
// build's own, or the one that KORVALEN_BENCH_ROOT names (to measure an
// earlier build beside it).
inline std::filesystem::path installRoot()
{
    const char* chosen = std::getenv("KORVALEN_BENCH_ROOT");
    return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen)
                                                : std::filesystem::path(KORVALEN_ROOT_DIR);
}

// The environment of the programs a benchmark starts: the install tree
// measured, the offscreen platform, and a session scope (and so a mailbox)
// of the benchmark's own.
inline void setProgramEnvironment()
{
    ::setenv("Marriksdir", installRoot().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("KORVALEN_SESSION", ("bench-" + std::to_string(::getpid())).c_str(), 1);
}

// The staged engine: build/root/sm/Tessaly4 beside build/bin.
inline std::string enginePath()
{
    namespace fs = std::filesystem;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "root" / "sm" / "Tessaly4").string();
}

struct Command {
    std::string program;
    std::vector<std::string> args;
};

// Runs the command to its end (at most ten minutes); false when it failed.
inline bool runOnce(const Command& command)
{
    platform::StartOptions options;
    options.nullInput = true;
    platform::Process p = platform::Process::start(command.program, command.args, options);
    return p.started() && p.waitForExit(600000) && p.exitedNormally() && p.exitCode() == 0;
}

// Runs the command and adds its milliseconds to times; false when it failed.
inline bool timedRun(const Command& command, std::vector<double>& times)
{
    const auto start = std::chrono::steady_clock::now();
    const bool ok = runOnce(command);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return ok;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ngspice's command and the engine's, run in turn once per iteration, so
// that both meet the same load of a shared machine: the median of each in
// the counters "ngspice_ms" and "Tessaly4_ms". False (the benchmark skipped
// with an error) when a program failed.
inline bool medianTimesInTurn(benchmark::State& state, const Command& ngspice, const Command& engine)
{
    std::vector<double> ngspiceMs;
    std::vector<double> engineMs;
    for (auto _ : state) {
        if (!timedRun(ngspice, ngspiceMs) || !timedRun(engine, engineMs)) {
            state.SkipWithError("a program failed");
            return false;
        }
    }
    state.counters["ngspice_ms"] = median(ngspiceMs);
    state.counters["Tessaly4_ms"] = median(engineMs);
    return true;
}

} // namespace enginebench
