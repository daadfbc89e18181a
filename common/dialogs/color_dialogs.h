// The rules of the "Global Colors" and "Fill Type" dialogs of the drawing
// editors. Colours are 0x00BBGGRR values (red in the low byte).
#pragma once

#include <array>
#include <cstdint>

namespace korvalen {

// The three colours of the drawing view, in the order a caller's record
// holds them.
struct GlobalColors {
    std::uint32_t selected = 0xC0C0C0;    // selected items: light grey
    std::uint32_t highlighted = 0xC0C0FF; // highlighted items: red 255, green 192, blue 192
    std::uint32_t grid = 0xFF0000;        // grid dots: blue
    friend bool operator==(const GlobalColors&, const GlobalColors&) = default;
};

enum class ColorSlot { Selected = 0, Highlighted = 1, Grid = 2 };

// The dialog's working copy of a caller's record: taken on opening,
// written back only by OK.
class GlobalColorsModel {
public:
    explicit GlobalColorsModel(GlobalColors* record);
    std::uint32_t color(ColorSlot slot) const;
    void SetColor(ColorSlot slot, std::uint32_t color);
    // "Default": the three default colours.
    void Default();
    void Ok();
    const GlobalColors& working() const { return working_; }

private:
    std::uint32_t& slot(ColorSlot s);

    GlobalColors* record_;
    GlobalColors working_;
};

// How closed shapes are filled.
enum FillType : int { FillColor = 0, Transparent = 1, LineColor = 2 };
// A stored fill type as the dialog shows it: one out of range is shown as
// "Fill Color".
int ValidFillType(int fill_type) noexcept;

} // namespace korvalen
