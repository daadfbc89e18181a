// The ".view" file kept beside each drawing: for every page shown in a
// window, the window's placement, zoom and scroll position, and which page
// was on top. Plain text, CR LF line ends, no header:
//
//   Page %d / showCmd %d / ptMinPosition %d,%d / ptMaxPosition %d,%d /
//   rcNormalPosition %d,%d,%d,%d / scaleFactor %g / scrollPosn %d,%d
//   ... one such record per page window, then: TopPage %d
//
// Writing and reading are apart from the windows: the main frame gathers the
// records and applies what the reader finds through ViewStateTarget.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

struct ViewStateRecord {
    std::int32_t page = 0;
    std::int32_t showCmd = 1; // 1 normal, 2 minimized, 3 maximized
    platform::Point32 minPosition;
    platform::Point32 maxPosition;
    platform::Rect32 normalPosition; // in the main frame's client area
    double scaleFactor = 1.0;
    platform::Point32 scroll; // logical units of the view
    friend bool operator==(const ViewStateRecord&, const ViewStateRecord&) = default;
};

// Only so much of a file is read; the text ends at a NUL within it.
inline constexpr std::size_t kViewStateReadLimit = 1024;

// The drawing path up to the last '.' of its file name, plus ".view"; empty
// when the file name has no '.' after its first character.
std::string ViewStateFileName(const std::string& drawingPath);

// The records in writing order: the recently-shown-pages list (newest first,
// 0 for never-filled slots) walked from its end, each page that record()
// knows a window for.
std::vector<ViewStateRecord>
RecordsInWritingOrder(const std::vector<std::int32_t>& recentPages,
                      const std::function<std::optional<ViewStateRecord>(std::int32_t page)>& record);

std::string FormatViewState(const std::vector<ViewStateRecord>& records, std::int32_t topPage);

// What reading does with the windows.
class ViewStateTarget {
public:
    virtual ~ViewStateTarget() = default;
    // Makes the page current in the drawing's views and drops the drawing's
    // pending initial page.
    virtual void MakePageCurrent(std::int32_t page) = 0;
    // Shows the page in the drawing's views, puts it first in the
    // recently-shown list, and gives the first view showing it the zoom,
    // scroll position and frame placement. The placement's show command is
    // the largest one read so far, as stored: the windows treat values other
    // than 2 (minimized) and 3 (maximized) as normal.
    virtual void RestorePageWindow(const ViewStateRecord& record, const platform::WindowPlacement& placement) = 0;
};

enum class ViewStateReading {
    Complete, // read to its end or to the drawing's last page
    Damaged,  // a line that is present but not understood stopped the reading
};

// Applies the text (only its first kViewStateReadLimit bytes, up to a NUL)
// to a drawing whose highest page number is highestPage; at most that many
// records are read. What was applied before a damaged line stays.
ViewStateReading ApplyViewState(std::string_view text, std::int32_t highestPage, ViewStateTarget& target);

// The file beside the drawing: reads and applies it. A missing file or a
// drawing without pages does nothing; a damaged one applies what it can and
// says so once in a message box.
void LoadDrawingViewState(const std::string& drawingPath, std::int32_t highestPage, ViewStateTarget& target);

// Writes the file (an old one is replaced). When it cannot be written, asks
// "Failed to open <file>." with the caption "Quit Anyway?": true for Yes
// (the caller goes on), false for No. A drawing without a view-state name
// (untitled, or a name without extension) has nothing to write: true.
bool SaveDrawingViewState(const std::string& drawingPath, const std::vector<ViewStateRecord>& records,
                          std::int32_t topPage);

} // namespace schematic
