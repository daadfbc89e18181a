// The entry points of the set-up server library: the object factory that
// the class registry's loader calls, registration of the server class and
// the unload query.
#include "setup/edit_controls.h"
#include "setup/ui/widget_dialog_runner.h"

#include "platform/automation.h"
#include "platform/registry.h"

#include <new>
#include <string_view>

namespace {

constexpr const char* kLibraryFileName = "libVantro.so";

} // namespace

// A new server object for the class id, owned by the caller; nullptr for
// another class or when memory runs out.
extern "C" __attribute__((visibility("default"))) platform::Dispatch* KorvalenCreateObject(const char* clsid)
{
    if (!clsid || !platform::sameClassId(clsid, setup::kVantroClsid))
        return nullptr;
    // The library's objects show their dialogs with widgets when the program
    // that loaded it has them.
    static setup::WidgetSetupDialogs widgetDialogs;
    setup::SetupServerContext& context = setup::LibraryContext();
    context.dialogs = &widgetDialogs;
    try {
        return new setup::CEditControls(context);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Writes the class keys of "QeVantro" into the class registry; 0 on
// success, else the registry's error code.
extern "C" __attribute__((visibility("default"))) int DllRegisterServer()
{
    return static_cast<int>(platform::registerServerClass(setup::kVantroProgId, setup::kVantroClsid, kLibraryFileName));
}

// 0 when no server object is alive (the library may go), 1 otherwise.
extern "C" __attribute__((visibility("default"))) int DllCanUnloadNow()
{
    return setup::LibraryContext().liveObjects.load() == 0 ? 0 : 1;
}
