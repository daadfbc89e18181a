// Walking the plots of a batch of runs with nextplot and nextvector, as the
// viewer's batch scripts do: where an assignment goes, which plot is current
// afterwards, and what a permanent vector assigned whole becomes.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

using Values = std::vector<double>;

// The plots a batch of three runs leaves, in list order: constants (with a
// one-point scale), ref, l1c1 to l1c3 (each with its result m first), prob
// and montemax (each over the run numbers).
class CaseLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptPlot* constants = plot_constants();
        ScriptVector* d = vec_alloc();
        d->name = "default";
        d->flags = VEC_REAL | VEC_PERMANENT;
        vec_set_real(d, RealData{0.0});
        d->plot = constants;
        d->next = constants->vectors;
        constants->vectors = d;
        constants->default_scale = d;
        makePlot("ref", {{"time", {0, 1}}, {"v(out)", {0, 5}}});
        makePlot("l1c1", {{"time", {0, 1}}, {"v(out)", {0, 8}}, {"m", {8}}});
        makePlot("l1c2", {{"time", {0, 1}}, {"v(out)", {0, 9}}, {"m", {9}}});
        makePlot("l1c3", {{"time", {0, 1}}, {"v(out)", {0, 7}}, {"m", {7}}});
        makePlot("prob", {{"run", {1, 2, 3}}});
        makePlot("montemax", {{"run", {1, 2, 3}}});
        // The list in the order the plots were made, constants first.
        std::vector<ScriptPlot*> order{constants};
        for (const char* name : {"ref", "l1c1", "l1c2", "l1c3", "prob", "montemax"})
            order.push_back(findPlot(name));
        for (std::size_t i = order.size(); i-- > 0;) {
            order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
        }
        relinkFrom(order.front());
        plot_cur_set(findPlot("ref"));
        // The null vector lives in the plot current when it is first used.
        null_vector();
    }

    // Makes first the head of the plot list (its successors follow it).
    static void relinkFrom(ScriptPlot* first)
    {
        ScriptPlot* rest = first->next;
        plot_link(first);
        first->next = rest;
    }

    ScriptPlot* findPlot(const std::string& name)
    {
        for (ScriptPlot* p = plot_list(); p; p = p->next)
            if (p->name == name)
                return p;
        return nullptr;
    }

    // A plot whose vectors are added in order, each put at the head of its
    // list (so the last one named is the first nextvector finds); the first
    // is its scale.
    void makePlot(const std::string& name, std::initializer_list<std::pair<const char*, Values>> vectors)
    {
        ScriptPlot* p = plot_alloc(name);
        p->name = p->type_name = name;
        plot_link(p);
        plot_cur_set(p);
        for (const auto& [vectorName, values] : vectors) {
            ScriptVector* v = vec_alloc();
            v->name = vectorName;
            v->flags = VEC_REAL | VEC_PERMANENT;
            vec_set_real(v, RealData(values.begin(), values.end()));
            vec_new(v);
        }
    }

    void run(const std::string& text) { run_script_text(text); }

    std::string currentName() { return plot_cur() ? plot_cur()->name : std::string(); }

    StringSink sink;
    RecordingGraphHooks hooks;
    ScriptSession session{&sink, &hooks};
};

TEST_F(CaseLoop, AnAssignmentLeavesTheCurrentPlotUnlessItNamesAnother)
{
    struct Case {
        bool ngspice;
        const char* statement;
        const char* current;
        const char* vector;
        double value;
    };
    const Case cases[] = {
        {false, "constants.plotnum = 0", "ref", "constants.plotnum", 0},
        {false, "constants.plotnum = constants.plotnum + 1", "ref", "constants.plotnum", 1},
        {false, "let constants.k = 4", "ref", "constants.k", 4},
        {false, "l1c2.x = 3", "l1c2", "l1c2.x", 3},
        {false, "y = 2", "ref", "ref.y", 2},
        {true, "constants.plotnum = constants.plotnum + 1", "ref", "constants.plotnum", 1},
        {true, "l1c2.x = 3", "ref", "l1c2.x", 3},
        {true, "l1c2.x[1] = 3", "ref", "l1c2.x", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        settings().ngspice_let = c.ngspice;
        plot_cur_set(findPlot("ref"));
        run("constants.plotnum = 0");
        run(c.statement);
        EXPECT_EQ(currentName(), c.current);
        const Values values = script_test::real_values(c.vector);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), c.value);
    }
}

