// The vertex behaviour shared by polylines, polygons and Bezier curves: a
// list of points relative to the origin (point 0 is always (0, 0)), handles
// numbered from 1 by vertex, the uniform-scaling Shift drag and the vertex
// transforms.
#pragma once

#include "symbols/drav_shape.h"

namespace symbols {

class CVertexShape : public CDravShape {
public:
    Rect32 GetBoundingRect() const override;
    void DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0) override;
    void Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, std::int32_t dx,
              std::int32_t dy, int handle, bool first, bool commit) override;
    void DragConstrained(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                         std::int32_t dy, int handle, bool first, bool commit) override;
    bool IsInRect(const Rect32& rect) const override;
    int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const override;
    Point32 GetHandlePoint(int handle) const override;
    void FlipHorizontal(std::int32_t cx, std::int32_t cy) override;
    void FlipVertical(std::int32_t cx, std::int32_t cy) override;
    void Rotate90About(std::int32_t cx, std::int32_t cy) override;
    void Scale(double factor) override;
    Point32 SnapPoint(std::int32_t x, std::int32_t y, double scale) const override;
    bool IsEqual(const CDravShape& other) const override;
    void RotateAboutOrigin() override;
    void FlipAboutOrigin() override;
    bool IsDegenerate() const override;

    // Absolute positions of the vertices.
    std::vector<Point32> AbsoluteVertices() const;
    // The origin followed by the absolute positions of the vertices after
    // the first: the outline as it is written out.
    std::vector<Point32> OutlinePoints() const;
    // Every vertex placed: P0 = placed origin, the others added to it.
    std::vector<Point32> PlaceVertices(std::int32_t x0, std::int32_t y0, double scale, int orientation,
                                       std::int32_t ox = 0, std::int32_t oy = 0) const;

    std::vector<Point32> m_vertices;

protected:
    CVertexShape() = default;
    explicit CVertexShape(Point32 origin) : CDravShape(origin) {}
    CVertexShape(const CVertexShape& other) : CDravShape(other), m_vertices(other.m_vertices) {}

    // The outline of the whole shape moved (placed points).
    virtual void DrawMoveOutline(DeviceContext& dc, const std::vector<Point32>& placed) = 0;
    // The outline while vertex index i is dragged to the absolute point moved.
    virtual void DrawVertexOutline(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::size_t i,
                                   Point32 moved) = 0;
    // The outline of the uniform scaling (placed points).
    virtual void DrawScaledOutline(DeviceContext& dc, const std::vector<Point32>& placed) = 0;
    // The message when a drawing buffer cannot be had.
    virtual const char* DrawMemoryMessage() const = 0;
    // The placed vertices for Draw; false, after DrawMemoryMessage, when
    // memory runs out.
    bool PlaceForDrawing(std::int32_t x0, std::int32_t y0, double scale, int orientation,
                         std::vector<Point32>& placed) const;
    void CommitVertexDrag(int handle, std::int32_t dx, std::int32_t dy);
    // Swaps origin, pen width, selected and vertices with another shape.
    void SwapVertices(CVertexShape& other);
    // Appends x and y of every vertex to a clipboard record.
    void AppendVertexRecord(std::vector<std::uint8_t>& out) const;

    // Working state of the uniform-scaling Shift drag.
    struct ScaleDrag {
        bool active = false;
        bool axisX = false;
        std::size_t anchorIndex = 0;
        Point32 anchor;
        std::vector<Point32> offsets;
        std::vector<Point32> outline;
    };
    ScaleDrag m_scaleDrag;
};

} // namespace symbols
