// What the launcher adds to a simulation. BM_AutomaticRunInTurn runs
// "Marriks -nographics -runspice" on a small deck and "Tessaly4 -automode"
// on the deck the launcher prepared, in turn, and gives the median of each
// and their ratio. BM_MonteCarloBatch asks a launcher, through its
// automation object on a session bus of the benchmark's own, for a batch of
// 1,000 Monte Carlo cases of a small circuit and gives the cases per second.
// KORVALEN_BENCH_ROOT names another install tree to measure.
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"
#include "bench/suite_programs.h"
#include "common/ipc_billboard.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/tests/private_session_bus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMonteCarloCases = 1000;

// The install tree whose programs are measured: the build's own, or the one
// that KORVALEN_BENCH_ROOT names (to measure an earlier build beside it).
fs::path installRoot()
{
    const char* chosen = std::getenv("KORVALEN_BENCH_ROOT");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(KORVALEN_ROOT_DIR);
}

// The decks, in a folder removed at the end; the programs use the common
// mailbox of a session scope of their own (the engine names a private
// mailbox after the netlist it runs, which is not the launcher's).
struct BenchFolder : ScratchFolder {
    BenchFolder() : ScratchFolder("launcher-bench-")
    {
        write("rc.cir", "rc\nV1 in 0 1\nR1 in out 1k\nC1 out 0 1u\n.tran 10u 5m\n.end\n");
        write("mc.cir", "mc\nV1 in 0 1\nR1 in out 1k TOL=5%\nR2 out 0 1k TOL=5%\n.op\n.end\n");
        ::setenv("Marriksdir", installRoot().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("KORVALEN_SESSION", ("bench-" + std::to_string(::getpid())).c_str(), 1);
    }
};

const fs::path& folder()
{
    static const BenchFolder bench;
    return bench.path;
}

std::string rootProgram(const char* relative)
{
    return (installRoot() / relative).string();
}

// Runs a program to its end; false when it failed or took a minute.
bool runOnce(const std::string& program, const std::vector<std::string>& args)
{
    platform::StartOptions options;
    options.nullInput = true;
    options.workingFolder = folder().string();
    platform::Process p = platform::Process::start(program, args, options);
    return p.started() && p.waitForExit(60000) && p.exitedNormally() && p.exitCode() == 0;
}

using enginebench::median;

void BM_AutomaticRunInTurn(benchmark::State& state)
{
    const std::string deck = (folder() / "rc.cir").string();
    const std::vector<std::string> launcherArgs = {"-nographics", "-runspice", deck};
    const std::vector<std::string> engineArgs = {"-automode", (folder() / "rc.ckt").string()};
    // The first automatic run prepares the deck that the engine runs alone.
    if (!runOnce(rootProgram("Marriks"), launcherArgs)) {
        state.SkipWithError("Marriks failed");
        return;
    }
    std::vector<double> launcher;
    std::vector<double> engine;
    const auto timed = [](const std::string& program, const std::vector<std::string>& args,
                          std::vector<double>& times) {
        const auto start = Clock::now();
        const bool ok = runOnce(program, args);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return ok;
    };
    for (auto _ : state) {
        if (!timed(rootProgram("Marriks"), launcherArgs, launcher) ||
            !timed(rootProgram("sm/Tessaly4"), engineArgs, engine)) {
            state.SkipWithError("a program failed");
            return;
        }
    }
    const double launcherMs = median(launcher);
    const double engineMs = median(engine);
    state.counters["Marriks_ms"] = launcherMs;
    state.counters["Tessaly4_ms"] = engineMs;
    state.counters["ratio"] = engineMs > 0 ? launcherMs / engineMs : 0.0;
}

// Waits up to the bound for the condition; false when it did not come.
template <class Condition>
bool waitFor(Condition done, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One batch of the Monte Carlo benchmark: a launcher on the circuit, asked
// for the batch through its automation object; the time from the request to
// the batch's end (its mark in the mailbox gone). Negative after a failure.
double monteCarloBatchSeconds(const std::string& circuit)
{
    IpcBillboard mailbox;
    if (!mailbox.open(std::string(IpcBillboard::kName)).ok())
        return -1;
    platform::StartOptions options;
    options.nullInput = true;
    platform::Process launcher = platform::Process::start(rootProgram("Marriks"), {circuit}, options);
    if (!launcher.started() ||
        !waitFor([] { return platform::isObjectRunning("Marriks.Application"); }, std::chrono::seconds(20)))
        return -1;
    auto marriks = platform::getActiveObject("Marriks.Application");
    using platform::Variant;
    marriks->put("Include", Variant::fromBool(false));
    marriks->put("Param", Variant::fromBool(false));
    marriks->put("Monte", Variant::fromBool(true));
    marriks->put("Lots", Variant::fromInt(1));
    marriks->put("Cases", Variant::fromInt(kMonteCarloCases));
    marriks->put("CircuitFullName", Variant::fromString(circuit));
    const auto batchRuns = [&] {
        return (mailbox.byte(IpcBillboard::kLauncherPresent) & IpcBillboard::kLauncherBatchBit) != 0;
    };
    const auto start = Clock::now();
    marriks->call("Simulate");
    const bool ran =
        waitFor(batchRuns, std::chrono::seconds(20)) && waitFor([&] { return !batchRuns(); }, std::chrono::minutes(5));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    marriks->call("Quit");
    marriks.reset();
    if (!launcher.waitForExit(20000)) {
        launcher.kill();
        launcher.waitForExit(5000);
    }
    return ran ? seconds : -1;
}

void BM_MonteCarloBatch(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "launcher_run_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    platformtest::PrivateSessionBus bus;
    if (!bus.Start() || !platform::sessionBusAvailable()) {
        state.SkipWithError("no session bus of its own (dbus-daemon)");
        return;
    }
    platform::setBusCallTimeout(20000);
    const std::string circuit = (folder() / "mc.cir").string();
    std::vector<double> rates;
    for (auto _ : state) {
        const double seconds = monteCarloBatchSeconds(circuit);
        if (seconds <= 0) {
            state.SkipWithError("the batch did not run");
            break;
        }
        rates.push_back(kMonteCarloCases / seconds);
    }
    bus.Stop();
    state.counters["cases_per_s"] = median(rates);
}

BENCHMARK(BM_AutomaticRunInTurn)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_MonteCarloBatch)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The launcher opens the viewer after a batch; whatever the runs started
// ends with the benchmark.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::EndProgramsOfSession("bench-" + std::to_string(::getpid()));
    return 0;
}
