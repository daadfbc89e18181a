// The editor's settings in the "Preferences" section of its profile: read
// at start-up, written by Save Preferences, removed by Restore Default
// Prefs. The values live in the program context's EditorPreferences; the
// drawing reads and writes its own entries (page size, font, item
// characteristics, border, text style, grid size, snapping, rubber-banding,
// thinnest printed line) and this module the rest: the main window and the
// drawing windows' placements, the views' scale and colours, the grid, pen,
// fill and arrow settings, the rulers and the tool bar.
#pragma once

#include "platform/records.h"
#include "schematic/model/editor_services.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

class CDravApp;

// The values of a first start: the table's built-in defaults.
EditorPreferences BuiltInPreferences();

// Start-up: when "MainWindow" is stored, reads it and every entry of the
// start-up table into prefs (a missing entry keeps the current value);
// without it nothing is read. Returns the main window's placement when it
// was stored (44 bytes, a length field of 44), else nothing.
std::optional<platform::WindowPlacement> LoadPreferences(EditorPreferences& prefs);

// What the main frame adds to Save Preferences.
struct FramePreferences {
    platform::WindowPlacement mainWindow;
    // The placements of the current drawing's view frames, in view order.
    std::vector<platform::WindowPlacement> drawingWindows;
    bool showRulers = false;
    bool showToolBar = true;
};

// Save Preferences, the entries this module owns (the drawing writes its
// own; the tool bar and the docking state are written by their owners);
// false when an entry could not be written.
bool SavePreferences(const EditorPreferences& prefs, const FramePreferences& frame);

// Restore Default Prefs, after the user agreed: removes this module's
// entries ("MainWindow", every "Window%d", the scale, colours and the
// settings that go back to built-in values) and puts the built-in values
// back into prefs, except that "FillType" becomes 0 and the entries that are
// kept ("ShowPartsBin", "DisplayAll", "Units", "VSigDigits", "MinPrintLine")
// keep their current values.
void RestoreDefaultPreferences(EditorPreferences& prefs);

// Read when a drawing window is set up: the n-th "Window%d" placement, and
// "ShowRulers" and "ShowToolBar" with the current flags as defaults.
std::optional<platform::WindowPlacement> LoadDrawingWindowPlacement(int n);
bool LoadShowRulers(bool current);
bool LoadShowToolBar(bool current);

} // namespace schematic
