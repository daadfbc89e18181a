// Plot All Cases run against Monte Carlo output in a document's
// interpreter: one trace per case, named after its plot.
#include "monte_carlo_cases.h"

#include "platform/message_service.h"
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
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
// an output listing holds it: each case "l1cK" has its own x points and its
// own v(in) and v(out) (complex in an AC run); the run's other plots hold no
// such vectors.
class SourceOnlyCases : public viewerdlg::MonteCarloSource {
public:
    static constexpr int kCases = 4;
    explicit SourceOnlyCases(bool ac) : ac_(ac) {}
    std::int32_t PlotVectors(const std::string& plot, std::string& list) override
    {
        if (plot == "prob")
            list = "index\x04\n";
        else
            list = ac_ ? "frequency\x04\nv(in)\nv(out)*\n" : "time\x04\nv(in)\nv(out)\n";
        return 0;
    }
    std::string UsableModifiers(const std::string&) override { return ac_ ? "Mag\nReal\n" : ""; }
    std::vector<std::string> SourcePlots() const override
    {
        std::vector<std::string> plots{"montemax", "constants", "prob", "ref"};
        for (int c = 1; c <= kCases; ++c)
            plots.push_back("l1c" + std::to_string(c));
        return plots;
    }
    void SelectSourcePlot(const std::string&, const std::string&) override {}
    void SetRescaleMode(int) override {}

    // Case c's values of a vector (the real parts of a complex one):
    // distinct per case and per vector.
    static std::vector<double> Values(int c, const std::string& vector)
    {
        const bool scale = vector == "time" || vector == "frequency";
        const double step = scale ? 1e-6 * c : vector == "v(in)" ? 0.5 : 0.1 * c;
        const double start = vector == "v(out)" ? 10.0 * c : 0.0;
        return {start, start + step, start + 2 * step};
    }
    // The imaginary parts of a complex v(out): 3, 4, 5 in every case.
    static script::cplx ComplexValue(int c, std::size_t i)
    {
        return {Values(c, "v(out)")[i], 3.0 + static_cast<double>(i)};
    }
    // The source's answer to a plot-qualified read: cases only.
    graphdoc::ViewerShell::SourceVectorRead Read(const std::string& x_name, const std::string& y_name) const
    {
        graphdoc::ViewerShell::SourceVectorRead read;
        const std::size_t dot = y_name.find('.');
        const std::string plot = y_name.substr(0, dot);
        if (dot == std::string::npos || plot.rfind("l1c", 0) != 0) {
            read.reason = "no such vector " + y_name;
            return read;
        }
        const int c = std::stoi(plot.substr(3));
        const std::string x = x_name.empty() ? (ac_ ? "frequency" : "time") : x_name;
        const std::string y = y_name.substr(dot + 1);
        graph::ImportedColumn y_column = graph_test::column(y, Values(c, y));
        if (ac_ && y == "v(out)") {
            y_column.complex = true;
            for (std::size_t i = 0; i < y_column.real.size(); ++i)
                y_column.complex_values.push_back(ComplexValue(c, i));
        }
        graph::ImportedPlot data;
        data.plot_name = plot;
        data.columns = {graph_test::column(x, Values(c, x)), y_column};
        read.trace = new graph::CGraphTrace(data, 0);
        return read;
    }

private:
    bool ac_;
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

std::string mcrun_lower(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

template <typename Entries, typename TextOf>
int mcrun_index_of(const Entries& entries, const std::string& text, TextOf text_of)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (text_of(entries[i]) == text)
            return static_cast<int>(i);
    return -1;
}

// The cases are not in the viewer's interpreter: Plot All Cases reads each
// from the source and shows it against that case's own x, named after its
// plot and the modifier of a complex vector, and leaves the run's other
// plots alone.
TEST(MonteCarloRun, PlotAllCasesReadsCasesTheInterpreterLacksFromTheSource)
{
    const auto real_out = [](int c) { return SourceOnlyCases::Values(c, "v(out)"); };
    const auto magnitude_out = [](int c) {
        std::vector<double> values;
        for (std::size_t i = 0; i < 3; ++i)
            values.push_back(std::abs(SourceOnlyCases::ComplexValue(c, i)));
        return values;
    };
    const struct {
        bool ac;
        const char* x_axis;
        const char* modifier;
        const char* x_vector;
        const char* trace_suffix;
        std::function<std::vector<double>(int)> expected_y;
    } cases[] = {
        {false, "default - time", "", "time", "_v(out)", real_out},
        {false, "v(in)", "", "v(in)", "_v(out)", real_out},
        {true, "default - frequency", "Mag", "frequency", "_Magv(out)", magnitude_out},
        {true, "default - frequency", "Real", "frequency", "_Realv(out)", real_out},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.x_axis) + " " + c.modifier;
        platform::RecordingMessageService messages;
        platform::setMessageService(&messages);
        graphdoc::testing::ScriptDocuments s;
        SourceOnlyCases source(c.ac);
        s.shell.source_reader = [&source](const std::string& x, const std::string& y) { return source.Read(x, y); };
        OutputKeepingModel model(s.program, source);
        model.Refresh();
        model.SelectTreeItem(mcrun_index_of(model.Tree(), "v(out)", [](const auto& e) { return e.text; }));
        model.SelectXAxis(mcrun_index_of(model.XAxisList(), c.x_axis, [](const auto& e) { return e.text; }));
        if (c.ac)
            model.SelectYModifier(mcrun_index_of(model.Modifiers(), c.modifier, [](const auto& e) { return e.text; }));
        ASSERT_EQ(model.Complex(), c.ac) << what;
        ASSERT_TRUE(model.PlotAllCases()) << what;
        EXPECT_TRUE(messages.shown.empty()) << what << ": " << (messages.shown.empty() ? "" : messages.shown[0].text);
        const std::string& output = model.printed;
        EXPECT_EQ(output.find("rror"), std::string::npos) << what << ": " << output;
        std::map<std::string, const graph::CGraphTrace*> shown;
        for (const graph::CGraphPlot* plot : s.doc().Plots())
            for (const graph::CGraphTrace* t : plot->Traces())
                shown[mcrun_lower(t->GetVectorName(1))] = t;
        std::string shown_names;
        for (const auto& [name, trace] : shown)
            shown_names += name + " ";
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(SourceOnlyCases::kCases)) << what << ": " << shown_names;
        for (int k = 1; k <= SourceOnlyCases::kCases; ++k) {
            // The interpreter keeps names in lower case.
            const std::string name = mcrun_lower("l1c" + std::to_string(k) + c.trace_suffix);
            ASSERT_EQ(shown.count(name), 1u) << what << ": " << name << " among " << shown_names << output;
            const std::vector<double> y = mcrun_trace_values(*shown[name], 1);
            const std::vector<double> expected = c.expected_y(k);
            ASSERT_EQ(y.size(), expected.size()) << what << ": " << name;
            for (std::size_t i = 0; i < y.size(); ++i)
                EXPECT_NEAR(y[i], expected[i], 1e-9) << what << ": " << name << " point " << i;
            EXPECT_EQ(mcrun_trace_values(*shown[name], 0), SourceOnlyCases::Values(k, c.x_vector))
                << what << ": " << name;
        }
        for (const std::string& read : s.shell.source_reads)
            EXPECT_EQ(read.find('|') + 1, read.find("l1c")) << what << ": a run plot was read: " << read;
        platform::setMessageService(nullptr);
    }
}

} // namespace
} // namespace mcrun_test
