/*
 * Keeps the autosave interval in step between the application object, the shell's timer and the
 * profile, and picks unused file names. The name check can switch autosave off as a side effect,
 * so the permission test runs it first and reads the interval afterwards.
 */
#include "schematic/document/autosave_settings.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"

#include <filesystem>

namespace schematic {

void SaveAutoSaveInterval(CDravApp& app)
{
    platform::writeProfileInt(kEditorProfile, kPreferences, "AutoSaveInterval", app.AutosaveInterval());
}

void TurnOffAutoSave(CDravApp& app)
{
    // The interval must change before SaveAutoSaveInterval, which stores whatever value is in
    // force.
    app.AutosaveInterval() = -1;
    app.Shell().KillAutosaveTimer();
    SaveAutoSaveInterval(app);
}

int CheckAutoSaveNameLength(CDravApp& app, const std::string& path, bool quiet)
{
    if (!app.Shell().AutosaveTimerRunning() || path.empty())
        return 0;
    // A bare name without a separator is not measured. A name of 35 characters, extension
    // included, passes; 36 turns autosave off.
    if (path.find_first_of("\\/") != std::string::npos && FileNameOf(path).size() > 35) {
        TurnOffAutoSave(app);
        if (!quiet)
            platform::messages().show(
                "Autosave has been turned off because \r\nthe file name length exceeds 35 characters", "",
                platform::mb::Ok);
    }
    return static_cast<int>(path.size());
}

bool AutoSaveNameAllowed(CDravApp& app, const std::string& path)
{
    CheckAutoSaveNameLength(app, path, false);
    return !path.empty() && app.AutosaveInterval() != -1;
}

std::string FirstFreeName(const std::string& stem, const std::string& middle)
{
    for (int n = 1;; ++n) {
        std::string name = stem + middle + std::to_string(n) + ".DWG";
        std::error_code ec;
        // A failed look-up counts as a free name, which also ends the loop.
        if (!std::filesystem::exists(platform::nativePathFor(name), ec))
            return name;
    }
}

} // namespace schematic
