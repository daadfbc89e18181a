/*
 * Pins down how CBaseLabel is stored, copied, swapped, dragged and exported as script commands.
 * The archive tests write the stored bytes by hand with label_fixture, load them in an
 * ArchiveWorld that maps a document and two traces beforehand, and store the label again to
 * compare bytes. The move tests pair a recording drawing context with a FakeView, so outlines,
 * repaints and the client size are under the test's control. The line-count and script tests set
 * the label's fields directly, with traces from a PlotFixture where a plot is needed.
 */
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_label.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/archive_bytes.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using graph::CBaseLabel;
using graph::CGraphPlot;
using graph::CGraphTrace;

namespace {

using graph_test::Bytes;
using B = graph_test::ArchiveBytes;

class FakeDocument : public graph::GraphDocument {};

// A view with a fixed client rectangle that records what it repaints.
class FakeView : public graph::LabelView {
public:
    explicit FakeView(platform::Rect32 client) : client_(client) {}
    platform::Rect32 ClientRect() const override { return client_; }
    void InvalidateRect(const platform::Rect32& rect, bool erase) override
    {
        invalidated.push_back(rect);
        erased = erase;
    }
    std::vector<platform::Rect32> invalidated;
    bool erased = false;

private:
    platform::Rect32 client_;
};

// ---------------------------------------------------------------------------
// Stored form. Object indices: 1 the document, 2 trace A, 3 trace B (all
// mapped before the label), 4 class CBaseLabel, 5 the label.

struct LabelLayout {
    // The defaults describe a complete document-form label on both traces; a test overrides what
    // it is about. References are the map indices above, so 1 in a trace slot names the document.
    int mode = graph::kArchiveDocument;
    unsigned trace_ref = 2;        // 0: null
    unsigned second_trace_ref = 3; // 0: null
    bool with_links = true;
};

// The call order is the stored order, and nothing in the bytes names a field, so one put in the
// wrong place shifts the meaning of the rest.
Bytes label_fixture(const LabelLayout& l)
{
    B b;
    b.new_class("CBaseLabel");
    if (l.mode == graph::kArchiveClipboard)
        b.i32(40).i32(90).i32(120).i32(30); // box origin, box size
    b.u16(1);                               // the document
    b.i32(2500).i32(7500);                  // position
    b.i32(0).i32(0x00C0FFEE);               // border, background
    b.text("note");                         // added text
    b.u16(l.trace_ref);
    b.f64(1.25).i32(graph::kAnchorArrow).i32(0); // anchor x, style, fixed
    b.i32(graph::kLabelRms).f64(-2).f64(3);      // kind, range
    // Six integers that a version 0 document lacks. Cursor 0 is telling here because 1 is what a
    // label has without them.
    if (l.with_links)
        b.i32(1).i32(0).i32(1).i32(1).i32(0).i32(0); // link settings, link cursor 0
    b.u16(l.second_trace_ref);
    b.f64(DBL_MAX);
    return b.b;
}

// Holds the document and traces that loaded labels point to, so it must outlive them.
struct ArchiveWorld {
    FakeDocument doc;
    CGraphTrace a, b;

    // Mapping in this order gives the indices 1, 2 and 3 that the fixture writes. Load and store
    // both do it before touching the label; without it the class would take index 1 and the
    // references would name other objects.
    void map_all(platform::Archive& ar)
    {
        ar.mapObject(&doc);
        ar.mapObject(&a);
        ar.mapObject(&b);
    }

    // An ArchiveError leaves through this method before the remaining-bytes check, which is how
    // the failure tests see it. On success the label must have used up the input exactly.
    std::unique_ptr<CBaseLabel> load(const Bytes& bytes, int mode, int version = 4)
    {
        platform::MemoryStream stream(bytes);
        platform::Archive ar(stream, platform::Archive::Load);
        graph::GraphArchivePass pass(version, mode);
        pass.document = &doc;
        platform::ArchivePassScope scope(ar, pass);
        map_all(ar);
        std::unique_ptr<CBaseLabel> label = ar.readOwnedObject<CBaseLabel>();
        EXPECT_EQ(ar.remainingBytes(), 0u);
        return label;
    }

