// What a graph view hands its document with a mouse or key message, and what
// the document answers: button and modifier flags, key codes, the view's
// side of a drag (client rectangle, zoom cursor, a device context for
// exclusive-or outlines) and what the view does when a handler returns
// (capture or release the mouse, the pointer's shape). Plain C++: the view
// maps its toolkit's events onto these; the document never calls the view.
#pragma once

#include "platform/device_context.h"
#include "platform/records.h"
#include "viewer/graph/graph_label.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace graph {
class CBaseLabel;
}

namespace graphdoc {

// Key flags of a button or move message.
enum MouseKeyFlag : unsigned {
    kMouseLeftButton = 0x0001,
    kMouseRightButton = 0x0002,
    kMouseShiftKey = 0x0004,
    kMouseControlKey = 0x0008,
    kMouseMiddleButton = 0x0010,
};

// The modifier keys held when the last button went down; the view sets them
// at the press and clears them when the button comes up (or the right-button
// menu closes).
struct InputModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Virtual key codes the document tells apart; letters are their capitals.
enum InputKey : int {
    kKeyBackspace = 8,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyEscape = 27,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,
    kKeyF1 = 0x70, // F2 to F12 follow
};

// The mouse pointer shapes of the graph.
enum class PointerShape {
    Arrow,
    SizeAll,
    SizeNorthSouth,
    SizeWestEast,
    Pan,           // a press that may pan
    PanVertical,   // panning up and down
    PanHorizontal, // panning sideways
    Zoom,
    Wait,
};

// Command ids the document's mouse and key handlers run through the windows.
enum DocumentCommand : int {
    kCommandDoScript = 32802,
    kCommandTraceColorsAndStyles = 32833,
    kCommandTraceProperties = 32837,
    kCommandResetCursors = 32842,
    // The Calculator > Cursors commands that the function keys run, from
    // "Get X at Cursor 0" (F7) to "Move Cursor 0 -> to a(y)" (F12).
    kCommandGetXCursor0 = 32843,
    kCommandGetXCursor1 = 32844,
    kCommandGetYCursor0 = 32845,
    kCommandGetYCursor1 = 32846,
    kCommandGetXDelta = 32847,
    kCommandGetYDelta = 32848,
    kCommandMoveCursor0ToX = 32850,
    kCommandMoveCursor1ToX = 32851,
    kCommandCursor0Left = 32852,
    kCommandCursor1Left = 32853,
    kCommandCursor0Right = 32854,
    kCommandCursor1Right = 32855,
    kCommandRenamePlot = 32903,
    kCommandFileSave = 57603,
    kCommandPrintPreview = 57609,
    kCommandCopy = 57634,
    kCommandCut = 57635,
    kCommandPaste = 57637,
};

// The status hints of the drags.
inline constexpr const char* kHintTraceDrag = "Use the Shift key to scale. Use the Alt key to move the ID tag.";
inline constexpr const char* kHintCurvePress = "Use the Shift key to select multiple traces.";
inline constexpr const char* kHintPan = "Use the Ctrl key to pan only the selected traces.";
// The hint while the zoom cursor is on.
inline constexpr const char* kHintZoom = "Use the Ctrl key to scale only the selected traces";

// What the view hands its document with a mouse message.
struct MouseInput {
    // The view's client area (pixels, y down).
    platform::Rect32 client_rect;
    // Whether the view's zoom cursor is on (a press on a plot then zooms
    // rather than pans).
    bool zoom_cursor_on = false;
    // The view the labels invalidate when they move or change selection.
    graph::LabelView* label_view = nullptr;
    // Makes a device context over the client area for drag outlines (pixels,
    // y down), called only when a drag draws one; null when the view cannot
    // draw now.
    std::function<std::unique_ptr<platform::DeviceContext>()> make_feedback_dc;
};

// What the view does when a mouse handler returns: first it captures or
// releases the mouse, then the pointer takes the shape.
struct MouseResponse {
    bool capture = false;
    bool release = false;
    std::optional<PointerShape> pointer_shape;
};

// The document's mouse state between a press and its release.
struct MouseState {
    bool trace_drag = false;
    bool curve_press = false;
    bool pan = false;
    bool pan_horizontal = false;
    // Whether the pan direction has been fixed by the first move.
    bool pan_direction_set = false;
    graph::CBaseLabel* picked_label = nullptr;
    // -1: the label body was pressed; else the pressed anchor's index.
    int anchor_index = -1;
    int picked_cursor = -1;
    bool cursor_marker = false;
    bool captured = false;
    platform::Rect32 tag_ellipse{-1, 0, 0, 0};
    platform::Point32 anchor{-1, -1};
    platform::Point32 previous_anchor{0, 0};
    // The plot position below which the press fell (0 above the first plot).
    int insertion_index = -1;
    // Whether the picked cursor moved during the drag.
    bool cursor_moved = false;
};

} // namespace graphdoc
