/*
 * Checks how a plot is stored, loaded, pasted and edited as the owner of its traces and vectors.
 * Archive tests build byte streams by hand, load them under a pass that carries the version and
 * the mode, and compare what the plot writes with those bytes; shortened, altered and oversized
 * streams must fail in a defined way. The other tests work on a live plot and follow its current
 * trace, selection, removed list and scale maps. Aliases belong to the interpreter, not to a plot,
 * and have to follow the current trace and the plot's name.
 */
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/archive_bytes.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using graph::CGraphPlot;
using graph::CGraphTrace;
using graph::CGraphVector;

namespace {

using graph_test::Bytes;
using B = graph_test::ArchiveBytes;

// A trace's fields after its vectors array.
void trace_tail(B& b, unsigned plot_ref, bool selected, int wave, int mode, int version = 4)
{
    b.u16(2).f64(1).f64(2);
    // The clipboard form names no plot and leaves out these five numbers, so plot_ref and selected
    // have no effect in that mode.
    if (mode != graph::kArchiveClipboard)
        b.u16(plot_ref).i32(10).i32(200).i32(300).i32(150).i32(selected ? 1 : 0);
    b.f64(2).f64(4).f64(1.5).f64(3.5);
    b.i32(wave).i32(0x00FF0000).i32(5).i32(2).i32(1).i32(0);
    b.text("circuit.cir").text("today").text("transient").text("tran1");
    b.f64(0.5).f64(0.25).f64(0.125).f64(8).f64(16);
    // Document streams before version 4 lack this field. Writing it there would shift everything
    // after it by four bytes.
    if (version >= 4 || mode == graph::kArchiveClipboard)
        b.i32(0); // implicit x
    b.f64(1).f64(2).i32(0).f64(-1).f64(1).i32(0).f64(0).f64(0).i32(0);
}

// Object indices of the fixture: 1 the document (mapped before the plot),
// 2 class CGraphPlot, 3 the plot, 4 class CGraphTrace, 5 trace A,
// 6 class CGraphVector, 7 "time", 8 "v(out)", 9 trace B, 10 "v(in)",
// 11 trace C (removed), 12 "v(old)".
struct PlotLayout {
    int version = 4;
    bool removed = false;
    int trace_list_count = 2; // 1: trace A is current but not listed
};

// Writes the plot in the order the loader reads it: cursors, document, current trace, name, two
// scale maps, trace list, then the version's closing part. An object is written in full at its
// first mention and by index afterwards. A tag with the high bit set starts a new object of a
// known class, so 0x8006 is another CGraphVector.
Bytes plot_fixture(const PlotLayout& l)
{
    const int doc = graph::kArchiveDocument;
    B b;
    b.new_class("CGraphPlot");
    b.u16(1).i32(1).f64(1.5).i32(0).i32(1); // cursor 1 at 1.5, shown
    b.u16(1);                               // the document
    b.new_class("CGraphTrace");             // current trace A
    b.u16(2).new_class("CGraphVector").vector("time", 1, 2, 0).u16(0x8006).vector("v(out)", 3, 4, 1);
    trace_tail(b, 3, true, 1, doc, l.version);
    b.text("Plot1");
    b.u16(1).text("volts 0 1 2").u16(5);                                 // x scale map
    // Trace B is first mentioned as a value of the y map, so its whole body stands inside the map,
    // and the trace list later names it by index 9.
    b.u16(2).text("volts 0 -1 1").u16(5).text("amps 0 0 1").u16(0x8004); // y map; trace B
    b.u16(2).u16(7).u16(0x8006).vector("v(in)", 5, 6, 1);
    trace_tail(b, 3, false, 2, doc, l.version);
    if (l.trace_list_count == 2)
        b.u16(2).u16(5).u16(9);
    else
        b.u16(1).u16(9);
    if (l.version < 4) {
        // Versions before 4 end with the vectors by index: 7 "time", 8 "v(out)" and 10 "v(in)".
        // Later versions end with the removed traces instead.
        b.u16(3).u16(7).u16(8).u16(10); // the vector list
    } else if (l.removed) {
        // Trace C takes "time" from index 7 and brings one new vector, so the plot ends up with
        // four vectors, not five.
        b.u16(1).u16(0x8004).u16(2).u16(7).u16(0x8006).vector("v(old)", 7, 8, 1);
        trace_tail(b, 3, false, 3, doc);
    } else {
        b.u16(0);
    }
    return b.b;
}

// A document that answers as the test sets it.
class PlotFakeDocument : public graph::GraphDocument {
public:
    std::string NextPlotName() override { return "Plot7"; }
    graph::GridPreferences GetGridPreferences() const override { return {0x10, 0x20, 0x30, 3}; }
    bool IsCurrentPlot(const CGraphPlot*) const override { return current; }
    void TakeTraceUndo(CGraphTrace*, std::unique_ptr<CGraphTrace> copy) override { undo.push_back(std::move(copy)); }
    void InvalidatePlotArea(CGraphPlot*) override { ++invalidated; }
    void UpdateCursorBar() override { ++cursor_bar_updates; }
    // Places an added trace as it comes, limits and all, so that what was
    // pasted can be compared byte for byte with what was copied.
    bool AddTrace(CGraphPlot* plot, CGraphTrace* trace, bool) override
    {
        // The vectors go to the plot before the trace that uses them is appended.
        plot->ShareTraceVectors(trace);
        plot->AppendTrace(trace);
        return true;
    }
    bool current = true;
    std::vector<std::unique_ptr<CGraphTrace>> undo;
    int invalidated = 0;
    int cursor_bar_updates = 0;
};

// Loads a plot and expects it to use up the stream. The version has to match the one the bytes
// were built with, because the layout differs.
std::unique_ptr<CGraphPlot> load_plot(const Bytes& bytes, PlotFakeDocument& doc, int version = 4)
{
    platform::MemoryStream stream(bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(version, graph::kArchiveDocument);
    pass.document = &doc;
    platform::ArchivePassScope scope(ar, pass);
    // Gives the document index 1 before anything is read. The fixture refers to it by that number,
    // and every later index counts on from there.
    ar.mapObject(&doc);
    std::unique_ptr<CGraphPlot> plot = ar.readOwnedObject<CGraphPlot>();
    EXPECT_EQ(ar.remainingBytes(), 0u);
    return plot;
}

// Stores in the current layout, version 4, whatever version the plot was loaded from.
Bytes store_plot(CGraphPlot& plot, PlotFakeDocument& doc)
{
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        graph::GraphArchivePass pass(4, graph::kArchiveDocument);
        pass.document = &doc;
        platform::ArchivePassScope scope(ar, pass);
        // The document is mapped first, as on loading, so that the plot refers to it by index 1
        // and the bytes can match the fixture.
        ar.mapObject(&doc);
        ar.writeObject(&plot);
        // The archive is closed before the stream's data are taken, so that nothing is left in its
        // buffer.
        ar.close();
    }
    return stream.data();
}

using graph_test::column;

// A new trace with vectors of its own; the plot takes both.
CGraphTrace* add_trace(CGraphPlot& plot, const std::string& y, int wave, std::vector<double> ys = {1, 2})
{
    graph::ImportedPlot data;
    data.columns = {column("time", {0, 1}), column(y, std::move(ys))};
    auto* t = new CGraphTrace(data, wave);
    plot.ShareTraceVectors(t);
    plot.AppendTrace(t);
    return t;
}

std::vector<std::string> y_names(const graph::TraceList& list)
{
    std::vector<std::string> out;
    for (const CGraphTrace* t : list)
        out.push_back(t->GetVectorName(1));
    return out;
}

// Returns "(none)" for a missing alias, so a test can tell that apart from an alias that expands
// to some word.
std::string alias(const std::string& name)
{
    return script::has_vector_alias(name) ? script::alias_expand_word(name) : "(none)";
}

// ---------------------------------------------------------------------------
// Document form

TEST(GraphPlotArchive, DocumentFormReadsAndWritesTheSameBytes)
{
    PlotFakeDocument doc;
    const Bytes bytes = plot_fixture({});
    std::unique_ptr<CGraphPlot> plot = load_plot(bytes, doc);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->GetName(), "Plot1");
    EXPECT_EQ(plot->Document(), &doc);
    EXPECT_EQ(y_names(plot->Traces()), (std::vector<std::string>{"v(out)", "v(in)"}));
    EXPECT_EQ(plot->GetCurrentTrace(), plot->Traces().front());
    // "time" is shared by both traces and owned once.
    EXPECT_EQ(plot->VectorList().size(), 3u);
    EXPECT_EQ(plot->Traces().front()->Plot(), plot.get());
    // An ASSERT, because at(1) below would throw if the cursor were absent.
    ASSERT_EQ(plot->Cursors().count(1), 1u);
    EXPECT_EQ(plot->Cursors().at(1).x, 1.5);
    EXPECT_TRUE(plot->Cursors().at(1).shown);
    EXPECT_EQ(plot->GetScaleMap(1).Size(), 2u);
    EXPECT_EQ(plot->GetScaleMap(1).Find("amps 0 0 1"), plot->Traces().back());
    EXPECT_EQ(store_plot(*plot, doc), bytes);
}

