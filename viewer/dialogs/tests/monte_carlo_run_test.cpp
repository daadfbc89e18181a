// Plot All Cases run against Monte Carlo output in a document's
// interpreter: one trace per case, named after its plot.
#include "monte_carlo_cases.h"

#include "platform/message_service.h"
#include "viewer/dialogs/monte_carlo_case_plots.h"
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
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
    // A new batch replaces the cases: every y value read from then on is
    // larger by batch_shift.
    void NewBatch(double shift) { batch_shift_ = shift; }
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
        std::vector<double> y_values = Values(c, y);
        for (double& value : y_values)
            value += batch_shift_;
        graph::ImportedColumn y_column = graph_test::column(y, y_values);
        if (ac_ && y == "v(out)") {
            y_column.complex = true;
            for (std::size_t i = 0; i < y_column.real.size(); ++i)
                y_column.complex_values.push_back(ComplexValue(c, i) + batch_shift_);
        }
        graph::ImportedPlot data;
        data.plot_name = plot;
        data.columns = {graph_test::column(x, Values(c, x)), y_column};
        read.trace = new graph::CGraphTrace(data, 0);
        return read;
    }

private:
    bool ac_;
    double batch_shift_ = 0;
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

// A document's traces by lower-case y name.
std::map<std::string, const graph::CGraphTrace*> mcrun_traces_by_name(graphdoc::CTrovaDoc& document)
{
    std::map<std::string, const graph::CGraphTrace*> shown;
    for (const graph::CGraphPlot* plot : document.Plots())
        for (const graph::CGraphTrace* t : plot->Traces())
            shown[mcrun_lower(t->GetVectorName(1))] = t;
    return shown;
}

// One way of plotting v(out) of every case.
struct McrunChoice {
    bool ac;
    const char* x_axis;
    const char* modifier;
};

bool mcrun_plot_all_out(graphdoc::testing::ScriptDocuments& s, viewerdlg::MonteCarloSource& source,
                        const McrunChoice& choice, const std::string& what)
{
    OutputKeepingModel model(s.program, source);
    model.Refresh();
    model.SelectTreeItem(mcrun_index_of(model.Tree(), "v(out)", [](const auto& e) { return e.text; }));
    model.SelectXAxis(mcrun_index_of(model.XAxisList(), choice.x_axis, [](const auto& e) { return e.text; }));
    if (choice.ac)
        model.SelectYModifier(mcrun_index_of(model.Modifiers(), choice.modifier, [](const auto& e) { return e.text; }));
    const bool done = model.PlotAllCases();
    EXPECT_EQ(model.printed.find("rror"), std::string::npos) << what << ": " << model.printed;
    return done;
}

// Case c's v(out) as the choice shows it, the batch's shift added.
std::vector<double> mcrun_expected_out(const McrunChoice& choice, int c, double shift)
{
    std::vector<double> values;
    for (std::size_t i = 0; i < 3; ++i) {
        const script::cplx value = SourceOnlyCases::ComplexValue(c, i) + shift;
        values.push_back(std::string(choice.modifier) == "Mag" ? std::abs(value) : value.real());
    }
    return values;
}

