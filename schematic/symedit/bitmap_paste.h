// Images that other programs put on the clipboard (PNG, BMP, JPEG, GIF)
// pasted into the symbol as bitmap shapes. The bytes are outside input: the
// image's declared size is read before any pixel is decoded, and an image
// of more than kMaxPastedBitmapPixels pixels or kMaxPastedImageBytes bytes
// is refused with a message, so a paste never holds more than a few tens of
// megabytes whatever the clipboard claims.
#pragma once

#include "schematic/symedit/clipboard_paste.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <string>

namespace symbols {
class CEditSymbol;
} // namespace symbols

namespace symedit {

inline constexpr const char* kPasteBitmapCaption = "Paste Bitmap";
inline constexpr std::int64_t kMaxPastedBitmapPixels = 4'000'000;
inline constexpr std::size_t kMaxPastedImageBytes = std::size_t{16} << 20;

// The image types read from the clipboard, in the order they are tried.
std::span<const char* const> ClipboardImageFormats();

struct DecodedImage {
    QImage image;
    std::string error; // empty when the image was decoded
};

// Decodes the bytes of an image format; maxPixels bounds its declared size.
DecodedImage DecodeClipboardImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels = kMaxPastedBitmapPixels);

struct BitmapPasteResult {
    bool offered = false; // an image format was on the clipboard
    bool added = false;
    std::string error;
};

// The first image on the clipboard as a bitmap shape with its top-left
// corner at the point (drawing units), added unselected as its own undo step.
BitmapPasteResult PasteClipboardBitmap(const ClipboardFormats& clipboard, symbols::CEditSymbol& symbol,
                                       symbols::Point32 at);

} // namespace symedit
