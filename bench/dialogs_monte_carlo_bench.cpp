// "Plot All Cases" of the Monte Carlo dialog: 1,000 cases of 10^4 points
// each plotted into one graph document through the command scripts the
// dialog writes (setplot, plot, rename per case, then one autoscale).
#include "viewer/dialogs/monte_carlo_model.h"
#include "viewer/dialogs/tests/monte_carlo_cases.h"

#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_plot.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds a fresh document and Monte Carlo model with the timer stopped, selects the "v(out)" row,
// times the single PlotAllCases call, and then counts the traces in all plots, so that a run which
// drew too few reports an error instead of a time.
constexpr int kCases = 1000;
constexpr int kPoints = 10000;

void BM_PlotAllCases(benchmark::State& state)
{
    platform::RecordingMessageService messages;
    // The service is handed the address of a local, so it is set back to nullptr at the end,
    // before messages goes out of scope.
    platform::setMessageService(&messages);
    testsupport::TemporaryHive hive;
    for (auto _ : state) {
        state.PauseTiming();
        graphdoc::RecordingViewerShell shell;
        graphdoc::ViewerProgram program(&shell);
        auto doc = std::make_unique<graphdoc::CTrovaDoc>(program);
        doc->OnNewDocument();
        program.SetActiveDocument(doc.get());
        viewerdlg::testing::CasesSource source(viewerdlg::testing::MakeMonteCarloCases(*doc, kCases, kPoints));
        viewerdlg::CMonteCarloModel model(program, source);
        model.Refresh();
        for (std::size_t i = 0; i < model.Tree().size(); ++i)
            if (model.Tree()[i].text == "v(out)")
                model.SelectTreeItem(static_cast<int>(i));
        state.ResumeTiming();
        model.PlotAllCases();
        state.PauseTiming();
        std::size_t traces = 0;
        for (const graph::CGraphPlot* plot : doc->Plots())
            traces += plot->Traces().size();
        if (traces != static_cast<std::size_t>(kCases))
            state.SkipWithError("not one trace per case");
        // Freed while the timer is stopped, so that destroying 1,000 traces stays out of the
        // figure.
        doc.reset();
        state.ResumeTiming();
    }
    platform::setMessageService(nullptr);
}

} // namespace

// One pass, since each would build 10^7 points again off the clock.
BENCHMARK(BM_PlotAllCases)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
