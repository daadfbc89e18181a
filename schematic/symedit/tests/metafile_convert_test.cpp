// Enhanced metafiles built by hand become the expected shapes; damaged and
// hostile metafiles are refused with a message and leave the symbol as it was.
#include "schematic/symedit/metafile_convert.h"
#include "schematic/symedit/metafile_reader.h"
#include "schematic/symedit/tests/metafile_builder.h"
#include "symbols/edit_symbol.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include <gtest/gtest.h>

using namespace symedit;
using symbols::Point32;
using symedittest::MetafileBuilder;

namespace {

// A screen of exactly 100 pixels to the inch: one pixel is 25.4 HIMETRIC
// units (100 pixels are 2540).
platform::DeviceCaps HundredDpiScreen()
{
    // Both axes carry the same figures, so pixels are square and one factor of 25.4 turns expected
    // widths and heights alike from pixels into drawing units.
    platform::DeviceCaps caps;
    caps.horzRes = 1000000;
    caps.vertRes = 1000000;
    caps.horzSize = 254001; // millimetres x 25.40005 / 25.4 keeps 100 dpi to 6 digits
    caps.vertSize = 254001;
    return caps;
}

// A click at (0, 0) counts as no click: shapes then land at kMetafileDefaultOffset, which
// Unplaced() takes off again.
constexpr Point32 kNoClick{0, 0};

// Builds a new converter for each call, so no map mode, origin, clip or fill mode can leak from
// one metafile to the next. A test of what a reused converter carries over has to construct its
// own.
MetafileConversion ConvertEmf(const std::vector<std::uint8_t>& bytes, Point32 click = kNoClick, Point32 scroll = {0, 0})
{
    MetafileConverter converter(HundredDpiScreen(), {click, scroll});
    return converter.Convert(bytes);
}

// Bounds without the placement offset of an unclicked view.
symbols::Rect32 Unplaced(const symbols::CDravShape& shape)
{
    // Right only for conversions made with kNoClick; a clicked view adds another offset. Both
    // edges of an axis move by the same amount, so the size is untouched.
    symbols::Rect32 r = shape.GetBoundingRect();
    r.left -= kMetafileDefaultOffset.x;
    r.right -= kMetafileDefaultOffset.x;
    r.top -= kMetafileDefaultOffset.y;
    r.bottom -= kMetafileDefaultOffset.y;
    return r;
}

// Gives null both for an index past the end and for a shape of another class, so a test needs one
// ASSERT_NE before it dereferences. The pointer is borrowed from the conversion, which must stay
// in a named variable while the pointer is in use.
template <class T>
const T* As(const MetafileConversion& c, std::size_t i)
{
    return i < c.shapes.size() ? platform::objectCast<T>(c.shapes[i].get()) : nullptr;
}

// Places one box through each mapping and compares all four edges without the default offset.
// Field order in the records is left, top, right, bottom. In the first case pixel 10 gives 10 x
// 25.4 = 254 and pixel 70 gives -1778, negative because drawing units grow upward.
TEST(MetafileConvert, RectanglesEllipsesAndRoundRectanglesFollowTheScreensPixelSize)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> emf;
        symbols::Rect32 bounds; // left, top, right, bottom (y up)
    };
    // Records 17, 9, 10, 11 and 12 set the map mode, window extent, window origin, viewport extent
    // and viewport origin. In the origins case x = 300 becomes (300 - 100) / 2 + 10 = 110 pixels,
    // or 2794 units. In the lometric case y is already upward, so -127, half an inch down, stays
    // negative as -1270.
    const std::vector<Case> cases{
        // MM_TEXT: 100 pixels are 2540 units; y grows downward in pixels.
        {"rectangle", MetafileBuilder().Record(43, {10, 20, 110, 70}).Bytes(), {254, -508, 2794, -1778}},
        {"ellipse", MetafileBuilder().Record(42, {0, 0, 100, 100}).Bytes(), {0, 0, 2540, -2540}},
        {"round rectangle", MetafileBuilder().Record(44, {0, 0, 100, 50, 7, 7}).Bytes(), {0, 0, 2540, -1270}},
        // Anisotropic, window 1000 x 1000 onto viewport 100 x 100: tenfold smaller.
        {"anisotropic",
         MetafileBuilder()
             .Record(17, {8})
             .Record(9, {1000, 1000})
             .Record(11, {100, 100})
             .Record(43, {0, 0, 1000, 500})
             .Bytes(),
         {0, 0, 2540, -1270}},
        // Window and viewport origins shift before and after scaling.
        {"origins",
         MetafileBuilder()
             .Record(17, {7})
             .Record(9, {2, 2})
             .Record(11, {1, 1})
             .Record(10, {100, 0})
             .Record(12, {10, 0})
             .Record(43, {100, 0, 300, 200})
             .Bytes(),
         {254, 0, 2794, -2540}},
        // MM_LOMETRIC (2): 254 units to the inch, y up.
        {"lometric", MetafileBuilder().Record(17, {2}).Record(43, {0, 0, 254, -127}).Bytes(), {0, 0, 2540, -1270}},
    };
    for (const Case& c : cases) {
        const MetafileConversion result = ConvertEmf(c.emf);
        ASSERT_TRUE(result.Ok()) << c.name << ": " << result.error;
        // Must be an ASSERT, as shapes[0] is read next; it ends the whole test, so later cases do
        // not run after a failure here.
        ASSERT_EQ(result.shapes.size(), 1u) << c.name;
        const symbols::Rect32 r = Unplaced(*result.shapes[0]);
        EXPECT_EQ(r.left, c.bounds.left) << c.name;
        EXPECT_EQ(r.top, c.bounds.top) << c.name;
        EXPECT_EQ(r.right, c.bounds.right) << c.name;
        EXPECT_EQ(r.bottom, c.bounds.bottom) << c.name;
    }
    // Edges alone cannot tell the three box records apart, so their classes are checked here, in
    // record order.
    const MetafileConversion kinds = ConvertEmf(MetafileBuilder()
                                                    .Record(43, {0, 0, 10, 10})
                                                    .Record(42, {0, 0, 10, 10})
                                                    .Record(44, {0, 0, 10, 10, 2, 2})
                                                    .Bytes());
    ASSERT_EQ(kinds.shapes.size(), 3u);
    EXPECT_NE(As<symbols::CShapeRect>(kinds, 0), nullptr);
    // The rounded class must not match a plain rectangle, or the check on the third shape would
    // prove nothing.
    EXPECT_EQ(As<symbols::CShapeRoundRect>(kinds, 0), nullptr);
    EXPECT_NE(As<symbols::CShapeOval>(kinds, 1), nullptr);
    EXPECT_NE(As<symbols::CShapeRoundRect>(kinds, 2), nullptr);
}

