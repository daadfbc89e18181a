// Names of the vectors an assignment makes: the target's name, also for a
// result that becomes the scale of the plot the graph side asked for.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"

using namespace script;

namespace {

using Names = std::vector<std::string>;

struct LetCase {
    const char* what;
    bool from_run;       // a plot "tran" (time and v(1)) is current first
    const char* pending; // the plot name the graph side waits for
    std::vector<const char*> lines;
    const char* plot;  // the current plot afterwards
    const char* scale; // its default scale
    Names vectors;     // its permanent vectors, sorted
};

// Cases print as their description, not as bytes.
void PrintTo(const LetCase& c, std::ostream* out)
{
    *out << c.what;
}

class LetNames : public ::testing::TestWithParam<LetCase> {
protected:
    void make_run()
    {
        ScriptPlot* p = plot_alloc("tran");
        p->name = "tran";
        plot_link(p);
        plot_cur_set(p);
        for (const char* name : {"v(1)", "time"}) {
            ScriptVector* v = vec_alloc();
            v->name = name;
            v->flags = VEC_REAL | VEC_PERMANENT;
            vec_set_real(v, RealData{0, 1, 2, 3, 4});
            vec_new(v);
        }
        p->default_scale = vec_find_in_plot(p, "time");
    }
    static Names permanent_names(const ScriptPlot* p)
    {
        Names names;
        for (const ScriptVector* v = p->vectors; v; v = v->next)
            if (v->flags & VEC_PERMANENT)
                names.push_back(v->name);
        std::sort(names.begin(), names.end());
        return names;
    }

    StringSink sink;
    RecordingGraphHooks hooks;
    ScriptSession session{&sink, &hooks};
};

TEST_P(LetNames, TheTargetNamesTheVector)
{
    const LetCase& c = GetParam();
    SCOPED_TRACE(c.what);
    if (c.from_run)
        make_run();
    hooks.pending = c.pending;
    for (const char* line : c.lines)
        cp_evloop(line);
    EXPECT_EQ(sink.transcript.find("rror"), std::string::npos) << sink.transcript;
    const ScriptPlot* p = plot_cur();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, c.plot);
    ASSERT_NE(p->default_scale, nullptr);
    EXPECT_EQ(p->default_scale->name, c.scale);
    EXPECT_EQ(permanent_names(p), c.vectors);
}

INSTANTIATE_TEST_SUITE_P(
    Assignments, LetNames,
    ::testing::Values(
        LetCase{"a first result is its plot's scale", false, "plot1", {"let t = vector(5)"}, "plot1", "t", {"t"}},
        LetCase{"an expression too", false, "plot1", {"let x = 1e-3 * vector(5)"}, "plot1", "x", {"x"}},
        LetCase{
            "later results join it", false, "plot1", {"let t = vector(5)", "let v = t * 2"}, "plot1", "t", {"t", "v"}},
        LetCase{"a run's result brings the run's scale",
                true,
                "plot1",
                {"let r = v(1) * 2"},
                "plot1",
                "time",
                {"r", "time"}},
        LetCase{"without a pending plot the result stays in the run",
                true,
                "",
                {"let r = v(1) * 2"},
                "tran",
                "time",
                {"r", "time", "v(1)"}}),
    [](const ::testing::TestParamInfo<LetCase>& param) { return "case" + std::to_string(param.index); });

} // namespace
