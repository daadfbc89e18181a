// The library of the live-simulation filter "Trova.MirrelFilter".
#include "filters/frame/filter_library.h"
#include "filters/mirrel/mirrel_filter.h"

#include <new>

namespace {

// The filter as the library hands it out: counted alive while it lives.
class LibrarySpiceFilter : public filters::CSpiceFilter {
public:
    explicit LibrarySpiceFilter(filters::FilterLibrary& library) : live_(library) {}

private:
    filters::LiveObject live_;
};

platform::Dispatch* makeSpiceFilter(filters::FilterLibrary& library)
{
    return new (std::nothrow) LibrarySpiceFilter(library);
}

} // namespace

KORVALEN_FILTER_LIBRARY(filters::kMirrelClsid, filters::kMirrelProgId, "libmirrel_filter.so", makeSpiceFilter)
