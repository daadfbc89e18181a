// An open polyline through vertices given relative to its origin.
#pragma once

#include "symbols/shape_vertices.h"

namespace symbols {

class CShapePolyLn : public CVertexShape {
    KORVALEN_DECLARE_SERIAL(CShapePolyLn)
public:
    CShapePolyLn() = default;
    // Vertices (0, 0) and the given one (relative to the origin).
    CShapePolyLn(Point32 origin, Point32 firstVertex);
    // From two absolute points.
    static CShapePolyLn FromPoints(Point32 a, Point32 b);
    CShapePolyLn(const CShapePolyLn& other) : CVertexShape(other) {}

    // Appends an absolute point.
    void AddPoint(std::int32_t x, std::int32_t y);
    // Appends a vertex relative to the origin.
    void AppendVertex(std::int32_t vx, std::int32_t vy);
    // Takes n >= 2 absolute points (fewer change nothing).
    void SetPoints(const Point32* points, std::size_t n);

    void serialize(platform::Archive& ar) override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    void SwapGeometry(CDravShape& other) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureLine; }

protected:
    void DrawMoveOutline(DeviceContext& dc, const std::vector<Point32>& placed) override;
    void DrawVertexOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::size_t i,
                           Point32 moved) override;
    void DrawScaledOutline(DeviceContext& dc, const std::vector<Point32>& placed) override;
    const char* DrawMemoryMessage() const override { return "Not enough memory to draw polyline."; }
};

} // namespace symbols
