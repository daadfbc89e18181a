/*
 * Checks with GoogleTest how a graph plot takes in traces and keeps them consistent: names, shared
 * vectors, scales, cursors, resampling, pasting, hit tests and script export. Most tests are
 * tables of cases run in a loop; some start a fresh plot for each case, others let the cases build
 * on one another in one plot. Traces come from imported columns, which carry their own records, or
 * from interpreter records that the test links into an interpreter plot. Fake documents answer the
 * plot's questions and note its requests. Because raw pointers join plots, traces and records, a
 * document or interpreter plot is declared before the graph plot using it, and the links are cut
 * before the end.
 */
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
class TracesFakeDocument : public graph::GraphDocument {
public:
    int UpdateMode() const override { return mode; }
    bool IsUpdating() const override { return updating; }
    // The suffix is the same for each call, so a second updated trace of one name gets a name that
    // is already taken. PlotUpdate uses this to reach the second collision.
    std::string AddRunSuffix(const std::string& name) const override { return name + "#1"; }
    int mode = 0;
    bool updating = false;
};

// A trace over xs, ys whose vectors are its own until a plot takes them.
CGraphTrace* new_trace(const std::string& y, int wave, std::vector<double> ys = {1, 2}, std::vector<double> xs = {0, 1},
                       int y_unit_kind = 2)
{
    // The column order fixes the slots: column 0 becomes vector 0, the x, and column 1 becomes
    // vector 1, the y. A trace that no plot has taken must be disposed of by the test.
    graph::ImportedPlot data;
    data.plot_name = "tran1";
    data.columns = {column("time", std::move(xs)), column(y, std::move(ys))};
    // Just the y column's unit kind is set, so traces made here agree in x units and can differ in
    // y units, which decides whether they could share a y scale.
    data.columns[1].unit_kind = y_unit_kind;
    return new CGraphTrace(data, wave);
}

// An interpreter record with real values in a plot of its own.
struct Record {
    // Graph vectors, lists and plots are given this record's address, so the Record has to stay in
    // place and outlive their use of it.
    script::ScriptVector v;
    Record(const std::string& name, std::vector<double> values, script::ScriptPlot* plot, bool permanent = true)
    {
        v.name = name;
        v.flags = permanent ? script::VEC_REAL | script::VEC_PERMANENT : script::VEC_REAL;
        v.length = static_cast<std::int32_t>(values.size());
        // The length and the buffer are separate, and the buffer is held by shared pointer. Tests
        // rely on both: one shortens the length under a longer buffer, another lets two vectors
        // refer to the same buffer.
        v.real_data = std::make_shared<script::RealData>(values.begin(), values.end());
        // This names the owning plot but does not put the record into that plot's vector list. A
        // test that needs it there links next and vectors by hand.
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
    // The letters after '#' count up from the right: in "az" the z wraps to a and carries, giving
    // "ba", and when all letters wrap one more is added, so "zz" becomes "aaa". A closing digit
    // stays put: "b2" becomes "c2", and "7", with no letter before it, becomes "a7". A '#' at the
    // very start, or a tail of four characters as in "abcd", does not count as a suffix, so a new
    // "#a" is appended.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"v(1)", "v(1)#a"},
        {"v(1)#a", "v(1)#b"},
        {"v(1)#y", "v(1)#z"},
        {"v(1)#z", "v(1)#aa"},
        {"v(1)#az", "v(1)#ba"},
        {"v(1)#zz", "v(1)#aaa"},
        {"v(1)#b2", "v(1)#c2"},
        {"v(1)#zz9", "v(1)#aaa9"},
        {"v(1)#7", "v(1)#a7"},
        {"v(1)#", "v(1)#a"},
        {"#a", "#a#a"},
        {"v#abcd", "v#abcd#a"},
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
    // One plot serves all cases, so each result depends on the traces inserted before it;
    // reordering the table changes the expected names.
    CGraphPlot plot;
    plot.Rename("plot1");
    plot.InsertTrace(new_trace("v(out)", 1), 0, false);
    CGraphVector* x = plot.GetCurrentTrace()->GetVector(0);

    // The pair of x and y names must be free, not the y name alone. V(OUT) finds v(out) and
    // v(out)#a taken on "time" and gets #b. The third case renames its x as well, so v(out)#a with
    // "time#a" is free. An implicit x keeps its name, so the fourth case has to go past #a and #b
    // to #c.
    const struct {
        const char* y;
        bool share_x;  // built on the plot's x vector
        bool implicit; // its own x carries the implicit-x flag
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
            // The trace's own x is deleted while the slot still points to it. After SetVector the
            // slot holds the plot's x, and deleting it then would destroy a vector that other
            // traces use.
            delete t->GetVector(0);
            t->SetVector(0, x);
        }
        // The flag has to be set before insertion, because it decides there whether the x may be
        // renamed.
        t->GetVector(0)->SetImplicitX(c.implicit);
        plot.InsertTrace(t, 0, false);
        EXPECT_EQ(t->GetVectorName(1), c.y_after) << c.y;
        EXPECT_EQ(t->GetVectorName(0), c.x_after) << c.y;
        if (std::string(c.y) != c.y_after) {
            EXPECT_EQ(t->GetDvec(1)->name, c.y_after) << "the interpreter vector follows";
        }
        // Insertion makes the new trace current and moves the selection to it, so the count stays
        // at one however many cases have run.
        EXPECT_EQ(plot.GetCurrentTrace(), t);
        EXPECT_TRUE(t->Selected());
        EXPECT_EQ(plot.CountSelectedTraces(), 1);
    }
}

