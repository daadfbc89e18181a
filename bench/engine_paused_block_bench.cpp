// The processor time of an engine that a pause holds in a command block that
// loops without end (ngspice's interpreter, no analysis): Tessaly4 runs the
// block, byte 49 is set to pause, and once the hold has set in the clock
// ticks the engine uses over half a second are counted, in each of three
// windows. The bar: at most 10 ticks (a tenth of a second at 100 ticks a
// second) in a window, that is a held engine that waits rather than polls;
// the largest window's count is reported beside the bar in the label.
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"
#include "bench/suite_programs.h"
#include "common/ipc_billboard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr const char* kLoopDeck = "loop\nV1 in 0 1\nR1 in 0 1k\n.control\nlet k = 0\nwhile 1\n"
                                  "  let k = k + 1\n  echo turn $&k\nend\n.endc\n.end\n";
// The most ticks a held engine may use in a window of kWindow.
constexpr long kHeldTicksBar = 10;
constexpr std::chrono::milliseconds kWindow{500};
// Time for the pause to set in before the first window.
constexpr std::chrono::milliseconds kSettle{300};

void BM_PausedCommandBlockProcessorTime(benchmark::State& state)
{
    const ScratchFolder folder("engine-paused-bench-");
    folder.write("loop.cir", kLoopDeck);
    const std::string deck = (folder.path / "loop.cir").string();
    IpcBillboard mailbox;
    if (!mailbox.open(IpcBillboard::uniqueBillboardName(deck)).ok()) {
        state.SkipWithError("the mailbox cannot be opened");
        return;
    }
    platform::StartOptions options;
    options.nullInput = true;
    platform::Process engine =
        platform::Process::start(enginebench::enginePath(), {"-uniquebill", "-automode", "/xa", deck}, options);
    if (!engine.started() || !benchsupport::waitFor([&] {
            return mailbox.byte(IpcBillboard::kSimulatorBusy) == 1 &&
                   mailbox.byte(IpcBillboard::kSimulatorStarted) == 1;
        })) {
        state.SkipWithError("the engine did not run the block");
        return;
    }
    mailbox.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
    std::this_thread::sleep_for(kSettle);
    long most = 0;
    for (auto _ : state) {
        const long before = benchsupport::cpuTicks(engine.pid());
        std::this_thread::sleep_for(kWindow);
        most = std::max(most, benchsupport::cpuTicks(engine.pid()) - before);
    }
    mailbox.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    if (!engine.waitForExit(60000))
        engine.kill();
    state.counters["held_ticks"] = static_cast<double>(most);
    state.counters["bar_ticks"] = static_cast<double>(kHeldTicksBar);
    state.SetLabel(most <= kHeldTicksBar ? "under the bar" : "over the bar");
}
BENCHMARK(BM_PausedCommandBlockProcessorTime)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
