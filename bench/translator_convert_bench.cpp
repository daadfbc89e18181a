// The PSpice translator over a generated 100,000-line netlist (models with
// continuation lines, behavioural sources calling .FUNC functions,
// parameters, long comments), beside the reading of the same netlist's
// statements alone, the floor under any translation. Both report lines per
// second. A counting allocator gives the peak of the memory one
// translation holds beside the input, in multiples of the input's size.
// The tests' corpus of vendor-style models and decks, translated twice as
// the corpus test does, is timed beside its bar of 5 s.
#include "texteditor/translator/pspice_translator.h"
#include "texteditor/translator/tests/translation_corpus.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// The bytes the program holds through operator new, and their peak. Each
// block carries its size in a header of its own.
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* countedAllocation(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t live = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block + kBlockHeader;
}

void countedRelease(void* pointer) noexcept
{
    if (!pointer)
        return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
    liveBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
void operator delete(void* pointer) noexcept
{
    countedRelease(pointer);
}
void operator delete[](void* pointer) noexcept
{
    countedRelease(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    countedRelease(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    countedRelease(pointer);
}

namespace {

std::vector<std::string> GeneratedNetlist(int lineCount)
{
    std::vector<std::string> lines = {"Generated netlist", ".FUNC SQ(X) {X*X}", ".FUNC CLIP(X,L,H) {LIMIT(X,L,H)}"};
    for (int n = 1; static_cast<int>(lines.size()) < lineCount; ++n) {
        const std::string i = std::to_string(n);
        switch (n % 6) {
        case 0:
            lines.push_back(".MODEL D" + i + " D(IS=1e-14 RS=" + std::to_string(n % 10 + 1) +
                            " N=1.05 TT=5n CJO=2p M=0.33 VJ=0.7 BV=100 IBV=10u TIKF=0.1)");
            break;
        case 1:
            lines.push_back(".MODEL Q" + i + " NPN(IS=1e-15 BF=100 VAF=80 IKF=0.3 ISE=1e-13 NE=1.5 BR=4");
            lines.push_back("+ RB=10 RC=1 RE=0.1 CJE=25p VJE=0.75 MJE=0.33 TF=400p XTF=3 VTF=4 TRB1=0.001)");
            break;
        case 2:
            lines.push_back("E" + i + " " + i + " 0 VALUE={CLIP(SQ(V(" + i + ",0))*1k,-10,10)+LOG(1+V(" + i + "))}");
            break;
        case 3: lines.push_back(".PARAM P" + i + "={" + i + "*2**3+SQ(2)}"); break;
        case 4: lines.push_back("R" + i + " " + i + " 0 1k"); break;
        default:
            lines.push_back("* a comment that runs past the width of a line, as vendors' headers do, "
                            "with more words");
            break;
        }
    }
    lines.emplace_back(".END");
    return lines;
}

class SilentReporter : public texteditor::TranslationReporter {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
};

class CountingTarget : public texteditor::TranslationTarget {
public:
    void AddTextLine(const std::string& text) override { bytes += text.size() + 1; }
    std::size_t bytes = 0;
};

void BM_TranslateNetlist(benchmark::State& state)
{
    const std::vector<std::string> lines = GeneratedNetlist(100000);
    texteditor::VectorStatementSource source(lines);
    SilentReporter reporter;
    for (auto _ : state) {
        texteditor::PSpiceTranslator translator(reporter);
        CountingTarget target;
        benchmark::DoNotOptimize(translator.TranslateLines(source, target));
        benchmark::DoNotOptimize(target.bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    // The floor the translator must keep, beside the figure above.
    state.counters["floor_lines_per_s"] = 200000;
}
BENCHMARK(BM_TranslateNetlist)->Unit(benchmark::kMillisecond);

// The peak of what one translation holds beyond the input's lines (the
// source's store, the working text, the tables and the target's lines, as
// the editor's new document keeps them), against the input's size.
void BM_TranslatePeakMemory(benchmark::State& state)
{
    const std::vector<std::string> lines = GeneratedNetlist(100000);
    std::size_t inputBytes = 0;
    for (const std::string& line : lines)
        inputBytes += line.size() + 2; // the CR LF of a file
    SilentReporter reporter;
    double peakRatio = 0;
    for (auto _ : state) {
        const std::size_t before = liveBytes.load();
        peakBytes.store(before);
        {
            texteditor::VectorStatementSource source(lines);
            texteditor::PSpiceTranslator translator(reporter);
            texteditor::VectorTarget target;
            benchmark::DoNotOptimize(translator.TranslateLines(source, target));
            benchmark::DoNotOptimize(target.lines.data());
        }
        peakRatio = static_cast<double>(peakBytes.load() - before) / static_cast<double>(inputBytes);
    }
    state.counters["input_MB"] = static_cast<double>(inputBytes) / 1e6;
    state.counters["peak_x_input"] = peakRatio;
    state.counters["ceiling_x_input"] = 10;
}
BENCHMARK(BM_TranslatePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the same statements read and joined, nothing translated.
void BM_ReadStatementsOnly(benchmark::State& state)
{
    const std::vector<std::string> lines = GeneratedNetlist(100000);
    texteditor::VectorStatementSource source(lines);
    for (auto _ : state) {
        source.Rewind();
        texteditor::LogicalLine line;
        std::size_t bytes = 0;
        while (source.NextStatement(line))
            bytes += line.text.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_ReadStatementsOnly)->Unit(benchmark::kMillisecond);

// The corpus of texteditor/translator/tests/translation_corpus.h, every
// entry translated twice with its messages collected, as the corpus test
// translates it; the whole beside the bar of 5 s.
void BM_TranslateVendorCorpus(benchmark::State& state)
{
    const std::vector<std::vector<std::string>> corpus = translatortest::VendorCorpus();
    constexpr double kBarSeconds = 5;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::vector<std::string>& entry : corpus)
            for (int pass = 0; pass < 2; ++pass) {
                texteditor::CollectingReporter reporter;
                texteditor::PSpiceTranslator translator(reporter);
                texteditor::VectorStatementSource source(entry);
                texteditor::VectorTarget target;
                benchmark::DoNotOptimize(translator.TranslateLines(source, target));
                benchmark::DoNotOptimize(target.lines.data());
            }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["entries"] = static_cast<double>(corpus.size());
    state.counters["corpus_s"] = seconds;
    state.counters["bar_s"] = kBarSeconds;
    state.SetLabel(seconds < kBarSeconds ? "under the bar" : "over the bar");
}
BENCHMARK(BM_TranslateVendorCorpus)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
