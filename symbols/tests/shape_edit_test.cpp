// Editing shapes: drag commits per handle, the Shift (constrained) drags,
// copies, polygon and Bezier building, invalidation and the 7.x records.
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include "shape_test_support.h"

#include <gtest/gtest.h>

using namespace symbols;
using platform::RecordingDC;
using shapetest::Bytes;

namespace {

// Checks what an edit leaves in a shape: which point a drag moves and which it holds still, what a
// copy or swap carries over, and which area is repainted. A test switches Shift or the platform in
// the fixture's settings, which are lent to the drawing contexts the shapes work with. A drag is a
// sequence of calls on one shape, and the fields are compared once the last call has committed it.
class ShapeEditTest : public shapetest::ShapeTest {
protected:
    void shift(bool down)
    {
        settings.shiftKeyDown = [down] { return down; };
    }
    // A whole drag: first call, a move, and the commit.
    void drag(CDravShape& s, int handle, std::int32_t dx, std::int32_t dy)
    {
        RecordingDC dc;
        lend(dc);
        // Offsets count from the start of the drag, not from the previous call. For (30, -40) the
        // three calls carry (15, -20), (30, -40) and (30, -40); a shape that added them up would
        // end 75 to the right.
        s.Drag(dc, 1.0, 0, 0, 0, dx / 2, dy / 2, handle, true, false);
        s.Drag(dc, 1.0, 0, 0, 0, dx, dy, handle, false, false);
        s.Drag(dc, 1.0, 0, 0, 0, dx, dy, handle, false, true);
    }
};

TEST_F(ShapeEditTest, BoxCommitsPerHandle)
{
    struct Case {
        int handle;
        Point32 origin;
        std::int32_t cx, cy;
    };
    // Box (100, 200) + (1000, 500), dragged by (30, -40).
    const Case cases[] = {
        {0, {130, 160}, 1000, 500}, {1, {130, 160}, 970, 540}, {2, {100, 200}, 1030, 460},
        {3, {100, 160}, 1030, 540}, {4, {130, 200}, 970, 460},
    };
    // The point opposite the dragged one stays put. Handle 1 takes the origin to (130, 160) and
    // the size to 970 by 540, so the far corner is still at 1100 and 700. Handles 3 and 4 mix the
    // two: one axis moves the origin, the other the far side.
    for (const Case& c : cases) {
        for (int cls = 0; cls < 3; ++cls) {
            std::unique_ptr<CBoxShape> box;
            if (cls == 0)
                box = std::make_unique<CShapeRect>(Point32{100, 200}, 1000, 500);
            else if (cls == 1)
                box = std::make_unique<CShapeOval>(Point32{100, 200}, 1000, 500);
            else
                box = std::make_unique<CShapeArc>(Point32{100, 200}, 1000, 500);
            drag(*box, c.handle, 30, -40);
            EXPECT_EQ(box->m_origin, c.origin) << c.handle << " " << cls;
            EXPECT_EQ(box->m_cx, c.cx) << c.handle;
            EXPECT_EQ(box->m_cy, c.cy) << c.handle;
            EXPECT_EQ(box->m_dragOffset, (Point32{0, 0}));
        }
    }
    // Dragged past the opposite corner the box keeps negative sizes.
    CShapeRect rect(Point32{0, 0}, 100, 100);
    // The origin goes to (300, 300) while the far corner stays at (100, 100), which gives 100 -
    // 300 = -200. Hit test and bounds have to put the corners in order themselves, with the larger
    // y in top.
    drag(rect, 1, 300, 300);
    EXPECT_EQ(rect.m_cx, -200);
    EXPECT_EQ(rect.m_cy, -200);
    EXPECT_TRUE(rect.HitTest(150, 150, 1.0));
    EXPECT_EQ(rect.GetBoundingRect(), (Rect32{100, 300, 300, 100}));
}

TEST_F(ShapeEditTest, LineAndVertexCommits)
{
    CShapeLine line(Point32{0, 0}, 1000, 0);
    // The end is stored relative to the origin, so moving the start must rewrite it as well:
    // (1000, 0) - (100, 50) leaves (900, -50).
    drag(line, 1, 100, 50);
    EXPECT_EQ(line.m_origin, (Point32{100, 50}));
    EXPECT_EQ(line.End(), (Point32{1000, 0}));
    drag(line, 2, 0, 500);
    EXPECT_EQ(line.End(), (Point32{1000, 500}));
    drag(line, 0, -100, -50);
    EXPECT_EQ(line.m_origin, (Point32{0, 0}));

    CShapePolyLn poly(Point32{0, 0}, Point32{1000, 0});
    poly.AddPoint(1000, 1000);
    drag(poly, 1, 10, 20); // the first vertex moves alone
    EXPECT_EQ(poly.AbsoluteVertices(), (std::vector<Point32>{{10, 20}, {1000, 0}, {1000, 1000}}));
    drag(poly, 3, -500, 0);
    EXPECT_EQ(poly.AbsoluteVertices(), (std::vector<Point32>{{10, 20}, {1000, 0}, {500, 1000}}));

    CShapeBezier bez(Point32{0, 0}, Point32{300, 301});
    // The inner points sit at thirds in integer arithmetic, 301 / 3 giving 100, while the last
    // keeps the exact 301, so rounding does not move the curve's end.
    EXPECT_EQ(bez.m_vertices, (std::vector<Point32>{{0, 0}, {100, 100}, {200, 200}, {300, 301}}));
    drag(bez, 2, 0, 400);
    EXPECT_EQ(bez.m_vertices[1], (Point32{100, 500}));

    platform::LogFont font;
    font.height = -100; // recording metrics: 50 per character
    font.setFace("Arial");
    CShapeText text(0, 0, &font, kJustifyLeft);
    text.UpdateExtent("AAAA BBBB");
    EXPECT_EQ(text.m_lineEnds.size(), 1u);
    // Nine characters at 50 need 450 units, so taking 150 off forces a break at the space. The
    // line ends are offsets into the text; the width settles at five characters, 250, and the
    // height at two lines of 100, negative because text hangs down.
    drag(text, 3, -150, 50); // narrower: the lines are laid out again
    EXPECT_EQ(text.m_origin.y, 50);
    EXPECT_EQ(text.m_lineEnds, (std::vector<std::uint32_t>{4, 9}));
    EXPECT_EQ(text.m_width, 250);
    EXPECT_EQ(text.m_height, -200);
}

TEST_F(ShapeEditTest, ShiftDragsKeepDirectionAndProportions)
{
    shift(true);
    CShapeLine line(Point32{0, 0}, 1000, 0);
    drag(line, 2, 500, 300); // only the length follows the pointer
    EXPECT_EQ(line.m_dx, 1500);
    EXPECT_EQ(line.m_dy, 0);
    drag(line, 1, 500, 0); // the start moves along the line
    EXPECT_EQ(line.m_origin, (Point32{500, 0}));
    EXPECT_EQ(line.End(), (Point32{1500, 0}));

    CShapeOval oval(Point32{0, 0}, 1000, 500);
    // One factor serves both sides: the width doubles from 1000 to 2000, so the height doubles too
    // although dy is 0.
    drag(oval, 2, 1000, 0);
    EXPECT_EQ(oval.m_cx, 2000);
    EXPECT_EQ(oval.m_cy, 1000);
    CShapeRect rect(Point32{0, 0}, 1000, 500);
    drag(rect, 1, 0, 250); // handle 1 against anchor (1000, 500): |u| >= |v|, the x offset rules
    EXPECT_EQ(rect.m_cx, 1000);
    // The far corner (1000, 500) is the anchor. The width grows from 1000 to 2000, and factor 2
    // puts the origin at 1000 - 2000 and 500 - 1000. This relies on the drag before, with x offset
    // 0, having left the box unchanged.
    drag(rect, 1, -1000, 0);
    EXPECT_EQ(rect.m_origin, (Point32{-1000, -500}));
    EXPECT_EQ(rect.m_cx, 2000);
    EXPECT_EQ(rect.m_cy, 1000);

    CShapePolyGn tri(Point32{0, 0}, std::vector<Point32>{{0, 0}, {1000, 0}, {0, 1000}}, true);
    drag(tri, 2, 1000, 0);
    EXPECT_EQ(tri.AbsoluteVertices(), (std::vector<Point32>{{0, 0}, {2000, 0}, {0, 2000}}));
    CShapeBezier bez(Point32{0, 0}, Point32{900, 0});
    drag(bez, 4, 900, 0);
    EXPECT_EQ(bez.AbsoluteVertices(), (std::vector<Point32>{{0, 0}, {600, 0}, {1200, 0}, {1800, 0}}));
    // A move of the whole shape ignores Shift.
    drag(tri, 0, 5, 5);
    EXPECT_EQ(tri.m_origin, (Point32{5, 5}));
    // A vertex on the anchor's line cannot set a factor: the shape keeps its size.
    CShapePolyLn flat(Point32{0, 0}, Point32{1000, 0});
    drag(flat, 2, 0, 300);
    EXPECT_EQ(flat.AbsoluteVertices(), (std::vector<Point32>{{0, 0}, {1000, 0}}));
}

TEST_F(ShapeEditTest, ConstrainedOutlinesEraseThemselves)
{
    shift(true);
    CShapeLine line(Point32{0, 0}, 1000, 0);
    RecordingDC dc;
    line.Drag(dc, 1.0, 0, 0, 0, 100, 0, 2, true, false);
    // A move first repeats the previous outline and then draws the new one, hence 1100 twice
    // before 1200. The repeat must reach the same end point, or a trace of the old outline would
    // stay.
    line.Drag(dc, 1.0, 0, 0, 0, 200, 0, 2, false, false);
    EXPECT_EQ(dc.lines("LineTo"), (std::vector<std::string>{"LineTo 1100 0", "LineTo 1100 0", "LineTo 1200 0"}));
}

TEST_F(ShapeEditTest, DuplicatesAndSwaps)
{
    CShapeRect rect(Point32{1, 2}, 3, 4);
    rect.m_selected = true;
    rect.m_fill = kFillSolid;
    rect.m_penWidth = 9;
    rect.m_penStyle = 2;
    rect.m_dragOffset = {5, 5};
    auto copy = rect.Duplicate();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->m_selected);
    EXPECT_EQ(copy->m_fill, kFillSolid);
    EXPECT_EQ(copy->m_penWidth, 9u);
    EXPECT_EQ(copy->m_penStyle, 0);
    EXPECT_EQ(copy->m_dragOffset, (Point32{0, 0}));
    // Equality holds although pen style and drag offset now differ, so neither takes part in the
    // comparison.
    EXPECT_TRUE(copy->IsEqual(rect));

