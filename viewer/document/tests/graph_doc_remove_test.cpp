/*
 * Checks that deleting traces, plots and labels can be undone and redone without loss. The tests
 * fill plots, delete through the edit commands or direct calls on the document, and compare plot
 * lists, wave aliases, undo records or snapshots taken before and after. A plot that loses its
 * last trace is not destroyed but moves to a second list, from which undo brings it back. Deleted
 * objects return as themselves, so several tests compare pointers as well as names. Where a test
 * undoes a direct deletion, it calls ClearUndoCount before that deletion.
 */
#include "viewer/document/tests/doc_fixture.h"

#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_vector.h"

#include <complex>
#include <functional>

#include <new>

namespace graphdoc_test {
namespace {

using graphdoc::kUndoLabelDeleted;
using graphdoc::kUndoParkedTraceDeleted;
using graphdoc::kUndoTraceDeleted;

// Keeps the order of the chain, which has the newest record first; the tests rely on this when
// they read the front entries as the latest deletion.
std::vector<int> kinds_of(const graphdoc::UndoChain& chain)
{
    std::vector<int> kinds;
    for (const graphdoc::UndoRecordPtr& r : chain.Records())
        kinds.push_back(r->kind);
    return kinds;
}

using RemoveTest = DocumentTest;

TEST_F(RemoveTest, LastTraceOfMiddlePlotRetiresItAndUndoPutsItBackInPlace)
{
    add("a", "v(1)");
    CGraphTrace* middle = add("b", "v(2)");
    add("c", "v(3)");
    CGraphPlot* b = doc().GetPlotByName("b", false);
    doc().ClearUndoCount();
    doc().DeleteTrace(b, middle);

    EXPECT_EQ(plot_names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(plot_names(true), (std::vector<std::string>{"B"}));
    // B stood second among A, B and C, so its saved index is 1, and undo uses that place to put it
    // between A and C again. The index is -1 while the plot is shown.
    EXPECT_EQ(doc().SavedPlotIndex(b), 1);
    // The plot that followed the retired one becomes current; undo makes B current again.
    EXPECT_EQ(doc().CurrentPlot(), doc().GetPlotByName("c", false));
    EXPECT_EQ(b->GetTraceCount(true), 0);

    doc().OnEditUndo();
    EXPECT_EQ(plot_names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(plot_names(true).empty());
    EXPECT_EQ(doc().SavedPlotIndex(b), -1);
    // Undo returns the same trace object, not a copy, so pointers taken before the deletion stay
    // usable.
    EXPECT_EQ(b->FindTraceByName("v(2)"), middle);
    EXPECT_EQ(doc().CurrentPlot(), b);

    doc().OnEditRedo();
    EXPECT_EQ(plot_names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(plot_names(true), (std::vector<std::string>{"B"}));
}

TEST_F(RemoveTest, RetiredPlotLeavesAndRejoinsTheInterpreterPlotList)
{
    add("a", "v(1)");
    CGraphTrace* only = add("b", "v(2)");
    script::ScriptPlot* mirrored = doc().GetPlotByName("b", false)->GetScriptPlot();
    ASSERT_NE(mirrored, nullptr);
    // Searches by address, so the check after undo passes only if the same interpreter plot is
    // linked in again; a new plot of the same name would not count. The context guard comes before
    // the list is read.
    const auto listed = [&] {
        script::ActiveScriptContext own(doc().Bridge()->Context());
        for (script::ScriptPlot* p = script::plot_list_ref(); p; p = p->next)
            if (p == mirrored)
                return true;
        return false;
    };
    ASSERT_TRUE(listed());
    doc().ClearUndoCount();
    // With a null plot, the deletion works from the trace alone.
    doc().DeleteTrace(nullptr, only);
    EXPECT_FALSE(listed());
    doc().OnEditUndo();
    EXPECT_TRUE(listed());
}

// Traces are numbered in the order they are added, so v(4) has number 4. Its use count falls from
// 1 to 0 and w4 goes, while w3 stays; undo restores both count and alias.
TEST_F(RemoveTest, WaveAliasGoesWithTheLastTraceOfItsNumber)
{
    for (const char* y : {"v(1)", "v(2)", "v(3)", "v(4)"})
        add("a", y);
    CGraphTrace* fourth = &trace("a", "v(4)");
    ASSERT_EQ(fourth->GetWaveNumber(), 4);
    EXPECT_EQ(alias("w4"), "a.v(4)");

    doc().ClearUndoCount();
    doc().DeleteTrace(nullptr, fourth);
    EXPECT_EQ(alias("w4"), "");
    EXPECT_EQ(doc().wave_number_uses_[4], 0);
    EXPECT_EQ(alias("w3"), "a.v(3)");

    doc().OnEditUndo();
    EXPECT_EQ(alias("w4"), "a.v(4)");
    EXPECT_EQ(doc().wave_number_uses_[4], 1);
}

TEST_F(RemoveTest, SharedWaveNumberKeepsItsAliasWhileATraceCarriesIt)
{
    CGraphTrace* first = add("a", "v(1)");
    // The same data in a second plot shares the wave number.
    CGraphTrace* twin = imported_trace("v(1)", {1, 2, 3, 4}, first->GetWaveNumber());
    script::ScriptPlot* script_plot = nullptr;
    script::ScriptVector* x = nullptr;
    CGraphPlot* b = doc().CreatePlot(twin, script_plot, x);
    b->Rename("b");
    doc().AppendPlot(b);
    std::vector<CGraphTrace*> one{twin};
    ASSERT_TRUE(b->PasteTraces(one));
    // Pasting must keep the number given to the twin. With two uses of 1, the first deletion
    // leaves one use and the alias, and only the second removes w1.
    ASSERT_EQ(twin->GetWaveNumber(), 1);
    ASSERT_EQ(doc().wave_number_uses_[1], 2);

    doc().DeleteTrace(b, twin);
    EXPECT_EQ(doc().wave_number_uses_[1], 1);
    EXPECT_EQ(alias("w1"), "a.v(1)");
    doc().DeleteTrace(doc().GetPlotByName("a", false), first);
    EXPECT_EQ(alias("w1"), "");
}

TEST_F(RemoveTest, ClearMakesOneGroupForTheSelectedTraces)
{
    for (const char* y : {"v(1)", "v(2)", "v(3)", "v(4)"})
        add("a", y);
    CGraphPlot* a = doc().GetPlotByName("a", false);
    // Adding a trace can leave it selected, so the selection is cleared before the three traces
    // are picked; otherwise v(3) might be deleted too.
    a->SelectAllTraces(false);
    for (const char* y : {"v(1)", "v(2)", "v(4)"})
        trace("a", y).SetSelected(true);
    doc().ClearUndoCount();
    // The additions have left records of their own, so the new ones are counted from here.
    const std::size_t before = doc().GetUndoChain().Size();

    doc().OnEditClear();
    ASSERT_EQ(doc().GetUndoChain().Size(), before + 3);
    EXPECT_EQ(a->GetTraceCount(false), 1);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(kinds_of(doc().GetUndoChain())[i], kUndoTraceDeleted);

    // A single undo moves all three records to the redo chain, and a single redo deletes the same
    // three traces, leaving v(3).
    doc().OnEditUndo();
    EXPECT_EQ(a->GetTraceCount(false), 4);
    EXPECT_EQ(doc().RedoChain().Size(), 3u);
    doc().OnEditRedo();
    EXPECT_EQ(a->GetTraceCount(false), 1);
    EXPECT_NE(a->FindTraceByName("v(3)"), nullptr);
}

// A selected label takes precedence over a selected trace: the trace survives although it is
// selected as well. The label comes back unselected even though it was selected when deleted.
TEST_F(RemoveTest, ClearWithASelectedLabelDeletesOnlyTheLabel)
{
    add("a", "v(1)")->SetSelected(true);
    graph::CBaseLabel* label = add_label("note", 100, 200);
    label->selected = true;
    doc().OnEditClear();
    EXPECT_TRUE(doc().Labels().empty());
    EXPECT_EQ(doc().GetPlotByName("a", false)->GetTraceCount(false), 1);
    EXPECT_EQ(kinds_of(doc().GetUndoChain()).front(), kUndoLabelDeleted);
    doc().OnEditUndo();
    ASSERT_EQ(doc().Labels().size(), 1u);
    EXPECT_FALSE(doc().Labels().front()->selected);
}

TEST_F(RemoveTest, LabelsOfADeletedTraceGoAndComeBackWithIt)
{
    CGraphTrace* t = add("a", "v(1)");
    add("a", "v(2)");
    add_label("linked", 10, 10, t);
    graph::CBaseLabel* second = add_label("second", 20, 20);
    // A label may refer to a trace in either of two ways, and a link through second_trace alone is
    // enough for it to be deleted with the trace.
    second->second_trace = t;
    add_label("free", 30, 30);
    const std::string before = snapshot();

    doc().ClearUndoCount();
    doc().DeleteTrace(nullptr, t);
    ASSERT_EQ(doc().Labels().size(), 1u);
    EXPECT_EQ(text_of(*doc().Labels().front()), "free");
    const std::string after = snapshot();
    doc().OnEditUndo();
    EXPECT_EQ(snapshot(), before);
    // Undoing the addition of the trace takes its labels along (held by the
    // record, not recorded anew); redo brings both back.
    while (doc().OnUpdateEditUndo())
        doc().OnEditUndo();
    EXPECT_TRUE(doc().Labels().empty());
    EXPECT_EQ(doc().GetUndoChain().Size(), 0u);
    while (doc().OnUpdateEditRedo())
        doc().OnEditRedo();
    // Redo replays the deletion undone above as well as the additions, so the end state is the one
    // without the trace, and one more undo leads back to the full document.
    EXPECT_EQ(snapshot(), after);
    doc().OnEditUndo();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RemoveTest, RescaleOnDeleteFitsTheRestAndUndoRestoresTheLimits)
{
    const struct {
        const char* name;
        int rescale_on_del;
        bool shrinks;
    } cases[] = {{"rescale on delete", 1, true}, {"limits kept", 0, false}};
    for (const auto& c : cases) {
        // The case name is part of the plot name, so the second case does not add to the first
        // one's plot.
        const std::string plot = std::string("P") + c.name;
        add(plot, "small", {1, 2, 1, 2});
        CGraphTrace* big = add(plot, "big", {-900, 900, 0, 1});
        CGraphTrace& small = trace(plot, "small");
        // Read while the big trace, which reaches 900, still stretches the y axis. The small trace
        // alone reaches only 2, so a rescale must lower this maximum.
        const double wide = small.AxisMaximum(1);
        doc().Program().Preferences().Edit().rescale_on_del = c.rescale_on_del;
        const std::string before = snapshot();
        doc().ClearUndoCount();
        doc().DeleteTrace(nullptr, big);
        EXPECT_EQ(small.AxisMaximum(1) < wide, c.shrinks) << c.name;
        doc().OnEditUndo();
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

// A complex vector for a Smith chart.
graph::CGraphVector* reflection(const std::vector<std::complex<double>>& values)
{
    graph::ImportedColumn c;
    c.name = "s11";
    c.complex = true;
    c.complex_values = values;
    auto* v = new graph::CGraphVector(c, 0);
    v->ComputeLimits();
    return v;
}

// Both cases run with the preference on, so the kind of plot alone decides whether limits are
// recorded.
TEST_F(RemoveTest, DeletingASmithChartTraceDoesNotRescale)
{
    doc().Program().Preferences().Edit().rescale_on_del = 1;
    const struct {
        const char* name;
        std::function<CGraphPlot*()> make; // a plot with a selected trace to delete
        bool rescaled;
    } cases[] = {
        {"plot area",
         [&] {
             add("A", "small", {1, 2, 1, 2});
             add("A", "big", {-900, 900, 0, 1});
             return doc().GetPlotByName("A", false);
         },
         true},
        {"Smith chart",
         [&] {
             auto* chart = new graph::CSmithPlot(&doc());
             doc().AppendPlot(chart);
             chart->AppendTrace(new graph::CSmithTrace(reflection({{0.1, 0.1}, {0.2, 0}}), 1));
             chart->AppendTrace(new graph::CSmithTrace(reflection({{-0.9, 0.9}, {0.9, -0.9}}), 2));
             return chart;
         },
         false},
    };
    for (const auto& c : cases) {
        CGraphPlot* plot = c.make();
        ASSERT_EQ(plot->CountSelectedTraces(), 1) << c.name;
        doc().ClearUndoCount();
        doc().DeleteTraces(plot, false);
        const std::vector<int> kinds = kinds_of(doc().GetUndoChain());
        // The group: the deletion, then the limit copies of a rescale.
        const auto group_end = std::find_if(kinds.begin(), kinds.end(), [](int k) { return k == kUndoTraceDeleted; });
        ASSERT_NE(group_end, kinds.end()) << c.name;
        // With the newest record first, limit copies made after the deletion stand before it. A
        // deletion at the very front therefore means that no rescale was recorded.
        EXPECT_EQ(group_end != kinds.begin(), c.rescaled) << c.name;
        EXPECT_EQ(plot->GetTraceCount(false), 1) << c.name;
    }
}

TEST_F(RemoveTest, ParkedTracesAreDeletedWithAllTracesAndComeBackParked)
{
    add("a", "v(1)");
    CGraphPlot* a = doc().GetPlotByName("a", false);
    CGraphTrace* parked = imported_trace("v(1)#1", {4, 3, 2, 1});
    ASSERT_TRUE(doc().AddUpdatedTrace(a, parked));
    ASSERT_EQ(a->Removed().size(), 1u);
    const std::string before = snapshot();

    doc().ClearUndoCount();
    doc().DeleteAllTraces(a);
    // The parked trace's record is the newest, so undo handles it first. It returns to the plot's
    // removed list, not among the shown traces.
    EXPECT_EQ(kinds_of(doc().GetUndoChain())[0], kUndoParkedTraceDeleted);
    EXPECT_EQ(a->GetTraceCount(true), 0);
    EXPECT_EQ(plot_names(true), (std::vector<std::string>{"A"}));
    doc().OnEditUndo();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(a->Removed().front(), parked);
}

TEST_F(RemoveTest, FailedAllocationLeavesTheDocumentAsItWas)
{
    for (const char* y : {"v(1)", "v(2)", "v(3)"})
        add("a", y);
    add_label("on v(2)", 10, 10, &trace("a", "v(2)"));
    CGraphPlot* a = doc().GetPlotByName("a", false);
    a->SelectAllTraces(true);
    const std::string before = snapshot();
    const std::size_t records = doc().GetUndoChain().Size();
    // Fails at each allocation the deletion needs (three traces, one label).
    for (int fail_at = 0; fail_at < 4; ++fail_at) {
        int allocations = 0;
        doc().before_undo_allocation = [&] {
            if (allocations++ == fail_at)
                throw std::bad_alloc();
        };
        shell.messages.clear();
        doc().DeleteTraces(a, false);
        EXPECT_EQ(snapshot(), before) << "failing allocation " << fail_at;
        EXPECT_EQ(doc().GetUndoChain().Size(), records);
        EXPECT_EQ(shell.messages, std::vector<std::string>{"Unable to delete traces."});
    }
    // The hook refers to variables of the loop that no longer exist here, so it must be cleared
    // before the next deletion. That deletion also shows that the selection survived the failures.
    doc().before_undo_allocation = nullptr;
    doc().DeleteTraces(a, false);
    EXPECT_EQ(a->GetTraceCount(true), 0);
}

TEST_F(RemoveTest, FailedLabelDeletionKeepsEveryLabel)
{
    for (const char* text : {"one", "two", "three"})
        add_label(text, 0, 0)->selected = true;
    int allocations = 0;
    doc().before_undo_allocation = [&] {
        // The third allocation fails after two have succeeded, so labels already handled must be
        // kept too.
        if (allocations++ == 2)
            throw std::bad_alloc();
    };
    EXPECT_FALSE(doc().DeleteSelectedLabels());
    EXPECT_EQ(doc().Labels().size(), 3u);
    EXPECT_EQ(shell.messages, std::vector<std::string>{"Unable to delete labels."});
}

TEST_F(RemoveTest, PurgeSparesATraceThatAnUndoRecordHolds)
{
    add("a", "v(1)");
    CGraphPlot* a = doc().GetPlotByName("a", false);
    // A pasted x-scale companion is parked with its data in the interpreter.
    CGraphTrace* parked = imported_trace("v(9)", {4, 3, 2, 1}, 0);
    std::vector<CGraphTrace*> one{parked};
    a->PasteTraces(one);
    ASSERT_EQ(a->Removed().size(), 1u);
    ASSERT_EQ(a->Removed().front(), parked);
    // The record of the paste still holds the parked trace, so the purge refuses and returns
    // false. Once the chains are cleared nothing holds it, and the same call succeeds.
    EXPECT_FALSE(doc().PurgeIfRemoved(a, parked));
    doc().ClearUndoChains();
    EXPECT_TRUE(doc().PurgeIfRemoved(a, parked));
    EXPECT_TRUE(a->Removed().empty());
}

TEST_F(RemoveTest, SelectAllSelectsTheCurrentPlotOrBeeps)
{
    // The document is still empty, so there is no plot to select in and the command beeps. The
    // count stays at 1 after the second call, which finds two traces.
    doc().OnEditSelectAll();
    EXPECT_EQ(shell.beeps, 1);
    add("a", "v(1)");
    add("a", "v(2)");
    doc().OnEditSelectAll();
    EXPECT_EQ(doc().CurrentPlot()->CountSelectedTraces(), 2);
    EXPECT_EQ(shell.beeps, 1);
}

} // namespace
} // namespace graphdoc_test
