/*
 * Tests for CGraphTrace that run a trace through its archive form, built-in styles, axis limits,
 * copies, script source texts, script export and plot import. The archive tests build the stored
 * bytes by hand, load them under a given version and mode, and in the main case store the result
 * again to compare it byte for byte. The other tests build small traces from a few points whose
 * results can be worked out by hand. A trace refers to its vectors by pointer, so the fixtures
 * also settle who keeps the vectors alive and who deletes them.
 */
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/tests/archive_bytes.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using graph::CGraphTrace;
using graph::CGraphVector;
using graph::ImportedColumn;

namespace {

using graph_test::Bytes;
using B = graph_test::ArchiveBytes;

// Chooses the archive variant. The same value has to go to the byte builder, load() and store(),
// because the version and mode decide which fields are present and the stored bytes don't carry
// them.
struct Layout {
    int version = 4;
    int mode = graph::kArchiveDocument;
    bool same_vector_twice = false;
};

// A trace of wave 2 showing y = 3, 4 over x = 1, 2, laid out as stored.
Bytes trace_bytes_fixture(const Layout& l)
{
    B b;
    // Two vectors follow. 0xFFFF announces a class not seen before, then come schema 0 and the 12
    // letters of its name. Classes and objects share one numbering from 1, so the class becomes
    // index 1 and the first vector index 2. The second vector then needs only 0x8001, the class
    // bit 0x8000 plus index 1.
    b.u16(2).u16(0xFFFF).u16(0).u16(12).raw("CGraphVector").vector("time", 1, 2, 0, l.version);
    if (l.same_vector_twice)
        b.u16(2); // the object with index 2 again
    else
        b.u16(0x8001).vector("v(out)", 3, 4, 1, l.version);
    b.u16(2).f64(1).f64(2);
    // A clipboard trace has no such block, so a loader that ignored the mode would read every
    // later field from the wrong offset. Version 1 adds two more 16-bit zeros at its end.
    if (l.mode != graph::kArchiveClipboard) {
        b.u16(0).i32(10).i32(200).i32(300).i32(150).i32(1);
        if (l.version == 1)
            b.u16(0).u16(0);
    }
    b.f64(2).f64(4).f64(1.5).f64(3.5);
    // The wave number comes first, then the colour and the line style. Line style 5 is not what
    // wave 2 would get from the built-in tables, so a loader that rebuilt the style from the wave
    // number would be noticed.
    b.i32(2).i32(0x00FF0000).i32(5).i32(2).i32(1).i32(0);
    b.text("circuit.cir").text("today").text("transient").text("tran1");
    b.f64(0.5).f64(0.25).f64(0.125).f64(8).f64(16);
    // Always written, but read only from version 4 on or from the clipboard.
    if (l.version >= 4 || l.mode == graph::kArchiveClipboard)
        b.i32(1);
    // One group of two limits and a flag for each of three axes. The y group holds -1 and 1, which
    // the tests read back to show that nothing before it was skipped or read twice.
    b.f64(1).f64(2).i32(0).f64(-1).f64(1).i32(0).f64(0).f64(0).i32(0);
    return b.b;
}

// A loaded trace and the graph vectors its archive made.
struct Loaded {
    std::unique_ptr<CGraphTrace> trace = std::make_unique<CGraphTrace>();
    // Owns the vectors that the trace merely points to. Members are destroyed in reverse order, so
    // the vectors go before the trace, whose destructor therefore must not touch them.
    std::vector<std::unique_ptr<platform::Object>> objects;
};

// Reads one trace and expects the archive to be used up, so a field read too few fails here even
// if the values look right. An ArchiveError passes through to the caller, which the truncation
// tests rely on.
Loaded load(const Bytes& bytes, const Layout& l)
{
    Loaded out;
    platform::MemoryStream stream(bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(l.version, l.mode);
    // Attaches the version and mode to the archive for as long as the scope lives, so it has to be
    // in place before serialize() runs.
    platform::ArchivePassScope scope(ar, pass);
    out.trace->serialize(ar);
    EXPECT_EQ(ar.remainingBytes(), 0u);
    // Takes over the vectors created during loading. The trace does not own them, and the caller
    // needs them alive for as long as it queries the trace.
    out.objects = ar.releaseUnownedObjects();
    return out;
}

// Writes the trace under the same version and mode that load() uses, so the two results can be
// compared directly.
Bytes store(CGraphTrace& t, const Layout& l)
{
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        graph::GraphArchivePass pass(l.version, l.mode);
        platform::ArchivePassScope scope(ar, pass);
        t.serialize(ar);
        // The archive is closed, and its block left, before the stream is read, so that no bytes
        // are still held back in the archive.
        ar.close();
    }
    return stream.data();
}

// Two graph vectors and a trace of them that the test owns.
struct TraceFixture {
    // The vectors are declared before the trace because the trace is built from their addresses
    // and must be destroyed first. A copy of the fixture would still point into the original.
    CGraphVector x;
    CGraphVector y;
    CGraphTrace trace;

