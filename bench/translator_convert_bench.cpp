// The PSpice translator over a generated 100,000-line netlist (models with
// continuation lines, behavioural sources calling .FUNC functions,
// parameters, long comments), beside the reading of the same netlist's
// statements alone, the floor under any translation. Both report lines per
// second. A counting allocator gives the peak of the memory one
// translation holds beside the input, in multiples of the input's size.
// The tests' corpus of vendor-style models and decks, translated twice as
// the corpus test does, is timed beside its bar of 5 s. The program
// (pspice_convert's entry: the file read, translated and written) takes a
// 10 MB model library within 2 s, and one statement of 4 MB (of several
// kinds) and a table of 100,000 points within 1 s each, each beside the
// reading of the same file's statements alone, measured in the same run.
#include "bench/scratch_folder.h"
#include "texteditor/translator/pspice_convert.h"
#include "texteditor/translator/pspice_translator.h"
#include "texteditor/translator/tests/translation_corpus.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <sstream>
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

// ---- the program over large inputs ----------------------------------------

// A vendor-style model library of about `bytes` bytes: diode, bipolar and
// MOS models on continuation lines, passive parts with temperature
// coefficients, and op-amp macro models with VALUE, POLY and TABLE sources.
std::string GeneratedModelLibrary(std::size_t bytes)
{
    std::string text;
    for (int n = 0; text.size() < bytes; ++n) {
        const std::string i = std::to_string(n);
        text += "* Part " + i +
                " of the generated library, a header comment as vendors write them\n"
                ".MODEL D" +
                i + " D(IS=2.52e-9 RS=0.568 N=1.752 CJO=4e-12 M=0.4 TT=20e-9 BV=" + std::to_string(50 + n % 50) +
                " IBV=5u\n+ XTI=3 EG=1.11 FC=0.5 VJ=0.75)\n"
                ".MODEL Q" +
                i + " NPN(IS=1.8E-14 BF=400 NF=0.9955 VAF=" + std::to_string(30 + n % 70) +
                " IKF=0.14 ISE=5.0E-14\n+ NE=1.46 BR=35.5 NR=1.005 VAR=28 IKR=0.03 ISC=1.72E-13 NC=1.27\n"
                "+ RB=0.56 RE=0.6 RC=0.25 CJE=1.3E-11 TF=6.4E-10 CJC=4E-12 VJC=0.54 TR=5.072E-8 XTB=1.5)\n"
                ".MODEL M" +
                i +
                " NMOS(LEVEL=3 VTO=1.5 KP=20u GAMMA=0.5 PHI=0.6 RD=0.1 RS=0.1\n"
                "+ CBD=20p CBS=20p IS=1e-14 TOX=100n NSUB=1e15 UO=600 THETA=0.1 KAPPA=0.2)\n"
                ".MODEL R" +
                i + " RES(R=1 TC1=" + std::to_string(n % 9) +
                "e-4 TC2=1e-6)\n"
                ".SUBCKT AMP" +
                i +
                " 1 2 3 4 5 PARAMS: GAIN=1e5 RO=75\n"
                "RIN 1 2 2MEG\nE1 10 0 VALUE={LIMIT(GAIN*V(1,2),-15,15)}\n"
                "G1 0 11 POLY(1) 10 0 0 1m\nC1 11 0 1.59u\nE2 12 0 TABLE {V(11)} = (-15,-14) (0,0) (15,14)\n"
                "ROUT 12 5 {RO}\nD1 5 3 D" +
                i + "\nD2 4 5 D" + i + "\n.ENDS AMP" + i + "\n";
    }
    return text;
}

// One statement of about `bytes` bytes of each kind that reaches a handler
// of its own, in a deck of a few lines.
enum class LongStatement { Pwl, Model, Call, Subckt, Value, Param, Text };
constexpr const char* kLongStatementNames[] = {"pwl", "model", "call", "subckt", "value", "param", "text"};

