/*
 * Supplies the main tool bar's default layout and texts, and converts layouts saved with the older
 * image numbering. Old records counted their images in one sequence, while newer ones name a strip
 * and an image within it; kOldImages maps one to the other. UpgradeStoredToolBar works directly on
 * the stored bytes in the profile, so it has to run before the bar reads its layout from there.
 * The default records and the default texts are tied together only by command id.
 */
#include "viewer/shell/tool_bar_model.h"

#include "platform/registry.h"

#include <algorithm>
#include <array>
#include <optional>

namespace viewershell {
namespace {

// One row of the text table; the tip is a single line, and DefaultButtonText builds the two-part
// text from it.
struct DefaultTip {
    std::uint32_t id;
    const char* tip;
};

// The tool tips of the default buttons, for owners that give no texts.
constexpr std::array<DefaultTip, 22> kDefaultTips{{
    {57600, "New"},
    {57601, "Open"},
    {57603, "Save"},
    {57609, "Print Preview"},
    {32801, "Schematic"},
    {32799, "Marriks"},
    {32806, "Edit Text"},
    {32800, "Run Simulation"},
    {32916, "Normal"},
    {32859, "Zoom"},
    {32858, "Highlight Zero"},
    {2001, "Active Plot"},
    {32802, "Do Script"},
    {32885, "Abort Script"},
    {32869, "Link All Y"},
    {32867, "Unlink All Y"},
    {32871, "Tile All Y"},
    {57651, "Tile Horizontally"},
    {57652, "Tile Vertically"},
    {57650, "Cascade Windows"},
    {57666, "Help Index"},
    {57669, "Help"},
}};

// Old single-sequence image index -> strip and image.
constexpr std::array<std::array<int, 2>, 19> kOldImages{{{0, 0},
                                                         {0, 1},
                                                         {0, 3},
                                                         {0, 10},
                                                         {3, 0},
                                                         {3, 1},
                                                         {3, 2},
                                                         {3, 3},
                                                         {4, 1},
                                                         {4, 2},
                                                         {3, 5},
                                                         {3, 6},
                                                         {5, 0},
                                                         {5, 1},
                                                         {5, 2},
                                                         {5, 9},
                                                         {4, 0},
                                                         {5, 10},
                                                         {5, 11}}};

} // namespace

// The order here is the order on the bar. Every id used has a row in kDefaultTips; a button added
// here without one gets an empty text from DefaultButtonText.
std::vector<ButtonRecord> DefaultMainBarRecords()
{
    return {Button(57600, 0, 0), Button(57601, 0, 1), Button(57603, 0, 3), Button(57609, 0, 10), Separator(),
            Button(32801, 3, 0), Button(32799, 3, 1), Button(32806, 3, 2), Button(32800, 3, 3),  Separator(),
            Button(32916, 4, 0), Button(32859, 4, 1), Button(32858, 4, 2), Separator(),          ListBox(2001, 130),
            Button(32802, 3, 5), Button(32885, 3, 6), Button(32869, 4, 6), Button(32867, 4, 8),  Button(32871, 4, 10),
            Separator(),         Button(57651, 5, 0), Button(57652, 5, 1), Button(57650, 5, 2),  Separator(),
            Button(57666, 7, 0), Button(57669, 7, 1)};
}

void UpgradeStoredToolBar(std::string_view profile, int barId)
{
    // A second pass would damage a converted layout. A newer record with strip 0 and image 4 looks
    // just like an old one and would be turned into strip 3, image 0.
    if (platform::getProfileInt(profile, korvalen::kToolBarSection, "TBVersion", 0) >= 1)
        return;
    // Marked before looking for data, so a profile with no stored layout is marked too. A layout
    // saved there later is already in the newer form and must not be converted.
    platform::writeProfileInt(profile, korvalen::kToolBarSection, "TBVersion", 1);
    std::string dataEntry = korvalen::ToolBarEntry("TBData", barId);
    std::optional<std::vector<std::uint8_t>> bytes =
        platform::getProfileBinary(profile, korvalen::kToolBarSection, dataEntry);
    if (!bytes)
        return;
    std::vector<std::uint8_t>& data = *bytes;
    // Walks whole records only; leftover bytes too few for a record stay as they are and are
    // written back with the rest.
    for (std::size_t at = 0; at + korvalen::kRecordBytes <= data.size(); at += korvalen::kRecordBytes) {
        ButtonRecord r =
            korvalen::UnpackRecords({data.begin() + static_cast<std::ptrdiff_t>(at),
                                     data.begin() + static_cast<std::ptrdiff_t>(at + korvalen::kRecordBytes)},
                                    1)[0];
        // An old index past the table has no image of the newer form; it stays as it was.
        if (r.isSeparator() || r.bitmap != 0 || r.image < 0 || r.image >= static_cast<int>(kOldImages.size()))
            continue;
        // Old image 8, for example, becomes strip 4, image 1, the picture the default layout gives
        // to command 32859. The range check above keeps the index inside the table's 19 entries.
        const auto& [strip, image] = kOldImages[static_cast<std::size_t>(r.image)];
        r.bitmap = strip;
        r.image = image;
        // Packed back over the same bytes, so the records keep their number and places, and
        // skipped ones are left byte for byte.
        std::vector<std::uint8_t> packed = korvalen::PackRecords({r});
        std::copy(packed.begin(), packed.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    }
    platform::writeProfileBinary(profile, korvalen::kToolBarSection, dataEntry, data.data(), data.size());
}

// The same words serve as prompt and tip, so 57601 gives "Open\nOpen". An id without a row, such
// as one of a file-image button, gives an empty string.
std::string DefaultButtonText(std::uint32_t id)
{
    for (const DefaultTip& tip : kDefaultTips)
        if (tip.id == id)
            return std::string(tip.tip) + "\n" + tip.tip;
    return {};
}

} // namespace viewershell