    TraceFixture(std::vector<double> xs, std::vector<double> ys, int wave = 1)
        : x(column("x", std::move(xs)), 0), y(column("y", std::move(ys)), 1), trace(&x, &y, wave)
    {
    }
    static ImportedColumn column(const char* name, std::vector<double> values)
    {
        return graph_test::column(name, std::move(values));
    }
};

// ---------------------------------------------------------------------------
// Archive form

TEST(GraphTraceArchive, LayoutsReadAndWriteTheSameBytes)
{
    // Documents and the clipboard are both covered, on either side of version 4. Version 3 appears
    // only as clipboard data: an older document does not read the implicit-x flag but store()
    // would write it, so its bytes could not be compared this way.
    const Layout layouts[] = {
        {4, graph::kArchiveDocument, false},
        {4, graph::kArchiveDocument, true},
        {6, graph::kArchiveClipboard, false},
        {3, graph::kArchiveClipboard, false},
    };
    for (const Layout& l : layouts) {
        const Bytes bytes = trace_bytes_fixture(l);
        Loaded t = load(bytes, l);
        CGraphTrace& tr = *t.trace;
        ASSERT_EQ(tr.Vectors().size(), 2u);
        // A repeated object index must give the same pointer twice, not a second vector with equal
        // contents.
        EXPECT_EQ(tr.Vectors()[0] == tr.Vectors()[1], l.same_vector_twice);
        EXPECT_EQ(tr.GetVectorName(0), "time");
        EXPECT_EQ(tr.WaveNumber(), 2);
        EXPECT_EQ(tr.Style().colour, 0x00FF0000u);
        EXPECT_EQ(tr.Style().line_style, 5);
        EXPECT_TRUE(tr.Style().add_line);
        EXPECT_EQ(tr.plot_name, "tran1");
        EXPECT_EQ(tr.analysis_b[1], 16.0);
        EXPECT_TRUE(tr.GetVector(0)->ImplicitX());
        EXPECT_EQ(tr.AxisMinimum(1), -1.0);
        // The selection belongs to the block that only documents have, so a trace from the
        // clipboard comes up unselected.
        EXPECT_EQ(tr.Selected(), l.mode != graph::kArchiveClipboard);
        EXPECT_EQ(store(tr, l), bytes) << "version " << l.version << " mode " << l.mode;
    }
}

// Older documents carry no implicit-x flag; version 1 names the master plot
// and trace inside every trace.
TEST(GraphTraceArchive, OlderDocumentsReadTheirOwnLayout)
{
    for (int version : {1, 3}) {
        const Layout l{version, graph::kArchiveDocument, false};
        Loaded t = load(trace_bytes_fixture(l), l);
        // The bytes of these versions lack the flag altogether, so it has to stay false while the
        // axis limits behind it are still read from the right place.
        EXPECT_FALSE(t.trace->GetVector(0)->ImplicitX());
        EXPECT_EQ(t.trace->AxisMaximum(1), 1.0);
        EXPECT_EQ(t.trace->plot_name, "tran1");
    }
}

TEST(GraphTraceArchive, EveryTruncationRaisesAnArchiveError)
{
    const Layout l{4, graph::kArchiveDocument, false};
    const Bytes full = trace_bytes_fixture(l);
    // Covers each proper prefix, from no bytes at all up to one byte short. The full length is
    // left out because it loads.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(load(part, l), platform::ArchiveError) << "cut at " << cut;
    }
}