    Bytes store(const CBaseLabel& label, int mode)
    {
        // The stream sits outside the block so that the archive is closed and gone before the
        // bytes are taken. The version is fixed at 4, so link settings are written even for a
        // label that was read without them.
        platform::MemoryStream stream;
        {
            platform::Archive ar(stream, platform::Archive::Store);
            graph::GraphArchivePass pass(4, mode);
            pass.document = &doc;
            platform::ArchivePassScope scope(ar, pass);
            map_all(ar);
            ar.writeObject(&label);
            ar.close();
        }
        return stream.data();
    }
};

TEST(GraphLabelArchive, DocumentFormReadsEveryFieldAndWritesTheSameBytes)
{
    ArchiveWorld w;
    const Bytes bytes = label_fixture({});
    std::unique_ptr<CBaseLabel> label = w.load(bytes, graph::kArchiveDocument);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Document(), &w.doc);
    EXPECT_EQ(label->position, (platform::Point32{2500, 7500}));
    EXPECT_FALSE(label->border);
    EXPECT_EQ(label->background_colour, 0x00C0FFEEu);
    EXPECT_EQ(label->added_text, "note");
    EXPECT_EQ(label->GetTrace(), &w.a);
    EXPECT_EQ(label->GetSecondTrace(), &w.b);
    EXPECT_EQ(label->anchor_x, 1.25);
    EXPECT_EQ(label->anchor_style, graph::kAnchorArrow);
    EXPECT_FALSE(label->anchor_fixed);
    EXPECT_EQ(label->kind, graph::kLabelRms);
    EXPECT_EQ(label->range_start, -2);
    EXPECT_EQ(label->range_end, 3);
    EXPECT_TRUE(label->link_on);
    EXPECT_FALSE(label->link_trace_x);
    EXPECT_TRUE(label->link_trace_y);
    EXPECT_TRUE(label->link_master_x);
    EXPECT_FALSE(label->link_master_y);
    EXPECT_EQ(label->link_cursor, 0);
    EXPECT_EQ(label->second_anchor_x, DBL_MAX);
    // The box is not part of the document form.
    EXPECT_EQ(label->box_size, (platform::Size32{}));
    // The round trip catches what the checks above cannot: a value read correctly but written in
    // another place or width.
    EXPECT_EQ(w.store(*label, graph::kArchiveDocument), bytes);
}

TEST(GraphLabelArchive, ClipboardFormCarriesTheBoxAndNullTraces)
{
    ArchiveWorld w;
    const Bytes bytes = label_fixture({graph::kArchiveClipboard, 0, 0});
    std::unique_ptr<CBaseLabel> label = w.load(bytes, graph::kArchiveClipboard);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->box_origin, (platform::Point32{40, 90}));
    EXPECT_EQ(label->box_size, (platform::Size32{120, 30}));
    EXPECT_EQ(label->GetTrace(), nullptr);
    EXPECT_EQ(label->GetSecondTrace(), nullptr);
    EXPECT_EQ(w.store(*label, graph::kArchiveClipboard), bytes);
}

TEST(GraphLabelArchive, VersionZeroDocumentHasNoLinkSettings)
{
    ArchiveWorld w;
    LabelLayout layout;
    // Without the link settings the second trace follows the range directly. Reading six values
    // anyway would swallow that reference and the last number, so the checks on both also prove
    // the skip; link_cursor keeps its default of 1.
    layout.with_links = false;
    std::unique_ptr<CBaseLabel> label = w.load(label_fixture(layout), graph::kArchiveDocument, 0);
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->link_on);
    EXPECT_EQ(label->link_cursor, 1);
    EXPECT_EQ(label->GetSecondTrace(), &w.b);
    EXPECT_EQ(label->second_anchor_x, DBL_MAX);
}

