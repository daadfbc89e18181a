// The autosave settings the drawing and the editor's shell share: the
// interval kept in the profile, turning autosave off, the rule on the
// length of a backup's file name, and the names files are renamed aside to.
#pragma once

#include <string>

namespace schematic {

class CDravApp;

// Writes the interval in force to "AutoSaveInterval" of "Preferences".
void SaveAutoSaveInterval(CDravApp& app);
// Interval -1, the autosave timer stopped, and -1 stored (so autosave stays
// off at the next start).
void TurnOffAutoSave(CDravApp& app);

// While the autosave timer runs: a file name (after the last backslash or
// slash) longer than 35 characters turns autosave off, with a message unless
// quiet. 0 when the timer is not running or the path is empty, else the
// path's length.
int CheckAutoSaveNameLength(CDravApp& app, const std::string& path, bool quiet);

// What EditorShell::CheckAutoSaveNameLength answers: runs the check (with
// its message) and says whether the drawing may write its backup.
bool AutoSaveNameAllowed(CDravApp& app, const std::string& path);

// The first name from n = 1 of the form stem + middle + n + ".DWG" that no
// file has: where a drawing or backup is renamed aside.
std::string FirstFreeName(const std::string& stem, const std::string& middle);

} // namespace schematic