TEST(GraphTraceArchive, EverySingleByteCorruptionLoadsOrRaisesAnArchiveError)
{
    const Layout l{4, graph::kArchiveDocument, false};
    const Bytes full = trace_bytes_fixture(l);
    graph_test::for_each_corruption(full, [](platform::Archive& ar, std::size_t) {
        CGraphTrace t;
        t.serialize(ar);
        // Keeps the vectors alive while the values are read below. A changed byte may have altered
        // the vector count or an object index, so indexes 0 to 2 are queried although an intact
        // trace has just two vectors. The results don't matter, only that the calls return.
        auto objects = ar.releaseUnownedObjects();
        for (int i = 0; i < 3; ++i)
            t.GetValue(i, 1, true);
    });
}

TEST(GraphTraceArchive, CountsBeyondTheDataFailBeforeAllocating)
{
    // A 16-bit count of 0xFFFF means that the real count follows in 32 bits. The second case
    // claims 0x10000000 doubles, which is 2 GiB, but supplies one. The count has to be checked
    // against the bytes left before memory is reserved.
    const Bytes cases[] = {
        B().u16(0xFFFF).i32(0x7FFFFFFF).b,               // vectors
        B().u16(0).u16(0xFFFF).i32(0x10000000).f64(1).b, // cursor positions
    };
    for (const Bytes& bytes : cases)
        EXPECT_THROW(load(bytes, {}), platform::ArchiveError);
}

// ---------------------------------------------------------------------------
// Styles

TEST(GraphTraceStyles, WaveNumbersCycleThroughTheBuiltInTables)
{
    // Wave 1 takes the first entry and wave 5 is back at it, so the index is (wave - 1) mod 4.
    const std::uint32_t colours[] = {0x00000000, 0x00FF0000, 0x00008000, 0x000000FF, 0x00000000};
    for (int wave = 1; wave <= 5; ++wave) {
        TraceFixture f({1, 2}, {1, 2}, wave);
        EXPECT_EQ(f.trace.Style().colour, colours[wave - 1]) << wave;
        EXPECT_EQ(graph::TraceStyleName(f.trace.Style().line_style), "solidln");
        EXPECT_EQ(graph::TraceWidthName(f.trace.Style().width), "med");
    }
    // Wave 0 lies below the first regular wave and still yields a usable style. Style and width
    // numbers outside their tables give an empty name instead of reading past the end.
    EXPECT_EQ(graph::BuiltinStyleTables().ForWave(0).colour, 0u);
    EXPECT_EQ(graph::TraceStyleName(14), "CrossBar");
    EXPECT_EQ(graph::TraceStyleName(15), "");
    EXPECT_EQ(graph::TraceWidthName(-1), "");
}

// ---------------------------------------------------------------------------
// Limits, values and scale keys