// Pairs each 32-bit record with its 16-bit form: polylines (4, 87), polygons (3, 86) and curves
// (2, 85). Shapes come out in record order, which the indexes below rely on.
TEST(MetafileConvert, PolyRecordsOfBothPointSizes)
{
    const MetafileConversion result = ConvertEmf(MetafileBuilder()
                                                     .Poly(4, {0, 0, 100, 0, 100, 100})
                                                     .Poly16(87, {0, 0, 100, 0})
                                                     .Poly(3, {0, 0, 100, 0, 100, 100})
                                                     .Poly16(86, {0, 0, 100, 0, 100, 100, 0, 100})
                                                     .Poly(2, {0, 0, 10, 10, 20, 10, 30, 0})
                                                     .Poly16(85, {0, 0, 10, 10, 20, 10, 30, 0})
                                                     .Bytes());
    ASSERT_TRUE(result.Ok()) << result.error;
    ASSERT_EQ(result.shapes.size(), 6u);
    const auto* line = As<symbols::CShapePolyLn>(result, 0);
    ASSERT_NE(line, nullptr);
    // The vertices are expected without kMetafileDefaultOffset, although this view is unclicked.
    // Pixel (100, 100) becomes (2540, -2540).
    EXPECT_EQ(line->m_vertices, (std::vector<Point32>{{0, 0}, {2540, 0}, {2540, -2540}}));
    ASSERT_NE(As<symbols::CShapePolyLn>(result, 1), nullptr);
    EXPECT_EQ(As<symbols::CShapePolyLn>(result, 1)->m_vertices.size(), 2u);
    const auto* gon = As<symbols::CShapePolyGn>(result, 2);
    ASSERT_NE(gon, nullptr);
    EXPECT_TRUE(gon->m_closed);
    EXPECT_EQ(gon->m_vertices.size(), 3u);
    ASSERT_NE(As<symbols::CShapePolyGn>(result, 3), nullptr);
    EXPECT_EQ(As<symbols::CShapePolyGn>(result, 3)->m_vertices.size(), 4u);
    // Both curve records hold the same four points, so 32-bit and 16-bit coordinates must give
    // identical vertices: pixels 10, 20 and 30 become 254, 508 and 762.
    for (std::size_t i : {4u, 5u}) {
        const auto* curve = As<symbols::CShapeBezier>(result, i);
        ASSERT_NE(curve, nullptr) << i;
        EXPECT_EQ(curve->m_vertices, (std::vector<Point32>{{0, 0}, {254, -254}, {508, -254}, {762, 0}})) << i;
    }
}

