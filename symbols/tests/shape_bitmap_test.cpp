// Bitmap shapes: expansion to 8 bits, the transposed copy, shared images,
// file and image imports, clipboard records, and readers fed bad bytes.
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

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace symbols;
using platform::RecordingDC;
using shapetest::Bytes;

namespace {

// Adds nothing to the shared fixture beyond a name that groups these tests. Each test builds its
// own shapes and byte buffers, so none relies on another having run first.
class ShapeBitmapTest : public shapetest::ShapeTest {};

// A monochrome DIB of w x h whose pixel (x, y) (y counted from the bottom
// row) is set when x == y.
std::vector<std::uint8_t> monoDib(std::int32_t w, std::int32_t h)
{
    // The first 40 bytes are the info header. Its colour-count field stays 0, so callers pass the
    // count of 2 to SetImage themselves.
    Bytes d;
    d.i32(40).i32(w).i32(h).u16(1).u16(1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    d.i32(0x00000000).i32(0x00FFFFFF); // black, white
    // DIB rows are padded to a multiple of 4 bytes: 9 pixels of 1 bit need 2 bytes but take 4. A 9
    // x 9 image is therefore 40 + 8 + 36 = 84 bytes.
    const std::size_t stride = DibStride(1, w);
    for (std::int32_t y = 0; y < h; ++y) {
        std::vector<std::uint8_t> row(stride, 0);
        // The leftmost pixel of a byte is its highest bit, so x = 8 lands in byte 1 with mask
        // 0x80.
        for (std::int32_t x = 0; x < w; ++x)
            if (x == y)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        d.raw(row);
    }
    return d.b;
}

// Width 9 is chosen because neither the 1-bit row nor the 8-bit row ends on a 4-byte boundary, so
// a stride computed without padding would show up in the sizes and in the pixel positions.
TEST_F(ShapeBitmapTest, MonochromeImagesBecomeEightBits)
{
    CShapeBitmap bmp(Point32{0, 0}, 100, -100);
    ASSERT_TRUE(bmp.SetImage(monoDib(9, 9), 2));
    const BitmapImage* img = bmp.Image();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->colorCount, 256);
    // The shape remembers the depth of the source image, although the stored copy now has 8 bits
    // per pixel.
    EXPECT_EQ(bmp.m_bitsPerPixel, 1);
    ASSERT_EQ(img->upright.size(), 40u + 1024u + 12u * 9u); // rows of 12 bytes
    EXPECT_EQ(img->transposed.size(), 40u + 1024u + 12u * 9u);
    EXPECT_EQ(platform::getLE16(img->upright.data() + 14), 8);
    // The source left its image size field at 0; the expansion has to fill it in, here with 108.
    EXPECT_EQ(platform::getLE32(img->upright.data() + 20), 12u * 9u);
    // Colour entries 0 and 1 from the bitmap, the rest white.
    EXPECT_EQ(platform::getLE32(img->upright.data() + 40), 0u);
    EXPECT_EQ(platform::getLE32(img->upright.data() + 44), 0x00FFFFFFu);
    // Padding entries have all four bytes set, while the white copied from the bitmap keeps its
    // reserved byte at 0. The two values tell copied entries from added ones.
    EXPECT_EQ(platform::getLE32(img->upright.data() + 48), 0xFFFFFFFFu);
    EXPECT_EQ(platform::getLE32(img->upright.data() + 40 + 4 * 255), 0xFFFFFFFFu);
    // One byte per pixel: the diagonal is set, the rest not.
    const std::uint8_t* bits = img->upright.data() + 1064;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(bits[12 * y + x], x == y ? 1 : 0) << x << "," << y;
    // Width and height exchanged in the transposed header.
    EXPECT_EQ(platform::getLE32(img->transposed.data() + 4), 9u);
}

// The image is 3 x 2, not square, so exchanged dimensions and a wrong row stride cannot cancel
// out. Pixel (row r, column c) of the result must be pixel (row c, column r) of the source: result
// row 2 is {3, 6}, the last column of both source rows.
TEST_F(ShapeBitmapTest, TransposedRowsAreColumns)
{
    // 3 x 2 pixels of 8 bits, no colour table entries needed beyond 256.
    std::vector<std::uint8_t> dib(40 + 1024 + 4 * 2, 0);
    platform::putLE32(dib.data(), 40);
    platform::putLE32(dib.data() + 4, 3);
    platform::putLE32(dib.data() + 8, 2);
    platform::putLE16(dib.data() + 12, 1);
    platform::putLE16(dib.data() + 14, 8);
    const std::uint8_t rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            dib[1064 + 4 * static_cast<std::size_t>(r) + static_cast<std::size_t>(c)] = rows[r][c];
    // The second argument is the number of colour table entries, which puts the pixels at 40 + 4 *
    // 256 = 1064 in both source and result.
    const auto t = BuildTransposed(dib, 256);
    ASSERT_EQ(t.size(), 1064u + 3u * 4u); // three rows of two pixels padded to 4
    const std::uint8_t expected[3][2] = {{1, 4}, {2, 5}, {3, 6}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(t[1064 + 4 * static_cast<std::size_t>(r) + static_cast<std::size_t>(c)], expected[r][c]);
    // A 4-bit image unpacks its high nibble first.
    std::vector<std::uint8_t> nib(40 + 64 + 4, 0);
    platform::putLE32(nib.data(), 40);
    platform::putLE32(nib.data() + 4, 3);
    platform::putLE32(nib.data() + 8, 1);
    // The planes field at offset 12 is left at 0 here, so the expansion must not insist on it
    // being 1.
    platform::putLE16(nib.data() + 14, 4);
    // The 16-entry colour table takes 64 bytes, so pixels start at offset 104. Three pixels use A,
    // B and C; the low nibble of the second byte is padding and must not become a fourth pixel.
    nib[104] = 0xAB;
    nib[105] = 0xC0;
    std::int32_t colors = 0;
    const auto eight = ExpandTo8Bits(nib, 16, colors);
    ASSERT_EQ(eight.size(), 1064u + 4u);
    EXPECT_EQ(colors, 256);
    EXPECT_EQ(eight[1064], 0xA);
    EXPECT_EQ(eight[1065], 0xB);
    EXPECT_EQ(eight[1066], 0xC);
    // Unusable headers are refused.
    std::vector<std::uint8_t> bad = nib;
    // A row this wide would need 50000 bytes and the buffer holds 4. Refusal is signalled by an
    // empty vector, not by an exception.
    platform::putLE32(bad.data() + 4, 100000);
    EXPECT_TRUE(ExpandTo8Bits(bad, 16, colors).empty());
    EXPECT_TRUE(BuildTransposed(std::vector<std::uint8_t>(10, 0), 0).empty());
}

TEST_F(ShapeBitmapTest, CopiesShareOneImage)
{
    auto original = std::make_unique<CShapeBitmap>(Point32{0, 0}, 100, -100);
    ASSERT_TRUE(original->SetImage(monoDib(9, 9), 2));
    auto copy = original->Duplicate();
    auto* c = dynamic_cast<CShapeBitmap*>(copy.get());
    ASSERT_TRUE(c);
    // Compares pointers, not contents: a duplicate must refer to the same image object.
    EXPECT_EQ(c->Image(), original->Image());
    EXPECT_TRUE(c->IsEqual(*original));
    // Destroying the original before touching the copy checks that the copy keeps the shared image
    // alive. An image owned by the first shape alone would leave the later reads and the Draw
    // dangling.
    original.reset();
    ASSERT_TRUE(c->HasImage());
    EXPECT_EQ(c->Image()->upright.size(), 1172u);
    RecordingDC dc;
    c->Draw(dc, 1.0, 0, 0, 0, false);
    EXPECT_EQ(dc.count("StretchDIBits"), 1u);

    CShapeBitmap empty(Point32{0, 0}, 100, -100);
    RecordingDC none;
    empty.Draw(none, 1.0, 0, 0, 0, false);
    EXPECT_EQ(none.count("StretchDIBits"), 0u); // no image: nothing drawn, still a box
    EXPECT_TRUE(empty.HitTest(50, -50, 1.0));
    auto back = shapetest::loadShape(shapetest::storeObject(&empty));
    // The cast to a reference throws if the stream came back as another class, so a wrong type
    // fails the test here.
    EXPECT_EQ(dynamic_cast<CShapeBitmap&>(*back).m_cx, 100);
}

TEST_F(ShapeBitmapTest, FileAndImageImports)
{
    Bytes file;
    const auto dib = monoDib(9, 9);
    // The 14-byte file header ends with the offset of the pixels: 14 + 40 for the info header + 8
    // for two colours = 62. The whole file is 98 bytes.
    file.u8('B').u8('M').i32(static_cast<std::int32_t>(14 + dib.size())).i32(0).i32(14 + 48).raw(dib);
    auto bmp = CShapeBitmap::FromBmpFile(file.b, Point32{0, 0});
    ASSERT_TRUE(bmp);
    // A zero point selects a default origin. Any other point is taken as screen pixels and
    // converted, as the (96, 96) case below shows.
    EXPECT_EQ(bmp->m_origin, (Point32{2500, -2500}));
    const Point32 size = ScreenPixelsToHimetric(9, 9);
    EXPECT_EQ(bmp->m_cx, size.x);
    EXPECT_EQ(bmp->m_cy, size.y);
    // Heights are negative because y grows upwards and the box hangs down from its origin.
    EXPECT_LT(bmp->m_cy, 0);
    EXPECT_EQ(CShapeBitmap::FromBmpFile(file.b, Point32{96, 96})->m_origin, ScreenPixelsToHimetric(96, 96));

    std::vector<std::uint8_t> notBmp = file.b;
    notBmp[0] = 'X';
    EXPECT_FALSE(CShapeBitmap::FromBmpFile(notBmp, Point32{}));
    // At 70 bytes the headers and colours are complete, but 8 of the 36 pixel bytes remain, so
    // checking the headers alone would not catch it.
    EXPECT_FALSE(CShapeBitmap::FromBmpFile(std::vector<std::uint8_t>(file.b.begin(), file.b.begin() + 70), Point32{}));

    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(0, 0, qRgb(255, 0, 0)); // top-left
    auto pasted = CShapeBitmap::FromImage(image, Point32{100, 200});
    ASSERT_TRUE(pasted);
    // Unlike FromBmpFile, FromImage uses the point as given, without converting it.
    EXPECT_EQ(pasted->m_origin, (Point32{100, 200}));
    const auto& up = pasted->Image()->upright;
    // 24 bits per pixel, bottom-up: the top-left pixel is in the last row (B, G, R).
    const std::size_t lastRow = 40 + DibStride(24, 3);
    EXPECT_EQ(up[lastRow + 2], 255);
    EXPECT_EQ(up[lastRow + 0], 0);
    EXPECT_EQ(up[40], 30);
}

// The record is a 40-byte header, then the upright image, then the transposed one. The header
// holds the signed height at offset 20 and the colour count at 24.
TEST_F(ShapeBitmapTest, TransferRecordsCarryTheImageBytes)
{
    CShapeBitmap bmp(Point32{10, 20}, 300, -200);
    ASSERT_TRUE(bmp.SetImage(monoDib(9, 9), 2));
    std::vector<std::uint8_t> rec;
    const std::size_t n = bmp.WriteTransferRecord(&rec);
    EXPECT_EQ(n, 40u + 1172u + 1172u);
    EXPECT_EQ(rec.size(), n);
    EXPECT_EQ(platform::getLE32(rec.data()), 12u);
    EXPECT_EQ(platform::getLE32(rec.data() + 12), 0u);
    EXPECT_EQ(static_cast<std::int32_t>(platform::getLE32(rec.data() + 20)), -200);
    EXPECT_EQ(platform::getLE32(rec.data() + 24), 256u);

    CShapeBitmap pasted(Point32{10, 20}, 300, -200);
    ASSERT_TRUE(pasted.SetFromTransferRecord(rec));
    EXPECT_EQ(pasted.Image()->upright, bmp.Image()->upright);
    EXPECT_EQ(pasted.Image()->transposed, bmp.Image()->transposed);

    // One missing byte at the end must already be enough for a refusal.
    std::vector<std::uint8_t> cut(rec.begin(), rec.end() - 1);
    EXPECT_FALSE(pasted.SetFromTransferRecord(cut));
    std::vector<std::uint8_t> lying = rec;
    // The field at offset 32 gets the largest positive 32-bit value while the record keeps its
    // 2384 bytes, so the reader has to check it against the real length.
    platform::putLE32(lying.data() + 32, 0x7FFFFFFF);
    EXPECT_FALSE(pasted.SetFromTransferRecord(lying));
    EXPECT_FALSE(pasted.SetFromTransferRecord({}));
}

// Handles beyond the origin depend on the size before scaling, compared with a threshold that
// grows as the scale shrinks. A width of 500 passes at scale 1.0 but fails against 1000 at scale
// 0.1.
TEST_F(ShapeBitmapTest, HandlesFollowTheUnscaledSize)
{
    CShapeBitmap bmp(Point32{0, 0}, 500, -50);
    bmp.m_selected = true;
    RecordingDC dc;
    bmp.DrawHandles(dc, 1.0, 0, 0);
    EXPECT_EQ(dc.count("Rectangle"), 3u); // 1, 3 (wide) and 4; not 2 (short)
    dc.clear();
    bmp.DrawHandles(dc, 0.1, 0, 0); // t = 1000: only the origin
    EXPECT_EQ(dc.count("Rectangle"), 1u);
}

// Mutated streams of every class must fail cleanly or load, never crash.
TEST_F(ShapeBitmapTest, ReadersSurviveMutatedStreams)
{
    std::vector<std::unique_ptr<CDravShape>> shapes;
    shapes.push_back(std::make_unique<CShapeLine>(Point32{1, 2}, 3, 4));
    auto pl = std::make_unique<CShapePolyLn>(Point32{1, 2}, Point32{3, 4});
    pl->AddPoint(9, 9);
    shapes.push_back(std::move(pl));
    shapes.push_back(std::make_unique<CShapeOval>(Point32{1, 2}, 3, 4));
    shapes.push_back(std::make_unique<CShapeRect>(Point32{1, 2}, 3, 4));
    shapes.push_back(std::make_unique<CShapePolyGn>(Point32{1, 2}, std::vector<Point32>{{0, 0}, {1, 0}, {0, 1}}, true));
    shapes.push_back(std::make_unique<CShapeArc>(Point32{1, 2}, 3, 4));
    shapes.push_back(std::make_unique<CShapeHalfEllipse>(Point32{1, 2}, 3, 4));
    shapes.push_back(std::make_unique<CShapeBezier>(Point32{1, 2}, Point32{300, 400}));
    auto bmp = std::make_unique<CShapeBitmap>(Point32{1, 2}, 3, 4);
    bmp->SetImage(monoDib(9, 9), 2);
    shapes.push_back(std::move(bmp));
    auto text = std::make_unique<CShapeText>(1, 2, nullptr, kJustifyLeft);
    text->m_text = "hello\r\nworld";
    // Line ends are offsets just past the last character of a line, not counting the break:
    // "hello" ends at 5, "world" runs from 7 to 12.
    text->m_lineEnds = {5, 12};
    shapes.push_back(std::move(text));
    shapes.push_back(std::make_unique<CShapePin>(Point32{1, 2}));
    shapes.push_back(std::make_unique<CEditPin>(Point32{1, 2}, 0));

    // KORVALEN_SHAPE_FUZZ_ROUNDS runs longer (and KORVALEN_SHAPE_FUZZ_SEED elsewhere).
    const char* roundsEnv = std::getenv("KORVALEN_SHAPE_FUZZ_ROUNDS");
    const char* seedEnv = std::getenv("KORVALEN_SHAPE_FUZZ_SEED");
    // Text that is not a number reads as 0 and is raised to one round, so the loop below runs at
    // least once per shape.
    const int rounds = roundsEnv ? std::max(1, std::atoi(roundsEnv)) : 400;
    // The fixed default seed makes a failure repeat on the next run.
    std::mt19937 rng(seedEnv ? static_cast<unsigned>(std::atoi(seedEnv)) : 1234u);
    int loaded = 0, refused = 0;
    for (const auto& shape : shapes) {
        const auto bytes = shapetest::storeObject(shape.get(), 7);
        for (int i = 0; i < rounds; ++i) {
            std::vector<std::uint8_t> m = bytes;
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits; ++e) {
                // Positions run from 6 to the last byte. The stream must be longer than 6 bytes,
                // or the remainder would divide by zero.
                const std::size_t pos = 6 + rng() % (m.size() - 6); // keep the class tag readable
                m[pos] = static_cast<std::uint8_t>(rng());
            }
            // About one stream in four is also cut to between 6 bytes and one byte less than its
            // full length.
            if (rng() % 4 == 0)
                m.resize(6 + rng() % (m.size() - 6));
            // A standard exception from the load or from the later calls counts as refused, so one
            // stream may be counted in both totals. Any other exception type escapes and fails the
            // test.
            try {
                auto s = shapetest::loadShape(m);
                ++loaded;
                // Whatever loaded must draw, hit-test and store without harm.
                RecordingDC dc;
                s->Draw(dc, 1.0, 0, 0, 1, false);
                s->HitTest(5, 5, 1.0);
                std::ostringstream edif;
                s->WriteEdif(0, edif, true);
                shapetest::storeObject(s.get(), 7);
            } catch (const std::exception&) {
                ++refused;
            }
        }
    }
    // Both outcomes must occur; otherwise the mutations were either harmless throughout or fatal
    // throughout, and the loop tested one path.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);

    // Random clipboard records and bitmap files.
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> junk(rng() % 200);
        for (auto& b : junk)
            b = static_cast<std::uint8_t>(rng());
        // Half of the buffers get a valid signature, so the file reader goes past its first check
        // and has to deal with random header fields.
        if (junk.size() >= 2 && i % 2 == 0) {
            junk[0] = 'B';
            junk[1] = 'M';
        }
        CShapeBitmap target;
        // The result is ignored on purpose: random bytes may be accepted or refused, and the check
        // is that the call returns.
        target.SetFromTransferRecord(junk);
        auto fromFile = CShapeBitmap::FromBmpFile(junk, Point32{});
        if (fromFile) {
            RecordingDC dc;
            // Orientation 3 exchanges the axes, so this draw needs the transposed copy as well as
            // the header.
            fromFile->Draw(dc, 1.0, 0, 0, 3, false);
        }
    }
}

} // namespace
