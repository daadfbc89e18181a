#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using graph::CGraphPlot;
using graph::CGraphTrace;
using graph::CGraphVector;
using graph_test::column;

namespace {

// A document that answers as the test sets it.
class FakeDocument : public graph::GraphDocument {
public:
    int update_mode() const override { return mode; }
    bool is_updating() const override { return updating; }
    std::string add_run_suffix(const std::string& name) const override { return name + "#1"; }
    int mode = 0;
    bool updating = false;
};

// A trace over xs, ys whose vectors are its own until a plot takes them.
CGraphTrace* new_trace(const std::string& y, int wave, std::vector<double> ys = {1, 2},
                       std::vector<double> xs = {0, 1}, int y_unit_kind = 2)
{
    graph::ImportedPlot data;
    data.plot_name = "tran1";
    data.columns = {column("time", std::move(xs)), column(y, std::move(ys))};
    data.columns[1].unit_kind = y_unit_kind;
    return new CGraphTrace(data, wave);
}

// An interpreter record with real values in a plot of its own.
struct Record {
    script::ScriptVector v;
    Record(const std::string& name, std::vector<double> values, script::ScriptPlot* plot, bool permanent = true)
    {
        v.name = name;
        v.flags = permanent ? script::VEC_REAL | script::VEC_PERMANENT : script::VEC_REAL;
        v.length = static_cast<std::int32_t>(values.size());
        v.real_data = std::make_shared<script::RealData>(values.begin(), values.end());
        v.plot = plot;
    }
};

std::vector<std::string> names_of(const graph::TraceList& list, int index)
{
    std::vector<std::string> out;
    for (const CGraphTrace* t : list)
        out.push_back(t->GetVectorName(index));
    return out;
}

// ---------------------------------------------------------------------------
// Unique names

TEST(UniqueVectorName, SuffixCountsLikeAnOdometer)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"v(1)", "v(1)#a"},       {"v(1)#a", "v(1)#b"},     {"v(1)#y", "v(1)#z"},
        {"v(1)#z", "v(1)#aa"},    {"v(1)#az", "v(1)#ba"},   {"v(1)#zz", "v(1)#aaa"},
        {"v(1)#b2", "v(1)#c2"},   {"v(1)#zz9", "v(1)#aaa9"}, {"v(1)#7", "v(1)#a7"},
        {"v(1)#", "v(1)#a"},      {"#a", "#a#a"},           {"v#abcd", "v#abcd#a"},
        {"v#A", "v#aa"}, // a character outside the letters wraps: no other character appears
        {"", "#a"},
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        graph::MakeUniqueVectorName(name);
        EXPECT_EQ(name, c.out) << c.in;
    }
}

// ---------------------------------------------------------------------------
// Inserting traces: names that collide

TEST(PlotInsert, CollidingNamesTakeTheNextSuffix)
{
    CGraphPlot plot;
    plot.Rename("plot1");
    plot.InsertTrace(new_trace("v(out)", 1), 0, false);
    CGraphVector* x = plot.GetCurrentTrace()->GetVector(0);

    const struct {
        const char* y;
        bool share_x;   // built on the plot's x vector
        bool implicit;  // its own x carries the implicit-x flag
        const char* y_after;
        const char* x_after;
    } cases[] = {
        {"v(out)", true, false, "v(out)#a", "time"},
        {"V(OUT)", true, false, "V(OUT)#b", "time"}, // case does not matter
        // Its own x is renamed too: the pair of names is then free.
        {"v(out)", false, false, "v(out)#a", "time#a"},
        {"v(out)", false, true, "v(out)#c", "time"},
        {"v(in)", false, false, "v(in)", "time"},
    };
    int wave = 2;
    for (const auto& c : cases) {
        CGraphTrace* t = new_trace(c.y, wave++);
        if (c.share_x) {
            delete t->GetVector(0);
            t->SetVector(0, x);
        }
        t->GetVector(0)->set_implicit_x(c.implicit);
        plot.InsertTrace(t, 0, false);
        EXPECT_EQ(t->GetVectorName(1), c.y_after) << c.y;
        EXPECT_EQ(t->GetVectorName(0), c.x_after) << c.y;
        if (std::string(c.y) != c.y_after) {
            EXPECT_EQ(t->GetDvec(1)->name, c.y_after) << "the interpreter vector follows";
        }
        EXPECT_EQ(plot.GetCurrentTrace(), t);
        EXPECT_TRUE(t->selected());
        EXPECT_EQ(plot.CountSelectedTraces(), 1);
    }
}