    CShapeRect other(Point32{10, 20}, 30, 40);
    copy->SwapGeometry(other);
    EXPECT_EQ(copy->m_origin, (Point32{10, 20}));
    EXPECT_EQ(other.m_origin, (Point32{1, 2}));
    EXPECT_TRUE(other.m_selected);
    EXPECT_EQ(other.m_fill, kFillSolid);

    CShapeHalfEllipse half(Point32{0, 0}, 10, 10);
    half.m_quarterTurns = 3;
    auto halfCopy = half.Duplicate();
    EXPECT_EQ(dynamic_cast<CShapeHalfEllipse&>(*halfCopy).m_quarterTurns, 0);
    // The counter runs modulo 4, so one turn from 3 wraps to 0.
    half.Rotate90About(0, 0);
    EXPECT_EQ(half.m_quarterTurns, 0);
}

TEST_F(ShapeEditTest, BuildingPolygons)
{
    CShapePolyGn poly(Point32{0, 0}, Point32{1000, 0});
    EXPECT_FALSE(poly.AddPoint(50, -50)); // near the start with two vertices: nothing
    EXPECT_EQ(poly.m_vertices.size(), 2u);
    EXPECT_FALSE(poly.AddPoint(1000, 1000));
    // The result is true when the point closes the polygon. Such a point is not stored, so the
    // size stays 3.
    EXPECT_TRUE(poly.AddPoint(100, 100)); // three vertices: closes
    EXPECT_EQ(poly.m_vertices.size(), 3u);

    CShapePolyGn dbl(Point32{0, 0}, Point32{1000, 0});
    dbl.AddPoint(1000, 1000);
    EXPECT_FALSE(dbl.ClosePolygon(true)); // three vertices: a double click changes nothing
    // The repeated point makes four vertices, and closing by double click drops one. Dropping one
    // from three would leave two, which enclose no area.
    dbl.AddPoint(1000, 1000);
    EXPECT_TRUE(dbl.ClosePolygon(true));
    EXPECT_EQ(dbl.m_vertices.size(), 3u);

    const Point32 pts[] = {{100, 100}, {1100, 100}, {1100, 1100}, {100, 1100}};
    CShapePolyGn meta;
    meta.SetPoint(pts, 4);
    EXPECT_TRUE(meta.m_closed);
    EXPECT_EQ(meta.AbsoluteVertices(), (std::vector<Point32>(std::begin(pts), std::end(pts))));
    meta.SetPoint(pts, 1); // too few points change nothing
    EXPECT_EQ(meta.m_vertices.size(), 4u);

    CShapeBezier bez(Point32{0, 0}, Point32{1, 1});
    bez.SpreadPoints(0, 0, 300, 600);
    EXPECT_EQ(bez.m_vertices, (std::vector<Point32>{{0, 0}, {100, 200}, {200, 400}, {300, 600}}));
    bez.SetPoint(pts, 3); // only four points are taken
    EXPECT_EQ(bez.m_origin, (Point32{0, 0}));
    bez.SetPoint(pts, 4);
    EXPECT_EQ(bez.m_origin, (Point32{100, 100}));
    EXPECT_EQ(bez.m_vertices[2], (Point32{1000, 1000}));
    bez.SetPointAt(9, 1, 1); // out of range: ignored
}