// Removed traces come back from version 4 on; one whose interpreter
// vectors are marked deleted (private records are) is not written again.
TEST(GraphPlotArchive, RemovedTracesLoadAndDeletedOnesAreNotWritten)
{
    PlotFakeDocument doc;
    std::unique_ptr<CGraphPlot> plot = load_plot(plot_fixture({4, true}), doc);
    ASSERT_EQ(plot->Removed().size(), 1u);
    EXPECT_EQ(plot->Removed().front()->GetVectorName(1), "v(old)");
    // The same pointer, not an equal copy: the removed trace uses the "time" vector of the shown
    // ones.
    EXPECT_EQ(plot->Removed().front()->GetVector(0), plot->Traces().front()->GetVector(0));
    EXPECT_EQ(plot->VectorList().size(), 4u);
    // The expected bytes are those of a plot that never had the removed trace, with a count of 0
    // in its place.
    EXPECT_EQ(store_plot(*plot, doc), plot_fixture({4, false}));
}

TEST(GraphPlotArchive, OlderDocumentsCarryTheVectorList)
{
    PlotFakeDocument doc;
    // The version goes in twice, once to shape the bytes and once to tell the loader how to read
    // them.
    std::unique_ptr<CGraphPlot> plot = load_plot(plot_fixture({3, false}), doc, 3);
    EXPECT_TRUE(plot->Removed().empty());
    EXPECT_EQ(plot->VectorList().size(), 3u);
    EXPECT_EQ(plot->Traces().size(), 2u);
}