TEST(PlotInsert, RemovedTracesCollideOnlyOnOtherVectors)
{
    CGraphPlot plot;
    CGraphTrace* parked = new_trace("v(out)", 1);
    plot.ReplaceUpdatedTrace(parked);
    ASSERT_EQ(plot.removed().size(), 1u);
    // Another trace of the same names collides with the parked one ...
    CGraphTrace* other = new_trace("v(out)", 2, {5, 6});
    EXPECT_EQ(plot.FindCollidingTrace(other), parked);
    // ... but not when it shows the parked trace's y vector.
    CGraphTrace* same_y = new_trace("v(out)", 3);
    delete same_y->GetVector(1);
    same_y->SetVector(1, parked->GetVector(1));
    EXPECT_EQ(plot.FindCollidingTrace(same_y), nullptr);
    same_y->SetVector(1, nullptr);
    CGraphTrace::DeleteVectors(same_y);
    CGraphTrace::DeleteVectors(other);
}

// ---------------------------------------------------------------------------
// One graph vector for equal data

TEST(PlotVectors, FindEqualVectorTable)
{
    script::ScriptPlot interpreter_plot;
    CGraphPlot plot;
    CGraphTrace* in_plot = new_trace("v(a)", 1, {1, 2, 3}, {0, 1, 2});
    plot.InsertTrace(in_plot, 0, false);
    CGraphVector* listed = in_plot->GetVector(1); // an orphan: its own record

    enum Kind { imported, live_sharing_buffer, live };
    const struct Case {
        const char* what;
        std::vector<double> values;
        const char* name;
        Kind kind;
        bool found;
        bool exact;
    } cases[] = {
        {"same name and values", {1, 2, 3}, "v(a)", imported, true, false},
        {"the very same buffer under another name", {1, 2, 3}, "v(z)", live_sharing_buffer, true, true},
        {"another name", {1, 2, 3}, "v(b)", imported, false, false},
        {"names differ in case only", {1, 2, 3}, "V(A)", imported, false, false},
        {"other values", {1, 2, 4}, "v(a)", imported, false, false},
        {"shorter", {1, 2}, "v(a)", imported, false, false},
        {"a live vector never takes an orphan", {1, 2, 3}, "v(a)", live, false, false},
    };
    for (const Case& c : cases) {
        Record rec(c.name, c.values, &interpreter_plot);
        if (c.kind == live_sharing_buffer)
            rec.v.real_data = listed->real_data();
        const auto v = c.kind == imported ? std::make_unique<CGraphVector>(column(c.name, c.values), 1)
                                          : std::make_unique<CGraphVector>(c.name, &rec.v, 1);
        bool exact = !c.exact;
        EXPECT_EQ(plot.FindEqualVector(v.get(), &exact), c.found ? listed : nullptr) << c.what;
        EXPECT_EQ(exact, c.exact) << c.what;
    }
    bool exact = false;
    EXPECT_EQ(plot.FindEqualVector(listed, &exact), listed);
    EXPECT_TRUE(exact);
    EXPECT_EQ(plot.FindEqualVector(listed, nullptr), listed);
}