// Three, seven and five points are tried. Seven would be two joined curves in GDI, yet here it
// adds nothing as well. Such a record is skipped without an error, and the rectangle before it is
// kept.
TEST(MetafileConvert, BezierRecordsOfOtherThanFourPointsAddNothing)
{
    const std::vector<std::vector<std::uint8_t>> metafiles{
        MetafileBuilder().Record(43, {0, 0, 10, 10}).Poly(2, {0, 0, 1, 1, 2, 2}).Bytes(),
        MetafileBuilder().Record(43, {0, 0, 10, 10}).Poly(2, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}).Bytes(),
        MetafileBuilder().Record(43, {0, 0, 10, 10}).Poly16(85, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}).Bytes(),
    };
    for (std::size_t i = 0; i < metafiles.size(); ++i) {
        const MetafileConversion result = ConvertEmf(metafiles[i]);
        ASSERT_TRUE(result.Ok()) << result.error;
        ASSERT_EQ(result.shapes.size(), 1u) << i;
        EXPECT_NE(As<symbols::CShapeRect>(result, 0), nullptr) << i;
    }
}

TEST(MetafileConvert, PolyPolygonsDropTheirClosingPointsAndTakeTheAlternateFill)
{
    // Deduced as std::initializer_list<int>, the type PolyPolygon() takes for its points. Each
    // triangle is given as four points with the last repeating the first, so four counted points
    // must shrink to three vertices.
    const auto twoTriangles = {0, 0, 100, 0, 0, 100, 0, 0, 200, 0, 300, 0, 200, 100, 200, 0};
    // Record 19 with value 1 selects the alternate fill. It is set before the first and third
    // poly-polygon but not before the second, so shapes 0 and 1 share one setting, shape 2 has
    // none left, and shape 3 has one on a 32-bit record.
    const MetafileConversion result = ConvertEmf(MetafileBuilder()
                                                     .Record(19, {1})
                                                     .PolyPolygon(true, {4, 4}, twoTriangles)
                                                     .PolyPolygon(true, {4}, {0, 0, 10, 0, 0, 10, 0, 0})
                                                     .Record(19, {1})
                                                     .PolyPolygon(false, {4}, {0, 0, 10, 0, 0, 10, 0, 0})
                                                     .Bytes());
    ASSERT_TRUE(result.Ok()) << result.error;
    // Every polygon becomes a shape of its own: two from the first record and one from each of the
    // other two.
    ASSERT_EQ(result.shapes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto* gon = As<symbols::CShapePolyGn>(result, i);
        ASSERT_NE(gon, nullptr) << i;
        EXPECT_EQ(gon->m_vertices.size(), 3u) << i;
    }
    // The second triangle has its own origin instead of sharing the first one's: it starts at
    // pixel 200, and 200 x 25.4 = 5080.
    EXPECT_EQ(As<symbols::CShapePolyGn>(result, 1)->m_origin,
              (Point32{5080 + kMetafileDefaultOffset.x, kMetafileDefaultOffset.y}));
    // The fill mode lasts for one poly-polygon record, and fills only the 16-bit form.
    EXPECT_EQ(As<symbols::CShapePolyGn>(result, 0)->m_fill, symbols::kFillSolid);
    // Still solid, because the setting is used up by the whole record and not by its first
    // polygon.
    EXPECT_EQ(As<symbols::CShapePolyGn>(result, 1)->m_fill, symbols::kFillSolid);
    EXPECT_NE(As<symbols::CShapePolyGn>(result, 2)->m_fill, symbols::kFillSolid);
    EXPECT_NE(As<symbols::CShapePolyGn>(result, 3)->m_fill, symbols::kFillSolid);
}