TEST(GraphTraceLimits, ScaleKeyOfALinearAxisInVolts)
{
    TraceFixture f({1, 2}, {-1, 1});
    f.trace.SetLimits(1, -1, 1);
    // The key holds the unit, the log flag, the minimum and the maximum.
    EXPECT_EQ(f.trace.GetScaleKey(1), "volts 0 -1 1");
    struct Case {
        const char* key;
        bool match;
    };
    // Matching looks at the unit, without regard to case, and at the log flag, but not at the
    // limits: -5 to 5 matches an axis of -1 to 1. An empty unit fits as well. A key may lack one
    // limit, as in the last case, but "0 1" is too short to match.
    const Case cases[] = {
        {"volts 0 -5 5", true}, {"VOLTS 0 0 1", true}, {" 0 0 1", true},     {"volts 1 0 1", false},
        {"amp 0 0 1", false},   {"0 1", false},        {"volts 0 1 ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.trace.MatchesScaleKey(1, c.key), c.match) << c.key;
}

TEST(GraphTraceLimits, SetLimitsSnapsAndPlacesTheTag)
{
    TraceFixture f({0, 1, 2}, {0, 10, 20});
    f.trace.SetLimits(0, 0, 1.5);
    // The minimum is tiny beside a range of 12, so it snaps to exactly 0. The tag sits at the
    // right-hand x limit of 1.5, halfway between y = 10 and y = 20, which gives 15 before
    // clamping.
    f.trace.SetLimits(1, 1e-9, 12);
    EXPECT_EQ(f.trace.AxisMinimum(1), 0.0);
    EXPECT_EQ(f.trace.TagX(), 1.5);
    EXPECT_EQ(f.trace.TagY(), 12.0); // 15 clamped to the y maximum
}

TEST(GraphTraceLimits, ValueAtFindsTheSegmentNearestTheEnd)
{
    // The x data run out to 2 and back to 0: the way back wins.
    TraceFixture f({0, 1, 2, 0}, {0, 10, 30, 50});
    // On the way back, from (2, 30) to (0, 50), x = 1 is halfway and gives 40. The way out would
    // have given 10. For x = 0.5 the same segment gives 30 + 20 * 1.5 / 2 = 45.
    EXPECT_EQ(f.trace.ValueAt(1, false), 40.0);
    EXPECT_EQ(f.trace.ValueAt(0.5, false), 45.0);
    EXPECT_EQ(f.trace.ValueAt(2, false), 30.0); // on a point: its y
    // No segment reaches x = 3, and DBL_MAX reports that. With true the result equals the x asked
    // for, so callers passing true can't test for DBL_MAX.
    EXPECT_EQ(f.trace.ValueAt(3, false), DBL_MAX);
    EXPECT_EQ(f.trace.ValueAt(3, true), 3.0);
    TraceFixture step({0, 1, 1}, {0, 10, 20});
    EXPECT_EQ(step.trace.ValueAt(1, false), 20.0); // equal x: the later point
    TraceFixture single({1}, {5});
    // One point makes no segment, so there is no value even at its own x.
    EXPECT_EQ(single.trace.ValueAt(1, false), DBL_MAX);
}

TEST(GraphTraceLimits, LogAxesGiveDisplayValues)
{
    TraceFixture f({10, 100, 1000}, {1, 2, 3});
    f.trace.SetLog(0, true);
    // Limits of a log axis are given as exponents: 1 to 3 stands for 10 to 1000. That is two
    // decades and so two major divisions, while the linear axis has ten. The flag of GetValue
    // chooses between the exponent 2 and the stored 100.
    f.trace.SetLimits(0, 1, 3);
    EXPECT_DOUBLE_EQ(f.trace.GetValue(0, 1, true), 2.0);
    EXPECT_EQ(f.trace.GetValue(0, 1, false), 100.0);
    EXPECT_EQ(f.trace.GetMajorDivisions(0), 2);
    EXPECT_EQ(f.trace.GetMajorDivisions(1), 10);
}

// ---------------------------------------------------------------------------
// Copies, swaps and comparisons

TEST(GraphTraceCopies, CopyKeepsTheSourceButNotTheOtherTexts)
{
    TraceFixture f({1, 2}, {3, 4}, 3);
    f.trace.data_source = "circuit.cir";
    f.trace.date_time = "today";
    f.trace.analysis_type = "transient";
    f.trace.plot_name = "tran1";
    f.trace.SetSelected(true);
    std::unique_ptr<CGraphTrace> copy(f.trace.Duplicate(false));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->data_source, "circuit.cir");
    EXPECT_EQ(copy->date_time, "");
    EXPECT_EQ(copy->analysis_type, "");
    EXPECT_EQ(copy->plot_name, "");
    EXPECT_FALSE(copy->Selected());
    EXPECT_EQ(copy->WaveNumber(), 3);
    // The copy shares the fixture's vectors. They are members of the fixture, so deleting the copy
    // must leave them alone.
    EXPECT_EQ(copy->GetVector(0), &f.x);
}

TEST(GraphTraceCopies, DeepCopyCopiesASharedVectorOnce)
{
    CGraphVector v(TraceFixture::column("v", {1, 2}), 0);
    CGraphTrace trace(&v, &v, 1);
    auto* copy = new CGraphTrace(trace, true, true);
    EXPECT_NE(copy->GetVector(0), &v);
    // Both slots of the original hold one vector, and the copy has to keep that sharing, or data
    // appended later would reach only one of the two. Cleanup then meets the same pointer twice
    // and must free it once.
    EXPECT_EQ(copy->GetVector(0), copy->GetVector(1));
    EXPECT_TRUE(copy->GetVector(0)->IsEqual(v, true));
    CGraphTrace::DeleteVectors(copy);
}

TEST(GraphTraceCopies, UndoCopyIsTakenOnce)
{
    TraceFixture f({1, 2}, {3, 4});
    f.trace.TakeUndoCopy(0);
    CGraphTrace* first = f.trace.UndoCopy();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetVector(1), &f.y);
    // While an undo copy is held, a further request changes neither the copy nor its kind, so the
    // earliest state is the one kept. It has to be released before another can be taken.
    f.trace.TakeUndoCopy(5);
    EXPECT_EQ(f.trace.UndoCopy(), first);
    EXPECT_EQ(f.trace.UndoKind(), 0);
    EXPECT_TRUE(f.trace.ReleaseUndoCopy());
    EXPECT_EQ(f.trace.UndoCopy(), nullptr);
}

