/*
 * Finds the session library beside the program, calls its entry and puts the result in a
 * unique_ptr, so the caller owns the services; a missing entry or a null result gives null.
 */
#include "engine/session_services.h"

#include "platform/library_entry.h"

namespace engine {

std::unique_ptr<SessionServices> loadSessionServices(EngineControl& control, std::string& error)
{
    // The program is in sm/ of the install tree.
    const std::string path = platform::libraryBesideProgram(kSessionLibrary, 1);
    const auto entry = reinterpret_cast<SessionEntry>(platform::libraryEntry(path, kSessionEntry, error));
    if (entry == nullptr)
        return nullptr;
    std::unique_ptr<SessionServices> services(entry(&control));
    if (!services)
        error = path + " made no session";
    return services;
}

} // namespace engine
