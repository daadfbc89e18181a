// The main frame's rules that need no window: where a stored window
// placement lands on the screen, the frame title, the recent-drawing list
// and its menu texts, and the save questions of a quit.
#pragma once

#include "platform/records.h"

#include <string>
#include <vector>

namespace schematic {
class CDravDrawing;
}

namespace drav5 {

inline constexpr const char* kAppName = "Dravmont";
inline constexpr const char* kRecentSection = "Recent File List";
inline constexpr int kRecentCount = 12;
// An autosave file's name holds this after its first character.
inline constexpr const char* kAutosaveSuffix = "_AS_.DWG";

// Moves a stored normal rectangle onto the virtual screen: sideways unless
// the shift is 90 % to 100 % of the width (a window mostly off the left
// edge stays), up or down whenever it lies partly outside.
platform::Rect32 PlaceOnScreen(const platform::Rect32& rect, const platform::Rect32& screen);

// "Dravmont - <project>" when the current drawing belongs to a project (its
// path as this machine names it),
// "Dravmont - <title>" for another active drawing, else "Dravmont".
std::string MainFrameTitle(const std::string& projectName, const std::string& activeTitle);

// The stored recent-drawing list, newest first; the first autosave entry is
// dropped (the walk stops there or at the first empty entry).
std::vector<std::string> CleanRecentDrawings(std::vector<std::string> entries);

// "&1. name" to "&9. name", then "10. name" on, the name as this machine
// writes paths (a stored path with slashes and without its drive); every
// '&' of the name doubled.
std::string RecentMenuText(int number, const std::string& name);

// The save question of every modified drawing, in order; false as soon as
// one is cancelled (the drawings after it are not asked).
bool AskToSaveAll(const std::vector<schematic::CDravDrawing*>& drawings);

} // namespace drav5

namespace drav5 {

// Whether a browser object's project name ("Project :: <path>") names the
// drawing at drawingPath (separators and case aside).
bool NamesProjectOf(const std::string& projectName, const std::string& drawingPath);

// The Simulate command on a drawing: a drawing never saved cannot be made
// into a project (the user is told so); otherwise its browser object asks
// the launcher for a run.
void SimulateDrawing(schematic::CDravDrawing& drawing);

} // namespace drav5
