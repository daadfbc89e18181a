/*
 * Turns one key press and the view's state into a KeyAction and carries nothing out itself.
 * DecideKey deals with refusal, Ctrl and digits first; what is left goes to ByKey, which hands O,
 * W, X, Y and Z to SpecialLetter. No state is kept between calls: the digit typed before comes in
 * as prefix, and the caller has to store the returned prefix for the next key. Digit 7 followed by
 * Y thus gives SetPrefix with 7, then PlaceTestPoint with variant 7 and prefix 0.
 */
#include "schematic/view/key_commands.h"

#include <cstring>

namespace schematic {

namespace {

// The letters that place a part of their own letter, with the tool check.
bool IsPlainPartLetter(int key)
{
    // The range test comes first because strchr also finds the terminating zero, so key 0 would
    // pass as a letter. A, N and P are neither here nor in SpecialLetter.
    return key >= 'A' && key <= 'Z' && std::strchr("BCDEFGHIJKLMQRSTUV", key) != nullptr;
}

KeyAction Act(KeyActionKind kind, int variant = 0, std::string letter = {})
{
    KeyAction a;
    a.kind = kind;
    a.variant = variant;
    a.letter = std::move(letter);
    return a;
}

KeyAction Place(int key, int prefix)
{
    return Act(KeyActionKind::PlacePart, prefix, std::string(1, static_cast<char>(key)));
}

// The letters with a rule of their own (O, W, X, Y, Z).
KeyAction SpecialLetter(const KeyInput& in)
{
    const int p = in.prefix;
    const KeyAction beep = Act(KeyActionKind::Beep);
    switch (in.key) {
    case 'O': return p >= 0 && p <= 3 ? Act(KeyActionKind::PlaceGround, p) : Place('O', p);
    case 'W':
        if (p == 2)
            return Act(KeyActionKind::BusTool);
        // The wire and bus tools stay available during a part database build. Only prefixes 4 to 9
        // go on to place a part, which a build refuses.
        if (p == 0 || p == 1 || p == 3)
            return Act(KeyActionKind::WireTool);
        return in.buildRunning ? beep : Place('W', p);
    case 'X': return in.buildRunning ? beep : Act(KeyActionKind::PartsBrowser);
    case 'Y':
        // Tested before the prefix, so a build blocks the test points as well as the part that
        // prefixes 0, 1, 2, 5 and 9 place.
        if (in.buildRunning)
            return beep;
        if (p == 3 || p == 4 || p == 6 || p == 7 || p == 8)
            return Act(KeyActionKind::PlaceTestPoint, p);
        return p >= 0 ? Place('Y', p) : Act(KeyActionKind::Nothing);
    case 'Z':
        if (p >= 0 && p <= 3)
            return Act(KeyActionKind::PlaceContinuation, p);
        return in.buildRunning ? beep : Place('Z', p);
    default: return Act(KeyActionKind::Nothing);
    }
}

KeyAction ByKey(const KeyInput& in)
{
    const int k = in.key;
    switch (k) {
    case vk::Back:
    case vk::Delete: return Act(KeyActionKind::Erase);
    case vk::Escape: return Act(KeyActionKind::Escape);
    case vk::Prior: return Act(KeyActionKind::PageUp);
    case vk::Next: return Act(KeyActionKind::PageDown);
    case vk::Add: return Act(KeyActionKind::Rotate);
    case vk::Subtract: return Act(KeyActionKind::Flip);
    default: break;
    }
    if (k >= vk::Left && k <= vk::Down) {
        KeyAction a = Act(KeyActionKind::MoveSelection, in.shift ? 1 : 0);
        a.key = k;
        return a;
    }
    if (IsPlainPartLetter(k)) {
        const bool toolOk = in.tool == kKeyToolNormal && !in.buildRunning;
        return toolOk ? Place(k, in.prefix) : Act(KeyActionKind::Beep);
    }
    if (k == 'O' || k == 'W' || k == 'X' || k == 'Y' || k == 'Z')
        return SpecialLetter(in);
    if (in.character == '-')
        return Act(KeyActionKind::Flip);
    if (in.character == '=' && in.shift)
        return Act(KeyActionKind::Rotate);
    return Act(KeyActionKind::Nothing);
}

} // namespace

KeyAction DecideKey(const KeyInput& in)
{
    if (in.refused) {
        KeyAction a = Act(KeyActionKind::Beep);
        a.prefix = in.prefix;
        return a;
    }
    if (in.ctrl) {
        const bool modifier = in.key == vk::Shift || in.key == vk::Control || in.key == vk::Menu;
        KeyAction a = Act(modifier ? KeyActionKind::Nothing : KeyActionKind::Beep);
        a.prefix = in.prefix;
        return a;
    }
    int digit = -1;
    if (in.key >= '0' && in.key <= '9')
        digit = in.key - '0';
    else if (in.key >= vk::Numpad0 && in.key <= vk::Numpad0 + 9)
        digit = in.key - vk::Numpad0;
    // A new digit replaces the old one: 1 and then 2 leave prefix 2, not 12.
    if (digit >= 0) {
        KeyAction a = Act(KeyActionKind::SetPrefix, digit);
        a.prefix = digit;
        return a;
    }
    KeyAction a = ByKey(in);
    a.prefix = 0;
    return a;
}

} // namespace schematic
