// Saving and opening a graph document of 10 complex traces of 10^6 points
// each (one shared real x vector), against writing and reading the same
// bytes as one plain file. Every figure is in bytes of trace data (the
// vectors' values), so the rates compare directly; saves and plain
// writes both end with the data flushed to disk.
#include "platform/huge_pages.h"
#include "scratch_folder.h"
#include "viewer/document/graph_doc.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTraces = 10;
constexpr std::int32_t kPoints = 1000000;
// The x vector once, then each trace's complex y values.
constexpr std::int64_t kTraceBytes = std::int64_t{kPoints} * 8 + std::int64_t{kTraces} * kPoints * 16;

graph::ImportedColumn x_column()
{
    graph::ImportedColumn c;
    c.name = "frequency";
    c.unit_kind = 2;
    c.real.resize(kPoints);
    for (std::int32_t i = 0; i < kPoints; ++i)
        c.real[i] = 1.0 + i;
    c.minimum = c.real.front();
    c.maximum = c.real.back();
    return c;
}

graph::ImportedColumn y_column(int n)
{
    graph::ImportedColumn c;
    c.name = "v(out" + std::to_string(n) + ")";
    c.unit_kind = 2;
    c.complex = true;
    c.complex_values.resize(kPoints);
    for (std::int32_t i = 0; i < kPoints; ++i)
        c.complex_values[i] = {std::cos(i * 1e-3 + n), std::sin(i * 1e-3 * n)};
    c.minimum = -1;
    c.maximum = 1;
    return c;
}

// One plot of ten traces that share their x vector.
std::unique_ptr<graphdoc::CTrovaDoc> make_document(graphdoc::ViewerProgram& program)
{
    auto doc = std::make_unique<graphdoc::CTrovaDoc>(program);
    doc->OnNewDocument();
    script::ActiveScriptContext own(doc->Bridge()->Context());
    auto* plot = new graph::CGraphPlot(doc.get());
    doc->AppendPlot(plot);
    graph::ImportedPlot data;
    data.columns = {x_column(), {}};
    for (int n = 0; n < kTraces; ++n) {
        data.columns[1] = y_column(n);
        auto* trace = new graph::CGraphTrace(data, n + 1);
        plot->ShareTraceVectors(trace);
        plot->AppendTrace(trace);
    }
    doc->SetCurrentPlot(plot);
    return doc;
}

struct Fixture {
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    ScratchFolder folder{"grf_bench_"};
    std::unique_ptr<graphdoc::CTrovaDoc> doc = make_document(program);
    std::string path = (folder.path / "bench.grf").string();
};

void BM_GrfSave(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        if (!f.doc->OnSaveDocument(f.path)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kTraceBytes);
}

void BM_GrfOpen(benchmark::State& state)
{
    Fixture f;
    if (!f.doc->OnSaveDocument(f.path)) {
        state.SkipWithError("the save failed");
        return;
    }
    for (auto _ : state) {
        auto doc = std::make_unique<graphdoc::CTrovaDoc>(f.program);
        if (!doc->OnOpenDocument(f.path)) {
            state.SkipWithError("the open failed");
            break;
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kTraceBytes);
}

std::vector<std::uint8_t> plain_bytes()
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kTraceBytes));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

void BM_PlainWrite(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = plain_bytes();
    const ScratchFolder folder("grf_bench_plain_");
    const std::string path = (folder.path / "plain.bin").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                        ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            state.SkipWithError("the write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kTraceBytes);
}

// The plain file, written once for the read references.
struct PlainFile {
    PlainFile()
    {
        const std::vector<std::uint8_t> bytes = plain_bytes();
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        written = out >= 0 && ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (out >= 0)
            ::close(out);
    }
    const ScratchFolder folder{"grf_bench_plain_"};
    const std::string path = (folder.path / "plain.bin").string();
    bool written = false;
};

bool read_whole(const std::string& path, std::uint8_t* into, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (fd >= 0)
        ::close(fd);
    return done == size;
}

// Into one buffer used again and again.
void BM_PlainRead(benchmark::State& state)
{
    const PlainFile file;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kTraceBytes));
    if (!file.written) {
        state.SkipWithError("the file could not be written");
        return;
    }
    for (auto _ : state) {
        if (!read_whole(file.path, bytes.data(), bytes.size())) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * kTraceBytes);
}

// Into memory allocated for each read and freed after it, in the way an
// opened document's vectors are (large blocks on huge pages where the
// system gives them): what the first touch of fresh memory costs the
// machine is in this figure as it is in the open's.
void BM_PlainReadIntoNewMemory(benchmark::State& state)
{
    const PlainFile file;
    if (!file.written) {
        state.SkipWithError("the file could not be written");
        return;
    }
    const auto size = static_cast<std::size_t>(kTraceBytes);
    for (auto _ : state) {
        auto* bytes = static_cast<std::uint8_t*>(platform::AllocateLarge(size));
        const bool read = read_whole(file.path, bytes, size);
        benchmark::DoNotOptimize(bytes);
        state.PauseTiming();
        platform::FreeLarge(bytes, size);
        state.ResumeTiming();
        if (!read) {
            state.SkipWithError("the read failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kTraceBytes);
}

} // namespace

BENCHMARK(BM_GrfSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrfOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadIntoNewMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
