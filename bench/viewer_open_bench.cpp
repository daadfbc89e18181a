// Opening big results: "Trova5 ramp.out --plot v(out) --picture ramp.png" on
// the engine's run of a ramp (".options interp", a fixed step) of 10^5, 10^7
// and 10^8 points, the sizes taking turns in the same run; the 10^5 run is
// the anchor. For each size: the median wall time from the start of the
// program to its end, its peak resident memory, and the memory over the
// data's (the trace's x and y, 16 bytes a point); beside it the time this
// program takes to touch that much fresh memory of the kind the viewer holds
// points in, taken right after each run (the system's part of reading the
// points, which on a virtual machine varies with what the host does). The
// engine's runs are kept
// in a folder of their own (KORVALEN_BENCH_DATA, else viewer-open-bench in
// the temporary folder) for later runs: the 10^8-point run takes minutes and
// 9 GB of disk. KORVALEN_BENCH_MAX_POINTS lowers the largest size (for a
// machine without the memory); KORVALEN_BENCH_ROOT names another install
// tree to measure, and KORVALEN_BENCH_REFERENCE_ROOT one to measure in turn
// with it on the same files (an earlier build), its medians printed beside.
// The bar: the 10^8-point picture in under 1 s.
#include "platform/huge_pages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path InstallRoot()
{
    const char* chosen = std::getenv("KORVALEN_BENCH_ROOT");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(KORVALEN_ROOT_DIR);
}

// The install tree measured beside the one under test; empty: none.
fs::path ReferenceRoot()
{
    const char* chosen = std::getenv("KORVALEN_BENCH_REFERENCE_ROOT");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path();
}

fs::path DataFolder()
{
    const char* chosen = std::getenv("KORVALEN_BENCH_DATA");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::temp_directory_path() / "viewer-open-bench";
}

struct Finished {
    bool ok = false;
    double seconds = 0;
    long peak_kb = 0;
};

// Runs a program to its end in folder, as a user starts it; its own peak
// resident memory comes from its exit.
Finished Run(const std::vector<std::string>& args, const fs::path& folder)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Finished f;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return f;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peak_kb = usage.ru_maxrss;
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return f;
}

std::string Label(long points)
{
    int exponent = 0;
    for (long p = points; p >= 10; p /= 10)
        ++exponent;
    return "1e" + std::to_string(exponent);
}

// The engine's listing and raw file of the ramp of `points` points, made
// once; the listing's path, empty when the engine failed.
std::string RampListing(long points)
{
    const fs::path folder = DataFolder() / Label(points);
    const fs::path listing = folder / "ramp.out";
    const fs::path done = folder / "made";
    if (fs::exists(done) && fs::exists(listing))
        return listing.string();
    fs::create_directories(folder);
    char step[32];
    std::snprintf(step, sizeof step, "%.6g", 0.1 / static_cast<double>(points));
    std::ofstream(folder / "ramp.cir") << "ramp\nV1 out 0 PWL(0 0 100m 1)\nR1 out 0 1k\n.options interp\n.tran " << step
                                       << " 100m 0 " << step << "\n.end\n";
    std::fprintf(stderr, "making the engine's run of %ld points in %s\n", points, folder.c_str());
    const Finished engine =
        Run({(InstallRoot() / "sm/Tessaly4").string(), "-automode", "-nographics", "ramp.cir"}, folder);
    if (!engine.ok || !fs::exists(listing))
        return {};
    std::ofstream(done) << points << "\n";
    return listing.string();
}

