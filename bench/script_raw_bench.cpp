// Loading a binary raw file of 10 vectors of 1,000,000 points: the
// interpreter's load against ngspice's own load of the same file.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "script/script.h"

extern "C" char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kVectors = 10;
constexpr int kPoints = 1000000;

// Removes the benchmark's files when the program ends.
struct Cleanup {
    ~Cleanup()
    {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / "script_raw_bench", ec);
    }
} cleanup;

const fs::path& raw_path()
{
    static fs::path path = [] {
        fs::path dir = fs::temp_directory_path() / "script_raw_bench";
        fs::create_directories(dir);
        fs::path p = dir / "big.raw";
        script::StringSink sink;
        script::ScriptSession session(&sink);
        script::setplot("new");
        script::ScriptPlot* pl = script::plot_cur();
        pl->type_name = "Transient Analysis";
        for (int k = kVectors - 1; k >= 0; --k) {
            script::RealData d(kPoints);
            for (int i = 0; i < kPoints; ++i)
                d[static_cast<std::size_t>(i)] = k == 0 ? i * 1e-9 : std::sin(i * 1e-3 * (k + 1));
            script::ScriptVector* v = script::vec_alloc();
            v->name = k == 0 ? "time" : "v(" + std::to_string(k) + ")";
            v->type = k == 0 ? script::VectorType::Time : script::VectorType::Voltage;
            v->flags = script::VEC_REAL | script::VEC_PERMANENT;
            script::vec_set_real(v, std::move(d));
            script::vec_new(v, nullptr);
        }
        pl->default_scale = script::vec_find_in_plot(pl, "time");
        script::raw_write(p.string(), pl, false, true);
        return p;
    }();
    return path;
}

void BM_LoadBinaryRaw(benchmark::State& state)
{
    const fs::path& p = raw_path();
    script::StringSink sink;
    script::ScriptSession session(&sink);
    for (auto _ : state) {
        if (!script::load_raw_file(p.string()))
            state.SkipWithError("load failed");
        script::plot_destroy(script::plot_cur(), false);
        sink.transcript.clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(p)));
}
BENCHMARK(BM_LoadBinaryRaw)->Unit(benchmark::kMillisecond);

double run_ngspice(const fs::path& circuit)
{
    std::string prog = "/usr/bin/ngspice";
    std::string b = "-b";
    std::string c = circuit.string();
    char* argv[] = {prog.data(), b.data(), c.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    int rc = posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ngspice's load of the same file: a run that loads it, less a run that
// does nothing, so that start-up time is not counted.
void BM_NgspiceLoadSameFile(benchmark::State& state)
{
    if (access("/usr/bin/ngspice", X_OK) != 0) {
        state.SkipWithError("ngspice not installed");
        return;
    }
    const fs::path& p = raw_path();
    fs::path dir = p.parent_path();
    fs::path with = dir / "load.cir", without = dir / "empty.cir";
    std::ofstream(with) << "load bench\n.control\nload " << p.string() << "\nquit\n.endc\n.end\n";
    std::ofstream(without) << "empty bench\n.control\nquit\n.endc\n.end\n";
    for (auto _ : state) {
        double base = run_ngspice(without);
        double full = run_ngspice(with);
        if (base < 0 || full < 0) {
            state.SkipWithError("ngspice did not run");
            break;
        }
        state.SetIterationTime(std::max(full - base, 1e-6));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(p)));
}
BENCHMARK(BM_NgspiceLoadSameFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
