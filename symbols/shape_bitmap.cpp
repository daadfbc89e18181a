/*
 * Turns packed DIB bytes into a drawable shape and moves that shape through import, drawing,
 * rotation, storage and clipboard records. FromBmpFile and FromImage build an upright DIB and pass
 * it to SetImage, which checks it, widens shallow pixels to 8 bits and adds a transposed copy.
 * Draw selects one of the two buffers from m_flag and the orientation and records the choice in
 * m_currentIsUpright. Rotate90About turns that record back into m_flag through SyncFlag, so a
 * rotation depends on the state left by the last draw, load or image change.
 */
#include "symbols/shape_bitmap.h"

#include "platform/records.h"
#include "symbols/edif_output.h"
#include "symbols/gdi_utils.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace symbols {

KORVALEN_IMPLEMENT_SERIAL(CShapeBitmap, CDravShape, 0)

namespace {
constexpr std::size_t kInfoHeader = 40;
// Limit for header, colour table and rows together, as ReadDibInfo adds them up from the header
// fields.
constexpr std::int64_t kMaxImageBytes = 256ll * 1024 * 1024;

// Does no bounds check, so callers make sure that off + 4 bytes exist first.
std::int32_t readI32(std::span<const std::uint8_t> b, std::size_t off)
{
    return static_cast<std::int32_t>(platform::getLE32(b.data() + off));
}
// Stores little-endian whatever the host order; -2 becomes FE FF FF FF. A field beyond the buffer
// is silently left out.
void writeI32(std::vector<std::uint8_t>& b, std::size_t off, std::int32_t v)
{
    if (b.size() < off + 4)
        return;
    for (std::size_t i = 0; i < 4; ++i)
        b[off + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}
void writeU16(std::vector<std::uint8_t>& b, std::size_t off, std::uint16_t v)
{
    if (b.size() < off + 2)
        return;
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Gives a full table for indexed depths and 0 for 16 and 24 bits, where the pixel rows follow the
// 40-byte header directly.
std::int32_t colorsForDepth(std::int32_t bits)
{
    return bits <= 1 ? 2 : bits <= 4 ? 16 : bits <= 8 ? 256 : 0;
}
} // namespace

std::size_t DibStride(std::int32_t bits, std::int32_t width)
{
    // Rows are padded to whole 32-bit words. For 24 bits and width 10: 240 + 31 = 271, shifted by
    // 5 gives 8 words, so 32 bytes. The 64-bit product keeps bits * width from overflowing.
    return static_cast<std::size_t>(((static_cast<std::int64_t>(bits) * width + 31) >> 5) * 4);
}

bool ReadDibInfo(std::span<const std::uint8_t> dib, std::int32_t colorCount, DibInfo& info)
{
    // The length test comes before any header read. The colour count is the caller's, not the
    // header's, and its limit of 256 is what lets ExpandTo8Bits copy the table into a fixed 1024
    // bytes.
    if (dib.size() < kInfoHeader || colorCount < 0 || colorCount > 256)
        return false;
    info.width = readI32(dib, 4);
    info.height = readI32(dib, 8);
    info.bitCount = platform::getLE16(dib.data() + 14);
    info.colorCount = colorCount;
    info.headerSize = kInfoHeader + 4 * static_cast<std::size_t>(colorCount);
    // A negative height, which marks a top-down DIB, is refused, so the rest of the code can rely
    // on bottom-up rows. The upper bounds also keep the size computation below far inside 64 bits.
    if (info.width <= 0 || info.height <= 0 || info.width > 65535 || info.height > 65535)
        return false;
    if (info.bitCount != 1 && info.bitCount != 4 && info.bitCount != 8 && info.bitCount != 16 && info.bitCount != 24)
        return false;
    // An 8-bit 10 x 10 image with 256 colours needs 1064 + 12 * 10 = 1184 bytes. Extra bytes at
    // the end of the buffer are accepted.
    const auto need = static_cast<std::int64_t>(info.headerSize) +
                      static_cast<std::int64_t>(DibStride(info.bitCount, info.width)) * info.height;
    return need <= kMaxImageBytes && static_cast<std::int64_t>(dib.size()) >= need;
}

std::vector<std::uint8_t> ExpandTo8Bits(std::span<const std::uint8_t> dib, std::int32_t colorCount,
                                        std::int32_t& newColorCount)
{
    DibInfo in;
    if (!ReadDibInfo(dib, colorCount, in))
        return {};
    // Deeper images pass through as a plain copy, with their colour count unchanged.
    if (in.bitCount >= 8) {
        newColorCount = colorCount;
        return std::vector<std::uint8_t>(dib.begin(), dib.end());
    }
    const std::size_t srcStride = DibStride(in.bitCount, in.width), dstStride = DibStride(8, in.width);
    // The result has a full 256-entry table whatever the source had, so its pixels start at 40 +
    // 1024. Zero filling also clears the row padding.
    std::vector<std::uint8_t> out(kInfoHeader + 1024 + dstStride * static_cast<std::size_t>(in.height), 0);
    std::memcpy(out.data(), dib.data(), kInfoHeader + 4 * static_cast<std::size_t>(colorCount));
    // Entries the source did not define become white; a 16-colour image keeps entries 0 to 15 and
    // gets 240 white ones.
    for (std::size_t i = static_cast<std::size_t>(colorCount); i < 256; ++i)
        std::memset(out.data() + kInfoHeader + 4 * i, 0xFF, 4);
    for (std::int32_t row = 0; row < in.height; ++row) {
        const std::uint8_t* src = dib.data() + in.headerSize + srcStride * static_cast<std::size_t>(row);
        std::uint8_t* dst = out.data() + kInfoHeader + 1024 + dstStride * static_cast<std::size_t>(row);
        for (std::int32_t x = 0; x < in.width; ++x) {
            // The leftmost pixel sits in the highest bits. At 4 bits the byte 0xA3 yields 10 then
            // 3; at 1 bit pixel 10 comes from byte 1, shifted right by 5.
            if (in.bitCount == 4)
                dst[x] = (x % 2 == 0) ? (src[x / 2] >> 4) : (src[x / 2] & 0x0F);
            else
                dst[x] = (src[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    // The copied header still describes the shallow source, so the depth at offset 14 and the
    // image size at offset 20 have to be rewritten.
    writeU16(out, 14, 8);
    writeI32(out, 20, static_cast<std::int32_t>(dstStride * static_cast<std::size_t>(in.height)));
    newColorCount = 256;
    return out;
}

// Source column i becomes output row i. Pixels are moved as whole bytes, which is why depths below
// 8 are refused and SetImage runs ExpandTo8Bits first.
std::vector<std::uint8_t> BuildTransposed(std::span<const std::uint8_t> dib, std::int32_t colorCount)
{
    DibInfo in;
    if (!ReadDibInfo(dib, colorCount, in) || in.bitCount < 8)
        return {};
    const std::size_t bytesPerPixel = static_cast<std::size_t>(in.bitCount / 8);
    // The output stride comes from the source height, since that is the new width. For a 3 x 2
    // image at 24 bits the strides are 12 and 8, so the pixel at column 2, row 1 moves from offset
    // 58 to 59.
    const std::size_t srcStride = DibStride(in.bitCount, in.width), dstStride = DibStride(in.bitCount, in.height);
    std::vector<std::uint8_t> out(in.headerSize + static_cast<std::size_t>(in.width) * dstStride, 0);
    std::memcpy(out.data(), dib.data(), in.headerSize);
    for (std::int32_t i = 0; i < in.width; ++i) {
        std::uint8_t* dst = out.data() + in.headerSize + dstStride * static_cast<std::size_t>(i);
        for (std::int32_t r = 0; r < in.height; ++r) {
            const std::uint8_t* src = dib.data() + in.headerSize + srcStride * static_cast<std::size_t>(r) +
                                      bytesPerPixel * static_cast<std::size_t>(i);
            std::memcpy(dst + bytesPerPixel * static_cast<std::size_t>(r), src, bytesPerPixel);
        }
    }
    // Width and height change places in the header, so ReadDibInfo on the result computes the
    // stride used above.
    writeI32(out, 4, in.height);
    writeI32(out, 8, in.width);
    writeI32(out, 20, static_cast<std::int32_t>(dstStride * static_cast<std::size_t>(in.width)));
    return out;
}

Point32 ScreenPixelsToHimetric(std::int32_t x, std::int32_t y)
{
    // An inch is 2540 units, so at 96 dots per inch 48 pixels become 1270 across and -1270 down. A
    // resolution that is not positive is replaced by 96, which also avoids a division by zero.
    const platform::DeviceCaps caps = platform::screenDeviceCaps();
    const double dx = caps.logPixelsX > 0 ? caps.logPixelsX : 96, dy = caps.logPixelsY > 0 ? caps.logPixelsY : 96;
    return {TruncToInt(RoundToInt(x * 2540.0 / dx)), TruncToInt(RoundToInt(-y * 2540.0 / dy))};
}

// The copy shares the pixels through the shared pointer. Its m_currentIsUpright is derived from
// the flag rather than copied, as if it had just been drawn at an orientation that does not
// exchange the axes.
CShapeBitmap::CShapeBitmap(const CShapeBitmap& other)
    : CBoxShape(other), m_flag(other.m_flag), m_bitsPerPixel(other.m_bitsPerPixel), m_image(other.m_image),
      m_currentIsUpright(other.m_flag != 1)
{
}

// Everything is built in a new BitmapImage and installed at the end, so an unusable DIB leaves the
// old image in place, while running out of memory drops it. Other shapes that share the old image
// keep it.
bool CShapeBitmap::SetImage(std::vector<std::uint8_t> dib, std::int32_t colorCount)
{
    try {
        DibInfo info;
        if (!ReadDibInfo(dib, colorCount, info))
            return false;
        std::int32_t expandedColors = colorCount;
        std::vector<std::uint8_t> upright = ExpandTo8Bits(dib, colorCount, expandedColors);
        if (upright.empty())
            return false;
        auto image = std::make_shared<BitmapImage>();
        // Must run before upright is moved into the image on the next line.
        image->transposed = BuildTransposed(upright, expandedColors);
        image->upright = std::move(upright);
        image->colorCount = expandedColors;
        m_image = std::move(image);
        // Takes the depth of the DIB passed in, not of the expanded one: a 4-bit image gives 4
        // although its pixels are now held at 8 bits.
        m_bitsPerPixel = info.bitCount;
        m_flag = 0;
        m_currentIsUpright = true;
        return true;
    } catch (const std::bad_alloc&) {
        ShowShapeMessage(" Unable to allocate DIB memory.");
        m_image.reset();
        return false;
    }
}

std::unique_ptr<CShapeBitmap> CShapeBitmap::FromBmpFile(std::span<const std::uint8_t> file, Point32 originPixels)
{
    // Requires the 14-byte file header plus a full info header, so the reads at fixed offsets
    // below stay inside the data.
    if (file.size() < 14 + kInfoHeader || file[0] != 'B' || file[1] != 'M')
        return nullptr;
    const std::span<const std::uint8_t> dib = file.subspan(14);
    const std::int32_t bits = platform::getLE16(dib.data() + 14);
    const std::int32_t depth = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 16 ? 16 : 24;
    std::vector<std::uint8_t> copy(dib.begin(), dib.end());
    std::vector<std::uint8_t>& header = copy;
    // The rounded depth is written to the copy so that the header agrees with the colour count
    // passed to SetImage; a stated depth of 3 is treated as 4 with 16 colours.
    writeU16(header, 14, static_cast<std::uint16_t>(depth));
    auto shape = std::make_unique<CShapeBitmap>();
    if (!shape->SetImage(std::move(copy), colorsForDepth(depth)))
        return nullptr;
    // Reads from the caller's bytes, as the copy has been moved away. SetImage has already
    // confirmed that both sizes are positive.
    const std::int32_t w = readI32(dib, 4), h = readI32(dib, 8);
    const Point32 size = ScreenPixelsToHimetric(w, h);
    // The converted height is negative, so the box runs downwards from its origin, the top left
    // corner.
    shape->m_cx = size.x;
    shape->m_cy = size.y;
    shape->m_origin =
        (originPixels == Point32{}) ? Point32{2500, -2500} : ScreenPixelsToHimetric(originPixels.x, originPixels.y);
    return shape;
}

std::unique_ptr<CShapeBitmap> CShapeBitmap::FromImage(const QImage& image, Point32 origin)
{
    if (image.isNull())
        return nullptr;
    const bool mono = image.depth() == 1;
    const QImage src = mono ? image.convertToFormat(QImage::Format_Mono) : image.convertToFormat(QImage::Format_RGB888);
    const std::int32_t w = src.width(), h = src.height(), bits = mono ? 1 : 24;
    const std::int32_t colors = mono ? 2 : 0;
    const std::size_t stride = DibStride(bits, w);
    // Zero filling matters beyond the pixels: header fields not written below stay 0, which for
    // the compression field means uncompressed, and the row padding is clean.
    std::vector<std::uint8_t> dib(
        kInfoHeader + 4 * static_cast<std::size_t>(colors) + stride * static_cast<std::size_t>(h), 0);
    writeI32(dib, 0, 40);
    writeI32(dib, 4, w);
    writeI32(dib, 8, h);
    writeU16(dib, 12, 1);
    writeU16(dib, 14, static_cast<std::uint16_t>(bits));
    if (mono) {
        for (int i = 0; i < 2; ++i) {
            const QRgb c = src.color(i);
            std::uint8_t* e = dib.data() + kInfoHeader + 4 * static_cast<std::size_t>(i);
            // DIB colour entries are stored blue, green, red, with a fourth byte left at 0.
            e[0] = static_cast<std::uint8_t>(qBlue(c));
            e[1] = static_cast<std::uint8_t>(qGreen(c));
            e[2] = static_cast<std::uint8_t>(qRed(c));
        }
    }
    const std::size_t bitsOffset = kInfoHeader + 4 * static_cast<std::size_t>(colors);
    for (std::int32_t row = 0; row < h; ++row) {
        // DIB rows run bottom-up.
        const uchar* line = src.constScanLine(h - 1 - row);
        std::uint8_t* dst = dib.data() + bitsOffset + stride * static_cast<std::size_t>(row);
        if (mono) {
            // Format_Mono keeps the leftmost pixel in the highest bit, as a DIB does, so rows copy
            // unchanged. Just the used bytes are taken, 2 for a width of 10, because the two
            // formats may pad rows differently.
            std::memcpy(dst, line, static_cast<std::size_t>((w + 7) / 8));
        } else {
            for (std::int32_t x = 0; x < w; ++x) {
                // Format_RGB888 holds red first, a 24-bit DIB blue first, so the outer bytes of
                // the pixel change places.
                dst[3 * x] = line[3 * x + 2];
                dst[3 * x + 1] = line[3 * x + 1];
                dst[3 * x + 2] = line[3 * x];
            }
        }
    }
    auto shape = std::make_unique<CShapeBitmap>();
    if (!shape->SetImage(std::move(dib), colors))
        return nullptr;
    shape->m_origin = origin;
    const Point32 size = ScreenPixelsToHimetric(w, h);
    shape->m_cx = size.x;
    shape->m_cy = size.y;
    return shape;
}

void CShapeBitmap::SyncFlag()
{
    m_flag = m_currentIsUpright ? 1 : 0;
}

// The order of the fields is the stored format, so the reading and writing halves must change
// together. A shape without an image stores zero sizes and loads with an empty BitmapImage, for
// which HasImage is false.
void CShapeBitmap::serialize(platform::Archive& ar)
{
    CDravShape::serialize(ar);
    if (ar.isStoring()) {
        const std::int32_t colors = m_image ? m_image->colorCount : 0;
        const auto up = static_cast<std::int32_t>(m_image ? m_image->upright.size() : 0);
        const auto tr = static_cast<std::int32_t>(m_image ? m_image->transposed.size() : 0);
        ar << m_cx << m_cy << colors << up << tr << m_flag;
        if (m_image) {
            ar.write(m_image->upright.data(), m_image->upright.size());
            ar.write(m_image->transposed.data(), m_image->transposed.size());
        }
        return;
    }
    std::int32_t colors = 0, up = 0, tr = 0;
    ar >> m_cx >> m_cy >> colors >> up >> tr >> m_flag;
    CheckStoredCoordinates({m_cx, m_cy});
    // Checked before any buffer is sized, so a damaged count cannot ask for more memory than the
    // archive has data. The sum is taken in 64 bits because two large 32-bit sizes could overflow.
    if (up < 0 || tr < 0 || static_cast<std::uint64_t>(up) + static_cast<std::uint64_t>(tr) > ar.remainingBytes())
        throw platform::ArchiveError(platform::ArchiveCause::EndOfFile, "bitmap image sizes beyond the data");
    m_image.reset();
    auto image = std::make_shared<BitmapImage>();
    bool ok = true;
    try {
        image->upright.resize(static_cast<std::size_t>(up));
        image->transposed.resize(static_cast<std::size_t>(tr));
    } catch (const std::bad_alloc&) {
        ShowShapeMessage(" Unable to allocate DIB memory.");
        ok = false;
    }
    if (!ok) {
        // The image bytes are still consumed so that what follows reads correctly.
        std::uint8_t chunk[4096];
        // Drains through a small stack buffer because an allocation has just failed. 5000 bytes
        // are taken as 4096 and then 904.
        for (std::uint64_t left = static_cast<std::uint64_t>(up) + static_cast<std::uint64_t>(tr); left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof chunk));
            ar.readExact(chunk, n);
            left -= n;
        }
        return;
    }
    ar.readExact(image->upright.data(), image->upright.size());
    ar.readExact(image->transposed.data(), image->transposed.size());
    image->colorCount = colors;
    DibInfo info;
    if (ReadDibInfo(image->upright, colors, info))
        m_bitsPerPixel = info.bitCount;
    m_image = std::move(image);
    m_currentIsUpright = m_flag != 1;
}

std::unique_ptr<CDravShape> CShapeBitmap::Duplicate() const
{
    return DuplicateAs(*this, "Not enough memory to duplicate bitmap.");
}

// With m_flag at 1 the transposed copy serves plain orientations and the upright one the
// axis-exchanging ones; any other value means the reverse. The choice is recorded even if nothing
// can be drawn.
void CShapeBitmap::Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, bool)
{
    const bool exchange = IsAxisExchanging(orientation);
    const bool upright = exchange ? m_flag == 1 : m_flag != 1;
    m_currentIsUpright = upright;
    if (!m_image)
        return;
    const std::vector<std::uint8_t>& buffer = upright ? m_image->upright : m_image->transposed;
    DibInfo info;
    // Loaded and transferred images are stored without being refused for a bad header, so the
    // chosen buffer is checked here. This also guarantees that the split at headerSize below lies
    // inside it.
    if (!ReadDibInfo(buffer, m_image->colorCount, info))
        return;
    std::int32_t w = m_cx, h = m_cy;
    // The signs carry the mirroring: StretchDIBits flips the image along an axis whose extent is
    // negative. Orientation 2 negates both extents, while 1, 3, 6 and 8 also trade width for
    // height.
    switch (orientation) {
    case 1:
        w = -m_cy;
        h = m_cx;
        break;
    case 2:
        w = -m_cx;
        h = -m_cy;
        break;
    case 3:
        w = m_cy;
        h = -m_cx;
        break;
    case 5:
        w = -m_cx;
        h = m_cy;
        break;
    case 6:
        w = -m_cy;
        h = -m_cx;
        break;
    case 7:
        w = m_cx;
        h = -m_cy;
        break;
    case 8:
        w = m_cy;
        h = m_cx;
        break;
    default: break;
    }
    Point32 a, b;
    PlaceBox(x0, y0, scale, orientation, a, b);
    // An axis-exchanging orientation starts at the corner opposite the origin, and the extents
    // chosen above run from there.
    const Point32 anchor = exchange ? b : a;
    // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining their bits,
    // which would distort the colours.
    dc.setStretchBltMode(platform::COLORONCOLOR);
    const std::span<const std::uint8_t> all(buffer);
    SafeStretchDIBits(dc, anchor.x, anchor.y, TruncToInt(scale * w), TruncToInt(scale * h), 0, 0, info.width,
                      info.height, all.subspan(info.headerSize), all.first(info.headerSize), platform::DIB_RGB_COLORS,
                      platform::SRCCOPY);
}

void CShapeBitmap::DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0)
{
    if (!m_selected || scale <= 0)
        return;
    // The threshold is brought into shape units by dividing by the scale, hence the test for a
    // positive scale above.
    const std::int32_t t = TruncToInt(kHandleHalf / scale);
    const bool wide = std::abs(m_cx) > t, tall = std::abs(m_cy) > t;
    std::vector<Point32> placed;
    auto add = [&](int h) {
        const Point32 p = GetHandlePoint(h);
        placed.push_back(PlainPlace(x0, y0, scale, p.x, p.y));
    };
    add(1);
    if (wide)
        add(3);
    if (tall)
        add(2);
    if (wide || tall)
        add(4);
    DrawHandleSquares(dc, placed);
}

// The whole area counts as a hit, not just the outline. Extents may be negative, so the bounds are
// sorted, and the upper ones are exclusive: origin (2500, -2500) with size 1000 x -500 covers x
// 2500 to 3499 and y -3000 to -2501.
bool CShapeBitmap::HitTest(std::int32_t x, std::int32_t y, double) const
{
    const std::int64_t x2 = static_cast<std::int64_t>(m_origin.x) + m_cx,
                       y2 = static_cast<std::int64_t>(m_origin.y) + m_cy;
    return std::min<std::int64_t>(m_origin.x, x2) <= x && x < std::max<std::int64_t>(m_origin.x, x2) &&
           std::min<std::int64_t>(m_origin.y, y2) <= y && y < std::max<std::int64_t>(m_origin.y, y2);
}

void CShapeBitmap::SwapGeometry(CDravShape& other)
{
    auto* o = dynamic_cast<CShapeBitmap*>(&other);
    if (!o)
        return;
    std::swap(m_origin, o->m_origin);
    std::swap(m_cx, o->m_cx);
    std::swap(m_cy, o->m_cy);
    std::swap(m_selected, o->m_selected);
    // Image and flag travel together, because the flag says which buffer of that image to draw.
    // Both records of the current copy are then derived again.
    std::swap(m_image, o->m_image);
    std::swap(m_flag, o->m_flag);
    m_currentIsUpright = m_flag != 1;
    o->m_currentIsUpright = o->m_flag != 1;
}

void CShapeBitmap::Rotate90About(std::int32_t cx0, std::int32_t cy0)
{
    const Point32 o = m_origin;
    // The new origin is the turned opposite corner, unlike in CBoxShape, so the extents get the
    // opposite signs. A 10 x 4 box at (0, 0) turned about (0, 0) gets origin (4, -10) and size -4
    // x 10, covering x 0 to 4 and y -10 to 0.
    m_origin = {cx0 + o.y + m_cy - cy0, cx0 + cy0 - o.x - m_cx};
    const std::int32_t w = m_cx;
    m_cx = -m_cy;
    m_cy = w;
    // A shape whose upright copy was current gets flag 1, so the next plain draw uses the
    // transposed copy.
    SyncFlag();
}

// Writes ten 32-bit fields, 40 bytes, and then the two buffers. SetFromTransferRecord reads the
// colour count, flag and sizes at offsets 24 to 36, so the field order is fixed.
std::size_t CShapeBitmap::WriteTransferRecord(std::vector<std::uint8_t>* out) const
{
    if (!out)
        return 0;
    const std::size_t up = m_image ? m_image->upright.size() : 0, tr = m_image ? m_image->transposed.size() : 0;
    AppendLE32(*out, static_cast<std::int32_t>(kTransferBitmap));
    AppendLE32(*out, m_origin.x);
    AppendLE32(*out, m_origin.y);
    AppendLE32(*out, std::int32_t{0});
    AppendLE32(*out, m_cx);
    AppendLE32(*out, m_cy);
    AppendLE32(*out, m_image ? m_image->colorCount : 0);
    AppendLE32(*out, m_flag);
    AppendLE32(*out, static_cast<std::int32_t>(up));
    AppendLE32(*out, static_cast<std::int32_t>(tr));
    if (m_image) {
        out->insert(out->end(), m_image->upright.begin(), m_image->upright.end());
        out->insert(out->end(), m_image->transposed.begin(), m_image->transposed.end());
    }
    return 40 + up + tr;
}

// Takes over the image and flag but not the origin and size in the record. The new image is
// complete before any member changes, so a failed allocation leaves the shape as it was.
bool CShapeBitmap::SetFromTransferRecord(std::span<const std::uint8_t> record)
{
    if (record.size() < 40 || readI32(record, 0) != kTransferBitmap)
        return false;
    const std::int32_t colors = readI32(record, 24), flag = readI32(record, 28);
    const std::int32_t up = readI32(record, 32), tr = readI32(record, 36);
    // The first test guarantees at least 40 bytes, so the subtraction cannot wrap. A record of 140
    // bytes admits sizes 60 and 40; further bytes are ignored.
    if (up < 0 || tr < 0 || record.size() - 40 < static_cast<std::uint64_t>(up) + static_cast<std::uint64_t>(tr))
        return false;
    try {
        auto image = std::make_shared<BitmapImage>();
        image->upright.assign(record.begin() + 40, record.begin() + 40 + up);
        image->transposed.assign(record.begin() + 40 + up, record.begin() + 40 + up + tr);
        image->colorCount = colors;
        m_image = std::move(image);
        m_flag = flag;
        m_currentIsUpright = flag != 1;
        return true;
    } catch (const std::bad_alloc&) {
        ShowShapeMessage(" Unable to allocate DIB memory.");
        return false;
    }
}

void CShapeBitmap::Invalidate(CShapeView& view, DeviceContext* dc) const
{
    InvalidateSymbolRect(view, dc, GetBoundingRect(), 0);
}

bool CShapeBitmap::IsEqual(const CDravShape& other) const
{
    const auto* o = dynamic_cast<const CShapeBitmap*>(&other);
    // Compares the shared image by pointer, not by pixels: a duplicate matches its source, but two
    // separate imports of the same picture do not.
    return o && m_origin == o->m_origin && m_cx == o->m_cx && m_cy == o->m_cy && m_image == o->m_image;
}

void CShapeBitmap::WriteEdif(int level, std::ostream& out, bool) const
{
    const std::int32_t x = m_origin.x, y = m_origin.y;
    EdifWriteLine(level, "(comment \"Color bitmap not supported in EDIF 200.\")", out);
    // The first five points close the outline, and the sixth adds a diagonal from the origin to
    // the opposite corner.
    const Point32 pts[6] = {{x, y}, {x + m_cx, y}, {x + m_cx, y + m_cy}, {x, y + m_cy}, {x, y}, {x + m_cx, y + m_cy}};
    EdifWritePointList(level, "(path", pts, out);
}

} // namespace symbols