TEST_F(ShapeEditTest, Invalidation)
{
    shapetest::TestView view;
    CShapeRect rect(Point32{0, 0}, 2540, -2540);
    rect.Invalidate(view, nullptr);
    ASSERT_EQ(view.invalidated.size(), 1u);
    const Rect32 plain = view.invalidated[0];
    EXPECT_LT(plain.left, 0);
    EXPECT_GT(plain.right - plain.left, 20);

    view.invalidated.clear();
    view.scroll = {100, 50};
    rect.Invalidate(view, nullptr);
    EXPECT_EQ(view.invalidated[0].left, plain.left - 100);
    EXPECT_EQ(view.invalidated[0].top, plain.top - 50);

    view.invalidated.clear();
    view.scroll = {};
    // From here the list is not cleared: entries 0 to 3 are the bare line, the line with heads and
    // the two platform cases.
    CShapeLine line(Point32{0, 0}, 2540, 0);
    line.Invalidate(view, nullptr);
    const Rect32 bare = view.invalidated[0];
    line.m_arrowEnds = 1;
    line.m_penWidth = 1400; // heads grow the area by 4000 units
    line.Invalidate(view, nullptr);
    EXPECT_LT(view.invalidated[1].left, bare.left - 100);

    // On a Windows 9x engine, told by the view's own context or by the one
    // given, a line's area grows further.
    settings.platform = GraphicsPlatform::Windows9x;
    view.lent = &settings;
    line.Invalidate(view, nullptr);
    EXPECT_LT(view.invalidated[2].left, view.invalidated[1].left);
    EXPECT_GT(view.invalidated[2].right, view.invalidated[1].right);
    // With nothing lent through the view, the platform has to come from the given context, and the
    // area must be the same.
    view.lent = nullptr;
    RecordingDC given;
    given.setMapMode(platform::MM_HIMETRIC);
    lend(given);
    line.Invalidate(view, &given);
    EXPECT_EQ(view.invalidated[3], view.invalidated[2]);
}

