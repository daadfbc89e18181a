// The application's side of autosave: the interval and its dialog, the rules
// that turn autosave off, the check at the first new drawing for a backup
// whose writing was cut short, the refusal to open backup copies, and the
// comparison of a drawing with its backup when it is opened (with the
// renames that follow). The drawing writes the backup itself (its
// SaveToAutoSaveFile and OnAutoSaveTimer); the main frame's autosave timer
// calls OnAutoSaveTick.
//
// Backup copy of a drawing path P (MakeBackupPath): P up to the last '.' of
// its file name followed by "_AS_.DWG". While the drawing writes it, the
// profile entry "AutoSaveFileName" of "Preferences" names it, so a later
// start that finds the entry set and the file present knows the writing was
// cut short.
#pragma once

#include "schematic/document/autosave_settings.h"

#include <cstdint>
#include <string>

namespace schematic {

class CDravApp;
class CDravDrawing;

// The intervals offered (milliseconds; -1: no autosave) and the buttons of
// the interval dialog that stand for them.
struct AutoSaveChoice {
    std::int32_t interval;
    int button;
    const char* text;
};
inline constexpr AutoSaveChoice kAutoSaveChoices[] = {{30000, 1720, "30 seconds"},
                                                      {60000, 1721, "  1 minute"},
                                                      {300000, 1722, "  5 minutes"},
                                                      {600000, 1723, "10 minutes"},
                                                      {-1, 1724, "NO Autosave"}};

// "AutoSaveInterval" of "Preferences" into the program context, the current
// interval as default; a stored value that is none of the choices keeps the
// current interval. Returns the interval in force.
// (SaveAutoSaveInterval, TurnOffAutoSave and the name-length rule:
// autosave_settings.h.)
std::int32_t LoadAutoSaveInterval(CDravApp& app);

// The button of the dialog that stands for an interval, 0 for none.
int AutoSaveButtonFor(std::int32_t interval);
// OK of the interval dialog with a button chosen (0: none, the interval
// stays): stores the interval and restarts a running timer with it.
void ApplyAutoSaveChoice(CDravApp& app, int button);

// At the first new drawing of a run: when "AutoSaveFileName" names a file
// that exists, its writing was cut short: the file is renamed to the first
// free "<name without extension>x<n>.DWG", the entry is cleared and the user
// is told. Returns the new name, or empty when there was nothing to do.
std::string RecoverInterruptedAutoSave();

// The New command apart from its windows: makes the drawing with newDrawing
// (the template's new untitled document); when no drawing view was active
// (the first New of a run, or a New after every drawing was closed), looks
// for a backup cut short (RecoverInterruptedAutoSave). Null when the new
// drawing could not be made.
template <class NewDrawing>
CDravDrawing* OnFileNew(bool drawingViewActive, NewDrawing newDrawing)
{
    CDravDrawing* drawing = newDrawing();
    if (drawing && !drawingViewActive)
        RecoverInterruptedAutoSave();
    return drawing;
}

// Before a drawing is opened: refuses a backup copy (with a message; false),
// checks the name length, and settles the drawing against its backup: a
// newer backup takes the drawing's place (the drawing is renamed aside to
// "<stem>Old<n>.DWG"), an older one is renamed aside to
// "<backup stem>Old<n>.DWG"; the user is told either way. False also when a
// rename fails (with a message): the open does not go on.
bool SettleBackupBeforeOpen(CDravApp& app, const std::string& path);

// After a drawing was opened: its autosave takes over the drawing (the
// drawing's opening mode), and when it has no backup yet its autosave check
// runs once at once.
void AfterDrawingOpened(CDravDrawing& drawing);

// The open of a drawing apart from its windows: SettleBackupBeforeOpen, then
// open (the document template's open, which makes the drawing's windows),
// then AfterDrawingOpened. Null when refused or when the open fails.
template <class Open>
CDravDrawing* OpenDrawingWithRecovery(CDravApp& app, const std::string& path, Open open)
{
    if (!SettleBackupBeforeOpen(app, path))
        return nullptr;
    CDravDrawing* drawing = open(path);
    if (drawing)
        AfterDrawingOpened(*drawing);
    return drawing;
}

// The main frame's autosave tick: the active drawing (may be null) performs
// its timed save and its check.
void OnAutoSaveTick(CDravDrawing* activeDrawing);

} // namespace schematic
