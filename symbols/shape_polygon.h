// A polygon of any number of vertices, open while the user is still drawing
// it and closed (a filled figure) afterwards.
#pragma once

#include "symbols/shape_vertices.h"

namespace symbols {

class CShapePolyGn : public CVertexShape {
    KORVALEN_DECLARE_SERIAL(CShapePolyGn)
public:
    CShapePolyGn() = default;
    // Vertices (0, 0) and (dx, dy), open.
    CShapePolyGn(Point32 origin, Point32 second);
    // Vertices as given, relative to the origin.
    CShapePolyGn(Point32 origin, std::vector<Point32> vertices, bool closed);
    // From two absolute points, open.
    static CShapePolyGn FromPoints(Point32 a, Point32 b);
    CShapePolyGn(const CShapePolyGn& other) : CVertexShape(other), m_closed(other.m_closed) {}

    // The editor's click while drawing: closes the polygon near its start,
    // otherwise appends the absolute point. Result: the closed flag.
    bool AddPoint(std::int32_t x, std::int32_t y);
    bool IsNearStart(std::int32_t x, std::int32_t y) const;
    // Closes a polygon of at least 3 vertices (4 with dropLast, which also
    // removes the last vertex). Result: the closed flag.
    bool ClosePolygon(bool dropLast);
    // Appends a vertex relative to the origin.
    void AppendPoint(std::int32_t x, std::int32_t y);
    // Takes absolute points and closes the polygon (fewer than 2 change nothing).
    void SetPoint(const Point32* points, std::size_t n);
    // The drawing model's edge test.
    bool HitTestEdges(std::int32_t x, std::int32_t y, double scale) const;

    void serialize(platform::Archive& ar) override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    // Hit tests answer as on the NT engine; the second form gives the answer
    // of another engine (the 16-bit ones halve far coordinates first).
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale, GraphicsPlatform engine) const;
    void SwapGeometry(CDravShape& other) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureClosed; }

    bool m_closed = false;

protected:
    void DrawMoveOutline(DeviceContext& dc, const std::vector<Point32>& placed) override;
    void DrawVertexOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::size_t i,
                           Point32 moved) override;
    void DrawScaledOutline(DeviceContext& dc, const std::vector<Point32>& placed) override;
    const char* DrawMemoryMessage() const override { return "Not enough memory to draw polygon."; }

private:
    bool InGrownBounds(std::int32_t x, std::int32_t y, std::int32_t t) const;
};

// Non-zero winding test of a point against a closed polygon.
bool PointInPolygonWinding(const std::vector<Point32>& polygon, std::int64_t x, std::int64_t y);

} // namespace symbols
