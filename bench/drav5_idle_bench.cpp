// The schematic editor's idle processor load: Drav5 started as a user starts
// it with the transistor example, on a session bus of the benchmark's own;
// the drawing links to a launcher it starts for itself, and the editor's
// 10 ms tick serves the drawing's mailbox work. The processor time the
// editor uses over a few seconds of doing nothing, as a share of one core
// (the figure to meet: under 1 %).
#include "bench/suite_programs.h"
#include "platform/automation_bus.h"
#include "platform/tests/private_session_bus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
// Long enough that one clock tick (10 ms) is under 0.1 % of the window.
constexpr int kMeasureSeconds = 12;
constexpr const char* kEditor = "Drav5.Application";
constexpr const char* kLauncher = "Marriks.Application";

// A folder of the run's own: the drawing, the profile and the runtime folder.
struct Scratch {
    Scratch() : folder(fs::temp_directory_path() / ("drav5_idle_" + std::to_string(::getpid())))
    {
        fs::remove_all(folder);
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

QProcessEnvironment Environment(const fs::path& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("Marriksdir"), QStringLiteral(KORVALEN_ROOT_DIR));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder / "runtime").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
    env.insert(QStringLiteral("KORVALEN_SESSION"), QStringLiteral("drav5-idle-%1").arg(::getpid()));
    return env;
}

// The launcher the drawing started is told to go.
void QuitLauncher()
{
    if (!platform::isObjectRunning(kLauncher))
        return;
    try {
        platform::getActiveObject(kLauncher)->call("Quit");
    } catch (const platform::DispatchError&) {
    }
    benchsupport::waitFor([] { return !platform::isObjectRunning(kLauncher); });
}

void BM_EditorIdleLoadWithLauncher(benchmark::State& state)
{
    if (!platform::sessionBusAvailable()) {
        state.SkipWithError("no session bus of its own (dbus-daemon)");
        return;
    }
    const Scratch scratch;
    const fs::path example = fs::path(KORVALEN_ROOT_DIR) / ".." / "examples" / "amp" / "amp.DWG";
    std::error_code copied;
    fs::copy_file(example, scratch.folder / "amp.DWG", copied);
    if (copied) {
        state.SkipWithError("the example amp.DWG is missing (build example_drawing_files)");
        return;
    }
    std::unique_ptr<QProcess> editor =
        benchsupport::startProgram(QStringLiteral(KORVALEN_ROOT_DIR "/dv/Drav5"),
                                   {QStringLiteral("--no-splash"), QString::fromStdString((scratch.folder / "amp.DWG").string())},
                                   Environment(scratch.folder));
    const bool ready = benchsupport::waitFor([] { return platform::isObjectRunning(kEditor); }) &&
                       benchsupport::waitFor([] { return platform::isObjectRunning(kLauncher); });
    if (!ready) {
        state.SkipWithError("the editor or its launcher did not start");
        benchsupport::stop(*editor);
        QuitLauncher();
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double share = 0;
    for (auto _ : state)
        share = benchsupport::cpuShareOver(editor->processId(), kMeasureSeconds);
    state.counters["idle_cpu_percent"] = share;
    benchsupport::stop(*editor);
    QuitLauncher();
}
BENCHMARK(BM_EditorIdleLoadWithLauncher)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // The bus comes first: the process keeps its first connection.
    platformtest::PrivateSessionBus bus;
    const bool ownBus = bus.Start();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!ownBus)
        std::fprintf(stderr, "drav5_idle_bench: no session bus of its own could be started\n");
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bus.Stop();
    return ownBus ? 0 : 1;
}
