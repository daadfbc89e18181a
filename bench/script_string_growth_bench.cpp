// A string that doubles on every turn of a loop, run as a user runs it:
// trova_script on a five-line script under `ulimit -v 4000000`, which ends
// with its message once the statement would pass the interpreter's limit of
// 16 MiB (bar: within 10 s). The reference, measured in the same run, is the
// same number of doublings of a std::string (24, from 2 bytes to 32 MiB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kDoublings = 24;
constexpr rlim_t kAddressSpaceBytes = rlim_t{4000000} * 1024; // ulimit -v 4000000
constexpr double kBarSeconds = 10.0;

std::filesystem::path TrovaScript()
{
    // The benchmark programs sit beside the programs, in build/bin.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trova_script";
}

std::filesystem::path DoublingScript()
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("script_string_growth_" + std::to_string(::getpid()) + ".scr");
    std::ofstream(path) << "set s = \"ab\"\nrepeat " << kDoublings << "\nset s = \"$s$s\"\nend\necho never\n";
    return path;
}

// Runs trova_script on the script with the address space limited; its exit
// status, or -1.
int RunLimited(const std::filesystem::path& program, const std::filesystem::path& script)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{kAddressSpaceBytes, kAddressSpaceBytes};
        ::setrlimit(RLIMIT_AS, &limit);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            ::_exit(126);
        ::execl(program.c_str(), program.c_str(), script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void BM_TrovaScriptDoublingEndsWithItsMessage(benchmark::State& state)
{
    const std::filesystem::path program = TrovaScript();
    const std::filesystem::path script = DoublingScript();
    int status = 0;
    for (auto _ : state)
        status = RunLimited(program, script);
    std::filesystem::remove(script);
    // The script ends with its message and status 1 (a statement failed).
    if (status != 1)
        state.SkipWithError(("trova_script ended with status " + std::to_string(status)).c_str());
    state.counters["bar_s"] = kBarSeconds;
}
BENCHMARK(BM_TrovaScriptDoublingEndsWithItsMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StdStringDoublings(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s = "ab";
        for (int i = 0; i < kDoublings; ++i)
            s = s + s;
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringDoublings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