TEST(GraphLabelArchive, LoadedLabelIsNotSelectedAndHasNoTrackingOrHitRectangle)
{
    ArchiveWorld w;
    CBaseLabel label;
    // Transient state is filled first, since reading into a fresh label could not tell a reset
    // from a field that was never set.
    label.selected = true;
    label.tracking_rect = {1, 2, 3, 4};
    label.anchor_hit_rect = {5, 6, 7, 8};
    platform::MemoryStream stream(label_fixture({}));
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(4, graph::kArchiveDocument);
    pass.document = &w.doc;
    platform::ArchivePassScope scope(ar, pass);
    w.map_all(ar);
    // serialize reads the fields alone, so when the object already exists the class record in
    // front must be taken off first.
    ar.readClass();
    label.serialize(ar);
    EXPECT_FALSE(label.selected);
    EXPECT_EQ(label.tracking_rect, platform::Rect32{});
    EXPECT_EQ(label.anchor_hit_rect, platform::Rect32{});
}

TEST(GraphLabelArchive, DefaultLabelStoresTheDefaults)
{
    ArchiveWorld w;
    CBaseLabel label(&w.doc, 10, 20);
    B expected;
    expected.new_class("CBaseLabel").u16(1).i32(10).i32(20).i32(1).i32(0xFFFFFF).text("").null_object();
    // The anchor x starts at DBL_MAX, and the default range, -DBL_MAX to DBL_MAX, takes in every
    // finite x. The lone 1 between them is anchor_fixed.
    expected.f64(DBL_MAX).i32(0).i32(1).i32(0).f64(-DBL_MAX).f64(DBL_MAX);
    expected.i32(0).i32(0).i32(0).i32(0).i32(0).i32(1).null_object().f64(DBL_MAX);
    EXPECT_EQ(w.store(label, graph::kArchiveDocument), expected.b);
}

TEST(GraphLabelArchive, ReferencesOfTheWrongKindAreArchiveErrors)
{
    struct Case {
        const char* what;
        LabelLayout layout;
    };
    // Index 1 is mapped but is a document, not a trace; 9 lies past the five indices in use. No
    // label may come back in either case.
    const Case cases[] = {
        {"the document in the trace slot", {graph::kArchiveDocument, 1, 0}},
        {"the document in the second trace slot", {graph::kArchiveDocument, 0, 1}},
        {"an index past the map", {graph::kArchiveDocument, 9, 0}},
    };
    for (const Case& c : cases) {
        ArchiveWorld w;
        EXPECT_THROW(w.load(label_fixture(c.layout), graph::kArchiveDocument), platform::ArchiveError) << c.what;
    }
}

TEST(GraphLabelArchive, LabelNamingAnotherDocumentIsAnArchiveError)
{
    ArchiveWorld w;
    FakeDocument other;
    platform::MemoryStream stream(label_fixture({}));
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(4, graph::kArchiveDocument);
    // The reference resolves to a real document of the right kind, w.doc, but the pass names
    // another one, so a kind check alone would let it through.
    pass.document = &other;
    platform::ArchivePassScope scope(ar, pass);
    w.map_all(ar);
    EXPECT_THROW(ar.readOwnedObject<CBaseLabel>(), platform::ArchiveError);
}

TEST(GraphLabelArchive, EveryTruncationAndByteCorruptionLoadsOrFailsAsArchiveError)
{
    for (int mode : {graph::kArchiveDocument, graph::kArchiveClipboard}) {
        const Bytes bytes = label_fixture({mode, 2, 3});
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            ArchiveWorld w;
            const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_THROW(w.load(cut, mode), platform::ArchiveError) << "mode " << mode << " cut at " << n;
        }
        // A changed byte can still spell a legal label, so success is allowed. What must hold then
        // is that the pointers are null or lead to objects mapped above.
        graph_test::for_each_corruption(bytes, [mode](platform::Archive& ar, std::size_t i) {
            ArchiveWorld w;
            graph::GraphArchivePass pass(4, mode);
            pass.document = &w.doc;
            platform::ArchivePassScope scope(ar, pass);
            w.map_all(ar);
            std::unique_ptr<CBaseLabel> label = ar.readOwnedObject<CBaseLabel>();
            if (label) {
                EXPECT_TRUE(!label->Document() || label->Document() == &w.doc);
                for (CGraphTrace* t : {label->GetTrace(), label->GetSecondTrace()})
                    EXPECT_TRUE(!t || t == &w.a || t == &w.b) << "byte " << i;
            }
        });
    }
}

