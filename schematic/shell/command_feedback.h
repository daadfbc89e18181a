// What some of the editor's menu commands offer and tell, without windows:
// the instance Push Into Subdrawing opens, the status-bar reports of
// Re Net All and Save Preferences, and why Window > Parts Bin Window is
// greyed.
#pragma once

#include <string>

namespace schematic {

class CDravDrawing;
class CDravPage;
class CDravSubdrawing;

// The instance Push Into Subdrawing opens: the page's one selected item,
// when it is a subdrawing instance; its own labels selected with it (as a
// box around the instance selects them) count as the instance. Null for
// no selection, several items or another kind of item.
CDravSubdrawing* PushIntoTarget(const CDravPage& page);

// The nets of the drawing that are in use (have a connection).
int CountNetsInUse(const CDravDrawing& drawing);
// The status-bar report of Re Net All over the drawing's pages.
std::string ReNetAllReport(int nets, int pages);

// The status-bar report of Save Preferences: the file they went to, or
// that it could not be written.
std::string SavePreferencesReport(bool saved, const std::string& file);

// The status-bar prompt of Window > Parts Bin Window while it is greyed.
inline constexpr const char* kPartsBinEmptyPrompt =
    "The parts bin is empty: add parts to it with the Parts Bin Editor of the part browser.";

} // namespace schematic
