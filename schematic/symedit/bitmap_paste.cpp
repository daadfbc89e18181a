/*
 * Turns encoded picture bytes into a bitmap shape of the symbol. PasteClipboardBitmap walks the
 * format list in order, takes the first format that has data, lets DecodeClipboardImage check and
 * decode it, and hands the resulting shape to the symbol. That first format decides the outcome:
 * when its bytes fail, the later ones are not tried.
 */
#include "schematic/symedit/bitmap_paste.h"

#include "symbols/edit_symbol.h"
#include "symbols/shape_bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <array>

namespace symedit {

namespace {

constexpr std::array<const char*, 5> kImageFormats{"image/png", "image/bmp", "image/x-bmp", "image/jpeg", "image/gif"};
constexpr const char* kUnreadableImage = "The picture on the clipboard cannot be read.";
constexpr const char* kNoMemoryForBitmap = " Not enough memory for pasting Bitmap. ";

} // namespace

std::span<const char* const> ClipboardImageFormats()
{
    return kImageFormats;
}

DecodedImage DecodeClipboardImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    DecodedImage result;
    if (bytes.size() > kMaxPastedImageBytes) {
        result.error =
            "The picture on the clipboard is larger than " + std::to_string(kMaxPastedImageBytes >> 20) + " MB.";
        return result;
    }
    // The buffer and the reader work on this copy, so it has to stay alive until the read below is
    // done.
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The declared size is checked before the decoder allocates anything.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        result.error = kUnreadableImage;
        return result;
    }
    // The product is formed in 64 bits so that large declared sides cannot overflow. With the
    // default limit 2000 x 2000 passes, being exactly 4000000, and 2001 x 2000 is refused.
    if (std::int64_t{size.width()} * size.height() > maxPixels) {
        result.error = "The picture on the clipboard is too large to paste (" + std::to_string(size.width()) + " x " +
                       std::to_string(size.height()) + " pixels).";
        return result;
    }
    // A failed read may leave part of a picture behind, so the image is emptied whenever an error
    // is set.
    if (!reader.read(&result.image) || result.image.size() != size) {
        result.image = QImage();
        result.error = kUnreadableImage;
    }
    return result;
}

BitmapPasteResult PasteClipboardBitmap(const ClipboardFormats& clipboard, symbols::CEditSymbol& symbol,
                                       symbols::Point32 at)
{
    BitmapPasteResult result;
    for (const char* format : kImageFormats) {
        const std::optional<std::vector<std::uint8_t>> bytes = clipboard.Data(format);
        if (!bytes)
            continue;
        result.offered = true;
        const DecodedImage decoded = DecodeClipboardImage(*bytes);
        if (!decoded.error.empty()) {
            result.error = decoded.error;
            return result;
        }
        std::unique_ptr<symbols::CShapeBitmap> shape;
        // Running out of memory and a null shape end in the same message below.
        try {
            shape = symbols::CShapeBitmap::FromImage(decoded.image, at);
        } catch (const std::bad_alloc&) {
            shape.reset();
        }
        if (!shape) {
            result.error = kNoMemoryForBitmap;
            return result;
        }
        result.added = symbol.AddShape(std::move(shape), false, nullptr);
        return result;
    }
    return result;
}

} // namespace symedit
