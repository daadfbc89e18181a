// Pins (the points where wires attach to a part; their order is the part's
// node order), edit pins with their movable name marker, and the symbol
// editor's start and end markers.
#pragma once

#include "symbols/drav_shape.h"
#include "symbols/shape_line.h"
#include "symbols/shape_text.h"

#include <string>

namespace symbols {

class CEditPin;

class CShapePin : public CDravShape {
    KORVALEN_DECLARE_SERIAL(CShapePin)
public:
    static constexpr std::int32_t kNameStateUnset = static_cast<std::int32_t>(0x80000000u);
    static constexpr std::int32_t kPinHalf = 127; // hit and marker half size

    CShapePin();
    explicit CShapePin(Point32 point);
    CShapePin(const CShapePin& other) = default;

    // The label offset new pins take: (200, 200).
    static Point32 DefaultLabelOffset();

    // Draws the marker (state 0 diamond, 1 dot, 2 none) and optionally a text.
    // Hidden pins, and the texts of unconnected pins, show only where the
    // symbol being drawn is the one in the symbol editor (editedSymbol).
    void DrawPin(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, int state,
                 const std::string* text, bool editedSymbol);
    // A pin marker drawn outside any symbol (the ends of wires and buses).
    void DrawPin(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, int state,
                 const std::string* text)
    {
        DrawPin(dc, scale, x0, y0, orientation, state, text, false);
    }
    // The same under the name the symbol's pin drawing uses.
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, int state,
              const std::string* text, bool editedSymbol)
    {
        DrawPin(dc, scale, x0, y0, orientation, state, text, editedSymbol);
    }
    // A new edit pin with the same name state, kind and label offset (null
    // after a message when memory runs out).
    std::unique_ptr<CEditPin> ToEditPin() const;

    void serialize(platform::Archive& ar) override;
    Rect32 GetBoundingRect() const override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    void Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, std::int32_t dx,
              std::int32_t dy, int handle, bool first, bool commit) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    bool IsInRect(const Rect32& rect) const override;
    void FlipHorizontal(std::int32_t cx, std::int32_t cy) override;
    void FlipVertical(std::int32_t cx, std::int32_t cy) override;
    void Rotate90About(std::int32_t cx, std::int32_t cy) override;
    std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const override;
    void Invalidate(CShapeView& view, DeviceContext* dc) const override;
    Point32 SnapPoint(std::int32_t x, std::int32_t y, double scale) const override;
    void SetLabelOffset(std::int32_t dx, std::int32_t dy) override;
    bool IsEqual(const CDravShape& other) const override;

    std::int32_t m_kind = 0; // 0 ordinary, 1 hidden
    std::int32_t m_nameState = kNameStateUnset;
    std::int32_t m_labelDx = 200;
    std::int32_t m_labelDy = 200;
};

class CEditPin : public CShapePin {
    KORVALEN_DECLARE_SERIAL(CEditPin)
public:
    CEditPin();
    // Side 1 puts the label left of the pin, side 4 below it.
    CEditPin(Point32 point, int side);
    CEditPin(const CEditPin& other);

    // Moves the pin and places the name marker at pin + label offset.
    void SetOrigin(std::int32_t x, std::int32_t y);
    // The pin with its number or name and the name marker, in the shape's pen.
    void DrawWithName(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, int state,
                      const std::string* text, bool editedSymbol);
    // The plain pin (null after a message when memory runs out).
    std::unique_ptr<CShapePin> ToShapePin() const;
    const CShapeText& NameMarker() const { return m_name; }

    void serialize(platform::Archive& ar) override;
    Rect32 GetBoundingRect() const override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0) override;
    void Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, std::int32_t dx,
              std::int32_t dy, int handle, bool first, bool commit) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const override;
    Point32 GetHandlePoint(int handle) const override;
    void SwapGeometry(CDravShape& other) override;
    void FlipHorizontal(std::int32_t cx, std::int32_t cy) override;
    void FlipVertical(std::int32_t cx, std::int32_t cy) override;
    void Rotate90About(std::int32_t cx, std::int32_t cy) override;
    void Invalidate(CShapeView& view, DeviceContext* dc) const override;
    bool HasFreeHandles() const override { return true; }

private:
    void PlaceName();
    CShapeText m_name;
};

class CShapeStartEnd : public CDravShape {
    KORVALEN_DECLARE_SERIAL(CShapeStartEnd)
public:
    static constexpr std::int32_t kStart = 1;
    static constexpr std::int32_t kEnd = 0;

    CShapeStartEnd() : CShapeStartEnd(kEnd) {}
    explicit CShapeStartEnd(std::int32_t kind);
    CShapeStartEnd(std::int32_t kind, std::int32_t x, std::int32_t y);
    CShapeStartEnd(const CShapeStartEnd& other);

    // Moves the marker point; text and line follow.
    void MoveTo(std::int32_t x, std::int32_t y);
    // Draws text and line in the current pen's colour.
    void DrawMarker(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0);
    std::int32_t Kind() const { return m_kind; }
    const CShapeText& Label() const { return m_label; }
    const CShapeLine& Tick() const { return m_tick; }

    Rect32 GetBoundingRect() const override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0) override;
    void Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, std::int32_t dx,
              std::int32_t dy, int handle, bool first, bool commit) override;
    bool HitTest(std::int32_t x, std::int32_t y, double scale) const override;
    bool IsInRect(const Rect32& rect) const override;
    void SwapGeometry(CDravShape& other) override;
    void FlipHorizontal(std::int32_t cx, std::int32_t cy) override;
    void FlipVertical(std::int32_t cx, std::int32_t cy) override;
    void Rotate90About(std::int32_t cx, std::int32_t cy) override;
    void Invalidate(CShapeView& view, DeviceContext* dc) const override;
    Point32 SnapPoint(std::int32_t x, std::int32_t y, double scale) const override;

private:
    std::int32_t m_kind;
    CShapeText m_label;
    CShapeLine m_tick;
};

// The font of pin name markers and start/end markers: 2 mm Arial, bold.
platform::LogFont MarkerFont();

} // namespace symbols
