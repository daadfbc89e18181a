// How a text is cut into printed pages and what each page's header says,
// without a printer: the printing window measures, this decides.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace texteditor {

struct PageLayout {
    std::int32_t linesPerPage = 1;
    std::int32_t pageCount = 1;
};

// Pages of `lines` lines of height lineHeight on a page of pageHeight
// pixels that keeps two header heights (headerHeight) free at the top.
PageLayout LayOutPages(std::int32_t lines, int pageHeight, int headerHeight, int lineHeight);

// The first line printed on a 1-based page.
inline std::int32_t FirstLineOfPage(const PageLayout& layout, std::int32_t firstLine, std::int32_t page)
{
    return firstLine + (page - 1) * layout.linesPerPage;
}

// The header of every page: the document's path (its title when it has
// none), then " (Not Saved)" when modified, else " (<time>) ".
std::string PrintHeader(const std::string& pathOrTitle, bool modified, const std::string& timeText);

// While the header does not fit (fits(header) false), its leading folders
// give way one at a time, each replaced by "..."; it stops when no folder
// separator is left.
std::string ShortenHeader(std::string header, const std::function<bool(const std::string&)>& fits);

} // namespace texteditor
