// The preprocessing chain on a large project: a netlist of 20,000 devices
// (resistors, capacitors, diodes and subcircuit calls) against six model
// libraries of about 1 MB each, found through the library index. One
// iteration runs the include pass (".cir" to ".tmp"), the parameter reader
// and the parameter pass (".tmp" to ".ckt").
//
//   prep_include_bench                  Google Benchmark run in a scratch folder
//   prep_include_bench --generate DIR   writes the project to DIR/proj, DIR/root
//   prep_include_bench --prepare DIR    runs the chain once on DIR and prints
//                                       the seconds it took
// tools/bench_prep.sh times --prepare against "ngspice -b" on the same files.
#include "launcher/error_file.h"
#include "launcher/include_pass.h"
#include "launcher/param_pass.h"
#include "launcher/param_reader.h"
#include "launcher/prep_run.h"
#include "platform/message_service.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kLibraries = 6;
constexpr int kEntriesPerLibrary = 1610; // about 1 MB per library
constexpr int kDevices = 20000;
constexpr int kDistinctNames = 300; // models and subcircuits the netlist uses

void writeText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Entry k of library l: a diode model for even k, a subcircuit that uses the
// model before it for odd k; each padded with comment lines and separated by
// the "*****" line of the library format.
std::string library(int l)
{
    std::string t = "* bench library " + std::to_string(l) + "\n*****\n";
    std::string pad;
    for (int i = 0; i < 8; ++i)
        pad += "* characterised at 27 C, data sheet revision " + std::to_string(i) + ", typical values only\n";
    for (int k = 0; k < kEntriesPerLibrary; ++k) {
        std::string id = std::to_string(l) + "_" + std::to_string(k);
        if (k % 2 == 0) {
            t += ".MODEL DL" + id + " D (IS=1.0E-14 RS=0.5 N=1.8\n+ CJO=2P VJ=0.7 M=0.33 TT=5N BV=100 IBV=1U)\n";
        } else {
            t += ".SUBCKT SL" + id + " 1 2\nR1 1 3 1K\nD1 3 2 DL" + std::to_string(l) + "_" + std::to_string(k - 1) +
                 "\nC1 2 0 1P\n.ENDS\n";
        }
        t += pad + "*****\n";
    }
    return t;
}

std::string netlist()
{
    std::string t = "BENCH NETLIST OF 20000 DEVICES\n";
    for (int l = 0; l < kLibraries; ++l)
        t += "*INCLUDE LIB" + std::to_string(l) + ".LIB\n";
    t += "V1 N0 0 1\n";
    for (int i = 0; i < kDevices; ++i) {
        std::string a = "N" + std::to_string(i), b = "N" + std::to_string(i + 1);
        int pick = (i / 4) % kDistinctNames;
        int l = pick % kLibraries;
        int k = (pick / kLibraries) * 2;
        std::string id = std::to_string(l) + "_";
        switch (i % 4) {
        case 0: t += "R" + std::to_string(i) + " " + a + " " + b + " 1K\n"; break;
        case 1: t += "D" + std::to_string(i) + " " + a + " " + b + " DL" + id + std::to_string(k) + "\n"; break;
        case 2: t += "X" + std::to_string(i) + " " + a + " " + b + " SL" + id + std::to_string(k + 1) + "\n"; break;
        default: t += "C" + std::to_string(i) + " " + a + " " + b + " 10P\n"; break;
        }
    }
    return t + ".END\n";
}

void generate(const fs::path& dir)
{
    writeText(dir / "proj" / "bench.cir", netlist());
    std::string index = "..\\PR\r\n..\\DV\r\n";
    for (int l = 0; l < kLibraries; ++l) {
        std::string name = "LIB" + std::to_string(l) + ".LIB";
        writeText(dir / "root" / "pr" / ("lib" + std::to_string(l) + ".lib"), library(l));
        index += "D0 PART" + std::to_string(l) + " \\" + name + " \\SYMBOL.LIB\\DIODE\r\n";
    }
    writeText(dir / "root" / "index.@@@", index);
}

// The chain as the run controller runs it; false after a failure.
bool prepare(launcher::PrepRun& run, const fs::path& dir)
{
    run.folders = {(dir / "proj").string(), (dir / "root").string(), (dir / "root").string(), {}};
    if (launcher::RunIncludePass(run, "bench.cir", "bench.tmp") != 0)
        return false;
    launcher::ParamReadResult params;
    if (launcher::ReadParams(run, "bench.tmp", launcher::PrepFolder::Project, params) != 0 ||
        launcher::PassErrorCode(run) != 0)
        return false;
    return launcher::RunParamPass(run, "bench.tmp", "bench.ckt", params) == 0;
}

void BM_PrepareLargeProject(benchmark::State& state)
{
    fs::path dir = fs::temp_directory_path() / ("korvalen_prep_bench_" + std::to_string(::getpid()));
    generate(dir);
    launcher::PrepRun run;
    for (auto _ : state) {
        if (!prepare(run, dir)) {
            state.SkipWithError(run.errors.text.c_str());
            break;
        }
    }
    state.counters["devices"] = kDevices;
    state.counters["library_MB"] =
        static_cast<double>(fs::file_size(dir / "root" / "pr" / "lib0.lib")) * kLibraries / 1e6;
    fs::remove_all(dir);
}
BENCHMARK(BM_PrepareLargeProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
        generate(argv[2]);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0) {
        launcher::PrepRun run;
        auto start = std::chrono::steady_clock::now();
        bool ok = prepare(run, argv[2]);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok) {
            std::fprintf(stderr, "preprocessing failed: %s\n", run.errors.text.c_str());
            return 1;
        }
        std::printf("%.4f\n", took.count());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
