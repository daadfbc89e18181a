// Art shapes: lines, polylines, polygons, Bezier curves, rectangles, rounded
// rectangles and ovals drawn on a page, each owning one symbol-graphics shape
// whose coordinates are relative to the item's location.
#pragma once

#include "schematic/model/drawing_item.h"
#include "symbols/drav_shape.h"

namespace schematic {

// Common base of the art shapes. A default-constructed item has no shape until loading or a
// constructor supplies one, so the methods must cope with a null m_shape.
class CDravDrwgShape : public CDravDrwgItem {
    KORVALEN_DECLARE_SERIAL(CDravDrwgShape)
public:
    CDravDrwgShape() = default;
    CDravDrwgShape(const CDravDrwgShape& other);

    void serialize(platform::Archive& ar) override;
    bool HitTest(std::int32_t x, std::int32_t y) const override;
    int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const override;
    Point32 GetHandlePoint(int handle) const override;
    // Lends the shape; the item keeps ownership and the result may be null.
    symbols::CDravShape* GetShape() override { return m_shape.get(); }
    void Rotate() override;
    void Mirror() override;
    bool ToggleSelect() override;
    bool SetSelect(bool select) override;
    Rect32 CalcBoundingRect() const override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    void SwapContents(CDravDrwgItem& other) override;
    void Reshape(DeviceContext* dc, double scale, std::int32_t devDx, std::int32_t devDy, std::int32_t dx,
                 std::int32_t dy, int handle, bool first, CDravView* view) override;
    // Version 13 is refused and 14 is the first accepted.
    bool StorableInVersion(std::int32_t version) const override { return version > 13; }
    virtual bool ClosedFigure() const { return false; }

    // Owned exclusively and deep-copied with the item. Code that changes the geometry directly
    // must also refresh m_rect, as Reshape does, or the stored box no longer matches the figure.
    std::unique_ptr<symbols::CDravShape> m_shape;

protected:
    // Consulted before selecting and drawing, so hidden art is neither painted nor selectable.
    // HitTest does not ask it, so a hidden shape can still report a hit.
    bool ArtShown() const;
};

// Generates one concrete class per figure. The default copy constructor is enough because the base
// one clones the shape. Duplicate, HitTest and the five-argument constructor are only declared, so
// a new figure needs definitions for all three in the source file, along with its serial entry.
#define KORVALEN_ART_SHAPE(Name, Closed)                                                                               \
    class Name : public CDravDrwgShape {                                                                               \
        KORVALEN_DECLARE_SERIAL(Name)                                                                                  \
    public:                                                                                                            \
        Name() = default;                                                                                              \
        Name(const Name& other) = default;                                                                             \
        Name(CDravLayer* layer, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);                   \
        bool ClosedFigure() const override { return Closed; }                                                          \
        std::unique_ptr<CDravDrwgItem> Duplicate() const override;                                                     \
        bool HitTest(std::int32_t x, std::int32_t y) const override;                                                   \
    };

// The second argument is what ClosedFigure returns: false for lines, polylines and Bezier curves,
// true for figures that enclose an area. It does not depend on the fill, so a hollow rectangle
// still counts as closed.
KORVALEN_ART_SHAPE(CDravLine, false)
KORVALEN_ART_SHAPE(CDravPolyLn, false)
KORVALEN_ART_SHAPE(CDravPolyGn, true)
KORVALEN_ART_SHAPE(CDravBezier, false)
KORVALEN_ART_SHAPE(CDravRect, true)
KORVALEN_ART_SHAPE(CDravRoundRect, true)
KORVALEN_ART_SHAPE(CDravOval, true)

#undef KORVALEN_ART_SHAPE

} // namespace schematic
