// Ovals: an ellipse inscribed in the box from the origin to origin + (cx, cy).
#pragma once

#include "symbols/shape_box.h"

namespace symbols {

class CShapeOval : public CBoxShape {
    KORVALEN_DECLARE_SERIAL(CShapeOval)
public:
    CShapeOval() = default;
    CShapeOval(Point32 origin, std::int32_t cx, std::int32_t cy) : CBoxShape(origin, cx, cy) {}
    // From two corners: origin (min x, min y), size (max - min).
    CShapeOval(Point32 corner1, Point32 corner2);
    CShapeOval(const CShapeOval& other) = default;

    // From a 7.x circle record (two diametrically opposite points, 10 bytes);
    // hollow. Null when fewer than 10 bytes are left.
    static std::unique_ptr<CShapeOval> FromOldRecord(OldRecordCursor& cursor);

    void serialize(platform::Archive& ar) override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    void SwapGeometry(CDravShape& other) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    bool IsEqual(const CDravShape& other) const override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureClosed; }

protected:
    void DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int orientation) override;
};

} // namespace symbols