TEST(GraphPlotArchive, ReferencesOutsideThePlotAreArchiveErrors)
{
    PlotFakeDocument doc, other;
    // The current trace must be one of the trace list.
    EXPECT_THROW(load_plot(plot_fixture({4, false, 1}), doc), platform::ArchiveError);
    // A plot names only the document being read.
    platform::MemoryStream stream(plot_fixture({}));
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(4, graph::kArchiveDocument);
    // Index 1 resolves to doc while the pass says that other is being read, so the plot's document
    // reference does not match.
    pass.document = &other;
    platform::ArchivePassScope scope(ar, pass);
    ar.mapObject(&doc);
    EXPECT_THROW(ar.readOwnedObject<CGraphPlot>(), platform::ArchiveError);
}

TEST(GraphPlotArchive, EveryTruncationRaisesAnArchiveError)
{
    PlotFakeDocument doc;
    const Bytes full = plot_fixture({4, true});
    // Stops one short of the full size, since the complete stream loads. A cut at 0 is an empty
    // stream.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(load_plot(part, doc), platform::ArchiveError) << "cut at " << cut;
    }
}

// Whatever loads is a plot whose traces and vectors are its own: walking
// and storing it again touches only live objects (run under a sanitizer).
TEST(GraphPlotArchive, EverySingleByteCorruptionLoadsOrRaisesAnArchiveError)
{
    PlotFakeDocument doc;
    const Bytes full = plot_fixture({4, true});
    int loaded = 0;
    graph_test::for_each_corruption(full, [&](platform::Archive& ar, std::size_t) {
        graph::GraphArchivePass pass(4, graph::kArchiveDocument);
        pass.document = &doc;
        platform::ArchivePassScope scope(ar, pass);
        ar.mapObject(&doc);
        std::unique_ptr<CGraphPlot> plot = ar.readOwnedObject<CGraphPlot>();
        // A changed tag can read as a null object, which is a valid result with no plot to walk.
        if (!plot)
            return;
        ++loaded;
        plot->RebuildTraceMaps();
        plot->GetXVectorLength();
        store_plot(*plot, doc);
    });
    // Guards against a pass without substance: if each altered stream were refused, the walk above
    // would not run at all.
    EXPECT_GT(loaded, 0);
}