TEST_F(CaseLoop, NextplotWalksThePlotListFromItsHead)
{
    struct Case {
        const char* script;
        const char* current;
    };
    const Case cases[] = {
        {"pl = nextplot(null)", "constants"},
        {"pl = nextplot(null)\npl = nextplot(pl)", "ref"},
        {"pl = nextplot(null)\npl = nextplot(pl)\npl = nextplot(pl)", "l1c1"},
        {"setplot montemax\npl = nextplot(null)", "constants"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        plot_cur_set(findPlot("l1c3"));
        run(c.script);
        EXPECT_EQ(currentName(), c.current);
    }
}

TEST_F(CaseLoop, AWalkPastTheLastPlotEndsAtNull)
{
    run("constants.n = 0\npl = nextplot(null)\nwhile pl <> null\nconstants.n = constants.n + 1\npl = "
        "nextplot(pl)\nend");
    EXPECT_EQ(script_test::real_values("constants.n"), Values{7});
}

TEST_F(CaseLoop, APermanentVectorAssignedWholeIsAnAlias)
{
    // alias names what the alias expands to; naming itself means a copy.
    struct Case {
        bool ngspice;
        const char* script;
        const char* alias;
        const char* target;
    };
    const Case cases[] = {
        {false, "setplot l1c2\nnv = nextvector(null)", "nv", "m"},
        {false, "setplot l1c3\nnv = nextvector(null)\nnv = nextvector(nv)", "nv", "v(out)"},
        {false, "setplot l1c2\nlet nv = nextvector(null)", "nv", "m"},
        {false, "setplot l1c2\nw = m", "w", "m"},
        {false, "setplot ref\npl = nextplot(null)", "pl", "default"},
        {true, "setplot l1c2\nnv = nextvector(null)", "nv", "m"},
        {true, "setplot ref\npl = nextplot(null)\npl = nextplot(pl)", "pl", "time"},
        {true, "setplot l1c2\nw = m", "w", "w"},
        // A vector of another plot is copied (and is l1c2's first vector now).
        {false, "setplot l1c2\nw = ref.v(out)", "w", "w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        settings().ngspice_let = c.ngspice;
        run(c.script);
        EXPECT_EQ(alias_expand_word(c.alias), c.target);
        run(std::string("unalias ") + c.alias);
    }
}

TEST_F(CaseLoop, TheCaseLoopCollectsOneValuePerCaseIntoProb)
{
    // The engine runs these scripts with its assignments made as ngspice
    // makes them.
    settings().ngspice_let = true;
    run("setplot ref\n"
        "constants.plotnum = 0\n"
        "constants.initvec = 0\n"
        "pl = nextplot(null)\n"
        "while pl <> null\n"
        "if sameplot(ref.default) = 0\n"
        "if sameplot(constants.default) = 0\n"
        "if sameplot(prob.default) = 0\n"
        "if sameplot(montemax.default) = 0\n"
        "if initvec = 0\n"
        "constants.initvec = 1\n"
        "nv = nextvector(null)\n"
        "prob.nv = unitvec(length(prob.default))\n"
        "end\n"
        "nv = nextvector(null)\n"
        "prob.nv[constants.plotnum] = nv\n"
        "constants.plotnum = constants.plotnum + 1\n"
        "end\nend\nend\nend\n"
        "pl = nextplot(pl)\n"
        "end\n"
        "setplot prob\n"
        "unalias nv\n");
    EXPECT_EQ(script_test::real_values("prob.m"), (Values{8, 9, 7}));
    EXPECT_EQ(script_test::real_values("constants.plotnum"), Values{3});
    EXPECT_EQ(currentName(), "prob");
    EXPECT_EQ(vec_get("prob.nv"), nullptr);
}

} // namespace
