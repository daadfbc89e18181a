// Committing a compound file against writing the same bytes to one plain
// file: 100 MB in 5,000 streams. Both end with the data flushed to disk.
#include "platform/byte_stream.h"
#include "platform/compound_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace platform;

namespace {

// Times three ways of putting about 100 MB on disk. The first commits a freshly built compound
// file, the second writes the same blocks to a plain file, and the third changes one stream of an
// already committed library. The compound cases share filledLibrary, which leaves its streams
// uncommitted so that the caller decides whether the commit is timed. All three take their block
// from payload and work in the one folder benchDir hands out, which main removes after the runs.
constexpr std::size_t kTotal = 100u << 20;
constexpr int kStreams = 5000;
// Integer division drops the fraction: 104,857,600 / 5,000 gives 20,971, so the streams hold
// 104,855,000 bytes together. The throughput figures therefore multiply kPerStream by kStreams
// instead of using kTotal.
constexpr std::size_t kPerStream = kTotal / kStreams;

std::string benchDir()
{
    const char* env = std::getenv("TMPDIR");
    std::string base = env && *env ? env : "/tmp";
    // Kept across calls, because mkdtemp would make a new folder each time; the benchmarks and
    // main's cleanup must all see the same one.
    static std::string dir;
    if (dir.empty()) {
        std::string tmpl = base + "/compound-benchXXXXXX";
        dir = ::mkdtemp(tmpl.data()) ? tmpl : base;
    }
    return dir;
}

std::vector<std::uint8_t> payload()
{
    std::vector<std::uint8_t> b(kPerStream);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 7);
    return b;
}

// Returns the library open and uncommitted, or null if it can't be created. In transacted mode the
// streams become part of the file only at commit.
std::unique_ptr<CompoundFile> filledLibrary(const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::unique_ptr<CompoundFile> f;
    if (CompoundFile::create(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED | STGM_CREATE, f) !=
        stg::S_OK)
        return nullptr;
    for (int i = 0; i < kStreams; ++i) {
        std::unique_ptr<ByteStream> st;
        f->createStream("Symbol" + std::to_string(i), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, st);
        st->write(data.data(), data.size());
    }
    return f;
}

void BM_CompoundCommit(benchmark::State& state)
{
    const auto data = payload();
    const std::string path = benchDir() + "/commit.sym";
    for (auto _ : state) {
        state.PauseTiming();
        auto f = filledLibrary(path, data);
        if (!f) {
            state.SkipWithError("cannot create the library");
            break;
        }
        state.ResumeTiming();
        if (f->commit() != stg::S_OK) {
            state.SkipWithError("commit failed");
            break;
        }
        state.PauseTiming();
        // Closes the library before its file is unlinked, and while the clock is stopped, so that
        // teardown stays out of the commit time.
        f.reset();
        ::unlink(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPerStream * kStreams));
}

void BM_PlainFileWrite(benchmark::State& state)
{
    const auto data = payload();
    const std::string path = benchDir() + "/plain.bin";
    for (auto _ : state) {
        {
            FileStream out(path, FileStream::Mode::Create);
            for (int i = 0; i < kStreams; ++i)
                out.write(data.data(), data.size());
            // Inside the timed part, to match the commit, which also ends with the data on disk.
            out.flush();
        }
        state.PauseTiming();
        ::unlink(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPerStream * kStreams));
}

// An edit of one symbol in a 100 MB library: the other streams are copied
// from the old file into the new one.
void BM_CompoundCommitOneChange(benchmark::State& state)
{
    const auto data = payload();
    const std::string path = benchDir() + "/edit.sym";
    {
        auto f = filledLibrary(path, data);
        if (!f || f->commit() != stg::S_OK) {
            state.SkipWithError("cannot create the library");
            return;
        }
    }
    for (auto _ : state) {
        std::unique_ptr<CompoundFile> f;
        if (CompoundFile::open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, f) != stg::S_OK) {
            state.SkipWithError("cannot open the library");
            break;
        }
        std::unique_ptr<ByteStream> st;
        f->openStream("Symbol17", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, st);
        st->write("changed", 7);
        // The stream is let go before the commit of the library it belongs to.
        st.reset();
        if (f->commit() != stg::S_OK) {
            state.SkipWithError("commit failed");
            break;
        }
    }
    ::unlink(path.c_str());
    // Counts the whole library per iteration although only 7 bytes change, so the rate compares
    // with the other two.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPerStream * kStreams));
}

} // namespace

// Wall time is used because waiting for the disk takes hardly any CPU time.
BENCHMARK(BM_CompoundCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CompoundCommitOneChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(benchDir());
    return 0;
}