// The seconds it takes to touch every page of `bytes` fresh bytes, in a
// process of its own: a process started later from this one would count
// this one's peak memory as its own.
double FreshMemorySeconds(std::size_t bytes)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const auto start = std::chrono::steady_clock::now();
        auto* memory = static_cast<volatile char*>(platform::AllocateLarge(bytes));
        for (std::size_t at = 0; at < bytes; at += 4096)
            memory[at] = 1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool written = ::write(pipe_ends[1], &seconds, sizeof seconds) == sizeof seconds;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    double seconds = -1;
    if (pid < 0 || ::read(pipe_ends[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    ::close(pipe_ends[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return seconds;
}

// The picture of the largest size is wanted in under this.
constexpr long kBarPoints = 100000000;
constexpr double kBarSeconds = 1.0;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_OpenAndDrawInTurn(benchmark::State& state)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    long largest = 100000000;
    if (const char* chosen = std::getenv("KORVALEN_BENCH_MAX_POINTS"))
        largest = std::max(100000L, std::atol(chosen));
    std::vector<long> sizes;
    for (long points : {100000L, 10000000L, 100000000L})
        if (points <= largest)
            sizes.push_back(points);
    std::map<long, std::string> listings;
    for (long points : sizes) {
        listings[points] = RampListing(points);
        if (listings[points].empty()) {
            state.SkipWithError("the engine's run failed");
            return;
        }
    }
    const std::string trova = (InstallRoot() / "pv/Trova5").string();
    const fs::path reference_root = ReferenceRoot();
    const std::string reference_trova =
        reference_root.empty() ? std::string() : (reference_root / "pv/Trova5").string();
    std::map<long, std::vector<double>> seconds, reference_seconds, fresh;
    std::map<long, long> peak_kb;
    const auto picture = [&](const std::string& program, const fs::path& listing) {
        return Run(
            {program, listing.string(), "--plot", "v(out)", "--picture", (listing.parent_path() / "ramp.png").string()},
            listing.parent_path());
    };
    for (auto _ : state) {
        for (long points : sizes) {
            const fs::path listing(listings[points]);
            const Finished f = picture(trova, listing);
            const Finished reference = reference_trova.empty() ? Finished{true} : picture(reference_trova, listing);
            if (!f.ok || !reference.ok) {
                state.SkipWithError(f.ok ? "the reference Trova5 failed" : "Trova5 failed");
                return;
            }
            seconds[points].push_back(f.seconds);
            reference_seconds[points].push_back(reference.seconds);
            peak_kb[points] = std::max(peak_kb[points], f.peak_kb);
            fresh[points].push_back(FreshMemorySeconds(16 * static_cast<std::size_t>(points)));
        }
    }
    std::printf("\n%-6s %10s %10s %10s %10s %12s %14s %12s\n", "points", "seconds", "x anchor", "peak MB", "data MB",
                "peak / data", "fresh memory s", "reference s");
    for (long points : sizes) {
        const double s = Median(seconds[points]);
        const double data_mb = 16.0 * static_cast<double>(points) / 1e6;
        const double peak_mb = static_cast<double>(peak_kb[points]) * 1024 / 1e6;
        const std::string label = Label(points);
        state.counters[label + "_s"] = s;
        state.counters[label + "_peak_MB"] = peak_mb;
        state.counters[label + "_peak_over_data"] = peak_mb / data_mb;
        state.counters[label + "_fresh_memory_s"] = Median(fresh[points]);
        if (!reference_trova.empty())
            state.counters[label + "_reference_s"] = Median(reference_seconds[points]);
        std::printf("%-6s %10.3f %10.1f %10.0f %10.0f %12.2f %14.3f %12s\n", label.c_str(), s,
                    s / Median(seconds[sizes[0]]), peak_mb, data_mb, peak_mb / data_mb, Median(fresh[points]),
                    reference_trova.empty() ? "-" : std::to_string(Median(reference_seconds[points])).c_str());
    }
    if (seconds.count(kBarPoints) != 0) {
        const double s = Median(seconds[kBarPoints]);
        state.counters["bar_1e8_s"] = kBarSeconds;
        state.SetLabel(s < kBarSeconds ? "1e8 under the bar" : "1e8 over the bar");
        std::printf("1e8: %.3f s beside the bar of %.1f s: %s\n", s, kBarSeconds, s < kBarSeconds ? "under" : "over");
    }
    // Growth against the data: the time of the largest over that of the
    // size below it, beside the ratio of their points (10).
    if (sizes.size() >= 3)
        state.counters["growth_1e8_over_1e7"] = Median(seconds[sizes[2]]) / Median(seconds[sizes[1]]);
    std::fflush(stdout);
}

} // namespace

BENCHMARK(BM_OpenAndDrawInTurn)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