// Record 27 moves, 54 draws a line, 30 intersects the clip rectangle and 34 restores the saved
// state.
TEST(MetafileConvert, LinesRunFromTheLastMoveAndClipInScalingModes)
{
    // The second line also starts at (10, 10): drawing a line does not advance the stored start
    // point, only a move does. Its end (10, 110) is therefore straight below the start, which
    // gives a height of -2540.
    const MetafileConversion plain =
        ConvertEmf(MetafileBuilder().Record(27, {10, 10}).Record(54, {110, 10}).Record(54, {10, 110}).Bytes());
    ASSERT_TRUE(plain.Ok()) << plain.error;
    ASSERT_EQ(plain.shapes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* line = As<symbols::CShapeLine>(plain, i);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->m_origin, (Point32{254 + kMetafileDefaultOffset.x, -254 + kMetafileDefaultOffset.y})) << i;
    }
    EXPECT_EQ(As<symbols::CShapeLine>(plain, 0)->m_dx, 2540);
    EXPECT_EQ(As<symbols::CShapeLine>(plain, 1)->m_dy, -2540);

    // Clipped to (0, 0)-(50, 50) in an anisotropic mode of one to one.
    const MetafileConversion clipped = ConvertEmf(MetafileBuilder()
                                                      .Record(17, {8})
                                                      .Record(9, {1, 1})
                                                      .Record(11, {1, 1})
                                                      .Record(30, {0, 0, 50, 50})
                                                      .Record(27, {100, 100})
                                                      .Record(54, {-20, 20})
                                                      .Record(34, {-1})
                                                      .Record(54, {100, 0})
                                                      .Bytes());
    ASSERT_TRUE(clipped.Ok()) << clipped.error;
    ASSERT_EQ(clipped.shapes.size(), 2u);
    const auto* first = As<symbols::CShapeLine>(clipped, 0);
    ASSERT_NE(first, nullptr);
    // Clipping clamps coordinates instead of cutting the line where it crosses the edge. The start
    // (100, 100) becomes (50, 50), which is 1270 units each way, and the end's x of -20 becomes 0,
    // so the width is -1270. A cut along the line would have started at (25, 50).
    EXPECT_EQ(first->m_origin, (Point32{1270 + kMetafileDefaultOffset.x, -1270 + kMetafileDefaultOffset.y}));
    EXPECT_EQ(first->m_dx, -1270);
    // After the restore the clip no longer holds.
    EXPECT_EQ(As<symbols::CShapeLine>(clipped, 1)->m_dx, 2540 - 1270);
}

