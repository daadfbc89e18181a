// The stream format of every shape class: golden bytes written by hand from
// the record layouts, round trips, and refusal of truncated or malformed data.
#include "platform/errors.h"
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

using namespace symbols;
using shapetest::Bytes;
using shapetest::loadShape;
using shapetest::storeObject;

namespace {

// A 2 x 2 bitmap of 24 bits per pixel: rows of 8 bytes.
std::vector<std::uint8_t> smallDib()
{
    // The header adds up to 40 bytes (4+4+4+2+2+4+4 and four zero fields of 4) and the pixels to
    // 16, so the image is 56 bytes long, the size the "bitmap" case expects twice in its stream.
    Bytes d;
    d.i32(40).i32(2).i32(2).u16(1).u16(24).i32(0).i32(16).i32(0).i32(0).i32(0).i32(0);
    // Each pixel is stored blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes and two
    // zeros pad the row to a multiple of 4.
    d.u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u8(0).u8(0);     // red, green
    d.u8(255).u8(0).u8(0).u8(255).u8(255).u8(255).u8(0).u8(0); // blue, white
    return d.b;
}

// Both members are functions, so each test builds its own shape and nothing changed by one test
// reaches another. The name is more than a label: GoldenBytesAndRoundTrip picks its equality check
// by comparing it with "bitmap", "base" and "startend", so renaming one of those changes what is
// checked.
struct StreamCase {
    std::string name;
    std::function<std::unique_ptr<CDravShape>()> make;
    std::function<Bytes()> expected;
};

// Every expected stream starts with the class tag, then origin x, origin y and the pen width as
// 32-bit values; the fields of the class itself follow. The numbers are literals rather than
// values read from the shape, so a changed field order or width shows up as a difference.
std::vector<StreamCase> streamCases()
{
    std::vector<StreamCase> cases;
    // The base shape ends after the common fields: with no pen width set, the third value is 0.
    cases.push_back({"base",
                     [] {
                         return std::make_unique<CDravShape>(Point32{-5, 6});
                     },
                     [] { return Bytes{}.newClass("CDravShape").i32(-5).i32(6).i32(0); }});
    cases.push_back(
        {"line",
         [] {
             // Each field gets a value of its own where it can, so the bytes show the order: pen
             // width 10 comes before the extent 300, 400, and the arrow ends 3 before the arrow
             // style 1.
             auto s = std::make_unique<CShapeLine>(Point32{100, -200}, 300, 400);
             s->m_penWidth = 10;
             s->m_arrowEnds = 3;
             s->m_arrowStyle = 1;
             return s;
         },
         [] { return Bytes{}.newClass("CShapeLine").i32(100).i32(-200).i32(10).i32(300).i32(400).i32(3).i32(1); }});
    cases.push_back({"polyline",
                     [] {
                         // The second constructor argument is already a vertex, next to an implied
                         // first one at 0, 0. With the appended one that makes the count 3, stored
                         // in 16 bits. Vertices are relative to the origin, so 5, 6 is not added
                         // to them.
                         auto s = std::make_unique<CShapePolyLn>(Point32{5, 6}, Point32{10, 20});
                         s->AppendVertex(30, -40);
                         return s;
                     },
                     [] {
                         return Bytes{}
                             .newClass("CShapePolyLn")
                             .i32(5)
                             .i32(6)
                             .i32(0)
                             .u16(3)
                             .i32(0)
                             .i32(0)
                             .i32(10)
                             .i32(20)
                             .i32(30)
                             .i32(-40);
                     }});
    cases.push_back({"oval",
                     [] {
                         // The negative height is stored as given: the extent is not normalized to
                         // a positive box, neither here nor in the rectangle cases.
                         auto s = std::make_unique<CShapeOval>(Point32{1, 2}, 3, -4);
                         s->m_fill = 1;
                         s->m_penWidth = 7;
                         return s;
                     },
                     [] { return Bytes{}.newClass("CShapeOval").i32(1).i32(2).i32(7).i32(3).i32(-4).i32(1); }});
    cases.push_back({"pin",
                     [] {
                         // The kind comes first after the pen width, and the label offset is at
                         // the very end. The field between them is expected as 00 00 00 80; the
                         // cast is there because 0x80000000 does not fit a signed 32-bit literal.
                         auto s = std::make_unique<CShapePin>(Point32{7, 8});
                         s->m_kind = 1;
                         s->SetLabelOffset(-400, 200);
                         return s;
                     },
                     [] {
                         return Bytes{}
                             .newClass("CShapePin")
                             .i32(7)
                             .i32(8)
                             .i32(0)
                             .i32(1)
                             .i32(static_cast<std::int32_t>(0x80000000u))
                             .i32(-400)
                             .i32(200);
                     }});
    cases.push_back({"rect",
                     [] {
                         auto s = std::make_unique<CShapeRect>(Point32{10, 20}, 30, -40);
                         s->m_fill = 2;
                         return s;
                     },
                     [] { return Bytes{}.newClass("CShapeRect").i32(10).i32(20).i32(0).i32(30).i32(-40).i32(2); }});
    cases.push_back(
        {"roundrect",
         [] {
             // The layout is the rectangle's own, so the class name in the tag is what tells the
             // two apart when reading. Fill is left alone here and is expected as 0.
             return std::make_unique<CShapeRoundRect>(Point32{10, 20}, 30, -40);
         },
         [] { return Bytes{}.newClass("CShapeRoundRect").i32(10).i32(20).i32(0).i32(30).i32(-40).i32(0); }});
    cases.push_back({"polygon",
                     [] {
                         // This constructor takes the whole vertex list and the closed flag at
                         // once. The list is written as three pairs; the first vertex is not
                         // repeated at the end for a closed polygon.
                         auto s = std::make_unique<CShapePolyGn>(
                             Point32{1, 1}, std::vector<Point32>{{0, 0}, {100, 0}, {0, 100}}, true);
                         s->m_fill = 1;
                         return s;
                     },
                     [] {
                         return Bytes{}
                             .newClass("CShapePolyGn")
                             .i32(1)
                             .i32(1)
                             .i32(0)
                             .u16(3)
                             .i32(0)
                             .i32(0)
                             .i32(100)
                             .i32(0)
                             .i32(0)
                             .i32(100)
                             .i32(1);
                     }});
    cases.push_back(
        {"arc",
         [] {
             // The extent comes directly after the pen width, and the kind and quadrant follow it.
             auto s = std::make_unique<CShapeArc>(Point32{0, 0}, 1000, 1000);
             s->SetKind(1);
             s->m_quadrant = 1;
             return s;
         },
         [] { return Bytes{}.newClass("CShapeArc").i32(0).i32(0).i32(0).i32(1000).i32(1000).i32(1).i32(1); }});
    cases.push_back(
        {"halfellipse",
         [] {
             // Unlike the arc, the kind is stored before the extent here: 1, then 500, 1000, then
             // the quarter turns 2 and the bulge 4. Copying the arc's order would break existing
             // streams of this class.
             auto s = std::make_unique<CShapeHalfEllipse>(Point32{0, 0}, 500, 1000);
             s->SetKind(1);
             s->m_quarterTurns = 2;
             s->m_bulge = 4;
             return s;
         },
         [] {
             return Bytes{}.newClass("CShapeHalfEllipse").i32(0).i32(0).i32(0).i32(1).i32(500).i32(1000).i32(2).i32(4);
         }});
    cases.push_back({"bezier",
                     [] {
                         // The constructor places the two control points at thirds of the extent.
                         // The height 301 does not divide by 3, so the case fixes the rounding
                         // too: 301/3 becomes 100 and 602/3 becomes 200, while the end point keeps
                         // 301.
                         return std::make_unique<CShapeBezier>(Point32{0, 0}, 300, 301);
                     },
                     [] {
                         return Bytes{}
                             .newClass("CShapeBezier")
                             .i32(0)
                             .i32(0)
                             .i32(0)
                             .u16(4)
                             .i32(0)
                             .i32(0)
                             .i32(100)
                             .i32(100)
                             .i32(200)
                             .i32(200)
                             .i32(300)
                             .i32(301);
                     }});
    cases.push_back({"bitmap",
                     [] {
                         auto s = std::make_unique<CShapeBitmap>(Point32{0, 0}, 53, -53);
                         // SetImage gets only the upright image, yet the stream holds two: the
                         // shape makes the transposed one itself. Both byte sizes are stored ahead
                         // of the image data, 56 each.
                         s->SetImage(smallDib(), 0);
                         return s;
                     },
                     [] {
                         const auto up = smallDib();
                         // Transposed: rows are the columns, 2 pixels of 3 bytes padded to 8.
                         Bytes tr;
                         // The header is copied unchanged, which is right only because the image
                         // is square: swapping a width and height of 2 gives the same 40 bytes.
                         tr.raw(std::vector<std::uint8_t>(up.begin(), up.begin() + 40));
                         // The upright rows are red, green and blue, white. Their first column,
                         // red and blue, becomes the first row here, and green and white the
                         // second.
                         tr.u8(0).u8(0).u8(255).u8(255).u8(0).u8(0).u8(0).u8(0);
                         tr.u8(0).u8(255).u8(0).u8(255).u8(255).u8(255).u8(0).u8(0);
                         return Bytes{}
                             .newClass("CShapeBitmap")
                             .i32(0)
                             .i32(0)
                             .i32(0)
                             .i32(53)
                             .i32(-53)
                             .i32(0)
                             .i32(56)
                             .i32(56)
                             .i32(0)
                             .raw(up)
                             .raw(tr.b);
                     }});
    cases.push_back({"text",
                     [] {
                         // The font is set up the same way again in the expected function, where
                         // its 60 bytes come from LogFont::encode. So this case fixes where the
                         // font sits in the record, not the encoding of the font.
                         platform::LogFont f;
                         f.height = -200;
                         f.setFace("Arial");
                         auto s = std::make_unique<CShapeText>(100, 200, &f, kJustifyCenter);
                         s->m_text = "AB\r\nC";
                         s->m_width = 300;
                         s->m_height = -400;
                         // The line ends are set although the stream will not hold them at version
                         // -1. The round trip still expects IsEqual to hold, so equality of texts
                         // must not depend on the line ends.
                         s->m_lineEnds = {2, 5};
                         return s;
                     },
                     [] {
                         platform::LogFont f;
                         f.height = -200;
                         f.setFace("Arial");
                         std::vector<std::uint8_t> font(60);
                         f.encode(font.data());
                         // Stored with version -1: no line-end table (form 0).
                         return Bytes{}
                             .newClass("CShapeText")
                             .i32(100)
                             .i32(200)
                             .i32(0)
                             .i32(300)
                             .i32(-400)
                             .u8(5)
                             .str("AB\r\nC")
                             .raw(font)
                             .i32(0)
                             .i32(1140);
                     }});
    // Only the three common fields are expected; nothing of the marker's own follows them.
    cases.push_back({"startend", [] { return std::make_unique<CShapeStartEnd>(CShapeStartEnd::kStart, 40, 50); },
                     [] { return Bytes{}.newClass("CShapeStartEnd").i32(40).i32(50).i32(0); }});
    cases.push_back({"editpin",
                     [] {
                         // The fields are laid out as for CShapePin, under the class's own name.
                         // The label offset is not set here, so the last two values fix its
                         // default of 200, 200.
                         return std::make_unique<CEditPin>(Point32{3, 4}, 0);
                     },
                     [] {
                         return Bytes{}
                             .newClass("CEditPin")
                             .i32(3)
                             .i32(4)
                             .i32(0)
                             .i32(0)
                             .i32(static_cast<std::int32_t>(0x80000000u))
                             .i32(200)
                             .i32(200);
                     }});
    return cases;
}

// The base fixture gives each test fresh settings and a recording message service, so a message
// raised while loading is kept in a list.
class ShapeStreamTest : public shapetest::ShapeTest {};

TEST_F(ShapeStreamTest, GoldenBytesAndRoundTrip)
{
    for (const StreamCase& c : streamCases()) {
        SCOPED_TRACE(c.name);
        auto shape = c.make();
        // storeObject uses version -1 unless told otherwise, and the golden bytes hold for that
        // version only.
        const std::vector<std::uint8_t> bytes = storeObject(shape.get());
        EXPECT_EQ(bytes, c.expected().b);
        auto back = loadShape(bytes);
        // A failure here leaves the whole test, not just this case, because the lines below use
        // the loaded shape.
        ASSERT_TRUE(back);
        // The addresses are compared: the loaded shape must report the very same class object.
        // This catches a round rectangle read back as a plain rectangle, whose fields look alike.
        EXPECT_EQ(&back->runtimeClass(), &shape->runtimeClass());
        // Storing the loaded shape again checks every stored field without naming it, and it also
        // covers the base shape and the marker, which get no IsEqual check below.
        EXPECT_EQ(storeObject(back.get()), bytes);
        if (c.name == "bitmap") {
            // Bitmaps are equal only when they share the very same image.
            EXPECT_FALSE(back->IsEqual(*shape));
            // A duplicate shares the image of its source, so it is equal where the reloaded
            // bitmap, with an image of its own, is not.
            EXPECT_TRUE(shape->Duplicate()->IsEqual(*shape));
        } else if (c.name != "base" && c.name != "startend") {
            EXPECT_TRUE(back->IsEqual(*shape));
        }
    }
}

TEST_F(ShapeStreamTest, TruncatedStreamsAreRefused)
{
    for (const StreamCase& c : streamCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = storeObject(c.make().get());
        // Every proper prefix is tried, from the empty stream to one byte short, so the cut falls
        // inside the tag, the counts and each field in turn. The full length is left out because
        // that stream is valid.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            // Any standard exception will do, since a cut can be noticed at different levels of
            // the reading code. What matters is that no half-read shape is returned. The printed
            // number is the length of the failing prefix.
            EXPECT_THROW(loadShape(cut), std::exception) << n;
        }
    }
}