// ---------------------------------------------------------------------------
// Copies and swaps

CBaseLabel filled_label(FakeDocument& doc, CGraphTrace& t1, CGraphTrace& t2)
{
    // Moves fields away from their defaults, among them ones the document form does not store,
    // such as the box and the print position, so that a member forgotten by a copy or swap shows
    // up.
    CBaseLabel l(&doc, 100, 200);
    l.border = false;
    l.box_origin = {10, 50};
    l.box_size = {30, 20};
    l.background_colour = 0x123456;
    l.print_band = 2;
    l.print_position = {7, 8};
    l.selected = true;
    l.tracking_rect = {1, 1, 5, 5};
    l.added_text = "extra";
    l.trace = &t1;
    l.anchor_x = 4.5;
    l.anchor_style = graph::kAnchorDot;
    l.anchor_fixed = false;
    l.kind = graph::kLabelMax;
    l.range_start = 1;
    l.range_end = 2;
    l.link_on = l.link_trace_x = l.link_master_y = true;
    l.link_cursor = 0;
    l.second_trace = &t2;
    l.second_anchor_x = 6.5;
    l.spare_rect = {9, 9, 10, 10};
    return l;
}

TEST(GraphLabelCopy, CopyKeepsEverythingButSelectionAndTracking)
{
    FakeDocument doc;
    CGraphTrace t1, t2;
    const CBaseLabel original = filled_label(doc, t1, t2);
    const CBaseLabel copy(original);
    // Selection and an outline in progress belong to the object on screen; a copy that inherited
    // the rectangle would start its first drag by erasing an outline that is not there.
    EXPECT_FALSE(copy.selected);
    EXPECT_EQ(copy.tracking_rect, platform::Rect32{});
    EXPECT_EQ(copy.Document(), &doc);
    EXPECT_EQ(copy.position, original.position);
    EXPECT_EQ(copy.box_origin, original.box_origin);
    EXPECT_EQ(copy.print_band, 2);
    EXPECT_EQ(copy.added_text, "extra");
    EXPECT_EQ(copy.GetTrace(), &t1);
    EXPECT_EQ(copy.GetSecondTrace(), &t2);
    EXPECT_EQ(copy.kind, graph::kLabelMax);
    EXPECT_TRUE(copy.link_on && copy.link_trace_x && copy.link_master_y);
    EXPECT_EQ(copy.link_cursor, 0);
    EXPECT_EQ(copy.second_anchor_x, 6.5);
    EXPECT_EQ(copy.spare_rect, original.spare_rect);
}

// The swap exchanges how a label looks, where it sits and what it is attached to, while document,
// added text, kind, range, print band and selection stay with each object. b is nearly a new
// label, so afterwards a must show a new label's values.
TEST(GraphLabelCopy, SwapExchangesTheDisplayedValuesAndKeepsIdentity)
{
    FakeDocument doc, other_doc;
    CGraphTrace t1, t2;
    CBaseLabel a = filled_label(doc, t1, t2);
    CBaseLabel b(&other_doc, 1, 2);
    b.added_text = "mine";
    a.SwapValues(b);
    // Exchanged.
    EXPECT_EQ(b.position, (platform::Point32{100, 200}));
    EXPECT_FALSE(b.border);
    EXPECT_EQ(b.box_size, (platform::Size32{30, 20}));
    EXPECT_EQ(b.background_colour, 0x123456u);
    EXPECT_EQ(b.print_position, (platform::Point32{7, 8}));
    EXPECT_EQ(b.GetTrace(), &t1);
    EXPECT_EQ(b.anchor_style, graph::kAnchorDot);
    EXPECT_TRUE(b.link_on);
    EXPECT_EQ(b.link_cursor, 0);
    EXPECT_EQ(b.GetSecondTrace(), &t2);
    EXPECT_EQ(a.position, (platform::Point32{1, 2}));
    EXPECT_EQ(a.GetTrace(), nullptr);
    // Kept by each object.
    EXPECT_EQ(a.Document(), &doc);
    EXPECT_EQ(b.Document(), &other_doc);
    EXPECT_EQ(a.added_text, "extra");
    EXPECT_EQ(b.added_text, "mine");
    EXPECT_EQ(a.kind, graph::kLabelMax);
    EXPECT_EQ(a.range_end, 2);
    EXPECT_FALSE(a.anchor_fixed);
    EXPECT_EQ(a.print_band, 2);
    EXPECT_TRUE(a.selected);
}