// The arc's box, 500 pixels square in these cases, does not affect the result: the size comes from
// the start and end points alone.
TEST(MetafileConvert, ArcsBecomeQuarterEllipsesFromTheirEndPoints)
{
    // sx, sy and ex, ey are the start and end in pixels. origin is in drawing units before the
    // placement offset, and cx, cy run from it to the other end point. In the first case the
    // origin is the end point, (2540, -2540), and cx, cy lead back to the start; in the other two
    // it is the start point.
    struct Case {
        std::int32_t sx, sy, ex, ey;
        Point32 origin;
        std::int32_t cx, cy;
    };
    // Pixels y down: (0,0)->(100,100) is dx > 0, dy < 0 in drawing units.
    const std::vector<Case> cases{
        {0, 0, 100, 100, {2540, -2540}, -2540, 2540},
        {0, 100, 100, 0, {0, -2540}, 2540, 2540},
        {100, 0, 0, 100, {2540, 0}, -2540, -2540},
    };
    for (const Case& c : cases) {
        const MetafileConversion result =
            ConvertEmf(MetafileBuilder().Record(45, {0, 0, 500, 500, c.sx, c.sy, c.ex, c.ey}).Bytes());
        ASSERT_TRUE(result.Ok()) << result.error;
        const auto* arc = As<symbols::CShapeArc>(result, 0);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->m_origin,
                  (Point32{c.origin.x + kMetafileDefaultOffset.x, c.origin.y + kMetafileDefaultOffset.y}))
            << c.sx << "," << c.sy;
        EXPECT_EQ(arc->m_cx, c.cx);
        EXPECT_EQ(arc->m_cy, c.cy);
        EXPECT_EQ(arc->m_kind, 1);
        EXPECT_EQ(arc->m_penWidth, kMetafileArcLineWidth);
    }
    // Start and end on one line bound nothing.
    EXPECT_TRUE(ConvertEmf(MetafileBuilder().Record(45, {0, 0, 9, 9, 0, 0, 100, 0}).Bytes()).shapes.empty());
}

// Both texts share the same bounds but differ in scale and character width, so whatever differs
// between the results comes from those two.
TEST(MetafileConvert, TextsKeepTheLowByteOfWideCharactersAndTheRecordsSize)
{
    const MetafileConversion result = ConvertEmf(MetafileBuilder()
                                                     .Text(true, 0, 0, 100, 20, 2.0f, {0x4141, 0x0142, 0x2143})
                                                     .Text(false, 0, 0, 100, 20, 1.0f, {'R', '1'})
                                                     .Bytes());
    ASSERT_TRUE(result.Ok()) << result.error;
    ASSERT_EQ(result.shapes.size(), 2u);
    const auto* wide = As<symbols::CShapeText>(result, 0);
    ASSERT_NE(wide, nullptr);
    // The high bytes are dropped whatever they hold: 0x4141, 0x0142 and 0x2143 leave 0x41, 0x42
    // and 0x43.
    EXPECT_EQ(wide->m_text, "ABC");
    EXPECT_EQ(wide->m_width, 2540);
    // The bounds are 20 pixels high, which gives 508 units, negative because the text extends
    // downward from its top.
    EXPECT_EQ(wide->m_height, -508);
    // The font height follows the record's scale and not its bounds: a scale of 2.0 gives -400
    // and, for the second text, 1.0 gives -200.
    EXPECT_EQ(wide->m_font.height, -400);
    EXPECT_EQ(wide->m_font.weight, 400);
    EXPECT_EQ(wide->m_font.face(), "Arial");
    EXPECT_EQ(wide->m_justify, kMetafileTextJustify);
    EXPECT_EQ(As<symbols::CShapeText>(result, 1)->m_text, "R1");
    EXPECT_EQ(As<symbols::CShapeText>(result, 1)->m_font.height, -200);
}

TEST(MetafileConvert, RecordsWithoutAShapeProduceNothing)
{
    // StretchDIBits (81), Pie (47), Chord (46), BeginPath (59), CreateFontIndirectW (82), SelectObject (37).
    MetafileBuilder b;
    // Record() appends to b in place, so all nine types end up in one metafile. The reader has to
    // step over each by its size, including 0, 102 and 200.
    for (std::uint32_t type : {81u, 47u, 46u, 59u, 82u, 37u, 0u, 102u, 200u})
        b.Record(type, {0, 0, 100, 100, 5, 5, 50, 50});
    const MetafileConversion result = ConvertEmf(b.Bytes());
    // No shapes and no error is a valid result, distinct from a refusal, which carries a message.
    EXPECT_TRUE(result.Ok()) << result.error;
    EXPECT_TRUE(result.shapes.empty());
}

