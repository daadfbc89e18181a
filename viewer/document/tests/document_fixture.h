// A viewer program with a recording shell and a preferences hive in a
// temporary folder, and small makers of plots and traces for the document
// tests.
#pragma once

#include "platform/registry.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace doc_test {

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/korvalen-doc-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        hive_folder_ = folder;
        platform::setHiveFile(platform::RegHive::CurrentUser, hive_folder_ + "/user.reg");
        program = std::make_unique<graphdoc::ViewerProgram>(&shell);
    }
    void TearDown() override
    {
        program.reset();
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        std::error_code ignored;
        std::filesystem::remove_all(hive_folder_, ignored);
    }

    // A new document, prepared as the New command prepares one.
    std::unique_ptr<graphdoc::CTrovaDoc> new_document()
    {
        auto doc = std::make_unique<graphdoc::CTrovaDoc>(*program);
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }

    // A plot area of the document at the end of its plot list, with a name
    // (empty: the document's next one) and a rectangle.
    static graph::CGraphPlot* add_plot(graphdoc::CTrovaDoc& doc, const std::string& name = {},
                                       int left = 0, int bottom = 0, int width = 0, int height = 0)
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
    static graph::CGraphTrace* make_trace(const std::string& x_name, std::vector<double> x,
                                          const std::string& y_name, std::vector<double> y, int wave = 0)
    {
        graph::ImportedPlot data;
        data.title = "test";
        data.analysis_type = "tran";
        data.plot_name = "tran1";
        data.columns.push_back(column(x_name, std::move(x)));
        data.columns.push_back(column(y_name, std::move(y)));
        return new graph::CGraphTrace(data, wave);
    }

    static graph::ImportedColumn column(const std::string& name, std::vector<double> values)
    {
        graph::ImportedColumn c;
        c.name = name;
        c.unit_kind = 2;
        c.real = std::move(values);
        c.minimum = *std::min_element(c.real.begin(), c.real.end());
        c.maximum = *std::max_element(c.real.begin(), c.real.end());
        return c;
    }

    graphdoc::RecordingViewerShell shell;
    std::unique_ptr<graphdoc::ViewerProgram> program;

private:
    std::string hive_folder_;
};

} // namespace doc_test
