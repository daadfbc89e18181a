// sortvec, append, palter, halter and nameplot: what each does to a
// vector and its plot, and their refusals.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

class VectorCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        run("setplot new");
        run("compose time values 0 1 2");
        run("compose v values 3 1 2");
    }

    void run(const std::string& line) { cp_evloop(line); }

    std::vector<double> values(const std::string& name) { return script_test::real_values(name); }

    std::string output(const std::string& line)
    {
        sink.transcript.clear();
        run(line);
        return sink.transcript;
    }

    StringSink sink;
    RecordingGraphHooks hooks;
    ScriptSession session{&sink, &hooks};
};

TEST_F(VectorCommands, SortvecSortsRealValuesOnly)
{
    run("sortvec v");
    EXPECT_EQ(values("v"), (std::vector<double>{1, 2, 3}));
    run("let c = v + j(1)");
    run("compose w values 3 1 2");
    run("let c = w + j(1)");
    run("sortvec c");
    EXPECT_EQ(vec_get("c")->cxpart(0), cplx(3, 1));
}

TEST_F(VectorCommands, AppendJoinsVectorsOfOneKind)
{
    run("compose five values 4 5 6 7 8");
    EXPECT_EQ(output("append v five"), "");
    EXPECT_EQ(values("v"), (std::vector<double>{3, 1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(vec_get("v")->length, 8);
    // A missing target is made by let from the source.
    run("append fresh five");
    EXPECT_EQ(values("fresh"), (std::vector<double>{4, 5, 6, 7, 8}));
    run("let c = five + j(1)");
    EXPECT_EQ(output("append v c"), "Error: Can't append mixed real and complex types\n");
    EXPECT_EQ(output("append v nothing"), "Error: invalid vectors in append\n");
    run("append c c");
    EXPECT_EQ(vec_get("c")->length, 10);
}

TEST_F(VectorCommands, PalterPutsSortedValuesOnProbabilityPaper)
{
    run("palter v");
    EXPECT_EQ(values("v"), (std::vector<double>{1, 2, 3}));
    const std::vector<double> scale = values("time");
    ASSERT_EQ(scale.size(), 3u);
    // The middle of the distribution sits at 0, the quantiles symmetrically around it.
    EXPECT_NEAR(scale[1], 0, 1e-3);
    EXPECT_NEAR(scale[0], -scale[2], 1e-2);
    EXPECT_LT(scale[0], 0);
    EXPECT_EQ(vec_get("v")->grid_type, 7);
    EXPECT_EQ(vec_get("time")->grid_type, 7);
    EXPECT_EQ(vec_get("v")->source_text.substr(vec_get("v")->source_text.rfind('\n') + 1), "palter v");
    EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "vector_changed"), hooks.calls.end());
}

TEST_F(VectorCommands, HalterCountsValuesInBinsOfTheSpread)
{
    run("setplot new");
    run("compose time values 0 1 2 3 4 5 6 7 8 9");
    run("compose h values 10 3 5 1 7 2 9 4 8 6");
    run("halter h");
    // Ten values spread evenly: five bins of one standard deviation.
    const std::vector<double> counts = values("h");
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0.0), 10);
    const std::vector<double> centres = values("time");
    ASSERT_EQ(centres.size(), 5u);
    const double spread = std::sqrt((38.5 - 5.5 * 5.5) * 10 / 9);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(centres[static_cast<std::size_t>(k)], 5.5 - 2.5 * spread + k * spread, 1e-12) << k;
    // Values at most one spread and a half from the mean fall in the three middle bins.
    EXPECT_EQ(counts[0] + counts[4], 2);
    EXPECT_EQ(vec_get("h")->grid_type, 8);
    EXPECT_EQ(plot_cur()->cursors.size(), 2u);
    EXPECT_EQ(plot_cur()->cursors[0], centres.front());
    EXPECT_EQ(hooks.calls.back().rfind("set_x_limits 0 ", 0), 0u);
    run("compose same values 2 2 2 2 2 2 2 2 2 2");
    EXPECT_EQ(output("halter same"), "Error: the values of same do not spread; there is no histogram\n");
}

TEST_F(VectorCommands, NameplotRenamesOrLists)
{
    run("nameplot mine ac");
    EXPECT_EQ(plot_cur()->name, "mine");
    EXPECT_EQ(plot_cur()->type_name, "ac");
    const std::string listing = output("nameplot");
    EXPECT_NE(listing.find("Current mine\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("constants"), std::string::npos) << listing;
}

// Two plots: "source" over 0, 1, 2 with v = 1, 2, 3 and u = 0, 0, 6, then
// the current plot "target" over the given scale with w on it.
class CopyCommand : public VectorCommands {
protected:
    void twoPlots(const std::string& targetScale, const std::string& wValues)
    {
        run("setplot new");
        run("compose time values 0 1 2");
        run("compose v values 1 2 3");
        run("compose u values 0 0 6");
        plot_cur()->name = "source";
        run("setplot new");
        run("compose time values " + targetScale);
        run("compose w values " + wValues);
        plot_cur()->name = "target";
    }

    // The store's copy body on one word (the copy command shows the vector
    // as a trace instead); what it printed.
    std::string copy(const std::string& word)
    {
        sink.transcript.clear();
        copy_words({word});
        return sink.transcript;
    }
};

TEST_F(CopyCommand, AVectorOnTheSameScaleIsCopiedAsItIs)
{
    twoPlots("0 1 2", "7 8 9");
    EXPECT_EQ(copy("source.v"), "");
    EXPECT_EQ(values("v#source"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(vec_get("v#source")->plot, plot_cur());
    EXPECT_EQ(plot_cur()->vectors->name, "v#source"); // at the head of the list
}

TEST_F(CopyCommand, OtherScalesAreMergedAndTheCurrentPlotResampled)
{
    twoPlots("0 0.5 1 1.5 2", "0 1 2 3 4");
    copy("source.v");
    EXPECT_EQ(values("v#source"), (std::vector<double>{1, 1.5, 2, 2.5, 3}));
    EXPECT_EQ(values("time"), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    EXPECT_EQ(values("w"), (std::vector<double>{0, 1, 2, 3, 4}));
    // A scale with points of its own: the union, and every vector on it.
    twoPlots("0 2", "0 4");
    copy("source.v");
    EXPECT_EQ(values("time"), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(values("w"), (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(values("v#source"), (std::vector<double>{1, 2, 3}));
}

TEST_F(CopyCommand, AWholePlotBringsEveryVectorButItsScale)
{
    twoPlots("0 1 2", "7 8 9");
    copy("source");
    EXPECT_EQ(values("v#source"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(values("u#source"), (std::vector<double>{0, 0, 6}));
    EXPECT_EQ(vec_get("time#source"), nullptr);
}

TEST_F(CopyCommand, RefusalsSayWhy)
{
    twoPlots("0 1 2", "7 8 9");
    run("let c = w + j(1)");
    run("setplot source");
    run("let k = v + j(1)");
    run("setplot target");
    struct Case {
        const char* word;
        const char* message;
    } cases[] = {
        {"target", "Warning: the plot  target. is the current plot\n"},
        {"w", "Warning: the vector as w. is already in the current plot\n"},
        {"source.k", "Can't do complex copy yet\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(copy(c.word), c.message) << c.word;
    EXPECT_NE(copy("nothing").find("Error: no such vector as nothing.\n"), std::string::npos);
}

} // namespace
