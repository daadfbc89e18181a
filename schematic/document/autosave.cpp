// Autosave: the state machine that writes the backup copy while the
// drawing is modified, recovery from a newer backup, and the check after
// each attempt.
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "schematic/document/autosave_settings.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/labels.h"

#include <filesystem>

namespace schematic {

namespace {
// Callers set the backup's path before they write or move it and put an empty text back
// afterwards, so the entry holds a name only while that work is under way.
void SetAutoSaveFileName(const std::string& path)
{
    platform::writeProfileString(kEditorProfile, kPreferences, "AutoSaveFileName", path);
}

bool Exists(const std::string& path)
{
    // The error_code form keeps a failed look-up from throwing; such a path then counts as absent.
    std::error_code ec;
    return std::filesystem::exists(platform::nativePathFor(path), ec);
}
} // namespace

// Works as a small state machine in m_autosaveMode. State 1 rests while the interval is -1, 4
// waits for changes, and 2 and 3 last only while a backup is written or put in the drawing's
// place. A step moves on by calling this method again, so the checks at the top run for each step.
void CDravDrawing::SaveToAutoSaveFile(int mode)
{
    const std::string backup = MakeBackupPath(m_pathName);
    // A drawing without a file has no backup copy (the save would ask for a
    // name).
    if (backup.empty() || !m_app.Shell().CheckAutoSaveNameLength(backup))
        return;
    // States 2 and 3 turn away a call that arrives while a save or a swap is still running.
    if (m_app.AutosaveSuppressed() || m_labelBeingEdited || m_autosaveMode == 2 || m_autosaveMode == 3)
        return;
    // A mode of 0 keeps the current state. State 1 ignores the mode asked for and is left only
    // through case 1, once the interval is no longer -1.
    if (mode != 0 && m_autosaveMode != 1)
        m_autosaveMode = mode;
    switch (m_autosaveMode) {
    case 1:
        if (m_app.AutosaveInterval() == -1)
            return;
        m_autosaveMode = 4;
        // Runs case 4 at once, so a change already pending is written in this call and not at the
        // next one.
        SaveToAutoSaveFile(0);
        return;
    case 2: {
        SetAutoSaveFileName(backup);
        // The pending mark goes only after a successful save; after a failure the next call in
        // state 4 tries again.
        if (DoSave(backup, false))
            m_autosavePending = 0;
        SetAutoSaveFileName("");
        m_autosaveMode = 4;
        return;
    }
    case 3: {
        SetAutoSaveFileName(backup);
        if (CompareFileTimes(backup, m_pathName) == 1) {
            const std::string withoutExtension = PathWithoutExtension(m_pathName);
            const std::string& stem = withoutExtension.empty() ? m_pathName : withoutExtension;
            // With the stem "amp" the drawing moves to "ampx1.DWG", or to "ampx2.DWG" when the
            // first name is taken.
            const std::string aside = FirstFreeName(stem, "x");
            std::error_code ec;
            std::filesystem::rename(platform::nativePathFor(m_pathName), platform::toNativePath(aside), ec);
            // The backup takes the drawing's name only after the drawing itself has been moved
            // aside.
            if (!ec)
                std::filesystem::rename(platform::nativePathFor(backup), platform::nativePathFor(m_pathName), ec);
        }
        SetAutoSaveFileName("");
        m_autosaveMode = 4;
        return;
    }
    case 4:
        if (m_app.AutosaveInterval() == -1) {
            // The nested call sets state 1 and returns there, as the interval is -1.
            SaveToAutoSaveFile(1);
            return;
        }
        if (m_autosavePending)
            SaveToAutoSaveFile(2);
        return;
    default: return;
    }
}

void CDravDrawing::OnAutoSaveTimer(bool report)
{
    // With report set, the parts are checked even when no change is pending.
    if ((!m_autosavePending && !report) || m_app.AutosaveSuppressed() || m_labelBeingEdited || m_autosaveMode == 1)
        return;
    const std::string backup = MakeBackupPath(m_pathName);
    if (backup.empty() || (m_librarySymbols.empty() && m_symbolTable.empty()))
        return;
    const std::string errors = ValidateParts();
    m_app.Shell().KillAutosaveTimer();
    if (errors.empty())
        return;
    const bool brokenConnection = errors.find("Connection error in Node") != std::string::npos;
    // With autosave on, a broken connection ends the check without a message; with the interval at
    // -1 it is reported like other errors.
    if (brokenConnection && m_app.AutosaveInterval() != -1)
        return;
    const std::string text = "Note: Errors have occured since the last successful save.\r\nSimply replace the "
                             "instance of partslisted below with new instances into your drawing and then save the "
                             "file\r\n" +
                             errors;
    // Reverting needs a backup on disk and a check that was not asked for as a report; otherwise
    // the errors are only shown.
    if (report || !Exists(backup)) {
        CustomMessageBox(text, "OK", "", "", platform::mb::IconError, "Unable to AutoSave");
    } else if (CustomMessageBox(text, "Revert", "Cancel", "", platform::mb::IconError, "Unable to AutoSave") == 1001) {
        m_app.Shell().ReloadDrawing(*this, backup);
    }
}

} // namespace schematic
