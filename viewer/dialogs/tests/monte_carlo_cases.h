// Monte Carlo output in a document's interpreter, as a run of the simulator
// leaves it: the plots "ref", "constants" and "prob" and one plot per case
// ("case1" ...), each with the scale "time" and the vector "v(out)".
#pragma once

#include "script/script.h"
#include "viewer/dialogs/monte_carlo_model.h"
#include "viewer/document/graph_doc.h"

#include <string>
#include <vector>

namespace viewerdlg::testing {

inline script::ScriptVector* AddCaseVector(script::ScriptPlot* plot, const std::string& name, script::RealData data)
{
    script::ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->flags = script::VEC_REAL | script::VEC_PERMANENT;
    script::vec_set_real(v, std::move(data));
    v->plot = plot;
    script::ScriptPlot* save = script::plot_cur();
    script::plot_cur_set(plot);
    script::vec_new(v, nullptr);
    script::plot_cur_set(save);
    return v;
}

// Makes the plots in the document's context; returns the plot list in the
// order a source lists them.
inline std::vector<std::string> MakeMonteCarloCases(graphdoc::CTrovaDoc& document, int cases, int points)
{
    script::ActiveScriptContext own(document.Bridge()->Context());
    std::vector<std::string> names{"ref", "prob"};
    for (int c = 0; c <= cases; ++c) {
        const std::string name = c == 0 ? "ref" : "case" + std::to_string(c);
        script::ScriptPlot* plot = script::plot_alloc("Transient Analysis");
        plot->name = name;
        script::plot_link(plot);
        script::RealData time(static_cast<std::size_t>(points)), out(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) {
            time[static_cast<std::size_t>(i)] = i * 1e-6;
            out[static_cast<std::size_t>(i)] = (1.0 + 0.01 * c) * (1.0 - 1.0 / (1.0 + i * 1e-2));
        }
        plot->default_scale = AddCaseVector(plot, "time", std::move(time));
        AddCaseVector(plot, "v(out)", std::move(out));
        if (c > 0)
            names.push_back(name);
    }
    script::ScriptPlot* prob = script::plot_alloc("prob");
    prob->name = "prob";
    script::plot_link(prob);
    prob->default_scale = AddCaseVector(prob, "index", script::RealData(static_cast<std::size_t>(cases), 0.0));
    return names;
}

// A source that lists those plots.
class CasesSource : public MonteCarloSource {
public:
    explicit CasesSource(std::vector<std::string> plots) : plots_(std::move(plots)) {}
    std::int32_t PlotVectors(const std::string& plot, std::string& list) override
    {
        list = plot == "prob" ? std::string("index\x04\n") : std::string("time\x04\nv(out)\n");
        return 0;
    }
    std::string UsableModifiers(const std::string&) override { return {}; }
    std::vector<std::string> SourcePlots() const override { return plots_; }
    void SelectSourcePlot(const std::string&, const std::string&) override {}
    void SetRescaleMode(int) override {}

private:
    std::vector<std::string> plots_;
};

} // namespace viewerdlg::testing
