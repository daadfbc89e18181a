// The key table: digit prefixes, the letters with rules of their own, the
// tool and build checks, refusals and the prefix after each key.
#include "schematic/view/key_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace schematic {
namespace {

using K = KeyActionKind;

// The tool and build fields come last with defaults, so that rows which need neither can leave
// them out.
struct Row {
    const char* name;
    std::vector<int> keys; // typed in order; the last one's action is checked
    K kind;
    std::string letter;
    int variant;
    int tool = kKeyToolNormal;
    bool build = false;
};

// Types the keys one after the other, carrying the prefix as the view does.
KeyAction Type(const Row& r)
{
    // One input serves the whole key sequence, so tool and build state hold for each key and only
    // the key and prefix change.
    KeyInput in;
    in.tool = r.tool;
    in.buildRunning = r.build;
    KeyAction a;
    for (int key : r.keys) {
        in.key = key;
        a = DecideKey(in);
        // Feeding the prefix back makes sequences work: 1, 2, R ends with variant 2 and not 12,
        // and in 5, Escape, R the Escape has already returned the prefix to 0.
        in.prefix = a.prefix;
    }
    return a;
}

TEST(KeyCommands, PrefixTable)
{
    // The prefix can change the kind of action and not just its variant: O with 3 is a ground but
    // with 5 a part, and W with 2 is the bus tool, with 0, 1 or 3 the wire tool and with 7 a part.
    // The bus row expects variant 0, because its kind already tells what the 2 chose. The later
    // rows keep the two checks apart: R fails under the wire tool and during a build, Y only
    // during a build, and O under neither.
    const std::vector<Row> rows = {
        {"3 O ground of variant 3", {'3', 'O'}, K::PlaceGround, "", 3},
        {"O ground of variant 0", {'O'}, K::PlaceGround, "", 0},
        {"5 O lossy line part", {'5', 'O'}, K::PlacePart, "O", 5},
        {"2 W bus tool", {'2', 'W'}, K::BusTool, "", 0},
        {"W wire tool", {'W'}, K::WireTool, "", 0},
        {"1 W wire tool", {'1', 'W'}, K::WireTool, "", 0},
        {"3 W wire tool", {'3', 'W'}, K::WireTool, "", 0},
        {"7 W current switch", {'7', 'W'}, K::PlacePart, "W", 7},
        {"6 Y subcircuit current test point", {'6', 'Y'}, K::PlaceTestPoint, "", 6},
        {"3 Y current test point", {'3', 'Y'}, K::PlaceTestPoint, "", 3},
        {"8 Y power test point", {'8', 'Y'}, K::PlaceTestPoint, "", 8},
        {"2 Y differential voltage part", {'2', 'Y'}, K::PlacePart, "Y", 2},
        {"Y voltage part", {'Y'}, K::PlacePart, "Y", 0},
        {"2 Z continuation of variant 2", {'2', 'Z'}, K::PlaceContinuation, "", 2},
        {"4 Z MESFET part", {'4', 'Z'}, K::PlacePart, "Z", 4},
        {"1 2 R: the last digit wins", {'1', '2', 'R'}, K::PlacePart, "R", 2},
        {"pad 4 then Q", {vk::Numpad0 + 4, 'Q'}, K::PlacePart, "Q", 4},
        {"R after another key has prefix 0", {'5', vk::Escape, 'R'}, K::PlacePart, "R", 0},
        {"X parts browser", {'X'}, K::PartsBrowser, "", 0},
        {"A is no placement key", {'A'}, K::Nothing, "", 0},
        {"P is no placement key", {'P'}, K::Nothing, "", 0},
        {"pad + rotates", {vk::Add}, K::Rotate, "", 0},
        {"pad - flips", {vk::Subtract}, K::Flip, "", 0},
        {"Delete erases", {vk::Delete}, K::Erase, "", 0},
        {"Backspace erases", {vk::Back}, K::Erase, "", 0},
        {"Page Down", {vk::Next}, K::PageDown, "", 0},
        // The tool check: letters beep under another tool or during a build.
        {"R under the wire tool", {'R'}, K::Beep, "", 0, kKeyToolWire},
        {"R during a build", {'R'}, K::Beep, "", 0, kKeyToolNormal, true},
        {"O needs no check", {'O'}, K::PlaceGround, "", 0, kKeyToolWire, true},
        {"5 O needs no check", {'5', 'O'}, K::PlacePart, "O", 5, kKeyToolWire, true},
        {"W under another tool", {'W'}, K::WireTool, "", 0, kKeyToolWire},
        // The build check alone.
        {"X during a build", {'X'}, K::Beep, "", 0, kKeyToolNormal, true},
        {"Y during a build", {'Y'}, K::Beep, "", 0, kKeyToolNormal, true},
        {"7 W during a build", {'7', 'W'}, K::Beep, "", 0, kKeyToolNormal, true},
        {"Z during a build still places a continuation", {'Z'}, K::PlaceContinuation, "", 0, kKeyToolNormal, true},
        {"5 Z during a build", {'5', 'Z'}, K::Beep, "", 0, kKeyToolNormal, true},
        {"Y under the wire tool (no tool check)", {'Y'}, K::PlacePart, "Y", 0, kKeyToolWire},
    };
    for (const Row& r : rows) {
        const KeyAction a = Type(r);
        EXPECT_EQ(a.kind, r.kind) << r.name;
        EXPECT_EQ(a.letter, r.letter) << r.name;
        // For refused and ignored keys the variant is left open, and the 0 in those rows is only a
        // filler: the row for 7 W during a build lists 0 although 7 was typed.
        if (r.kind != K::Beep && r.kind != K::Nothing) {
            EXPECT_EQ(a.variant, r.variant) << r.name;
        }
        // This holds for beeps from the tool and build checks too, unlike refused keys and Ctrl
        // combinations, which keep the prefix.
        EXPECT_EQ(a.prefix, 0) << r.name << ": a non-digit key returns the prefix to 0";
    }
}

TEST(KeyCommands, DigitsSetThePrefix)
{
    for (int d = 0; d <= 9; ++d) {
        KeyInput in;
        // Starting from 7 shows that a digit replaces the prefix: 3 must give 3, not 73, and 0
        // must clear it.
        in.prefix = 7;
        in.key = '0' + d;
        EXPECT_EQ(DecideKey(in).prefix, d);
        EXPECT_EQ(DecideKey(in).kind, K::SetPrefix);
        // The number pad has key codes of its own, so it is checked apart from the main digits.
        in.key = vk::Numpad0 + d;
        EXPECT_EQ(DecideKey(in).prefix, d);
    }
}

TEST(KeyCommands, RefusedKeysBeepAndKeepThePrefix)
{
    struct Case {
        const char* name;
        int key;
        bool ctrl;
        bool refused;
        K kind;
    };
    // A running drag and the open renumbering window arrive as the same flag, so the decision
    // cannot tell them apart. The last three rows are modifier keys pressed with Ctrl; they stay
    // silent, since otherwise merely reaching for a key combination would beep.
    const std::vector<Case> cases = {
        {"letter while a drag runs", 'R', false, true, K::Beep},
        {"digit while the renumbering window is open", '4', false, true, K::Beep},
        {"Ctrl and a letter", 'R', true, false, K::Beep},
        {"Ctrl and a digit", '5', true, false, K::Beep},
        {"Ctrl alone", vk::Control, true, false, K::Nothing},
        {"Ctrl with Shift", vk::Shift, true, false, K::Nothing},
        {"Ctrl with Alt", vk::Menu, true, false, K::Nothing},
    };
    for (const Case& c : cases) {
        KeyInput in;
        in.key = c.key;
        in.ctrl = c.ctrl;
        in.refused = c.refused;
        // A prefix other than 0 tells keeping from resetting, and 6 also differs from the digits
        // typed: the refused 4 must not become the prefix.
        in.prefix = 6;
        const KeyAction a = DecideKey(in);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        EXPECT_EQ(a.prefix, 6) << c.name;
    }
}

TEST(KeyCommands, CharactersOfOtherKeys)
{
    struct Case {
        const char* name;
        char character;
        bool shift;
        K kind;
    };
    const std::vector<Case> cases = {
        {"main keyboard '-' flips", '-', false, K::Flip},
        {"Shift and '=' rotates", '=', true, K::Rotate},
        {"'=' alone does nothing", '=', false, K::Nothing},
        {"another character is left alone", ';', false, K::Nothing},
    };
    for (const Case& c : cases) {
        KeyInput in;
        // The key code is the same for each row, so the outcome can depend only on the character
        // and Shift.
        in.key = 187;
        in.character = c.character;
        in.shift = c.shift;
        in.prefix = 3;
        const KeyAction a = DecideKey(in);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        // Even a character that does nothing uses up the prefix, here from 3 to 0.
        EXPECT_EQ(a.prefix, 0) << c.name;
    }
}

TEST(KeyCommands, ArrowsCarryTheKeyAndShift)
{
    // Arrows share one action kind, so the key itself tells the direction and the variant tells
    // Shift, 1 when held and 0 when not.
    KeyInput in;
    in.key = vk::Left;
    in.shift = true;
    KeyAction a = DecideKey(in);
    EXPECT_EQ(a.kind, K::MoveSelection);
    EXPECT_EQ(a.key, vk::Left);
    EXPECT_EQ(a.variant, 1);
    in.key = vk::Down;
    // The same input is used again, so Shift has to be released by hand before the second key.
    in.shift = false;
    a = DecideKey(in);
    EXPECT_EQ(a.key, vk::Down);
    EXPECT_EQ(a.variant, 0);
}

} // namespace
} // namespace schematic
