#pragma once
// The drawing's sheet: the ten standard sheets, the choice the "Drawing Page
// Size" dialog keeps (sheet, orientation, units) and the smallest standard
// sheet that holds an extent.

#include <array>
#include <cstdint>
#include <string>

namespace schematic {

struct SheetSize {
    std::int32_t width = 0; // 0.01 mm
    std::int32_t height = 0;
    friend bool operator==(const SheetSize&, const SheetSize&) = default;
};

inline constexpr int kSheetCount = 10;
// The sheets in portrait, in the order the size list shows them:
// A, B, C, D, E, Legal, A3, A4, A5, B5.
const std::array<SheetSize, kSheetCount>& StandardSheets();

enum class SheetUnits : int { Inches = 0, Millimetres = 1 };

// The size list's entry of a sheet in the units ("A      (8.5 x 11)").
std::string SheetEntryText(int index, SheetUnits units);

// The smallest of the sheets A to E that holds the extent, turned when only
// that way it fits; sheet E when none does.
SheetSize FitSheetSize(std::int32_t width, std::int32_t height);

// The orientation buttons.
inline constexpr int kPortraitButton = 1147;
inline constexpr int kLandscapeButton = 1148;

// What the page size dialog holds: the sheet, the orientation button and
// the units. Switching units keeps the sheet.
class PageSizeChoice {
public:
    // The page's size now; the sheet whose size (turned for landscape)
    // equals it, else the first.
    PageSizeChoice(SheetSize page, int orientation, SheetUnits units);
    // The orientation the caller gives for a page size.
    static int OrientationOf(SheetSize page) { return page.width >= page.height ? kLandscapeButton : kPortraitButton; }

    int SheetIndex() const { return m_index; }
    void SetSheetIndex(int index);
    int Orientation() const { return m_orientation; }
    void SetOrientation(int button) { m_orientation = button == kPortraitButton ? kPortraitButton : kLandscapeButton; }
    SheetUnits Units() const { return m_units; }
    void SetUnits(SheetUnits units) { m_units = units; }

    // The sheet in portrait, and the page size as the drawing takes it
    // (turned for landscape).
    SheetSize Sheet() const { return StandardSheets()[static_cast<std::size_t>(m_index)]; }
    SheetSize PageSize() const;

private:
    int m_index = 0;
    int m_orientation = kPortraitButton;
    SheetUnits m_units = SheetUnits::Inches;
};

} // namespace schematic
