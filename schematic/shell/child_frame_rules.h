// The rules of a drawing window that need no window: the editing tools and
// their command states, whether the simulation link is up, the room left
// for the view, where the window goes in the main frame, and the zoom of
// the read-only drawing canvas.
#pragma once

#include "schematic/shell/analysis_choice.h"

#include "platform/records.h"

#include <array>
#include <cstdint>
#include <optional>

class IpcBillboard;

namespace schematic {

// Tool commands.
inline constexpr int ID_TOOL_NORMAL = 32893;
inline constexpr int ID_TOOL_WIRE = 32792;
inline constexpr int ID_TOOL_BUS = 32793;
inline constexpr int ID_TOOL_TEXT = 32780;
inline constexpr int ID_TOOL_ZOOM = 32969;
inline constexpr int ID_TOOL_PROBE = 32891;
inline constexpr int ID_TOOL_ALTER = 32892;
inline constexpr int ID_TOOL_LINE = 33134;
inline constexpr int ID_TOOL_POLYLINE = 33135;
inline constexpr int ID_TOOL_POLYGON = 33136;
inline constexpr int ID_TOOL_BEZIER = 33137;
inline constexpr int ID_TOOL_ELLIPSE = 33138;
inline constexpr int ID_TOOL_RECTANGLE = 33139;
inline constexpr int ID_TOOL_ROUNDRECT = 33140;
// Cross-probing commands.
inline constexpr int ID_ANALYSIS_AC = 33033;
inline constexpr int ID_ANALYSIS_DC = 33034;
inline constexpr int ID_ANALYSIS_TRAN = 33035;
inline constexpr int ID_ANALYSIS_OP = 33036;
inline constexpr int ID_PROBE_VOLTAGE_CURRENT = 33037;
inline constexpr int ID_PROBE_POWER = 33038;
// The active-layer list of the layer bar.
inline constexpr int ID_ACTIVE_LAYER_LIST = 2001;

// The tool palette's buttons, in order.
inline constexpr std::array<int, 13> kPaletteTools = {
    ID_TOOL_NORMAL,    ID_TOOL_WIRE,    ID_TOOL_TEXT,   ID_TOOL_ZOOM,     ID_TOOL_PROBE,
    ID_TOOL_ALTER,     ID_TOOL_LINE,    ID_TOOL_BEZIER, ID_TOOL_POLYLINE, ID_TOOL_RECTANGLE,
    ID_TOOL_ROUNDRECT, ID_TOOL_ELLIPSE, ID_TOOL_POLYGON};

bool IsToolCommand(int id);
// The analysis of an analysis command; -1 for another command.
int AnalysisOfCommand(int id);
// The plot name an analysis command sets ("ac", "dc", "tran", "op").
const char* PlotNameOfAnalysis(int analysis);

// The simulation link: the launcher is present, the simulator runs and is
// not busy, and the drawing is attached to the launcher. Without a mailbox
// it is down.
bool SimulationLinkUp(const IpcBillboard* mailbox, bool attachedToLauncher);

// Ctrl+Z (undo) or Ctrl+Shift+Z (redo) in a drawing window whose command
// cannot run: the editor beeps to say that nothing can be undone (redone).
// Nothing can while the view is busy with a mouse gesture.
bool UndoKeyBeeps(bool redo, bool viewBusy, bool canUndo, bool canRedo);

// A tool command: Probe and Alter only while the link is up; a check mark
// on the current tool, and on Wire also while Bus is current.
CommandState ToolCommandState(int tool, int currentTool, bool linkUp);

// The room for the view in a client rectangle (screen orientation): less
// 20 pixels at the right and bottom for the scroll bars, less the rulers
// that are shown.
platform::Rect32 ViewArea(const platform::Rect32& client, int leftRulerWidth, int topRulerHeight, bool rulersShown);

// A drawing window's smallest usable size in pixels.
inline constexpr std::int32_t kMinChildWidth = 200;
inline constexpr std::int32_t kMinChildHeight = 120;

// The size of a new drawing window in an area of the main frame (pixels):
// three quarters of it each way, at least 320 by 200.
platform::Size32 NewChildSize(platform::Size32 area);

// Where a drawing window with a stored rectangle (pixels, in the area's
// coordinates) goes in the area: nowhere for a rectangle smaller than the
// usable size either way, or one that shows less than that much of itself
// inside the area (the window is placed as a new one); any other is made to
// fit the area and moved wholly into it.
std::optional<platform::Rect32> UsableChildPlacement(const platform::Rect32& stored, platform::Size32 area);

// The largest zoom (1 shows a drawing inch as an inch, at most 16, at least
// 1/64) that shows an extent of the drawing (0.01 mm units) in a picture of
// the given pixels at the given pixels per inch; 1 for an empty extent or
// picture.
double FitZoom(const platform::Rect32& extent, int windowWidth, int windowHeight, double ppiX, double ppiY);

} // namespace schematic
