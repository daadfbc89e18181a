// The plot command with an x other than the plot's scale: y against x
// beside x and y against the scale, over copies the interpreter keeps.
#include "viewer/document/tests/script_document.h"

#include <gtest/gtest.h>

namespace graphdoc::testing {
namespace {

using Names = std::vector<std::string>;

// The plot "tran" over the scale time_x_1 = 0..3 shows v = 2 time_x_1;
// time_x_2 is a second x of the same kind (its name has the scale's stem).
class PlotAgainstOtherX : public ::testing::Test {
protected:
    // The script plots v but only computes time_x_2, which holds 0.5 to 3.5, so a test can tell
    // which traces its own plot command adds.
    void SetUp() override
    {
        ASSERT_EQ(s.run("let time_x_1 = vector(4)\r\nnewplot tran time_x_1\r\nlet v = time_x_1 * 2\r\nplot v\r\n"
                        "let time_x_2 = time_x_1 + 0.5"),
                  0);
        output().clear();
    }
    CTrovaDoc& doc() { return s.doc(); }
    graph::CGraphPlot& plot() { return *doc().Plots().front(); }
    Names shown() { return ScriptDocuments::trace_names(doc().Plots()); }
    std::string& output() { return doc().Bridge()->PendingOutput(); }
    // The vectors of the plot's interpreter plot named name, in list order.
    std::vector<script::ScriptVector*> vectors_named(const std::string& name)
    {
        std::vector<script::ScriptVector*> found;
        for (script::ScriptVector* v = plot().GetScriptPlot()->vectors; v; v = v->next)
            if (v->name == name)
                found.push_back(v);
        return found;
    }
    ScriptDocuments s;
};

// Both cases must end with the same three traces. When time_x_2 is not shown yet, the command adds
// it against the scale and then v against it; when it is shown already, only v against time_x_2 is
// added.
TEST_F(PlotAgainstOtherX, AddsXAndYAgainstTheScaleWhereMissingAndYAgainstX)
{
    const struct {
        const char* before;
        Names expected;
    } cases[] = {
        {"", {"Tran:time_x_2,v/3", "Tran:time_x_1,time_x_2/2", "Tran:time_x_1,v/1"}},
        {"plot time_x_2", {"Tran:time_x_2,v/3", "Tran:time_x_1,time_x_2/2", "Tran:time_x_1,v/1"}},
    };
    for (const auto& c : cases) {
        // Each case needs a new document, because the first one leaves time_x_2 on its plot and
        // the second must begin from its own script.
        ScriptDocuments fresh;
        ASSERT_EQ(fresh.run("let time_x_1 = vector(4)\r\nnewplot tran time_x_1\r\nlet v = time_x_1 * 2\r\nplot v\r\n"
                            "let time_x_2 = time_x_1 + 0.5\r\n" +
                            std::string(c.before)),
                  0);
        fresh.run("plot v time_x_2");
        CTrovaDoc& d = fresh.doc();
        // The shortened word matches both "Error" and "error".
        EXPECT_EQ(d.Bridge()->PendingOutput().find("rror"), std::string::npos) << d.Bridge()->PendingOutput();
        EXPECT_EQ(ScriptDocuments::trace_names(d.Plots()), c.expected) << c.before;
        ASSERT_EQ(d.Plots().size(), 1u);
        // The pair asked for must become the current trace, whichever traces were added beside it;
        // column 0 is the x and column 1 the y.
        const graph::CGraphTrace* current = d.Plots().front()->GetCurrentTrace();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetVectorName(0) + "," + current->GetVectorName(1), "time_x_2,v") << c.before;
    }
}

// Two traces show v here, but a vector has a single graph_link. The copy lets each trace have a v
// that links back to it: vs[0] to the trace against the scale, vs[1] to the one against time_x_2.
TEST_F(PlotAgainstOtherX, YAgainstXShowsPermanentCopiesAndThePlotKeepsItsScale)
{
    s.run("plot v time_x_2");
    script::ActiveScriptContext own(doc().Bridge()->Context());
    EXPECT_EQ(plot().GetScriptPlot()->default_scale->name, "time_x_1");
    const auto vs = vectors_named("v");
    ASSERT_EQ(vs.size(), 2u) << "the original and, behind it, its copy";
    const graph::CGraphTrace* current = plot().GetCurrentTrace();
    EXPECT_EQ(current->GetDvec(1), vs[1]);
    EXPECT_TRUE(vs[1]->flags & script::VEC_PERMANENT);
    EXPECT_EQ(reinterpret_cast<graph::CGraphTrace*>(vs[1]->graph_link), current);
    const graph::CGraphTrace* against_scale = plot().FindTrace("time_x_1", "v", false);
    ASSERT_NE(against_scale, nullptr);
    EXPECT_EQ(against_scale->GetDvec(1), vs[0]);
    EXPECT_EQ(reinterpret_cast<graph::CGraphTrace*>(vs[0]->graph_link), against_scale);
    // The x is copied as well, and the new trace reads the second time_x_2 in the list, not the
    // first.
    const auto xs = vectors_named("time_x_2");
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(current->GetDvec(0), xs[1]);
}

// The beep count is 1 after both commands, so the first one is silent and only the repeat beeps.
TEST_F(PlotAgainstOtherX, PlottingTheSamePairAgainBeepsAndAddsNothing)
{
    s.run("plot v time_x_2");
    const Names once = shown();
    ASSERT_EQ(once.size(), 3u);
    s.run("plot v time_x_2");
    EXPECT_EQ(shown(), once);
    EXPECT_EQ(s.shell.beeps, 1);
}

// Only the first plot is passed to trace_names, so a further plot would not disturb the check that
// this one keeps its single trace.
TEST_F(PlotAgainstOtherX, AnXOfAnotherKindAsksForANewPlot)
{
    s.run("let w = time_x_1 * 3\r\nplot v w");
    EXPECT_EQ(ScriptDocuments::trace_names({&plot()}), (Names{"Tran:time_x_1,v/1"}));
}

} // namespace
} // namespace graphdoc::testing
