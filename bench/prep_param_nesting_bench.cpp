// Parameterised subcircuits three levels deep, as vendor models nest them:
// a netlist of N calls of OUTER, each with a value of its own, where OUTER
// passes values worked out from its parameter to two calls of MIDDLE, and
// MIDDLE (with a .param of its own) to two calls of INNER, so that the
// parameter pass makes about 3 N copies. One iteration runs the parameter
// reader and the parameter pass (".cir" to ".ckt", as a simulation without
// the include pass runs them). Beside it, in the same run, "ngspice -b"
// reads, expands and solves the same netlist (an operating point).
//
//   prep_param_nesting_bench            Google Benchmark
#include "bench/scratch_folder.h"
#include "launcher/error_file.h"
#include "launcher/param_pass.h"
#include "launcher/param_reader.h"
#include "launcher/prep_run.h"
#include "platform/message_service.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

std::string netlist(int calls)
{
    std::string t = "parameterised subcircuits three levels deep\n.param rbase=1k\nV1 in 0 1\n"
                    ".subckt INNER a b A=1k B=2\nR1 a b {A*B}\n.ends\n"
                    ".subckt MIDDLE a b rm=2k\n.param rtwice={rm*2}\nX_U1 a b INNER A={rtwice} B=3\n"
                    "X_U2 a b INNER\n.ends\n"
                    ".subckt OUTER a b gain=2\nX_M1 a b MIDDLE rm={gain*rbase}\nX_M2 a b MIDDLE\n.ends\n";
    for (int i = 0; i < calls; ++i) {
        const std::string n = std::to_string(i);
        t += "R" + n + " in n" + n + " 1k\nX" + n + " n" + n + " 0 OUTER gain=" + std::to_string(i + 1) + "\n";
    }
    return t + ".op\n.end\n";
}

void BM_PrepareNestedCalls(benchmark::State& state)
{
    const int calls = static_cast<int>(state.range(0));
    ScratchFolder folder("korvalen_param_nesting_");
    folder.write("deck.cir", netlist(calls));
    platform::ScopedRecordingMessages boxes;
    launcher::PrepRun run;
    run.folders = {folder.path.string(), folder.path.string(), folder.path.string(), {}};
    for (auto _ : state) {
        launcher::ParamReadResult params;
        if (launcher::ReadParams(run, "deck.cir", launcher::PrepFolder::Project, params) != 0 ||
            launcher::PassErrorCode(run) != 0 || launcher::RunParamPass(run, "deck.cir", "deck.ckt", params) != 0) {
            state.SkipWithError("the preparation failed");
            break;
        }
    }
    state.counters["calls"] = calls;
}
BENCHMARK(BM_PrepareNestedCalls)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The reference: ngspice on the user's netlist.
void BM_NgspiceRunsNestedCalls(benchmark::State& state)
{
    const int calls = static_cast<int>(state.range(0));
    ScratchFolder folder("korvalen_param_nesting_ngspice_");
    folder.write("deck.cir", netlist(calls));
    const std::string command = "cd '" + folder.path.string() + "' && ngspice -b deck.cir > deck.log 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ngspice failed (see deck.log)");
            break;
        }
    }
    state.counters["calls"] = calls;
}
BENCHMARK(BM_NgspiceRunsNestedCalls)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