TEST(PlotVectors, EqualDataAreHeldOnce)
{
    CGraphPlot plot;
    CGraphTrace* a = new_trace("v(a)", 1, {1, 2, 3}, {0, 1, 2});
    plot.InsertTrace(a, 0, false);
    ASSERT_EQ(plot.vector_list().size(), 2u);

    const struct {
        const char* y;
        std::vector<double> ys;
        std::vector<double> xs;
        bool shares_x, shares_y;
        std::size_t vectors_after;
    } cases[] = {
        {"v(b)", {7, 8, 9}, {0, 1, 2}, true, false, 3},  // equal x: one x vector
        {"v(a)", {1, 2, 3}, {0, 1, 2}, true, true, 3},   // a copy of a: nothing new
        {"v(c)", {7, 8}, {0, 1}, false, false, 5},       // x of another length
    };
    int wave = 2;
    for (const auto& c : cases) {
        CGraphTrace* t = new_trace(c.y, wave++, c.ys, c.xs);
        plot.ShareTraceVectors(t);
        EXPECT_EQ(t->GetVector(0) == a->GetVector(0), c.shares_x) << c.y;
        EXPECT_EQ(t->GetVector(1) == a->GetVector(1), c.shares_y) << c.y;
        EXPECT_EQ(plot.vector_list().size(), c.vectors_after) << c.y;
        plot.AppendTrace(t);
    }
}

// ---------------------------------------------------------------------------
// Updated traces

TEST(PlotUpdate, UpdatedTracesWaitInTheRemovedList)
{
    FakeDocument doc;
    CGraphPlot plot(&doc);
    plot.InsertTrace(new_trace("v(out)", 1), 0, false);
    CGraphVector* y = plot.GetCurrentTrace()->GetVector(1);

    // The same data under the same name: the plot's vector is taken.
    CGraphTrace* same = new_trace("v(out)", 1);
    plot.ReplaceUpdatedTrace(same);
    EXPECT_EQ(same->GetVector(1), y);
    EXPECT_EQ(same->GetVectorName(1), "v(out)");
    // New data: the next suffix.
    CGraphTrace* changed = new_trace("v(out)", 1, {3, 4});
    plot.ReplaceUpdatedTrace(changed);
    EXPECT_EQ(changed->GetVectorName(1), "v(out)#a");
    EXPECT_EQ(names_of(plot.removed(), 1), (std::vector<std::string>{"v(out)", "v(out)#a"}));

    // Adding updated traces: the run suffix once; a second collision ends it.
    doc.mode = 1;
    CGraphTrace* run = new_trace("v(out)", 1, {5, 6});
    plot.ReplaceUpdatedTrace(run);
    EXPECT_EQ(run->GetVectorName(1), "v(out)#1");
    CGraphTrace* again = new_trace("v(out)", 1, {7, 8});
    plot.ReplaceUpdatedTrace(again);
    EXPECT_EQ(plot.removed().size(), 3u) << "a second collision parks nothing";
    EXPECT_EQ(again->GetVectorName(1), "v(out)#1");
    CGraphTrace::DeleteVectors(again);

    // Placing a waiting trace; one that does not wait is refused.
    EXPECT_TRUE(plot.AddRemovedTrace(changed));
    EXPECT_EQ(plot.GetCurrentTrace(), changed);
    EXPECT_EQ(plot.removed().size(), 2u);
    EXPECT_FALSE(plot.AddRemovedTrace(changed));
}

// ---------------------------------------------------------------------------
// Scaling and cursors on insertion

TEST(PlotInsert, FirstTraceGetsNiceLimitsAndCursorsAtItsEnds)
{
    CGraphPlot plot;
    CGraphTrace* t = new_trace("v(a)", 1, {1, 9}, {0.5, 3.5});
    plot.InsertTrace(t, 0, false);
    EXPECT_LE(t->axis_minimum(0), 0.5);
    EXPECT_GE(t->axis_maximum(0), 3.5);
    EXPECT_LE(t->axis_minimum(1), 1);
    EXPECT_GE(t->axis_maximum(1), 9);
    EXPECT_DOUBLE_EQ(plot.GetCursorX(0, true), 0.5);
    EXPECT_DOUBLE_EQ(plot.GetCursorX(1, true), 3.5);
    EXPECT_EQ(plot.scale_map(0).size(), 1u);
    EXPECT_EQ(plot.scale_map(1).size(), 1u);
}