TEST(PlotInsert, RemovedTracesCollideOnlyOnOtherVectors)
{
    CGraphPlot plot;
    CGraphTrace* parked = new_trace("v(out)", 1);
    // A trace handed over as an update goes to the removed list rather than the visible one, so
    // the search below must look there too.
    plot.ReplaceUpdatedTrace(parked);
    ASSERT_EQ(plot.Removed().size(), 1u);
    // Another trace of the same names collides with the parked one ...
    CGraphTrace* other = new_trace("v(out)", 2, {5, 6});
    EXPECT_EQ(plot.FindCollidingTrace(other), parked);
    // ... but not when it shows the parked trace's y vector.
    CGraphTrace* same_y = new_trace("v(out)", 3);
    // The test's own y is freed first, then the slot borrows the parked trace's y. Equal names are
    // no collision when both traces show the very same vector.
    delete same_y->GetVector(1);
    same_y->SetVector(1, parked->GetVector(1));
    EXPECT_EQ(plot.FindCollidingTrace(same_y), nullptr);
    // The borrowed y still belongs to the parked trace, so the slot is emptied before
    // DeleteVectors clears up the rest of this trace.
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

    // The kinds say how the candidate is built: from an imported column, from an interpreter
    // record, or from a record whose buffer is swapped for the listed vector's own.
    enum Kind { imported, live_sharing_buffer, live };
    // Two ways lead to a match. Sharing the buffer is enough by itself, whatever the name, and is
    // reported as exact. Otherwise the name, with its case, the length and the values must all
    // agree, and the match is not exact. A live vector with merely equal values is not matched
    // with an orphan.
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
        // The swap comes before the graph vector is built from the record, so that the vector sees
        // the listed buffer from the start.
        if (c.kind == live_sharing_buffer)
            rec.v.real_data = listed->real_data();
        const auto v = c.kind == imported ? std::make_unique<CGraphVector>(column(c.name, c.values), 1)
                                          : std::make_unique<CGraphVector>(c.name, &rec.v, 1);
        // Starting from the opposite of the expected value makes the check fail if FindEqualVector
        // leaves the flag unwritten, also when nothing is found.
        bool exact = !c.exact;
        EXPECT_EQ(plot.FindEqualVector(v.get(), &exact), c.found ? listed : nullptr) << c.what;
        EXPECT_EQ(exact, c.exact) << c.what;
    }
    // A vector already in the plot finds itself as an exact match, and a caller that does not care
    // about exactness may pass null.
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
    ASSERT_EQ(plot.VectorList().size(), 2u);

    // The counts build up from the two vectors of the first trace. v(b) shares the x and adds its
    // y, giving 3; the copy of v(a) adds nothing; v(c) has two points where the others have three,
    // so both its vectors are new, giving 5.
    const struct {
        const char* y;
        std::vector<double> ys;
        std::vector<double> xs;
        bool shares_x, shares_y;
        std::size_t vectors_after;
    } cases[] = {
        {"v(b)", {7, 8, 9}, {0, 1, 2}, true, false, 3}, // equal x: one x vector
        {"v(a)", {1, 2, 3}, {0, 1, 2}, true, true, 3},  // a copy of a: nothing new
        {"v(c)", {7, 8}, {0, 1}, false, false, 5},      // x of another length
    };
    int wave = 2;
    for (const auto& c : cases) {
        CGraphTrace* t = new_trace(c.y, wave++, c.ys, c.xs);
        // ShareTraceVectors swaps equal vectors for the plot's and lists the new ones, which is
        // why the count is checked before the trace itself is appended. AppendTrace then hands the
        // trace over to the plot.
        plot.ShareTraceVectors(t);
        EXPECT_EQ(t->GetVector(0) == a->GetVector(0), c.shares_x) << c.y;
        EXPECT_EQ(t->GetVector(1) == a->GetVector(1), c.shares_y) << c.y;
        EXPECT_EQ(plot.VectorList().size(), c.vectors_after) << c.y;
        plot.AppendTrace(t);
    }
}

// ---------------------------------------------------------------------------
// Updated traces

TEST(PlotUpdate, UpdatedTracesWaitInTheRemovedList)
{
    // The document is declared before the plot that holds its address, so it is destroyed after
    // it.
    TracesFakeDocument doc;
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
    // Waiting traces keep the order of their arrival, the latest at the end.
    EXPECT_EQ(names_of(plot.Removed(), 1), (std::vector<std::string>{"v(out)", "v(out)#a"}));

    // Adding updated traces: the run suffix once; a second collision ends it.
    doc.mode = 1;
    CGraphTrace* run = new_trace("v(out)", 1, {5, 6});
    plot.ReplaceUpdatedTrace(run);
    EXPECT_EQ(run->GetVectorName(1), "v(out)#1");
    CGraphTrace* again = new_trace("v(out)", 1, {7, 8});
    plot.ReplaceUpdatedTrace(again);
    EXPECT_EQ(plot.Removed().size(), 3u) << "a second collision parks nothing";
    EXPECT_EQ(again->GetVectorName(1), "v(out)#1");
    // The plot did not take this trace, so the test still has to dispose of it.
    CGraphTrace::DeleteVectors(again);

    // Placing a waiting trace; one that does not wait is refused.
    EXPECT_TRUE(plot.AddRemovedTrace(changed));
    EXPECT_EQ(plot.GetCurrentTrace(), changed);
    EXPECT_EQ(plot.Removed().size(), 2u);
    EXPECT_FALSE(plot.AddRemovedTrace(changed));
}

// ---------------------------------------------------------------------------
// Scaling and cursors on insertion

TEST(PlotInsert, FirstTraceGetsNiceLimitsAndCursorsAtItsEnds)
{
    CGraphPlot plot;
    CGraphTrace* t = new_trace("v(a)", 1, {1, 9}, {0.5, 3.5});
    plot.InsertTrace(t, 0, false);
    // The limits may be rounded outwards, so the test asks just that they enclose the data. The
    // cursors, by contrast, stand exactly on the first and last x, 0.5 and 3.5.
    EXPECT_LE(t->AxisMinimum(0), 0.5);
    EXPECT_GE(t->AxisMaximum(0), 3.5);
    EXPECT_LE(t->AxisMinimum(1), 1);
    EXPECT_GE(t->AxisMaximum(1), 9);
    EXPECT_DOUBLE_EQ(plot.GetCursorX(0, true), 0.5);
    EXPECT_DOUBLE_EQ(plot.GetCursorX(1, true), 3.5);
    // With a single trace there is one scale on each axis, hence one entry in each map.
    EXPECT_EQ(plot.GetScaleMap(0).Size(), 1u);
    EXPECT_EQ(plot.GetScaleMap(1).Size(), 1u);
}

TEST(PlotInsert, StoredCursorsAreClippedToTheData)
{
    CGraphPlot plot;
    CGraphTrace* t = new_trace("v(a)", 1, {1, 9}, {0, 4});
    // As a plain number this bit pattern is a tiny positive value inside 0..4, so clipping alone
    // would let it pass as a cursor near 0. It has to be recognised as unset, and GetCursorX then
    // answers DBL_MAX.
    const double unset = std::bit_cast<double>(std::uint64_t{0x0010000000000000});
    t->CursorPositions() = {-1, 2, unset, 7};
    // The last argument, true here, makes the insertion keep the positions stored in the trace
    // instead of placing cursors at the ends of the data.
    plot.InsertTrace(t, 0, true);
    EXPECT_DOUBLE_EQ(plot.GetCursorX(0, true), 0); // below: the lower end
    EXPECT_DOUBLE_EQ(plot.GetCursorX(1, true), 2);
    EXPECT_EQ(plot.GetCursorX(2, true), DBL_MAX);  // never set
    EXPECT_DOUBLE_EQ(plot.GetCursorX(3, true), 4); // above: the upper end
}

TEST(PlotInsert, LinkedRescaleJoinsAScaleThatFits)
{
    // The first trace runs from 1 to 9. The range 2..8 fills most of that and joins. 5..5.5 spans
    // 0.5, less than a tenth of the data's span of 8, and would look flat. 30 lies far above 1.5 *
    // 9 = 13.5, so joining would squeeze the first trace.
    const struct {
        std::vector<double> ys;
        bool joins;
    } cases[] = {
        {{2, 8}, true},    // fits well inside
        {{5, 5.5}, false}, // a tenth of the span or less
        {{2, 30}, false},  // above 1.5 times the top
    };
    for (const auto& c : cases) {
        CGraphPlot plot;
        CGraphTrace* a = new_trace("v(a)", 1, {1, 9});
        plot.InsertTrace(a, 0, false);
        CGraphTrace* b = new_trace("v(b)", 2, c.ys);
        plot.InsertTrace(b, 1, false);
        // Two traces count as being on one scale when both their limits are equal, so the limits
        // are compared rather than the scale map.
        const bool same = a->AxisMinimum(1) == b->AxisMinimum(1) && a->AxisMaximum(1) == b->AxisMaximum(1);
        EXPECT_EQ(same, c.joins) << c.ys[0] << ".." << c.ys[1];
    }
}

