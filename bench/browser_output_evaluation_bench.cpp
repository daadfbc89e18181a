// Reading a run's measurement values back from its listing: a test
// configuration of 10,000 measurements (1,000 tests of 10 vectors) judged
// from listings of 50 MB (the anchor) and 500 MB that hold the same
// measurement lines among simulator table rows. The two sizes take turns in
// one run; beside them, a plain block read of each file (the floor any
// reader of the file stands on). The figures: the time of each size, their
// ratio (10 for time linear in size), and the growth of the process's peak
// resident memory while a listing is evaluated, which must not follow the
// file's size.
#include "browser/netlist/output_evaluation.h"

#include "scaling_turns.h"
#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kBenchTests = 1000;
constexpr int kBenchVectorsPerTest = 10;
constexpr std::uint64_t kMegabyte = 1u << 20;

class BenchOutputNames : public browser::OutputNames {
public:
    bool AnalysisInSetup(const std::string& keyword) const override { return keyword == "TRAN"; }
    std::optional<std::string> VectorName(int index) const override { return "v(n" + std::to_string(index) + ")"; }
    std::string MeasureCall(const std::string& function, const std::string& vector) const override
    {
        return function + "(" + vector + ")";
    }
};

void BuildBenchSimulation(browser::Simulation& simulation)
{
    browser::SimRun* run = simulation.GetRun(static_cast<int>(browser::AnalysisKind::TRAN));
    for (int t = 0; t < kBenchTests; ++t) {
        auto test = std::make_unique<browser::CTest>();
        test->name = "Max";
        test->kind = 6;
        for (int v = 0; v < kBenchVectorsPerTest; ++v) {
            auto measure = std::make_unique<browser::CMeasure>();
            measure->vectorIndex = v;
            measure->test = test.get();
            test->measurements.push_back(std::move(measure));
        }
        run->tests.push_back(std::move(test));
    }
}

// About a megabyte of table rows as the simulator prints them.
std::string FillerBlock()
{
    std::string block;
    char line[128];
    for (int row = 0; block.size() < kMegabyte; ++row) {
        const int n =
            std::snprintf(line, sizeof line, "%.15e %.15e %.15e\r\n", row * 1e-9, row * 1e-3 - 0.5, -row * 2e-4);
        block.append(line, static_cast<std::size_t>(n));
    }
    return block;
}

// Writes a listing of about `megabytes` MB without holding it: table rows
// before the measurement section, between its tests and after it.
void WriteBenchListing(const std::string& path, std::uint64_t megabytes)
{
    const std::string filler = FillerBlock();
    std::ofstream out(path, std::ios::binary);
    const std::uint64_t blocks = megabytes;
    const std::uint64_t before = blocks / 3;
    std::uint64_t written = 0;
    for (; written < before; ++written)
        out << filler;
    out << "TRAN Analysis Measurements\r\n\r\n";
    // The rest of the blocks spread between the tests, in pieces of rows.
    const std::uint64_t between = (blocks - before) * filler.size() / kBenchTests;
    std::size_t at = 0;
    for (int t = 1; t <= kBenchTests; ++t) {
        out << "Test " << t << " Max\r\n";
        for (int v = 0; v < kBenchVectorsPerTest; ++v)
            out << "Max(v(n" << v << ")) = " << (t * 1e-3 + v) << "\r\n";
        for (std::uint64_t left = between; left > 0;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, filler.size() - at));
            out.write(filler.data() + at, static_cast<std::streamsize>(piece));
            left -= piece;
            at = (at + piece) % filler.size();
        }
        // Rows end whole before the next test line.
        const std::size_t lineEnd = filler.find('\n', at);
        if (at != 0 && lineEnd != std::string::npos) {
            out.write(filler.data() + at, static_cast<std::streamsize>(lineEnd + 1 - at));
            at = (lineEnd + 1) % filler.size();
        }
    }
}

// A figure of the process's status in kilobytes: "VmHWM" the peak resident
// memory since the last reset, "VmRSS" the resident memory now.
long StatusKilobytes(const std::string& wanted)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == wanted + ":") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct EvaluationFigures {
    double seconds = 0;
    double peakGrowthMegabytes = 0;
    int measured = 0;
};