TEST_F(ShapeStreamTest, CorruptCountsFailBeforeAllocating)
{
    // A polyline claiming 0xFFFFFFFF vertices in a short stream.
    Bytes b;
    // A 16-bit count of 0xFFFF announces a 32-bit count after it, and -1 writes that as
    // 0xFFFFFFFF. Only one vertex of 8 bytes follows. Reserving room for the claimed count would
    // ask for about 32 GB, so the count has to be held against the data left.
    b.newClass("CShapePolyLn").i32(0).i32(0).i32(0).u16(0xFFFF).i32(-1).i32(1).i32(2);
    EXPECT_THROW(loadShape(b.b), platform::ArchiveError);
    // A bitmap whose image sizes exceed the data.
    Bytes bm;
    // 0x7FFFFFFF is a valid positive number, so a check of the sign alone lets it through; it has
    // to be compared with the bytes that remain.
    bm.newClass("CShapeBitmap").i32(0).i32(0).i32(0).i32(1).i32(1).i32(0).i32(0x7FFFFFFF).i32(4).i32(0);
    EXPECT_THROW(loadShape(bm.b), platform::ArchiveError);
    Bytes neg;
    // A negative size needs its own case: turned into an unsigned 32-bit value, -5 would be
    // 4294967291.
    neg.newClass("CShapeBitmap").i32(0).i32(0).i32(0).i32(1).i32(1).i32(0).i32(-5).i32(0).i32(0);
    EXPECT_THROW(loadShape(neg.b), platform::ArchiveError);
    // Coordinates beyond +-2^28 are refused.
    Bytes far;
    // The width is 268435457, one past the limit, and all other fields are ordinary, so nothing
    // else can cause the refusal.
    far.newClass("CShapeRect").i32(0).i32(0).i32(0).i32((1 << 28) + 1).i32(1).i32(0);
    EXPECT_THROW(loadShape(far.b), platform::ArchiveError);
    Bytes farOrigin;
    // The same limit on the negative side, and in the origin, which every shape has, rather than
    // in a field of one class.
    farOrigin.newClass("CShapeLine").i32(-(1 << 28) - 1).i32(0).i32(0).i32(1).i32(1).i32(0).i32(0);
    EXPECT_THROW(loadShape(farOrigin.b), platform::ArchiveError);
    // An unknown class name.
    Bytes unknown;
    // The tag is well formed and the common fields are there, so the name alone causes the
    // failure. It must be an ArchiveError and not a null shape.
    unknown.newClass("CShapeNothing").i32(0).i32(0).i32(0);
    EXPECT_THROW(loadShape(unknown.b), platform::ArchiveError);
}

