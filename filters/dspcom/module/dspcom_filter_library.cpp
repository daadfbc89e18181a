// The in-process library of the DSP-communicator filter "Trova.DspComFilter".
#include "filters/dspcom/dspcom_filter.h"
#include "filters/frame/filter_library.h"

namespace {

platform::Dispatch* makeDspComFilter(filters::FilterLibrary& library)
{
    return new filters::CDspComFilter(library);
}

} // namespace

KORVALEN_FILTER_LIBRARY("{6B1D2C7E-4F0A-4C8B-9E35-2A7D9C41B8F6}", filters::kDspComFilterProgId, "libdspcom_filter.so",
                        makeDspComFilter)
