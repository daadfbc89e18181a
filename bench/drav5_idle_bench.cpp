// The schematic editor's idle processor load: Drav5 started as a user starts
// it with an example drawing (the RC example and the transistor example in
// turn), on a session bus of the benchmark's own; the drawing links to a
// launcher it starts for itself, and the editor's 10 ms tick serves the
// drawing's mailbox work. The processor time the editor uses over a few
// seconds of doing nothing, as a share of one core, beside its bar of 5 %
// (the aim is 1 %; a quiet machine gives about 1.2 %, and a tick that never
// rests shows far above the bar). A figure over the bar is reported, not
// failed: the benchmark's label says which.
#include "bench/suite_programs.h"
#include "platform/automation_bus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
// Long enough that one clock tick (10 ms) is under 0.1 % of the window.
constexpr int kMeasureSeconds = 12;
constexpr double kIdleBarPercent = 5.0;
constexpr const char* kEditor = "Drav5.Application";

// example: the name of an example drawing (examples/<name>/<name>.DWG).
void BM_EditorIdleLoadWithLauncher(benchmark::State& state, const std::string& example)
{
    const benchsupport::ScratchFolder scratch("drav5_idle");
    const std::string drawingName = example + ".DWG";
    std::error_code copied;
    fs::copy_file(fs::path(KORVALEN_ROOT_DIR) / ".." / "examples" / example / drawingName, scratch.folder / drawingName,
                  copied);
    if (copied) {
        state.SkipWithError(("the example " + drawingName + " is missing (build example_drawing_files)").c_str());
        return;
    }
    std::unique_ptr<QProcess> editor = benchsupport::startProgram(
        QStringLiteral(KORVALEN_ROOT_DIR "/dv/Drav5"),
        {QStringLiteral("--no-splash"), QString::fromStdString((scratch.folder / drawingName).string())},
        benchsupport::SuiteEnvironment(scratch.folder, QStringLiteral("drav5-idle")));
    const bool ready = benchsupport::waitFor([] { return platform::isObjectRunning(kEditor); }) &&
                       benchsupport::waitFor([] { return platform::isObjectRunning("Marriks.Application"); });
    if (!ready) {
        state.SkipWithError("the editor or its launcher did not start");
        benchsupport::stop(*editor);
        benchsupport::QuitLauncher();
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double share = 0;
    for (auto _ : state)
        share = benchsupport::cpuShareOver(editor->processId(), kMeasureSeconds);
    state.counters["idle_cpu_percent"] = share;
    state.counters["bar_cpu_percent"] = kIdleBarPercent;
    state.SetLabel(share < kIdleBarPercent ? "under the bar" : "over the bar");
    benchsupport::stop(*editor);
    benchsupport::QuitLauncher();
}
BENCHMARK_CAPTURE(BM_EditorIdleLoadWithLauncher, rc, std::string("rc"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_EditorIdleLoadWithLauncher, amp, std::string("amp"))->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunOnOwnSessionBus(argc, argv, "drav5_idle_bench");
}