TEST(GraphTraceCopies, SwapExchangesStyleAndContentsButNotTheWaveNumber)
{
    TraceFixture a({1, 2}, {3, 4}, 1);
    TraceFixture b({5, 6, 7}, {8, 9, 10}, 2);
    a.trace.SwapWith(b.trace);
    // The colour of wave 2 moves over but the number stays 1, so after a swap the style can no
    // longer be derived from the wave number.
    EXPECT_EQ(a.trace.WaveNumber(), 1);
    EXPECT_EQ(a.trace.Style().colour, 0x00FF0000u);
    EXPECT_EQ(a.trace.GetLength(0), 3);
    EXPECT_EQ(a.trace.GetValue(1, 2, false), 10.0);
    EXPECT_EQ(b.trace.GetValue(1, 0, false), 3.0);
}

TEST(GraphTraceCopies, SameTraceComparesTextsNamesAndPoints)
{
    TraceFixture a({1, 2}, {3, 4});
    TraceFixture b({1, 2}, {3, 4});
    a.trace.plot_name = "TRAN1";
    b.trace.plot_name = "tran1";
    // The plot names differ in case alone, which does not count. The second argument relaxes the
    // comparison of vector names, so "y" and "y#2" then agree, but a different data source still
    // tells the traces apart.
    EXPECT_TRUE(a.trace.IsSameTrace(b.trace, false));
    b.y.SetName("y#2", false);
    EXPECT_FALSE(a.trace.IsSameTrace(b.trace, false));
    EXPECT_TRUE(a.trace.IsSameTrace(b.trace, true));
    b.trace.data_source = "other";
    EXPECT_FALSE(a.trace.IsSameTrace(b.trace, true));
    TraceFixture c({1, 2}, {3, 5});
    EXPECT_FALSE(a.trace.IsSameTrace(c.trace, true));
}

