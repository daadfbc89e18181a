/*
 * Holds the grid spacings as parallel tables and the state of a choice among them. A pitch comes
 * in as centimetres, is turned into a code and subdivisions, and goes back out as a pitch computed
 * from the code. A usable pitch that matches no table entry keeps its own code until a spacing is
 * chosen.
 */
#include "schematic/dialogs/grid_size.h"

#include <cmath>

namespace schematic {

namespace {

constexpr std::int32_t kCodes[kGridSpacingCount] = {2540, 1270, 635, 254, 127};
// Each code times its subdivisions is 25400, one inch in 0.001 mm: 635 * 40 or 127 * 200. The
// tables share one index, so their order must stay the same.
constexpr std::int32_t kSubdivisions[kGridSpacingCount] = {10, 20, 40, 100, 200};
constexpr const char* kInchLabels[kGridSpacingCount] = {"0.100 inches", "0.050 inches", "0.025 inches", "0.010 inches",
                                                        "0.005 inches"};
constexpr const char* kMillimetreLabels[kGridSpacingCount] = {"2.540 mm", "1.270 mm", "0.635 mm", "0.254 mm",
                                                              "0.127 mm"};

bool ValidSpacing(int spacing)
{
    return spacing >= 0 && spacing < kGridSpacingCount;
}

} // namespace

std::int32_t GridSpacingCode(int spacing)
{
    return ValidSpacing(spacing) ? kCodes[spacing] : 0;
}

std::int32_t GridSubdivisions(int spacing)
{
    return ValidSpacing(spacing) ? kSubdivisions[spacing] : 0;
}

std::string GridSpacingLabel(int spacing, int unitsButton)
{
    if (!ValidSpacing(spacing))
        return {};
    return unitsButton == kGridUnitsMillimetres ? kMillimetreLabels[spacing] : kInchLabels[spacing];
}

GridSizeChoice::GridSizeChoice(double pitch, int unitsButton, bool allDots)
    : m_units(unitsButton == kGridUnitsMillimetres ? kGridUnitsMillimetres : kGridUnitsInches), m_allDots(allDots)
{
    const double code = std::trunc(pitch * 10000.0);
    // A pitch that is no length keeps the first spacing rather than divide by nothing.
    if (std::isfinite(code) && code >= 1.0 && code <= 25400.0) {
        // The upper bound is one inch; a larger code would make the division give 0 subdivisions.
        // The quotient is rounded down, so a code of 3000 gives 8.
        m_code = static_cast<std::int32_t>(code);
        m_subdivisions = 25400 / m_code;
    }
}

int GridSizeChoice::Spacing() const
{
    for (int i = 0; i < kGridSpacingCount; ++i)
        if (kCodes[i] == m_code)
            return i;
    return -1;
}

void GridSizeChoice::ChooseSpacing(int spacing)
{
    if (!ValidSpacing(spacing))
        return;
    // Code and subdivisions change together so that they stay a matching pair.
    m_code = kCodes[spacing];
    m_subdivisions = kSubdivisions[spacing];
}

void GridSizeChoice::SetUnits(int unitsButton)
{
    m_units = unitsButton == kGridUnitsMillimetres ? kGridUnitsMillimetres : kGridUnitsInches;
}

} // namespace schematic
