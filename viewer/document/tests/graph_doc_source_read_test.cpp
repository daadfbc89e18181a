// Vectors a script names, read afresh from the data source through the
// shell: the entry's order (interpreter data first, the source first for
// a retry or the DSP-communicator filter), where the read trace goes, and
// what stays behind when no trace is made.
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/tests/imported_columns.h"

#include <gtest/gtest.h>

#include <map>

namespace graphdoc::testing {
namespace {

using Names = std::vector<std::string>;

// A data source of y vectors over time 0..3 (volts), answered by name.
class SourceRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.shell.source_reader = [this](const std::string&, const std::string& y) {
            ViewerShell::SourceVectorRead read;
            const auto found = source.find(y);
            if (found == source.end()) {
                read.reason = "no such vector";
                return read;
            }
            graph::ImportedPlot data;
            data.plot_name = "tran1";
            data.columns = {graph_test::column("time", {0, 1, 2, 3}), graph_test::column(y, found->second)};
            read.trace = new graph::CGraphTrace(data, 0);
            return read;
        };
    }
    CTrovaDoc& doc() { return s.doc(); }
    std::string output() { return doc().bridge()->pending_output(); }
    Names all_traces()
    {
        Names names = ScriptDocuments::trace_names(doc().plots());
        for (const std::string& n : ScriptDocuments::trace_names(doc().pending_plots()))
            names.push_back(n);
        return names;
    }

    ScriptDocuments s;
    std::map<std::string, std::vector<double>> source = {{"v(out)", {0, 0.5, 0.75, 0.875}}};
};

TEST_F(SourceRead, ANameTheInterpreterLacksIsReadFromTheSource)
{
    EXPECT_EQ(s.run("print v(out)[2]"), 0) << output();
    EXPECT_NE(output().find("= 0.75"), std::string::npos) << output();
    EXPECT_EQ(s.shell.source_reads.size(), 1u);
    EXPECT_EQ(all_traces(), (Names{"X"}));
}

} // namespace
} // namespace graphdoc::testing
