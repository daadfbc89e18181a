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

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int kStarts = 5;
constexpr int kPaintWaitMs = 30000;
constexpr const char* kEditor = "Drav5.Application";

// The suite's environment, with the first-paint line asked for.
QProcessEnvironment Environment(const fs::path& folder)
{
    QProcessEnvironment env = benchsupport::SuiteEnvironment(folder, QStringLiteral("drav5-start"));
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
    benchsupport::QuitLauncher();
}

void BM_EditorStartToFirstPaint(benchmark::State& state)
{
    const benchsupport::ScratchFolder scratch("drav5_start");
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
        const std::optional<double> seconds = SecondsToFirstPaint(editor, QStringLiteral(KORVALEN_ROOT_DIR "/dv/Drav5"),
                                                                  {QString::fromStdString(drawing.string())});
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
    const benchsupport::ScratchFolder scratch("drav5_start");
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
    return benchsupport::RunOnOwnSessionBus(argc, argv, "drav5_start_bench");
}