TEST(GraphTraceCopies, AppendDataTakesEachVectorsColumnOnce)
{
    CGraphVector v(TraceFixture::column("v", {1, 2}), 0);
    CGraphTrace trace(&v, &v, 1);
    ImportedColumn more = TraceFixture::column("v", {3});
    // Two columns arrive for two slots that share one vector. Its length goes from 2 to 3, not to
    // 4, because the second column is passed over. A column count other than the number of slots
    // is refused.
    EXPECT_TRUE(trace.AppendData({more, more}));
    EXPECT_EQ(v.Length(), 3);
    EXPECT_FALSE(trace.AppendData({more, more, more}));
    TraceFixture f({1, 2}, {3, 4});
    ImportedColumn cx;
    cx.complex = true;
    cx.complex_values = {{1, 1}};
    // The complex column doesn't fit the real y vector. By then x has already grown to 3 points
    // while y still has 2, so a caller that gets false must not assume the trace is unchanged.
    EXPECT_FALSE(f.trace.AppendData({more, cx}));
    EXPECT_EQ(f.x.Length(), 3); // the columns before the failing one stay
    EXPECT_EQ(f.y.Length(), 2);
}

// ---------------------------------------------------------------------------
// Source texts

TEST(GraphTraceSource, UpdateSourceTextNamesThePlotAndTheVector)
{
    script::ScriptPlot plot;
    plot.type_name = "tran1";
    script::ScriptVector x, y;
    x.name = "time";
    y.name = "v1";
    for (script::ScriptVector* v : {&x, &y}) {
        v->plot = &plot;
        v->length = 2;
        v->real_data = std::make_shared<script::RealData>(script::RealData{1, 2});
    }
    plot.cursors = {1.5, 2};
    // The trace makes its own graph vectors around the two script vectors and leaves their
    // deletion to the test. Source texts are written through to the script vectors, which is why x
    // and y are checked directly.
    CGraphTrace trace("time", &x, "v(out#2)", &y, 1);
    EXPECT_EQ(trace.CursorPositions(), (std::vector<double>{1.5, 2}));
    trace.data_source = "rc.cir";
    trace.UpdateSourceText(1, "");
    // Without a plot name there is nothing to qualify the right-hand side with, so no text is
    // written.
    EXPECT_EQ(y.source_text, "");
    trace.plot_name = "tran1";
    trace.UpdateSourceText(1, "");
    // The left side uses the script vector's own name, v1, and the right side the trace's name for
    // it with the "#2" dropped. The data source becomes the comment.
    EXPECT_EQ(y.source_text, "tran1.v1 = tran1.v(out) // rc.cir");
    trace.UpdateSourceText(1, "other");
    // A text that is already there is kept, so the new plot name has no effect.
    EXPECT_EQ(y.source_text, "tran1.v1 = tran1.v(out) // rc.cir");
    EXPECT_EQ(trace.GetSourceComment(), "rc.cir");
    trace.GetVector(0)->SetImplicitX(true);
    trace.UpdateSourceText(0, "mine");
    // An implicit x vector gets no source text.
    EXPECT_EQ(x.source_text, "");
    trace.GetVector(0)->SetImplicitX(false);
    trace.GetVector(0)->SetName("Tran1.time", false);
    trace.UpdateSourceText(0, "mine");
    // The name already starts with the plot name, compared without regard to case, so it isn't
    // prefixed again to "tran1.Tran1.time". The second argument replaces the plot name on the left
    // side only.
    EXPECT_EQ(x.source_text, "mine.time = Tran1.time // rc.cir");
    y.source_text = "a = b // one\r\nc = d";
    // The comment comes from the first line of the y text, even though x has a text with a comment
    // too.
    EXPECT_EQ(trace.GetSourceComment(), "one");
    delete trace.GetVector(0);
    delete trace.GetVector(1);
}

