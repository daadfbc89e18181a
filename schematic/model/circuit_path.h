// CDravCktPath: the straight segment that wires and buses share: start point
// (the location), vector, line width, the node-name label and the drag state.
#pragma once

#include "schematic/model/drawing_item.h"

namespace schematic {

class CDravCktPath : public CDravDrwgItem {
    KORVALEN_DECLARE_SERIAL(CDravCktPath)
public:
    CDravCktPath() = default;
    CDravCktPath(const CDravCktPath& other);
    void ConstructOnLayer(CDravLayer* layer, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                          const ItemChars* chars);

    void serialize(platform::Archive& ar) override;
    void SetPath(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy);
    bool LiesOnAxis(std::int32_t x, std::int32_t y) const;
    bool IsHorizontal() const { return m_dy == 0; }
    bool IsVertical() const { return m_dx == 0; }
    bool IsDiagonal() const { return m_dx != 0 && m_dy != 0; }
    Point32 End() const { return {m_x + m_dx, m_y + m_dy}; }
    int OrientationFromVector() const;
    // The end tests of wire pins and bus ends: -1 outside the rectangle
    // widened along the path, 0 or 1 in the 400-unit squares at the ends,
    // -2 elsewhere on the path (the caller measures the distance).
    int EndZoneAt(std::int32_t x, std::int32_t y) const;

    void SetNodeLabel(int, CDravRelativeLabel* label) override { m_nodeLabel = label; }
    CDravRelativeLabel* GetNodeLabel(int) const override { return m_nodeLabel; }
    bool HitTest(std::int32_t x, std::int32_t y) const override;
    Rect32 GetRect(bool pathFlag) const override;
    void Rotate() override;
    void Mirror() override;
    Rect32 CalcBoundingRect() const override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    void Invalidate(CDravView* view, DeviceContext* dc) override;
    Point32 GetAnchorOffset() const override { return {m_dx, m_dy}; }
    Point32 GetAnchorPoint() const override { return End(); }
    void SwapContents(CDravDrwgItem& other) override;

    CDravRelativeLabel* m_nodeLabel = nullptr;
    std::int32_t m_labelHidden = 1;
    std::int32_t m_dx = 0;
    std::int32_t m_dy = 0;
    std::int32_t m_lineWidth = 0;
    Point32 m_dragOffset{};
};

} // namespace schematic
