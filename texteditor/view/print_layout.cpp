/*
 * Works out how many lines a printed page holds, how many pages a text takes, and how its header
 * reads and shortens.
 */
#include "texteditor/view/print_layout.h"

#include <algorithm>

namespace texteditor {

PageLayout LayOutPages(std::int32_t lines, int pageHeight, int headerHeight, int lineHeight)
{
    PageLayout layout;
    // The inner guard keeps a line height of 0 from dividing by zero; the outer one gives a page
    // lower than its headers one line.
    layout.linesPerPage = std::max(1, (pageHeight - 2 * headerHeight) / std::max(1, lineHeight));
    // Rounds up: 101 lines at 50 a page give 150 / 50 = 3.
    layout.pageCount = std::max<std::int32_t>(1, (lines + layout.linesPerPage - 1) / layout.linesPerPage);
    return layout;
}

std::string PrintHeader(const std::string& pathOrTitle, bool modified, const std::string& timeText)
{
    if (modified)
        return pathOrTitle + " (Not Saved)";
    return pathOrTitle + " (" + timeText + ") ";
}

std::string ShortenHeader(std::string header, const std::function<bool(const std::string&)>& fits)
{
    // A header already shortened starts with "..." and keeps it.
    while (!fits(header)) {
        const std::size_t from = header.rfind("...", 0) == 0 ? 3 : 0;
        const std::size_t slash = header.find('/', from);
        if (slash == std::string::npos)
            break;
        header = "..." + header.substr(slash + 1);
    }
    return header;
}

} // namespace texteditor