TEST(PlotInsert, StoredCursorsAreClippedToTheData)
{
    CGraphPlot plot;
    CGraphTrace* t = new_trace("v(a)", 1, {1, 9}, {0, 4});
    const double unset = std::bit_cast<double>(std::uint64_t{0x0010000000000000});
    t->cursor_positions() = {-1, 2, unset, 7};
    plot.InsertTrace(t, 0, true);
    EXPECT_DOUBLE_EQ(plot.GetCursorX(0, true), 0); // below: the lower end
    EXPECT_DOUBLE_EQ(plot.GetCursorX(1, true), 2);
    EXPECT_EQ(plot.GetCursorX(2, true), DBL_MAX); // never set
    EXPECT_DOUBLE_EQ(plot.GetCursorX(3, true), 4); // above: the upper end
}

TEST(PlotInsert, LinkedRescaleJoinsAScaleThatFits)
{
    const struct {
        std::vector<double> ys;
        bool joins;
    } cases[] = {
        {{2, 8}, true},     // fits well inside
        {{5, 5.5}, false},  // a tenth of the span or less
        {{2, 30}, false},   // above 1.5 times the top
    };
    for (const auto& c : cases) {
        CGraphPlot plot;
        CGraphTrace* a = new_trace("v(a)", 1, {1, 9});
        plot.InsertTrace(a, 0, false);
        CGraphTrace* b = new_trace("v(b)", 2, c.ys);
        plot.InsertTrace(b, 1, false);
        const bool same = a->axis_minimum(1) == b->axis_minimum(1) && a->axis_maximum(1) == b->axis_maximum(1);
        EXPECT_EQ(same, c.joins) << c.ys[0] << ".." << c.ys[1];
    }
}

// ---------------------------------------------------------------------------
// Whether a plot stands at its autoscale limits

TEST(PlotAutoscaleLimits, EachScaleIsComparedWithItsOwnTraces)
{
    {
        const CGraphPlot empty;
        EXPECT_TRUE(empty.IsAtAutoscaleLimits(false));
    }
    constexpr int volts = 2, amps = 3;
    const struct {
        const char* what;
        std::vector<double> a, b;
        int b_units;
        double zoom_b; // 0: b keeps its limits; else b's y limits become +-zoom_b
        bool at_limits;
    } cases[] = {
        {"one scale", {1.5, 8.5}, {1.5, 8.5}, volts, 0, true},
        // Each scale starts afresh: the second is not widened by the first.
        {"two scales, each at its limits", {1.5, 8.5}, {115, 185}, amps, 0, true},
        // Each scale is compared with its own traces, not with the last one.
        {"a zoomed scale whose data equal the other's", {1.5, 8.5}, {1.5, 8.5}, amps, 50, false},
        {"a zoomed second scale", {1.5, 8.5}, {115, 185}, amps, 500, false},
        // Traces of the same units would join one scale.
        {"two scales of the same units", {1.5, 8.5}, {115, 185}, volts, 0, false},
    };
    for (const auto& c : cases) {
        CGraphPlot plot;
        CGraphTrace* a = new_trace("v(a)", 1, c.a);
        CGraphTrace* b = new_trace("i(b)", 2, c.b, {0, 1}, c.b_units);
        ASSERT_NE(a->GetUnitsText(1, false) == b->GetUnitsText(1, false), c.b_units == amps);
        plot.InsertTrace(a, 0, false);
        plot.InsertTrace(b, 0, false);
        if (c.zoom_b != 0) {
            b->SetLimits(1, -c.zoom_b, c.zoom_b);
            plot.RebuildTraceMap(1);
        }
        EXPECT_EQ(plot.IsAtAutoscaleLimits(false), c.at_limits) << c.what;
    }
}

TEST(PlotAutoscaleLimits, AnXZoomOrAnUnselectedScale)
{
    CGraphPlot plot;
    CGraphTrace* a = new_trace("v(a)", 1, {1.5, 8.5});
    CGraphTrace* b = new_trace("i(b)", 2, {115, 185}, {0, 1}, 3);
    plot.InsertTrace(a, 0, false);
    plot.InsertTrace(b, 0, false);
    ASSERT_TRUE(plot.IsAtAutoscaleLimits(false));
    a->SetLimits(1, -100, 100);
    plot.RebuildTraceMap(1);
    EXPECT_FALSE(plot.IsAtAutoscaleLimits(false));
    EXPECT_TRUE(plot.IsAtAutoscaleLimits(true)) << "only b is selected";
    b->SetLimits(0, -10, 10);
    EXPECT_FALSE(plot.IsAtAutoscaleLimits(true));
}

