// The box behaviour shared by the shapes that live in a box from the origin
// to origin + (cx, cy): rectangles, rounded rectangles, ovals, arcs, half
// ellipses and bitmaps. Handles: 1 the origin corner, 2 the opposite corner,
// 3 (x + cx, y), 4 (x, y + cy). The box is never normalized by drags, flips
// or turns.
#pragma once

#include "symbols/drav_shape.h"

namespace symbols {

class CBoxShape : public CDravShape {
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
    void RotateAboutOrigin() override;
    void FlipAboutOrigin() override;
    bool IsDegenerate() const override;

    // Origin and size as given.
    void SetGeometry(std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy);
    // Origin (min x, min y), size (|x2 - x1|, |y2 - y1|).
    void SetBoxFromCorners(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

    std::int32_t m_cx = 0;
    std::int32_t m_cy = 0;

protected:
    CBoxShape() = default;
    CBoxShape(Point32 origin, std::int32_t cx, std::int32_t cy) : CDravShape(origin), m_cx(cx), m_cy(cy) {}
    CBoxShape(const CBoxShape& other) : CDravShape(other), m_cx(other.m_cx), m_cy(other.m_cy) {}

    // The placed near corner A and far corner B of the box.
    void PlaceBox(std::int32_t x0, std::int32_t y0, double scale, int orientation, Point32& a, Point32& b) const;
    // The same with the pointer offset added to the mapped origin.
    void PlaceBoxMoved(std::int32_t x0, std::int32_t y0, double scale, int orientation, std::int32_t ox,
                       std::int32_t oy, Point32& a, Point32& b) const;
    // The two corners (symbol units) of the outline while handle 1 to 4 is
    // dragged by (dx, dy).
    virtual void HandleDragCorners(int handle, std::int32_t dx, std::int32_t dy, Point32& s, Point32& e) const;
    // Draws a drag outline between placed corners; orientation tells how the
    // corners were placed. The default is a rectangle.
    virtual void DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int orientation);
    // Draws the constrained-drag outline between the placed anchor and far
    // corner. The default is a rectangle.
    virtual void DrawConstrainedFigure(DeviceContext& dc, Point32 anchor, Point32 far);
    // Whether the drag outline is drawn at offset (0, 0) too.
    virtual bool OutlineAtZero() const { return false; }
    // Whether Shift hands a handle drag to DragConstrained.
    virtual bool ShiftConstrains(int handle) const { return handle >= 1 && handle <= 4; }
    // Called after a handle drag or a constrained drag was committed.
    virtual void AfterResize() {}
    // Applies a committed drag.
    void CommitBoxDrag(int handle, std::int32_t dx, std::int32_t dy);
    // Swaps origin, pen width, selected and size with another box.
    void SwapBox(CBoxShape& other);
    void SerializeSize(platform::Archive& ar);
    // The same for the filled boxes (rectangles, ovals), with the fill: the
    // swap, size and fill in the stream, the clipboard record of kind with
    // size and fill (its share in bytes), and the equality of box and fill.
    void SwapFilledBox(CBoxShape& other);
    void SerializeSizeAndFill(platform::Archive& ar);
    std::size_t WriteFilledBoxRecord(std::vector<std::uint8_t>& out, std::int32_t kind) const;
    bool SameFilledBox(const CBoxShape& other) const;

    Point32 m_constrainedSize;
    bool m_constrainedActive = false;
};

// The opposite handle of a box handle (1-2, 3-4).
int OppositeBoxHandle(int handle);

} // namespace symbols
