// Plot All Cases run against Monte Carlo output in a document's
// interpreter: one trace per case, named after its plot.
#include "monte_carlo_cases.h"

#include "platform/message_service.h"
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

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

// A Monte Carlo run held by the data source alone, as a running engine or
// an output listing holds it: each case "l1cK" has its own time points and
// its own v(in) and v(out); the run's other plots hold no such vectors.
class SourceOnlyCases : public viewerdlg::MonteCarloSource {
public:
    static constexpr int kCases = 4;
    std::int32_t PlotVectors(const std::string& plot, std::string& list) override
    {
        list = plot == "prob" ? std::string("index\x04\n") : std::string("time\x04\nv(in)\nv(out)\n");
        return 0;
    }
    std::string UsableModifiers(const std::string&) override { return {}; }
    std::vector<std::string> SourcePlots() const override
    {
        std::vector<std::string> plots{"montemax", "constants", "prob", "ref"};
        for (int c = 1; c <= kCases; ++c)
            plots.push_back("l1c" + std::to_string(c));
        return plots;
    }
    void SelectSourcePlot(const std::string&, const std::string&) override {}
    void SetRescaleMode(int) override {}

    // Case c's values of a vector: distinct per case and per vector.
    static std::vector<double> Values(int c, const std::string& vector)
    {
        const double step = vector == "time" ? 1e-6 * c : vector == "v(in)" ? 0.5 : 0.1 * c;
        const double start = vector == "v(out)" ? 10.0 * c : 0.0;
        return {start, start + step, start + 2 * step};
    }
    // The source's answer to a plot-qualified read: cases only.
    static graphdoc::ViewerShell::SourceVectorRead Read(const std::string& x_name, const std::string& y_name)
    {
        graphdoc::ViewerShell::SourceVectorRead read;
        const std::size_t dot = y_name.find('.');
        const std::string plot = y_name.substr(0, dot);
        if (dot == std::string::npos || plot.rfind("l1c", 0) != 0) {
            read.reason = "no such vector " + y_name;
            return read;
        }
        const int c = std::stoi(plot.substr(3));
        const std::string x = x_name.empty() ? "time" : x_name;
        const std::string y = y_name.substr(dot + 1);
        graph::ImportedPlot data;
        data.plot_name = plot;
        data.columns = {graph_test::column(x, Values(c, x)), graph_test::column(y, Values(c, y))};
        read.trace = new graph::CGraphTrace(data, 0);
        return read;
    }
};

// The model, keeping what each script printed.
class OutputKeepingModel : public viewerdlg::CMonteCarloModel {
public:
    using CMonteCarloModel::CMonteCarloModel;
    std::string printed;

protected:
    void Run(graphdoc::CTrovaDoc& document, const std::string& text, bool append_output) override
    {
        CMonteCarloModel::Run(document, text, append_output);
        printed += document.Bridge()->PendingOutput();
    }
};

std::vector<double> mcrun_trace_values(const graph::CGraphTrace& trace, int index)
{
    const graph::CGraphVector::Data data = trace.GetVectorData(index);
    if (!data.real)
        return {};
    return {data.real, data.real + data.length};
}

// The cases are not in the viewer's interpreter: Plot All Cases reads each
// from the source and shows it against that case's own x, named after its
// plot, and leaves the run's other plots alone.
TEST(MonteCarloRun, PlotAllCasesReadsCasesTheInterpreterLacksFromTheSource)
{
    const struct {
        const char* x_axis;
        const char* x_vector;
    } cases[] = {
        {"default - time", "time"},
        {"v(in)", "v(in)"},
    };
    for (const auto& c : cases) {
        platform::RecordingMessageService messages;
        platform::setMessageService(&messages);
        graphdoc::testing::ScriptDocuments s;
        s.shell.source_reader = SourceOnlyCases::Read;
        SourceOnlyCases source;
        OutputKeepingModel model(s.program, source);
        model.Refresh();
        for (std::size_t i = 0; i < model.Tree().size(); ++i)
            if (model.Tree()[i].text == "v(out)")
                model.SelectTreeItem(static_cast<int>(i));
        for (std::size_t i = 0; i < model.XAxisList().size(); ++i)
            if (model.XAxisList()[i].text == c.x_axis)
                model.SelectXAxis(static_cast<int>(i));
        ASSERT_TRUE(model.PlotAllCases()) << c.x_axis;
        EXPECT_TRUE(messages.shown.empty())
            << c.x_axis << ": " << (messages.shown.empty() ? "" : messages.shown[0].text);
        const std::string& output = model.printed;
        EXPECT_EQ(output.find("Error"), std::string::npos) << c.x_axis << ": " << output;
        std::map<std::string, const graph::CGraphTrace*> shown;
        for (const graph::CGraphPlot* plot : s.doc().Plots())
            for (const graph::CGraphTrace* t : plot->Traces())
                shown[t->GetVectorName(1)] = t;
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(SourceOnlyCases::kCases)) << c.x_axis << ": " << output;
        for (int k = 1; k <= SourceOnlyCases::kCases; ++k) {
            const std::string name = "l1c" + std::to_string(k) + "_v(out)";
            ASSERT_EQ(shown.count(name), 1u) << c.x_axis << ": " << name;
            EXPECT_EQ(mcrun_trace_values(*shown[name], 1), SourceOnlyCases::Values(k, "v(out)")) << name;
            EXPECT_EQ(mcrun_trace_values(*shown[name], 0), SourceOnlyCases::Values(k, c.x_vector))
                << c.x_axis << ": " << name;
        }
        for (const std::string& read : s.shell.source_reads)
            EXPECT_EQ(read.find('|') + 1, read.find("l1c")) << c.x_axis << ": a run plot was read: " << read;
        platform::setMessageService(nullptr);
    }
}

} // namespace
} // namespace mcrun_test
