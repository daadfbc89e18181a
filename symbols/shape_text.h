// CShapeText: a block of one or more lines in a given font, placed in a box,
// turned in quarter turns and aligned left, centred or right.
#pragma once

#include "symbols/drav_shape.h"

#include <optional>
#include <string>
#include <string_view>

namespace symbols {

// Justification identifiers.
inline constexpr std::int32_t kJustifyLeft = 1139;
inline constexpr std::int32_t kJustifyCenter = 1140;
inline constexpr std::int32_t kJustifyRight = 1141;

// Forms of the line-end table in the archive (kept in the base's pen width).
inline constexpr std::uint32_t kLineEndsNone = 0;
inline constexpr std::uint32_t kLineEndsBytes = 1;
inline constexpr std::uint32_t kLineEndsWords = 2;

class CShapeText : public CDravShape {
    KORVALEN_DECLARE_SERIAL(CShapeText)
public:
    CShapeText();
    CShapeText(std::int32_t x, std::int32_t y, const platform::LogFont* font, std::int32_t justify);
    // From two corners: x the smaller x, width the x distance, y the larger y,
    // height minus the y distance.
    CShapeText(Point32 a, Point32 b, const platform::LogFont* font, std::int32_t justify);
    CShapeText(const CShapeText& other);

    // Sets the text and sizes the box to it.
    void UpdateExtent(const std::string& text);
    // Stores the orientation and returns the previous one; with adjust, a
    // change between vertical and horizontal turns the box.
    int SetOrientation(int code, bool adjust);
    std::string GetText() const { return m_text; }
    // 101 plus the text length: the bytes the clipboard record reserves.
    std::size_t GetTransferSize() const { return 101 + m_text.size(); }
    // The EDIF writer behind WriteEdif: labels pass their colour, offset,
    // placement orientation and property head.
    void WriteEdif(int level, std::ostream& out, const platform::ColorRef* color, std::int32_t xOffset,
                   std::int32_t yOffset, int placement, const std::string* head) const;
    // Lays out the lines on a device context (fills the line ends, adjusts the box).
    void LayoutLines(DeviceContext& dc);
    // Measures the laid-out lines and refreshes the box.
    void MeasureLines(DeviceContext& dc);

    void serialize(platform::Archive& ar) override;
    Rect32 GetBoundingRect() const override;
    std::unique_ptr<CDravShape> Duplicate() const override;
    void SetFont(const platform::LogFont* font) override;
    const platform::LogFont* GetFont() const override { return &m_font; }
    void SetJustifyId(int id) override { m_justify = id; }
    int GetJustifyId() const override { return m_justify; }
    void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
              bool keepTools) override;
    void DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0) override;
    void Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation, std::int32_t dx,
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
    Point32 SnapPoint(std::int32_t x, std::int32_t y, double scale) const override;
    bool IsEqual(const CDravShape& other) const override;
    void RotateAboutOrigin() override;
    void FlipAboutOrigin() override;
    void WriteEdif(int level, std::ostream& out, bool closed) const override;
    int GetFigureKind() const override { return kFigureText; }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::string m_text; // lines separated by CR LF
    platform::LogFont m_font;
    std::int32_t m_orientation = 0;
    std::int32_t m_justify = kJustifyLeft;
    std::vector<std::uint32_t> m_lineEnds;

private:
    // The text of line i, without leading CR/LF and trailing unprintables.
    std::string LineText(std::size_t i) const;
    void CommitDrag(int handle, std::int32_t dx, std::int32_t dy);
};

// "(color %d %d %d)" with each component scaled to 0..100.
std::string EdifColor(platform::ColorRef color);
// Text for an EDIF string (between its double quotes): printable ASCII as
// it is, every other byte and the double quote and percent sign as EDIF's
// "%code%" escapes.
std::string EdifString(std::string_view text);
// Whether an orientation code is vertical (1, 3, 6, 8).
bool IsVerticalCode(int code);

} // namespace symbols
