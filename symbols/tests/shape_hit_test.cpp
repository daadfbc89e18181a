// Hit tests, handle hits and IsInRect from tables of points per class and
// scale; the rotate and flip steps and their closure.
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_bitmap.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace symbols;
using platform::RecordingDC;
using shapetest::figureCalls;
using shapetest::orientationCodes;
using shapetest::storeObject;

namespace {

// Pins down how far from a shape a point still counts as a hit, and shows that turns and flips
// undo themselves. The tables put points just inside and just outside a limit, so an off-by-one in
// a comparison or a scale applied the wrong way round fails a case. The turn tests run over one
// shared set of shapes and compare them in two ways: by their stored bytes after a full cycle, and
// by the calls they draw. Drawing comes before some checks because it updates state that hit tests
// and stored bytes depend on.
class ShapeHitTest : public shapetest::ShapeTest {};

struct HitCase {
    std::int32_t x, y;
    double scale;
    bool hit;
};

// A failure does not stop the table, and the message carries class and point, because the line
// reported is the one in this helper.
void expectHits(const CDravShape& shape, std::initializer_list<HitCase> cases)
{
    for (const HitCase& c : cases)
        EXPECT_EQ(shape.HitTest(c.x, c.y, c.scale), c.hit)
            << shape.runtimeClass().name() << " at " << c.x << "," << c.y << " scale " << c.scale;
}

TEST_F(ShapeHitTest, LinesAndPolylines)
{
    CShapeLine flat(Point32{0, 0}, 1000, 0);
    // The reach is 100 divided by the scale, with the limit itself excluded: 100 at scale 1, 50 at
    // scale 2, 200 at scale 0.5. It also extends past the ends of the line.
    expectHits(flat, {{500, 99, 1.0, true},
                      {500, 100, 1.0, false},
                      {-99, 0, 1.0, true},
                      {-101, 0, 1.0, false},
                      {500, 49, 2.0, true},
                      {500, 50, 2.0, false},
                      {500, -199, 0.5, true}});
    CShapeLine thick(Point32{0, 0}, 1000, 0);
    thick.m_penWidth = 101; // half the pen, in integers: 50
    expectHits(thick, {{500, 149, 1.0, true}, {500, 150, 1.0, false}});
    // Distance is taken along one axis, not at right angles: in x for a steep line, in y for a
    // shallow one. At y = 1000 the line is at x = 500, so 600 misses, although its true distance
    // is about 89.
    CShapeLine steep(Point32{0, 0}, 1000, 2000);
    expectHits(steep, {{500, 1000, 1.0, true}, {599, 1000, 1.0, true}, {600, 1000, 1.0, false}});
    CShapeLine shallow(Point32{0, 0}, 2000, 1000);
    expectHits(shallow, {{1000, 599, 1.0, true}, {1000, 600, 1.0, false}});

    CShapePolyLn poly(Point32{0, 0}, Point32{1000, 0});
    poly.AddPoint(1000, 1000);
    poly.m_penWidth = 400; // the pen does not count for polylines
    // Half the pen would be 200 and would make (500, 120) a hit; without it the reach stays 100.
    expectHits(poly, {{1050, 500, 1.0, true},
                      {500, 50, 1.0, true},
                      {500, 500, 1.0, false},
                      {500, 120, 1.0, false},
                      {1120, 500, 0.5, true}});
}

TEST_F(ShapeHitTest, ClosedShapes)
{
    CShapeOval oval(Point32{0, 0}, 1000, 1000);
    oval.m_fill = kFillHollow; // the inside counts whatever the fill
    // (5, 5) lies in the bounding box but outside the curve, so the box alone does not decide. No
    // reach is added outside either.
    expectHits(oval, {{500, 500, 1.0, true},
                      {500, 999, 1.0, true},
                      {500, 1001, 1.0, false},
                      {5, 5, 1.0, false},
                      {0, 500, 1.0, true},
                      {-1, 500, 1.0, false}});

    CShapeRect rect(Point32{0, 0}, 1000, 500);
    expectHits(rect, {{0, 0, 1.0, true}, {999, 499, 1.0, true}, {1000, 0, 1.0, false}, {500, 500, 1.0, false}});
    rect.m_penWidth = 200;
    // The box grows by half the pen divided by the scale, 100 at scale 1 and 50 at scale 2. The
    // lower limit belongs to the box and the upper does not: -100 hits, 1100 misses.
    expectHits(rect, {{1099, 0, 1.0, true},
                      {-100, -100, 1.0, true},
                      {1100, 0, 1.0, false},
                      {1049, 0, 2.0, true},
                      {1050, 0, 2.0, false}});
    CShapeRect flipped(Point32{1000, 500}, -1000, -500); // dragged past its corner
    expectHits(flipped, {{0, 0, 1.0, true}, {999, 499, 1.0, true}, {1000, 500, 1.0, false}});
    CShapeRoundRect round(Point32{0, 0}, 1000, 500);
    round.m_penWidth = 200;
    // The rounded corners are not cut out, so (0, 0) hits, and unlike the plain rectangle the box
    // does not grow with the pen.
    expectHits(round, {{0, 0, 1.0, true}, {1000, 0, 1.0, false}, {1050, 0, 1.0, false}});

    CShapePolyGn tri(Point32{0, 0}, std::vector<Point32>{{0, 0}, {1000, 0}, {500, 1000}}, true);
    expectHits(tri, {{500, 300, 1.0, true}, {100, 900, 1.0, false}, {1050, 10, 1.0, false}, {500, 2000, 1.0, false}});
    EXPECT_TRUE(tri.HitTestEdges(1050, 10, 1.0)); // near the line through the bottom edge
    // The edge test uses the line through each edge within the grown bounds.
    CShapePolyGn box(Point32{0, 0}, std::vector<Point32>{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true);
    EXPECT_TRUE(box.HitTestEdges(1050, 500, 1.0));
    EXPECT_TRUE(box.HitTestEdges(500, -99, 1.0));
    EXPECT_FALSE(box.HitTestEdges(500, 500, 1.0));
    EXPECT_FALSE(box.HitTestEdges(1101, 500, 1.0));

    // Far vertices: the 16-bit engines halve the coordinates first.
    CShapePolyGn big(Point32{0, 0}, std::vector<Point32>{{0, 0}, {40000, 0}, {40000, 40000}, {0, 40000}}, true);
    EXPECT_TRUE(big.HitTest(20000, 20000, 1.0));
    constexpr GraphicsPlatform win9x = GraphicsPlatform::Windows9x;
    EXPECT_TRUE(big.HitTest(20000, 20000, 1.0, win9x));
    EXPECT_FALSE(big.HitTest(-50, 20000, 1.0, win9x));
    CShapePolyGn huge(Point32{0, 0}, std::vector<Point32>{{0, 0}, {1000000, 0}, {0, 1000000}}, true);
    // A signed 16-bit coordinate ends at 32767. The 40000 above fits after one halving, but
    // 1000000 / 16 is still 62500, so the test gives up and reports a miss.
    EXPECT_FALSE(huge.HitTest(10, 10, 1.0, win9x)); // still out of range after four halvings
    EXPECT_TRUE(huge.HitTest(10, 10, 1.0));         // the NT engine takes it as it is
}

TEST_F(ShapeHitTest, CurvesBitmapsTextsAndPins)
{
    CShapeArc arc(Point32{0, 0}, 1000, 1000);
    arc.SetKind(1);
    expectHits(arc, {{707, 293, 1.0, false}}); // never drawn: never hit
    RecordingDC dc;
    // The hit test uses what drawing worked out, so this call has to come first. The quarter drawn
    // belongs to a circle of radius 1000 around (0, 1000): (707, 293) lies on it, while (300, 300)
    // is about 761 from the centre and misses.
    arc.Draw(dc, 1.0, 0, 0, 0, false);
    expectHits(arc, {{707, 293, 1.0, true}, {100, 900, 1.0, false}, {999, 999, 1.0, true}, {300, 300, 1.0, false}});

    CShapeHalfEllipse half(Point32{0, 0}, 500, 1000);
    half.SetKind(1);
    half.Draw(dc, 1.0, 0, 0, 0, false);
    // The chord lies on x = 0 and the curve bulges to x = 500; neither the inside nor the mirrored
    // side counts.
    expectHits(half, {{500, 500, 1.0, true}, {250, 500, 1.0, false}, {-500, 500, 1.0, false}, {0, 1000, 1.0, true}});

    CShapeBezier bez(Point32{0, 0}, Point32{1000, 0});
    expectHits(bez, {{500, 50, 1.0, true}, {500, 150, 1.0, false}, {1099, 0, 1.0, true}, {500, 99, 1.0, true}});
    CShapeBezier tiny(Point32{0, 0}, Point32{50, 0});
    expectHits(tiny, {{25, 0, 1.0, false}});

    CShapeBitmap bmp(Point32{0, 0}, 1000, -500);
    // The height is negative, so the box covers y from -500 up to but not including 0.
    expectHits(bmp, {{0, -500, 1.0, true}, {999, -1, 1.0, true}, {500, 0, 1.0, false}, {1000, -100, 1.0, false}});

    CShapeText text(0, 0, nullptr, kJustifyLeft);
    text.m_width = 500;
    text.m_height = -200;
    expectHits(text, {{250, -100, 1.0, true}, {250, 50, 1.0, false}, {600, -100, 1.0, false}});

    CShapePin pin(Point32{100, 100});
    // The target is a square, not a circle: 127 away on both axes still hits, 128 on one axis
    // misses.
    expectHits(pin, {{227, -27, 1.0, true}, {228, 100, 1.0, false}, {100, 228, 3.0, false}});
    CEditPin epin(Point32{0, 0}, 0);
    EXPECT_TRUE(epin.HitTest(0, 0, 1.0));
    const Rect32 name = epin.NameMarker().GetBoundingRect();
    EXPECT_TRUE(epin.HitTest(name.left + 1, name.top - 1, 1.0));
    EXPECT_EQ(epin.HitTestHandle(name.left + 1, name.top - 1, 1.0), 2);
}

TEST_F(ShapeHitTest, HandlesFollowTheScale)
{
    CShapeRect rect(Point32{0, 0}, 1000, 500);
    EXPECT_EQ(rect.HitTestHandle(1000, 500, 1.0), 0); // not selected: no handles
    rect.m_selected = true;
    struct Case {
        std::int32_t x, y;
        double scale;
        int handle;
    };
    // The squares reach 100 / scale around a corner, but their edges are not treated alike. Around
    // (1000, 500) the upper y limit 600 still counts, while x = 1100 and y = 400 do not.
    const Case cases[] = {
        {0, 0, 1.0, 1},      {1000, 500, 1.0, 2}, {1000, 0, 1.0, 3},   {0, 500, 1.0, 4},
        {1099, 600, 1.0, 2}, {1100, 500, 1.0, 0}, {1000, 400, 1.0, 0}, {1049, 500, 2.0, 2},
        {1050, 500, 2.0, 0}, {-199, 0, 0.5, 1},   {500, 250, 1.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rect.HitTestHandle(c.x, c.y, c.scale), c.handle) << c.x << "," << c.y << " " << c.scale;

    CShapePolyGn poly(Point32{100, 100}, std::vector<Point32>{{0, 0}, {1000, 0}, {1000, 1000}}, true);
    poly.m_selected = true;
    EXPECT_EQ(poly.HitTestHandle(1100, 1100, 1.0), 3);
    EXPECT_EQ(poly.GetHandlePoint(2), (Point32{1100, 100}));
    // A handle past the last vertex yields (0, 0) instead of failing.
    EXPECT_EQ(poly.GetHandlePoint(4), (Point32{0, 0}));

    CShapeLine line(Point32{0, 0}, 50, 0);
    line.m_selected = true;
    EXPECT_EQ(line.HitTestHandle(40, 0, 1.0), 1); // both squares overlap: the start wins
    RecordingDC dc;
    line.DrawHandles(dc, 1.0, 0, 0);
    EXPECT_EQ(dc.count("Rectangle"), 1u); // the end is too close to get its own square
    CShapeBezier bez(Point32{0, 0}, Point32{3000, 0});
    EXPECT_TRUE(bez.HasFreeHandles());
    EXPECT_FALSE(rect.HasFreeHandles());
}

TEST_F(ShapeHitTest, IsInRect)
{
    const Rect32 area{-100, 1100, 1100, -100}; // y up
    struct Case {
        // A function instead of a finished shape lets a case alter its shape before handing it
        // over, as the bulging curve does.
        std::function<std::unique_ptr<CDravShape>()> make;
        bool inside;
    };
    const Case cases[] = {
        {[] {
             return std::make_unique<CShapeLine>(Point32{0, 0}, 1000, 1000);
         },
         true},
        {[] {
             return std::make_unique<CShapeLine>(Point32{0, 0}, 1200, 1000);
         },
         false},
        {[] {
             return std::make_unique<CShapeRect>(Point32{0, 0}, 1000, 1000);
         },
         true},
        {[] {
             return std::make_unique<CShapeOval>(Point32{0, 0}, 1000, -200);
         },
         false},
        {[] {
             return std::make_unique<CShapeBezier>(Point32{0, 0}, Point32{1000, 0});
         },
         true},
        {[] {
             return std::make_unique<CShapeBezier>(Point32{0, 0}, Point32{50, 0});
         },
         false},
        {[] {
             auto b = std::make_unique<CShapeBezier>(Point32{0, 0}, Point32{1000, 0});
             // The curve does not reach its control point: it peaks at 4/9 of 3000, about 1333,
             // which is still above the area's top of 1100.
             b->SetPointAt(1, 300, 3000); // the curve bulges out of the area
             return b;
         },
         false},
        {[] {
             return std::make_unique<CShapePin>(Point32{1000, 1000});
         },
         true},
        {[] { return std::make_unique<CShapeStartEnd>(CShapeStartEnd::kStart, 0, 0); }, true},
    };
    for (const Case& c : cases) {
        auto shape = c.make();
        EXPECT_EQ(shape->IsInRect(area), c.inside) << shape->runtimeClass().name();
    }
}

// Stream bytes as a fingerprint of every stored field, after a redraw (which
// refreshes what drawing derives: arc quadrants, text boxes).
std::vector<std::uint8_t> fingerprint(CDravShape& s)
{
    RecordingDC dc;
    // Drawing changes the shape, so both sides of a comparison must pass through here to have
    // their derived fields refreshed alike.
    s.Draw(dc, 1.0, 0, 0, 0, false);
    return storeObject(&s, 7);
}

// Builds new shapes on each call, so one test's turns cannot reach another. Origins lie off (0, 0)
// and widths differ from heights, because a symmetric shape at the origin could hide a wrong pivot
// or swapped axes.
std::vector<std::unique_ptr<CDravShape>> everyShape()
{
    std::vector<std::unique_ptr<CDravShape>> v;
    v.push_back(std::make_unique<CShapeLine>(Point32{100, -300}, 700, 200));
    auto pl = std::make_unique<CShapePolyLn>(Point32{50, 60}, Point32{300, 0});
    pl->AddPoint(700, 900);
    v.push_back(std::move(pl));
    v.push_back(std::make_unique<CShapeOval>(Point32{10, 20}, 300, -500));
    v.push_back(std::make_unique<CShapeRect>(Point32{10, 20}, 300, -500));
    v.push_back(std::make_unique<CShapeRoundRect>(Point32{10, 20}, 300, -500));
    v.push_back(std::make_unique<CShapePolyGn>(Point32{5, 5}, std::vector<Point32>{{0, 0}, {400, 0}, {0, 700}}, true));
    auto arc = std::make_unique<CShapeArc>(Point32{10, 20}, 300, -500);
    arc->SetKind(1);
    v.push_back(std::move(arc));
    auto half = std::make_unique<CShapeHalfEllipse>(Point32{10, 20}, 300, -500);
    half->SetKind(2);
    v.push_back(std::move(half));
    v.push_back(std::make_unique<CShapeBezier>(Point32{10, 20}, Point32{900, 400}));
    v.push_back(std::make_unique<CShapeBitmap>(Point32{10, 20}, 300, -500));
    auto text = std::make_unique<CShapeText>(100, 200, nullptr, kJustifyLeft);
    text->m_width = 400;
    text->m_height = -300;
    text->m_text = "T";
    v.push_back(std::move(text));
    auto pin = std::make_unique<CShapePin>(Point32{70, 80});
    pin->SetLabelOffset(-400, 200);
    v.push_back(std::move(pin));
    v.push_back(std::make_unique<CShapeStartEnd>(CShapeStartEnd::kEnd, 30, 40));
    return v;
}

TEST_F(ShapeHitTest, TurnsAndFlipsCloseUp)
{
    for (auto& shape : everyShape()) {
        SCOPED_TRACE(shape->runtimeClass().name());
        const auto before = fingerprint(*shape);
        for (int i = 0; i < 4; ++i) {
            RecordingDC dc; // the editor redraws after every turn (bitmaps follow the image drawn)
            shape->Draw(dc, 1.0, 0, 0, 0, false);
            shape->Rotate90About(123, -456);
        }
        EXPECT_EQ(fingerprint(*shape), before);
        // A second flip about the same axis must undo the first, so the stored bytes are compared
        // with the same starting state as after the turns.
        shape->FlipHorizontal(77, 0);
        shape->FlipHorizontal(77, 0);
        shape->FlipVertical(0, -33);
        shape->FlipVertical(0, -33);
        EXPECT_EQ(fingerprint(*shape), before);
        for (int i = 0; i < 4; ++i)
            shape->RotateAboutOrigin();
        EXPECT_EQ(fingerprint(*shape), before);
        shape->FlipAboutOrigin();
        shape->FlipAboutOrigin();
        EXPECT_EQ(fingerprint(*shape), before);
    }
    // A pin's label offset comes back after two flips, dx becoming -dx - 200 in between.
    CShapePin pin(Point32{0, 0});
    pin.SetLabelOffset(300, 100);
    pin.FlipHorizontal(0, 0);
    EXPECT_EQ(pin.m_labelDx, -500);
    pin.FlipVertical(0, 0);
    EXPECT_EQ(pin.m_labelDy, 100);
    // The turn takes (dx, dy) to (dy - 200, -dx): from (-500, 100) it gives (-100, 500). The extra
    // 200 is applied again on later turns, which is why four of them still close up.
    pin.Rotate90About(0, 0);
    EXPECT_EQ(pin.m_labelDx, 100 - 200);
    EXPECT_EQ(pin.m_labelDy, 500);
}

TEST_F(ShapeHitTest, OrientationCodesCloseUnderTurnAndMirror)
{
    for (int code : orientationCodes()) {
        int c = code;
        for (int i = 0; i < 4; ++i)
            c = RotateOrientationCode(c);
        EXPECT_EQ(c, code);
        EXPECT_EQ(MirrorOrientationCode(MirrorOrientationCode(code)), code);
        // Unequal coordinates make a swapped axis or a lost sign visible. If the point lands on
        // (3, 7), the turn must give (7, -3) and the mirror (-3, 7).
        const Point32 p = OrientPoint(code, 3, 7);
        // A quarter turn clockwise of the placed point, and a mirror in x.
        EXPECT_EQ(OrientPoint(RotateOrientationCode(code), 3, 7), (Point32{p.y, -p.x}));
        EXPECT_EQ(OrientPoint(MirrorOrientationCode(code), 3, 7), (Point32{-p.x, p.y}));
        EXPECT_EQ(IsAxisExchanging(code), OrientPoint(code, 1, 0).x == 0);
    }
}

// Normalizes "Name a b c d ..." of box figures so that corner order does not matter.
std::string normalizedBox(const std::string& call)
{
    // The smaller x and larger y go first, so "Rectangle 300 -480 10 20" becomes "Rectangle 10 20
    // 300 -480". The remainder keeps its leading space, so it is appended without a separator.
    std::istringstream in(call);
    std::string name;
    std::int32_t l, t, r, b;
    in >> name >> l >> t >> r >> b;
    std::string rest;
    std::getline(in, rest);
    return name + " " + std::to_string(std::min(l, r)) + " " + std::to_string(std::max(t, b)) + " " +
           std::to_string(std::max(l, r)) + " " + std::to_string(std::min(t, b)) + rest;
}

std::vector<std::string> calls(CDravShape& s, int code)
{
    RecordingDC dc;
    s.Draw(dc, 1.0, 0, 0, code, false);
    std::vector<std::string> out;
    // Only box figures are reordered. For the other calls the order of points carries meaning, so
    // they are compared as recorded. Searching backwards from position 0 is a test for a prefix.
    for (const std::string& c : figureCalls(dc))
        out.push_back(c.rfind("Rectangle", 0) == 0 || c.rfind("Ellipse", 0) == 0 || c.rfind("RoundRect", 0) == 0 ||
                              c.rfind("StretchDIBits", 0) == 0
                          ? normalizedBox(c)
                          : c);
    return out;
}

TEST_F(ShapeHitTest, TurningTheShapeMatchesDrawingItTurned)
{
    for (auto& shape : everyShape()) {
        const std::string name(shape->runtimeClass().name());
        if (name == "CShapeText" || name == "CShapeStartEnd" || name == "CShapeBitmap" || name == "CShapePolyLn" ||
            name == "CShapePolyGn" || name == "CShapeBezier" || name == "CShapePin")
            continue; // vertex order and text layout are compared elsewhere; pins turn with the symbol
        SCOPED_TRACE(name);
        auto copy = shape->Duplicate();
        copy->RotateAboutOrigin();
        // The three operations answer to different orientation codes: 3 here, 1 for a turn about a
        // given point and 5 for the flip. Working on duplicates leaves the original unturned for
        // the next comparison.
        EXPECT_EQ(calls(*copy, 0), calls(*shape, 3));
        auto turned = shape->Duplicate();
        turned->Rotate90About(0, 0);
        EXPECT_EQ(calls(*turned, 0), calls(*shape, 1));
        auto flipped = shape->Duplicate();
        flipped->FlipAboutOrigin();
        EXPECT_EQ(calls(*flipped, 0), calls(*shape, 5));
    }
}

TEST_F(ShapeHitTest, SnapPoints)
{
    CShapeRect rect(Point32{100, 100}, 1000, 1000);
    EXPECT_EQ(rect.SnapPoint(150, 150, 1.0), (Point32{100, 100}));
    EXPECT_EQ(rect.SnapPoint(1050, 1150, 1.0), (Point32{1100, 1100}));
    EXPECT_EQ(rect.SnapPoint(600, 600, 1.0), (Point32{0, 0}));
    // Both the pointer and the result are in scaled coordinates: at scale 2 the corner (100, 100)
    // is found at (200, 200).
    EXPECT_EQ(rect.SnapPoint(260, 240, 2.0), (Point32{200, 200}));
    CShapeLine line(Point32{0, 0}, 50, 0); // both ends near: the end wins
    // The pointer is 20 from the start and 30 from the end, so the order of checking decides, not
    // the distance. Handle hits prefer the start instead.
    EXPECT_EQ(line.SnapPoint(20, 0, 1.0), (Point32{50, 0}));
    CShapePin pin(Point32{100, 100});
    EXPECT_EQ(pin.SnapPoint(300, 300, 2.0), (Point32{200, 200}));
    EXPECT_EQ(pin.SnapPoint(500, 200, 2.0), (Point32{0, 0}));
}

TEST_F(ShapeHitTest, Degenerate)
{
    // The limits differ by class: a line counts from 10 units, while ovals, rectangles and
    // polylines need 11. Signs do not matter, and one long enough side is sufficient, as (11, 0)
    // shows.
    EXPECT_TRUE(CShapeLine(Point32{0, 0}, 9, -9).IsDegenerate());
    EXPECT_FALSE(CShapeLine(Point32{0, 0}, 10, 0).IsDegenerate());
    EXPECT_TRUE(CShapeOval(Point32{0, 0}, 10, -10).IsDegenerate());
    EXPECT_FALSE(CShapeOval(Point32{0, 0}, 11, 0).IsDegenerate());
    EXPECT_TRUE(CShapeRect(Point32{0, 0}, 10, -10).IsDegenerate());
    EXPECT_FALSE(CShapeRect(Point32{0, 0}, 11, 0).IsDegenerate());
    EXPECT_TRUE(CShapePolyGn().IsDegenerate());
    EXPECT_TRUE(CShapePolyLn(Point32{0, 0}, Point32{10, -10}).IsDegenerate());
    EXPECT_FALSE(CShapePolyLn(Point32{0, 0}, Point32{11, 0}).IsDegenerate());
    EXPECT_FALSE(CShapePin(Point32{0, 0}).IsDegenerate());
}

} // namespace
