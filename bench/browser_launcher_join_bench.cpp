// Joining the launcher with a simulator that does not quit: JoinMarriks
// tells the simulator to quit and waits for it before it gives up with a
// warning. The figure is how long it waited, beside its bar (a floor),
// PartBrowser::kJoinWaitMs: a simulator slow to quit is given that long
// before the drawing goes on without it. A wait under the bar is reported
// in the label, not failed. The launcher is the browser tests'
// stand-in; the mailbox is the real named block, in a scope of this
// program's own.
#include "browser/tests/fake_drawing.h"
#include "scratch_folder.h"

#include "platform/message_service.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace browser;
using B = IpcBillboard;

void BM_JoinGivesUpOnASimulatorThatDoesNotQuit(benchmark::State& state)
{
    platform::ScopedRecordingMessages messages;
    const ScratchFolder folder("launcher_join_");
    CBrowserApp app;
    app.SetRunningObjectTable(&browsertest::TestEnvironment().table);
    // Programs the link would start are not started.
    app.SetProgramStarter([](const std::string&, platform::Process&) { return false; });
    IpcBillboard mailbox;
    {
        browsertest::Drawing d(app);
        d.fake->name = "amp.dwg";
        d.fake->path = (folder.path / "amp.dwg").string();
        d.fake->analyses["TRAN"] = ".TRAN 1u 1m";
        d.doc->launcherLink.Connect(d.fake->name, d.fake->path, 0);
        if (!mailbox.open(B::kName).ok()) {
            state.SkipWithError("the mailbox cannot be opened");
            return;
        }
        mailbox.setByte(B::kLauncherPresent, B::kLauncherMark);
        double waitedMs = 0;
        for (auto _ : state) {
            mailbox.setByte(B::kSimulatorRunning, 1);
            const auto start = std::chrono::steady_clock::now();
            d.doc->call("JoinMarriks");
            waitedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        mailbox.clear(B::kSimulatorRunning);
        state.counters["waited_ms"] = waitedMs;
        state.counters["bar_ms"] = PartBrowser::kJoinWaitMs;
        const bool warned = !messages.shown.empty();
        state.SetLabel(!warned                                ? "no warning was given"
                       : waitedMs >= PartBrowser::kJoinWaitMs ? "at or over the bar"
                                                              : "under the bar");
    }
    mailbox.release();
    app.ResetLink();
}

} // namespace

BENCHMARK(BM_JoinGivesUpOnASimulatorThatDoesNotQuit)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
