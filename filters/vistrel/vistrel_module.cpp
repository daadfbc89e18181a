// The library of "Trova.VistrelFilter". A filter made here has no chooser
// of instruments (that is the window layer's), so when several answer it
// takes the first found: the configured instruments come first.
#include "filters/frame/filter_library.h"
#include "filters/vistrel/vistrel_filter.h"

namespace {

platform::Dispatch* makeVistrelFilter(filters::FilterLibrary& library)
{
    return new filters::vistrel::CVistrelFilter({}, &library);
}

} // namespace

KORVALEN_FILTER_LIBRARY("{9B6080FE-1D2C-440B-8258-934663BB9DCC}", "Trova.VistrelFilter",
                        "libvistrel_filter.so", makeVistrelFilter)
