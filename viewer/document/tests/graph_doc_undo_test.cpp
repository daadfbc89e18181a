/*
 * Tests a document's undo and redo, first with random edits checked against stored snapshots, then
 * with single cases for groups, the redo chain, memory saving, the kinds of record and failed
 * allocations. An edit calls ClearUndoCount to open a group, records the old state and then
 * changes the document. Undo exchanges the recorded state with the current one and leaves a record
 * on the redo chain; redo does the reverse. Records of a group count up from sequence 0 and are
 * undone in one step. UndoTest lends the fixture's helpers to RandomEdits, which drives the same
 * document.
 */
#include "viewer/document/tests/doc_fixture.h"

#include "viewer/graph/graph_vector.h"

#include <functional>
#include <new>
#include <random>

namespace graphdoc_test {
namespace {

using graphdoc::CTrovaUndoRecord;

// The newest record of a chain; a test that finds none fails.
const CTrovaUndoRecord& top_of(const graphdoc::UndoChain& chain)
{
    if (chain.IsEmpty())
        throw std::runtime_error("empty undo chain");
    // Chains keep their newest record at the front, so this is also the one that the next undo or
    // redo takes first.
    return *chain.Records().front();
}

// RandomEdits does not derive from the fixture, so what it needs of it is made public here: the
// snapshot through a using declaration, the additions through forwarding methods.
class UndoTest : public DocumentTest {
public:
    using DocumentTest::snapshot;
    // Groups on the undo chain: records that open one have sequence 0.
    int groups_now()
    {
        // Counts groups, not records: sequences 2, 1, 0, 0 on the chain are four records but two
        // groups, so two undo steps.
        int n = 0;
        for (const graphdoc::UndoRecordPtr& r : doc().GetUndoChain().Records())
            n += r->sequence == 0;
        return n;
    }
    void add_to(const std::string& plot, const std::string& y, std::vector<double> ys) { add(plot, y, std::move(ys)); }
    void label_on(const std::string& text, int x, int y, CGraphTrace* linked) { add_label(text, x, y, linked); }

protected:
    void set_min_mem(bool on)
    {
        // The settings are changed with the document's own script context active, which lasts
        // until this object goes out of scope. Nothing resets the flag afterwards; a test that
        // turns it on turns it off again itself.
        script::ActiveScriptContext own(doc().Bridge()->Context());
        script::settings().useminmem = on;
    }
};

// --- Random edit sequences ------------------------------------------------------

// Drives a document with random edits, undos and redos, keeping the
// snapshot after every group: an undo must give the one before, a redo the
// one after, an edit that records nothing must change nothing.
class RandomEdits {
public:
    RandomEdits(UndoTest& test, CTrovaDoc& doc, unsigned seed) : t_(test), doc_(doc), random_(seed) {}

