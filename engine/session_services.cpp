#include "engine/session_services.h"

#include "platform/paths.h"

#include <dlfcn.h>

#include <filesystem>

namespace engine {

std::unique_ptr<SessionServices> loadSessionServices(EngineControl& control, std::string& error)
{
    const std::filesystem::path program(platform::programPath());
    const std::string path = (program.parent_path().parent_path() / "lib" / kSessionLibrary).string();
    // Kept loaded for the life of the process: Qt does not take unloading.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        error = "cannot load " + path + (reason != nullptr ? std::string(": ") + reason : std::string());
        return nullptr;
    }
    const auto entry = reinterpret_cast<SessionEntry>(::dlsym(library, kSessionEntry));
    if (entry == nullptr) {
        error = path + " has no entry " + kSessionEntry;
        return nullptr;
    }
    std::unique_ptr<SessionServices> services(entry(&control));
    if (!services)
        error = path + " made no session";
    return services;
}

} // namespace engine
