#pragma once
// The grid spacing as the "Grid Size" dialog edits it: five spacings kept
// as a code in 0.001 mm with their subdivisions per inch, the units of the
// labels and rulers, and whether every grid dot is shown.

#include <cstdint>
#include <string>

namespace schematic {

inline constexpr int kGridSpacingCount = 5;
// The spacing buttons 1090-1094 (the window shows the first four; the
// fifth spacing only arrives as the starting value).
inline constexpr int kFirstGridSpacingButton = 1090;
inline constexpr int kGridUnitsInches = 1097;
inline constexpr int kGridUnitsMillimetres = 1099;

// Spacing i (0-4): its code in 0.001 mm, subdivisions per inch and label.
std::int32_t GridSpacingCode(int spacing);
std::int32_t GridSubdivisions(int spacing);
std::string GridSpacingLabel(int spacing, int unitsButton);

class GridSizeChoice {
public:
    // pitch in centimetres ("GridDivSize").
    GridSizeChoice(double pitch, int unitsButton, bool allDots);

    // The spacing of the code (0-4), or -1 when the code is none of them.
    int Spacing() const;
    void ChooseSpacing(int spacing);
    std::int32_t Code() const { return m_code; }
    std::int32_t Subdivisions() const { return m_subdivisions; }
    int UnitsButton() const { return m_units; }
    void SetUnits(int unitsButton);
    bool AllDots() const { return m_allDots; }
    void SetAllDots(bool all) { m_allDots = all; }

    // The pitch handed back, in centimetres.
    double Pitch() const { return m_code * 0.0001; }

private:
    std::int32_t m_code = 2540;
    std::int32_t m_subdivisions = 10;
    int m_units = kGridUnitsInches;
    bool m_allDots = true;
};

} // namespace schematic