TEST_F(ShapeEditTest, OldSymbolRecords)
{
    // Line and circle records: type byte, x1, y1, x2, y2 (0.001 inch, y down), one spare byte.
    Bytes rec;
    // Thousandths of an inch times 2.54 give units of 0.01 mm, and y changes sign: (100, -200)
    // becomes (254, 508). The cast keeps the bit pattern of -200, which is read back as signed.
    rec.u8(3).u16(100).u16(static_cast<std::uint16_t>(-200)).u16(300).u16(400).u8(0);
    rec.u8(2).u16(0).u16(0).u16(200).u16(0).u8(0);
    rec.u8(6).u16(0).u16(0).u16(100).u16(100).u8(0);
    OldRecordCursor cur{rec.b.data(), rec.b.size(), 0};
    auto line = CShapeLine::FromOldRecord(cur);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->m_origin, (Point32{254, 508}));
    EXPECT_EQ(line->End(), (Point32{762, -1016}));
    auto circle = CShapeOval::FromOldRecord(cur);
    ASSERT_TRUE(circle);
    // The two points are the ends of a diameter. It is 200 long, or 508 after conversion, so the
    // box starts at x = 0 and half of that, 254, above the line.
    EXPECT_EQ(circle->m_origin, (Point32{0, 254}));
    EXPECT_EQ(circle->m_cx, 508);
    EXPECT_EQ(circle->m_cy, -508);
    EXPECT_EQ(circle->m_fill, kFillHollow);
    auto rect = CShapeRect::FromOldRecord(cur);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->m_cx, 254);
    EXPECT_EQ(rect->m_cy, -254);
    EXPECT_EQ(rect->m_fill, kFillSolid);
    EXPECT_EQ(cur.pos, 30u);
    EXPECT_FALSE(CShapeLine::FromOldRecord(cur)); // nothing left
    EXPECT_EQ(cur.pos, 30u);

    // Half ellipses: vertical and horizontal chords and the slanted case.
    struct Case {
        std::int16_t x1, y1, x2, y2;
        std::int32_t kind;
        Point32 origin;
        std::int32_t cx, cy;
    };
    // The chord gives one side and half its length the other: 100 becomes 254 along it and 127
    // across. Swapping the end points reverses both signs, which puts the bulge on the other side.
    // The slanted chord is treated as horizontal, with its origin halfway down at y = -127.
    const Case cases[] = {
        {0, 0, 0, 100, 1, {0, 0}, 127, -254},      {0, 100, 0, 0, 1, {0, -254}, -127, 254},
        {0, 0, 100, 0, 2, {0, 0}, 254, 127},       {100, 0, 0, 0, 2, {254, 0}, -254, -127},
        {0, 0, 100, 100, 2, {0, -127}, 254, -127},
    };
    for (const Case& c : cases) {
        Bytes h;
        h.u8(1).u16(static_cast<std::uint16_t>(c.x1)).u16(static_cast<std::uint16_t>(c.y1));
        h.u16(static_cast<std::uint16_t>(c.x2)).u16(static_cast<std::uint16_t>(c.y2));
        h.raw(std::vector<std::uint8_t>(17, 0));
        OldRecordCursor hc{h.b.data(), h.b.size(), 0};
        auto half = CShapeHalfEllipse::FromOldRecord(hc);
        ASSERT_TRUE(half);
        EXPECT_EQ(half->m_kind, c.kind);
        EXPECT_EQ(half->m_origin, c.origin) << c.x1 << c.y1 << c.x2 << c.y2;
        EXPECT_EQ(half->m_cx, c.cx);
        EXPECT_EQ(half->m_cy, c.cy);
        EXPECT_EQ(hc.pos, 26u);
        // One byte less than 26 must be refused, even though the coordinates are complete.
        OldRecordCursor shortCursor{h.b.data(), 25, 0};
        EXPECT_FALSE(CShapeHalfEllipse::FromOldRecord(shortCursor));
    }
}