TEST(GraphPlotArchive, CountsBeyondTheDataFailBeforeAllocating)
{
    PlotFakeDocument doc;
    // A count of 0xFFFF says that a 32-bit count follows. The third case has empty x and y maps,
    // so its large count is that of the trace list. An attempt to allocate for such a count could
    // end in another exception type, which EXPECT_THROW would not accept.
    const Bytes cases[] = {
        B().new_class("CGraphPlot").u16(0xFFFF).i32(0x7FFFFFFF).b,                                // cursors
        B().new_class("CGraphPlot").u16(0).u16(1).u16(0).text("P").u16(0xFFFF).i32(0x10000000).b, // x map
        B().new_class("CGraphPlot").u16(0).u16(1).u16(0).text("P").u16(0).u16(0).u16(0xFFFF).i32(0x10000000).b,
    };
    for (const Bytes& bytes : cases)
        EXPECT_THROW(load_plot(bytes, doc), platform::ArchiveError);
}

// ---------------------------------------------------------------------------
// Clipboard form

Bytes store_clipboard(CGraphPlot& plot)
{
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        graph::GraphArchivePass pass(4, graph::kArchiveClipboard);
        platform::ArchivePassScope scope(ar, pass);
        EXPECT_TRUE(plot.SerializeTraces(ar));
        ar.close();
    }
    return stream.data();
}

// Returns what SerializeTraces reports: true if traces were pasted, false for an empty or broken
// stream. An exception is not caught here and would fail the test.
bool paste_clipboard(CGraphPlot& plot, const Bytes& bytes)
{
    platform::MemoryStream stream(bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(4, graph::kArchiveClipboard);
    platform::ArchivePassScope scope(ar, pass);
    return plot.SerializeTraces(ar);
}

// One selected trace: an int32 count, then the trace as an object.
Bytes clipboard_fixture()
{
    B b;
    b.i32(1).new_class("CGraphTrace");
    // No document is mapped in this form, so numbering starts with class CGraphTrace as 1 and the
    // trace as 2. Class CGraphVector is then 3, and its tag 0x8003.
    b.u16(2).new_class("CGraphVector").vector("time", 1, 2, 0).u16(0x8003).vector("v(out)", 3, 4, 1);
    trace_tail(b, 0, false, 1, graph::kArchiveClipboard);
    return b.b;
}

TEST(GraphPlotClipboard, SelectedTracesTravelAndArePasted)
{
    PlotFakeDocument doc;
    CGraphPlot target(&doc);
    EXPECT_TRUE(paste_clipboard(target, clipboard_fixture()));
    EXPECT_EQ(doc.cursor_bar_updates, 1);
    ASSERT_EQ(target.Traces().size(), 1u);
    EXPECT_EQ(target.VectorList().size(), 2u);
    EXPECT_EQ(target.GetCurrentTrace()->GetVectorName(1), "v(out)");
    // An appended trace is selected, so it is stored again without further steps. The bytes agree
    // only because the fake document leaves its limits alone.
    EXPECT_EQ(store_clipboard(target), clipboard_fixture());
}

TEST(GraphPlotClipboard, EmptyOrBrokenStreamsPasteNothing)
{
    PlotFakeDocument doc;
    CGraphPlot target(&doc);
    const Bytes full = clipboard_fixture();
    // A count of zero or less is an answer of false, not an error.
    EXPECT_FALSE(paste_clipboard(target, B().i32(0).b));
    EXPECT_FALSE(paste_clipboard(target, B().i32(-3).b));
    // In contrast to the document form, a cut stream is reported by the return value. One target
    // serves all cuts, so a trace left behind by any of them shows up in the checks below.
    for (std::size_t cut = 0; cut < full.size(); ++cut)
        EXPECT_FALSE(paste_clipboard(target, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))))
            << "cut at " << cut;
    EXPECT_TRUE(target.Traces().empty());
    EXPECT_TRUE(target.VectorList().empty());
}