TEST(GraphTraceSource, WindowsAreSavedAndRestored)
{
    TraceFixture f({1, 2}, {3, 4});
    f.trace.first_point = 3;
    f.trace.link_limit = 9;
    f.trace.SaveWindow();
    f.trace.first_point = 0;
    f.trace.link_limit = 0;
    f.trace.RestoreWindow();
    EXPECT_EQ(f.trace.first_point, 3);
    EXPECT_EQ(f.trace.link_limit, 9);
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// Script export

struct ExportFixture {
    // The script vectors point to this plot and the trace points to them, so the fixture must stay
    // where it was built.
    script::ScriptPlot plot;
    script::ScriptVector x, y;
    std::unique_ptr<CGraphTrace> trace;

    ExportFixture()
    {
        plot.type_name = "tran1";
        x.name = "frequency";
        y.name = "v1";
        for (script::ScriptVector* v : {&x, &y}) {
            v->plot = &plot;
            v->length = 2;
            v->real_data = std::make_shared<script::RealData>(script::RealData{10, 1000});
            script::vec_set_units_text(v, "volt");
        }
        trace = std::make_unique<CGraphTrace>("frequency", &x, "v(out)", &y, 1);
    }
    ~ExportFixture()
    {
        // The trace is still alive in the destructor body, which is the last chance to reach its
        // vectors.
        delete trace->GetVector(0);
        delete trace->GetVector(1);
    }
    std::string run(graph::TraceExportContext context = {"Plot1"}) const { return trace->ExportScript(context); }
};

TEST(GraphTraceExport, OneSourceLineGivesSetplotAssignmentAndPlot)
{
    ExportFixture f;
    f.y.source_text = "tran1.v1 = tran1.v(out#2) // rc.cir from the lab";
    f.trace->SetLog(0, true);
    f.trace->SetLimits(0, 1, 3);
    f.trace->SetLimits(1, -1, 1);
    // Only the first word of the comment goes into setsource, and "#2" is dropped from the
    // assignment. The plot line names the assigned vector. The x exponents 1 and 3 are written as
    // the values 10.0 and 1.00k. The last line has no line break.
    EXPECT_EQ(f.run(), "setsource rc.cir\r\n"
                       "setplot Plot1\r\n"
                       "tran1.v1 = tran1.v(out)\r\n"
                       "plot tran1.v1\r\n"
                       "setscaletype log lin\r\n"
                       "settracestyle solidln med \r\n"
                       "setxlimits 10.0 1.00k\r\n"
                       "setylimits -1.00 1.00");
}

TEST(GraphTraceExport, SeveralLinesHoldBackRotationsAndAlterations)
{
    ExportFixture f;
    f.y.source_text = "let a = b#branch\r\nrotate a\r\nhalter x\r\nrename p q\r\nlet c[1] = 2\r\nv = V\r\n";
    f.x.source_text = "let a = b#branch\r\nsetplot tran1\r\n";
    f.trace->GetVector(1)->SetName("vout", false);
    // With the record's units gone, the script has to name them in a setunits line of its own.
    f.trace->GetVector(1)->Record()->units.reset();
    const std::string text = f.run({"P", true, 1, 2});
    // The line that both texts share is written once, and "v = V" is dropped because its sides
    // differ only in case. The rotate, halter, rename and indexed let lines change existing data,
    // so they follow the plot line in their original order. "setplot P" comes after the texts' own
    // setplot and thus decides the plot. The limits are 0 because none were set.
    EXPECT_EQ(text, "let a = b#branch\r\n"
                    "setplot tran1\r\n"
                    "setplot P\r\n"
                    "plot v(out) frequency\r\n"
                    "rename v(out) vout\r\n"
                    "setunits vout volts\r\n"
                    "rotate a\r\n"
                    "halter x\r\n"
                    "rename p q\r\n"
                    "let c[1] = 2\r\n"
                    "settracecolor rgb 0 0 0\r\n"
                    "setscaletype lin lin\r\n"
                    "settracestyle dashdotln med \r\n" // style (2 + 1) mod 5
                    "setxlimits 0 0\r\n"
                    "setylimits 0 0");
}

TEST(GraphTraceExport, ReferenceTracesPlotTheirTwoSources)
{
    ExportFixture f;
    f.y.source_text = "a = tran1.v(x)\r\n";
    f.x.source_text = "b = tran2.v(y)\r\n";
    f.y.flags |= script::VEC_REFERENCE;
    const std::string text = f.run();
    // A reference trace plots the right-hand sides of the two texts, y first, instead of running
    // the assignments. The comparison stops where the common scale and style lines begin.
    EXPECT_EQ(text.substr(0, text.find("setscaletype")), "plotref tran1.v(x) tran2.v(y)\r\n");
}

} // namespace

