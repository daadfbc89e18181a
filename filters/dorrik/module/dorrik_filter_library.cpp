// The in-process library of the CSDF filter "Trova.DorrikFilter".
#include "filters/dorrik/dorrik_filter.h"
#include "filters/frame/filter_library.h"
#include "filters/frame/open_file_dialog.h"

#include <string>

namespace {

// The file dialog of Load with an empty name, with the library's list of
// recent folders.
std::string chooseCsdfFile(const filters::CsdfFileDialog& dialog)
{
    return filters::ChooseFileToOpen(
        {"Dorrik",
         dialog.recentSection,
         dialog.title,
         dialog.initialFolder,
         dialog.rememberFolder,
         dialog.maxRecentFolders,
         {{dialog.filterName, dialog.filterPattern}, {dialog.allName, dialog.allPattern}}});
}

platform::Dispatch* makeDorrikFilter(filters::FilterLibrary& library)
{
    return new filters::CDorrikFilter(library, chooseCsdfFile);
}

} // namespace

KORVALEN_FILTER_LIBRARY("{293E0F8D-EF1A-43D1-BEE1-AECBE8C0F12F}", "Trova.DorrikFilter", "libdorrik_filter.so",
                        makeDorrikFilter)
