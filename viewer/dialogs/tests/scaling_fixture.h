// A graph document with one plot of two traces (x 0..10 or 1..1000) and a
// Scaling model following it, with the message service recorded.
#pragma once

#include "common/eng_number.h"
#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "viewer/dialogs/scaling_model.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace viewerdlg_test {

// Sets up a new document for each test and, through make_plot, a plot with the traces v1 and v2,
// on which the Scaling model is then updated. The recorder goes in before the document is made and
// comes out after it is destroyed, so messages from its whole life are caught. A test calls
// make_plot before it uses plot_, v1_ or v2_, which are null until then. The members are destroyed
// in reverse order: the model goes before the program, and the program before the shell it points
// to.
class ScalingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        platform::setMessageService(&messages_);
        doc_ = std::make_unique<graphdoc::CTrovaDoc>(program_);
        ASSERT_TRUE(doc_->OnNewDocument());
        doc_->Bridge()->Activate(true);
    }
    void TearDown() override
    {
        doc_.reset();
        platform::setMessageService(nullptr);
    }

    // A plot whose traces run over xs; "v1" is current. x limits xl..xh and
    // y limits yl..yh are stored (log10 units on a logarithmic x).
    void make_plot(std::vector<double> xs, bool x_log, double xl, double xh, double yl = 0, double yh = 10)
    {
        std::vector<double> ys(xs.size());
        // y is the index, so eleven points run from 0 to 10, which fits the default y limits.
        for (std::size_t i = 0; i < ys.size(); ++i)
            ys[i] = static_cast<double>(i);
        graph::ImportedPlot data;
        data.columns = {graph_test::column("time", xs), graph_test::column("v1", ys)};
        graph::ImportedPlot data2;
        data2.columns = {graph_test::column("time", xs), graph_test::column("v2", ys)};
        auto* first = new graph::CGraphTrace(data, doc_->NextWaveNumber());
        auto* second = new graph::CGraphTrace(data2, doc_->NextWaveNumber());
        script::ScriptPlot* sp = nullptr;
        script::ScriptVector* x = nullptr;
        plot_ = doc_->CreatePlot(first, sp, x);
        doc_->AppendPlot(plot_);
        doc_->SetCurrentPlot(plot_);
        std::vector<graph::CGraphTrace*> both{first, second};
        ASSERT_TRUE(plot_->PasteTraces(both));
        // The traces are looked up by name after the paste, so the members refer to what the plot
        // now holds.
        v1_ = plot_->FindTraceByName("v1");
        v2_ = plot_->FindTraceByName("v2");
        ASSERT_TRUE(v1_ && v2_);
        for (graph::CGraphTrace* t : {v1_, v2_}) {
            t->SetAxisLog(0, x_log);
            // For x from 1 to 1000 on a logarithmic axis the limits to pass are 0 and 3.
            t->SetLimits(0, xl, xh);
            t->SetLimits(1, yl, yh);
            t->SetSelected(false);
        }
        plot_->SetCurrentTrace(v1_);
        v1_->SetSelected(true);
        model_.Preview().SetGeometry({0, 0, 200, 100});
        model_.UpdateFromPlot(true);
    }
    double num(const std::string& text) const
    {
        double v = 0;
        EXPECT_TRUE(ParseEngNumber(text.c_str(), v)) << text;
        return v;
    }

    testsupport::TemporaryHive hive_;
    platform::RecordingMessageService messages_;
    graphdoc::RecordingViewerShell shell_;
    graphdoc::ViewerProgram program_{&shell_};
    std::unique_ptr<graphdoc::CTrovaDoc> doc_;
    graph::CGraphPlot* plot_ = nullptr;
    graph::CGraphTrace* v1_ = nullptr;
    graph::CGraphTrace* v2_ = nullptr;
    // The document is fetched anew on each call, since the model is built before SetUp creates it;
    // until then the function returns null.
    viewerdlg::ScalingModel model_{[this] { return doc_.get(); }};
};

} // namespace viewerdlg_test
