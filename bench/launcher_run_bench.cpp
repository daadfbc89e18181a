// What the launcher adds to a simulation. BM_AutomaticRunInTurn runs
// "Marriks -nographics -runspice" on a small deck and "Tessaly4 -automode"
// on the deck the launcher prepared, in turn, and gives the median of each
// and their ratio. BM_MonteCarloBesideNgspiceLoop asks a launcher, through
// its automation object on a session bus of the benchmark's own, for a batch
// of 1,000 Monte Carlo cases of a small circuit (an RC transient, argument
// 0, or an operating point of a divider, argument 1), and runs in turn
// ngspice's own loop over the same circuit ("ngspice -b" on a deck whose
// ".control" block alters the values from ngspice's random numbers, runs the
// analysis and gives its result, 1,000 times): the cases per second of each
// (medians) and the batch's figure over the loop's.
// KORVALEN_BENCH_ROOT names another install tree to measure.
#include "bench/engine_runs.h"
#include "bench/scratch_folder.h"
#include "bench/suite_programs.h"
#include "common/ipc_billboard.h"
#include "launcher/montecarlo_results.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/tests/private_session_bus.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMonteCarloCases = 1000;

using enginebench::installRoot;

// The decks, in a folder removed at the end; the programs use the common
// mailbox of a session scope of their own (the engine names a private
// mailbox after the netlist it runs, which is not the launcher's).
struct BenchFolder : ScratchFolder {
    BenchFolder() : ScratchFolder("launcher-bench-")
    {
        write("rc.cir", "rc\nV1 in 0 1\nR1 in out 1k\nC1 out 0 1u\n.tran 10u 5m\n.end\n");
        enginebench::setProgramEnvironment();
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

// A Monte Carlo deck and ngspice's own loop over the same circuit.
struct MonteCarloDeck {
    const char* name;
    const char* circuit; // with the tolerances of the launcher's batch
    const char* loop;    // the circuit with ngspice's loop of kMonteCarloCases runs
    const char* result;  // the name that begins each line of a result the loop prints
};

const MonteCarloDeck kMonteCarloDecks[] = {
    {"rc_tran",
     "rc transient\nV1 in 0 PULSE(0 1 0 1u 1u 1 2)\nR1 in out 1k TOL=5%\nC1 out 0 1u TOL=10%\n.tran 10u 5m\n"
     ".meas tran vout FIND v(out) AT=1m\n.end\n",
     "rc transient\nV1 in 0 PULSE(0 1 0 1u 1u 1 2)\nR1 in out 1k\nC1 out 0 1u\n.tran 10u 5m\n.control\n"
     "let i = 0\nwhile i < 1000\n  alter r1 = 1k*(1 + 0.0167*sgauss(0))\n  alter c1 = 1u*(1 + 0.0333*sgauss(0))\n"
     "  tran 10u 5m\n  meas tran vout find v(out) at=1m\n  destroy all\n  let i = i + 1\nend\n.endc\n.end\n",
     "vout"},
    {"op_divider", "divider\nV1 in 0 1\nR1 in out 1k TOL=5%\nR2 out 0 1k TOL=5%\n.op\n.end\n",
     "divider\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n.op\n.control\nlet i = 0\nwhile i < 1000\n"
     "  alter r1 = 1k*(1 + 0.0167*sgauss(0))\n  alter r2 = 1k*(1 + 0.0167*sgauss(0))\n  op\n  print v(out)\n"
     "  destroy all\n  let i = i + 1\nend\n.endc\n.end\n",
     "v(out)"},
};

// How many cases of the batch on the circuit have a result: the blocks of
// its batch listing ("<circuit>/<circuit>.O1" beside the circuit) that
// hold a number.
int casesWithResult(const std::string& circuit)
{
    const fs::path path(circuit);
    const fs::path listing = path.parent_path() / path.stem() / (path.stem().string() + ".O1");
    std::ifstream in(listing, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const launcher::ResultIndex index = launcher::IndexResultText(text.str());
    return static_cast<int>(std::count_if(index.runs.begin(), index.runs.end(), [](const auto& run) {
        return std::any_of(run.begin(), run.end(), [](const std::string& value) { return !value.empty(); });
    }));
}

// One batch: a launcher on the circuit, asked for the batch through its
// automation object; the time from the request to the batch's end (its
// mark in the mailbox gone). Negative after a failure, and when not every
// case gave its result. The launcher and
// what it started (the engine serving the results, the viewer) are ended
// before the next measurement.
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
    std::error_code ignored;
    fs::remove(fs::path(circuit).parent_path() / fs::path(circuit).stem() / (fs::path(circuit).stem().string() + ".O1"),
               ignored);
    const auto start = Clock::now();
    marriks->call("Simulate");
    const bool ran =
        waitFor(batchRuns, std::chrono::seconds(20)) && waitFor([&] { return !batchRuns(); }, std::chrono::minutes(5));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int results = ran ? casesWithResult(circuit) : 0;
    marriks->call("Quit");
    marriks.reset();
    if (!launcher.waitForExit(20000)) {
        launcher.kill();
        launcher.waitForExit(5000);
    }
    benchsupport::EndProgramsOfSession(std::getenv("KORVALEN_SESSION"), fs::canonical(installRoot()));
    if (ran && results != kMonteCarloCases)
        std::fprintf(stderr, "the batch gave %d results of %d cases\n", results, kMonteCarloCases);
    return ran && results == kMonteCarloCases ? seconds : -1;
}

// ngspice's loop: "ngspice -b" on the deck, its whole run. Negative when
// its log does not hold a result for every case.
double ngspiceLoopSeconds(const fs::path& deck, const std::string& result)
{
    platform::StartOptions options;
    options.nullInput = true;
    options.workingFolder = folder().string();
    const auto start = Clock::now();
    platform::Process ngspice =
        platform::Process::start("ngspice", {"-b", "-o", (folder() / "loop.log").string(), deck.string()}, options);
    const bool ended = ngspice.started() && ngspice.waitForExit(300000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int results = 0;
    std::ifstream log(folder() / "loop.log");
    for (std::string line; std::getline(log, line);)
        results += line.rfind(result, 0) == 0 ? 1 : 0;
    return ended && results == kMonteCarloCases ? seconds : -1;
}

// One bus for the program, started by main (the session bus's connection
// is made once per process) and stopped at its end.
platformtest::PrivateSessionBus& programBus()
{
    static platformtest::PrivateSessionBus bus;
    return bus;
}

void BM_MonteCarloBesideNgspiceLoop(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "launcher_run_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    const MonteCarloDeck& deck = kMonteCarloDecks[state.range(0)];
    state.SetLabel(deck.name);
    if (!programBus().Running() || !platform::sessionBusAvailable()) {
        state.SkipWithError("no session bus of its own (dbus-daemon)");
        return;
    }
    platform::setBusCallTimeout(20000);
    const std::string circuit = (folder() / (std::string(deck.name) + ".cir")).string();
    const fs::path loop = folder() / (std::string(deck.name) + "_loop.cir");
    std::ofstream(circuit) << deck.circuit;
    std::ofstream(loop) << deck.loop;
    std::vector<double> batchRates;
    std::vector<double> loopRates;
    for (auto _ : state) {
        const double batch = monteCarloBatchSeconds(circuit);
        const double ngspice = ngspiceLoopSeconds(loop, deck.result);
        if (batch <= 0 || ngspice <= 0) {
            state.SkipWithError(batch <= 0 ? "the batch did not run" : "ngspice's loop did not run");
            break;
        }
        batchRates.push_back(kMonteCarloCases / batch);
        loopRates.push_back(kMonteCarloCases / ngspice);
    }
    const double batchRate = median(batchRates);
    const double loopRate = median(loopRates);
    state.counters["batch_cases_per_s"] = batchRate;
    state.counters["ngspice_loop_cases_per_s"] = loopRate;
    state.counters["ratio"] = loopRate > 0 ? batchRate / loopRate : 0.0;
}

BENCHMARK(BM_AutomaticRunInTurn)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_MonteCarloBesideNgspiceLoop)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);

} // namespace

// The launcher opens the viewer after a batch; whatever the runs started
// ends with the benchmark.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    folder(); // the session tag is set before anything is started
    programBus().Start();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::EndProgramsOfSession("bench-" + std::to_string(::getpid()));
    programBus().Stop();
    return 0;
}
