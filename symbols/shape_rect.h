// Rectangles and rounded rectangles: closed boxes drawn with the shape's
// brush. A rounded rectangle's corner size follows from its box.
#pragma once

#include "symbols/shape_box.h"

namespace symbols {

class CShapeRect : public CBoxShape {
    KORVALEN_DECLARE_SERIAL(CShapeRect)
public:
    CShapeRect() = default;
    CShapeRect(Point32 origin, std::int32_t cx, std::int32_t cy) : CBoxShape(origin, cx, cy) {}
    // Origin (min x, min y), size (|x2 - x1|, |y2 - y1|), fill 0.
    CShapeRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    CShapeRect(const CShapeRect& other) = default;

    // From a 7.x rectangle record (10 bytes): filled with the line colour, not
    // normalized. Null when fewer than 10 bytes are left.
    static std::unique_ptr<CShapeRect> FromOldRecord(OldRecordCursor& cursor);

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
    virtual std::int32_t TransferKind() const { return kTransferRect; }
};

class CShapeRoundRect : public CShapeRect {
    KORVALEN_DECLARE_SERIAL(CShapeRoundRect)
public:
    CShapeRoundRect() = default;
    CShapeRoundRect(Point32 origin, std::int32_t cx, std::int32_t cy) : CShapeRect(origin, cx, cy) {}
    CShapeRoundRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) : CShapeRect(x1, y1, x2, y2) {}
    CShapeRoundRect(const CShapeRoundRect& other) = default;

    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;

    // The corner size of a placed box: a quarter of its smaller side.
    static std::int32_t CornerSize(Point32 a, Point32 b);

protected:
    std::int32_t TransferKind() const override { return kTransferRoundRect; }
    void DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int orientation) override;
    bool OutlineAtZero() const override { return true; }
};

} // namespace symbols
