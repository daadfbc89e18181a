/*
 * Holds the standard sheets with their list texts, fits an extent to a sheet and keeps the page
 * size dialog's choice. Sizes are stored in portrait, and landscape is made by swapping the sides
 * when a size is compared or handed out. One index serves the size table and both text tables, so
 * their orders must agree.
 */
#include "schematic/dialogs/page_size.h"

namespace schematic {

namespace {

constexpr std::array<SheetSize, kSheetCount> kSheets = {{
    {21590, 27940},
    {27940, 43180},
    {43180, 55880},
    {55880, 86360},
    {86360, 111760},
    {21590, 35560},
    {29700, 42000},
    {21000, 29700},
    {14800, 21000},
    {17600, 25000},
}};

constexpr const char* kInchEntries[kSheetCount] = {
    "A      (8.5 x 11)",      "B      (11 x 17)",       "C      (17 x 22)",       "D      (22 x 34)",
    "E      (34 x 44)",       "Legal (8.5 x 14)",       "A3     (11.69 x 16.54)", "A4     (8.268 x 11.69)",
    "A5     (5.827 x 8.268)", "B5     (6.929 x 9.842)",
};

constexpr const char* kMillimetreEntries[kSheetCount] = {
    "A      (215.9 x 279.4)",  "B      (279.4 x 431.8)", "C      (431.8 x 558.8)", "D      (558.8 x 863.6)",
    "E      (863.6 x 1117.6)", "Legal (215.9 x 355.6)",  "A3     (297 x 420)",     "A4     (210 x 297)",
    "A5     (148 x 210)",      "B5     (176 x 250)",
};

// Sheets A to E are the ones an extent is fitted to.
constexpr int kFittedSheets = 5;

SheetSize Turned(SheetSize s)
{
    return {s.height, s.width};
}

} // namespace

const std::array<SheetSize, kSheetCount>& StandardSheets()
{
    return kSheets;
}

std::string SheetEntryText(int index, SheetUnits units)
{
    if (index < 0 || index >= kSheetCount)
        return {};
    return units == SheetUnits::Millimetres ? kMillimetreEntries[index] : kInchEntries[index];
}

// Sheets are tried from smallest to largest, upright before turned, so the order of the first
// table entries matters. An extent of 30000 x 20000 fits A neither way and B only turned, which
// gives 43180 x 27940.
SheetSize FitSheetSize(std::int32_t width, std::int32_t height)
{
    for (int i = 0; i < kFittedSheets; ++i) {
        const SheetSize s = kSheets[static_cast<std::size_t>(i)];
        if (width <= s.width && height <= s.height)
            return s;
        if (width <= s.height && height <= s.width)
            return Turned(s);
    }
    return kSheets[kFittedSheets - 1];
}

PageSizeChoice::PageSizeChoice(SheetSize page, int orientation, SheetUnits units)
    : m_orientation(orientation == kPortraitButton ? kPortraitButton : kLandscapeButton), m_units(units)
{
    // The size must match exactly in the given orientation: 42000 x 29700 with landscape selects
    // A3. Without a match the index stays 0.
    for (int i = 0; i < kSheetCount; ++i) {
        const SheetSize s = kSheets[static_cast<std::size_t>(i)];
        if ((m_orientation == kPortraitButton ? s : Turned(s)) == page) {
            m_index = i;
            break;
        }
    }
}

void PageSizeChoice::SetSheetIndex(int index)
{
    // An index out of range leaves the choice as it was, since Sheet() uses m_index without a
    // check.
    if (index >= 0 && index < kSheetCount)
        m_index = index;
}

SheetSize PageSizeChoice::PageSize() const
{
    return m_orientation == kPortraitButton ? Sheet() : Turned(Sheet());
}

} // namespace schematic