    // Twelve of the fourteen choices are edits, one is an undo and one a redo. The loops also stop
    // on a failure, because a failed ASSERT returns only from the helper it stands in and the
    // steps after it would compare against a history that no longer fits.
    void run(int steps)
    {
        // The state before the first edit is entry 0, the one that undoing everything must reach.
        history_.push_back(t_.snapshot());
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            const int choice = pick(14);
            // Added to the failure messages, so that a failing step can be found again under the
            // same seed.
            what_ = "step " + std::to_string(step) + " op " + std::to_string(choice);
            if (choice == 12)
                undo();
            else if (choice == 13)
                redo();
            else
                edit(choice);
        }
        // Steps may have ended in the middle of the history. Undoing to the start and then redoing
        // to the end walks the whole of it once in each direction.
        while (doc_.OnUpdateEditUndo() && !::testing::Test::HasFailure())
            undo();
        EXPECT_EQ(t_.snapshot(), history_.front()) << "after undoing everything";
        while (doc_.OnUpdateEditRedo() && !::testing::Test::HasFailure())
            redo();
        EXPECT_EQ(t_.snapshot(), history_.back()) << "after redoing everything";
        // After the last redo the position must be the last index: with 40 snapshots kept,
        // position_ is 39. A smaller one means that the redo chain ran out too early.
        EXPECT_EQ(position_ + 1, history_.size());
    }

private:
    // Gives 0 to n - 1. n must be at least 1, since the distribution needs a lower bound that does
    // not exceed the upper; the pickers below test for an empty collection first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void undo()
    {
        if (!doc_.OnUpdateEditUndo())
            return;
        doc_.OnEditUndo();
        // Checked before the decrement: position_ is unsigned and would wrap round at 0. Failing
        // here means that the document had more groups to undo than edits were seen.
        ASSERT_GT(position_, 0u) << what_;
        --position_;
        EXPECT_EQ(t_.snapshot(), history_[position_]) << what_ << " (undo)";
    }
    void redo()
    {
        if (!doc_.OnUpdateEditRedo())
            return;
        doc_.OnEditRedo();
        ++position_;
        // The mirror of the check in undo(): a redo beyond the last snapshot would index past the
        // end of history_.
        ASSERT_LT(position_, history_.size()) << what_;
        EXPECT_EQ(t_.snapshot(), history_[position_]) << what_ << " (redo)";
    }
    void edit(int choice)
    {
        // Makes the next record start a group with sequence 0. Without it the edit would join the
        // group before it, the count of groups would not rise, and the edit would be taken for one
        // that recorded nothing.
        doc_.ClearUndoCount();
        const int before = t_.groups_now();
        apply(choice);
        const std::string now = t_.snapshot();
        // An edit may make several records but opens one group, so the group count tells whether
        // it recorded. It stays the same when, for example, a deletion found no trace to delete.
        if (t_.groups_now() == before) {
            EXPECT_EQ(now, history_[position_]) << what_ << " changed the document without a record";
            return;
        }
        EXPECT_TRUE(!doc_.OnUpdateEditRedo()) << what_ << " left the redo chain";
        // A new edit cuts off the undone future, here as on the redo chain. With five snapshots
        // and position_ 2, entries 3 and 4 go, the new state becomes entry 3 and position_ follows
        // it.
        history_.resize(position_ + 1);
        history_.push_back(now);
        ++position_;
    }

    // Copies the pointers into a vector so that a plot can be picked by index.
    std::vector<CGraphPlot*> plots() { return {doc_.Plots().begin(), doc_.Plots().end()}; }
    CGraphPlot* any_plot()
    {
        const auto all = plots();
        return all.empty() ? nullptr : all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
    }
    CGraphTrace* any_trace()
    {
        const auto all = doc_.CollectAllTraces();
        return all.empty() ? nullptr : all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
    }
    graph::CBaseLabel* any_label()
    {
        if (doc_.Labels().empty())
            return nullptr;
        auto it = doc_.Labels().begin();
        std::advance(it, pick(static_cast<int>(doc_.Labels().size())));
        return *it;
    }
    std::vector<double> values()
    {
        std::vector<double> v(4);
        // Whole numbers from -100 to 99.
        for (double& x : v)
            x = pick(200) - 100;
        return v;
    }

