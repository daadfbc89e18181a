// Loading a binary raw file of 10 vectors of 1,000,000 points: the
// interpreter's load against ngspice's own load of the same file.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
long status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// The peak memory a load adds, in kB, measured in a child process of its
// own (a fresh session, the process's peak reset before the load); -1 when
// it cannot be measured.
long load_peak_kb(const fs::path& p)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        long added = -1;
        {
            script::StringSink sink;
            script::ScriptSession session(&sink);
            std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts from here
            const long before = status_kb("VmRSS");
            if (script::load_raw_file(p.string()) && before >= 0)
                added = status_kb("VmHWM") - before;
        }
        [[maybe_unused]] const ssize_t written = ::write(channel[1], &added, sizeof added);
        ::_exit(0);
    }
    ::close(channel[1]);
    long added = -1;
    if (child < 0 || ::read(channel[0], &added, sizeof added) != static_cast<ssize_t>(sizeof added))
        added = -1;
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return added;
}

// The peak memory of loading the file beside its size: the interpreter's
// load against the bar of 1.2 times the data (ngspice's own load, measured
// the same way by BM_NgspiceLoadPeakMemory, takes about 1.1).
void BM_LoadBinaryRawPeakMemory(benchmark::State& state)
{
    const fs::path& p = raw_path();
    const double data_kb = static_cast<double>(fs::file_size(p)) / 1024.0;
    double ratio = 0;
    for (auto _ : state) {
        const long added = load_peak_kb(p);
        if (added < 0) {
            state.SkipWithError("the peak could not be measured");
            return;
        }
        ratio = static_cast<double>(added) / data_kb;
    }
    state.counters["peak_over_data"] = ratio;
    state.counters["bar_peak_over_data"] = 1.2;
    state.SetLabel(ratio <= 1.2 ? "under the bar" : "over the bar");
}
BENCHMARK(BM_LoadBinaryRawPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The VmHWM of a running process in kB; -1 once it has ended.
long process_peak_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Runs ngspice on the circuit; its time in seconds (-1 when it did not
// run). With peak_kb, its peak memory as its own status last showed it: the
// status is read while it runs, since the resource usage that waiting
// reports also counts the memory of this process, which the child shared
// until it started ngspice.
double run_ngspice(const fs::path& circuit, long* peak_kb = nullptr)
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
    if (peak_kb) {
        *peak_kb = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            *peak_kb = std::max(*peak_kb, process_peak_kb(pid));
            ::usleep(500);
        }
    } else {
        waitpid(pid, &status, 0);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ngspice's peak memory for a load of the same file: the peak of a run that
// loads it less that of a run that does nothing, beside the file's size.
void BM_NgspiceLoadPeakMemory(benchmark::State& state)
{
    if (access("/usr/bin/ngspice", X_OK) != 0) {
        state.SkipWithError("ngspice not installed");
        return;
    }
    const fs::path& p = raw_path();
    const fs::path dir = p.parent_path();
    const fs::path with = dir / "load.cir", without = dir / "empty.cir";
    std::ofstream(with) << "load bench\n.control\nload " << p.string() << "\nquit\n.endc\n.end\n";
    std::ofstream(without) << "empty bench\n.control\nquit\n.endc\n.end\n";
    double ratio = 0;
    for (auto _ : state) {
        long base = 0, full = 0;
        if (run_ngspice(without, &base) < 0 || run_ngspice(with, &full) < 0) {
            state.SkipWithError("ngspice did not run");
            return;
        }
        ratio = static_cast<double>(full - base) * 1024.0 / static_cast<double>(fs::file_size(p));
    }
    state.counters["peak_over_data"] = ratio;
}
BENCHMARK(BM_NgspiceLoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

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
