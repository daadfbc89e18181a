/*
 * Builds the button records, command texts and length of the two small bars, with one table of
 * command ids and names behind the palette and the texts. The palette takes its buttons from the
 * head of that table, while the text lookup searches all of it, including the layer bar's two
 * commands.
 */
#include "schematic/shell/special_tool_bar_rules.h"

namespace schematic {
namespace {

struct Tool {
    std::uint32_t id;
    const char* name;
};

// Order matters: the first kToolPalettePictures entries become palette buttons, so a new tool must
// go before View Layer and the count must grow with it.
constexpr Tool kTools[] = {
    {32893, "Normal"},
    {32792, "Wire"},
    {32780, "Text"},
    {32969, "Zoom"},
    {32891, "Probe"},
    {32892, "Alter"},
    {33134, "Line"},
    {33137, "Bezier Curve"},
    {33135, "Polyline"},
    {33139, "Rectangle"},
    {33140, "Rounded Rectangle"},
    {33138, "Ellipse"},
    {33136, "Polygon"},
    {kViewLayerId, "View Layer"},
    {kActiveLayerListId, "Active Layer"},
};

} // namespace

std::vector<korvalen::ButtonRecord> ToolPaletteRecords()
{
    std::vector<std::uint32_t> ids;
    for (const Tool& tool : kTools)
        if (ids.size() < kToolPalettePictures)
            ids.push_back(tool.id);
    return korvalen::ButtonsFromIds(ids);
}

std::vector<korvalen::ButtonRecord> LayerBarRecords()
{
    // Made from three ids like the palette; the first item then becomes the
    // list's place, and View Layer keeps the strip's second picture.
    std::vector<korvalen::ButtonRecord> records = korvalen::ButtonsFromIds({kActiveLayerListId, 0, kViewLayerId});
    records[0] = korvalen::ListBox(kActiveLayerListId, kActiveLayerListWidth);
    return records;
}

std::string SpecialToolBarText(std::uint32_t id)
{
    for (const Tool& tool : kTools)
        if (tool.id == id)
            return std::string(tool.name) + "\n" + tool.name;
    return {};
}

int SpecialBarLength(const std::vector<korvalen::ButtonRecord>& records, const korvalen::BarMetrics& metrics,
                     bool vertical)
{
    int length = 0;
    for (const korvalen::ButtonRecord& r : records) {
        // For separators and list boxes the image field holds a width, not a picture index.
        int item = r.isSeparator() || r.isListBox() ? r.image : (vertical ? metrics.buttonHeight : metrics.buttonWidth);
        length += item - metrics.sharedBorder;
    }
    return length - metrics.sharedBorder;
}

} // namespace schematic
