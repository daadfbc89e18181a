// The Measurements tree of a test configuration with 200 tests of 20
// measurements, shown offscreen with every item expanded: one change (a
// measurement switched off or on, a test renamed, a test deleted or put
// back) refreshed and painted, beside a full rebuild of the tree (every item
// removed, the tree built again and every item made) painted in the same
// run. The goal is a change painted in under 50 ms; the drawing's answers
// come from a table, the same for both.
#include "browser/dialogs/measurement_tree.h"
#include "browser/dialogs/ui/measurement_tree_view.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "platform/message_service.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace browser;

namespace {

constexpr int kTests = 200;
constexpr int kMeasurements = 20;
constexpr int kTran = 3;

struct BenchTreeSource : MeasureTreeSource {
    std::vector<std::string> names;
    BenchTreeSource()
    {
        for (int i = 0; i < kMeasurements; ++i)
            names.push_back("V(node" + std::to_string(i) + ")");
    }
    std::vector<std::string> SetupNames() override { return {"Setup1"}; }
    std::vector<int> ConfigNumbers() override { return {0}; }
    std::string ConfigName(int) override { return "Default"; }
    bool SetupHasAnalysis(const std::string&, int kind) override { return kind == kTran || kind == 2; }
    std::optional<std::string> VectorName(int, int index) override
    {
        if (index < 0 || index >= static_cast<int>(names.size()))
            return std::nullopt;
        return names[static_cast<std::size_t>(index)];
    }
};

// The document, the tree and its view, shown.
struct Shown {
    platform::ScopedRecordingMessages messages;
    CBrowserApp app;
    SpiceDoc doc{app};
    BenchTreeSource source;
    Simulation* simulation = nullptr;
    MeasurementTree tree{doc, source, 0};
    CMeasurementTreeView view;

    Shown()
    {
        auto record = std::make_unique<Simulation>();
        record->configNumber = 0;
        record->setupName = "Setup1";
        SimRun* run = record->GetRun(kTran);
        for (int t = 0; t < kTests; ++t) {
            auto test = std::make_unique<CTest>();
            test->userName = "test " + std::to_string(t);
            test->kind = 4;
            for (int m = 0; m < kMeasurements; ++m) {
                auto measure = std::make_unique<CMeasure>();
                measure->vectorIndex = m;
                test->measurements.push_back(std::move(measure));
            }
            run->tests.push_back(std::move(test));
        }
        simulation = record.get();
        doc.simulations.push_back(std::move(record));
        view.resize(400, 700);
        view.show();
        view.Apply(tree, tree.Rebuild("Default", "Setup1"));
        view.expandAll();
        Paint();
    }
    SimRun& run() { return *simulation->GetRun(kTran); }
    void Paint()
    {
        view.viewport()->repaint();
        QApplication::processEvents();
    }
    void Refresh()
    {
        view.Apply(tree, tree.RefreshAnalysis(0, kTran));
        Paint();
    }
};

void Report(benchmark::State& state)
{
    state.counters["goal_ms"] = 50;
    state.counters["items"] = 1 + 1 + 2 + kTests * (1 + kMeasurements);
}

void BM_ChangeOneMeasurement(benchmark::State& state)
{
    Shown shown;
    int turn = 0;
    for (auto _ : state) {
        CMeasure& measure = *shown.run().tests[static_cast<std::size_t>(turn % kTests)]->measurements[7];
        measure.enabled = !measure.enabled;
        shown.Refresh();
        ++turn;
    }
    Report(state);
}

void BM_RenameOneTest(benchmark::State& state)
{
    Shown shown;
    int turn = 0;
    for (auto _ : state) {
        shown.run().tests[static_cast<std::size_t>(turn % kTests)]->userName = "renamed " + std::to_string(turn);
        shown.Refresh();
        ++turn;
    }
    Report(state);
}

// Each turn deletes the middle test or puts it back.
void BM_DeleteOrRestoreOneTest(benchmark::State& state)
{
    Shown shown;
    std::unique_ptr<CTest> removed;
    const auto middle = static_cast<std::ptrdiff_t>(kTests / 2);
    for (auto _ : state) {
        auto& tests = shown.run().tests;
        if (removed) {
            tests.insert(tests.begin() + middle, std::move(removed));
        } else {
            removed = std::move(tests[static_cast<std::size_t>(middle)]);
            tests.erase(tests.begin() + middle);
        }
        shown.Refresh();
    }
    Report(state);
}

// The reference: every item removed, the tree built again from the records
// and every item made and expanded, then painted.
void BM_FullRebuild(benchmark::State& state)
{
    Shown shown;
    for (auto _ : state) {
        shown.view.Apply(shown.tree, shown.tree.Clear());
        shown.view.Apply(shown.tree, shown.tree.Rebuild("Default", "Setup1"));
        shown.view.expandAll();
        shown.Paint();
    }
    Report(state);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (auto* bench :
         {benchmark::RegisterBenchmark("MeasurementTree/ChangeOneMeasurement", BM_ChangeOneMeasurement),
          benchmark::RegisterBenchmark("MeasurementTree/RenameOneTest", BM_RenameOneTest),
          benchmark::RegisterBenchmark("MeasurementTree/DeleteOrRestoreOneTest", BM_DeleteOrRestoreOneTest),
          benchmark::RegisterBenchmark("MeasurementTree/FullRebuild", BM_FullRebuild)})
        bench->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
