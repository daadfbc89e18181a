// One cubic Bezier segment given by four control points relative to the
// origin (point 0 is the origin itself, point 3 the curve's end).
#pragma once

#include "symbols/shape_vertices.h"

namespace symbols {

class CShapeBezier : public CVertexShape {
    KORVALEN_DECLARE_SERIAL(CShapeBezier)
public:
    CShapeBezier() = default;
    // A straight segment to (dx, dy) with the inner points at the thirds.
    CShapeBezier(Point32 origin, std::int32_t dx, std::int32_t dy);
    CShapeBezier(Point32 start, Point32 end) : CShapeBezier(start, end.x - start.x, end.y - start.y) {}
    CShapeBezier(const CShapeBezier& other) : CVertexShape(other) {}

    // Takes exactly four absolute points (any other count changes nothing).
    void SetPoint(const Point32* points, std::size_t n);
    // Control point i becomes (x, y) relative to the origin (i in range).
    void SetPointAt(std::size_t i, std::int32_t x, std::int32_t y);
    // Spreads the control points evenly from (x1, y1) to (x2, y2).
    void SpreadPoints(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // The four absolute control points (missing ones at the origin).
    void ControlPoints(Point32 out[4]) const;

    void serialize(platform::Archive& ar) override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    bool IsInRect(const Rect32& rect) const override;
    void SwapGeometry(CDravShape& other) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    bool HasFreeHandles() const override { return true; }
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureLine; }

protected:
    void DrawMoveOutline(DeviceContext& dc, const std::vector<Point32>& placed) override;
    void DrawVertexOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::size_t i,
                           Point32 moved) override;
    void DrawScaledOutline(DeviceContext& dc, const std::vector<Point32>& placed) override;
    const char* DrawMemoryMessage() const override { return "Not enough memory to draw bezier."; }
};

} // namespace symbols
