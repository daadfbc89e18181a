// The schematic view's keyboard: which key, with which digit typed before
// it, places what, switches the wire and bus tools, erases, turns, flips or
// scrolls. Keys are the virtual-key codes the editor's tables use (letters
// upper case, '0'-'9' 48-57, the numeric pad's digits 96-105); the widget
// translates its key events into them.
#pragma once

#include <string>

namespace schematic {

namespace vk {
inline constexpr int Back = 8;
inline constexpr int Escape = 27;
inline constexpr int Prior = 33; // Page Up
inline constexpr int Next = 34;  // Page Down
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Delete = 46;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18; // Alt
inline constexpr int Numpad0 = 96;
inline constexpr int Add = 107;      // the numeric pad's +
inline constexpr int Subtract = 109; // the numeric pad's -
} // namespace vk

// The tool ids a key switches to.
inline constexpr int kKeyToolNormal = 32893;
inline constexpr int kKeyToolWire = 32792;
inline constexpr int kKeyToolBus = 32793;

// What the view knows when a key goes down.
struct KeyInput {
    int key = 0;        // virtual-key code
    char character = 0; // the key's character when it has one ('-', '='), else 0
    bool shift = false;
    bool ctrl = false;
    int prefix = 0; // the digit typed before, 0-9
    int tool = kKeyToolNormal;
    // A modeless renumbering window is open or a move or resize drag runs:
    // every key is refused.
    bool refused = false;
    // A part database build is running (parts cannot be made meanwhile).
    bool buildRunning = false;
};

enum class KeyActionKind {
    Nothing,   // the key is left to the default handling
    Beep,      // refused: a warning beep and nothing else
    SetPrefix, // a digit: the prefix is `variant`
    Erase,
    Escape, // end in-place editing, else the normal tool
    PageUp,
    PageDown,
    MoveSelection, // arrows: `key`; `variant` 1 with Shift (a line scroll)
    PlacePart,     // `letter` with `variant`
    PlaceGround,   // `variant`
    PlaceContinuation,
    PlaceTestPoint, // kind in `variant`
    WireTool,
    BusTool,
    PartsBrowser,
    Rotate,
    Flip,
};

struct KeyAction {
    KeyActionKind kind = KeyActionKind::Nothing;
    std::string letter;
    int variant = 0;
    int key = 0;
    // The digit prefix after the key.
    int prefix = 0;
};

// The action of a key. A refused key (window open, drag, Ctrl held) beeps
// and keeps the prefix; Shift, Ctrl and Alt alone with Ctrl do nothing; a
// digit sets the prefix; every other key returns the prefix to 0, also when
// a tool or build check turns it into a beep.
KeyAction DecideKey(const KeyInput& in);

} // namespace schematic