// A clicked view offsets shapes by click plus scroll: 1000 + 500 and -1000 - 500 give (1500,
// -1500).
TEST(MetafileConvert, TheClickPlacesShapesAndTheMappingStartsAfreshForEachMetafile)
{
    const Point32 click{1000, -1000}, scroll{500, -500};
    const auto rect = MetafileBuilder().Record(43, {0, 0, 100, 100}).Bytes();
    const auto polyPolygon = MetafileBuilder().PolyPolygon(false, {4}, {0, 0, 100, 0, 0, 100, 0, 0}).Bytes();
    struct Case {
        Point32 click;
        bool polyPolygon;
        Point32 offset;
    };
    // The two kinds of record judge a missing click differently. With a click of (0, -1000) the
    // rectangle falls back to the default offset, while the poly-polygon still uses the click and
    // lands at (500, -1500). The poly-polygon falls back when both coordinates are 0.
    const std::vector<Case> cases{
        {click, false, {1500, -1500}},
        {{0, -1000}, false, kMetafileDefaultOffset},
        {{0, -1000}, true, {500, -1500}},
        {{0, 0}, true, kMetafileDefaultOffset},
    };
    for (const Case& c : cases) {
        const MetafileConversion result = ConvertEmf(c.polyPolygon ? polyPolygon : rect, c.click, scroll);
        ASSERT_EQ(result.shapes.size(), 1u);
        const Point32 expected = c.polyPolygon
                                     ? Point32{c.offset.x, c.offset.y}
                                     : Point32{c.offset.x, -2540 + c.offset.y}; // a box's origin is its low corner
        EXPECT_EQ(result.shapes[0]->m_origin, expected) << c.click.x << "," << c.click.y << " " << c.polyPolygon;
    }

    // Leaves a tenfold reduction and an alternate fill behind, with no poly-polygon to use the
    // fill up, and then reuses the same converter. Had the mapping survived, the second
    // rectangle's right edge would be 254.
    MetafileConverter converter(HundredDpiScreen(), {kNoClick, {0, 0}});
    ASSERT_TRUE(converter
                    .Convert(MetafileBuilder()
                                 .Record(17, {8})
                                 .Record(9, {1000, 1000})
                                 .Record(11, {100, 100})
                                 .Record(19, {1})
                                 .Bytes())
                    .Ok());
    const MetafileConversion second = converter.Convert(rect);
    ASSERT_EQ(second.shapes.size(), 1u);
    EXPECT_EQ(Unplaced(*second.shapes[0]).right, 2540); // MM_TEXT again, not scaled tenfold
    // Mode 0 is the state before any map-mode record and maps like MM_TEXT, whose own number is 1.
    EXPECT_EQ(converter.Mapping().mapMode, 0);
    EXPECT_FALSE(converter.Mapping().alternateFill);
}

