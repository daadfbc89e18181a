// A viewer program with a recording shell and a preferences hive in a
// temporary folder, and small makers of plots and traces for the document
// tests.
#pragma once

#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/tests/doc_fixture.h"
#include "viewer/graph/graph_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace doc_test {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        program = std::make_unique<graphdoc::ViewerProgram>(&shell);
    }
    void TearDown() override { program.reset(); }

    // A new document, prepared as the New command prepares one.
    std::unique_ptr<graphdoc::CTrovaDoc> new_document()
    {
        auto doc = std::make_unique<graphdoc::CTrovaDoc>(*program);
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }

    // A plot area of the document at the end of its plot list, with a name
    // (empty: the document's next one) and a rectangle.
    static graph::CGraphPlot* add_plot(graphdoc::CTrovaDoc& doc, const std::string& name = {}, int left = 0,
                                       int bottom = 0, int width = 0, int height = 0)
    {
        auto* plot = new graph::CGraphPlot(&doc);
        if (!name.empty())
            plot->Rename(name);
        plot->left = left;
        plot->bottom = bottom;
        plot->width = width;
        plot->height = height;
        doc.AppendPlot(plot);
        return plot;
    }

    // A trace of real columns x and y (volts), not yet in any plot.
    static graph::CGraphTrace* make_trace(const std::string& x_name, std::vector<double> x, const std::string& y_name,
                                          std::vector<double> y, int wave = 0)
    {
        graph::ImportedPlot data;
        data.title = "test";
        data.analysis_type = "tran";
        data.plot_name = "tran1";
        data.columns.push_back(graph_test::column(x_name, std::move(x)));
        data.columns.push_back(graph_test::column(y_name, std::move(y)));
        return new graph::CGraphTrace(data, wave);
    }

    graphdoc::RecordingViewerShell shell;
    std::unique_ptr<graphdoc::ViewerProgram> program;

private:
    testsupport::TemporaryHive hive_;
};

} // namespace doc_test