// A trace whose x data is not the plot's default scale but has its length
// travels with two companions on the scale; a real trace of wave 99 is no
// companion.
TEST(GraphPlotClipboard, CompanionsCarryTheDefaultScale)
{
    // The record and the interpreter plot outlive both plots below, which only point to them.
    script::ScriptVector scale_record;
    scale_record.length = 2;
    script::ScriptPlot script_plot;
    script_plot.default_scale = &scale_record;
    {
        PlotFakeDocument doc;
        CGraphPlot plot(&doc);
        plot.SetScriptPlot(&script_plot);
        // Its data are the default scale itself. The "time" vector add_trace makes is a different
        // one that also has two samples.
        auto* g = new CGraphVector("time", &scale_record, 0);
        auto* y0 = new CGraphVector("v(a)", nullptr, 1);
        auto* on_scale = new CGraphTrace(g, y0, 1);
        plot.ShareTraceVectors(on_scale);
        plot.AppendTrace(on_scale);
        CGraphTrace* other = add_trace(plot, "v(b)", 99);
        plot.SelectAllTraces(false);
        other->SetSelected(true);
        const Bytes bytes = store_clipboard(plot);
        EXPECT_TRUE(g->ImplicitX());
        // Companions made for storing must not stay in the source plot.
        EXPECT_EQ(plot.Traces().size(), 2u);

        CGraphPlot target(&doc);
        EXPECT_TRUE(paste_clipboard(target, bytes));
        // The companions wait in the removed list; the real trace is added.
        std::vector<int> waves, parked;
        for (const CGraphTrace* t : target.Traces())
            waves.push_back(t->WaveNumber());
        for (const CGraphTrace* t : target.Removed())
            parked.push_back(t->WaveNumber());
        EXPECT_EQ(waves, (std::vector<int>{99}));
        EXPECT_EQ(parked, (std::vector<int>{0, 0}));
        // Detached before the plot is destroyed: script_plot was never listed, and a plot area
        // frees an unlisted interpreter plot with itself, which must not happen to a local
        // variable.
        plot.SetScriptPlot(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Traces entering and leaving, current trace and aliases

TEST(GraphPlotTraces, ConstructionTakesTheDocumentsNameAndPreferences)
{
    PlotFakeDocument doc;
    CGraphPlot plot(&doc);
    EXPECT_EQ(plot.GetName(), "Plot7");
    // The fake document's preferences are 0x10, 0x20, 0x30 and style 3; the third is the minor
    // colour.
    EXPECT_EQ(plot.minor_colour, 0x30u);
    EXPECT_EQ(plot.grid_style, 3);
    EXPECT_EQ(plot.background_colour, 0xFFFFFFu);
    EXPECT_EQ(plot.dragged_cursor_x, -1);
    // A plot without a document falls back to built-in colours, and lookups on it return null.
    const CGraphPlot bare;
    EXPECT_EQ(bare.minor_colour, 0xC0C0C0u);
    EXPECT_EQ(bare.GetCurrentTrace(), nullptr);
    EXPECT_EQ(bare.GetXVector(true), nullptr);
    EXPECT_EQ(bare.FindTrace("", "v(out)", true), nullptr);
}

TEST(GraphPlotTraces, AppendingMakesCurrentSelectsAndNamesTheTrace)
{
    PlotFakeDocument doc;
    CGraphPlot plot(&doc);
    plot.Rename("Plot1");
    CGraphTrace* a = add_trace(plot, "V(Out)", 1);
    // The alias is named after the wave number. Plot and vector names are put in lower case: Plot1
    // and V(Out) become plot1.v(out).
    EXPECT_EQ(alias("w1"), "plot1.v(out)");
    EXPECT_EQ(alias("current"), "plot1.v(out)");
    EXPECT_EQ(alias("currentname"), "v(out)");
    // The values 5 and 6 differ from the 1 and 2 of a, which gives b a scale of its own and the y
    // map a second entry.
    CGraphTrace* b = add_trace(plot, "v(in)", 2, {5, 6});
    EXPECT_EQ(plot.GetCurrentTrace(), b);
    EXPECT_EQ(plot.Traces().front(), b);
    EXPECT_EQ(alias("prior"), "plot1.v(out)");
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_EQ(plot.CountSelectedTraces(), 1);
    EXPECT_EQ(plot.GetScaleMap(1).Size(), 2u);

    // Removing the current trace makes the tail current.
    plot.RemoveTrace(b);
    EXPECT_EQ(plot.GetCurrentTrace(), a);
    EXPECT_TRUE(a->Selected());
    // a was the prior trace and is current now, so no prior one is left.
    EXPECT_EQ(alias("prior"), "(none)");
    EXPECT_EQ(alias("w2"), "(none)");
    EXPECT_EQ(plot.GetScaleMap(1).Size(), 1u);
    // The caller owns a removed trace; its vectors stay the plot's.
    delete b;
    plot.RemoveTrace(a);
    EXPECT_EQ(plot.GetCurrentTrace(), nullptr);
    EXPECT_EQ(alias("current"), "(none)");
    EXPECT_EQ(alias("w1"), "(none)"); // the last trace's alias goes too
    EXPECT_TRUE(plot.GetScaleMap(0).IsEmpty());
    delete a;
}

TEST(GraphPlotTraces, DeleteWithUndoAndRestore)
{
    PlotFakeDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* a = add_trace(plot, "v(a)", 1);
    CGraphTrace* b = add_trace(plot, "v(b)", 2);
    CGraphTrace* c = add_trace(plot, "v(c)", 3);
    // Each new trace is appended, then moved to the head as the current one.
    EXPECT_EQ(y_names(plot.Traces()), (std::vector<std::string>{"v(c)", "v(b)", "v(a)"}));
    // Unlike RemoveTrace, this keeps the trace with the plot, so there is nothing for the caller
    // to delete and RestoreTrace can bring it back.
    plot.DetachTrace(c);
    // Current passes to b, at the head of what is left, not to a at the tail.
    EXPECT_EQ(plot.GetCurrentTrace(), b);
    EXPECT_TRUE(b->Selected());
    EXPECT_EQ(plot.Removed().size(), 1u);
    EXPECT_EQ(plot.GetTraceCount(false), 2);
    EXPECT_EQ(plot.GetTraceCount(true), 3);
    // Names match regardless of case, and an empty x name matches any. The last argument widens
    // the search to removed traces.
    EXPECT_EQ(plot.FindTrace("", "V(C)", false), nullptr);
    EXPECT_EQ(plot.FindTrace("TIME", "V(C)", true), c);
    EXPECT_EQ(plot.FindTrace("other", "v(c)", true), nullptr);
    plot.RestoreTrace(c);
    // A restored trace joins at the tail and gets its wave alias back; it does not return to its
    // old place.
    EXPECT_EQ(plot.Traces().back(), c);
    EXPECT_EQ(alias("w3"), "plot7.v(c)");
    plot.DetachTrace(a);
    plot.DetachTrace(b);
    plot.DetachTrace(c);
    EXPECT_EQ(plot.GetCurrentTrace(), nullptr);
    EXPECT_TRUE(plot.GetScaleMap(1).IsEmpty());
    EXPECT_EQ(plot.GetXVector(false), nullptr);
    // With true, removed traces count as well, and the x vector is that of a, the first one
    // detached.
    EXPECT_EQ(plot.GetXVector(true), a->GetVector(0));
}

TEST(GraphPlotTraces, PurgeOnlyARemovedTraceWhoseYVectorIsItsAlone)
{
    PlotFakeDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* a = add_trace(plot, "v(a)", 1);
    CGraphTrace* b = add_trace(plot, "v(b)", 2);
    CGraphVector* y = b->GetVector(1);
    // Each refusal tests one condition: the trace must be in the removed list, and the vector must
    // be its own y vector.
    EXPECT_FALSE(plot.PurgeRemovedTrace(b, y)); // still shown
    plot.DetachTrace(b);
    EXPECT_FALSE(plot.PurgeRemovedTrace(b, a->GetVector(1)));
    const std::size_t vectors = plot.VectorList().size();
    EXPECT_TRUE(plot.PurgeRemovedTrace(b, y));
    EXPECT_TRUE(plot.Removed().empty());
    // Purging takes the y vector out with the trace; the list loses exactly one entry.
    EXPECT_EQ(plot.VectorList().size(), vectors - 1);
}

TEST(GraphPlotTraces, SettingATraceOutsideTheListKeepsTheOrder)
{
    PlotFakeDocument doc;
    doc.current = false;
    CGraphPlot plot(&doc);
    CGraphTrace* a = add_trace(plot, "v(a)", 1);
    CGraphTrace* b = add_trace(plot, "v(b)", 2);
    // Destroyed before the plot, since it is declared later. The plot has a as its current trace
    // again by then and no longer points to it.
    CGraphTrace outsider;
    plot.SetCurrentTrace(&outsider);
    // Becomes current without entering the list, so b stays at the head. A listed trace, such as a
    // below, is moved to the head.
    EXPECT_EQ(plot.GetCurrentTrace(), &outsider);
    EXPECT_EQ(plot.Traces().front(), b);
    // Hit tests ask only traces of the list, the current one first.
    EXPECT_EQ(plot.HitTestOrder(), (std::vector<CGraphTrace*>{b, a}));
    plot.SetCurrentTrace(a);
    EXPECT_EQ(plot.Traces().front(), a);
    EXPECT_EQ(plot.HitTestOrder(), (std::vector<CGraphTrace*>{a, b}));
}

TEST(GraphPlotTraces, WalkingForwardsAndBackwards)
{
    PlotFakeDocument doc;
    CGraphPlot plot(&doc);
    add_trace(plot, "v(a)", 1);
    add_trace(plot, "v(b)", 2);
    add_trace(plot, "v(c)", 3);
    for (bool backwards : {false, true}) {
        // An empty position starts a walk, and the call that returns the last trace empties it
        // again. The loop therefore tests after each call and needs at least one trace.
        std::optional<graph::TracePosition> at;
        std::vector<std::string> seen;
        do {
            seen.push_back(plot.GetNextTrace(at, backwards, false)->GetVectorName(1));
        } while (at);
        std::vector<std::string> expected = y_names(plot.Traces());
        if (backwards)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }
    std::optional<graph::TracePosition> at;
    EXPECT_EQ(plot.GetNextTrace(at, false, true), nullptr);
}

// An interpreter plot that never entered the plot list goes with the plot
// area made for it (a leak checker sees it freed once); a listed one stays.
TEST(GraphPlotTraces, APendingInterpreterPlotGoesWithThePlotArea)
{
    {
        CGraphPlot plot;
        // Allocated but not linked, so the plot area is the one to free it.
        plot.SetScriptPlot(script::plot_alloc("tran"));
    }
    script::ScriptPlot* listed = script::plot_alloc("ac");
    script::plot_link(listed);
    {
        CGraphPlot plot;
        plot.SetScriptPlot(listed);
    }
    EXPECT_EQ(script::plot_list(), listed);
    // The listed plot is still there after its plot area is gone, so the test destroys it itself.
    script::plot_destroy(listed, false);
}

// ---------------------------------------------------------------------------
// Rename

struct RenameFixture {
    script::ScriptPlot script_plot;
    PlotFakeDocument doc;
    CGraphPlot plot{&doc};
    CGraphTrace* trace = nullptr;

    RenameFixture()
    {
        script_plot.name = "plot1";
        // Pointing to itself gives it a non-null next, which marks it as listed. As a member of
        // the fixture it must not be freed by the plot area.
        script_plot.next = &script_plot; // listed: never freed with the plot area
        plot.SetScriptPlot(&script_plot);
        plot.Rename("plot1");
        trace = add_trace(plot, "v(1)", 1);
        // One line names the plot exactly. In the others the name runs on into a digit or an
        // underscore and belongs to a different plot.
        trace->GetVector(1)->Record()->source_text = "setplot plot1\r\nsetplot plot10\r\nsetplot plot1_b";
        script::alias_define_vector("w1", "plot1.v(1)");
        script::alias_define_vector("w2", "plot10.v(2)");
        script::alias_define_vector("w3", "myplot1.v(3)");
    }
    // Runs before the members are destroyed, so the plot lets go of script_plot while both still
    // exist.
    ~RenameFixture() { plot.SetScriptPlot(nullptr); }
};

TEST(GraphPlotRename, RenamesWholeNamesOnly)
{
    RenameFixture f;
    f.plot.Rename("plot2");
    // The plot shows the name with a capital, while the interpreter's plot and the aliases keep it
    // in lower case.
    EXPECT_EQ(f.plot.GetName(), "Plot2");
    EXPECT_EQ(f.script_plot.name, "plot2");
    EXPECT_EQ(alias("w1"), "plot2.v(1)");
    EXPECT_EQ(alias("w2"), "plot10.v(2)");
    EXPECT_EQ(alias("w3"), "myplot1.v(3)");
    EXPECT_EQ(f.trace->GetVector(1)->Record()->source_text, "setplot plot2\r\nsetplot plot10\r\nsetplot plot1_b");
}

TEST(GraphPlotRename, ACaseOnlyChangeLeavesTheInterpreterAlone)
{
    RenameFixture f;
    // The interpreter's names are in lower case, so plot1 already fits the new name and only the
    // displayed one changes.
    f.plot.Rename("PLOT1");
    EXPECT_EQ(f.plot.GetName(), "PLOT1");
    EXPECT_EQ(f.script_plot.name, "plot1");
    EXPECT_EQ(alias("w1"), "plot1.v(1)");
}

TEST(GraphPlotRename, WholeNameReplacement)
{
    struct Case {
        const char* text;
        const char* prefix;
        const char* expected;
    };
    // A match must not touch a letter or digit on either side, so plot10 and aplot1 stay, while
    // each plot1 between operators is replaced. With a prefix, the name must also follow it
    // directly: in the last case the first plot1 has no "setplot " before it, and the second runs
    // on into x.
    const Case cases[] = {
        {"plot1.v(1)", "", "plot9.v(1)"},
        {"plot10.v(1)", "", "plot10.v(1)"},
        {"x+plot1.a-plot1.b", "", "x+plot9.a-plot9.b"},
        {"aplot1.v", "", "aplot1.v"},
        {"setplot plot1", "setplot ", "setplot plot9"},
        {"plot1 setplot plot1x", "setplot ", "plot1 setplot plot1x"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        graph::ReplaceWholeName(text, "plot1", "plot9", c.prefix);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Selection, show and hide, styles

TEST(GraphPlotSelection, HidingTheCurrentTraceMovesCurrentToAShownOne)
{
    PlotFakeDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* a = add_trace(plot, "v(a)", 1);
    CGraphTrace* b = add_trace(plot, "v(b)", 2);
    EXPECT_FALSE(plot.AnyTraceHidden());
    // The result is true while some trace is still shown, and false below once both are hidden.
    EXPECT_TRUE(plot.ShowTraces(true)); // hides b, the selected one
    EXPECT_FALSE(b->Visible());
    // The current trace must be a visible one, so a takes over both the current place and the
    // selection from b.
    EXPECT_EQ(plot.GetCurrentTrace(), a);
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(b->Selected());
    EXPECT_TRUE(plot.AnyTraceHidden());
    plot.SelectAllTraces(true);
    EXPECT_FALSE(plot.ShowTraces(true));
    EXPECT_FALSE(plot.AnyTraceShown());
    EXPECT_TRUE(plot.ShowTraces(false));
    EXPECT_TRUE(a->Visible() && b->Visible());
}

TEST(GraphPlotSelection, StyleSchemeCyclesByWaveNumber)
{
    PlotFakeDocument doc;
    CGraphPlot plot(&doc);
    std::vector<CGraphTrace*> traces;
    for (int wave = 1; wave <= 7; ++wave)
        traces.push_back(add_trace(plot, "v" + std::to_string(wave), wave));
    const std::vector<graph::TraceStyle> scheme = {
        {0x11, 1, 1, false, false}, {0x22, 2, 2, true, false}, {0x33, 3, 0, false, true}};
    plot.ApplyStyleScheme(scheme);
    for (int wave = 1; wave <= 7; ++wave)
        EXPECT_EQ(traces[static_cast<std::size_t>(wave - 1)]->Style().colour,
                  scheme[static_cast<std::size_t>((wave - 1) % 3)].colour)
            << wave;
    // One undo copy for each trace, but a single redraw request for the whole scheme.
    EXPECT_EQ(doc.undo.size(), 7u);
    EXPECT_EQ(doc.invalidated, 1);

    plot.SelectAllTraces(false);
    // From here one trace is selected, so the colour and line style calls must leave the others
    // with the scheme's values.
    traces[0]->SetSelected(true);
    plot.SetSelectedColor(0x99);
    plot.SetSelectedLineStyle(4, 2, true, true);
    EXPECT_EQ(traces[0]->Style().colour, 0x99u);
    EXPECT_EQ(traces[0]->Style().line_style, 4);
    EXPECT_TRUE(traces[0]->Style().alternate);
    EXPECT_EQ(traces[1]->Style().colour, 0x22u);
    // The colour and line style calls together add one redraw request, not two.
    EXPECT_EQ(doc.invalidated, 2);
}

} // namespace