TEST(GraphLabelBase, BaseOperationsAnswerAsALabelWithoutText)
{
    CBaseLabel l;
    platform::RecordingDC dc;
    EXPECT_FALSE(l.HitTestAnchor({0, 0}));
    EXPECT_FALSE(l.DragAnchor(dc, 0, {1, 1}, true));
    EXPECT_EQ(l.ExportScript(), "");
    EXPECT_FALSE(l.HasRelativeFont());
    EXPECT_EQ(l.GetFontSizeMode(), 2);
    // The base class answers null here, so a caller holding a plain label has to test the result.
    EXPECT_EQ(l.Duplicate(), nullptr);
}

// ---------------------------------------------------------------------------
// Geometry and moves

TEST(GraphLabelMove, BoxRectAttachPointAndInvalidation)
{
    CBaseLabel l;
    // box_origin is the bottom left corner and y grows downwards: top is 80 - 21 = 59, right is
    // 100 + 41 = 141. The attach point is the middle with halves cut to whole pixels, 100 + 20 and
    // 80 - 10.
    l.box_origin = {100, 80};
    l.box_size = {41, 21};
    EXPECT_EQ(l.GetBoxRect(), (platform::Rect32{100, 59, 141, 80}));
    EXPECT_EQ(l.GetAttachPoint(), (platform::Point32{120, 70}));
    FakeView view({0, 0, 400, 300});
    l.Invalidate(&view);
    ASSERT_EQ(view.invalidated.size(), 1u);
    // The repainted area is wider than the box by 20 on the left and right and by 1 above and
    // below.
    EXPECT_EQ(view.invalidated[0], (platform::Rect32{80, 58, 161, 81}));
    EXPECT_TRUE(view.erased);
    l.Invalidate(nullptr); // nothing to repaint, nothing to fail
}

TEST(GraphLabelMove, SetPositionScalesPixelsToTenThousandths)
{
    CBaseLabel l;
    FakeView view({0, 0, 300, 700});
    // x is 100 * 10000 / 300 = 3333 without the fraction, y is 350 * 10000 / 700 = 5000. A share
    // of the client size keeps its meaning when the window is resized.
    l.SetPosition({100, 350}, view);
    EXPECT_EQ(l.box_origin, (platform::Point32{100, 350}));
    EXPECT_EQ(l.position, (platform::Point32{3333, 5000}));
}

TEST(GraphLabelMove, EmptyClientKeepsThePosition)
{
    CBaseLabel l(nullptr, 1234, 5678);
    platform::RecordingDC dc;
    // A zero width or height would be a divisor in the scaling. Each case has one usable side, and
    // even that coordinate must stay as it was.
    for (platform::Rect32 client : {platform::Rect32{0, 0, 0, 100}, platform::Rect32{0, 0, 100, 0}}) {
        FakeView view(client);
        l.SetPosition({10, 10}, view);
        EXPECT_EQ(l.position, (platform::Point32{1234, 5678}));
        l.TrackMove(dc, {5, 5}, &view);
        EXPECT_EQ(l.position, (platform::Point32{1234, 5678}));
    }
}

TEST(GraphLabelMove, DragDrawsAndErasesTheOutlineUntilTheDrop)
{
    CBaseLabel l;
    l.box_origin = {100, 100};
    l.box_size = {50, 20};
    platform::RecordingDC dc;
    // A null view means the drag goes on; passing a view ends it.
    l.TrackMove(dc, {10, 5}, nullptr);
    EXPECT_EQ(l.tracking_rect, (platform::Rect32{110, 85, 160, 105}));
    // Offsets count from the box, not from the last outline: 20 gives left 120, where adding to
    // 110 would give 130.
    l.TrackMove(dc, {20, 5}, nullptr);
    // The old outline drawn again (erased), the new one drawn.
    EXPECT_EQ(dc.lines("Rectangle"), (std::vector<std::string>{"Rectangle 110 85 160 105", "Rectangle 110 85 160 105",
                                                               "Rectangle 120 85 170 105"}));
    EXPECT_EQ(l.tracking_rect, (platform::Rect32{120, 85, 170, 105}));
    EXPECT_EQ(l.box_origin, (platform::Point32{100, 100})); // not moved before the drop
}