// ---------------------------------------------------------------------------
// Merging a trace's x scale into the interpreter plot's

class MergeScale : public ::testing::Test {
protected:
    // The interpreter plot: scale s = 0, 1, 2 and a vector on it.
    script::ScriptPlot interpreter_plot;
    Record s{"time", {0, 1, 2}, &interpreter_plot};
    Record on_s{"v(s)", {10, 11, 12}, &interpreter_plot, false};

    void SetUp() override
    {
        s.v.graph_link = 1;
        s.v.next = &on_s.v;
        interpreter_plot.vectors = &s.v;
        interpreter_plot.default_scale = &s.v;
    }
    void TearDown() override { interpreter_plot.vectors = nullptr; }
};

TEST_F(MergeScale, AnXThatIsTheScaleOrEqualToItChangesNothing)
{
    CGraphPlot plot;
    plot.SetScriptPlot(&interpreter_plot);
    Record same_x{"time", {0, 1, 2}, &interpreter_plot};
    Record y{"v(t)", {5, 6, 7}, &interpreter_plot};
    for (script::ScriptVector* x : {&s.v, &same_x.v}) {
        auto* t = new CGraphTrace("time", x, "v(t)", &y.v, 1);
        EXPECT_FALSE(plot.MergeScaleFromTrace(t));
        CGraphTrace::DeleteVectors(t);
    }
    EXPECT_EQ(s.v.length, 3);
    EXPECT_EQ(y.v.length, 3);
    plot.SetScriptPlot(nullptr);
}

TEST_F(MergeScale, AShorterXCountsAsDifferent)
{
    CGraphPlot plot;
    plot.SetScriptPlot(&interpreter_plot);
    // The first two points equal the scale's and the buffer holds the
    // scale's third point past the end: a comparison over the scale's length
    // would read it and find the two equal.
    Record x{"time", {0, 1, 2}, nullptr};
    x.v.length = 2;
    Record y{"v(t)", {5, 6}, &interpreter_plot};
    on_s.v.next = &y.v;
    auto* t = new CGraphTrace("time", &x.v, "v(t)", &y.v, 1);
    y.v.graph_link = reinterpret_cast<script::GraphLink>(t);
    EXPECT_TRUE(plot.MergeScaleFromTrace(t));
    EXPECT_EQ(s.v.length, 3) << "the union of 0 1 2 and 0 1";
    EXPECT_EQ(y.v.length, 3) << "the trace's y lies on the merged scale";
    EXPECT_EQ(t->GetVector(1)->length(), 3) << "the graph vector re-read its data";
    EXPECT_EQ(y.v.plot, &interpreter_plot);
    on_s.v.next = nullptr;
    CGraphTrace::DeleteVectors(t);
    plot.SetScriptPlot(nullptr);
}

// ---------------------------------------------------------------------------
// Script export

// The traces of w1 and w2 carry the lines their data came from; the plot
// name needs quotes.
TEST(PlotExport, TwoTracesInWaveOrder)
{
    CGraphPlot plot;
    plot.Rename("Plot 1");
    CGraphTrace* w2 = new_trace("v(2)", 2, {1, 2});
    CGraphTrace* w1 = new_trace("v(1)", 1, {3, 4});
    w2->GetDvec(1)->source_text = "v(2) = tran1.v(out) // amp.cir tran";
    w1->GetDvec(1)->source_text = "v(1) = tran1.v(in)";
    plot.InsertTrace(w2, 0, false);
    plot.InsertTrace(w1, 0, false);
    const std::string expected = "newplot \"Plot 1\"\r\n"
                                 "setplot \"Plot 1\"\r\n"
                                 "v(1) = tran1.v(in)\r\n"
                                 "plot v(1)\r\n"
                                 "setscaletype lin lin\r\n"
                                 "settracestyle solidln med \r\n"
                                 "setxlimits 0 1.00\r\n"
                                 "setylimits 2.60 4.60\r\n"
                                 "setsource amp.cir\r\n"
                                 "setplot \"Plot 1\"\r\n"
                                 "v(2) = tran1.v(out)\r\n"
                                 "plot v(2)\r\n"
                                 "setscaletype lin lin\r\n"
                                 "settracestyle solidln med \r\n"
                                 "setxlimits 0 1.00\r\n"
                                 "setylimits 600m 2.60\r\n";
    EXPECT_EQ(plot.ExportScript(0), expected);
}

