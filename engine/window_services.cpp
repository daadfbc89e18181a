/*
 * Looks up the window library's entry by path and name and gives the caller a window, or null with
 * the reason in error.
 */
#include "engine/window_services.h"

#include "platform/library_entry.h"

namespace engine {

std::unique_ptr<EngineWindowFront> loadEngineWindow(EngineWindowModel& model, std::string& error)
{
    // The program is in sm/ of the install tree.
    const std::string path = platform::libraryBesideProgram(kWindowLibrary, 1);
    const auto entry = reinterpret_cast<WindowEntry>(platform::libraryEntry(path, kWindowEntry, error));
    // No text is set here: the lookup was handed error to put its own reason in.
    if (entry == nullptr)
        return nullptr;
    std::unique_ptr<EngineWindowFront> window(entry(&model));
    // The lookup succeeded by now, so the reason for a null window has to be written here.
    if (!window)
        error = "no display can be reached for the engine's window";
    return window;
}

} // namespace engine
