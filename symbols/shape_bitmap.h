// A device-independent bitmap placed in a box. Every image is held upright
// and transposed, so that drawing at an axis-exchanging orientation uses the
// other copy; copies of a shape (duplicates, undo copies) share one image.
#pragma once

#include "symbols/shape_box.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

class QImage;

namespace symbols {

// A packed DIB: BITMAPINFOHEADER (40 bytes), colour table, pixel rows.
struct DibInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitCount = 0;
    std::int32_t colorCount = 0; // entries of the colour table
    std::size_t headerSize = 0;  // 40 + 4 x colour count
};
// Reads and checks the header of a packed DIB; false when it is not one this
// code can use (sizes beyond the buffer, unsupported depths).
bool ReadDibInfo(std::span<const std::uint8_t> dib, std::int32_t colorCount, DibInfo& info);
// Bytes of a DIB row of w pixels at b bits per pixel.
std::size_t DibStride(std::int32_t bits, std::int32_t width);

// The image shared by a bitmap shape and its copies.
struct BitmapImage {
    std::vector<std::uint8_t> upright;
    std::vector<std::uint8_t> transposed;
    std::int32_t colorCount = 0;
};

class CShapeBitmap : public CBoxShape {
    KORVALEN_DECLARE_SERIAL(CShapeBitmap)
public:
    CShapeBitmap() = default;
    CShapeBitmap(Point32 origin, std::int32_t cx, std::int32_t cy) : CBoxShape(origin, cx, cy) {}
    CShapeBitmap(const CShapeBitmap& other);

    // The import of a ".bmp" file's bytes; origin in screen pixels, or (0, 0)
    // for (2500, -2500). Null when the bytes are not a usable bitmap.
    static std::unique_ptr<CShapeBitmap> FromBmpFile(std::span<const std::uint8_t> file, Point32 originPixels);
    // The paste of a clipboard image at an origin in symbol units.
    static std::unique_ptr<CShapeBitmap> FromImage(const QImage& image, Point32 origin);
    // Takes the image of a kind-12 clipboard record; false (nothing changed)
    // when the record is malformed.
    bool SetFromTransferRecord(std::span<const std::uint8_t> record);

    // Sets a new image from an upright packed DIB: expands it to 8 bits per
    // pixel when shallower and builds the transposed copy. False when the DIB
    // is not usable.
    bool SetImage(std::vector<std::uint8_t> dib, std::int32_t colorCount);
    // flag = 1 when the image drawn last was the upright one.
    void SyncFlag();
    bool HasImage() const { return m_image && !m_image->upright.empty(); }
    const BitmapImage* Image() const { return m_image.get(); }

    void serialize(platform::Archive& ar) override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    void DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    void SwapGeometry(CDravShape& other) override;
    void Rotate90About(std::int32_t cx, std::int32_t cy) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    void Invalidate(CShapeView& view, DeviceContext* dc) const override;
    bool IsEqual(const CDravShape& other) const override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureLine; }

    std::int32_t m_flag = 0;
    std::int32_t m_bitsPerPixel = 0; // depth of the source image

private:
    std::shared_ptr<const BitmapImage> m_image;
    bool m_currentIsUpright = true;
};

// The upright DIB expanded to 8 bits per pixel (1 and 4 bits; others as
// they are); empty when the DIB is not usable.
std::vector<std::uint8_t> ExpandTo8Bits(std::span<const std::uint8_t> dib, std::int32_t colorCount,
                                        std::int32_t& newColorCount);
// The DIB with rows and columns exchanged (8, 16 and 24 bits per pixel);
// empty when the DIB is not usable.
std::vector<std::uint8_t> BuildTransposed(std::span<const std::uint8_t> dib, std::int32_t colorCount);
// Screen pixels to 0.01 mm (y negated) at the screen's resolution.
Point32 ScreenPixelsToHimetric(std::int32_t x, std::int32_t y);

} // namespace symbols
