/*
 * Turns two static tables into the records the shared tool bar and its Customize dialog work with.
 * The catalogue lists the commands by group, and a group's position there is also the number of
 * its picture strip. The default layout is a second, flat table that repeats the strip and picture
 * numbers by hand, so the two have to be changed together. Buttons with bitmap files come in at
 * run time: one function collects them into parallel lists, and the group builder then refers to
 * them by their index in those lists.
 */
#include "schematic/shell/editor_tool_bar.h"

#include "platform/text.h"

#include <array>

namespace schematic {
namespace {

using korvalen::Button;
using korvalen::ButtonRecord;
using korvalen::ListBox;
using korvalen::Separator;

// One catalogue entry: a command with its picture in the group's strip, a
// separator (id 0) or a drop-down list (picture -1, width in `list`).
struct Entry {
    std::uint32_t id;
    int picture;
    // Shown as both halves of the command text, so a drop-down list needs a name here too.
    const char* name;
    int list = 0;
};

// The group carries no strip number of its own; it follows from the group's place in the
// catalogue.
struct Group {
    const char* name;
    std::vector<Entry> entries;
};

// Built on the first call and kept for the life of the program, so the reference stays valid and
// the callers share one copy.
const std::array<Group, 6>& Catalogue()
{
    // The order is fixed by other tables: "Window" stands at position 4, so its buttons in
    // kDefaults name strip 4, and kEditorStripCounts[4] gives its picture count. Inserting or
    // moving a group shifts the strips after it. Picture numbers may have gaps and follow no order
    // (File goes from 7 to 16), but each must stay below its strip's count.
    static const std::array<Group, 6> groups{{
        {"File",
         {{57600, 0, "New"},
          {57601, 1, "Open"},
          {57602, 4, "Close"},
          {57603, 2, "Save"},
          {57604, 20, "Save As"},
          {57611, 5, "Save Copy As"},
          {33026, 6, "Drawing Properties"},
          {33086, 16, "Export"},
          {33079, 17, "Place Subdrawing"},
          {33084, 18, "Drawing Tree"},
          {33075, 19, "Make Subdrawing"},
          {57609, 3, "Print"},
          {33069, 7, "Update Part Database"}}},
        {"Edit",
         {{57643, 0, "Undo"},
          {57644, 1, "Redo"},
          {57635, 2, "Cut"},
          {57634, 3, "Copy"},
          {57637, 4, "Paste"},
          {57632, 5, "Clear"},
          {57636, 23, "Find"},
          {32782, 14, "Select All in Layer"},
          {32783, 15, "Select All in Page"},
          {32784, 16, "Select All in All Configurations"},
          {32774, 6, "Rotate"},
          {32970, 7, "Flip"},
          {33145, 9, "Move to Front"},
          {33146, 10, "Move to Back"},
          {33027, 17, "Move to Layer"},
          {32775, 18, "Part Properties"},
          {33002, 19, "Mechanical Properties"},
          {33150, 25, "Footprint"},
          {32781, 20, "Node Names"},
          {32906, 11, "Edit Symbol"},
          {33148, 24, "Selected Artwork to Symbol"},
          {33152, 26, "Manual RefDes"},
          {33159, 28, "Automatic RefDes"},
          {33160, 27, "Show All Layers"},
          {32779, 21, "Re Net All"},
          {0, 0, ""},
          {32800, 13, "Parts Browser"}}},
        {"Options",
         {{32901, 4, "Configurations"},
          {kConfigurationListId, -1, "Configurations", 150},
          {32850, 5, "Pages"},
          {kPageListId, -1, "Pages", 150},
          {32900, 6, "Layers"},
          {32959, 1, "Fit to Page"},
          {33012, 2, "Zoom In"},
          {33013, 3, "Zoom Out"},
          {32963, 7, "Drawing Page Size"},
          {33031, 8, "Border and Title Block"},
          {32854, 9, "Font"},
          {32964, 10, "Text Justification"},
          {32902, 0, "Drawing Item Colors"},
          {32975, 11, "Global Colors"},
          {32966, 13, "Show Rulers"},
          {32965, 12, "Grid Size"},
          {32851, 14, "Show Grid"},
          {32967, 15, "Snap Parts to Grid"},
          {33147, 32, "Snap Art To Grid"},
          {33142, 26, "Line Width"},
          {33143, 27, "Arrow Heads"},
          {33144, 28, "Fill Type"},
          {33151, 33, "Wire Line Width"},
          {33100, 29, "Rubberbanding"},
          {33101, 30, "No Rubberbanding"},
          {33117, 31, "Auto-Delete Files"},
          {33096, 20, "Pin Numbers"},
          {33090, 21, "Part Labels"},
          {33091, 22, "Node Numbers and Labels"},
          {33094, 23, "Waveforms"},
          {33092, 24, "OP Voltages"},
          {33093, 35, "OP Currents and Powers"},
          {33088, 36, "OP Currents"},
          {33089, 37, "OP Powers"},
          {33095, 25, "Artwork"},
          {32962, 17, "Refresh OP Values"},
          {33106, 34, "Mixed Signal Properties"},
          {33186, 38, "Stream DSP Testpoint Values"},
          {33187, 39, "DSP Test Point Label Prefs"},
          {32853, 18, "Save Preferences"},
          {32852, 19, "Restore Default Prefs"}}},
        {"Actions",
         {{32880, 0, "Simulation Setup"},
          {kSetupListId, -1, "Simulation Setups", 150},
          {32888, 1, "Simulation Control"},
          {32886, 5, "Net List Edit"},
          {32887, 2, "Text Edit"},
          {32889, 3, "Simulate"},
          {32890, 4, "Waveform Viewer"},
          {33033, 6, "AC"},
          {33034, 7, "DC"},
          {33035, 8, "Tran"},
          {33036, 9, "OP"},
          {33037, 10, "Voltage/Current"},
          {33038, 11, "Power"},
          {33109, 13, "Send Selected Script"},
          {33111, 14, "Standard Setup"},
          {33112, 15, "Monte Setup"},
          {33113, 16, "Optimizer Setup"},
          {33114, 17, "Sweep Setup"},
          {33115, 18, "Parameters Setup"},
          {33116, 19, "Tolerance Setup"}}},
        {"Window",
         {{57651, 0, "Tile Horizontal"},
          {57652, 1, "Tile Vertical"},
          {57650, 2, "Cascade"},
          {0, 0, ""},
          {33161, 4, "Parts Bin Window"}}},
        {"Help", {{57666, 0, "Help Index"}, {57669, 1, "Context Help"}}},
    }};
    return groups;
}

// Maps a catalogue entry to a record; the strip is passed in because the entry does not know its
// group.
ButtonRecord RecordOf(const Entry& e, int strip)
{
    // Tested before the picture: a separator's entry has picture 0 and would otherwise become a
    // button with command 0.
    if (e.id == 0)
        return Separator();
    if (e.picture < 0)
        return ListBox(e.id, e.list);
    return Button(e.id, strip, e.picture);
}

// Unlike a catalogue entry, this one names its strip, since the default layout mixes buttons from
// several groups.
struct DefaultEntry {
    std::uint32_t id; // 0: a separator
    int strip;        // -1: a list of width `picture`
    int picture;
};

// Strip and picture must match the catalogue, or a command would show one picture by default and
// another in the Customize dialog. For example, 33084 is {0, 18} here and picture 18 of the first
// group there. List widths are separate: the configurations list is 110 wide here but 150 when
// taken from the catalogue.
constexpr DefaultEntry kDefaults[] = {
    {57600, 0, 0},  {57601, 0, 1},  {57603, 0, 2},
    {0, 0, 0},      {32774, 1, 6},  {32970, 1, 7},
    {32800, 1, 13}, {32906, 1, 11}, {33084, 0, 18},
    {0, 0, 0},      {32902, 2, 0},  {32959, 2, 1},
    {33012, 2, 2},  {33013, 2, 3},  {0, 0, 0},
    {32888, 3, 1},  {32887, 3, 2},  {32889, 3, 3},
    {32890, 3, 4},  {32962, 2, 17}, {33092, 2, 24},
    {0, 0, 0},      {32901, 2, 4},  {kConfigurationListId, -1, 110},
    {0, 0, 0},      {32880, 3, 0},  {kSetupListId, -1, 110},
    {0, 0, 0},      {57651, 4, 0},  {57652, 4, 1},
    {57650, 4, 2},  {0, 0, 0},      {57666, 5, 0},
    {57669, 5, 1},
};

} // namespace

// Returns a fresh vector on each call, so a caller may change its layout without touching the
// defaults.
std::vector<ButtonRecord> EditorDefaultToolBar()
{
    std::vector<ButtonRecord> records;
    for (const DefaultEntry& d : kDefaults) {
        // The id decides first, because a separator also has strip 0, the number of the File
        // strip.
        if (d.id == 0)
            records.push_back(Separator());
        else if (d.strip < 0)
            records.push_back(ListBox(d.id, d.picture));
        else
            records.push_back(Button(d.id, d.strip, d.picture));
    }
    return records;
}

// The map is walked in ascending id order, and the three lists grow together, so index i means the
// same button in each of them.
BitmapButtonList EditorBitmapButtons(const std::map<std::uint32_t, std::string>& bitmaps,
                                     const std::map<std::uint32_t, std::string>& descriptions,
                                     const std::string& installRoot)
{
    BitmapButtonList list;
    for (const auto& [id, path] : bitmaps) {
        // Both limits are included. Command 40799 still belongs to the Help folder's range but
        // lies past the last button id, so it is skipped here.
        if (id < kFirstBitmapButtonId || id > kLastBitmapButtonId)
            continue;
        std::string relative = path;
        // The prefix is compared without regard to case. A path no longer than the root stays
        // whole, which also keeps the substr within the text. With root "/opt/suite",
        // "/opt/Suite/Help/a.bmp" becomes "Help/a.bmp".
        if (!installRoot.empty() && relative.size() > installRoot.size() &&
            platform::equalsNoCase(relative.substr(0, installRoot.size()), installRoot)) {
            relative.erase(0, installRoot.size());
            // The slash is still there when the root was given without a closing one; left in
            // place, it would make the rest look like an absolute path.
            if (!relative.empty() && relative.front() == '/')
                relative.erase(0, 1);
        }
        auto text = descriptions.find(id);
        list.paths.push_back(relative);
        // A missing description is stored as an empty string rather than left out, which would
        // shift the later descriptions against their ids.
        list.descriptions.push_back(text == descriptions.end() ? std::string() : text->second);
        list.ids.push_back(id);
    }
    return list;
}

// Catalogue groups come first, in their fixed order; the bitmap buttons are then added to the last
// one.
std::vector<korvalen::CustomizeCategory> EditorToolBarGroups(const BitmapButtonList& bitmaps)
{
    std::vector<korvalen::CustomizeCategory> categories;
    // Counts along with the groups and so yields the strip number that RecordOf puts into each
    // button.
    int strip = 0;
    for (const Group& group : Catalogue()) {
        korvalen::CustomizeCategory category{group.name, {}};
        for (const Entry& e : group.entries)
            category.records.push_back(RecordOf(e, strip));
        categories.push_back(std::move(category));
        ++strip;
    }
    // back() is the Help category because Help closes the catalogue; a group added after it would
    // receive these buttons instead. The index i is the picture number, so the records fit a bar
    // that was given the same list in the same order.
    for (std::size_t i = 0; i < bitmaps.ids.size(); ++i)
        categories.back().records.push_back({bitmaps.ids[i], korvalen::tbs::Push, -1, static_cast<int>(i)});
    return categories;
}

// Searches the groups in order and returns the first match, so 57600 gives "New\nNew". The ids of
// bitmap buttons are not in the catalogue and give an empty text.
std::string EditorToolBarText(std::uint32_t id)
{
    for (const Group& group : Catalogue())
        for (const Entry& e : group.entries)
            if (e.id == id && e.id != 0)
                return std::string(e.name) + "\n" + e.name;
    return {};
}

} // namespace schematic