    void apply(int choice)
    {
        // Edits that find no target do nothing, which edit() accepts as long as the snapshot stays
        // the same. A failed ASSERT in here leaves apply() only; edit() still runs to its end.
        switch (choice) {
        case 0:
        case 1: {
            // Four plot names are in play, so a new trace sometimes joins a plot and sometimes
            // starts one. The trace names come from a counter and do not repeat.
            const std::string plot = "P" + std::to_string(pick(4));
            t_.add_to(plot, "v(" + std::to_string(++names_) + ")", values());
            break;
        }
        case 2:
            if (CGraphTrace* trace = any_trace())
                doc_.DeleteTrace(static_cast<CGraphPlot*>(trace->Plot()), trace);
            break;
        case 3:
            // Empties a plot in one of three cases, so that the document does not run out of
            // traces too often.
            if (CGraphPlot* plot = any_plot(); plot && pick(3) == 0)
                doc_.DeleteAllTraces(plot);
            break;
        case 4:
            if (CGraphPlot* plot = any_plot()) {
                // The record is given the old name, so it has to be made before Rename replaces
                // it.
                ASSERT_TRUE(doc_.RecordPlotRename(plot, plot->GetName()));
                plot->Rename("R" + std::to_string(++names_));
            }
            break;
        case 5:
            if (CGraphPlot* plot = any_plot()) {
                // The lower limit lies between -20 and -11 and the upper one 1 to 50 above it, so
                // the range is not empty. No record is made here, because the plot's SetLimits
                // makes its own.
                const double low = pick(10) - 20;
                plot->SetLimits(1, low, low + 1 + pick(50), true, true);
            }
            break;
        case 6:
            if (CGraphTrace* trace = any_trace()) {
                // Trace changes are recorded in two halves: the copy is taken while the old style
                // is still in place, and TakeTraceUndo puts it on the chain after the change. A
                // copy taken after SetStyle would hold the new style, and undo would change
                // nothing.
                trace->TakeUndoCopy(0);
                graph::TraceStyle style = trace->Style();
                style.colour = static_cast<std::uint32_t>(pick(0x1000000));
                style.width = pick(3);
                trace->SetStyle(style);
                doc_.TakeTraceUndo(trace);
            }
            break;
        case 7:
            // About half of the labels ask for a linked trace; with no trace in the document
            // any_trace() gives null and the label stands alone.
            t_.label_on("L" + std::to_string(++names_), pick(10000), pick(10000), pick(2) ? any_trace() : nullptr);
            break;
        case 8:
            if (graph::CBaseLabel* label = any_label()) {
                ASSERT_TRUE(doc_.RecordLabelChange(label));
                label->position = {pick(10000), pick(10000)};
            }
            break;
        case 9:
            if (graph::CBaseLabel* label = any_label())
                doc_.DeleteLabel(label);
            break;
        case 10:
            // One record covers the four margins, so changing two of them needs no second one.
            ASSERT_TRUE(doc_.RecordMargins());
            doc_.margin_left_ = pick(256);
            doc_.margin_bottom_ = pick(256);
            break;
        default:
            // Reached with choice 11, as 12 and 13 are taken by undo and redo in run().
            if (pick(2)) {
                ASSERT_TRUE(doc_.RecordRunNumber());
                ++doc_.update_run_number_;
            } else {
                ASSERT_TRUE(doc_.RecordLabelFontScaling());
                doc_.auto_scale_labels_ = !doc_.auto_scale_labels_;
            }
            break;
        }
    }

    UndoTest& t_;
    CTrovaDoc& doc_;
    std::mt19937 random_;
    // Snapshots in the order of the edits. Between steps, history_[position_] is the document as
    // it stands, and entries after it are states that redo can still reach.
    std::vector<std::string> history_;
    std::size_t position_ = 0;
    int names_ = 0;
    std::string what_;
};

class RandomUndoTest : public UndoTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomUndoTest, UndoAllGivesTheFirstDocumentAndRedoAllTheLast)
{
    add("P0", "base");
    // Drops the record of the trace just added, so undoing everything stops at a document that
    // still holds it rather than at an empty one.
    doc().ClearUndoChains();
    RandomEdits(*this, doc(), GetParam()).run(300);
}

// The same seed repeats the same edits with one standard library, but not across libraries, since
// the standard leaves the distribution's algorithm open.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomUndoTest, ::testing::Values(1u, 7u, 42u, 1234u, 99991u));

// --- Groups and the redo chain -----------------------------------------------------

TEST_F(UndoTest, UndoWithAnEmptyChainDoesNothing)
{
    EXPECT_FALSE(doc().OnUpdateEditUndo());
    const std::string before = snapshot();
    doc().OnEditUndo();
    doc().OnEditRedo();
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(doc().IsModified());
}

// The first label goes to the redo chain; recording the second must drop it, since it was undone
// from a state that no longer follows.
TEST_F(UndoTest, ANewEditAfterUndoEmptiesTheRedoChain)
{
    add("A", "v(1)");
    add_label("first", 1, 1);
    doc().OnEditUndo();
    ASSERT_TRUE(doc().OnUpdateEditRedo());
    add_label("second", 2, 2);
    EXPECT_FALSE(doc().OnUpdateEditRedo());
}

