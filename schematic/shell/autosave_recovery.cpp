/*
 * Looks after autosave around a drawing's life: the interval, the settling of leftover backups and
 * the timed saves. Leftover files are renamed rather than deleted, and the user is told in message
 * boxes. SettleBackupBeforeOpen has to run before the drawing is read, because it may put another
 * file at that path; AfterDrawingOpened follows once the drawing exists. Between runs the state
 * lives in profile entries and in the files themselves.
 */
#include "schematic/shell/autosave_recovery.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"

#include <filesystem>

namespace schematic {

namespace {

bool Exists(const std::string& path)
{
    // The error_code form does not throw on a failed query; it gives false, so a file that can't
    // be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(platform::nativePathFor(path), ec);
}

// Renames a file; on failure tells the user and gives false.
bool RenameOrSay(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // A rename can replace an existing target, so callers pass a free name or one they have just
    // vacated.
    std::filesystem::rename(platform::nativePathFor(from), platform::toNativePath(to), ec);
    if (!ec)
        return true;
    platform::messages().show("Unable to rename\r\n\t" + from + "\r\nto\r\n\t" + to + "\r\n" + ec.message(),
                              "Dravmont Error", platform::mb::IconError);
    return false;
}

bool IsChoice(std::int32_t interval)
{
    for (const AutoSaveChoice& c : kAutoSaveChoices)
        if (c.interval == interval)
            return true;
    return false;
}

} // namespace

std::int32_t LoadAutoSaveInterval(CDravApp& app)
{
    const int stored =
        platform::getProfileInt(kEditorProfile, kPreferences, "AutoSaveInterval", app.AutosaveInterval());
    // A hand-edited value (0, a few milliseconds) would make the timer spin.
    if (IsChoice(stored))
        app.AutosaveInterval() = stored;
    return app.AutosaveInterval();
}

int AutoSaveButtonFor(std::int32_t interval)
{
    for (const AutoSaveChoice& c : kAutoSaveChoices)
        if (c.interval == interval)
            return c.button;
    // No entry of the table uses 0, so passing it on to ApplyAutoSaveChoice matches nothing and
    // keeps the interval.
    return 0;
}

void ApplyAutoSaveChoice(CDravApp& app, int button)
{
    for (const AutoSaveChoice& c : kAutoSaveChoices)
        if (c.button == button)
            app.AutosaveInterval() = c.interval;
    SaveAutoSaveInterval(app);
    EditorShell& shell = app.Shell();
    if (!shell.AutosaveTimerRunning())
        return;
    // Stopped first so that the old period does not go on. Button 1721 restarts the timer with
    // 60000; button 1724 sets -1, which leaves it stopped.
    shell.KillAutosaveTimer();
    if (app.AutosaveInterval() > 0)
        shell.StartAutosaveTimer(app.AutosaveInterval());
}

std::string RecoverInterruptedAutoSave()
{
    std::string name = platform::getProfileString(kEditorProfile, kPreferences, "AutoSaveFileName", "");
    // An entry whose file is gone leaves nothing to rescue; it is treated like an empty one and
    // cleared below.
    if (!name.empty() && !Exists(name))
        name.clear();
    if (name.empty()) {
        platform::writeProfileString(kEditorProfile, kPreferences, "AutoSaveFileName", "");
        return {};
    }
    const std::string stem = PathWithoutExtension(name);
    // Falls back to the whole name when removing the extension leaves nothing to build on.
    const std::string aside = FirstFreeName(stem.empty() ? name : stem, "x");
    // The entry is cleared whatever the rename does, so the question is not
    // asked at every start.
    const bool renamed = RenameOrSay(name, aside);
    platform::writeProfileString(kEditorProfile, kPreferences, "AutoSaveFileName", "");
    if (!renamed)
        return {};
    platform::messages().show("The AutoSave file crashed during serialization\r\nand may be corrupt, it has been "
                              "renamed\r\n" +
                                  aside,
                              "", platform::mb::Ok);
    return aside;
}

bool SettleBackupBeforeOpen(CDravApp& app, const std::string& path)
{
    // Tested first, so that a refused backup copy is neither renamed nor given a backup of its
    // own.
    if (IsBackupPath(path)) {
        platform::messages().show("You may not open an autosave file", "", platform::mb::Ok);
        return false;
    }
    CheckAutoSaveNameLength(app, path, false);
    const std::string backup = MakeBackupPath(path);
    if (backup.empty())
        return true;
    // 1 means the backup is newer and -1 that it is older; any other result leaves both files
    // where they are and lets the open go on.
    const int newer = CompareFileTimes(backup, path);
    if (newer == 1) {
        const std::string aside = FirstFreeName(PathWithoutExtension(path), "Old");
        // The drawing has to vacate its name before the backup can take it. For "amp.DWG" the
        // drawing moves to an "ampOld" name, then "amp_AS_.DWG" becomes "amp.DWG".
        if (!RenameOrSay(path, aside))
            return false;
        if (!RenameOrSay(backup, path)) {
            // Put the drawing back rather than leave its name empty.
            std::error_code ignored;
            // The error is dropped because RenameOrSay has already reported the failed rename, and
            // the open is refused either way.
            std::filesystem::rename(platform::nativePathFor(aside), platform::toNativePath(path), ignored);
            return false;
        }
        platform::messages().show("A crash occured and your Auto Save file is being opened\r\nThe older drawing file "
                                  "was renamed\r\n\t" +
                                      aside + "\r\n",
                                  "", platform::mb::Ok);
    } else if (newer == -1) {
        // Moved out of the way so that the next open does not find the same outdated backup again.
        const std::string aside = FirstFreeName(PathWithoutExtension(backup), "Old");
        if (!RenameOrSay(backup, aside))
            return false;
        platform::messages().show("Oops...You have an old Auto Save File\r\nIt was renamed\r\n\t" + aside + "\r\n", "",
                                  platform::mb::Ok);
    }
    return true;
}

void AfterDrawingOpened(CDravDrawing& drawing)
{
    const std::string path = drawing.GetPathName();
    if (path.empty())
        return;
    // Read before SaveToAutoSaveFile runs, so the answer describes the disk as the open left it,
    // whatever that call does to the backup.
    const bool hadBackup = Exists(MakeBackupPath(path));
    drawing.SaveToAutoSaveFile(3);
    if (!hadBackup)
        drawing.OnAutoSaveTimer(true);
}

void OnAutoSaveTick(CDravDrawing* activeDrawing)
{
    if (!activeDrawing)
        return;
    // Only the drawing passed in is served; other open drawings get no timed save from this tick.
    activeDrawing->SaveToAutoSaveFile(0);
    activeDrawing->OnAutoSaveTimer(false);
}

} // namespace schematic