TEST_F(ShapeStreamTest, TextLineEndTablesFollowTheArchiveVersion)
{
    CShapeText text(0, 0, nullptr, kJustifyLeft);
    text.m_text = std::string(300, 'x');
    // The second line end, 300, does not fit in a byte, which makes the byte form and the word
    // form give different results when read back.
    text.m_lineEnds = {100, 300};
    // The form is the code expected in the stream, and tableBytes is what the table adds to the
    // stream's size: a 16-bit count and then the entries.
    struct Case {
        std::int32_t version;
        std::uint32_t form;
        std::vector<std::uint32_t> readBack;
        std::size_t tableBytes;
    };
    // The table appears at version 5 with one byte per entry, and from 7 on entries take two
    // bytes; the rows sit on both sides of each change. Two entries give 2 + 2 = 4 or 2 + 4 = 6
    // bytes. In the byte form 300 keeps its low byte only and comes back as 44.
    const Case cases[] = {
        {-1, kLineEndsNone, {}, 0},
        {4, kLineEndsNone, {}, 0},
        {5, kLineEndsBytes, {100, 300 & 0xFF}, 2 + 2},
        {6, kLineEndsBytes, {100, 300 & 0xFF}, 2 + 2},
        {7, kLineEndsWords, {100, 300}, 2 + 4},
        {18, kLineEndsWords, {100, 300}, 2 + 4},
    };
    // The size without a table is measured, not computed, so the test does not depend on how the
    // length of a 300-character text is stored.
    const std::size_t plain = storeObject(&text, -1).size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const auto bytes = storeObject(&text, c.version);
        EXPECT_EQ(bytes.size(), plain + c.tableBytes);
        // loadShape is not told the version the text was stored with. The reader has to go by the
        // form code in the stream itself.
        auto back = loadShape(bytes);
        auto* t = dynamic_cast<CShapeText*>(back.get());
        ASSERT_TRUE(t);
        // A text keeps the form code in the pen width field, the third of the common values, so
        // after loading that field shows which table was read.
        EXPECT_EQ(t->m_penWidth, c.form);
        EXPECT_EQ(t->m_lineEnds, c.readBack);
        EXPECT_EQ(t->m_text, text.m_text);
    }
}

