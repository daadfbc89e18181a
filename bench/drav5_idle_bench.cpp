// The schematic editor's idle processor load: Drav5 started as a user starts
// it with the transistor example, on a session bus of the benchmark's own;
// the drawing links to a launcher it starts for itself, and the editor's
// 10 ms tick serves the drawing's mailbox work. The processor time the
// editor uses over a few seconds of doing nothing, as a share of one core
// (the figure to meet: under 1 %).
#include "bench/suite_programs.h"
#include "platform/automation_bus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
// Long enough that one clock tick (10 ms) is under 0.1 % of the window.
constexpr int kMeasureSeconds = 12;
constexpr const char* kEditor = "Drav5.Application";

void BM_EditorIdleLoadWithLauncher(benchmark::State& state)
{
    const benchsupport::ScratchFolder scratch("drav5_idle");
    const fs::path example = fs::path(KORVALEN_ROOT_DIR) / ".." / "examples" / "amp" / "amp.DWG";
    std::error_code copied;
    fs::copy_file(example, scratch.folder / "amp.DWG", copied);
    if (copied) {
        state.SkipWithError("the example amp.DWG is missing (build example_drawing_files)");
        return;
    }
    std::unique_ptr<QProcess> editor = benchsupport::startProgram(
        QStringLiteral(KORVALEN_ROOT_DIR "/dv/Drav5"),
        {QStringLiteral("--no-splash"), QString::fromStdString((scratch.folder / "amp.DWG").string())},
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
    benchsupport::stop(*editor);
    benchsupport::QuitLauncher();
}
BENCHMARK(BM_EditorIdleLoadWithLauncher)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunOnOwnSessionBus(argc, argv, "drav5_idle_bench");
}
