// Plot All Cases run against Monte Carlo output in a document's
// interpreter: one trace per case, named after its plot.
#include "monte_carlo_cases.h"

#include "platform/message_service.h"
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/graph_plot.h"

#include <gtest/gtest.h>

#include <set>

namespace mcrun_test {
namespace {

TEST(MonteCarloRun, PlotAllCasesShowsOneTracePerCase)
{
    platform::RecordingMessageService messages;
    platform::setMessageService(&messages);
    graphdoc::testing::ScriptDocuments s;
    graphdoc::CTrovaDoc& doc = s.doc();
    viewerdlg::testing::CasesSource source(viewerdlg::testing::MakeMonteCarloCases(doc, 12, 50));
    viewerdlg::CMonteCarloModel model(s.program, source);
    model.Refresh();
    int v_out = -1;
    for (std::size_t i = 0; i < model.Tree().size(); ++i)
        if (model.Tree()[i].text == "v(out)")
            v_out = static_cast<int>(i);
    model.SelectTreeItem(v_out);
    ASSERT_TRUE(model.PlotAllCases());
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown[0].text);
    std::set<std::string> names;
    int traces = 0;
    for (const graph::CGraphPlot* plot : doc.Plots())
        for (const graph::CGraphTrace* t : plot->Traces()) {
            ++traces;
            names.insert(t->GetVectorName(1));
        }
    EXPECT_EQ(traces, 12) << doc.Bridge()->PendingOutput();
    EXPECT_EQ(names.count("case1_v(out)"), 1u);
    EXPECT_EQ(names.count("case12_v(out)"), 1u);
    platform::setMessageService(nullptr);
}

} // namespace
} // namespace mcrun_test
