// The symbol editor's preferences: its own entries ("Sym...") in the
// schematic editor's "Preferences" section, written only by Save
// Preferences, removed by Restore Default Prefs, and read when the first
// view of the editor is shown. Nothing is read unless "SymEditWindow" is
// stored, so a profile is read whole or not at all.
#pragma once

#include "platform/records.h"
#include "schematic/symedit/symbol_view_rules.h"

#include <optional>

namespace symedit {

// What the frame adds to Save Preferences.
struct SymbolFramePreferences {
    platform::WindowPlacement window;
    std::optional<Point32> paletteCorner; // the floating palette's top-left, when it floats
    bool showRulers = false;
    bool showToolBar = true;
};

void SaveSymbolPreferences(const SymbolEditorSettings& settings, const SymbolFramePreferences& frame);

// What the frame takes from a stored profile: the window brought back onto
// the screen, the palette's corner kept on the screen (nullopt: not stored),
// the tool bar (default shown) and the rulers (default hidden).
struct LoadedSymbolFrame {
    std::optional<Rect32> window; // nullopt for an all-zero stored rectangle
    std::optional<Point32> paletteCorner;
    bool showToolBar = true;
    bool showRulers = false;
};
// Reads the settings (font, justification, arrow style, fill type, grid and
// all dots, each keeping its current value when missing) and the frame's
// values; nullopt (and nothing read) without "SymEditWindow".
std::optional<LoadedSymbolFrame> LoadSymbolPreferences(SymbolEditorSettings& settings, const Rect32& screen,
                                                       Size32 paletteSize);

// Removes every entry and puts the defaults back; showGrid is the schematic
// editor's own show-grid setting.
void RestoreDefaultSymbolPreferences(SymbolEditorSettings& settings, bool showGrid);

} // namespace symedit
