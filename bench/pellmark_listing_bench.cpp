// Reading output listings: one vector of 1,000,000 rows read whole and in
// the viewer's blocks of 100,000 points, beside a plain block read of the
// same file; and every vector of a wide listing (100 vectors over tables of
// 8 columns) read in blocks, as the viewer reads all test points. Rates are
// bytes of listing text per second.
#include "filters/pellmark/pellmark_reader.h"

#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using filters::CPellmarkReader;

// Writes 16 significant digits, so 1e-9 becomes 1.000000000000000e-09. The longest finite double
// takes 23 characters in this form, so the buffer suffices. to_chars adds no terminating zero,
// hence the append up to r.ptr.
void appendNumber(std::string& out, double value)
{
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 15);
    out.append(text, r.ptr);
}

// A listing in the engine's layout: `vectors` voltages over `rows` time
// points, at most 8 per table.
std::string listingText(int vectors, int rows)
{
    std::string text = "benchmark circuit\r\n";
    std::string names;
    for (int v = 1; v <= vectors; ++v)
        names += " V(" + std::to_string(v) + ")";
    text += "*.PRINT TRAN" + names + "\r\n.END\r\n";
    // 100 vectors make 13 tables, starting at 1, 9 and so on up to 97; the last holds only V(97)
    // to V(100). Each table repeats the time column over all the rows.
    for (int first = 1; first <= vectors; first += 8) {
        const int last = std::min(vectors, first + 7);
        text += "\r\n**** TRANSIENT ANALYSIS\r\n\r\ntime";
        for (int v = first; v <= last; ++v)
            text += " V(" + std::to_string(v) + ")";
        text += "\r\n\r\n";
        for (int r = 0; r < rows; ++r) {
            appendNumber(text, r * 1e-9);
            for (int v = first; v <= last; ++v) {
                text += ' ';
                // The vector's number scales the angle, so columns differ: at row 1000, V(1) is
                // sin(1) and V(2) is sin(2).
                appendNumber(text, std::sin(r * 1e-3 * v));
            }
            text += "\r\n";
        }
    }
    return text;
}

// Owns the listing file through its scratch folder. Benchmarks make one before their timing loop,
// so generating the text isn't timed. Only the path and the byte count, on which the rates rest,
// are kept.
struct Listing {
    ScratchFolder folder{"pellmark_listing_bench_"};
    std::string path;
    std::size_t size = 0;

    Listing(int vectors, int rows)
    {
        const std::string text = listingText(vectors, rows);
        size = text.size();
        path = (folder.path / "bench.out").string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
};

// Sets the bound for the readers: the bytes are fetched but not parsed. The file was just written,
// so it usually comes from the system's page cache rather than the disk.
void BM_PlainBlockRead(benchmark::State& state)
{
    const Listing listing(1, 1000000);
    std::vector<char> buffer(std::size_t{1} << 20);
    for (auto _ : state) {
        const int fd = ::open(listing.path.c_str(), O_RDONLY);
        std::size_t total = 0;
        for (ssize_t n = 0; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size));
}
BENCHMARK(BM_PlainBlockRead)->Unit(benchmark::kMillisecond);

void BM_OneVectorWhole(benchmark::State& state)
{
    const Listing listing(1, 1000000);
    for (auto _ : state) {
        // A new reader each time, so every iteration pays for Load again.
        CPellmarkReader reader;
        filters::ListingData data;
        // The order matters: axes[1], the values of V(1), is looked at only after both calls gave
        // Ok.
        if (reader.Load(listing.path) != CPellmarkReader::Ok ||
            reader.GetVector("TRAN", "*", "V(1)", "", data) != CPellmarkReader::Ok || data.axes[1].count() != 1000000)
            state.SkipWithError("reading failed");
        benchmark::DoNotOptimize(data.axes[1].values.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size));
}
BENCHMARK(BM_OneVectorWhole)->Unit(benchmark::kMillisecond);

// Load, the length, then blocks of 100,000 points as the viewer asks.
std::size_t readInBlocks(CPellmarkReader& reader, const std::string& y)
{
    // 1,000,000 points take ten blocks, 200,000 take two. The last request may ask beyond the end,
    // so the points are counted from what came back. A failed block returns 0, which no caller
    // expects, so it shows up as a failure.
    const long length = reader.GetVectorLength("TRAN");
    std::size_t points = 0;
    for (long start = 0; start < length; start += 100000) {
        filters::ListingData data;
        if (reader.GetVectorData("TRAN", "*", y, "", start, 100000, data) != CPellmarkReader::Ok)
            return 0;
        points += data.axes[1].count();
    }
    return points;
}

void BM_OneVectorInBlocks(benchmark::State& state)
{
    const Listing listing(1, 1000000);
    for (auto _ : state) {
        CPellmarkReader reader;
        if (reader.Load(listing.path) != CPellmarkReader::Ok || readInBlocks(reader, "V(1)") != 1000000)
            state.SkipWithError("reading failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size));
}
BENCHMARK(BM_OneVectorInBlocks)->Unit(benchmark::kMillisecond);

// The listing comes to about 500 MB and is built in memory as one string before it is written, so
// raising either constant raises the memory needed.
void BM_AllVectorsOfAWideListing(benchmark::State& state)
{
    constexpr int kVectors = 100;
    constexpr int kRows = 200000;
    const Listing listing(kVectors, kRows);
    for (auto _ : state) {
        CPellmarkReader reader;
        std::string list;
        if (reader.Load(listing.path) != CPellmarkReader::Ok || reader.Vectors("TRAN", list) != CPellmarkReader::Ok)
            state.SkipWithError("loading failed");
        // One loaded reader serves all 100 vectors, two blocks each, so 200 block requests follow
        // a single Load.
        for (int v = 1; v <= kVectors; ++v)
            if (readInBlocks(reader, "V(" + std::to_string(v) + ")") != kRows)
                state.SkipWithError("reading failed");
    }
    // The file's size counts once per iteration, however many vectors were read from it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size));
}
BENCHMARK(BM_AllVectorsOfAWideListing)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