// Which traces a plot exports: (y name, wave number) in the order added.
TEST(PlotExport, TracesLeftOutAndChosen)
{
    const struct {
        const char* what;
        std::vector<std::pair<const char*, int>> traces;
        std::vector<std::string> exported; // plot lines, in order
    } cases[] = {
        {"no traces", {}, {}},
        {"a run suffix with digits is left out", {{"v(1)#1", 1}, {"v(2)#a2", 2}}, {}},
        {"a letter suffix is exported", {{"v(1)#a", 1}}, {"plot v(1)#a"}},
        {"wave numbers order the traces", {{"v(3)", 3}, {"v(1)", 1}}, {"plot v(1)", "plot v(3)"}},
        {"of one wave number the trace nearer the head", {{"v(a)", 2}, {"v(b)", 2}}, {"plot v(b)"}},
        {"wave number 0 carries no trace", {{"v(x)", 0}, {"v(1)", 1}}, {"plot v(1)"}},
    };
    for (const auto& c : cases) {
        CGraphPlot plot;
        plot.Rename("p");
        for (const auto& [name, wave] : c.traces) {
            CGraphTrace* t = new_trace(name, wave, {1, static_cast<double>(wave) + 2});
            t->GetDvec(1)->source_text = std::string(name) + " = tran1.v(in)";
            plot.InsertTrace(t, 0, false);
        }
        const std::string text = plot.ExportScript(0);
        std::vector<std::string> plotted;
        for (std::size_t at = text.find("\nplot "); at != std::string::npos; at = text.find("\nplot ", at + 1))
            plotted.push_back(text.substr(at + 1, text.find('\r', at) - at - 1));
        EXPECT_EQ(plotted, c.exported) << c.what;
        EXPECT_EQ(text.empty(), c.exported.empty()) << c.what << ": no newplot line without traces";
    }
}