// ---------------------------------------------------------------------------
// Whether a plot stands at its autoscale limits

TEST(PlotAutoscaleLimits, EachScaleIsComparedWithItsOwnTraces)
{
    {
        // With no traces there is no scale that could be off its limits, so the answer is true.
        const CGraphPlot empty;
        EXPECT_TRUE(empty.IsAtAutoscaleLimits(false));
    }
    constexpr int volts = 2, amps = 3;
    // Each row varies the data, the units or the zoom of b. The answer is true just when each
    // scale has the limits a fresh autoscale would give it and autoscaling would also keep the
    // same grouping. Hence 1.5..8.5 and 115..185 pass as volts and amps, but not as two volt
    // scales, which would be joined.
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
        // Guards the table itself: the two unit kinds must yield different unit texts in the amps
        // rows and equal ones in the volts rows, or the cases would not test what they say.
        ASSERT_NE(a->GetUnitsText(1, false) == b->GetUnitsText(1, false), c.b_units == amps);
        plot.InsertTrace(a, 0, false);
        plot.InsertTrace(b, 0, false);
        if (c.zoom_b != 0) {
            b->SetLimits(1, -c.zoom_b, c.zoom_b);
            // The limits were changed directly on the trace, so the y map is rebuilt to group the
            // traces by their new limits before the plot is asked.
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
    // a gets a zoomed y scale while b, inserted last, stays selected. The argument true restricts
    // the check to the selected scale, so the answers differ: false for the whole plot, true for
    // b's scale.
    a->SetLimits(1, -100, 100);
    plot.RebuildTraceMap(1);
    EXPECT_FALSE(plot.IsAtAutoscaleLimits(false));
    EXPECT_TRUE(plot.IsAtAutoscaleLimits(true)) << "only b is selected";
    // An x range wider than autoscale counts as a zoom as well, even when just the selected scale
    // is asked about.
    b->SetLimits(0, -10, 10);
    EXPECT_FALSE(plot.IsAtAutoscaleLimits(true));
}

// ---------------------------------------------------------------------------
// Merging a trace's x scale into the interpreter plot's

class MergeScale : public ::testing::Test {
protected:
    // The interpreter plot: scale s = 0, 1, 2 and a vector on it.
    script::ScriptPlot interpreter_plot;
    // The interpreter plot is declared ahead of the records because they take its address when
    // they are built, and members are destroyed in reverse order.
    Record s{"time", {0, 1, 2}, &interpreter_plot};
    Record on_s{"v(s)", {10, 11, 12}, &interpreter_plot, false};

    void SetUp() override
    {
        // The value 1 is the link that an x record has after a paste, whereas a y record's link
        // holds the address of its trace.
        s.v.graph_link = 1;
        // The list runs from s to on_s, and s is also the default scale that MergeScaleFromTrace
        // compares with.
        s.v.next = &on_s.v;
        interpreter_plot.vectors = &s.v;
        interpreter_plot.default_scale = &s.v;
    }
    // The records are members and are destroyed before the plot, so the list head is cleared to
    // keep the plot from pointing at them.
    void TearDown() override { interpreter_plot.vectors = nullptr; }
};

TEST_F(MergeScale, AnXThatIsTheScaleOrEqualToItChangesNothing)
{
    CGraphPlot plot;
    plot.SetScriptPlot(&interpreter_plot);
    Record same_x{"time", {0, 1, 2}, &interpreter_plot};
    Record y{"v(t)", {5, 6, 7}, &interpreter_plot};
    // Two ways of having nothing to merge: the trace's x is the scale's own record, or another
    // record with the same three values. Both must return false and leave the lengths at 3.
    for (script::ScriptVector* x : {&s.v, &same_x.v}) {
        auto* t = new CGraphTrace("time", x, "v(t)", &y.v, 1);
        EXPECT_FALSE(plot.MergeScaleFromTrace(t));
        CGraphTrace::DeleteVectors(t);
    }
    EXPECT_EQ(s.v.length, 3);
    EXPECT_EQ(y.v.length, 3);
    // The graph plot lets go of the interpreter plot, which the fixture owns, before it is
    // destroyed.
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
    // The trace's y joins the interpreter list behind on_s, so the merge meets it there along with
    // the vectors already on the scale.
    on_s.v.next = &y.v;
    auto* t = new CGraphTrace("time", &x.v, "v(t)", &y.v, 1);
    // The y record's link leads back to its trace; through such a link a change in the record can
    // reach the graph vector, whose length is checked below.
    y.v.graph_link = reinterpret_cast<script::GraphLink>(t);
    EXPECT_TRUE(plot.MergeScaleFromTrace(t));
    EXPECT_EQ(s.v.length, 3) << "the union of 0 1 2 and 0 1";
    EXPECT_EQ(y.v.length, 3) << "the trace's y lies on the merged scale";
    EXPECT_EQ(t->GetVector(1)->Length(), 3) << "the graph vector re-read its data";
    EXPECT_EQ(y.v.plot, &interpreter_plot);
    // y is local to this test while on_s belongs to the fixture, so the list is cut here before y
    // goes away.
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
    // The part of a source line after "//" does not belong to the assignment: its first word
    // becomes the setsource line ahead of that trace's block, and the assignment is written
    // without it. The line of v(1) has no such part and so gets no setsource.
    w2->GetDvec(1)->source_text = "v(2) = tran1.v(out) // amp.cir tran";
    w1->GetDvec(1)->source_text = "v(1) = tran1.v(in)";
    // The trace of wave 2 is inserted first, yet the script has to begin with wave 1.
    plot.InsertTrace(w2, 0, false);
    plot.InsertTrace(w1, 0, false);
    // Lines end in CR LF, and the order within a block matters to a reader of the script: the plot
    // is chosen, the vector assigned, then plotted and styled. The y limits are the autoscaled
    // ones with some room: data 3..4 give 2.60 to 4.60, and 1..2 give 0.6 to 2.6, where 0.6 is
    // written with the milli prefix as 600m.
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
    // At most one trace is exported for a wave number, in rising order of the numbers, and number
    // 0 is skipped. A suffix with a digit, such as #1 or #a2, excludes a trace, while a plain
    // letter suffix does not. Of v(a) and v(b), both of wave 2, v(b) wins because insertion puts
    // the newer trace nearer the head.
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
            // The second value is wave + 2, so the y is not a flat line even for wave 0, where it
            // runs from 1 to 2.
            CGraphTrace* t = new_trace(name, wave, {1, static_cast<double>(wave) + 2});
            t->GetDvec(1)->source_text = std::string(name) + " = tran1.v(in)";
            plot.InsertTrace(t, 0, false);
        }
        const std::string text = plot.ExportScript(0);
        std::vector<std::string> plotted;
        // Searching with the leading newline skips "newplot" and "setplot", which also contain
        // "plot ". The match at position at is then cut from at + 1 up to the CR: for "\nplot
        // v(1)\r" at position 0 the CR is at 10, so 9 characters remain, "plot v(1)".
        for (std::size_t at = text.find("\nplot "); at != std::string::npos; at = text.find("\nplot ", at + 1))
            plotted.push_back(text.substr(at + 1, text.find('\r', at) - at - 1));
        EXPECT_EQ(plotted, c.exported) << c.what;
        EXPECT_EQ(text.empty(), c.exported.empty()) << c.what << ": no newplot line without traces";
    }
}

