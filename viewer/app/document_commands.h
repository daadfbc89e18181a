// The graph document's menu commands as the main frame offers them: for each
// command id, what running it does to the active document and whether its
// menu item is enabled and checked now. The clipboard's three commands need
// the window system and are the frame's own; everything else is here.
#pragma once

#include "viewer/document/graph_doc.h"

#include <optional>
#include <string>

namespace trova {

using CommandState = graphdoc::CTrovaDoc::CommandState;

// Command ids of the document's menus that are not the document's own constants.
namespace doccmd {
constexpr int Undo = 57643, Redo = 57644, Clear = 57632, SelectAll = 57642;
constexpr int Grid = 32829, TraceColors = 32833, FileProperties = 32835, TraceProperties = 32836,
              TracePropertiesAtPoint = 32837, RenameAxes = 32925, HideSelected = 32876, HideAtPoint = 32877,
              ShowAll = 32878, TextLabel = 32874, TextLabelAtPoint = 32875;
constexpr int ScaleLinear = 32775, ScaleLinearLog = 32776, ScaleLogLinear = 32777, ScaleLogLog = 32778,
              ScaleSmith = 32781;
constexpr int RescaleNone = 32900, RescaleLinked = 32901, RescaleTiled = 32902;
constexpr int FirstAutoscale = 32861, LastAutoscale = 32872;
constexpr int FirstCursor = 32839, LastCursor = 32855;
constexpr int FirstLabel = 35030, LastLabel = 35059;
} // namespace doccmd

// Whether the id is one of the document commands served here (the
// clipboard's excepted).
bool IsDocumentMenuCommand(int id);

// Runs the command on the document; false when the id is not one of them.
bool RunDocumentMenuCommand(graphdoc::CTrovaDoc& document, int id);

// The item's state for the document (null: no document, nothing enabled);
// none when the id is not one of them.
std::optional<CommandState> DocumentMenuState(const graphdoc::CTrovaDoc* document, int id);

// The text of a Cursors menu item that names a cursor of the controlled pair
// (low, high) with its key; empty for the other items.
std::string CursorMenuText(int id, int low, int high);

} // namespace trova