TEST_F(UndoTest, RedoReplaysAGroupInRecordedOrderAndRenumbersIt)
{
    add("A", "v(1)");
    doc().ClearUndoCount();
    // The three records hold the margins before each change: 0, 10 and 20. Undo applies them
    // newest first, giving 20, 10 and then 0, and redo passes through 10 and 20 to 30.
    for (int m : {10, 20, 30}) {
        ASSERT_TRUE(doc().RecordMargins());
        doc().margin_left_ = m;
    }
    doc().OnEditUndo();
    EXPECT_EQ(doc().margin_left_, 0);
    std::vector<int> sequences;
    for (const auto& r : doc().RedoChain().Records())
        sequences.push_back(r->sequence);
    // Undone newest first: the record undone first ends at the bottom.
    EXPECT_EQ(sequences, (std::vector<int>{2, 1, 0}));
    doc().OnEditRedo();
    EXPECT_EQ(doc().margin_left_, 30);
    // The replayed records are numbered afresh on the undo chain, so the last of the three again
    // has sequence 2 and the next undo takes them as one group.
    EXPECT_EQ(top_of(doc().GetUndoChain()).sequence, 2);
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(UndoTest, ModifiedFlagFollowsTheUndoChain)
{
    add_label("only", 1, 1);
    // Cleared by hand, so the checks show what the commands do to the flag: undoing the sole edit
    // leaves it clear, redoing sets it.
    doc().SetModifiedFlag(false);
    doc().OnEditUndo();
    EXPECT_FALSE(doc().IsModified());
    doc().OnEditRedo();
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(UndoTest, TraceCopiesKeepTheRedoChainWithinAGroup)
{
    CGraphTrace* t = add("A", "v(1)");
    add_label("x", 1, 1);
    doc().OnEditUndo();
    ASSERT_TRUE(doc().OnUpdateEditRedo());
    doc().ClearUndoCount();
    ASSERT_TRUE(doc().RecordMargins()); // opens the group: the redo chain goes
    EXPECT_FALSE(doc().OnUpdateEditRedo());
    doc().OnEditUndo();
    ASSERT_TRUE(doc().OnUpdateEditRedo());
    doc().ClearUndoCount();
    ASSERT_TRUE(doc().RecordMargins());
    t->TakeUndoCopy(0);
    doc().TakeTraceUndo(t); // sequence 1: nothing more is dropped
    // TakeUndoCopy(0) leads to this kind; the argument 1 gives kUndoTraceDeepCopy, as the exchange
    // test below checks.
    EXPECT_EQ(top_of(doc().GetUndoChain()).kind, graphdoc::kUndoTraceCopy);
    EXPECT_EQ(top_of(doc().GetUndoChain()).sequence, 1);
}

// --- Memory saving and the undo-enabled flag --------------------------------------------

// Whether the chain records the addition of the trace.
bool records_addition(const graphdoc::UndoChain& chain, const platform::Object* trace)
{
    // An addition can be recorded under either of two kinds. The trace is compared by address and
    // not read.
    for (const graphdoc::UndoRecordPtr& r : chain.Records())
        if (r->live == trace && (r->kind == graphdoc::kUndoTraceAdded || r->kind == graphdoc::kUndoRemovedTraceAdded))
            return true;
    return false;
}

TEST_F(UndoTest, NoAdditionRecordWhileUndoIsOffOrMemoryIsSaved)
{
    const struct {
        const char* name;
        bool min_mem;
        int undo_enabled;
        bool keeps_redo; // limit copies of the other traces still record with undo off
    } cases[] = {{"memory saving", true, 1, true}, {"undo disabled", false, 0, false}};
    for (const auto& c : cases) {
        add("A", std::string("v_") + c.name);
        add_label("x", 1, 1);
        // Puts the label on the redo chain while recording still works, so that the check after
        // the addition can tell whether a new group has dropped it.
        doc().OnEditUndo();
        set_min_mem(c.min_mem);
        doc().undo_enabled_ = c.undo_enabled;
        const std::size_t records = doc().GetUndoChain().Size();
        CGraphTrace* t = add("A", std::string("w_") + c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_FALSE(records_addition(doc().GetUndoChain(), t)) << c.name;
        EXPECT_EQ(doc().OnUpdateEditRedo(), c.keeps_redo) << c.name;
        // With undo disabled the limit copies may still lengthen the chain, so the exact size is
        // checked just for memory saving.
        if (c.min_mem) {
            EXPECT_EQ(doc().GetUndoChain().Size(), records) << c.name;
        }
        // Both switches go back before the next case, whose own label must be recorded again.
        set_min_mem(false);
        doc().undo_enabled_ = 1;
    }
}

TEST_F(UndoTest, MemorySavingDiscardsTraceCopiesAndVectorRecords)
{
    CGraphTrace* t = add("A", "v(1)");
    const std::size_t records = doc().GetUndoChain().Size();
    set_min_mem(true);
    t->TakeUndoCopy(0);
    // The result tells whether the trace had a copy, not whether a record was made: true here
    // although the chain does not grow, and false at the end of the test, when the copy is gone.
    EXPECT_TRUE(doc().TakeTraceUndo(t)); // it had a copy: discarded
    EXPECT_EQ(t->UndoCopy(), nullptr);
    // Vectors on the stack will do because both calls must refuse them. An accepted scale record
    // takes over the former vector, which is why the scale test further down allocates it with
    // new.
    script::ScriptVector a, b;
    EXPECT_FALSE(doc().RecordVectorScale(&a, &b));
    EXPECT_FALSE(doc().RecordChangedVector(&b));
    EXPECT_EQ(doc().GetUndoChain().Size(), records);
    set_min_mem(false);
    EXPECT_FALSE(doc().TakeTraceUndo(t)); // no copy left
}

// --- The kinds that later commands record ----------------------------------------------------

TEST_F(UndoTest, ExchangeKindsSwapOnUndoAndBackOnRedo)
{
    CGraphTrace* t = add("A", "v(1)");
    CGraphPlot* plot = doc().GetPlotByName("A", false);
    graph::CTextLabel* label = add_label("label", 5, 6);
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<std::string()> state;
    };
    const Case cases[] = {
        {"margins",
         [&] {
             ASSERT_TRUE(doc().RecordMargins());
             doc().margin_left_ = 1, doc().margin_top_ = 2, doc().margin_right_ = 3, doc().margin_bottom_ = 255;
         },
         [&] {
             return std::to_string(doc().margin_left_) + " " + std::to_string(doc().margin_top_) + " " +
                    std::to_string(doc().margin_right_) + " " + std::to_string(doc().margin_bottom_);
         }},
        {"plot name",
         [&] {
             // The state of this case joins the plot's name with the alias w1, so undo and redo
             // must bring both back together.
             ASSERT_TRUE(doc().RecordPlotRename(plot, plot->GetName()));
             plot->Rename("Renamed");
         },
         [&] { return plot->GetName() + " " + alias("w1"); }},
        {"run number",
         [&] {
             ASSERT_TRUE(doc().RecordRunNumber());
             doc().update_run_number_ = 7;
         },
         [&] { return std::to_string(doc().update_run_number_); }},
        {"label font scaling",
         [&] {
             ASSERT_TRUE(doc().RecordLabelFontScaling());
             doc().auto_scale_labels_ = !doc().auto_scale_labels_;
         },
         [&] { return std::to_string(doc().auto_scale_labels_); }},
        {"label state",
         [&] {
             ASSERT_TRUE(doc().RecordLabelChange(label));
             label->position = {70, 80};
             label->text = "moved";
         },
         [&] { return label->text + " " + std::to_string(label->position.x); }},
        {"trace limits", [&] { plot->SetLimits(1, -50, 50, true, true); },
         [&] { return std::to_string(t->AxisMinimum(1)) + " " + std::to_string(t->AxisMaximum(1)); }},
        {"deep trace copy",
         [&] {
             // Here the trace's own SetLimits is called, so the copy and its record are made by
             // hand, unlike in the case before, where the plot's SetLimits sees to that.
             t->TakeUndoCopy(1);
             t->SetLimits(1, -7, 7);
             ASSERT_TRUE(doc().TakeTraceUndo(t));
             EXPECT_EQ(top_kind(), graphdoc::kUndoTraceDeepCopy);
         },
         [&] { return std::to_string(t->AxisMinimum(1)) + " " + t->GetVectorName(1); }},
    };
    // The cases run on one document and each leaves its change in place after the redo, so a later
    // case starts from what the earlier ones left.
    for (const Case& c : cases) {
        doc().ClearUndoCount();
        std::string before = c.state();
        c.change();
        const std::string after = c.state();
        // Guards against an empty test: if the change did not show in the state string, the checks
        // after undo and redo would pass without proving anything.
        ASSERT_NE(before, after) << c.name;
        doc().OnEditUndo();
        EXPECT_EQ(c.state(), before) << c.name;
        doc().OnEditRedo();
        EXPECT_EQ(c.state(), after) << c.name;
    }
}

TEST_F(UndoTest, MasterLinkRecordTogglesTheLinkEachWay)
{
    CGraphTrace* t = add("A", "v(1)");
    const auto linked = [&] { return doc().MasterTrace() == t && doc().MasterPlot() == t->Plot(); };
    doc().ClearUndoCount();
    ASSERT_TRUE(doc().RecordMasterLink(t));
    // No link now: undoing the record links the trace it holds, redo unlinks.
    doc().OnEditUndo();
    EXPECT_TRUE(linked());
    // The record is an exchange: undo put the trace into the link and kept what the link held
    // before, which was nothing. Redo swaps them back, so the undo chain's record holds the trace
    // again.
    EXPECT_EQ(top_of(doc().RedoChain()).live, nullptr);
    doc().OnEditRedo();
    EXPECT_EQ(doc().MasterTrace(), nullptr);
    EXPECT_EQ(doc().MasterPlot(), nullptr);
    EXPECT_EQ(top_of(doc().GetUndoChain()).live, t);
    EXPECT_EQ(shell.link_control_updates, 2);
}

TEST_F(UndoTest, UndoOfALabelChangeClearsItsSelection)
{
    graph::CBaseLabel* label = add_label("x", 1, 1);
    doc().ClearUndoCount();
    ASSERT_TRUE(doc().RecordLabelChange(label));
    // Set after the record was made, when the label is as a user would have it while editing; undo
    // must not leave it selected.
    label->selected = true;
    doc().OnEditUndo();
    EXPECT_FALSE(label->selected);
}

// An interpreter vector of a plot of its own.
struct Vector {
    script::ScriptPlot plot;
    // Owned by this struct and deleted in its destructor, while the plot it points to still
    // exists.
    script::ScriptVector* v = new script::ScriptVector();
    explicit Vector(std::vector<double> values)
    {
        v->name = "vec";
        v->flags = script::VEC_REAL | script::VEC_PERMANENT;
        v->length = static_cast<std::int32_t>(values.size());
        v->real_data = std::make_shared<script::RealData>(values.begin(), values.end());
        v->plot = &plot;
        // Vector and plot refer to each other. As the sole entry of the list, the vector leaves it
        // null when an undo takes it out.
        plot.vectors = v;
    }
    ~Vector() { delete v; }
    // The -1.0 stands for missing data and differs from the values the tests use.
    double first() const { return v->real_data ? v->real_data->at(0) : -1.0; }
};

TEST_F(UndoTest, VectorScaleExchangesDataUnlessATraceShowsIt)
{
    const struct {
        const char* name;
        bool linked;
        double after_undo;
        int kind_after;
    } cases[] = {{"free vector", false, 1.0, graphdoc::kUndoVectorScale},
                 {"vector a trace shows", true, 9.0, graphdoc::kUndoInert}};
    // For the free vector, undo gives it the former data, so its first value goes from 9 to 1, and
    // redo brings 9 back. For the vector a trace shows, undo leaves the data alone and turns the
    // record inert, so redo has nothing to exchange either.
    for (const auto& c : cases) {
        Vector b({9, 9});
        // Not deleted in the test, since the record takes it over and clearing the chains frees
        // it.
        auto* former = new script::ScriptVector();
        former->real_data = std::make_shared<script::RealData>(3, 1.0);
        former->length = 3;
        former->flags = script::VEC_DETACHED;
        b.v->graph_link = c.linked ? 1 : 0;
        doc().ClearUndoCount();
        ASSERT_TRUE(doc().RecordVectorScale(former, b.v));
        doc().OnEditUndo();
        EXPECT_EQ(b.first(), c.after_undo) << c.name;
        EXPECT_EQ(top_of(doc().RedoChain()).kind, c.kind_after) << c.name;
        doc().OnEditRedo();
        EXPECT_EQ(b.first(), 9.0) << c.name;
        // The length has to match the data again: 2 as at the start, not the 3 of the former
        // vector.
        EXPECT_EQ(b.v->length, 2) << c.name;
        // Done inside the loop, while b still exists, because the record was made for b's vector
        // and b's destructor deletes that.
        doc().ClearUndoChains(); // frees the former data
        b.v->graph_link = 0;
    }
}

TEST_F(UndoTest, ChangedVectorLeavesItsPlotOnUndoAndComesBackOnRedo)
{
    Vector changed({1, 2});
    doc().ClearUndoCount();
    ASSERT_TRUE(doc().RecordChangedVector(changed.v));
    doc().OnEditUndo();
    EXPECT_EQ(changed.plot.vectors, nullptr);
    // Leaving the list and getting the flag go together; redo must reverse both.
    EXPECT_TRUE(changed.v->flags & script::VEC_DETACHED);
    doc().OnEditRedo();
    EXPECT_EQ(changed.plot.vectors, changed.v);
    EXPECT_FALSE(changed.v->flags & script::VEC_DETACHED);

    changed.v->graph_link = 1; // shown by a trace: the record goes inert
    doc().ClearUndoCount();
    ASSERT_TRUE(doc().RecordChangedVector(changed.v));
    doc().OnEditUndo();
    EXPECT_EQ(changed.plot.vectors, changed.v);
    EXPECT_EQ(top_of(doc().RedoChain()).kind, graphdoc::kUndoInert);
    changed.v->graph_link = 0;
}

TEST_F(UndoTest, RecordersThatCannotAllocateRecordNothing)
{
    add("A", "v(1)");
    graph::CBaseLabel* label = add_label("x", 1, 1);
    // Called before an undo record is allocated, so throwing here imitates a lack of memory. The
    // recorders must catch it and return false.
    doc().before_undo_allocation = [] { throw std::bad_alloc(); };
    const std::size_t records = doc().GetUndoChain().Size();
    EXPECT_FALSE(doc().RecordMargins());
    EXPECT_FALSE(doc().RecordLabelChange(label));
    EXPECT_FALSE(doc().RecordPlotRename(doc().CurrentPlot(), "old"));
    // A label that cannot be recorded must not be deleted either, or undo could not bring it back;
    // the label count below confirms that it stays.
    EXPECT_FALSE(doc().DeleteLabel(label));
    EXPECT_EQ(doc().Labels().size(), 1u);
    EXPECT_EQ(doc().GetUndoChain().Size(), records);
    // A failed addition leaves no trace, no record and no wave number behind.
    const std::string before = snapshot();
    CGraphTrace* t = imported_trace("v(2)");
    EXPECT_FALSE(doc().AddTrace(doc().CurrentPlot(), t, false));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(shell.messages.back(), "Not enough memory to add trace.");
    // The document did not accept the trace, so its vectors are still the test's to free.
    CGraphTrace::DeleteVectors(t);
}

} // namespace
} // namespace graphdoc_test
