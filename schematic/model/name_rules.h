// The rules a node name must keep (the naming dialogs enforce them while
// typing), and the stricter check a name from a drawing must pass before it
// is written into a command for the simulator or the waveform viewer: a
// drawing may come from elsewhere, and a name that carried a separator or a
// line end would make that command do something else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace schematic {

inline constexpr std::size_t kMaxNodeNameLength = 16;
// The characters no node name may hold, in the order the messages test them.
inline constexpr std::string_view kReservedNameChars = ",;:= _+-*^/<>~|&@'\\";

enum class NameFault {
    None,
    Empty,
    ReservedCharacter, // `character` holds the first one found
    LeadingDigit,      // begins with a digit but is not all digits
    TooLong,
};

struct NameCheck {
    NameFault fault = NameFault::None;
    char character = 0;
    bool ok() const { return fault == NameFault::None; }
};

// The first rule the name breaks, tested in the dialogs' order: empty,
// reserved characters, the leading-digit rule, the length.
NameCheck CheckNodeName(std::string_view name);

// The naming dialogs' message for a fault; empty for NameFault::None.
std::string NodeNameMessage(const NameCheck& check);

// Whether a node may show its name: 4 or more characters, or a shorter name
// that holds something other than digits.
bool CanShowNodeName(std::string_view name);

// What a name written into a simulator or viewer command stands for.
enum class CommandNameUse {
    Node,   // a node name, possibly hierarchical ("DATA.3", "out:x1")
    Device, // a device name, possibly hierarchical ("r1", "q_out", "r2:x1")
};

// Whether a name from a drawing may be written into a simulator or viewer
// command ("display %s", "print v(%s)", "show %s", "setplot %s", plot
// scripts). Every part between the hierarchy separators '.' and ':' must be
// non-empty; a node's parts keep
// the node-name rules, a device's parts begin with a letter and hold only
// letters, digits and '_'. No name is longer than kMaxCommandNameLength.
inline constexpr std::size_t kMaxCommandNameLength = 128;
bool IsCommandSafeName(std::string_view name, CommandNameUse use);

// The message shown when a name is refused by IsCommandSafeName.
std::string RefusedNameMessage(std::string_view name);

} // namespace schematic
