// A straight line from the origin to origin + (dx, dy), with optional arrow
// heads at either end.
#pragma once

#include "symbols/drav_shape.h"

namespace symbols {

class CShapeLine : public CDravShape {
    KORVALEN_DECLARE_SERIAL(CShapeLine)
public:
    CShapeLine() = default;
    CShapeLine(Point32 origin, std::int32_t dx, std::int32_t dy) : CDravShape(origin), m_dx(dx), m_dy(dy) {}
    // From two end points.
    CShapeLine(Point32 start, Point32 end) : CDravShape(start), m_dx(end.x - start.x), m_dy(end.y - start.y) {}
    CShapeLine(const CShapeLine& other);

    // From a 7.x line record (10 bytes). Null when fewer are left.
    static std::unique_ptr<CShapeLine> FromOldRecord(OldRecordCursor& cursor);

    void serialize(platform::Archive& ar) override;
    Rect32 GetBoundingRect() const override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    void DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0) override;
    void Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, std::int32_t dx,
              std::int32_t dy, int handle, bool first, bool commit) override;
    void DragConstrained(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                         std::int32_t dy, int handle, bool first, bool commit) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    bool IsInRect(const Rect32& rect) const override;
    int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const override;
    Point32 GetHandlePoint(int handle) const override;
    void SwapGeometry(CDravShape& other) override;
    void FlipHorizontal(std::int32_t cx, std::int32_t cy) override;
    void FlipVertical(std::int32_t cx, std::int32_t cy) override;
    void Rotate90About(std::int32_t cx, std::int32_t cy) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    void Invalidate(CShapeView& view, DeviceContext* dc) const override;
    void Scale(double factor) override;
    Point32 SnapPoint(std::int32_t x, std::int32_t y, double scale) const override;
    bool IsEqual(const CDravShape& other) const override;
    void RotateAboutOrigin() override;
    void FlipAboutOrigin() override;
    bool IsDegenerate() const override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureLine; }

    Point32 End() const { return {m_origin.x + m_dx, m_origin.y + m_dy}; }
    // The direction of the unrotated line (radians).
    double Direction() const;

    std::int32_t m_dx = 0;
    std::int32_t m_dy = 0;
    std::int32_t m_arrowEnds = 0;  // 0 none, 1 start, 2 end, 3 both
    std::int32_t m_arrowStyle = 0; // 0 triangular, 1 notched

private:
    Point32 m_constrained;
    bool m_constrainedActive = false;
};

// The four points (tip, side one, back, side two) of an arrow head with its
// tip at tip pointing back along angle t, of length len and notch length
// notch.
void ArrowHeadPoints(Point32 tip, double t, double len, double notch, bool notched, Point32 out[4]);

// Hit test of a point against the line through (x, y) + (dx, dy) with
// tolerance d (the line test of lines and polyline segments).
bool HitLineSegment(std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy, std::int64_t px, std::int64_t py,
                    std::int64_t d);

} // namespace symbols
