/*
 * Builds the lists of buttons a user can pick from when customizing the main tool bar. The fixed
 * categories are written as compact rows that category() turns into button, list box and separator
 * records. CustomizeCategories then deals the file-image buttons out by position: the first
 * scriptButtons of them to "Scripts", the rest to "Help". The image number of such a button is its
 * position in the whole FileButtonList, so SetToolBarFileButtons has to be given the same list for
 * the pictures to match.
 */
#include "viewer/shell/tool_bar_commands.h"

namespace viewershell {
namespace {

// One row of the tables below. The strip doubles as the kind of record: zero or more is a real
// strip, a negative value selects another kind and changes what the other two members mean.
struct Fixed {
    std::uint32_t id;
    int strip; // -1: a list box of width `image`; -2: a separator
    int image;
};

// Keeps the order of the rows, which becomes the order of the records in the category.
CustomizeCategory category(const char* name, std::initializer_list<Fixed> items)
{
    CustomizeCategory category{name, {}};
    for (const Fixed& f : items) {
        // The negative marks are tested before the ordinary case so that they never reach Button()
        // as strip numbers. The row {2001, -1, 130} becomes ListBox(2001, 130), and in {0, -2, 0}
        // both the id and the image are ignored.
        if (f.strip == -1)
            category.records.push_back(ListBox(f.id, f.image));
        else if (f.strip == -2)
            category.records.push_back(Separator());
        else
            category.records.push_back(Button(f.id, f.strip, f.image));
    }
    return category;
}

// A button whose picture comes from a file and not from a strip. Its -1 sits in the finished
// record and is unrelated to the list box mark of Fixed, as these records do not pass through
// category().
ButtonRecord file_button(std::uint32_t id, int image)
{
    return {id, tbs::Push, -1, image};
}

} // namespace

std::vector<CustomizeCategory> CustomizeCategories(const FileButtonList& files)
{
    // An id may appear in two categories with different pictures: 32819 is strip 4 image 4 under
    // "Scaling" but strip 5 image 5 under "Window". An id alone therefore does not identify a
    // record here. "Help" has to stay the last entry, because the loop below reaches it through
    // back().
    std::vector<CustomizeCategory> categories{
        category("File", {{57600, 0, 0},
                          {57601, 0, 1},
                          {57602, 0, 2},
                          {57603, 0, 3},
                          {57604, 0, 4},
                          {32892, 0, 5},
                          {32835, 0, 6},
                          {32836, 0, 7},
                          {32882, 0, 8},
                          {32883, 0, 9},
                          {57609, 0, 10},
                          {32934, 0, 12}}),
        category("Edit", {{57643, 1, 0},
                          {57644, 1, 1},
                          {57635, 1, 2},
                          {57634, 1, 3},
                          {57637, 1, 4},
                          {57632, 1, 5},
                          {32878, 1, 6},
                          {32903, 1, 7},
                          {2001, -1, 130},
                          {32925, 1, 8},
                          {32874, 1, 9}}),
        category("Options", {{32775, 2, 12},
                             {32776, 2, 13},
                             {32777, 2, 14},
                             {32778, 2, 15},
                             {32781, 2, 16},
                             {32829, 2, 0},
                             {32833, 2, 1},
                             {32790, 2, 2},
                             {32791, 2, 3},
                             {32891, 2, 4},
                             {32938, 2, 18},
                             {32838, 2, 5},
                             {32839, 2, 10},
                             {32840, 2, 11},
                             {32842, 2, 9},
                             {32890, 2, 6},
                             {32794, 2, 7},
                             {32795, 2, 8}}),
        category("Actions", {{32801, 3, 0},
                             {32799, 3, 1},
                             {32806, 3, 2},
                             {32800, 3, 3},
                             {32893, 3, 4},
                             {32802, 3, 5},
                             {32885, 3, 6},
                             {32929, 3, 7},
                             {2002, -1, 130}}),
        category("Scaling", {{32916, 4, 0},
                             {32859, 4, 1},
                             {32858, 4, 2},
                             {32886, 4, 3},
                             {32819, 4, 4},
                             {32863, 4, 6},
                             {32869, 4, 7},
                             {32861, 4, 8},
                             {32867, 4, 9},
                             {32865, 4, 10},
                             {32871, 4, 11}}),
        category("Window", {{57651, 5, 0},
                            {57652, 5, 1},
                            {57650, 5, 2},
                            {32822, 5, 3},
                            {32838, 5, 4},
                            {32819, 5, 5},
                            {32820, 5, 6},
                            {32821, 5, 7},
                            {32890, 5, 8},
                            {32930, 5, 14},
                            {0, -2, 0}}),
        category("Calculator", {{35030, 6, 0},
                                {35031, 6, 1},
                                {35032, 6, 2},
                                {35033, 6, 3},
                                {35034, 6, 4},
                                {35035, 6, 5},
                                {35038, 6, 6},
                                {35039, 6, 7},
                                {35040, 6, 8},
                                {35041, 6, 9},
                                {35042, 6, 10},
                                {32920, 6, 11},
                                {32917, 6, 12},
                                {32918, 6, 13}}),
        category("Help", {{57666, 7, 0}, {57669, 7, 1}}),
    };
    // Filled apart from the list, so that back() still means "Help" while the loop runs.
    CustomizeCategory scripts{"Scripts", {}};
    // With three ids and scriptButtons at 2, positions 0 and 1 go to "Scripts" and position 2 is
    // added to "Help" after its two fixed buttons, with image 2 and not 0.
    for (std::size_t i = 0; i < files.ids.size(); ++i) {
        auto index = static_cast<int>(i);
        if (index < files.scriptButtons)
            scripts.records.push_back(file_button(files.ids[i], index));
        else
            categories.back().records.push_back(file_button(files.ids[i], index));
    }
    // Added only after the loop, and also when there are no script buttons, so the category is
    // then present but empty.
    categories.push_back(std::move(scripts));
    return categories;
}

void SetToolBarFileButtons(ToolBarModel& bar, const FileButtonList& files, const std::string& installRoot)
{
    bar.SetFileBitmaps(files.paths, files.prompts, files.ids, installRoot);
}

} // namespace viewershell
