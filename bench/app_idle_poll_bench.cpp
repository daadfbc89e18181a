// The viewer's idle processor load: Trova5 started as the user starts it,
// with its 10 ms mailbox poll, on a session bus of the benchmark's own; the
// processor time it uses over a few seconds of doing nothing, as a share of
// one core. Measured with a launcher running (the poll links to its mailbox
// and reads it every tick) and without one (the poll only asks whether the
// launcher has come). The bar: under 3 % of one core; a share over it is
// reported in the benchmark's label.
#include "bench/suite_programs.h"
#include "platform/automation_bus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int kMeasureSeconds = 4;
// The idle share the viewer keeps under, in percent of one core.
constexpr double kIdleBarPercent = 3.0;

using benchsupport::startProgram;
using benchsupport::stop;
using benchsupport::waitFor;

void BM_ViewerIdleLoad(benchmark::State& state)
{
    const bool withLauncher = state.range(0) != 0;
    const fs::path runtime = fs::temp_directory_path() / ("trova_idle_" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("Marriksdir"), QStringLiteral(KORVALEN_ROOT_DIR));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    env.insert(QStringLiteral("KORVALEN_SESSION"), QStringLiteral("idle-%1").arg(::getpid()));
    std::unique_ptr<QProcess> launcher;
    if (withLauncher) {
        const fs::path circuit = runtime / "rc.cir";
        fs::copy_file(fs::path(KORVALEN_ROOT_DIR) / ".." / "examples" / "rc" / "rc.CIR", circuit,
                      fs::copy_options::overwrite_existing);
        launcher =
            startProgram(QStringLiteral(KORVALEN_ROOT_DIR "/Marriks"), {QString::fromStdString(circuit.string())}, env);
        if (!waitFor([] { return platform::isObjectRunning("Marriks.Application"); })) {
            state.SkipWithError("the launcher did not start");
            stop(*launcher);
            return;
        }
    }
    std::unique_ptr<QProcess> viewer = startProgram(QStringLiteral(KORVALEN_ROOT_DIR "/pv/Trova5"), {}, env);
    if (!waitFor([] { return platform::isObjectRunning("Trova5.Probe"); })) {
        state.SkipWithError("the viewer did not start");
        stop(*viewer);
        if (launcher)
            stop(*launcher);
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double share = 0;
    for (auto _ : state)
        share = benchsupport::cpuShareOver(viewer->processId(), kMeasureSeconds);
    state.counters["idle_cpu_percent"] = share;
    state.counters["bar_cpu_percent"] = kIdleBarPercent;
    state.SetLabel(share < kIdleBarPercent ? "under the bar" : "over the bar");
    stop(*viewer);
    if (launcher)
        stop(*launcher);
    benchsupport::EndProgramsOfSession(QStringLiteral("idle-%1").arg(::getpid()).toStdString());
    fs::remove_all(runtime);
}
BENCHMARK(BM_ViewerIdleLoad)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunOnOwnSessionBus(argc, argv, "app_idle_poll_bench");
}