TEST(PlotExport, APlotNameThatWouldEndItsQuotesIsRefused)
{
    CGraphPlot plot;
    plot.Rename("a\" ; shell rm");
    plot.InsertTrace(new_trace("v(1)", 1), 0, false);
    EXPECT_EQ(plot.ExportScript(0), "");
    plot.Rename("plain");
    EXPECT_EQ(plot.ExportScript(0).rfind("newplot " + plot.GetName() + "\r\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// Hit tests and accessors

// Lays the trace out over a 100 by 100 pixel box at (10, 110).
void lay_out(CGraphTrace* t)
{
    t->origin[0] = 10;
    t->origin[1] = 110;
    t->size[0] = 100;
    t->size[1] = 100;
}

TEST(PlotHitTest, TheCurrentTraceIsAskedFirst)
{
    CGraphPlot plot;
    // Two level lines at the same height: both under the point.
    CGraphTrace* a = new_trace("v(a)", 1, {5, 5}, {0, 10});
    CGraphTrace* b = new_trace("v(b)", 2, {5, 5}, {0, 10});
    plot.InsertTrace(a, 0, false);
    plot.InsertTrace(b, 0, false);
    for (CGraphTrace* t : {a, b}) {
        t->SetLimits(0, 0, 10);
        t->SetLimits(1, 0, 10);
        lay_out(t);
    }
    const platform::Point32 on_line{50, 60}, off_line{50, 20};
    plot.SetCurrentTrace(a);
    EXPECT_EQ(plot.HitTestTrace(on_line), a);
    plot.SetCurrentTrace(b);
    EXPECT_EQ(plot.HitTestTrace(on_line), b);
    EXPECT_EQ(plot.HitTestTrace(off_line), nullptr);
    b->set_visible(false);
    EXPECT_EQ(plot.HitTestTrace(on_line), a) << "a hidden trace is passed over";

    // a's tag was drawn at its last point (10, 5): pixel (110, 60); the box
    // reaches right from there.
    a->drawn_tag_x = 10;
    a->drawn_tag_y = 5;
    EXPECT_EQ(plot.HitTestTraceTag(platform::Point32{112, 60}), a);
    EXPECT_EQ(plot.HitTestTraceTag(platform::Point32{108, 60}), nullptr);
    EXPECT_EQ(plot.HitTestTraceTag(platform::Point32{40, 20}), nullptr);
    EXPECT_EQ(CGraphPlot().HitTestTrace(on_line), nullptr);
}

TEST(TraceAccessors, LimitsCursorsAndTag)
{
    CGraphPlot plot;
    CGraphTrace* t = new_trace("v(a)", 1, {1, 100}, {0, 10});
    plot.InsertTrace(t, 0, false);
    t->SetAxisLog(1, true);
    t->SetLimits(1, -3, 2);
    EXPECT_DOUBLE_EQ(t->GetAxisMin(1, false), 0.001);
    EXPECT_DOUBLE_EQ(t->GetAxisMin(1, true), -3);
    EXPECT_DOUBLE_EQ(t->GetAxisMax(1, false), 100);
    EXPECT_EQ(t->GetMinorDivisions(1), 9);
    EXPECT_EQ(t->GetMinorDivisions(0), 5);

    t->cursor_positions() = {1, 2};
    t->SetLimits(0, -4, 8);
    EXPECT_EQ(t->GetCursorPositionCount(), 2);
    EXPECT_DOUBLE_EQ(t->GetCursorPosition(1), 2);
    EXPECT_DOUBLE_EQ(t->GetCursorPosition(5), -4) << "past the stored ones: the x minimum";
    EXPECT_DOUBLE_EQ(t->GetCursorPosition(-1), -4);

    // The data end beyond the x maximum: the tag stands at the maximum; a y
    // above the y limits puts it on the upper limit.
    t->SetAxisLog(1, false);
    t->SetLimits(1, 0, 50);
    EXPECT_DOUBLE_EQ(t->tag_x(), 8);
    EXPECT_DOUBLE_EQ(t->tag_y(), 50);
    t->SetLimits(1, 200, 300);
    EXPECT_DOUBLE_EQ(t->tag_y(), 200) << "below the limits: the lower one";
    EXPECT_EQ(t->GetSourceName(), "tran1");
}

TEST(PlotAccessors, AxisLogFollowsAReferenceTraceOtherThanTheCurrent)
{
    CGraphPlot plot;
    EXPECT_FALSE(plot.IsAxisLog(0));
    EXPECT_EQ(plot.GetRawAxisMin(0), 0) << "no current trace";
    CGraphTrace* a = new_trace("v(a)", 1, {1, 100});
    plot.InsertTrace(a, 0, false);
    a->SetAxisLog(1, true);
    EXPECT_TRUE(plot.IsAxisLog(1));
    EXPECT_FALSE(plot.IsAxisLog(0));
    CGraphTrace* b = new_trace("v(b)", 2, {1, 100});
    plot.InsertTrace(b, 0, false);
    plot.reference_trace = a;
    plot.reference_x_log = true;
    plot.reference_y_log = false;
    EXPECT_TRUE(plot.IsAxisLog(0));
    EXPECT_FALSE(plot.IsAxisLog(2)) << "any axis but x reads the y flag";
    plot.SetCurrentTrace(a);
    EXPECT_FALSE(plot.IsAxisLog(0)) << "the reference is the current trace: its own flags";
    EXPECT_TRUE(plot.IsAxisLog(1));
    plot.reference_trace = nullptr;
    EXPECT_DOUBLE_EQ(plot.GetRawAxisMax(1), a->axis_maximum(1));
    plot.x_major_step = 12;
    plot.y_major_step = 34;
    EXPECT_EQ(plot.GetMajorStep(0), 12);
    EXPECT_EQ(plot.GetMajorStep(2), 34);
}

} // namespace