void mcrun_expect_case_values(const graph::CGraphTrace& trace, const std::vector<double>& expected,
                              const std::string& what)
{
    const std::vector<double> y = mcrun_trace_values(trace, 1);
    ASSERT_EQ(y.size(), expected.size()) << what;
    for (std::size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR(y[i], expected[i], 1e-9) << what << " point " << i;
}

// The case number of a trace named "l1cK_...".
int mcrun_case_of(const std::string& name)
{
    return name.rfind("l1c", 0) == 0 ? std::atoi(name.c_str() + 3) : 0;
}

// How the first batch was met before the second.
enum class McrunFirstRun {
    Plotted,       // Plot All Cases in a fresh document
    PlottedHere,   // Plot All Cases in the document that plots the second batch
    StoppedReading // a run that read the cases and stopped before plotting them
};

// Reads every case's v(out) into the document's interpreter, as a run does
// before its plot commands.
void mcrun_read_cases(graphdoc::testing::ScriptDocuments& s, const McrunChoice& choice)
{
    for (int c = 1; c <= SourceOnlyCases::kCases; ++c) {
        const std::string x = choice.ac || std::string(choice.x_axis).rfind("default", 0) == 0 ? "" : choice.x_axis;
        ASSERT_TRUE(viewerdlg::ProvideCasePlot(s.doc(), s.shell, {"l1c" + std::to_string(c), "v(out)", x}));
    }
}

// The cases read for one batch are not kept for the next: after the batch's
// results are replaced, Plot All Cases shows the new values (in a fresh
// document, in the one that shows the first batch, and after a run that
// left the cases read), and the traces of the first batch keep their own
// points.
TEST(MonteCarloRun, PlotAllCasesAfterANewBatchShowsTheNewValues)
{
    constexpr double kShift = 1000.0;
    const McrunChoice choices[] = {
        {false, "default - time", ""},
        {false, "v(in)", ""},
        {true, "default - frequency", "Mag"},
        {true, "default - frequency", "Real"},
    };
    for (const McrunChoice& choice : choices)
        for (const McrunFirstRun first_run :
             {McrunFirstRun::Plotted, McrunFirstRun::PlottedHere, McrunFirstRun::StoppedReading}) {
            const bool same_document = first_run != McrunFirstRun::Plotted;
            const std::string what = std::string(choice.x_axis) + " " + choice.modifier + ", first run " +
                                     std::to_string(static_cast<int>(first_run));
            platform::RecordingMessageService messages;
            platform::setMessageService(&messages);
            graphdoc::testing::ScriptDocuments s;
            SourceOnlyCases source(choice.ac);
            s.shell.source_reader = [&source](const std::string& x, const std::string& y) { return source.Read(x, y); };
            if (first_run == McrunFirstRun::StoppedReading)
                mcrun_read_cases(s, choice);
            else
                ASSERT_TRUE(mcrun_plot_all_out(s, source, choice, what)) << what;
            graphdoc::CTrovaDoc& first = s.doc();
            std::set<const graph::CGraphTrace*> first_traces;
            for (const auto& [name, trace] : mcrun_traces_by_name(first))
                first_traces.insert(trace);
            ASSERT_EQ(first_traces.size(),
                      first_run == McrunFirstRun::StoppedReading ? 0u : std::size_t{SourceOnlyCases::kCases})
                << what;

            source.NewBatch(kShift);
            graphdoc::CTrovaDoc& second = same_document ? first : s.add();
            ASSERT_TRUE(mcrun_plot_all_out(s, source, choice, what)) << what;
            EXPECT_TRUE(messages.shown.empty())
                << what << ": " << (messages.shown.empty() ? "" : messages.shown[0].text);
            int new_traces = 0;
            for (const graph::CGraphPlot* plot : second.Plots())
                for (const graph::CGraphTrace* t : plot->Traces()) {
                    if (first_traces.count(t))
                        continue;
                    ++new_traces;
                    const std::string name = mcrun_lower(t->GetVectorName(1));
                    const int c = mcrun_case_of(name);
                    ASSERT_TRUE(c >= 1 && c <= SourceOnlyCases::kCases) << what << ": " << name;
                    mcrun_expect_case_values(*t, mcrun_expected_out(choice, c, kShift), what + ", batch 2 " + name);
                }
            EXPECT_EQ(new_traces, SourceOnlyCases::kCases) << what;
            // The first batch's traces still show (and keep) the first batch.
            for (const auto& [name, trace] : mcrun_traces_by_name(first))
                if (first_traces.count(trace))
                    mcrun_expect_case_values(*trace, mcrun_expected_out(choice, mcrun_case_of(name), 0.0),
                                             what + ", batch 1 " + name);
            platform::setMessageService(nullptr);
        }
}

// A trace that shows a vector of a case read for the first batch (as a
// command attaching it would) keeps that vector's points when the copies
// are dropped for the second batch, and is left with a record of its own.
TEST(MonteCarloRun, ATraceShowingAnOldCaseKeepsItsPointsWhenTheCasesAreReadAgain)
{
    const McrunChoice choice{false, "default - time", ""};
    platform::RecordingMessageService messages;
    platform::setMessageService(&messages);
    graphdoc::testing::ScriptDocuments s;
    SourceOnlyCases source(false);
    s.shell.source_reader = [&source](const std::string& x, const std::string& y) { return source.Read(x, y); };
    ASSERT_TRUE(mcrun_plot_all_out(s, source, choice, "batch 1"));
    graph::CGraphTrace* shown = nullptr;
    for (graph::CGraphPlot* plot : s.doc().Plots())
        for (graph::CGraphTrace* t : plot->Traces())
            if (mcrun_lower(t->GetVectorName(1)) == "l1c1_v(out)")
                shown = t;
    ASSERT_NE(shown, nullptr);
    // A read left in the interpreter under the case's name, its v(in)
    // shown by the trace.
    ASSERT_TRUE(viewerdlg::ProvideCasePlot(s.doc(), s.shell, {"l1c1", "v(in)", ""}));
    {
        script::ActiveScriptContext own(s.doc().Bridge()->Context());
        script::ScriptPlot* copy = script::plot_named("l1c1");
        ASSERT_NE(copy, nullptr);
        script::ScriptVector* v_in = script::vec_find_in_plot(copy, "v(in)");
        ASSERT_NE(v_in, nullptr);
        shown->AttachVector(1, v_in);
    }
    const std::vector<double> old_in = SourceOnlyCases::Values(1, "v(in)");
    ASSERT_EQ(mcrun_trace_values(*shown, 1), old_in);

    source.NewBatch(1000.0);
    ASSERT_TRUE(mcrun_plot_all_out(s, source, choice, "batch 2"));
    EXPECT_EQ(mcrun_trace_values(*shown, 1), old_in);
    ASSERT_NE(shown->GetDvec(1), nullptr);
    EXPECT_EQ(shown->GetDvec(1)->plot, nullptr) << "the trace still shares a dropped plot's vector";
    {
        script::ActiveScriptContext own(s.doc().Bridge()->Context());
        script::ScriptPlot* reread = script::plot_named("l1c1");
        EXPECT_TRUE(!reread || !script::vec_find_in_plot(reread, "v(in)")) << "the old read of v(in) is still held";
    }
    platform::setMessageService(nullptr);
}

} // namespace
} // namespace mcrun_test
