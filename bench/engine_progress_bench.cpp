// What the engine's window costs a run: the same 100,000-point transient run
// by Tessaly4 started paused with its window (Qt's offscreen platform) and
// without one (-nographics). The run is timed from the moment mailbox byte
// 49 says "run" to the completion status (byte 52): the analysis with its
// progress reports, which the window shows, and the listing and raw file;
// the start of the program and of the window are not in it. BM_WindowAndNoneInTurn
// runs the two in turn, so that both meet the same load of a shared
// machine, and gives the median of each and the cost of the window in
// per cent of the run without it.
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"
#include "common/ipc_billboard.h"
#include "platform/process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct BenchFolder : ScratchFolder {
    BenchFolder() : ScratchFolder("engine-progress-bench-")
    {
        write("bench.cir", "bench\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 100m 0 1u\n.end\n");
    }
};

const fs::path& folder()
{
    static const BenchFolder bench;
    return bench.path;
}

using enginebench::enginePath;

bool waitFor(const IpcBillboard& mailbox, std::size_t offset, bool (*done)(std::uint8_t), int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done(mailbox.byte(offset))) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// One paused engine, told to run; the run's milliseconds, or a negative
// number when it failed.
double timedRun(bool window)
{
    const std::string deck = (folder() / "bench.cir").string();
    IpcBillboard mailbox;
    if (!mailbox.open(IpcBillboard::uniqueBillboardName(deck)).ok())
        return -1;
    mailbox.setByte(IpcBillboard::kSimulatorStarted, 0);
    mailbox.setByte(IpcBillboard::kCompletionStatus, 0);
    mailbox.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
    platform::StartOptions options;
    options.nullInput = true;
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
    std::vector<std::string> arguments{"-uniquebill", deck};
    if (!window)
        arguments.insert(arguments.begin(), "-nographics");
    platform::Process engine = platform::Process::start(enginePath(), arguments, options);
    if (!engine.started())
        return -1;
    // Loaded and paused: started, and no longer busy.
    const bool loaded = waitFor(
                            mailbox, IpcBillboard::kSimulatorStarted, [](std::uint8_t b) { return b == 1; }, 20000) &&
                        waitFor(
                            mailbox, IpcBillboard::kSimulatorBusy, [](std::uint8_t b) { return b == 0; }, 20000);
    double ms = -1;
    // Run is pressed once the window is up, as a person presses it; the
    // run without a window waits as long.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (loaded) {
        const auto start = Clock::now();
        mailbox.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorRun);
        if (waitFor(
                mailbox, IpcBillboard::kCompletionStatus, [](std::uint8_t b) { return b != 0; }, 120000))
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    mailbox.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    if (!engine.waitForExit(20000) || engine.exitCode() != 0)
        return -1;
    return mailbox.byte(IpcBillboard::kCompletionStatus) == IpcBillboard::kStatusShowOutput ? ms : -1;
}

using enginebench::median;

void BM_WindowAndNoneInTurn(benchmark::State& state)
{
    std::vector<double> withWindow;
    std::vector<double> without;
    for (auto _ : state) {
        const double a = timedRun(true);
        const double b = timedRun(false);
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        withWindow.push_back(a);
        without.push_back(b);
    }
    const double windowMs = median(withWindow);
    const double noneMs = median(without);
    state.counters["window_ms"] = windowMs;
    state.counters["no_window_ms"] = noneMs;
    state.counters["window_cost_pct"] = noneMs > 0 ? 100.0 * (windowMs / noneMs - 1.0) : 0.0;
}

BENCHMARK(BM_WindowAndNoneInTurn)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    // A mailbox scope of the benchmark's own, which the engines it starts inherit.
    ::setenv("KORVALEN_SESSION", "engine-progress-bench", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
