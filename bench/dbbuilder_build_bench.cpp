// The part database build over 200 model libraries of 50,000 entries in all,
// their part lines in sorted, reversed and shuffled order, beside the floor
// of the same work: reading the same files and sorting their part lines as
// plain strings.
#include "dbbuilder/part_database.h"
#include "platform/byte_stream.h"
#include "platform/paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kLibraries = 200;
constexpr int kEntries = 50000;

enum class Order { Sorted, Reversed, Shuffled };

std::string BuildTreeFolder()
{
    const char* env = std::getenv("TMPDIR");
    std::string pattern = std::string(env && *env ? env : "/tmp") + "/dbbuilder-benchXXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The part line of entry i: types, sub-types and numbers as vendors name them.
std::string PartLine(int i)
{
    static const char* const kTypes[] = {"BJTs NPN",    "BJTs PNP",   "Diodes",    "Resistor",
                                         "ResistorsRM", "Capacitors", "MOSFETs N", "Op-Amps"};
    const char* type = kTypes[i % 8];
    const std::string number = "P" + std::to_string(100000 + i);
    return number + ";M" + std::to_string(i) + ";" + type + ";" + std::to_string(1000 + (i / 8) % 97) + ";part " +
           std::to_string(i % 1000) + "k";
}

// A tree whose libraries hold the entries in the given order.
std::string MakeTree(Order order)
{
    const std::string root = BuildTreeFolder();
    std::filesystem::create_directories(root + "/dv");
    std::filesystem::create_directories(root + "/pr");
    std::ofstream(root + "/lib.@@@") << "..\\PR\r\n";
    std::vector<std::string> lines;
    for (int i = 0; i < kEntries; ++i)
        lines.push_back(PartLine(i));
    if (order != Order::Shuffled) {
        std::sort(lines.begin(), lines.end(),
                  [](const std::string& a, const std::string& b) { return dbbuilder::ComparePartRecords(a, b) < 0; });
        if (order == Order::Reversed)
            std::reverse(lines.begin(), lines.end());
    } else {
        std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    }
    // Library l holds the l-th run of the lines, so the libraries read in
    // name order give the lines in the chosen order.
    constexpr int kPerLibrary = kEntries / kLibraries;
    for (int l = 0; l < kLibraries; ++l) {
        std::ofstream out(root + "/pr/lib" + std::to_string(1000 + l) + ".lib", std::ios::binary);
        out << "* bench library\r\n*****\r\n";
        for (int e = l * kPerLibrary; e < (l + 1) * kPerLibrary; ++e)
            out << "*SRC=" << lines[static_cast<std::size_t>(e)] << "\r\n.MODEL M" << e << " D\r\n*****\r\n";
    }
    return root;
}

void BM_BuildDatabase(benchmark::State& state)
{
    const std::string root = MakeTree(static_cast<Order>(state.range(0)));
    const dbbuilder::BuildFolders folders{platform::toStoredPath(root), platform::toStoredPath(root + "/dv"), {}};
    for (auto _ : state) {
        dbbuilder::BuildReport report({});
        dbbuilder::BuildProgress progress;
        if (dbbuilder::CreatePartDatabase(folders, report, progress, false) != 0)
            state.SkipWithError("the build failed");
    }
    state.SetLabel(state.range(0) == 0 ? "sorted" : state.range(0) == 1 ? "reversed" : "shuffled");
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_BuildDatabase)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: the same files read whole and their part lines sorted as plain
// strings.
void BM_ReadAndSortFloor(benchmark::State& state)
{
    const std::string root = MakeTree(Order::Shuffled);
    for (auto _ : state) {
        std::vector<std::string> lines;
        for (const auto& file : std::filesystem::directory_iterator(root + "/pr")) {
            const std::vector<std::uint8_t> bytes = platform::readWholeFile(file.path().string());
            const std::string text(bytes.begin(), bytes.end());
            for (std::size_t at = text.find("*SRC="); at != std::string::npos; at = text.find("*SRC=", at + 1))
                lines.push_back(text.substr(at + 5, text.find('\r', at) - at - 5));
        }
        std::sort(lines.begin(), lines.end());
        benchmark::DoNotOptimize(lines.data());
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ReadAndSortFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
