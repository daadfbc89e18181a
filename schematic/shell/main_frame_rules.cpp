/*
 * Holds decisions of the main frame as free functions without shared state: where a stored window
 * goes on the screen, what the title and the recent-files menu say, and what happens before
 * closing or simulating. Each works from its arguments alone, apart from the message service that
 * SimulateDrawing reports to. The title and the project comparison both rely on the same "Project
 * :: " lead, so a change to it has to reach both.
 */
#include "schematic/shell/main_frame_rules.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drawing.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace drav5 {
namespace {

// How far [low, high] must move to lie inside the screen's span: the far
// edge first.
std::int64_t ShiftInto(std::int64_t low, std::int64_t high, std::int64_t screenLow, std::int64_t screenHigh)
{
    // When both edges stick out, the far one decides: -10 to 2000 on a screen of 0 to 1920 moves
    // by -80, leaving the near edge at -90.
    if (high > screenHigh)
        return screenHigh - high;
    if (low < screenLow)
        return screenLow - low;
    return 0;
}

// A shifted edge can leave the 32-bit range; it stops at the limit instead of wrapping to the
// other side.
std::int32_t Clamped(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// In 64 bits: a stored rectangle is outside input and may span the whole
// 32-bit range.
platform::Rect32 PlaceOnScreen(const platform::Rect32& rect, const platform::Rect32& screen)
{
    const std::int64_t width = static_cast<std::int64_t>(rect.right) - rect.left;
    const std::int64_t dx = ShiftInto(rect.left, rect.right, screen.left, screen.right);
    // Vertically the top edge has priority: a window that starts above the screen is brought down
    // to its top even if the bottom sticks out as well.
    const std::int64_t dy = rect.top < screen.top ? std::int64_t{screen.top} - rect.top
                                                  : ShiftInto(rect.top, rect.bottom, screen.top, screen.bottom);
    // A move to the right by 90 to 100 percent of the width is dropped. With width 1000 and the
    // screen starting at 0, a left edge at -950 stays, while -500 and -1200 are both moved to 0.
    // Moves to the left are negative and never meet the test for a window of positive width.
    const bool keepSideways = dx * 10 >= width * 9 && dx <= width;
    const std::int64_t moveX = keepSideways ? 0 : dx;
    // Opposite edges get the same shift, so the size is kept unless an edge is clamped.
    return {Clamped(rect.left + moveX), Clamped(rect.top + dy), Clamped(rect.right + moveX), Clamped(rect.bottom + dy)};
}

std::string MainFrameTitle(const std::string& projectName, const std::string& activeTitle)
{
    // The browser names the project "Project :: " and its path as stored.
    constexpr std::string_view kProjectLead = "Project :: ";
    // rfind from position 0 matches at the very start or not at all, so a lead further inside the
    // name does not count. The path after it is converted for display.
    if (projectName.rfind(kProjectLead, 0) == 0)
        return std::string(kAppName) + " - " + std::string(kProjectLead) +
               platform::shownPath(std::string_view(projectName).substr(kProjectLead.size()));
    if (!projectName.empty())
        return std::string(kAppName) + " - " + projectName;
    if (!activeTitle.empty())
        return std::string(kAppName) + " - " + activeTitle;
    return kAppName;
}

std::vector<std::string> CleanRecentDrawings(std::vector<std::string> entries)
{
    // An empty entry ends the list; whatever follows it is not examined.
    for (auto it = entries.begin(); it != entries.end() && !it->empty(); ++it) {
        const std::size_t at = it->find(kAutosaveSuffix);
        if (at != std::string::npos && at > 0) {
            // Erasing invalidates the iterator, so the loop has to end here; one call removes at
            // most one entry.
            entries.erase(it);
            break;
        }
    }
    return entries;
}

// The first nine get their digit as the menu's access key, and an ampersand in the name is doubled
// so that it shows as itself. Number 3 with "R&D" gives "&3. R&&D"; number 10 starts with a plain
// "10. ".
std::string RecentMenuText(int number, const std::string& name)
{
    std::string escaped;
    for (char c : platform::shownPath(name)) {
        escaped += c;
        if (c == '&')
            escaped += '&';
    }
    return (number <= 9 ? "&" : "") + std::to_string(number) + ". " + escaped;
}

// Stops at the first drawing that returns false, so later ones are not asked; those before it have
// already been through their save. An empty list gives true.
bool AskToSaveAll(const std::vector<schematic::CDravDrawing*>& drawings)
{
    for (schematic::CDravDrawing* drawing : drawings)
        if (!drawing->SaveModified())
            return false;
    return true;
}

} // namespace drav5

namespace drav5 {

bool NamesProjectOf(const std::string& projectName, const std::string& drawingPath)
{
    constexpr std::string_view kPrefix = "Project :: ";
    // A name that consists of the lead alone carries no path and matches no drawing.
    if (drawingPath.empty() || projectName.size() <= kPrefix.size() || !projectName.starts_with(kPrefix))
        return false;
    // Both sides go through the same conversion first, so two spellings of one path can compare
    // equal; case is ignored.
    return platform::equalNamesNoCase(platform::nativePathFor(projectName.substr(kPrefix.size())),
                                      platform::nativePathFor(drawingPath));
}

void SimulateDrawing(schematic::CDravDrawing& drawing)
{
    // An empty path means the drawing was never saved; the user is told and no request goes to the
    // browser.
    if (drawing.GetPathName().empty()) {
        platform::messages().show("The current drawing has not been saved,\r\nso it cannot be made into a project. "
                                  "You must\r\neither select a drawing from the current project,\r\nor save your "
                                  "work on this one",
                                  "Error", platform::mb::IconWarning);
        return;
    }
    // A failed request ends in a message and does not reach the caller; exceptions of other types
    // pass through.
    try {
        drawing.Browser().Simulate(false);
    } catch (const platform::DispatchError& e) {
        platform::messages().show(std::string("The simulation could not be requested: ") + e.what(), "Dravmont Error",
                                  platform::mb::IconError);
    }
}

} // namespace drav5
