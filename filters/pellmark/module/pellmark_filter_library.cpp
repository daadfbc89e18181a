// The in-process library of the output-listing filter "Trova.PellmarkFilter".
#include "filters/frame/filter_library.h"
#include "filters/frame/open_file_dialog.h"
#include "filters/pellmark/pellmark_filter.h"

#include <string>

namespace {

// The file dialog of Load with an empty name, with the library's list of
// recent folders.
std::string chooseListing(const filters::ListingFileDialog& dialog)
{
    return filters::ChooseFileToOpen({"Pellmark",
                                      dialog.recentSection,
                                      dialog.title,
                                      dialog.initialFolder,
                                      false,
                                      dialog.maxRecentFolders,
                                      {{dialog.filterName, dialog.filterPattern}}});
}

platform::Dispatch* makePellmarkFilter(filters::FilterLibrary& library)
{
    return new filters::CPellmarkFilter(library, chooseListing);
}

} // namespace

KORVALEN_FILTER_LIBRARY("{D5E5CAB3-77C9-4057-9F59-B35538C641A7}", "Trova.PellmarkFilter", "libpellmark_filter.so",
                        makePellmarkFilter)
