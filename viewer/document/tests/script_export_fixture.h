// A graph document built by hand for the script export tests: plot areas
// with traces whose vectors carry the lines that made them, labels and the
// master-trace link, without running any script.
#pragma once

#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_smith.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include <string>
#include <utility>
#include <vector>

namespace graphdoc_test {

// One trace: its y name and the script line its data came from.
struct TraceSource {
    std::string y;
    std::string source;
};

class ExportDocument : public graphdoc::CTrovaDoc {
public:
    using CTrovaDoc::CTrovaDoc;

    graph::CGraphPlot* add_plot(const std::string& name, const std::vector<TraceSource>& traces, bool smith = false)
    {
        graph::CGraphPlot* plot = smith ? new graph::CSmithPlot(this) : new graph::CGraphPlot(this);
        plot->Rename(name);
        for (const TraceSource& t : traces)
            add_trace_to(plot, t);
        AppendPlot(plot);
        // As a document read from its file: nothing changed yet.
        SetModifiedFlag(false);
        return plot;
    }
    graph::CGraphTrace* add_trace_to(graph::CGraphPlot* plot, const TraceSource& t)
    {
        graph::ImportedPlot data;
        data.plot_name = "tran1";
        data.columns = {graph_test::column("time", {0, 1e-3}), graph_test::column(t.y, {0, 5})};
        auto* trace = new graph::CGraphTrace(data, ++waves_);
        trace->GetDvec(1)->source_text = t.source;
        plot->InsertTrace(trace, 0, false);
        return trace;
    }
    // A plot made for a script plot that nothing was plotted into.
    void add_pending_plot(const std::string& name)
    {
        auto* plot = new graph::CGraphPlot(this);
        plot->Rename(name);
        pending_plots_.push_back(plot);
    }
    void add_label(graph::CBaseLabel* label) { labels_.push_back(label); }
    void link_master(graph::CGraphPlot* plot, graph::CGraphTrace* trace)
    {
        master_plot_ = plot;
        master_trace_ = trace;
    }

private:
    int waves_ = 0;
};

} // namespace graphdoc_test
