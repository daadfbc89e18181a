// A graph document over a recording shell, with its preferences in a
// temporary user hive, and helpers that fill it with small traces and labels
// and write what it holds as comparable text.
#pragma once

#include "platform/recording_dc.h"
#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_label.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace graphdoc_test {

using graph::CGraphPlot;
using graph::CGraphTrace;
using graphdoc::CTrovaDoc;

// A trace of y over time 0..3 as an import filter hands it over; wave -1
// asks the document for a free wave number.
inline CGraphTrace* imported_trace(const std::string& y, std::vector<double> ys = {1, 2, 3, 4}, int wave = -1)
{
    graph::ImportedPlot data;
    data.plot_name = "tran1";
    data.analysis_type = "tran";
    data.columns = {graph_test::column("time", {0, 1, 2, 3}), graph_test::column(y, std::move(ys))};
    return new CGraphTrace(data, wave);
}

// The trace of ys over xs ("time" and y) with the document's next wave number.
inline CGraphTrace* time_trace(CTrovaDoc& doc, const std::string& y, std::vector<double> xs, std::vector<double> ys)
{
    graph::ImportedPlot data;
    data.columns = {graph_test::column("time", std::move(xs)), graph_test::column(y, std::move(ys))};
    return new CGraphTrace(data, doc.NextWaveNumber());
}

// The trace shown in a new plot that becomes the document's current one;
// nullptr when the plot refuses it.
inline CGraphPlot* show_in_new_plot(CTrovaDoc& doc, CGraphTrace* trace)
{
    script::ScriptPlot* script_plot = nullptr;
    script::ScriptVector* x = nullptr;
    CGraphPlot* plot = doc.CreatePlot(trace, script_plot, x);
    doc.AppendPlot(plot);
    doc.SetCurrentPlot(plot);
    std::vector<CGraphTrace*> one{trace};
    return plot->PasteTraces(one) ? plot : nullptr;
}

// The trace shown in a new plot of that name, appended to the document
// without changing its current plot.
inline CGraphPlot* add_named_plot(CTrovaDoc& doc, const std::string& name, CGraphTrace* trace)
{
    script::ScriptPlot* script_plot = nullptr;
    script::ScriptVector* x = nullptr;
    CGraphPlot* plot = doc.CreatePlot(trace, script_plot, x);
    plot->Rename(name);
    doc.AppendPlot(plot);
    std::vector<CGraphTrace*> one{trace};
    plot->PasteTraces(one);
    return plot;
}