namespace {

TEST(GraphTraceImport, ImportedPlotGivesVectorsTextsAndLimits)
{
    graph::ImportedPlot data;
    data.title = "RC Filter.CIR";
    data.date_time = "today";
    data.analysis_type = "ac";
    data.plot_name = "ac1";
    data.analysis_a[2] = 3;
    data.analysis_b[0] = 4;
    data.cursors = {1, 1000};
    ImportedColumn f;
    f.name = "frequency";
    f.complex = true;
    f.complex_values = {{1, 0}, {10, 0}, {1000, 0}};
    // The limits of this column are filled in by hand, as it isn't built through the column
    // helper.
    f.minimum = 1;
    f.maximum = 1000;
    ImportedColumn v = TraceFixture::column("v(out)", {0.5, 2, 1});
    data.columns = {f, v};
    auto* trace = new CGraphTrace(data, 4, " run 2");
    EXPECT_EQ(trace->data_source, "RC Filter.CIR") << "a file name keeps its case";
    EXPECT_EQ(trace->plot_name, "ac1");
    EXPECT_EQ(trace->Style().colour, 0x000000FFu);
    // The suffix is added to the displayed name only. The data name stays as imported, so the
    // column can still be recognised by it.
    EXPECT_EQ(trace->GetVectorName(1), "v(out) run 2");
    EXPECT_EQ(trace->GetVectorDataName(1), "v(out)");
    EXPECT_TRUE(trace->IsLog(0));
    EXPECT_FALSE(trace->IsLog(1));
    EXPECT_EQ(trace->AxisMaximum(0), 1000.0);
    EXPECT_EQ(trace->AxisMinimum(1), 0.5);
    // The x axis came up logarithmic without a SetLog call, so the tag is an exponent, while the
    // axis maximum above is still reported as the data value 1000.
    EXPECT_DOUBLE_EQ(trace->TagX(), 3.0); // log10 of the last x
    EXPECT_EQ(trace->TagY(), 1.0);
    EXPECT_EQ(trace->CursorPositions().size(), 2u);
    EXPECT_EQ(trace->analysis_a[2], 3.0);
    CGraphTrace::DeleteVectors(trace);
}

TEST(GraphTraceImport, WindowFollowsTheMasterOutsideItsPlot)
{
    TraceFixture master({1, 2}, {3, 4});
    master.trace.link_first = 5;
    master.trace.link_limit = 7;
    TraceFixture f({1, 2}, {3, 4});
    // With false the trace takes over the master's link range, 5 and 7. With true it ignores the
    // master and opens the window fully, from 0 to INT_MAX.
    f.trace.SetWindowFromMaster(&master.trace, false);
    EXPECT_EQ(f.trace.first_point, 5);
    EXPECT_EQ(f.trace.point_limit, 7);
    f.trace.SetWindowFromMaster(&master.trace, true);
    EXPECT_EQ(f.trace.first_point, 0);
    EXPECT_EQ(f.trace.point_limit, INT_MAX);
}

} // namespace