TEST(GraphLabelMove, DropPushesTheBoxBackInsideAndStoresThePlace)
{
    struct Case {
        const char* what;
        platform::Point32 offset;
        platform::Point32 origin; // box left and bottom after the drop
    };
    // Client 1000 x 500; box 100 x 50 with its bottom-left at 200, 300.
    const Case cases[] = {
        {"inside", {10, 20}, {210, 320}},          {"above", {0, -300}, {200, 50}},
        {"below", {0, 400}, {200, 500}},           {"left", {-250, 0}, {0, 300}},
        {"right", {900, 0}, {900, 300}},           {"above and right", {900, -500}, {900, 50}},
        {"below and left", {-400, 600}, {0, 500}},
    };
    // The whole box must end inside the client. Right: 200 + 900 = 1100 is cut to 1000 - 100 =
    // 900. Above: bottom 300 - 300 = 0 would put the top at -50, so the bottom becomes 50.
    for (const Case& c : cases) {
        CBaseLabel l;
        l.box_origin = {200, 300};
        l.box_size = {100, 50};
        platform::RecordingDC dc;
        FakeView view({0, 0, 1000, 500});
        // First a drag step, then the drop at the same offset, which must count once.
        l.TrackMove(dc, c.offset, nullptr);
        l.TrackMove(dc, c.offset, &view);
        EXPECT_EQ(l.box_origin, c.origin) << c.what;
        EXPECT_EQ(l.box_size, (platform::Size32{100, 50})) << c.what;
        // One pixel is 10000 / 1000 = 10 units across and 10000 / 500 = 20 down, applied to the
        // corrected place, not to the one dropped at.
        EXPECT_EQ(l.position, (platform::Point32{c.origin.x * 10, c.origin.y * 20})) << c.what;
        EXPECT_EQ(l.tracking_rect, platform::Rect32{}) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Measurement lines and script export

using graph_test::column;

// A plot with a known name, since the script export puts that name into its setplot line.
struct PlotFixture {
    CGraphPlot plot;
    PlotFixture() { plot.Rename("Plot1"); }
    CGraphTrace* add(const std::string& y, std::vector<double> xs)
    {
        graph::ImportedPlot data;
        // Sized from xs before xs is moved from in the next statement. The y values are constant
        // because x alone matters here.
        std::vector<double> ys(xs.size(), 1.0);
        data.columns = {column("time", std::move(xs)), column(y, std::move(ys))};
        auto* t = new CGraphTrace(data, static_cast<int>(plot.Traces().size()) + 1);
        plot.ShareTraceVectors(t);
        plot.AppendTrace(t);
        return t;
    }
};

TEST(GraphLabelLines, GeneratedLineCountFollowsKindAndRange)
{
    struct Case {
        int kind;
        bool whole;
        int lines;
    };
    // The cursor kinds listed give one line with a part range and with a whole one; comment, auto
    // and plain labels give none.
    const Case cases[] = {
        {graph::kLabelMean, true, 2},    {graph::kLabelMin, false, 3},     {graph::kLabelPeakToPeak, true, 1},
        {graph::kLabelStdDev, false, 2}, {graph::kLabelCursor0, false, 1}, {graph::kLabelCursorDy, true, 1},
        {graph::kLabelComment, true, 0}, {graph::kLabelAuto, false, 0},    {graph::kLabelPlain, false, 0},
    };
    for (bool log_x : {false, true}) {
        PlotFixture f;
        CGraphTrace* t = f.add("v(a)", {10, 100});
        // This trace widens the plot's x to 1 to 1000, so whole is judged against the plot, not
        // against t's own 10 to 100.
        f.add("v(b)", {1, 1000});
        for (CGraphTrace* each : f.plot.Traces())
            each->SetLog(0, log_x);
        // Ranges on a log axis are held as exponents of ten: 1 becomes 0 and 1000 becomes 3.
        const double lo = log_x ? 0.0 : 1.0, hi = log_x ? 3.0 : 1000.0;
        for (const Case& c : cases) {
            CBaseLabel l;
            l.trace = t;
            l.kind = c.kind;
            l.range_start = lo;
            l.range_end = c.whole ? hi : hi / 2;
            EXPECT_EQ(l.GetGeneratedLineCount(), c.lines) << c.kind << (log_x ? " log" : " lin");
        }
    }
}

TEST(GraphLabelLines, LabelWithoutTraceCountsAsWholeRange)
{
    CBaseLabel l;
    l.kind = graph::kLabelMean;
    // 5 to 6 looks like a part range, but with no trace there is no extent to compare it with, so
    // no extra line is counted.
    l.range_start = 5;
    l.range_end = 6;
    EXPECT_EQ(l.GetGeneratedLineCount(), 2);
}

TEST(GraphLabelScript, CommentLabelWithoutTraceExportsOnlyTheLabelLines)
{
    // The script takes a tenth of each coordinate: 1234 gives 123 and 5678 gives 567, cut, not
    // rounded. With no trace the plot, vector and cursor lines are left out.
    CBaseLabel l(nullptr, 1234, 5678);
    l.kind = graph::kLabelPlain;
    graph::LabelScriptText text{false, "two words", graph::kJustifyCenter, true, false};
    EXPECT_EQ(l.ExportCommonScript(text), "setlabeltype plaintext\n"
                                          "makelabel \"two words\"\n"
                                          "setlabel border true\n"
                                          "setlabel justify center\n"
                                          "setlabel rotated true\n"
                                          "setlabel transparent false\n"
                                          "movelabel 123 567");
}

// A double quote inside a label's text or added text is written in its
// quoted form, so that it neither ends the word early nor opens a new one.
TEST(GraphLabelScript, DoubleQuotesInTextsStayInsideTheirWord)
{
    CBaseLabel l(nullptr, 0, 0);
    l.kind = graph::kLabelComment;
    l.added_text = "5\"";
    const std::string script = l.ExportCommonScript({false, "say \"hi\"", graph::kJustifyLeft, false, false});
    const std::string line = script.substr(0, script.find("\nsetlabel border"));
    // Each inner quote becomes the byte A2. In a C++ literal \xA2 would swallow a hex digit after
    // it; here h or a quote ends it, which matters when the sample text is changed.
    EXPECT_EQ(line, "setlabeltype plaintext\nmakelabel comment \"say \xA2hi\xA2\" \"5\xA2\"");
}

TEST(GraphLabelScript, MeasurementLabelSetsPlotVectorAndCursors)
{
    PlotFixture f;
    CGraphTrace* t = f.add("v(out)", {0, 0.001});
    // The cursor lines depend on this: with an x that runs both ways they are left out.
    ASSERT_TRUE(f.plot.HasMonotonicX());
    CBaseLabel l(nullptr, 100, 9000);
    l.trace = t;
    l.kind = graph::kLabelMean;
    l.range_start = 0.0002;
    l.range_end = 0.0008;
    l.border = false;
    l.added_text = "at load";
    // The range ends go out with unit suffixes, 0.0002 as 200u and 0.0008 as 800u, on cursors 0
    // and 1.
    EXPECT_EQ(l.ExportCommonScript({false, "", graph::kJustifyRight, false, true}),
              "setplot Plot1\nsetvec v(out)\nsetcursor 0 200u\nsetcursor 1 800u\n"
              "setlabeltype plaintext\n"
              "makelabel mean \"at load\"\n"
              "setlabel border false\n"
              "setlabel justify right\n"
              "setlabel rotated false\n"
              "setlabel transparent true\n"
              "movelabel 10 900");
    // The rich form omits justification, rotation and transparency, whatever the text record holds
    // for them.
    EXPECT_EQ(l.ExportCommonScript({true, "", 0, false, false}),
              "setplot Plot1\nsetvec v(out)\nsetcursor 0 200u\nsetcursor 1 800u\n"
              "setlabeltype richtext\n"
              "makelabel mean \"at load\"\n"
              "setlabel border false\n"
              "movelabel 10 900");
}

TEST(GraphLabelScript, CursorLinesOfPlainLabels)
{
    struct Case {
        const char* what;
        std::vector<double> xs;
        int kind;
        int link_cursor;
        const char* head;
    };
    // An auto label sets one cursor instead of two: link_cursor picks which, and anchor_x 0.5 goes
    // out as 500m.
    const Case cases[] = {
        {"non-monotonic x", {0, 2, 1}, graph::kLabelMean, 1, "setplot Plot1\nsetvec v(out)\n"},
        {"auto on cursor 1", {0, 1}, graph::kLabelAuto, 1, "setplot Plot1\nsetvec v(out)\nsetcursor 1 500m\n"},
        {"auto on cursor 0", {0, 1}, graph::kLabelAuto, 0, "setplot Plot1\nsetvec v(out)\nsetcursor 0 500m\n"},
    };
    for (const Case& c : cases) {
        PlotFixture f;
        CBaseLabel l;
        l.trace = f.add("v(out)", c.xs);
        l.kind = c.kind;
        l.anchor_x = 0.5;
        l.link_cursor = c.link_cursor;
        const std::string out = l.ExportCommonScript({false, "x", 0, false, false});
        EXPECT_EQ(out.substr(0, out.find("setlabeltype")), c.head) << c.what;
    }
}

TEST(GraphLabelScript, CreationCommandByKind)
{
    PlotFixture f;
    CGraphTrace* t = f.add("v(a)", {0, 1});
    CGraphTrace* other = f.add("v(b)", {0, 1});
    struct Case {
        int kind;
        bool rich;
        CGraphTrace* second;
        const char* command;
    };
    // A different second trace turns cursordx into cursordx2 with its vector's name, but in plain
    // text alone; a second trace that is null or the label's own keeps the short form. Auto is a
    // command in plain text and a quoted text in the rich form, and kind 35099 falls back to the
    // quoted text too.
    const Case cases[] = {
        {graph::kLabelMean, false, nullptr, "makelabel mean"},
        {graph::kLabelMax, true, nullptr, "makelabel max"},
        {graph::kLabelMin, false, nullptr, "makelabel min"},
        {graph::kLabelPeakToPeak, false, nullptr, "makelabel pk_pk"},
        {graph::kLabelRms, false, nullptr, "makelabel rms"},
        {graph::kLabelStdDev, false, nullptr, "makelabel stddev"},
        {graph::kLabelCursor0, false, nullptr, "makelabel cursor0"},
        {graph::kLabelCursor1, false, nullptr, "makelabel cursor1"},
        {graph::kLabelCursorDx, false, t, "makelabel cursordx"},
        {graph::kLabelCursorDx, false, other, "makelabel cursordx2 v(b)"},
        {graph::kLabelCursorDx, false, nullptr, "makelabel cursordx"},
        {graph::kLabelCursorDx, true, other, "makelabel cursordx"},
        {graph::kLabelCursorDy, false, other, "makelabel cursordy2 v(b)"},
        {graph::kLabelCursorDy, true, other, "makelabel cursordy"},
        {graph::kLabelComment, false, nullptr, "makelabel comment \"a b\""},
        {graph::kLabelComment, true, nullptr, "makelabel comment \"a b\""},
        {graph::kLabelAuto, false, nullptr, "makelabel auto 1"},
        {graph::kLabelAuto, true, nullptr, "makelabel \"a b\""},
        {35099, false, nullptr, "makelabel \"a b\""},
    };
    for (const Case& c : cases) {
        CBaseLabel l;
        l.trace = t;
        l.second_trace = c.second;
        l.kind = c.kind;
        const std::string out = l.ExportCommonScript({c.rich, "a b", 0, false, false});
        // The lines before it vary with the kind, so the makelabel command is cut out from its own
        // start to its line end.
        const std::size_t start = out.find("makelabel");
        ASSERT_NE(start, std::string::npos);
        EXPECT_EQ(out.substr(start, out.find('\n', start) - start), c.command) << c.kind << " rich " << c.rich;
    }
}

} // namespace
