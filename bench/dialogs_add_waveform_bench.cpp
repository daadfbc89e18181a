// Reading a vector of 10^6 points from an import filter into a graph trace
// along the Add Waveform path (GetVectorData in blocks of 100000, each
// block's plot image checked and appended), against a plain copy of the
// same x and y points. Both figures are in points per second.
#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image.h"
#include "script/script.h"
#include "viewer/dialogs/vector_reader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Compares the Add Waveform read path with the least work that yields the same points.
// MemoryFilter computes a curve once and serves slices of it as plot images, so neither disk
// access nor parsing enters the figures. BM_AddWaveformRead attaches it to an import filter driver
// and lets ReadVectorInBlocks build a trace through that driver. BM_PlainCopy takes the same
// arrays straight from a MemoryFilter with memcpy.
constexpr std::int32_t kPoints = 1000000;

// A filter that serves one plot of kPoints points from memory, making
// each block's data object as a file filter does.
class MemoryFilter : public filters::ImportFilter {
public:
    // x climbs in steps of 1e-9 from 0 to 0.000999999. y starts at 0, reaches 0.5 at i = 100000
    // and ends near 0.909, so it rises throughout and stays below 1.
    MemoryFilter() : x_(kPoints), y_(kPoints)
    {
        for (std::int32_t i = 0; i < kPoints; ++i) {
            x_[static_cast<std::size_t>(i)] = i * 1e-9;
            y_[static_cast<std::size_t>(i)] = 1.0 - 1.0 / (1.0 + i * 1e-5);
        }
    }
    std::int32_t Load(const std::string&) override { return 0; }
    std::int32_t Plots(std::string& out) override
    {
        out = "tran1";
        return 0;
    }
    std::int32_t Vectors(const std::string&, std::string& out) override
    {
        out = "v(out)";
        return 0;
    }
    std::string UsableFilters() override { return {}; }
    std::string RecommendedFilters() override { return {}; }
    void SetFilters(const std::string&) override {}
    std::string GetSource() override { return "bench.out"; }
    void SetBasePath(const std::string&) override {}
    std::string UsableModifiers(const std::string&) override { return {}; }
    void SetModifier(std::int32_t, const std::string&) override {}
    std::int32_t GetVectorLength(const std::string&) override { return kPoints; }
    // Serves the points from start up to, but not including, start + count, cut off at kPoints:
    // start 950000 with count 100000 yields 50000 points. The plot and y names are only copied
    // into the image, not checked. start must lie within the curve and count must be positive,
    // since x_[end - 1] is read below.
    std::int32_t GetVectorData(const std::string& plot, const std::string&, const std::string& y, const std::string&,
                               std::int32_t start, std::int32_t count, filters::DataObjectSlot& object) override
    {
        filters::PlotImage image;
        image.source = "bench.out";
        image.plotName = plot;
        image.plotType = "Transient Analysis";
        image.axes[0].name = "time";
        image.axes[1].name = y;
        const auto begin = static_cast<std::size_t>(start);
        const auto end = static_cast<std::size_t>(std::min(kPoints, start + count));
        image.axes[0].values.assign(x_.begin() + static_cast<std::ptrdiff_t>(begin),
                                    x_.begin() + static_cast<std::ptrdiff_t>(end));
        image.axes[1].values.assign(y_.begin() + static_cast<std::ptrdiff_t>(begin),
                                    y_.begin() + static_cast<std::ptrdiff_t>(end));
        // x ascends, so the block's last value is its maximum. For y, 1.0 is an upper bound that
        // holds for every block, not the block's own peak.
        image.axes[0].maximum = x_[end - 1];
        image.axes[1].maximum = 1.0;
        // Each call builds a new object and moves the image into it, so image must not be used
        // after this line. The copying and allocation per block are part of the measured time.
        object = std::make_shared<filters::CPlotImageData>(std::move(image));
        return 0;
    }

    std::vector<double> x_, y_;
};

void BM_AddWaveformRead(benchmark::State& state)
{
    // The trace's vectors keep interpreter records, as in a document.
    script::ScriptContext context;
    // Declared ahead of the loop, so that both context objects outlive the traces made and deleted
    // in it.
    script::ActiveScriptContext active(context);
    auto filter = std::make_shared<MemoryFilter>();
    platform::CImportFilterDriver driver;
    driver.AttachDispatch(filter);
    for (auto _ : state) {
        viewerdlg::VectorRead read = viewerdlg::ReadVectorInBlocks(driver, "tran1", "*", "v(out)", kPoints);
        // A trace of the wrong length also counts as failure, since the rate below assumes that
        // all kPoints points arrived.
        if (!read.trace || read.trace->GetLength(1) != kPoints) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(read.trace->GetValue(1, kPoints - 1, false));
        // Deleting the trace's vectors is cleanup, not reading, so the clock stops for it.
        state.PauseTiming();
        graph::CGraphTrace::DeleteVectors(read.trace);
        state.ResumeTiming();
    }
    // The library multiplies the value by the iteration count and divides by the measured time: 10
    // ms per iteration would show as 10^8 points per second.
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainCopy(benchmark::State& state)
{
    // Built before the loop, so computing the curve isn't timed.
    MemoryFilter source;
    for (auto _ : state) {
        // Allocated and zero-filled in each iteration, so the reference includes that cost besides
        // the two copies of 8,000,000 bytes.
        std::vector<double> x(kPoints), y(kPoints);
        std::memcpy(x.data(), source.x_.data(), kPoints * sizeof(double));
        std::memcpy(y.data(), source.y_.data(), kPoints * sizeof(double));
        // Keeps the compiler from dropping copies whose results nobody reads.
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_AddWaveformRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