TEST(PlotExport, APlotNameThatWouldEndItsQuotesIsRefused)
{
    CGraphPlot plot;
    // The name holds a quote, so quoted in the script it would end early and the rest would be
    // read as further commands. The whole export is refused and comes back empty, not just the
    // name line.
    plot.Rename("a\" ; shell rm");
    plot.InsertTrace(new_trace("v(1)", 1), 0, false);
    EXPECT_EQ(plot.ExportScript(0), "");
    plot.Rename("plain");
    // Calling rfind with position 0 can match at the start alone, so this is a prefix test. It
    // also shows that a name without special characters is written without quotes.
    EXPECT_EQ(plot.ExportScript(0).rfind("newplot " + plot.GetName() + "\r\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// Hit tests and accessors

// Lays the trace out over a 100 by 100 pixel box at (10, 110).
void lay_out(CGraphTrace* t)
{
    // The origin is the lower left corner in pixels, and pixel y grows downwards. With y limits
    // 0..10 the value 5 lies at 110 - 5 / 10 * 100 = 60.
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
    // The limits are fixed after both insertions, so that no rescaling moves them, and both lines
    // fall on pixel row 60. The point (50, 60) then lies on both, and just the order of asking
    // decides the answer.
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
    // b is still the current trace here, so the search has to skip it for being hidden and go on
    // to a.
    b->SetVisible(false);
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
    // On a logarithmic axis the stored limits are exponents. Asked for raw values the trace
    // returns -3; otherwise it returns 10^-3 = 0.001, and 10^2 = 100 for the maximum.
    t->SetLimits(1, -3, 2);
    EXPECT_DOUBLE_EQ(t->GetAxisMin(1, false), 0.001);
    EXPECT_DOUBLE_EQ(t->GetAxisMin(1, true), -3);
    EXPECT_DOUBLE_EQ(t->GetAxisMax(1, false), 100);
    // The number of minor divisions follows the axis type: 9 on the logarithmic y axis, 5 on the
    // linear x axis.
    EXPECT_EQ(t->GetMinorDivisions(1), 9);
    EXPECT_EQ(t->GetMinorDivisions(0), 5);

    t->CursorPositions() = {1, 2};
    t->SetLimits(0, -4, 8);
    EXPECT_EQ(t->GetCursorPositionCount(), 2);
    EXPECT_DOUBLE_EQ(t->GetCursorPosition(1), 2);
    // An index outside the two stored positions, on either side, is answered with the x minimum
    // instead of reading beyond the list.
    EXPECT_DOUBLE_EQ(t->GetCursorPosition(5), -4) << "past the stored ones: the x minimum";
    EXPECT_DOUBLE_EQ(t->GetCursorPosition(-1), -4);

    // The data end beyond the x maximum: the tag stands at the maximum; a y
    // above the y limits puts it on the upper limit.
    t->SetAxisLog(1, false);
    t->SetLimits(1, 0, 50);
    // The x maximum is 8 while the data run to 10. The line reaches about 80 at x = 8 and 100 at
    // its end; both lie above 50 and below 200, so the tag is clipped to the upper limit first and
    // to the lower one later.
    EXPECT_DOUBLE_EQ(t->TagX(), 8);
    EXPECT_DOUBLE_EQ(t->TagY(), 50);
    t->SetLimits(1, 200, 300);
    EXPECT_DOUBLE_EQ(t->TagY(), 200) << "below the limits: the lower one";
    EXPECT_EQ(t->GetSourceName(), "tran1");
}

TEST(PlotAccessors, AxisLogFollowsAReferenceTraceOtherThanTheCurrent)
{
    CGraphPlot plot;
    // Without a current trace the accessors return false and 0 instead of reading through a null
    // pointer.
    EXPECT_FALSE(plot.IsAxisLog(0));
    EXPECT_EQ(plot.GetRawAxisMin(0), 0) << "no current trace";
    CGraphTrace* a = new_trace("v(a)", 1, {1, 100});
    plot.InsertTrace(a, 0, false);
    a->SetAxisLog(1, true);
    EXPECT_TRUE(plot.IsAxisLog(1));
    EXPECT_FALSE(plot.IsAxisLog(0));
    CGraphTrace* b = new_trace("v(b)", 2, {1, 100});
    plot.InsertTrace(b, 0, false);
    // b is current now, so a is a reference other than the current trace. The plot's own two flags
    // then count, set here to the opposite of a's: x logarithmic, y linear.
    plot.reference_trace = a;
    plot.reference_x_log = true;
    plot.reference_y_log = false;
    EXPECT_TRUE(plot.IsAxisLog(0));
    EXPECT_FALSE(plot.IsAxisLog(2)) << "any axis but x reads the y flag";
    plot.SetCurrentTrace(a);
    EXPECT_FALSE(plot.IsAxisLog(0)) << "the reference is the current trace: its own flags";
    EXPECT_TRUE(plot.IsAxisLog(1));
    plot.reference_trace = nullptr;
    EXPECT_DOUBLE_EQ(plot.GetRawAxisMax(1), a->AxisMaximum(1));
    plot.x_major_step = 12;
    plot.y_major_step = 34;
    // The step follows the same rule as the flags: axis 0 reads the x step and another index, such
    // as 2, reads the y step.
    EXPECT_EQ(plot.GetMajorStep(0), 12);
    EXPECT_EQ(plot.GetMajorStep(2), 34);
}

// ---------------------------------------------------------------------------
// Re-sampling onto one x scale

std::vector<double> values_of(const script::ScriptVector& v)
{
    // The record's length sets the end, not the buffer's size, because a buffer may hold more
    // points than the record counts.
    return std::vector<double>(v.re(), v.re() + v.length);
}

std::vector<double> values_of(const CGraphVector* v)
{
    return std::vector<double>(v->real_data()->begin(), v->real_data()->begin() + v->Length());
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want, const std::string& what)
{
    // A failed ASSERT leaves this helper at once, so the loop below cannot read beyond a shorter
    // result; the calling test itself goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << what << " [" << i << "]";
}

// An interpreter plot with scale s and one vector on it that the plot's
// current trace shows; the incoming trace's records are in its list too, as
// the document's mirror leaves them.
class CommonScale : public ::testing::Test {
protected:
    script::ScriptPlot interpreter_plot;
    Record s{"time", {}, &interpreter_plot};
    Record on_s{"v(s)", {10, 11, 12}, &interpreter_plot};
    Record x{"time", {}, &interpreter_plot};
    Record y{"v(t)", {4, 5, 8}, &interpreter_plot};

    // Fills the two x records and rebuilds the list as y, x, on_s, s, with s as default scale. It
    // leaves the values of y and on_s alone, so a test that resamples them has to restore what its
    // next case needs.
    void link(std::vector<double> scale, std::vector<double> xs)
    {
        script::vec_set_real(&s.v, script::RealData(scale.begin(), scale.end()));
        script::vec_set_real(&x.v, script::RealData(xs.begin(), xs.end()));
        y.v.next = &x.v;
        x.v.next = &on_s.v;
        on_s.v.next = &s.v;
        interpreter_plot.vectors = &y.v;
        interpreter_plot.default_scale = &s.v;
    }
    void TearDown() override { interpreter_plot.vectors = nullptr; }
};

TEST_F(CommonScale, InsertingATraceOfOtherXResamplesEveryVector)
{
    const struct {
        const char* what;
        bool log;
        std::vector<double> scale, xs;
        std::vector<double> merged, on_s_after, y_after;
    } cases[] = {
        // 1 lies between 0.5 (5) and 2 (8): 5 + 3 * 0.5 / 1.5 = 6.
        {"linear", false, {0, 1, 2}, {0, 0.5, 2}, {0, 0.5, 1, 2}, {10, 10.5, 11, 12}, {4, 5, 6, 8}},
        // Over decades: 5 lies log10(5) of the way from 1 to 10, 10 lies
        // log10(2) of the way from 5 to 50, and 100 as far past 50.
        {"logarithmic",
         true,
         {1, 10, 100},
         {1, 5, 50},
         {1, 5, 10, 50, 100},
         {10, 10 + std::log10(5.0), 11, 11 + std::log10(5.0), 12},
         {4, 5, 5 + 3 * std::log10(2.0), 8, 8 + 3 * std::log10(2.0)}},
    };
    for (const auto& c : cases) {
        link(c.scale, c.xs);
        // The records are shared by the cases, and an earlier case has resampled both y vectors in
        // place, so their three starting values are put back before the next insertion.
        script::vec_set_real(&y.v, script::RealData{4, 5, 8});
        script::vec_set_real(&on_s.v, script::RealData{10, 11, 12});
        CGraphPlot plot;
        plot.SetScriptPlot(&interpreter_plot);
        auto* current = new CGraphTrace("time", &s.v, "v(s)", &on_s.v, 1);
        plot.InsertTrace(current, 0, false);
        // The flag is set on the current trace before t arrives, because the axis type of the plot
        // decides whether new points are interpolated linearly or over decades.
        current->SetAxisLog(0, c.log);
        auto* t = new CGraphTrace("time", &x.v, "v(t)", &y.v, 2);
        plot.InsertTrace(t, 0, false);

        expect_near(values_of(s.v), c.merged, std::string(c.what) + ": the scale holds the merged points");
        expect_near(values_of(on_s.v), c.on_s_after, std::string(c.what) + ": a vector on the scale");
        expect_near(values_of(y.v), c.y_after, std::string(c.what) + ": the trace's y from its own x");
        expect_near(values_of(current->GetVector(1)), c.on_s_after, std::string(c.what) + ": re-read");
        // After the merge the incoming x holds the same points as the scale, so the plot can drop
        // the duplicate and let both traces use one x vector.
        EXPECT_EQ(t->GetVector(0), current->GetVector(0)) << c.what << ": one x vector for the equal scales";
        EXPECT_EQ(s.v.plot, &interpreter_plot) << c.what;
        EXPECT_EQ(y.v.plot, &interpreter_plot) << c.what;
        plot.SetScriptPlot(nullptr);
    }
}

TEST_F(CommonScale, ReferenceVectorsOrAnEqualXAreLeftAlone)
{
    // Resampling is skipped when x and y are both reference vectors, or when the x equals the
    // scale already. Otherwise 0, 1, 2 and 0, 0.5, 2 merge into four points, which is why the
    // lengths 4 and 3 tell the two outcomes apart.
    const struct {
        const char* what;
        std::vector<double> xs;
        bool x_reference, y_reference;
        bool resampled;
    } cases[] = {
        {"other x", {0, 0.5, 2}, false, false, true},
        {"x and y both reference vectors", {0, 0.5, 2}, true, true, false},
        {"only x a reference vector", {0, 0.5, 2}, true, false, true},
        {"x equal to the scale", {0, 1, 2}, false, false, false},
    };
    for (const auto& c : cases) {
        link({0, 1, 2}, c.xs);
        script::vec_set_real(&y.v, script::RealData{4, 5, 8});
        // The flag is cleared as well as set, because the records outlive a case and would
        // otherwise carry it into the next one.
        x.v.flags = static_cast<std::uint16_t>(c.x_reference ? x.v.flags | script::VEC_REFERENCE
                                                             : x.v.flags & ~script::VEC_REFERENCE);
        y.v.flags = static_cast<std::uint16_t>(c.y_reference ? y.v.flags | script::VEC_REFERENCE
                                                             : y.v.flags & ~script::VEC_REFERENCE);
        CGraphPlot plot;
        plot.SetScriptPlot(&interpreter_plot);
        plot.InsertTrace(new CGraphTrace("time", &s.v, "v(s)", &on_s.v, 1), 0, false);
        auto* t = new CGraphTrace("time", &x.v, "v(t)", &y.v, 2);
        plot.InsertTrace(t, 0, false);
        EXPECT_EQ(s.v.length, c.resampled ? 4 : 3) << c.what;
        EXPECT_EQ(y.v.length, c.resampled ? 4 : 3) << c.what;
        plot.SetScriptPlot(nullptr);
    }
}

TEST(ResampleOntoCurrentX, YFollowsTheCurrentXOrNothingChanges)
{
    // The first row follows y = 2x, so at the current x of 0, 1, 2 and 3 it gives 0, 2, 4 and 6;
    // the last value is extrapolated from the segment before it. The second row returns 0 and must
    // leave both the y values and the trace's own x as they were.
    const struct {
        const char* what;
        std::vector<double> xs, ys;
        int result;
        std::vector<double> y_after;
    } cases[] = {
        // Lines through (0, 0) and (2, 4), extended past x = 2.
        {"interpolated and extended", {0, 2}, {0, 4}, 1, {0, 2, 4, 6}},
        // Interpolating would read a third y value that is not there.
        {"a y shorter than its x is refused", {0, 1, 2}, {0, 4}, 0, {0, 4}},
    };
    for (const auto& c : cases) {
        CGraphPlot plot;
        CGraphTrace* current = new_trace("v(a)", 1, {1, 2, 3, 4}, {0, 1, 2, 3});
        plot.InsertTrace(current, 0, false);
        CGraphTrace* t = new_trace("v(b)", 2, c.ys, c.xs);
        CGraphVector* own_x = t->GetVector(0);
        EXPECT_EQ(plot.ResampleOntoCurrentX(t), c.result) << c.what;
        expect_near(values_of(*t->GetDvec(1)), c.y_after, c.what);
        if (c.result) {
            EXPECT_EQ(t->GetVector(0), current->GetVector(0)) << c.what;
            EXPECT_EQ(t->GetVector(1)->Length(), 4) << c.what << ": the graph vector re-read";
        } else {
            EXPECT_EQ(t->GetVector(0), own_x) << c.what;
        }
        plot.AppendTrace(t);
    }
}

TEST(MergeEqualXVectors, OnlyImplicitEqualXOfTheSameNameIsMerged)
{
    // Three conditions must hold together: the x is implicit, its name equals that of the first
    // trace's x, and the values are equal. Each later row breaks one of them.
    const struct {
        const char* what;
        const char* x_name;
        std::vector<double> xs;
        bool implicit;
        bool merged;
    } cases[] = {
        {"equal, implicit, same name", "time", {0, 1, 2}, true, true},
        {"not implicit", "time", {0, 1, 2}, false, false},
        {"another name", "t", {0, 1, 2}, true, false},
        {"other values", "time", {0, 1, 3}, true, false},
    };
    for (const auto& c : cases) {
        CGraphPlot plot;
        CGraphTrace* first = new_trace("v(a)", 1, {1, 2, 3}, {0, 1, 2});
        plot.InsertTrace(first, 0, false);
        // Built by hand because new_trace always names its x "time", while one case needs another
        // name.
        graph::ImportedPlot data;
        data.plot_name = "tran1";
        data.columns = {column(c.x_name, c.xs), column("v(b)", {4, 5, 6})};
        auto* t = new CGraphTrace(data, 2);
        t->SetImplicitX(c.implicit);
        // AppendTrace adds the trace at the end, so the first trace remains at the front, where
        // MergeEqualXVectors takes its x from.
        plot.AppendTrace(t);
        plot.SetCurrentTrace(first); // the head of the list gives the x
        ASSERT_EQ(plot.Traces().front(), first);
        plot.MergeEqualXVectors();
        EXPECT_EQ(t->GetVector(0) == first->GetVector(0), c.merged) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Pasting

// A document that makes the interpreter plot a paste needs and keeps the
// messages it was asked to show.
class PasteDocument : public TracesFakeDocument {
public:
    script::ScriptPlot* MirrorGraphPlot(CGraphPlot*, const CGraphTrace*) override
    {
        // The same interpreter plot is returned for each call, and the counter lets a test see
        // that a second paste does not ask for it again.
        ++mirrored;
        return &interpreter_plot;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void UnlinkVector(script::ScriptVector* v) override { unlinked.push_back(v); }
    bool HasSmithPlot() const override { return smith; }
    void AddVectorToSmithPlot(CGraphVector* v) override { on_smith.push_back(v); }
    script::ScriptPlot interpreter_plot;
    int mirrored = 0;
    bool smith = false;
    std::vector<std::string> errors;
    std::vector<script::ScriptVector*> unlinked;
    std::vector<CGraphVector*> on_smith;
};

// Wraps a single trace in the list that PasteTraces takes. Callers keep the result in a variable
// because the paste empties the list.
std::vector<CGraphTrace*> one(CGraphTrace* t)
{
    return {t};
}

TEST(PlotPaste, IntoAnEmptyPlotTheInterpreterPlotIsMade)
{
    PasteDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* t = new_trace("v(a)", 1, {10, 11, 12}, {0, 1, 2});
    std::vector<CGraphTrace*> traces = one(t);
    EXPECT_TRUE(plot.PasteTraces(traces));
    EXPECT_TRUE(traces.empty());
    EXPECT_EQ(doc.mirrored, 1);
    EXPECT_EQ(plot.GetScriptPlot(), &doc.interpreter_plot);
    // The x record is linked first and the y record put in front of it, so the list reads y, then
    // x, while the default scale points to the x.
    EXPECT_EQ(doc.interpreter_plot.default_scale, t->GetDvec(0)) << "its x became the default scale";
    EXPECT_EQ(doc.interpreter_plot.vectors, t->GetDvec(1)) << "each record went to the head of the list";
    EXPECT_EQ(doc.interpreter_plot.vectors->next, t->GetDvec(0));
    // The two kinds of link differ: the x record gets the mark 1, since several traces may use it,
    // and the y record gets the address of the one trace that shows it.
    EXPECT_EQ(t->GetDvec(0)->graph_link, script::GraphLink{1});
    EXPECT_EQ(t->GetDvec(1)->graph_link, reinterpret_cast<script::GraphLink>(t));
    EXPECT_FALSE(t->GetVector(1)->IsOrphan());
    EXPECT_EQ(plot.GetCurrentTrace(), t);
    EXPECT_TRUE(doc.errors.empty());
    // Tests that paste end with these two steps. The interpreter plot lives in the document, which
    // outlives the graph plot, so the graph plot lets go of it first and the list is then emptied,
    // leaving no pointers to follow during destruction.
    plot.SetScriptPlot(nullptr);
    doc.interpreter_plot.vectors = nullptr;
}

TEST(PlotPaste, AnotherXIsResampledOntoTheMergedScale)
{
    PasteDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* a = new_trace("v(a)", 1, {10, 11, 12}, {0, 1, 2});
    std::vector<CGraphTrace*> first = one(a);
    ASSERT_TRUE(plot.PasteTraces(first));

    CGraphTrace* b = new_trace("v(b)", 2, {4, 5, 8}, {0, 0.5, 2});
    std::vector<CGraphTrace*> second = one(b);
    EXPECT_TRUE(plot.PasteTraces(second));
    EXPECT_EQ(doc.mirrored, 1) << "the interpreter plot is made once";
    EXPECT_EQ(b->GetVector(0), a->GetVector(0)) << "the pasted trace takes the plot's x";
    expect_near(values_of(a->GetVector(0)), {0, 0.5, 1, 2}, "merged x");
    expect_near(values_of(a->GetVector(1)), {10, 10.5, 11, 12}, "the plot's trace");
    expect_near(values_of(b->GetVector(1)), {4, 5, 6, 8}, "the pasted trace from its own x");
    // Two traces with a common x need three graph vectors: one x and two y.
    EXPECT_EQ(plot.VectorList().size(), 3u);
    EXPECT_EQ(plot.Traces().size(), 2u);
    plot.SetScriptPlot(nullptr);
    doc.interpreter_plot.vectors = nullptr;
}

TEST(PlotPaste, RefusedPastesShowTheirMessageAndDeleteTheTraces)
{
    // Both refusals must come before anything is changed: the message is shown, the list is
    // emptied, and the plot keeps its one trace with x values 0, 1, 2.
    const struct {
        const char* what;
        bool reference_x;   // the plot's x is a reference vector
        bool companion;     // the paste brings an x-scale companion
        int pasted_x_units; // unit kind of the pasted x
        const char* message;
    } cases[] = {
        {"a companion into a plot on a reference x", true, true, 2,
         "It is not possible to add a trace with a non-default x axis\nto a plot whose x axis is a reference "
         "vector."},
        {"an x of other units", false, false, 3, "Trace is not compatable with the target plot."},
    };
    for (const auto& c : cases) {
        PasteDocument doc;
        CGraphPlot plot(&doc);
        CGraphTrace* a = new_trace("v(a)", 1, {10, 11, 12}, {0, 1, 2});
        std::vector<CGraphTrace*> first = one(a);
        ASSERT_TRUE(plot.PasteTraces(first));
        if (c.reference_x)
            a->GetDvec(0)->flags |= script::VEC_REFERENCE;

        graph::ImportedPlot data;
        data.plot_name = "tran1";
        data.columns = {column("time", {0, 0.5, 2}), column("v(b)", {4, 5, 8})};
        data.columns[0].unit_kind = c.pasted_x_units;
        std::vector<CGraphTrace*> traces;
        traces.push_back(new CGraphTrace(data, 2));
        // The companion must stand first in the list and has wave number 0.
        if (c.companion) {
            // The trace lies on the companion's x, as on the clipboard.
            traces.insert(traces.begin(), new CGraphTrace(data, 0));
            // Slot 0 is freed and then pointed at the companion's x, so both pasted traces hold
            // the same vector and a replacement has to reach both.
            delete traces[1]->GetVector(0);
            traces[1]->SetVector(0, traces[0]->GetVector(0));
        }
        EXPECT_FALSE(plot.PasteTraces(traces)) << c.what;
        EXPECT_TRUE(traces.empty()) << c.what;
        EXPECT_EQ(doc.errors, std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(plot.Traces().size(), 1u) << c.what;
        expect_near(values_of(a->GetVector(0)), {0, 1, 2}, c.what);
        plot.SetScriptPlot(nullptr);
        doc.interpreter_plot.vectors = nullptr;
    }
}

TEST(PlotPaste, ACompanionResamplesOntoTheDefaultScale)
{
    PasteDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* a = new_trace("v(a)", 1, {10, 11, 12}, {0, 1, 2});
    std::vector<CGraphTrace*> first = one(a);
    ASSERT_TRUE(plot.PasteTraces(first));
    // a waits in the removed list: the plot has no x vector of its own, but
    // a's x is still the default scale.
    plot.DetachTrace(a);
    ASSERT_EQ(plot.GetXVector(false), nullptr);
    ASSERT_EQ(plot.FindScaleVector(), a->GetVector(0));

    // The clipboard form: a companion carrying the x scale and a trace on it.
    CGraphTrace* companion = new_trace("v(c)", 0, {1, 2, 3}, {0, 0.5, 2});
    CGraphTrace* b = new_trace("v(b)", 2, {4, 5, 8}, {0, 0.5, 2});
    delete b->GetVector(0);
    b->SetVector(0, companion->GetVector(0));
    std::vector<CGraphTrace*> traces{companion, b};
    EXPECT_TRUE(plot.PasteTraces(traces));

    expect_near(values_of(a->GetVector(0)), {0, 0.5, 1, 2}, "the default scale");
    expect_near(values_of(a->GetVector(1)), {10, 10.5, 11, 12}, "a waiting trace on it");
    expect_near(values_of(b->GetVector(1)), {4, 5, 6, 8}, "the pasted trace");
    // At x = 1 the companion's y lies between 2 at 0.5 and 3 at 2, so it is 2 + 1 * 0.5 / 1.5 =
    // 7/3.
    expect_near(values_of(companion->GetVector(1)), {1, 2, 7.0 / 3, 3}, "the companion's y");
    EXPECT_EQ(b->GetVector(0), a->GetVector(0)) << "equal x: one graph vector";
    EXPECT_EQ(companion->GetVector(0), a->GetVector(0)) << "the replacement reached the companion";
    EXPECT_EQ(plot.Traces(), (graph::TraceList{b}));
    EXPECT_EQ(plot.Removed(), (graph::TraceList{a, companion})) << "the companion waits as an updated trace";
    plot.SetScriptPlot(nullptr);
    doc.interpreter_plot.vectors = nullptr;
}

TEST(PlotPaste, AYRecordThePlotShowsIsCopiedBeforeResampling)
{
    PasteDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* a = new_trace("v(a)", 1, {10, 11, 12}, {0, 1, 2});
    std::vector<CGraphTrace*> first = one(a);
    ASSERT_TRUE(plot.PasteTraces(first));
    // The pasted y shows a's record, but over an x of its own.
    CGraphTrace* b = new_trace("v(a)", 2, {10, 11, 12}, {0, 0.5, 2});
    // Now two traces show one record over different x values. At the merged point 0.5 the first
    // needs 10.5 and the second 11, which a single record cannot hold, so the pasted trace must
    // get a copy before resampling.
    b->AttachVector(1, a->GetDvec(1));
    std::vector<CGraphTrace*> traces = one(b);
    EXPECT_TRUE(plot.PasteTraces(traces));
    ASSERT_NE(b->GetDvec(1), a->GetDvec(1));
    EXPECT_EQ(b->GetVectorName(1), "v(a)#a");
    EXPECT_EQ(b->GetDvec(1)->name, "v(a)#a");
    EXPECT_TRUE(b->GetDvec(1)->flags & script::VEC_PERMANENT);
    expect_near(values_of(*a->GetDvec(1)), {10, 10.5, 11, 12}, "a's record on the plot's scale");
    // Over its own x the copy has 11 at 0.5 and 12 at 2, so at x = 1 it is 11 + 1 * 0.5 / 1.5 = 11
    // 1/3.
    expect_near(values_of(*b->GetDvec(1)), {10, 11, 11 + 1.0 / 3, 12}, "the copy from its own x");
    plot.SetScriptPlot(nullptr);
    doc.interpreter_plot.vectors = nullptr;
}

// A stream from the co-simulation filter brings one point at a time: its
// one-point x scale is not merged into the plot's.
TEST(PlotPaste, OnePointFromTheCoSimulationFilterIsNotResampled)
{
    // Without the filter the pasted point 0.5 is merged into 0, 1, 2 and the scale grows to four
    // points. With it the same paste leaves the scale at three.
    const struct {
        const char* filter;
        std::size_t x_length_after;
    } cases[] = {
        {"", 4},
        {"Trova.DspComFilter", 3},
    };
    for (const auto& c : cases) {
        class FilterDocument : public PasteDocument {
        public:
            std::string AddTraceFilterProgId() const override { return filter; }
            std::string filter;
        } doc;
        doc.filter = c.filter;
        CGraphPlot plot(&doc);
        CGraphTrace* a = new_trace("v(a)", 1, {10, 11, 12}, {0, 1, 2});
        std::vector<CGraphTrace*> first = one(a);
        ASSERT_TRUE(plot.PasteTraces(first));
        CGraphTrace* companion = new_trace("v(c)", 0, {5}, {0.5});
        CGraphTrace* b = new_trace("v(b)", 2, {5}, {0.5});
        delete b->GetVector(0);
        b->SetVector(0, companion->GetVector(0));
        std::vector<CGraphTrace*> traces{companion, b};
        plot.PasteTraces(traces);
        EXPECT_EQ(values_of(*plot.GetScriptPlot()->default_scale).size(), c.x_length_after) << c.filter;
        plot.SetScriptPlot(nullptr);
        doc.interpreter_plot.vectors = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Cursors on insertion

TEST(PlotInsert, LaterTracesCopyTheCursorsToTheInterpreterPlot)
{
    script::ScriptPlot interpreter_plot;
    CGraphPlot plot;
    plot.SetScriptPlot(&interpreter_plot);
    // Both traces have the same x range, so the cursors stay at 0.5 and 3.5 and the second
    // insertion shows the copying alone.
    plot.InsertTrace(new_trace("v(a)", 1, {1, 9}, {0.5, 3.5}), 0, false);
    EXPECT_TRUE(interpreter_plot.cursors.empty()) << "the first trace only places them";
    plot.InsertTrace(new_trace("v(b)", 2, {1, 9}, {0.5, 3.5}), 0, false);
    ASSERT_EQ(interpreter_plot.cursors.size(), 2u);
    EXPECT_DOUBLE_EQ(interpreter_plot.cursors[0], 0.5);
    EXPECT_DOUBLE_EQ(interpreter_plot.cursors[1], 3.5);
    plot.SetScriptPlot(nullptr);
}

// A document that switches an axis of every trace to linear.
class LinearizingDocument : public TracesFakeDocument {
public:
    // Notes the axis and switches the flags, nothing more. Limits and cursors remain in exponents
    // at this point, and the test checks that the plot converts them afterwards.
    void MakeAxisLinear(CGraphPlot* plot, int axis) override
    {
        axes.push_back(axis);
        for (CGraphTrace* t : plot->Traces())
            t->SetAxisLog(axis, false);
    }
    std::vector<int> axes;
};

TEST(PlotInsert, ANonPositiveXMakesALogXAxisLinearWithItsCursors)
{
    // Zero has no logarithm, so the second row forces a linear axis. Cursor 1 is stored as the
    // exponent 2; it stays 2 on the logarithmic axis and becomes 10^2 = 100 after the switch.
    const struct {
        const char* what;
        std::vector<double> xs;
        std::vector<int> switched;
        double cursor1; // raw
    } cases[] = {
        {"positive x stays logarithmic", {1, 50, 100}, {}, 2},
        {"a zero switches to linear", {0, 50, 100}, {0}, 100},
    };
    for (const auto& c : cases) {
        LinearizingDocument doc;
        CGraphPlot plot(&doc);
        CGraphTrace* a = new_trace("v(a)", 1, {1, 9}, {1, 100});
        plot.InsertTrace(a, 0, false);
        a->SetAxisLog(0, true);
        // The axis is logarithmic already, so the limits 0 and 2 stand for x from 1 to 100, and
        // the raw cursors set below stand on those two ends.
        a->SetLimits(0, 0, 2);
        plot.SetCursor(0, 0, true);
        plot.SetCursor(1, 2, true);
        plot.InsertTrace(new_trace("v(b)", 2, {1, 9, 4}, c.xs), 0, false);
        EXPECT_EQ(doc.axes, c.switched) << c.what;
        EXPECT_DOUBLE_EQ(plot.GetCursorX(1, true), c.cursor1) << c.what;
        if (!c.switched.empty()) {
            // Cursor 0 was the exponent 0 and has to become 10^0 = 1, not remain at 0.
            EXPECT_DOUBLE_EQ(plot.GetCursorX(0, true), 1) << c.what;
            EXPECT_LE(a->AxisMinimum(0), 1) << c.what << ": the x scale was autoscaled";
            EXPECT_GE(a->AxisMaximum(0), 100) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// Updated traces: the interpreter list and the Smith chart

TEST(PlotUpdate, AnEqualUpdatedYIsUnlinkedAndComplexYGoesOnTheChart)
{
    script::ScriptPlot other;
    Record x{"time", {0, 1, 2}, &other};
    Record y{"v(a)", {10, 11, 12}, &other};
    PasteDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* a = new_trace("v(a)", 1, {10, 11, 12}, {0, 1, 2});
    std::vector<CGraphTrace*> first = one(a);
    ASSERT_TRUE(plot.PasteTraces(first));

    // A live y equal to the plot's: its record leaves the interpreter list.
    other.vectors = &x.v;
    x.v.next = &y.v;
    auto* same = new CGraphTrace("time", &x.v, "v(a)", &y.v, 1);
    plot.ReplaceUpdatedTrace(same);
    EXPECT_EQ(same->GetVector(1), a->GetVector(1));
    // The trace now shows the plot's y, so its former record is no longer needed, and the document
    // is asked to take exactly that record out of the list.
    EXPECT_EQ(doc.unlinked, std::vector<script::ScriptVector*>{&y.v});
    // An imported (orphan) y is not in any list: nothing to unlink.
    CGraphTrace* orphan = new_trace("v(a)", 1, {10, 11, 12}, {0, 1, 2});
    plot.ReplaceUpdatedTrace(orphan);
    EXPECT_EQ(doc.unlinked.size(), 1u);
    EXPECT_TRUE(doc.on_smith.empty()) << "real data never go on the chart";

    graph::ImportedPlot data;
    data.plot_name = "ac1";
    data.columns = {column("frequency", {1, 2}), column("s11", {0, 0})};
    data.columns[1].complex = true;
    data.columns[1].complex_values = {{0, 0.5}, {0, 0.25}};
    // The first pass runs without a chart and must add nothing. The second brings the same data
    // again and must still reach the chart, although an equal trace is waiting already.
    for (bool smith : {false, true}) {
        doc.smith = smith;
        auto* complex_trace = new CGraphTrace(data, 3);
        plot.ReplaceUpdatedTrace(complex_trace);
        EXPECT_EQ(doc.on_smith.size(), smith ? 1u : 0u);
    }
    // x and y are local records declared after this plot and destroyed before it, so its list is
    // emptied first.
    other.vectors = nullptr;
    plot.SetScriptPlot(nullptr);
    doc.interpreter_plot.vectors = nullptr;
}

// ---------------------------------------------------------------------------
// Accessors

TEST(TraceAccessors, StyleFlagsAndVectorSlots)
{
    script::ScriptPlot interpreter_plot;
    Record live{"v(a)", {7, 8, 9}, &interpreter_plot};
    CGraphPlot plot;
    CGraphTrace* t = new_trace("v(a)", 1, {1, 2, 3}, {0, 1, 2});
    plot.InsertTrace(t, 0, false);
    // Each setter returns the trace, which allows the chain; the comparison with t checks that it
    // is the same trace and not a copy.
    EXPECT_EQ(t->SetLineStyle(3)->SetWidth(7)->SetAddLine(2)->SetAlternate(0), t);
    EXPECT_EQ(t->Style().line_style, 3);
    EXPECT_EQ(t->Style().width, 7) << "codes are stored unchecked";
    EXPECT_TRUE(t->Style().add_line);
    EXPECT_FALSE(t->Style().alternate);
    t->SetVisible(false);
    EXPECT_FALSE(t->IsVisible());
    t->SetSelected(false);
    EXPECT_FALSE(t->IsSelected());
    t->drawn_bounds[0] = 1;
    t->drawn_bounds[1] = 2;
    t->drawn_bounds[2] = 30;
    t->drawn_bounds[3] = 40;
    EXPECT_EQ(t->GetDrawnBounds(), (platform::Rect32{1, 2, 30, 40}));

    const CGraphVector::Data y = t->GetVectorData(1);
    ASSERT_EQ(y.length, 3);
    EXPECT_EQ(y.real[2], 3);
    EXPECT_EQ(y.complex, nullptr);
    // A slot that does not exist yields null pointers and length 0 rather than an error, so a
    // caller can test the length alone.
    const CGraphVector::Data none = t->GetVectorData(5);
    EXPECT_EQ(none.real, nullptr);
    EXPECT_EQ(none.length, 0);

    interpreter_plot.vectors = &live.v;
    // The graph vector object stays in its slot and is pointed at another record. It must fetch
    // the data again, which the first value shows by changing from 1 to 7.
    t->AttachVector(1, &live.v);
    EXPECT_EQ(t->GetVector(1)->GetVector(), &live.v);
    EXPECT_EQ(t->GetVectorData(1).real[0], 7) << "the vector re-read the attached data";
    t->AttachVector(9, &live.v); // no vector there: nothing happens
    EXPECT_EQ(t->GetVector(1)->GetIndex(), 1);
    plot.SetScriptPlot(nullptr);
}

} // namespace