// Each case looks for a fragment of the message, so it also fixes which check has to catch the
// damage. A new check placed ahead of these can change the message and fail a case.
TEST(MetafileConvert, DamagedAndHostileMetafilesAreRefusedWithAMessage)
{
    const std::vector<std::uint8_t> good = MetafileBuilder().Record(43, {0, 0, 10, 10}).Bytes();
    // Overwrites one little-endian 32-bit word in a copy, so every case starts from the same good
    // metafile. The offset must leave four bytes before the end.
    auto withWord = [&good](std::size_t at, std::uint32_t v) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    // Also the header's length: 8 bytes of type and size plus 80 of fields. The record's size word
    // is at rect + 4.
    const std::size_t rect = 88; // the rectangle record follows the header
    // Starts with a complete good metafile, so its length is what has to get it refused.
    std::vector<std::uint8_t> tooLarge(kMaxMetafileBytes + 4, 0);
    std::copy(good.begin(), good.end(), tooLarge.begin());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // The counts are picked to wrap in 32-bit arithmetic: 0x40000000 points of 8 bytes come to 2
    // to the power 33, which wraps to 0 and would seem to fit. In the text case offString lies 48
    // bytes into the record, and 0xF0 points to byte 240 of an 80-byte record. The metafile
    // without an end record also keeps a declared size of 0, which must not be reported as
    // truncation.
    const std::vector<Case> cases{
        {"empty", {}, "too short"},
        {"no header", withWord(0, 43), "does not start with a metafile header"},
        {"short header", withWord(4, 40), "header record is too short"},
        {"no signature", withWord(40, 0x12345678), "signature"},
        {"declared size larger", withWord(48, 100000), "truncated"},
        {"record size 0", withWord(rect + 4, 0), "invalid size 0"},
        {"record size unaligned", withWord(rect + 4, 26), "invalid size 26"},
        {"record past the end", withWord(rect + 4, 4000), "runs past the end"},
        {"no end record", MetafileBuilder().Record(43, {0, 0, 10, 10}).BytesWithoutEnd(), "without an end-of-file"},
        {"too large", tooLarge, "too large"},
        {"point count too large", MetafileBuilder().Record(4, {0, 0, 0, 0, 0x40000000, 1, 2}).Bytes(),
         "point count 1073741824 does not fit"},
        {"short polyline", MetafileBuilder().Record(4, {0, 0}).Bytes(), "too short"},
        {"poly-polygon counts beyond the record", MetafileBuilder().Record(8, {0, 0, 0, 0, 3, 12, 4, 4, 4}).Bytes(),
         "point counts do not fit"},
        {"poly-polygon counts not adding up", MetafileBuilder().Record(8, {0, 0, 0, 0, 1, 1, 4, 0, 0}).Bytes(),
         "point counts do not fit"},
        {"poly-polygon count overflow", MetafileBuilder().Record(8, {0, 0, 0, 0, -1, 0}).Bytes(),
         "polygon count 4294967295"},
        {"text beyond the record",
         [] {
             auto b = MetafileBuilder().Text(false, 0, 0, 10, 10, 1.0f, {'A'}).Bytes();
             b[88 + 48] = 0xF0; // offString
             return b;
         }(),
         "does not fit"},
        {"zero window extent", MetafileBuilder().Record(17, {8}).Record(9, {0, 100}).Record(43, {0, 0, 10, 10}).Bytes(),
         "window extent is 0"},
        {"short mapping record", MetafileBuilder().Record(9, {}).Bytes(), "too short"},
    };
    for (const Case& c : cases) {
        symbols::CEditSymbol symbol;
        // Starts at -1 so that the 0 expected below proves the call wrote the count even when it
        // failed.
        int added = -1;
        const std::string error = AddMetafileShapes(c.bytes, symbol, HundredDpiScreen(), {}, &added);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(added, 0) << c.name;
        // In the case without an end record a good rectangle comes before the error, so nothing
        // may join the symbol until the whole metafile has converted.
        EXPECT_TRUE(symbol.m_shapes.empty()) << c.name;
        // A refused metafile must not leave an undo step that would undo nothing.
        EXPECT_TRUE(symbol.UndoList().empty()) << c.name;
    }
}

TEST(MetafileConvert, ConvertedShapesJoinTheSymbolOneUndoStepEachAndUnselected)
{
    symbols::CEditSymbol symbol;
    int added = 0;
    const std::string error =
        AddMetafileShapes(MetafileBuilder().Record(43, {0, 0, 10, 10}).Record(42, {0, 0, 10, 10}).Bytes(), symbol,
                          HundredDpiScreen(), {}, &added);
    // An empty string means success; AddMetafileShapes() has no other error signal here.
    EXPECT_EQ(error, "");
    EXPECT_EQ(added, 2);
    ASSERT_EQ(symbol.m_shapes.size(), 2u);
    EXPECT_FALSE(symbol.AnySelected());
    EXPECT_EQ(symbol.UndoList().size(), 2u);
    // One undo takes back one shape and not the whole paste, so two steps are needed to remove
    // both.
    ASSERT_TRUE(symbol.Undo());
    EXPECT_EQ(symbol.m_shapes.size(), 1u);
}

} // namespace
