/*
 * Checks the text export of plotted waveforms: which vectors the selected traces give, how the
 * table is laid out, when rows are resampled evenly and what a write to disk answers. A test puts
 * traces into a plot, settles their selection, and only then lets CollectExportVectors gather the
 * list that ExportWaveformsText turns into text; ExportWaveforms covers the whole path to a file.
 * The cell and row helpers rebuild the expected text, so padding, tabs and line breaks are
 * compared character by character.
 */
#include "viewer/graph/export_waveforms.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using graph::CGraphPlot;
using graph::CGraphTrace;
using graph::ExportAnswers;

namespace {

using graph_test::column;

// One cell of the file: the text padded with blanks to 20 characters.
std::string cell(const std::string& text)
{
    // The size test guards an unsigned subtraction: for 25 characters, 20 - 25 would wrap to a
    // huge count. Such a text comes back whole, while "time" gains 16 blanks.
    return text + std::string(text.size() < 20 ? 20 - text.size() : 0, ' ');
}

// A data row opens with its line break instead of ending with one, so the header needs none of its
// own and the text ends right after the last cell.
std::string row(const std::vector<std::string>& cells)
{
    std::string text = "\r\n";
    for (std::size_t i = 0; i < cells.size(); ++i)
        text += (i ? "\t" : "") + cell(cells[i]);
    return text;
}

// Walks the interpreter's global plot list, so that a count before and after an export shows
// whether a temporary plot stayed.
int count_plots()
{
    int n = 0;
    for (const script::ScriptPlot* p = script::plot_list(); p; p = p->next)
        ++n;
    return n;
}

class ExportWaveforms : public ::testing::Test {
protected:
    // A trace over the columns; the plot takes it and its vectors, and it
    // becomes the current trace, the only one selected.
    CGraphTrace* add(std::vector<graph::ImportedColumn> columns)
    {
        graph::ImportedPlot data;
        data.columns = std::move(columns);
        auto* t = new CGraphTrace(data, static_cast<int>(plot.Traces().size()) + 1);
        plot.ShareTraceVectors(t);
        plot.AppendTrace(t);
        return t;
    }

    // A trace of y on the x vector of base, added as add does.
    CGraphTrace* add_on(const CGraphTrace* base, const graph::ImportedColumn& y)
    {
        // The x vector of base itself is passed on, not a copy of its values, which gives two
        // traces one x.
        auto* t = new CGraphTrace(base->GetVector(0), new graph::CGraphVector(y, 1),
                                  static_cast<int>(plot.Traces().size()) + 1);
        plot.ShareTraceVectors(t);
        plot.AppendTrace(t);
        return t;
    }