TEST_F(ShapeEditTest, PinsEditPinsAndMarkers)
{
    CShapePin pin(Point32{100, 200});
    pin.m_kind = 5; // anything but 1 becomes an ordinary pin
    pin.m_nameState = 42;
    pin.SetLabelOffset(-400, 200);
    auto edit = pin.ToEditPin();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->m_kind, 0);
    EXPECT_EQ(edit->m_nameState, 42);
    edit->SetOrigin(100, 200);
    EXPECT_EQ(edit->NameMarker().m_origin, (Point32{-300, 400}));
    EXPECT_EQ(edit->NameMarker().m_text, "#");
    EXPECT_EQ(edit->NameMarker().m_font.height, -200);
    EXPECT_EQ(edit->NameMarker().m_font.weight, 700);
    EXPECT_EQ(edit->NameMarker().m_font.face(), "Arial");

    drag(*edit, 2, 50, 60); // handle 2 moves only the name
    EXPECT_EQ(edit->m_origin, (Point32{100, 200}));
    EXPECT_EQ(edit->m_labelDx, -350);
    EXPECT_EQ(edit->NameMarker().m_origin, (Point32{-250, 460}));
    drag(*edit, 0, 10, 10); // the pin takes its name along
    EXPECT_EQ(edit->NameMarker().m_origin, (Point32{-240, 470}));
    // The bounds hold the pin point and the name box (hanging down from its origin).
    const Rect32 bounds = edit->GetBoundingRect();
    EXPECT_EQ(bounds.left, -240);
    EXPECT_EQ(bounds.top, 470);
    // Right and bottom come from the pin point (110, 210), left and top from the name's origin.
    EXPECT_EQ(bounds.right, 110);
    EXPECT_EQ(bounds.bottom, 210);
    auto back = edit->ToShapePin();
    EXPECT_EQ(back->m_origin, (Point32{110, 210}));
    EXPECT_EQ(back->m_labelDx, -350);
    EXPECT_EQ(back->m_nameState, 42);

    EXPECT_EQ(CEditPin(Point32{0, 0}, 1).m_labelDx, -400);
    EXPECT_EQ(CEditPin(Point32{0, 0}, 4).m_labelDy, -200);
    EXPECT_EQ(CEditPin(Point32{0, 0}, 2).m_labelDx, 200);

    // A turn takes (dx, dy) to (dy - 200, -dx), so the offset runs (-400, 200), (0, 400), (200,
    // 0), (-200, -200) and back to the start.
    for (int i = 0; i < 4; ++i)
        pin.Rotate90About(10, 20);
    EXPECT_EQ(pin.m_origin, (Point32{100, 200}));
    EXPECT_EQ(pin.m_labelDx, -400);
    EXPECT_EQ(pin.m_labelDy, 200);

    CShapeStartEnd start(CShapeStartEnd::kStart, 1000, 1000);
    CShapeStartEnd end(CShapeStartEnd::kEnd, 0, 0);
    EXPECT_EQ(start.Label().m_text, "S");
    EXPECT_EQ(end.Label().m_text, "E");
    EXPECT_EQ(start.Label().m_origin, (Point32{600, 800}));
    EXPECT_EQ(start.Tick().End(), (Point32{800, 800}));
    EXPECT_FALSE(start.IsEqual(start));
    drag(start, 0, 100, -100);
    EXPECT_EQ(start.m_origin, (Point32{1100, 900}));
    EXPECT_EQ(start.Label().m_origin, (Point32{700, 700}));
    // Kind and position change places and the labels follow, so end now holds the label at (1100 -
    // 400, 900 - 200).
    start.SwapGeometry(end);
    EXPECT_EQ(start.Kind(), CShapeStartEnd::kEnd);
    EXPECT_EQ(start.m_origin, (Point32{0, 0}));
    EXPECT_EQ(start.Label().m_text, "E");
    EXPECT_EQ(end.Label().m_origin, (Point32{700, 700}));
}

} // namespace
