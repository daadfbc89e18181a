// The in-process library of the DSP-communicator filter "Trova.DspComFilter".
#include "filters/dspcom/dspcom_filter.h"
#include "filters/frame/filter_library.h"
#include "filters/frame/open_file_dialog.h"

#include <string>

namespace {

// The file dialog of Load with an empty name, with the library's list of
// recent folders.
std::string chooseDspProgram(const std::string& folder)
{
    return filters::ChooseFileToOpen(
        {"DspCom", "DspProgramPaths", "Select DSP Program", folder, false, 25, {{"All Files (*.*)", "*.*"}}});
}

platform::Dispatch* makeDspComFilter(filters::FilterLibrary& library)
{
    return new filters::CDspComFilter(library, chooseDspProgram);
}

} // namespace

KORVALEN_FILTER_LIBRARY("{6B1D2C7E-4F0A-4C8B-9E35-2A7D9C41B8F6}", filters::kDspComFilterProgId, "libdspcom_filter.so",
                        makeDspComFilter)
