/*
 * Makes a filter library's objects on request, counts the ones still alive and writes the
 * registration. Factory-made objects are expected to count themselves by holding a LiveObject,
 * while Counted adds a count around an object that is handed out later; CanUnloadNow reads the one
 * counter both of them move.
 */
#include "filters/frame/filter_library.h"

#include <new>

namespace filters {

FilterLibrary::FilterLibrary(std::string_view clsid, std::string_view progId, std::string_view libraryFileName,
                             FilterFactory factory)
    : clsid_(clsid), progId_(progId), libraryFileName_(libraryFileName), factory_(factory)
{
}

platform::Dispatch* FilterLibrary::CreateObject(const char* clsid)
{
    if (!clsid || !factory_ || !platform::sameClassId(clsid, clsid_))
        return nullptr;
    try {
        return factory_(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::shared_ptr<platform::Dispatch> FilterLibrary::Counted(std::shared_ptr<platform::Dispatch> object)
{
    if (!object)
        return object;
    struct Held {
        Held(FilterLibrary& library, std::shared_ptr<platform::Dispatch> o) : live(library), object(std::move(o)) {}
        // Declared before object so that it is destroyed after it: the count drops only once this
        // reference to the object is gone.
        LiveObject live;
        std::shared_ptr<platform::Dispatch> object;
    };
    auto held = std::make_shared<Held>(*this, std::move(object));
    // Read before held is moved from. The returned pointer shares ownership of the Held but points
    // at the object itself.
    platform::Dispatch* pointee = held->object.get();
    return std::shared_ptr<platform::Dispatch>(std::move(held), pointee);
}

int FilterLibrary::RegisterServer() const
{
    const std::string server = std::string(kFilterLibraryFolder) + "/" + libraryFileName_;
    const platform::RegError error = platform::registerServerClass(progId_, clsid_, server);
    return static_cast<int>(error);
}

} // namespace filters
