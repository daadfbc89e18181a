// Quarter ellipses ("1/4 Ellipse") and half ellipses: open curves in the box
// from the origin to origin + (cx, cy), drawn with the pen only.
#pragma once

#include "symbols/shape_box.h"

namespace symbols {

// The placed figure of an arc or half ellipse: the ellipse rectangle and the
// two ends in counter-clockwise order (y up), with the quadrant or bulge code.
struct EllipseFigure {
    Rect32 rect;
    Point32 from, to;
    std::int32_t code = 0;
};

class CShapeArc : public CBoxShape {
    KORVALEN_DECLARE_SERIAL(CShapeArc)
public:
    CShapeArc() = default;
    CShapeArc(Point32 origin, std::int32_t cx, std::int32_t cy) : CBoxShape(origin, cx, cy) {}
    CShapeArc(Point32 start, Point32 end) : CBoxShape(start, end.x - start.x, end.y - start.y) {}
    CShapeArc(const CShapeArc& other);

    // Origin (x1, y1), size (x2 - x1, y2 - y1).
    void SetEnds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // The arc of kind k between the placed start s and end e; false when the
    // kind names no centre.
    static bool Figure(int kind, Point32 s, Point32 e, EllipseFigure& out);

    void serialize(platform::Archive& ar) override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    void SwapGeometry(CDravShape& other) override;
    void Rotate90About(std::int32_t cx, std::int32_t cy) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    void Invalidate(CShapeView& view, DeviceContext* dc) const override;
    void SetKind(int kind) override { m_kind = kind; }
    bool IsEqual(const CDravShape& other) const override;
    void RotateAboutOrigin() override;
    void FlipAboutOrigin() override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureLine; }

    std::int32_t m_kind = 0;     // 1 centre (x, y + cy), 2 centre (x + cx, y)
    std::int32_t m_quadrant = 0; // quarter drawn last, 0 before the first Draw

protected:
    void HandleDragCorners(int handle, std::int32_t dx, std::int32_t dy, Point32& s, Point32& e) const override;
    void DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int orientation) override;
    void DrawConstrainedFigure(DeviceContext& dc, Point32 anchor, Point32 far) override;
};

class CShapeHalfEllipse : public CBoxShape {
    KORVALEN_DECLARE_SERIAL(CShapeHalfEllipse)
public:
    CShapeHalfEllipse() = default;
    CShapeHalfEllipse(Point32 origin, std::int32_t cx, std::int32_t cy) : CBoxShape(origin, cx, cy) {}
    CShapeHalfEllipse(Point32 start, Point32 end) : CBoxShape(start, end.x - start.x, end.y - start.y) {}
    CShapeHalfEllipse(const CShapeHalfEllipse& other);

    // From a 7.x half-ellipse record (26 bytes). Null when fewer are left.
    static std::unique_ptr<CShapeHalfEllipse> FromOldRecord(OldRecordCursor& cursor);

    void SetEnds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // The half ellipse of kind k spanned by the placed points v and w.
    static EllipseFigure Figure(int kind, Point32 v, Point32 w);

    void serialize(platform::Archive& ar) override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    void SwapGeometry(CDravShape& other) override;
    void Rotate90About(std::int32_t cx, std::int32_t cy) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    void Invalidate(CShapeView& view, DeviceContext* dc) const override;
    void SetKind(int kind) override { m_kind = kind; }
    bool IsEqual(const CDravShape& other) const override;
    void RotateAboutOrigin() override;
    void FlipAboutOrigin() override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureLine; }

    std::int32_t m_quarterTurns = 0;
    std::int32_t m_kind = 0;  // 1 vertical chord, otherwise horizontal
    std::int32_t m_bulge = 0; // side drawn last, 0 before the first Draw

protected:
    void HandleDragCorners(int handle, std::int32_t dx, std::int32_t dy, Point32& s, Point32& e) const override;
    void DrawDragFigure(DeviceContext& dc, Point32 a, Point32 b, int orientation) override;
    void DrawConstrainedFigure(DeviceContext& dc, Point32 anchor, Point32 far) override;
};

// The kind used at an orientation: axis-exchanging codes turn 1 into 2 and
// anything else into 1.
int KindAtOrientation(int kind, int orientation);

} // namespace symbols
