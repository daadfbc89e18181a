/*
 * Builds measurement labels on small in-memory plots and compares the drawing calls, rectangles,
 * archive bytes, script lines and images they produce with exact expectations. The drawing figures
 * rest on one pixel scale, where the point x = 5 of a y = x trace lies at (100, 100), and on label
 * boxes placed by hand. A plot and its document are tied together first, traces are added next,
 * and labels holding raw trace pointers come last. Drawing has side effects that other calls
 * depend on: it fills the hit rectangle used for grabbing an anchor, and it rewrites the text of a
 * linked label.
 */
#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/graph_smith.h"
#include "viewer/graph/rich_text.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"
#include "viewer/graph/tests/label_fixtures.h"

#include "platform/device_context.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

using graph::CDiffLabel;
using graph::CGraphPlot;
using graph::CGraphTrace;
using graph::CPointLabel;
using graph::CRichDiffLabel;
using graph::CRichPointLabel;
using graph_test::Bytes;
using graph_test::LabelDocument;
using B = graph_test::ArchiveBytes;

namespace {

// A plot whose data rectangle is {20, 20, 180, 180}; traces over x 0 .. 10
// with limits 0 .. 10 on both axes, so that a value v lands on pixel
// 20 + 16 v across and 180 - 16 v down.
struct PlotWorld {
    // Declared before plot so that it is built first and destroyed last, because plot keeps a
    // pointer to it. The two hold each other's addresses, so a world has to stay where it was
    // constructed.
    LabelDocument doc;
    CGraphPlot plot;
    PlotWorld()
    {
        plot.Rename("Plot1");
        plot.SetDocument(&doc);
        // left and bottom name the lower left corner. Pixel rows grow downwards, so the top edge
        // is 180 - 160 = 20, and limits of 0 .. 10 over 160 pixels give the 16 pixels a unit.
        plot.left = 20;
        plot.bottom = 180;
        plot.width = 160;
        plot.height = 160;
        doc.master = &plot;
    }
    // Samples sit at x = 0, 1, 2 and so on, one for each y, so eleven values are needed to reach
    // the right edge at x = 10. The returned pointer is for use while the plot lives; nothing here
    // deletes it.
    CGraphTrace* add(const std::string& name, std::vector<double> ys)
    {
        graph::ImportedPlot data;
        std::vector<double> xs;
        // The x values are counted off ys, so this loop has to come before ys is moved into its
        // column.
        for (std::size_t i = 0; i < ys.size(); ++i)
            xs.push_back(static_cast<double>(i));
        data.columns = {graph_test::column("time", std::move(xs)), graph_test::column(name, std::move(ys))};
        auto* t = new CGraphTrace(data, static_cast<int>(plot.Traces().size()) + 1);
        plot.ShareTraceVectors(t);
        plot.AppendTrace(t);
        // Limits are set by hand so that the scale does not depend on the data: a trace that
        // climbs to 20 still has 16 pixels a unit.
        t->SetLimits(0, 0, 10);
        t->SetLimits(1, 0, 10);
        graph::TraceStyle style = t->Style();
        style.width = 1; // the circle's unit f is 3 pixels
        t->SetStyle(style);
        return t;
    }
    // y = x over 0 .. 10.
    CGraphTrace* ramp(const std::string& name = "v(out)") { return add(name, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); }
};

// A box whose attach point is (40, 100).
template <class Label>
void place_box(Label& label)
{
    // The origin is the lower left corner: the box covers x 30 to 50 and y 90 to 110, and the
    // attach point is its centre.
    label.box_origin = {30, 110};
    label.box_size = {20, 20};
}

// ---------------------------------------------------------------------------
// Construction

TEST(MeasureLabelKinds, ConstructorsSetAnchorStyleAndFixedFlagFromTheKind)
{
    // One row holds a kind and what the four constructors make of it. Plain and rich point labels
    // need a column each because they part at kLabelAuto, arrow against none; the two difference
    // classes agree throughout and share one.
    struct Case {
        int kind;
        int point_style;
        bool point_fixed;
        int rich_point_style;
        int diff_style;
    };
    // Kinds that measure a distance leave a point label unmarked and give a difference label its
    // dimension: horizontal for dx, vertical for dy and peak to peak. The bare number in the last
    // row shows the fallback, which is no mark and a fixed anchor.
    const Case cases[] = {
        {graph::kLabelMean, graph::kAnchorArrow, true, graph::kAnchorArrow, graph::kAnchorNone},
        {graph::kLabelMin, graph::kAnchorArrow, true, graph::kAnchorArrow, graph::kAnchorNone},
        {graph::kLabelPeakToPeak, graph::kAnchorNone, true, graph::kAnchorNone, graph::kAnchorVerticalDimension},
        {graph::kLabelRms, graph::kAnchorCircle, false, graph::kAnchorCircle, graph::kAnchorNone},
        {graph::kLabelStdDev, graph::kAnchorCircle, false, graph::kAnchorCircle, graph::kAnchorNone},
        {graph::kLabelCursor1, graph::kAnchorArrow, true, graph::kAnchorArrow, graph::kAnchorNone},
        {graph::kLabelCursorDx, graph::kAnchorNone, true, graph::kAnchorNone, graph::kAnchorHorizontalDimension},
        {graph::kLabelCursorDy, graph::kAnchorNone, true, graph::kAnchorNone, graph::kAnchorVerticalDimension},
        {graph::kLabelComment, graph::kAnchorCircle, false, graph::kAnchorCircle, graph::kAnchorNone},
        {graph::kLabelAuto, graph::kAnchorArrow, true, graph::kAnchorNone, graph::kAnchorNone},
        {35050, graph::kAnchorNone, true, graph::kAnchorNone, graph::kAnchorNone},
    };
    const platform::LogFont font = graph::BuiltinLabelFont();
    for (const Case& c : cases) {
        // There is no document and no trace, so the constructors have to settle the style from the
        // kind without following either pointer.
        CPointLabel p(nullptr, 0, 0, "t", font, nullptr, 1, c.kind, 0, 1);
        CRichPointLabel rp(nullptr, 0, 0, 10, 10, "", nullptr, 1, c.kind, 0, 1);
        CDiffLabel d(nullptr, 0, 0, "t", font, nullptr, 1, nullptr, 2, c.kind, 0, 1);
        CRichDiffLabel rd(nullptr, 0, 0, 10, 10, "", nullptr, 1, nullptr, 2, c.kind, 0, 1);
        EXPECT_EQ(p.anchor_style, c.point_style) << c.kind;
        EXPECT_EQ(p.anchor_fixed, c.point_fixed) << c.kind;
        EXPECT_EQ(rp.anchor_style, c.rich_point_style) << c.kind;
        EXPECT_EQ(d.anchor_style, c.diff_style) << c.kind;
        EXPECT_EQ(rd.anchor_style, c.diff_style) << c.kind;
        // A difference label is fixed whatever its kind, even for kLabelRms or kLabelComment,
        // where a point label is loose.
        EXPECT_TRUE(d.anchor_fixed && rd.anchor_fixed) << c.kind;
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(d.second_anchor_x, 2);
    }
}

// ---------------------------------------------------------------------------
// Stored forms: the text part's fields after the common part

void text_part(B& b)
{
    // The calls follow the stored order, so a field added to or moved in the text part has to
    // change here as well. After the text, the second number is the justification and the fifth
    // the font size mode that the archive test reads back.
    b.text("mean = 5V").i32(0).i32(graph::kJustifyCenter).i32(0).i32(0x000000FF).i32(graph::kFontFixed);
    // A font record laid out like the Win32 LOGFONT: five 32-bit numbers from height to weight,
    // eight one-byte settings, then the face name. A negative height asks for a character height,
    // here 12, instead of a cell height.
    b.i32(-12).i32(0).i32(0).i32(0).i32(400).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    std::string face = "Arial";
    // The name field has a fixed width, so the 5 letters of Arial are followed by 27 zero bytes;
    // without them the record would end early.
    face.resize(32, '\0');
    b.raw(face);
}

// The rich form keeps its markup and then the width and height that come back as text_size {90,
// 24}. It has none of the plain form's justification and font fields.
void rich_part(B& b)
{
    b.text("{\\rtf1 m\\par}").i32(90).i32(24);
}

// kind, style and fixed go into the common part that the classes share; rich chooses which tail
// follows it.
struct StoredCase {
    const char* class_name;
    int kind, style;
    bool fixed, rich;
};

// The class name leads, then the common part, then the tail. A reader needs the name first to know
// which object to create and which tail to expect.
Bytes measure_label_bytes(const StoredCase& c)
{
    B b;
    b.new_class(c.class_name);
    graph_test::base_label_bytes(b, c.kind, c.style, c.fixed);
    if (c.rich)
        rich_part(b);
    else
        text_part(b);
    return b.b;
}

// One row for each concrete class, so that both tails occur with a point and with a difference
// label. Style and fixed flag are those the constructors choose for these kinds.
const StoredCase kStored[] = {
    {"CPointLabel", graph::kLabelMean, graph::kAnchorArrow, true, false},
    {"CRichPointLabel", graph::kLabelComment, graph::kAnchorCircle, false, true},
    {"CDiffLabel", graph::kLabelCursorDx, graph::kAnchorHorizontalDimension, true, false},
    {"CRichDiffLabel", graph::kLabelPeakToPeak, graph::kAnchorVerticalDimension, true, true},
};

// The input is built by hand instead of by storing a label, so a mistake made alike in reading and
// writing cannot cancel out. Storing the loaded label again must then give back the input byte for
// byte.
TEST(MeasureLabelArchive, EachClassReadsItsFieldsAndWritesTheSameBytes)
{
    for (const StoredCase& c : kStored) {
        graph_test::LabelArchiveWorld w;
        const Bytes bytes = measure_label_bytes(c);
        std::unique_ptr<graph::CBaseLabel> label = w.load<graph::CBaseLabel>(bytes);
        // A fatal check, because the lines below dereference the label.
        ASSERT_TRUE(label) << c.class_name;
        EXPECT_EQ(label->runtimeClass().name(), c.class_name);
        EXPECT_EQ(label->kind, c.kind) << c.class_name;
        EXPECT_EQ(label->anchor_style, c.style) << c.class_name;
        EXPECT_EQ(label->anchor_fixed, c.fixed) << c.class_name;
        EXPECT_EQ(label->GetTrace(), &w.a) << c.class_name;
        // The second trace and position belong to the common part, so point labels carry them
        // through the archive too, although they mark a single point.
        EXPECT_EQ(label->GetSecondTrace(), &w.b) << c.class_name;
        EXPECT_EQ(label->second_anchor_x, 2.5) << c.class_name;
        if (c.rich) {
            auto* rich = dynamic_cast<graph::CRichTextLabel*>(label.get());
            ASSERT_TRUE(rich) << c.class_name;
            EXPECT_EQ(rich->text_size, (platform::Size32{90, 24}));
        } else {
            auto* text = dynamic_cast<graph::CTextLabel*>(label.get());
            ASSERT_TRUE(text) << c.class_name;
            EXPECT_EQ(*text->GetText(), "mean = 5V");
            EXPECT_EQ(text->GetFontSizeMode(), graph::kFontFixed);
        }
        EXPECT_EQ(w.store(*label), bytes) << c.class_name;
    }
}

TEST(MeasureLabelArchive, EveryTruncationAndCorruptionLoadsOrFailsAsArchiveError)
{
    for (const StoredCase& c : kStored) {
        // Failures are reported from inside the shared helper, so the trace adds the class name
        // that would otherwise be missing from the message.
        SCOPED_TRACE(c.class_name);
        graph_test::LabelArchiveWorld w;
        w.expect_sound_loads<graph::CBaseLabel>(measure_label_bytes(c));
    }
}

// ---------------------------------------------------------------------------
// Point anchors (recording context: border width w = 1, f = 3)

TEST(PointAnchorDraw, MarksOfEachStyle)
{
    // figures lists the drawing calls in the order they are made. hit is the area where the mark
    // can be grabbed, which stays empty for the bare line and the arrow.
    struct Case {
        int style;
        std::vector<std::string> figures;
        platform::Rect32 hit;
    };
    // With the trace point at (100, 100) and f = 3, the circle's radius is 3 f = 9, hence 91 to
    // 109, and the dot's is 2 f = 6, hence 94 to 106. The arrow has its tip on the point, is 16
    // pixels long and reaches 4 to either side.
    const Case cases[] = {
        {graph::kAnchorNone, {"MoveTo 40 100", "LineTo 100 100"}, {}},
        {graph::kAnchorArrow, {"Polygon 100 100 84 96 84 100 84 104", "MoveTo 40 100", "LineTo 100 100"}, {}},
        // The line stops at the circle's edge.
        {graph::kAnchorCircle, {"Ellipse 91 91 109 109", "MoveTo 40 100", "LineTo 91 100"}, {91, 91, 109, 109}},
        {graph::kAnchorDot, {"Ellipse 94 94 106 106", "MoveTo 40 100", "LineTo 100 100"}, {94, 94, 106, 106}},
    };
    for (const Case& c : cases) {
        PlotWorld world;
        CPointLabel label(&world.doc, 0, 0, "m", graph::BuiltinLabelFont(), world.ramp(), 5, 0, 0, 10);
        // Replaces the style the constructor chose, before anything is drawn, so one kind serves
        // for the four styles.
        label.anchor_style = c.style;
        place_box(label);
        platform::RecordingDC dc;
        label.DrawAnchor(dc, {0, 0, 200, 200});
        std::vector<std::string> figures;
        // Keeps the geometry in its order and drops the other calls. rfind from position 0 tests
        // for a prefix, and the added space keeps longer call names with the same beginning from
        // matching.
        for (const std::string& line : dc.log())
            for (const char* name : {"Polygon", "Ellipse", "MoveTo", "LineTo"})
                if (line.rfind(std::string(name) + " ", 0) == 0)
                    figures.push_back(line);
        EXPECT_EQ(figures, c.figures) << c.style;
        EXPECT_EQ(label.anchor_hit_rect, c.hit) << c.style;
        // The line starts at the box's centre, so the box is cut out of the clip region to keep
        // the line from running through the text.
        EXPECT_EQ(dc.lines("ExcludeClipRect"), (std::vector<std::string>{"ExcludeClipRect 30 90 50 110"}));
    }
}

TEST(PointAnchorDraw, OnlyAPointOutsideThePlotClipsToIt)
{
    struct Case {
        double y_top;
        std::size_t clips;
    };
    // With y limits 0 .. 4 the point y = 5 lies above the plot.
    for (const Case& c : {Case{10, 0}, Case{4, 1}}) {
        // With limits 0 .. 4 a unit takes 40 pixels, so y = 5 falls on row 180 - 200 = -20, above
        // the plot's top at 20. With 0 .. 10 it falls on row 100 and no clip is set.
        PlotWorld world;
        CGraphTrace* t = world.ramp();
        t->SetLimits(1, 0, c.y_top);
        CPointLabel label(&world.doc, 0, 0, "m", graph::BuiltinLabelFont(), t, 5, graph::kLabelMean, 0, 10);
        place_box(label);
        platform::RecordingDC dc;
        label.DrawAnchor(dc, {0, 0, 200, 200});
        EXPECT_EQ(dc.count("IntersectClipRect"), c.clips) << c.y_top;
    }
}

TEST(PointAnchorHit, OnlyADrawnLooseAnchorCanBeGrabbed)
{
    PlotWorld world;
    CGraphTrace* t = world.ramp();
    CPointLabel fixed(&world.doc, 0, 0, "m", graph::BuiltinLabelFont(), t, 5, graph::kLabelMean, 0, 10);
    CPointLabel loose(&world.doc, 0, 0, "c", graph::BuiltinLabelFont(), t, 5, graph::kLabelComment, 0, 10);
    place_box(fixed);
    place_box(loose);
    // The hit rectangle is filled by drawing, so before the first Draw even the exact anchor point
    // misses.
    EXPECT_FALSE(loose.HitTestAnchor({100, 100}));
    platform::RecordingDC dc;
    fixed.Draw(dc, {0, 0, 200, 200});
    loose.Draw(dc, {0, 0, 200, 200});
    // Drawn as well, but an arrow leaves no hit rectangle and a mean label is fixed.
    EXPECT_FALSE(fixed.HitTestAnchor({100, 100}));
    EXPECT_TRUE(loose.HitTestAnchor({100, 100}));
    EXPECT_FALSE(loose.HitTestAnchor({120, 100}));
}

TEST(PointAnchorDrag, CircleFollowsTheTraceWithinTheRangeAndTheData)
{
    struct Case {
        const char* what;
        double x_top;
        double range_end;
        int offset_x;
        double anchor;
    };
    // x = 5 is pixel 100, so an offset of 32 leads to pixel 132 and (132 - 20) / 16 = 7. An offset
    // of 200 would lead to 17.5 and is held at the range end 6. In the last row neither axis nor
    // range stops the drag before the data do.
    const Case cases[] = {
        {"inside", 10, DBL_MAX, 32, 7},
        {"beyond cursor 1", 10, 6, 200, 6},
        // The axis runs on to 12, the data end at 10.
        {"beyond the data", 12, DBL_MAX, 300, 10},
    };
    for (const Case& c : cases) {
        PlotWorld world;
        CGraphTrace* t = world.add("v(out)", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        t->SetLimits(0, 0, c.x_top);
        CPointLabel label(&world.doc, 0, 0, "c", graph::BuiltinLabelFont(), t, 5, graph::kLabelComment, 0, c.range_end);
        place_box(label);
        platform::RecordingDC dc;
        label.Draw(dc, {0, 0, 200, 200});
        // While the last argument is false the drag is under way: the call returns false and
        // leaves anchor_x alone. With true it ends, the new position is stored and drag_rect is
        // emptied, so no ghost remains to be erased.
        EXPECT_FALSE(label.DragAnchor(dc, 0, {c.offset_x, 50}, false)) << c.what;
        EXPECT_EQ(label.anchor_x, 5) << c.what;
        EXPECT_TRUE(label.DragAnchor(dc, 0, {c.offset_x, 50}, true)) << c.what;
        EXPECT_DOUBLE_EQ(label.anchor_x, c.anchor) << c.what;
        EXPECT_EQ(label.drag_rect, platform::Rect32{}) << c.what;
    }
}

TEST(PointAnchorDrag, GhostMovesAlongTheTraceAndIsErasedByRedrawing)
{
    PlotWorld world;
    CPointLabel label(&world.doc, 0, 0, "c", graph::BuiltinLabelFont(), world.ramp(), 5, graph::kLabelComment, 0,
                      DBL_MAX);
    place_box(label);
    platform::RecordingDC dc;
    label.Draw(dc, {0, 0, 200, 200});
    // Drops the circle of the ordinary drawing, so that the log holds the ghost's ellipses alone.
    dc.clear();
    // Offsets count from where the drag began, not from the call before: 16 and then 32 end at x =
    // 7, pixel 132, and not at x = 8.
    label.DragAnchor(dc, 0, {16, 40}, false);
    label.DragAnchor(dc, 0, {32, 0}, false);
    // The mouse's y does not matter: the ghost sits on the trace.
    EXPECT_EQ(dc.lines("Ellipse"),
              (std::vector<std::string>{"Ellipse 107 75 125 93", "Ellipse 107 75 125 93", "Ellipse 123 59 141 77"}));
}

TEST(PointAnchorDrag, FixedOrTracelessLabelsDoNotDrag)
{
    // A comment label is loose, yet without a trace it has nothing to follow, so even a finishing
    // call is refused. The difference label below has no trace either and is fixed besides.
    CPointLabel label(nullptr, 0, 0, "c", graph::BuiltinLabelFont(), nullptr, 5, graph::kLabelComment, 0, 1);
    platform::RecordingDC dc;
    EXPECT_FALSE(label.DragAnchor(dc, 0, {10, 0}, true));
    CDiffLabel diff(nullptr, 0, 0, "d", graph::BuiltinLabelFont(), nullptr, 1, nullptr, 2, graph::kLabelCursorDx, 0, 1);
    EXPECT_FALSE(diff.DragAnchor(dc, 0, {10, 0}, true));
    EXPECT_FALSE(diff.HitTestAnchor({0, 0}));
}

// Takes the window's place and records what it is asked to repaint. rects and erases grow
// together, so the same index in both describes one call.
class RecordingView : public graph::LabelView {
public:
    platform::Rect32 ClientRect() const override { return {0, 0, 200, 200}; }
    void InvalidateRect(const platform::Rect32& rect, bool erase) override
    {
        rects.push_back(rect);
        erases.push_back(erase);
    }
    std::vector<platform::Rect32> rects;
    std::vector<bool> erases;
};

TEST(PointAnchorInvalidate, BoxThenTheSpanWidenedByTheMark)
{
    struct Case {
        int style;
        platform::Rect32 anchor;
    };
    // The span runs from the attach point (40, 100) to the trace point (100, 100). It is widened
    // by 4 for the arrow, by 6 for the dot and by 18, twice the radius, for the circle; the bare
    // line gains one pixel to the right and below.
    const Case cases[] = {
        {graph::kAnchorNone, {40, 100, 101, 101}},
        {graph::kAnchorArrow, {36, 96, 104, 104}},
        {graph::kAnchorCircle, {22, 82, 118, 118}},
        {graph::kAnchorDot, {34, 94, 106, 106}},
    };
    for (const Case& c : cases) {
        PlotWorld world;
        CPointLabel label(&world.doc, 0, 0, "m", graph::BuiltinLabelFont(), world.ramp(), 5, 0, 0, 10);
        label.anchor_style = c.style;
        place_box(label);
        RecordingView view;
        label.Invalidate(&view);
        ASSERT_EQ(view.rects.size(), 2u);
        // The box of 30 to 50 by 90 to 110, widened by 20 at the left and right and by 1 above and
        // below.
        EXPECT_EQ(view.rects[0], (platform::Rect32{10, 89, 70, 111}));
        EXPECT_EQ(view.rects[1], c.anchor) << c.style;
        EXPECT_EQ(view.erases, (std::vector<bool>{true, false}));
    }
}

TEST(PointAnchorInvalidate, LinkedLabelFollowsTheMasterCursor)
{
    PlotWorld world;
    CGraphTrace* t = world.ramp();
    world.plot.Cursors()[1].x = 3;
    CPointLabel label(&world.doc, 0, 0, "m", graph::BuiltinLabelFont(), t, 5, graph::kLabelAuto, 0, 10);
    label.link_on = true;
    place_box(label);
    RecordingView view;
    // Invalidate changes the label as well: with link_on set it takes over the position of cursor
    // 1, so the anchor goes from 5 to 3 without being drawn.
    label.Invalidate(&view);
    EXPECT_EQ(label.anchor_x, 3);
}

// ---------------------------------------------------------------------------
// Difference anchors: attach point (100, 30)

struct DiffCase {
    // x1 and x2 may come in either order; the narrow case passes the larger one first.
    const char* what;
    int kind;
    double x1, x2;
    std::vector<std::string> figures;
};

std::vector<std::string> dimension_figures(const DiffCase& c)
{
    PlotWorld world;
    CGraphTrace* t = world.ramp();
    CDiffLabel label(&world.doc, 0, 0, "d", graph::BuiltinLabelFont(), t, c.x1, t, c.x2, c.kind, 0, 10);
    // The origin is the lower left corner, so the box covers rows 20 to 40 and its centre (100,
    // 30) is the attach point.
    label.box_origin = {80, 40};
    label.box_size = {40, 20};
    platform::RecordingDC dc;
    label.DrawAnchor(dc, {0, 0, 200, 200});
    std::vector<std::string> figures;
    for (const std::string& line : dc.log())
        for (const char* name : {"Polygon", "MoveTo", "LineTo"})
            if (line.rfind(std::string(name) + " ", 0) == 0)
                figures.push_back(line);
    return figures;
}

TEST(DiffAnchorDraw, DimensionLinesAndArrowDirections)
{
    // x = 2 and x = 8 lie at (52, 148) and (148, 52). For delta x the dimension line runs at the
    // box's height, row 30, and an extension line climbs to it from each point. Arrowheads are 16
    // long: they fit between ends 96 pixels apart, but not between 92 and 100, so there they stand
    // outside. For delta y the line begins at row 30, above the span of 52 to 148, to reach the
    // box.
    const DiffCase cases[] = {
        {"wide delta x: arrows inside pointing out",
         graph::kLabelCursorDx,
         2,
         8,
         {"MoveTo 52 30", "LineTo 148 30", "MoveTo 52 148", "LineTo 52 30", "MoveTo 148 52", "LineTo 148 30",
          "Polygon 52 30 68 34 68 30 68 26", "Polygon 148 30 132 26 132 30 132 34"}},
        {"narrow delta x: arrows outside pointing in",
         graph::kLabelCursorDx,
         5,
         4.5,
         {"MoveTo 92 30", "LineTo 100 30", "MoveTo 92 108", "LineTo 92 30", "MoveTo 100 100", "LineTo 100 30",
          "Polygon 92 30 76 26 76 30 76 34", "Polygon 100 30 116 34 116 30 116 26"}},
        {"delta y: extension lines to the box's x",
         graph::kLabelCursorDy,
         2,
         8,
         {"MoveTo 100 30", "LineTo 100 148", "MoveTo 148 52", "LineTo 100 52", "MoveTo 52 148", "LineTo 100 148",
          "Polygon 100 52 96 68 100 68 104 68", "Polygon 100 148 104 132 100 132 96 132"}},
    };
    for (const DiffCase& c : cases)
        EXPECT_EQ(dimension_figures(c), c.figures) << c.what;
}

// ---------------------------------------------------------------------------
// Link text

TEST(LinkText, LinesOfMasterAndTraceAtTheLinkCursor)
{
    PlotWorld world;
    CGraphTrace* master = world.ramp("v(in)");
    CGraphTrace* t = world.add("v(out)", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20});
    // The four flags switch on, in order, the master's x and y lines and the trace's x and y
    // lines; the last argument is the number of significant digits. If either trace is missing, a
    // fixed notice comes back instead, without a closing line break.
    EXPECT_EQ(graph::BuildLinkText(nullptr, master, 1, true, true, true, true, 3),
              "Trace is not linked\r\nto a master trace.");
    EXPECT_EQ(graph::BuildLinkText(t, nullptr, 1, true, true, true, true, 3),
              "Trace is not linked\r\nto a master trace.");
    // Cursor 1 not set: the y lines are undefined.
    EXPECT_EQ(graph::BuildLinkText(t, master, 1, false, true, false, true, 3),
              "v(in) = undefined\r\nv(out) = undefined\r\n");
    // v(out) is 4 at x = 2 and 6 at x = 3, so between the samples it reads 5.00 by linear
    // interpolation.
    world.plot.Cursors()[1].x = 2.5;
    EXPECT_EQ(graph::BuildLinkText(t, master, 1, true, true, true, true, 3),
              "time = 2.50 volts\r\nv(in) = 2.50 volts\r\ntime = 2.50 volts\r\nv(out) = 5.00 volts\r\n");
}

TEST(LinkText, TraceOfAnotherPlotIsUndefinedOutsideTheMasterData)
{
    PlotWorld world, other;
    CGraphTrace* master = world.ramp("v(in)");
    CGraphTrace* t = other.ramp("v(x)");
    // Cursor 1 of the master's plot is unset. The requested lines are still written, and the x
    // line reads undefined just as the y line does.
    EXPECT_EQ(graph::BuildLinkText(t, master, 1, false, false, true, true, 3),
              "time = undefined\r\nv(x) = undefined\r\n");
}

TEST(LinkText, LinkedLabelWritesItsOwnTextWhenDrawn)
{
    PlotWorld world;
    CGraphTrace* master = world.ramp("v(in)");
    // A linked label finds its master through the document, so setting the link flags alone would
    // not be enough.
    world.doc.master_trace_ = master;
    world.plot.Cursors()[1].x = 4;
    CPointLabel label(&world.doc, 1000, 5000, "old", graph::BuiltinLabelFont(), master, 4, graph::kLabelAuto, 0, 10);
    label.link_on = label.link_master_y = true;
    platform::RecordingDC dc;
    // Drawing rebuilds the text: "old" gives way to the one line that is switched on, the master's
    // y at cursor 1.
    label.Draw(dc, {0, 0, 200, 200});
    EXPECT_EQ(*label.GetText(), "v(in) = 4.00 volts\r\n");
}

// A Smith chart beside the master's plot whose trace s11 holds re = i and
// im = 2 i - 4 at sample i, so that at x = 2.5 it reads 2.5 + j 1.
struct SmithWorld : PlotWorld {
    graph::CSmithPlot chart;
    graph::CSmithTrace* s11 = nullptr;
    SmithWorld()
    {
        graph::ImportedColumn c;
        c.name = "s11";
        c.complex = true;
        // Sample i of s11 belongs to sample i of the master, so x = 2.5 falls halfway between
        // samples 2 and 3: re between 2 and 3, im between 0 and 2.
        for (int i = 0; i <= 10; ++i)
            c.complex_values.emplace_back(i, 2.0 * i - 4);
        auto* v = new graph::CGraphVector(c, 0);
        v->ComputeLimits();
        s11 = new graph::CSmithTrace(v, 1);
        chart.AppendTrace(s11);
    }
};

TEST(LinkText, SmithChartTraceReadsAsOneComplexValue)
{
    struct Case {
        const char* what;
        bool cursor_set, trace_x, trace_y;
        const char* text;
    };
    // The x flag stands for the name and real part, the y flag for the imaginary part, so y alone
    // gives a line without a name. An undefined value is reported through the x flag, which is why
    // y alone then writes nothing.
    const Case cases[] = {
        {"both lines: name = re + j im", true, true, true, "v(in) = 2.50 volts\r\ns11 = 2.50 + j 1.00\r\n"},
        {"real part alone still ends its line", true, true, false, "v(in) = 2.50 volts\r\ns11 = 2.50\r\n"},
        {"imaginary part alone", true, false, true, "v(in) = 2.50 volts\r\n + j 1.00\r\n"},
        {"cursor unset: the value is undefined", false, true, true, "v(in) = undefined\r\ns11 = undefined\r\n"},
        {"cursor unset, imaginary part alone: nothing", false, false, true, "v(in) = undefined\r\n"},
    };
    for (const Case& c : cases) {
        SmithWorld world;
        CGraphTrace* master = world.ramp("v(in)");
        if (c.cursor_set)
            world.plot.Cursors()[1].x = 2.5;
        EXPECT_EQ(graph::BuildLinkText(world.s11, master, 1, false, true, c.trace_x, c.trace_y, 3), c.text) << c.what;
    }
}

TEST(LinkText, SmithChartValueAtTheEndsOfTheMasterData)
{
    SmithWorld world;
    CGraphTrace* master = world.ramp("v(in)");
    world.plot.Cursors()[1].x = 10;
    // The last sample is 10 + j 16 and the first 0 - j 4. The minus sign stays with the number
    // behind j, and zero is written without decimals.
    EXPECT_EQ(graph::BuildLinkText(world.s11, master, 1, false, false, true, true, 3), "s11 = 10.0 + j 16.0\r\n");
    world.plot.Cursors()[1].x = 0;
    EXPECT_EQ(graph::BuildLinkText(world.s11, master, 1, false, false, true, true, 3), "s11 = 0 + j -4.00\r\n");
}

// ---------------------------------------------------------------------------
// Copies and script text

TEST(MeasureLabelCopy, DuplicateKeepsTheClassAndAnchorsTheCopyToItself)
{
    PlotWorld world;
    CGraphTrace* t = world.ramp();
    CPointLabel label(&world.doc, 0, 0, "c", graph::BuiltinLabelFont(), t, 5, graph::kLabelComment, 0, 10);
    place_box(label);
    // Duplicate returns a plain pointer that the caller has to free.
    std::unique_ptr<graph::CBaseLabel> copy(label.Duplicate());
    auto* point = dynamic_cast<CPointLabel*>(copy.get());
    ASSERT_TRUE(point);
    // A label refers to itself through owner, so a copy made field by field would still point at
    // the original and has to be turned round to itself.
    EXPECT_EQ(point->owner, point);
    platform::RecordingDC dc;
    point->DrawAnchor(dc, {0, 0, 200, 200});
    // Drawing the copy fills its own hit rectangle; the original, which was not drawn, must stay
    // untouched.
    EXPECT_NE(point->anchor_hit_rect, platform::Rect32{});
    EXPECT_EQ(label.anchor_hit_rect, platform::Rect32{});

    CRichDiffLabel rich(&world.doc, 0, 0, 10, 10, "", t, 1, t, 2, graph::kLabelCursorDy, 0, 10);
    std::unique_ptr<graph::CBaseLabel> rich_copy(rich.Duplicate());
    auto* rd = dynamic_cast<CRichDiffLabel*>(rich_copy.get());
    ASSERT_TRUE(rd);
    EXPECT_EQ(rd->owner, rd);
    // A difference label has two ends, and both owners have to move over to the copy.
    EXPECT_EQ(rd->owner2, rd);
    EXPECT_EQ(rd->second_anchor_x, 2);
}

TEST(MeasureLabelScript, EachClassExportsItsCreationCommand)
{
    PlotWorld world;
    CGraphTrace* a = world.ramp("v(a)");
    CGraphTrace* b = world.ramp("v(b)");
    const platform::LogFont font = graph::BuiltinLabelFont();
    // The labels below have no document, so the plot's name is reached through the trace. Their
    // range 1 .. 9 becomes the positions of cursors 0 and 1.
    const std::string head_a = "setplot Plot1\nsetvec v(a)\nsetcursor 0 1.00\nsetcursor 1 9.00\n";
    // The position 1000, 2000 is written divided by ten. Justification, rotation and transparency
    // are exported for plain labels but are absent from the rich ones.
    const std::string plain_tail = "\nsetlabel border true\nsetlabel justify left\nsetlabel rotated false\n"
                                   "setlabel transparent false\nmovelabel 100 200";
    CPointLabel mean(nullptr, 1000, 2000, "x", font, a, 5, graph::kLabelMean, 1, 9);
    EXPECT_EQ(mean.ExportScript(), head_a + "setlabeltype plaintext\nmakelabel mean" + plain_tail);
    CDiffLabel dx(nullptr, 1000, 2000, "x", font, a, 2, b, 8, graph::kLabelCursorDx, 1, 9);
    EXPECT_EQ(dx.ExportScript(), head_a + "setlabeltype plaintext\nmakelabel cursordx2 v(b)" + plain_tail);
    // Same traces as the plain label above, but the rich form writes cursordx without naming the
    // second trace.
    CRichDiffLabel rdx(nullptr, 1000, 2000, 10, 10, "", a, 2, b, 8, graph::kLabelCursorDx, 1, 9);
    EXPECT_EQ(rdx.ExportScript(),
              head_a + "setlabeltype richtext\nmakelabel cursordx\nsetlabel border true\nmovelabel 100 200");
    // The text is held as rich markup, yet the command carries the plain words in quotes.
    CRichPointLabel comment(nullptr, 1000, 2000, 10, 10, graph::PlainToRichText("see here"), a, 5, graph::kLabelComment,
                            1, 9);
    EXPECT_EQ(comment.ExportScript(), head_a + "setlabeltype richtext\nmakelabel comment \"see here\"\n"
                                               "setlabel border true\nmovelabel 100 200");
}

// ---------------------------------------------------------------------------
// Offscreen images

QImage render_measure(graph::CBaseLabel& label, CGraphTrace& trace)
{
    QImage image(200, 200, QImage::Format_RGB32);
    // A new QImage starts with undefined pixels, so without the fill the comparison would vary
    // from run to run.
    image.fill(Qt::white);
    platform::PainterDC dc(image);
    // The trace goes first so that the label lies on top. The numbers repeat the plot's frame,
    // which makes the marks meet the curve.
    trace.Draw(dc, graph::TraceDrawContext{}, 20, 180, 160, 160);
    label.Draw(dc, {0, 0, 200, 200});
    return image;
}

TEST(MeasureLabelGolden, ImagesMatchTheStoredOnes)
{
    struct Case {
        const char* name;
        int kind;
        int style;
    };
    const Case cases[] = {
        {"label_point_arrow", graph::kLabelMean, graph::kAnchorArrow},
        {"label_point_circle", graph::kLabelComment, graph::kAnchorCircle},
        {"label_point_dot", graph::kLabelComment, graph::kAnchorDot},
    };
    for (const Case& c : cases) {
        PlotWorld world;
        CGraphTrace* t = world.add("v(out)", {0, 3, 5, 6, 6.5, 7, 7.2, 7.4, 7.5, 7.6, 7.6});
        CPointLabel label(&world.doc, 1500, 2500, "mean = 5.00V", graph::BuiltinLabelFont(), t, 6, c.kind, 0, 10);
        // The circle and dot images share one kind and differ through this line alone.
        label.anchor_style = c.style;
        graph_test::expect_golden(render_measure(label, *t), c.name, 40);
    }
    PlotWorld world;
    CGraphTrace* t = world.add("v(out)", {0, 3, 5, 6, 6.5, 7, 7.2, 7.4, 7.5, 7.6, 7.6});
    // The span from x = 2 to x = 8 matches the 6.00 in the text, which is fixed here and not
    // computed.
    CDiffLabel dx(&world.doc, 3500, 2000, "dx = 6.00s", graph::BuiltinLabelFont(), t, 2, t, 8, graph::kLabelCursorDx, 0,
                  10);
    graph_test::expect_golden(render_measure(dx, *t), "label_diff_dx", 40);
    CDiffLabel dy(&world.doc, 8000, 6000, "dy", graph::BuiltinLabelFont(), t, 1, t, 8, graph::kLabelCursorDy, 0, 10);
    graph_test::expect_golden(render_measure(dy, *t), "label_diff_dy", 40);
}

} // namespace