// A view of 800 x 600 pixels that draws nothing, for the mouse handlers.
class QuietView : public graph::LabelView {
public:
    platform::Rect32 ClientRect() const override { return {0, 0, 800, 600}; }
    void InvalidateRect(const platform::Rect32&, bool) override {}
    // What the view hands the handlers.
    graphdoc::MouseInput input()
    {
        return {ClientRect(), false, this, [] { return std::make_unique<platform::RecordingDC>(); }};
    }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        program_ = std::make_unique<graphdoc::ViewerProgram>(&shell);
        doc_ = std::make_unique<CTrovaDoc>(*program_);
        ASSERT_TRUE(doc_->OnNewDocument());
        doc_->Bridge()->Activate(true);
    }
    void TearDown() override
    {
        doc_.reset();
        program_.reset();
    }

    CTrovaDoc& doc() { return *doc_; }

    // The trace y added to the plot of that name, made when missing.
    CGraphTrace* add(const std::string& plot_name, const std::string& y, std::vector<double> ys = {1, 2, 3, 4})
    {
        doc_->ClearUndoCount();
        CGraphTrace* trace = imported_trace(y, std::move(ys));
        CGraphPlot* plot = doc_->GetPlotByName(plot_name, false);
        if (!plot) {
            script::ScriptPlot* script_plot = nullptr;
            script::ScriptVector* x = nullptr;
            plot = doc_->CreatePlot(trace, script_plot, x);
            plot->Rename(plot_name);
            doc_->AppendPlot(plot);
            doc_->SetCurrentPlot(plot);
        }
        std::vector<CGraphTrace*> one{trace};
        return plot->PasteTraces(one) ? plot->FindTraceByName(y) : nullptr;
    }
    // The trace y of the plot; a test that asks for a missing one fails.
    CGraphTrace& trace(const std::string& plot_name, const std::string& y)
    {
        CGraphPlot* plot = doc_->GetPlotByName(plot_name, true);
        CGraphTrace* found = plot ? plot->FindTraceByName(y) : nullptr;
        if (!found)
            throw std::runtime_error("no trace " + plot_name + "." + y);
        return *found;
    }
    // A label with a text at a position, recorded as a new label.
    graph::CTextLabel* add_label(const std::string& text, int x, int y, CGraphTrace* linked = nullptr)
    {
        doc_->ClearUndoCount();
        auto* label = new graph::CTextLabel(doc_.get(), x, y, text, platform::LogFont{});
        label->trace = linked;
        doc_->AppendLabel(label);
        doc_->RecordLabelAddition(label);
        return label;
    }
    // The kind of the newest undo record, -1 with none.
    int top_kind() { return doc_->GetUndoChain().IsEmpty() ? -1 : doc_->GetUndoChain().Records().front()->kind; }
    std::vector<std::string> plot_names(bool pending = false)
    {
        std::vector<std::string> names;
        for (const CGraphPlot* p : pending ? doc_->PendingPlots() : doc_->Plots())
            names.push_back(p->GetName());
        return names;
    }
    // The interpreter's expansion of an alias in the document's context ("" when none).
    std::string alias(const std::string& name)
    {
        script::ActiveScriptContext own(doc_->Bridge()->Context());
        for (const auto& [alias_name, text] : script::vector_alias_list())
            if (alias_name == name)
                return text;
        return {};
    }

    // What undo and redo must bring back: plots in order with their traces
    // (by name: the order within a plot is not kept), pending plots, labels,
    // margins, run number, wave-number use counts and the "w" aliases.
    std::string snapshot()
    {
        std::ostringstream out;
        for (bool pending : {false, true})
            for (const CGraphPlot* p : pending ? doc_->PendingPlots() : doc_->Plots()) {
                // A plot retired empty is kept only for undo: it is not shown.
                if (pending && doc_->SavedPlotIndex(p) >= 0 && p->GetTraceCount(true) == 0)
                    continue;
                out << (pending ? "pending " : "plot ") << p->GetName() << "\n";
                std::vector<std::string> traces;
                for (const graph::TraceList* list : {&p->Traces(), &p->Removed()})
                    for (const CGraphTrace* t : *list)
                        traces.push_back(describe(*t, list == &p->Removed()));
                std::sort(traces.begin(), traces.end());
                for (const std::string& t : traces)
                    out << "  " << t << "\n";
            }
        // Labels that come back are appended: their order is not kept either.
        std::vector<std::string> labels;
        for (const graph::CBaseLabel* l : doc_->Labels())
            labels.push_back("label '" + text_of(*l) + "' " + std::to_string(l->position.x) + "," +
                             std::to_string(l->position.y) + "\n");
        std::sort(labels.begin(), labels.end());
        for (const std::string& l : labels)
            out << l;
        out << "margins " << doc_->margin_left_ << " " << doc_->margin_top_ << " " << doc_->margin_right_ << " "
            << doc_->margin_bottom_ << " run " << doc_->update_run_number_ << " autolabels " << doc_->auto_scale_labels_
            << "\nuses";
        std::vector<std::int32_t> uses = doc_->wave_number_uses_;
        while (!uses.empty() && uses.back() == 0)
            uses.pop_back();
        for (std::int32_t n : uses)
            out << " " << n;
        script::ActiveScriptContext own(doc_->Bridge()->Context());
        auto aliases = script::vector_alias_list();
        std::sort(aliases.begin(), aliases.end());
        for (const auto& [name, text] : aliases)
            if (name.size() > 1 && name[0] == 'w' && std::isdigit(static_cast<unsigned char>(name[1])))
                out << "\n" << name << "=" << text;
        return out.str();
    }

    static std::string text_of(const graph::CBaseLabel& label)
    {
        const auto* text = dynamic_cast<const graph::CTextLabel*>(&label);
        return text ? text->text : label.added_text;
    }

    static std::string describe(const CGraphTrace& t, bool parked)
    {
        std::ostringstream out;
        const graph::TraceStyle& s = t.Style();
        out << (parked ? "parked " : "") << t.GetVectorName(1) << " w" << t.GetWaveNumber() << " y[" << t.AxisMinimum(1)
            << "," << t.AxisMaximum(1) << "] x[" << t.AxisMinimum(0) << "," << t.AxisMaximum(0) << "] style "
            << s.colour << "/" << s.line_style << "/" << s.width << (t.IsVisible() ? " shown" : " hidden");
        return out.str();
    }

    graphdoc::RecordingViewerShell shell;

private:
    testsupport::TemporaryHive hive_;
    std::unique_ptr<graphdoc::ViewerProgram> program_;
    std::unique_ptr<CTrovaDoc> doc_;
};

} // namespace graphdoc_test