    CGraphPlot plot;
};

TEST_F(ExportWaveforms, RawRowsOfTheSelectedTracesInOrder)
{
    CGraphTrace* in = add({column("time", {0, 0.5, 1}), column("v(in)", {1, 2, 3})});
    CGraphTrace* out = add_on(in, column("v(out)", {0.1, -2.5, 1e-20}));
    add_on(in, column("v(off)", {7, 7, 7}));
    CGraphTrace* other_length = add({column("t2", {0, 1}), column("v(short)", {4, 5})});
    // Adding leaves just the newest trace selected, so the selection is rebuilt by hand; v(off)
    // stays out of it.
    plot.SelectAllTraces(false);
    for (CGraphTrace* t : {in, out, other_length})
        t->SetSelected(true);
    ASSERT_EQ(plot.Traces().front(), other_length) << "the current trace is visited last";

    const graph::ExportVectors list = graph::CollectExportVectors(plot);
    // The trace at the front has 2 points, yet the table takes its length from the ones visited
    // before it.
    EXPECT_EQ(list.length, 3);
    EXPECT_EQ(list.names, (std::vector<std::string>{"time", "v(in)", "v(out)"})) << "shared x once; other lengths out";
    // Numbers carry up to 17 significant digits, enough to read back the same double: 0.1 becomes
    // 0.10000000000000001, while 0.5 is exact and stays short.
    const std::string want = cell("time") + "\t" + cell("v(in)") + "\t" + cell("v(out)") +
                             row({"0", "1", "0.10000000000000001"}) + row({"0.5", "2", "-2.5"}) +
                             row({"1", "3", "9.9999999999999995e-21"});
    EXPECT_EQ(graph::ExportWaveformsText(list, {}), want);
}

TEST_F(ExportWaveforms, WhatTheDialogIsShown)
{
    CGraphTrace* a = add({column("time", {1, 2, 4}), column("v(a)", {1, 2, 3})});
    add_on(a, column("v(b)", {1, 2, 4}));
    a->SetSelected(true);
    graph::ExportVectors list = graph::CollectExportVectors(plot);
    EXPECT_EQ(list.JoinedNames(), "time\r\nv(a)\r\nv(b)");
    EXPECT_DOUBLE_EQ(list.x_span, 3);
    EXPECT_TRUE(list.linearize_allowed);
    EXPECT_EQ(list.units_text, list.vectors.front()->GetUnitsText());
    add({column("x", {0, 2, 1}), column("v(c)", {1, 2, 3})});
    list = graph::CollectExportVectors(plot);
    EXPECT_FALSE(list.linearize_allowed) << "the current trace's x runs both ways";
}

TEST_F(ExportWaveforms, LongNamesAreWrittenWholeAndComplexDataByRealPart)
{
    graph::ImportedColumn z;
    z.name = "a_name_longer_than_twenty";
    z.complex = true;
    // Both imaginary parts are 9, so a 9 in the output would show that they leaked in.
    z.complex_values = {{1.5, 9}, {-3, 9}};
    z.minimum = -3;
    z.maximum = 1.5;
    add({column("frequency", {1, 10}), z});
    const std::string text = graph::ExportWaveformsText(graph::CollectExportVectors(plot), {});
    EXPECT_EQ(text, cell("frequency") + "\ta_name_longer_than_twenty" + row({"1", "1.5"}) + row({"10", "-3"}));
}

TEST_F(ExportWaveforms, LinearizedRowsRunEvenlyFromStartToStop)
{
    add({column("time", {0, 1, 4}), column("v(x)", {0, 2, 8})});
    const int plots = count_plots();
    const std::string text = graph::ExportWaveformsText(graph::CollectExportVectors(plot), {true, 101, ""});
    EXPECT_EQ(count_plots(), plots) << "no interpreter plot is left behind";
    std::vector<std::string> lines;
    std::size_t at = text.find("\r\n");
    // Starting at the first line break skips the header. The last row has no break after it, so
    // next is npos and substr takes the rest.
    while (at != std::string::npos) {
        const std::size_t next = text.find("\r\n", at + 2);
        lines.push_back(text.substr(at + 2, next == std::string::npos ? next : next - at - 2));
        at = next;
    }
    ASSERT_EQ(lines.size(), 101u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf\t%lf", &x, &y), 2) << lines[i];
        // 101 points over 0 to 4 make 100 steps of 0.04. The source points lie on y = 2x, so row
        // 50 must hold 2 and 4.
        EXPECT_NEAR(x, 0.04 * static_cast<double>(i), 1e-12) << i;
        EXPECT_NEAR(y, 2 * x, 1e-9) << i;
    }
    EXPECT_EQ(lines.front().substr(0, 20), cell("0"));
    // The last x must print as exactly 4; a sum of rounded steps could pass the tolerance above
    // and still print other digits.
    EXPECT_EQ(lines.back().substr(0, 20), cell("4"));
}

TEST_F(ExportWaveforms, RawRowsWhenLinearizeCannotApply)
{
    struct Case {
        const char* what;
        std::vector<double> x;
        int points;
    };
    const Case cases[] = {
        {"fewer than 3 points", {0, 1, 2}, 2},
        {"x running both ways", {0, 2, 1}, 11},
    };
    for (const Case& c : cases) {
        CGraphPlot p;
        graph::ImportedPlot data;
        data.columns = {column("x", c.x), column("y", {5, 6, 7})};
        auto* t = new CGraphTrace(data, 1);
        p.ShareTraceVectors(t);
        p.AppendTrace(t);
        t->SetSelected(true);
        const std::string text = graph::ExportWaveformsText(graph::CollectExportVectors(p), {true, c.points, ""});
        // Each row brings one line feed and the header none, so 3 means the raw points; resampling
        // would give 2 or 11.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << c.what;
        EXPECT_NE(text.find(row({"5"}).substr(2)), std::string::npos) << c.what;
    }
}

TEST_F(ExportWaveforms, WritesTheFileOrSaysWhyNot)
{
    const auto dir = std::filesystem::temp_directory_path() / "korvalen_export_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "wave.txt").string();
    // A file left by an earlier run would defeat the check that none is created.
    std::filesystem::remove(path);

    CGraphTrace* t = add({column("time", {0, 1}), column("v(a)", {2, 3})});
    t->SetSelected(false);
    EXPECT_EQ(graph::ExportWaveforms(plot, {false, 101, path}).result, graph::ExportResult::NothingToExport);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing selected: no file";

    t->SetSelected(true);
    EXPECT_EQ(graph::ExportWaveforms(plot, {false, 101, path}).result, graph::ExportResult::Written);
    // Binary mode keeps the CR LF pairs as written, where text mode may turn them into single line
    // feeds.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), cell("time") + "\t" + cell("v(a)") + row({"0", "2"}) + row({"1", "3"}));

    const std::string bad = (dir / "missing" / "wave.txt").string();
    const graph::ExportOutcome failed = graph::ExportWaveforms(plot, {false, 101, bad});
    EXPECT_EQ(failed.result, graph::ExportResult::CannotCreate);
    EXPECT_NE(failed.message.find(bad), std::string::npos) << failed.message;
    std::filesystem::remove_all(dir);
}

} // namespace
