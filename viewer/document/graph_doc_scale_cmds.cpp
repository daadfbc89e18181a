// The Graph Type menu: lin/log axes of the current plot and the document's
// one Smith chart, which shows every complex y vector of the other plots.
#include "viewer/document/graph_doc.h"

#include "viewer/document/graph_doc_undo.h"
#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_vector.h"

#include <new>

namespace graphdoc {

namespace {

// The data-source text of a chart trace: the last line of the vector's
// source text from its first "//", without leading blanks and slashes.
std::string smith_source_text(const graph::CGraphVector& vector)
{
    std::string text = vector.GetSourceText();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::size_t line = text.find_last_of("\r\n");
    if (line != std::string::npos)
        text.erase(0, line + 1);
    const std::size_t comment = text.find("//");
    if (comment != std::string::npos)
        text.erase(0, comment);
    const std::size_t start = text.find_first_not_of(" \t/");
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Whether a trace of the plot has a value at or below zero on the axis. A
// vector read from a filter keeps the non-positive mark of an empty one
// until its limits are computed again, while its minimum is known from the
// start: both are asked, so that the menu never offers a log axis that the
// command then refuses without a word.
bool holds_non_positive(const graph::CGraphPlot& plot, int axis)
{
    if (plot.AnyTraceMatches(axis))
        return true;
    for (const graph::CGraphTrace* trace : plot.Traces())
        if (const graph::CGraphVector* v = trace->GetVector(axis); v && v->Length() > 0 && v->Minimum() <= 0)
            return true;
    return false;
}

} // namespace

void CTrovaDoc::OnScaleType(int id)
{
    undo_sequence_ = 0;
    if (id == kScaleSmithChart) {
        if (smith_plot_)
            RemoveSmithPlot();
        else
            CreateSmithPlot();
        RefreshViewsAndScaling();
        return;
    }
    // The data may have changed since their limits were found: the
    // refusal of a log axis is decided on the values as they are now.
    if (ChangeScaleType(id, true) != 0)
        Shell().Beep(ViewerShell::Icon::Warning);
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateScaleType(int id) const
{
    const graph::CGraphPlot* plot = current_plot_;
    if (!plot)
        return {};
    const bool x_log = plot->IsAxisLog(0), y_log = plot->IsAxisLog(1);
    const bool nx = holds_non_positive(*plot, 0), ny = holds_non_positive(*plot, 1);
    switch (id) {
    case kScaleLinear: return {true, !x_log && !y_log};
    case kScaleLinearLog: return {!ny, !x_log && y_log};
    case kScaleLogLinear: return {!nx, x_log && !y_log};
    case kScaleLogLog: return {!nx && !ny, x_log && y_log};
    case kScaleSmithChart: return {plot->HasComplexYVector() || plot == smith_plot_, smith_plot_ != nullptr};
    default: return {};
    }
}

bool CTrovaDoc::CreateSmithPlot()
{
    bool added = false;
    try {
        std::vector<graph::CGraphVector*> complex;
        for (graph::CGraphPlot* plot : plots_) {
            if (plot == smith_plot_)
                continue;
            for (graph::CGraphTrace* trace : plot->Traces())
                if (graph::CGraphVector* y = trace->GetVector(1); y && y->IsComplex())
                    complex.push_back(y);
        }
        for (graph::CGraphVector* vector : complex) {
            if (!smith_plot_) {
                auto chart = std::make_unique<graph::CSmithPlot>(this);
                plots_.push_front(chart.get());
                smith_plot_ = chart.release();
            }
            if (smith_plot_->HasEqualVector(vector))
                continue;
            std::string source = smith_source_text(*vector);
            if (AddSmithTrace(vector)) {
                smith_plot_->GetCurrentTrace()->data_source = std::move(source);
                added = true;
            }
        }
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to create Smith plot.", ViewerShell::Icon::Error);
        return false;
    }
    return added;
}

bool CTrovaDoc::RemoveSmithPlot()
{
    if (!smith_plot_)
        return false;
    DeleteTraces(smith_plot_, true);
    return true;
}

// The chart owns a copy of the vector, shown by a new chart trace.
bool CTrovaDoc::AddSmithTrace(graph::CGraphVector* vector)
{
    auto* chart = dynamic_cast<graph::CSmithPlot*>(smith_plot_);
    if (!chart || !vector || chart->HasEqualVector(vector))
        return false;
    try {
        auto copy = std::make_unique<graph::CGraphVector>(*vector, false);
        auto trace = std::make_unique<graph::CSmithTrace>(copy.get(), NextWaveNumber());
        copy.release();
        graph::CGraphTrace* shown = trace.release();
        chart->AppendTrace(shown);
        RecordTraceAddition(shown, kUndoTraceAdded);
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to create Smith trace.", ViewerShell::Icon::Error);
        return false;
    }
    return true;
}

bool CTrovaDoc::AddTraceToSmithPlot(graph::CGraphTrace* trace)
{
    auto* chart = dynamic_cast<graph::CSmithPlot*>(smith_plot_);
    if (!chart || !trace || (trace->GetVector(0) && chart->HasEqualVector(trace->GetVector(0))))
        return false;
    const int wave = trace->GetWaveNumber();
    if (wave == 0 || FindTraceByWaveNumber(wave))
        trace->SetWaveNumber(NextWaveNumber());
    chart->AppendTrace(trace);
    try {
        RecordTraceAddition(trace, kUndoTraceAdded);
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to add trace.", ViewerShell::Icon::Error);
    }
    return true;
}

} // namespace graphdoc
