// Images and SVG pictures of other programs pasted into the symbol: decoded
// within a size bound, placed at the paste point, and never taken when the
// symbol's own formats are on the clipboard.
#include "schematic/symedit/bitmap_paste.h"
#include "schematic/symedit/clipboard_paste.h"
#include "schematic/symedit/svg_reader.h"
#include "schematic/symedit/tests/map_clipboard.h"
#include "symbols/edit_symbol.h"
#include "symbols/shape_bitmap.h"
#include "symbols/shape_line.h"
#include "symbols/symbol_clipboard.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace symedit;
using symbols::Point32;

namespace {

using symedittest::MapClipboard;

// Qt's own encoder makes the file, so the good cases decode a real PNG or BMP of the given size.
std::vector<std::uint8_t> EncodedImage(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

std::uint32_t PngChunkCrc(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= bytes[i];
        // Bitwise CRC-32 as PNG uses it: the subtraction gives an all-ones mask when the low bit
        // is set and zero otherwise, so the polynomial is applied only for set bits.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBE32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // PNG stores its numbers high byte first: 30000 is written as 00 00 75 30.
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void AppendPngChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBE32(png, static_cast<std::uint32_t>(data.size()));
    // Taken after the length, because a PNG chunk's checksum covers the type and the data but not
    // the length, which in turn counts the data alone.
    const std::size_t from = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBE32(png, PngChunkCrc(png, from, png.size()));
}

// A PNG whose header claims a size, with an empty image data chunk.
std::vector<std::uint8_t> ClaimedPng(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    PutBE32(header, width);
    PutBE32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    AppendPngChunk(png, "IHDR", header);
    // The chunk is well formed but holds no pixels, so a small claimed size has to fail in
    // decoding, while a huge one has to be refused for its size.
    AppendPngChunk(png, "IDAT", {});
    AppendPngChunk(png, "IEND", {});
    return png;
}

std::vector<std::uint8_t> TruncatedPng()
{
    std::vector<std::uint8_t> png = EncodedImage(64, 64, "PNG");
    png.resize(png.size() / 2);
    return png;
}

TEST(BitmapPaste, ImagesAreDecodedWithinTheirBound)
{
    // The 3 x 2 image has 6 pixels: a bound of 6 takes it and one of 5 does not, so the bound is
    // inclusive. The 30000 x 30000 header claims 900 million pixels in a file of a few dozen
    // bytes, and the expected message quotes that claim.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int64_t maxPixels;
        const char* error; // empty when the image decodes
    } cases[] = {
        {"png", EncodedImage(3, 2, "PNG"), kMaxPastedBitmapPixels, ""},
        {"bmp", EncodedImage(3, 2, "BMP"), kMaxPastedBitmapPixels, ""},
        {"at the bound", EncodedImage(3, 2, "PNG"), 6, ""},
        {"over the bound", EncodedImage(3, 2, "PNG"), 5, "too large to paste (3 x 2 pixels)"},
        {"huge claim", ClaimedPng(30000, 30000), kMaxPastedBitmapPixels, "too large to paste (30000 x 30000"},
        {"pixels missing", ClaimedPng(64, 64), kMaxPastedBitmapPixels, "cannot be read"},
        {"cut short", TruncatedPng(), kMaxPastedBitmapPixels, "cannot be read"},
        {"noise", std::vector<std::uint8_t>(200, 0x5a), kMaxPastedBitmapPixels, "cannot be read"},
        {"empty", {}, kMaxPastedBitmapPixels, "cannot be read"},
        {"too many bytes", std::vector<std::uint8_t>(kMaxPastedImageBytes + 1, 0), kMaxPastedBitmapPixels,
         "larger than 16 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage decoded = DecodeClipboardImage(c.bytes, c.maxPixels);
        // The cases that decode all hold a 3 x 2 image, which is why one size serves for them.
        if (*c.error == '\0') {
            EXPECT_EQ(decoded.error, "");
            EXPECT_EQ(decoded.image.size(), QSize(3, 2));
        } else {
            // Only a part of the message is compared; the full text is printed on failure.
            EXPECT_NE(decoded.error.find(c.error), std::string::npos) << decoded.error;
            EXPECT_TRUE(decoded.image.isNull());
        }
    }
}

// Each test fills the clipboard first and then calls Paste, which works on the fixture's own
// symbol; gtest builds a new fixture for every test, so nothing carries over.
class PictureFormatsPaste : public ::testing::Test {
protected:
    PasteOutcome Paste()
    {
        PasteSettings settings;
        settings.pastePoint = {5000, -6000};
        return PasteIntoSymbol(clipboard, symbol, settings);
    }
    std::size_t CountBitmaps() const
    {
        std::size_t n = 0;
        // Shapes are held by base pointer, so the cast is what tells a bitmap from the others.
        for (const auto& shape : symbol.m_shapes)
            n += dynamic_cast<const symbols::CShapeBitmap*>(shape.get()) != nullptr ? 1 : 0;
        return n;
    }
    MapClipboard clipboard;
    symbols::CEditSymbol symbol;
};

TEST_F(PictureFormatsPaste, AnImageBecomesABitmapAtThePastePoint)
{
    clipboard.formats["image/png"] = EncodedImage(4, 4, "PNG");
    const PasteOutcome outcome = Paste();
    EXPECT_TRUE(outcome.bitmapAdded);
    EXPECT_TRUE(outcome.Modified());
    // Stops the test before m_shapes[0] is read from an empty list.
    ASSERT_EQ(CountBitmaps(), 1u);
    EXPECT_EQ(symbol.m_shapes[0]->m_origin, (Point32{5000, -6000}));
    EXPECT_TRUE(static_cast<symbols::CShapeBitmap&>(*symbol.m_shapes[0]).HasImage());
}

// Three formats lie on the clipboard at once, and just the copied line may arrive: one shape, no
// bitmap.
TEST_F(PictureFormatsPaste, TheSymbolsOwnFormatsWinOverItsPictures)
{
    symbols::CEditSymbol source;
    source.AddShape(std::make_unique<symbols::CShapeLine>(Point32{0, 0}, 100, 0), false, nullptr);
    // The transfer block is made from the selection, so the line has to be selected first.
    source.SelectAll(true, nullptr);
    clipboard.formats[symbols::kSymbolFormat] = source.MakeTransferBlock();
    clipboard.formats["image/png"] = EncodedImage(4, 4, "PNG");
    clipboard.formats[kSvgFormat] = {'<', 's', 'v', 'g', '/', '>'};
    const PasteOutcome outcome = Paste();
    EXPECT_TRUE(outcome.pastedSymbolFormats);
    EXPECT_FALSE(outcome.bitmapAdded);
    ASSERT_EQ(symbol.m_shapes.size(), 1u);
    EXPECT_EQ(CountBitmaps(), 0u);
}

// Unlike the symbol's own format, an SVG does not shut out the image beside it. The line gives one
// shape and the separate BMP gives the bitmap, two in all; the image element inside the SVG is
// only counted as left out.
TEST_F(PictureFormatsPaste, AnSvgPictureAndItsImageBothArrive)
{
    const std::string svg = "<svg><line x1='0' y1='0' x2='96' y2='0'/><image/></svg>";
    clipboard.formats[kSvgFormat] = {svg.begin(), svg.end()};
    clipboard.formats["image/bmp"] = EncodedImage(2, 2, "BMP");
    const PasteOutcome outcome = Paste();
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.metafileShapes, 1);
    EXPECT_TRUE(outcome.bitmapAdded);
    EXPECT_EQ(outcome.skipped, "Left out: 1 image.");
    EXPECT_EQ(symbol.m_shapes.size(), 2u);
    EXPECT_EQ(CountBitmaps(), 1u);
}

// Both pictures fail, each for its own reason: the line's end at 1e12 lies beyond the page limits,
// and the PNG claims too many pixels. The failures are reported in separate fields, so the first
// does not hide the second.
TEST_F(PictureFormatsPaste, RefusedPicturesLeaveTheSymbolAsItWas)
{
    const std::string svg = "<svg><line x2='1e12'/></svg>";
    clipboard.formats[kSvgFormat] = {svg.begin(), svg.end()};
    clipboard.formats["image/png"] = ClaimedPng(30000, 30000);
    const PasteOutcome outcome = Paste();
    EXPECT_NE(outcome.error.find("beyond the page limits"), std::string::npos);
    EXPECT_EQ(outcome.errorCaption, "Paste");
    EXPECT_NE(outcome.bitmapError.find("too large"), std::string::npos);
    EXPECT_FALSE(outcome.Modified());
    // Neither picture may leave a partial result behind.
    EXPECT_TRUE(symbol.m_shapes.empty());
}

} // namespace