EvaluationFigures EvaluateBenchListing(const std::string& drawingPath)
{
    browser::Simulation simulation;
    BuildBenchSimulation(simulation);
    const BenchOutputNames names;
    EvaluationFigures figures;
    const long before = StatusKilobytes("VmRSS");
    ResetPeakResident();
    figures.seconds = benchscaling::Seconds([&] {
        browser::ReadOutputFile(drawingPath, simulation, names, browser::OutputRunState{},
                                [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
    });
    figures.peakGrowthMegabytes = static_cast<double>(StatusKilobytes("VmHWM") - before) / 1024.0;
    for (const auto& test : simulation.runs.front()->tests)
        for (const auto& measure : test->measurements)
            figures.measured += measure->status == browser::MeasureStatus::Measured ? 1 : 0;
    return figures;
}

double PlainReadSeconds(const std::string& path)
{
    return benchscaling::Seconds([&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<char> block(kMegabyte);
        std::uint64_t sum = 0;
        for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
            sum += static_cast<unsigned char>(block[static_cast<std::size_t>(got) - 1]);
        benchmark::DoNotOptimize(sum);
        ::close(fd);
    });
}

void BM_EvaluateListing(benchmark::State& state)
{
    const ScratchFolder folder("output_evaluation_bench_");
    const auto listing = [&](const char* name) { return (folder.path / (std::string(name) + ".out")).string(); };
    const auto drawing = [&](const char* name) { return (folder.path / (std::string(name) + ".dv5")).string(); };
    WriteBenchListing(listing("section"), 1);
    WriteBenchListing(listing("anchor50"), 50);
    WriteBenchListing(listing("listing500"), 500);
    // Read each once so that all come from the page cache.
    for (const char* name : {"section", "anchor50", "listing500"})
        PlainReadSeconds(listing(name));

    std::vector<double> ratios, sections, smalls, larges, readSmalls, readLarges, peakSmalls, peakLarges;
    int measuredSmall = 0, measuredLarge = 0;
    for (auto _ : state) {
        const EvaluationFigures section = EvaluateBenchListing(drawing("section"));
        const EvaluationFigures a = EvaluateBenchListing(drawing("anchor50"));
        const EvaluationFigures b = EvaluateBenchListing(drawing("listing500"));
        const EvaluationFigures c = EvaluateBenchListing(drawing("anchor50"));
        readSmalls.push_back(PlainReadSeconds(listing("anchor50")) * 1e3);
        readLarges.push_back(PlainReadSeconds(listing("listing500")) * 1e3);
        const double smallSeconds = (a.seconds + c.seconds) / 2;
        ratios.push_back(b.seconds / smallSeconds);
        sections.push_back(section.seconds * 1e3);
        smalls.push_back(smallSeconds * 1e3);
        larges.push_back(b.seconds * 1e3);
        peakSmalls.push_back(std::max(a.peakGrowthMegabytes, c.peakGrowthMegabytes));
        peakLarges.push_back(b.peakGrowthMegabytes);
        measuredSmall = a.measured;
        measuredLarge = b.measured;
        state.SetIterationTime(b.seconds);
    }
    if (measuredSmall != kBenchTests * kBenchVectorsPerTest || measuredLarge != measuredSmall)
        state.SkipWithError("not every measurement was read");
    const auto megabytes = [&](const char* name) {
        return static_cast<double>(std::filesystem::file_size(listing(name))) / kMegabyte;
    };
    const double sectionMs = benchscaling::Median(sections);
    const double smallMs = benchscaling::Median(smalls);
    const double largeMs = benchscaling::Median(larges);
    state.counters["ms_section"] = sectionMs;
    state.counters["ms_50MB"] = smallMs;
    state.counters["ms_500MB"] = largeMs;
    state.counters["ratio"] = benchscaling::Median(ratios);
    // The time the table rows add, per 100 MB: the same at both sizes when
    // the time is linear in the size.
    state.counters["ms_per_100MB_at_50MB"] =
        (smallMs - sectionMs) / (megabytes("anchor50") - megabytes("section")) * 100;
    state.counters["ms_per_100MB_at_500MB"] =
        (largeMs - sectionMs) / (megabytes("listing500") - megabytes("section")) * 100;
    state.counters["read_ms_50MB"] = benchscaling::Median(readSmalls);
    state.counters["read_ms_500MB"] = benchscaling::Median(readLarges);
    state.counters["peak_MB_50MB"] = benchscaling::Median(peakSmalls);
    state.counters["peak_MB_500MB"] = benchscaling::Median(peakLarges);
    state.counters["measured"] = measuredLarge;
}
BENCHMARK(BM_EvaluateListing)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