TEST_F(ShapeStreamTest, PolygonStoredOpenIsReadClosed)
{
    // Built from two points and then extended, the polygon stays open, as while it is being drawn.
    // The assertion below makes sure of this, since the test would prove nothing with a closed
    // one.
    CShapePolyGn poly(Point32{0, 0}, Point32{100, 0});
    poly.AddPoint(0, 500);
    ASSERT_FALSE(poly.m_closed);
    auto back = loadShape(storeObject(&poly));
    auto* p = dynamic_cast<CShapePolyGn*>(back.get());
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->m_closed);
    // Closing on load only sets the flag. No vertex is added to lead back to the first one.
    EXPECT_EQ(p->m_vertices, poly.m_vertices);
}

// Transfer records are separate from the archive format: they begin with a kind number instead of
// a class name. The sizes matter because a reader of several records in a row finds the next one
// by the size of the current one.
TEST_F(ShapeStreamTest, TransferRecordsHaveTheirSizes)
{
    struct Case {
        std::unique_ptr<CDravShape> shape;
        std::size_t size;
        std::int32_t kind;
    };
    // These shapes need further calls after construction, so they are built here and a duplicate
    // is handed to the case, which owns its shape.
    CShapePolyLn pl(Point32{0, 0}, Point32{1, 1});
    pl.AppendVertex(2, 2);
    CShapePolyGn pg(Point32{0, 0}, std::vector<Point32>{{0, 0}, {1, 0}, {0, 1}}, true);
    CShapeText text(0, 0, nullptr, kJustifyLeft);
    text.m_text = "AB";
    std::vector<Case> cases;
    cases.push_back({std::make_unique<CShapeLine>(Point32{1, 2}, 3, 4), 32, 1});
    // Three vertices of 8 bytes after 20 fixed bytes give 44; the polygon below has 24 fixed bytes
    // and so takes 48.
    cases.push_back({pl.Duplicate(), 44, 2});
    cases.push_back({std::make_unique<CShapeOval>(Point32{1, 2}, 3, 4), 28, 3});
    cases.push_back({std::make_unique<CShapePin>(Point32{1, 2}), 32, 4});
    cases.push_back({std::make_unique<CShapeRect>(Point32{1, 2}, 3, 4), 28, 5});
    cases.push_back({std::make_unique<CShapeRoundRect>(Point32{1, 2}, 3, 4), 28, 6});
    cases.push_back({pg.Duplicate(), 48, 7});
    cases.push_back({std::make_unique<CShapeArc>(Point32{1, 2}, 3, 4), 28, 8});
    cases.push_back({std::make_unique<CShapeHalfEllipse>(Point32{1, 2}, 3, 4), 32, 9});
    cases.push_back({std::make_unique<CShapeBezier>(Point32{1, 2}, 3, 4), 48, 10});
    // The two letters and their zero count as 3, which gives 101 + 3 - 1 = 103.
    cases.push_back({text.Duplicate(), 103, 11});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::uint8_t> out;
        EXPECT_EQ(c.shape->WriteTransferRecord(&out), c.size);
        EXPECT_EQ(out.size(), c.size);
        // Each record opens with its kind at offset 0 and the origin's x at offset 4, whatever the
        // shape.
        EXPECT_EQ(platform::getLE32(out.data()), static_cast<std::uint32_t>(c.kind));
        EXPECT_EQ(static_cast<std::int32_t>(platform::getLE32(out.data() + 4)), c.shape->m_origin.x);
        // Without a buffer the call reports 0, not the size it would need, so it cannot be used to
        // ask for the size beforehand.
        EXPECT_EQ(c.shape->WriteTransferRecord(nullptr), 0u);
    }
    // The text's record: its length field and the text with its zero.
    std::vector<std::uint8_t> rec;
    text.WriteTransferRecord(&rec);
    // The length at offset 92 includes the closing zero: 3 for "AB". The text starts right after
    // it, at 96.
    EXPECT_EQ(platform::getLE32(rec.data() + 92), 3u);
    // The explicit length of 3 keeps the zero in the expected string; built from the literal
    // alone, it would stop after "AB".
    EXPECT_EQ(std::string(rec.begin() + 96, rec.begin() + 99), std::string("AB\0", 3));
}

} // namespace
