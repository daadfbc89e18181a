// The schematic editor's start-up: the time from starting Drav5 with the
// transistor example (offscreen, on a session bus of the benchmark's own) to
// the first paint of its drawing window, beside the time a bare Qt program
// (drav5_bare_window: a main window over an MDI area with one child) takes
// to its first paint. Both programs write "first paint" to standard error
// at that moment (Drav5 when KORVALEN_TRACE_FIRST_PAINT is set). Each start
// is a user's first: the editor runs alone, with no launcher yet, and the
// drawing is a fresh copy. The figure to meet: under 1 s.
#include "bench/suite_programs.h"
#include "platform/automation_bus.h"
#include "platform/tests/private_session_bus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int kStarts = 5;
constexpr int kPaintWaitMs = 30000;
constexpr const char* kEditor = "Drav5.Application";
constexpr const char* kLauncher = "Marriks.Application";

struct Scratch {
    Scratch() : folder(fs::temp_directory_path() / ("drav5_start_" + std::to_string(::getpid())))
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
    env.insert(QStringLiteral("KORVALEN_SESSION"), QStringLiteral("drav5-start-%1").arg(::getpid()));
    env.insert(QStringLiteral("KORVALEN_TRACE_FIRST_PAINT"), QStringLiteral("1"));
    return env;
}

// Starts the program and answers the seconds until it writes "first paint"
// to standard error; nothing when it never does.
std::optional<double> SecondsToFirstPaint(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray seen;
    while (clock.elapsed() < kPaintWaitMs) {
        const bool more = process.waitForReadyRead(100);
        seen += process.readAllStandardError();
        if (seen.contains("first paint\n"))
            return static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (!more && process.state() == QProcess::NotRunning)
            return std::nullopt;
    }
    return std::nullopt;
}

void EndEditor(QProcess& editor)
{
    benchsupport::stop(editor);
    benchsupport::waitFor([] { return !platform::isObjectRunning(kEditor); });
    if (platform::isObjectRunning(kLauncher)) {
        try {
            platform::getActiveObject(kLauncher)->call("Quit");
        } catch (const platform::DispatchError&) {
        }
        benchsupport::waitFor([] { return !platform::isObjectRunning(kLauncher); });
    }
}

void BM_EditorStartToFirstPaint(benchmark::State& state)
{
    const Scratch scratch;
    const fs::path example = fs::path(KORVALEN_ROOT_DIR) / ".." / "examples" / "amp" / "amp.DWG";
    int start = 0;
    for (auto _ : state) {
        const fs::path drawing = scratch.folder / ("amp" + std::to_string(start++)) / "amp.DWG";
        fs::create_directories(drawing.parent_path());
        std::error_code copied;
        fs::copy_file(example, drawing, copied);
        if (copied) {
            state.SkipWithError("the example amp.DWG is missing (build example_drawing_files)");
            return;
        }
        QProcess editor;
        editor.setProcessEnvironment(Environment(scratch.folder));
        const std::optional<double> seconds = SecondsToFirstPaint(
            editor, QStringLiteral(KORVALEN_ROOT_DIR "/dv/Drav5"), {QString::fromStdString(drawing.string())});
        EndEditor(editor);
        if (!seconds) {
            state.SkipWithError("Drav5 showed no drawing window");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}
BENCHMARK(BM_EditorStartToFirstPaint)->Iterations(kStarts)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareQtWindowStartToFirstPaint(benchmark::State& state)
{
    const Scratch scratch;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/drav5_bare_window");
    for (auto _ : state) {
        QProcess bare;
        bare.setProcessEnvironment(Environment(scratch.folder));
        const std::optional<double> seconds = SecondsToFirstPaint(bare, program, {});
        benchsupport::stop(bare);
        if (!seconds) {
            state.SkipWithError("drav5_bare_window showed no window");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}
BENCHMARK(BM_BareQtWindowStartToFirstPaint)->Iterations(kStarts)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The bus comes first: the process keeps its first connection.
    platformtest::PrivateSessionBus bus;
    const bool ownBus = bus.Start();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!ownBus || !platform::sessionBusAvailable())
        std::fprintf(stderr, "drav5_start_bench: no session bus of its own could be started\n");
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bus.Stop();
    return ownBus ? 0 : 1;
}