std::string DeckWithLongStatement(LongStatement kind, std::size_t bytes)
{
    std::string text = "long statement\n";
    switch (kind) {
    case LongStatement::Pwl:
        text += "V1 1 0 PWL(0 0";
        for (int n = 1; text.size() < bytes; ++n)
            text += " " + std::to_string(n) + "u " + std::to_string(n % 5);
        text += ")\n";
        break;
    case LongStatement::Model:
        text += ".MODEL MBIG NMOS(LEVEL=3 VTO=1.5";
        for (int n = 0; text.size() < bytes; ++n)
            text += "\n+ KP=" + std::to_string(n) + "u GAMMA=0.5 PHI=0.6 RD=0.1 RS=0.1 CBD=20p";
        text += ")\nM1 1 2 0 0 MBIG\n";
        break;
    case LongStatement::Call:
        text += "X1";
        for (int n = 0; text.size() < bytes; ++n)
            text += " N" + std::to_string(n);
        text += " WIDE\n";
        break;
    case LongStatement::Subckt:
        text += ".SUBCKT WIDE";
        for (int n = 0; text.size() < bytes; ++n)
            text += " N" + std::to_string(n);
        text += "\nR1 N0 N1 1k\n.ENDS\n";
        break;
    case LongStatement::Value:
        text += "E1 1 0 VALUE={V(2)";
        for (int n = 0; text.size() < bytes; ++n)
            text += "+" + std::to_string(n % 10) + "m*V(" + std::to_string(n % 97) + ")";
        text += "}\n";
        break;
    case LongStatement::Param:
        text += ".PARAM";
        for (int n = 0; text.size() < bytes; ++n)
            text += " P" + std::to_string(n) + "={" + std::to_string(n) + "*2}";
        text += "\n";
        break;
    case LongStatement::Text:
        text += ".TEXT";
        for (int n = 0; text.size() < bytes; ++n)
            text += " T" + std::to_string(n) + "=\"v" + std::to_string(n) + "\"";
        text += "\n";
        break;
    }
    return text + ".END\n";
}

// A behavioural source over a table of `points` points.
std::string DeckWithTable(int points)
{
    std::string text = "table\nV1 1 0 1\nE1 2 0 TABLE {V(1)} =";
    for (int n = 0; n < points; ++n)
        text += " (" + std::to_string(n) + "m," + std::to_string(n % 100) + "m)";
    return text + "\nR1 2 0 1k\n.END\n";
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reference: the file read as the program reads it and its statements
// joined, nothing translated.
double ReadingSeconds(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    texteditor::LineStore store;
    store.LoadFile(path);
    texteditor::LineStoreStatementSource source(store);
    texteditor::LogicalLine line;
    std::size_t bytes = 0;
    while (source.NextStatement(line))
        bytes += line.text.size();
    benchmark::DoNotOptimize(bytes);
    return SecondsSince(start);
}

// pspice_convert on a deck written to a scratch file, its translation to
// another: the time of the program beside that of the reading alone, and
// the bar, in seconds.
void TimeProgramOn(benchmark::State& state, const std::string& deck, double barSeconds)
{
    const ScratchFolder folder("translator_bench_");
    folder.write("deck.cir", deck);
    const std::string input = (folder.path / "deck.cir").string();
    const std::string output = (folder.path / "deck-Simtrel.cir").string();
    double seconds = 0;
    int exitCode = 0;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        const auto start = std::chrono::steady_clock::now();
        exitCode = texteditor::RunPspiceConvert({"-o", output, input}, out, err);
        seconds = SecondsSince(start);
        state.SetIterationTime(seconds);
    }
    state.counters["input_MB"] = static_cast<double>(deck.size()) / 1e6;
    state.counters["program_s"] = seconds;
    state.counters["reading_s"] = ReadingSeconds(input);
    state.counters["bar_s"] = barSeconds;
    state.counters["exit_code"] = exitCode;
    state.SetLabel(seconds < barSeconds ? "under the bar" : "over the bar");
}

void BM_ConvertModelLibrary10MB(benchmark::State& state)
{
    TimeProgramOn(state, GeneratedModelLibrary(10U << 20), 2.0);
}
BENCHMARK(BM_ConvertModelLibrary10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ConvertLongStatement4MB(benchmark::State& state)
{
    const auto kind = static_cast<LongStatement>(state.range(0));
    TimeProgramOn(state, DeckWithLongStatement(kind, 4U << 20), 1.0);
    state.SetLabel(std::string(kLongStatementNames[state.range(0)]) + ", " +
                   (state.counters["program_s"] < 1.0 ? "under the bar" : "over the bar"));
}
BENCHMARK(BM_ConvertLongStatement4MB)
    ->DenseRange(0, static_cast<int>(LongStatement::Text))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_ConvertTable100kPoints(benchmark::State& state)
{
    TimeProgramOn(state, DeckWithTable(100000), 1.0);
}
BENCHMARK(BM_ConvertTable100kPoints)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
