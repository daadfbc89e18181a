// Adding updated traces to a document of 20 traces after a new run, beside
// reading the new run's raw file alone: the update re-reads the file once
// and makes a trace of each vector again. Runs of 20,000 and of 200,000
// points show the work per trace apart from the work per point.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "script/script.h"
#include "viewer/document/graph_doc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTraces = 20;

// The benchmark's folder, removed with everything in it at the end.
struct BenchFolder {
    BenchFolder() : path(fs::temp_directory_path() / "graph_doc_update_bench") { fs::create_directories(path); }
    ~BenchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path raw() const { return path / "run.raw"; }
    fs::path path;
};

// The process's minor page faults so far: memory the update takes fresh
// from the system costs a fault per page, which the time alone hides.
long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Writes a run of points points: time and v(1) to v(20), each a sine whose
// phase is the run number.
void write_run(const fs::path& path, int run, int points)
{
    script::StringSink sink;
    script::ScriptSession session(&sink);
    script::setplot("new");
    script::ScriptPlot* plot = script::plot_cur();
    plot->type_name = "Transient Analysis";
    for (int k = kTraces; k >= 0; --k) {
        script::RealData data(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i)
            data[static_cast<std::size_t>(i)] = k == 0 ? i * 1e-9 : std::sin(i * 1e-3 * k + run);
        script::ScriptVector* v = script::vec_alloc();
        v->name = k == 0 ? "time" : "v(" + std::to_string(k) + ")";
        v->type = k == 0 ? script::VectorType::Time : script::VectorType::Voltage;
        v->flags = script::VEC_REAL | script::VEC_PERMANENT;
        script::vec_set_real(v, std::move(data));
        script::vec_new(v, nullptr);
    }
    plot->default_scale = script::vec_find_in_plot(plot, "time");
    script::raw_write(path.string(), plot, false, true);
}

// A program with one document that plots every vector of the first run.
struct PlottedRun {
    explicit PlottedRun(const fs::path& raw) : document(std::make_unique<graphdoc::CTrovaDoc>(program))
    {
        document->OnNewDocument();
        program.SetActiveDocument(document.get());
        program.Preferences().Edit().update_mode = 1;
        std::string script = "load " + raw.string() + "\r\n";
        for (int k = 1; k <= kTraces; ++k)
            script += "plot v(" + std::to_string(k) + ")\r\n";
        document->Bridge()->Execute(script);
        // A plot name of one word, which setplot lines can name unquoted.
        script::ActiveScriptContext own(document->Bridge()->Context());
        for (graph::CGraphPlot* plot : document->Plots())
            plot->Rename("bench");
    }
    int trace_count() const
    {
        int count = 0;
        for (const graph::CGraphPlot* plot : document->Plots())
            count += plot->GetTraceCount(false);
        return count;
    }
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    std::unique_ptr<graphdoc::CTrovaDoc> document;
};

void BM_AddUpdatedTraces(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const BenchFolder folder;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        write_run(folder.raw(), 0, points);
        auto run = std::make_unique<PlottedRun>(folder.raw());
        write_run(folder.raw(), 1, points);
        if (run->trace_count() != kTraces) {
            state.SkipWithError("the first run was not plotted");
            break;
        }
        const long faults_before = minor_faults();
        state.ResumeTiming();
        run->document->OnUpdateUsingSelectedMode();
        state.PauseTiming();
        faults += minor_faults() - faults_before;
        const bool added = run->trace_count() == 2 * kTraces;
        run.reset();
        state.ResumeTiming();
        if (!added) {
            state.SkipWithError("the update did not add the traces");
            break;
        }
    }
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AddUpdatedTraces)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_LoadNewRunAlone(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const BenchFolder folder;
    write_run(folder.raw(), 1, points);
    script::StringSink sink;
    script::ScriptSession session(&sink);
    const long faults_before = minor_faults();
    for (auto _ : state) {
        if (!script::load_raw_file(folder.raw().string())) {
            state.SkipWithError("load failed");
            break;
        }
        script::plot_destroy(script::plot_cur(), false);
        sink.transcript.clear();
    }
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(minor_faults() - faults_before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadNewRunAlone)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same read, each time of a run just written (as the update reads it).
void BM_LoadFreshRunAlone(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const BenchFolder folder;
    script::StringSink sink;
    script::ScriptSession session(&sink);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        write_run(folder.raw(), ++run, points);
        state.ResumeTiming();
        if (!script::load_raw_file(folder.raw().string())) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        script::plot_destroy(script::plot_cur(), false);
        sink.transcript.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFreshRunAlone)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
