// newplot: a pending name for the graph side, a plot made from a reference
// vector (its name, cursors, range and source text), one copied from a
// template plot, and the refusals.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

// Compares whole strings, so the text must hold the argument too: "make_plot mine" matches, while
// "make_plot" alone would not.
bool called(const RecordingGraphHooks& hooks, const std::string& call)
{
    return std::find(hooks.calls.begin(), hooks.calls.end(), call) != hooks.calls.end();
}

class Newplot : public ::testing::Test {
protected:
    // tran1: time 0, 1 ms, ..., 4 ms and v on it, both made by let.
    void SetUp() override
    {
        // The two lets that follow store into this new plot, so it has to be current first;
        // plot_cur() then picks it up.
        run("setplot new");
        run("let time = 1e-3 * vector(5)");
        run("let v = time * 2");
        tran1 = plot_cur();
        tran1->name = "tran1";
        tran1->title = "a run";
        tran1->date = "today";
        // Drops what the setup itself printed and asked for, so that a test sees its own line
        // alone.
        sink.transcript.clear();
        hooks.calls.clear();
    }

    void run(const std::string& line) { cp_evloop(line); }

    StringSink sink;
    RecordingGraphHooks hooks;
    // Declared after sink and hooks because it takes their addresses; members go in reverse order,
    // so the session ends before either of them.
    ScriptSession session{&sink, &hooks};
    ScriptPlot* tran1 = nullptr;
};

TEST_F(Newplot, ANameAloneGoesToTheGraphSide)
{
    run("newplot later");
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"new_plot later"});
    EXPECT_EQ(plot_list(), tran1);
    EXPECT_EQ(sink.transcript, "");
}

TEST_F(Newplot, AReferenceBecomesTheScaleOfANewCurrentPlot)
{
    run("newplot mine time");
    EXPECT_EQ(sink.transcript, "");
    ScriptPlot* plot = plot_list();
    ASSERT_NE(plot, tran1);
    EXPECT_EQ(plot_cur(), plot);
    EXPECT_EQ(plot->name, "mine");
    EXPECT_EQ(plot->type_name, "mine");
    EXPECT_EQ(plot->title, "a run");
    EXPECT_EQ(plot->date, "today");
    // These three are not taken from the data. The ends of the data, 0 and 4 * 1e-3 = 4e-3, show
    // up in the cursors and in x_low and x_high.
    EXPECT_EQ(plot->x_start, 0);
    EXPECT_EQ(plot->x_stop, 1);
    EXPECT_EQ(plot->x_step, 0.1);
    EXPECT_EQ(plot->cursors, (std::vector<double>{0, 4e-3}));
    EXPECT_EQ(plot->x_low, 0);
    EXPECT_EQ(plot->x_high, 4e-3);
    const ScriptVector* scale = plot->default_scale;
    ASSERT_NE(scale, nullptr);
    // The scale heads the list and has no successor, so it is the one vector of the plot: v was
    // not brought along.
    EXPECT_EQ(plot->vectors, scale);
    EXPECT_EQ(scale->next, nullptr);
    EXPECT_EQ(scale->name, "time");
    EXPECT_TRUE(scale->flags & VEC_PERMANENT);
    EXPECT_EQ(script_test::real_values("time"), (std::vector<double>{0, 1e-3, 2e-3, 3e-3, 4e-3}));
    // The lines that made time, then the newplot line.
    const std::string made = vec_find_in_plot(tran1, "time")->source_text;
    EXPECT_EQ(scale->source_text, made + "\r\nnewplot mine time");
    EXPECT_TRUE(called(hooks, "make_plot mine"));
    EXPECT_FALSE(called(hooks, "plot_vector"));
}

TEST_F(Newplot, TheReferenceCopyIsNamedByWhatItIs)
{
    struct Case {
        const char* reference;
        const char* name;
    };
    // A plain vector keeps its name, an expression has none and becomes "scale", and "default"
    // resolves to the scale of tran1, which is called time.
    const Case cases[] = {{"v", "v"}, {"time*2", "scale"}, {"default", "time"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // The pass before left another plot current, and the reference must be looked up in tran1.
        setplot("tran1");
        run(std::string("newplot other ") + c.reference);
        ASSERT_EQ(plot_list()->name, "other");
        ASSERT_NE(plot_list()->default_scale, nullptr);
        EXPECT_EQ(plot_list()->default_scale->name, c.name);
        // Without this, the plot of one pass could satisfy the name check of the next.
        plot_destroy(plot_list(), false);
    }
}

TEST_F(Newplot, ATemplateCopiesItsWholePlotAndShowsItsVectors)
{
    // The word after the name is the reference, the last one the template.
    run("newplot copied time v");
    EXPECT_EQ(sink.transcript, "");
    ScriptPlot* plot = plot_list();
    EXPECT_EQ(plot->name, "copied");
    EXPECT_EQ(plot_cur(), plot);
    ASSERT_NE(plot->default_scale, nullptr);
    EXPECT_EQ(plot->default_scale->name, "time");
    const ScriptVector* v = vec_find_in_plot(plot, "v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->length, 5);
    EXPECT_DOUBLE_EQ(v->realpart(4), 8e-3);
    EXPECT_TRUE(called(hooks, "make_plot copied"));
    EXPECT_EQ(hooks.plotted, v);
    // Exactly one call: the copied scale is not shown as a trace of its own.
    EXPECT_EQ(std::count(hooks.calls.begin(), hooks.calls.end(), "plot_vector"), 1);
    // tran1 keeps its own vectors.
    EXPECT_NE(vec_find_in_plot(tran1, "v"), v);
}

TEST_F(Newplot, RefusalsSayWhy)
{
    run("newplot lost nosuchthing");
    EXPECT_NE(sink.transcript.find("Error: reference vector not found \n"), std::string::npos);
    // The refusal comes before anything is linked, so no half-made plot stays in the list.
    EXPECT_EQ(plot_list(), tran1);
    EXPECT_EQ(plot_cur(), tran1);
}

TEST_F(Newplot, MinimalMemoryRecordsNoSourceText)
{
    settings().useminmem = true;
    run("newplot lean time");
    ASSERT_NE(plot_list()->default_scale, nullptr);
    // The copy still carries the text time got during setup; what is missing is the newplot line
    // that would otherwise be appended.
    EXPECT_EQ(plot_list()->default_scale->source_text, vec_find_in_plot(tran1, "time")->source_text);
}

} // namespace
