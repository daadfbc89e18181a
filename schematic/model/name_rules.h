// The rules a node name must keep (the naming dialogs enforce them while
// typing), and the stricter check a name from a drawing must pass before it
// is written into a command for the simulator or the waveform viewer: a
// drawing may come from elsewhere, and a name that carried a separator or a
// line end would make that command do something else.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The shared checks of the editor's name fields. Each gives the message of
// the fault it finds, empty when the name passes.
// An empty name: "Enter a name or press Cancel.".
std::string EmptyNameMessage(std::string_view name);
// The first character of the name that is in forbidden; label names the
// field in the message ("The subdrawing name"), empty for "The name".
std::string ForbiddenCharMessage(std::string_view name, std::string_view forbidden, std::string_view label);
// A name that begins with a digit but is not all digits.
std::string LeadingDigitMessage(std::string_view name);
// A number outside minimum..maximum (compared as signed numbers): the label
// followed by " must be in the range min to max.".
std::string RangeMessage(long long value, long long minimum, long long maximum, std::string_view label);

// The ground node's name; no other node may take it.
inline constexpr std::string_view kGroundNodeName = "0";
// Whether a node (number) may not take the name: "0" for any but node 0.
bool GroundNameRefused(std::int32_t node, std::string_view name);

// A bus member's name ("DATA.3"): its hierarchical part is everything up to
// and including the last '.', and belongs to the bus; empty without a '.'.
std::string_view HierarchicalPart(std::string_view name);
// The part after the last '.' (the whole name without one).
std::string_view MemberPart(std::string_view name);

// The naming dialogs' rule for a typed name against the node's current
// name. A name that is not a bus member may not gain a '.'; a member's name
// may not be empty or end in '.', and otherwise keeps the bus's part: the
// result is the current hierarchical part followed by the typed member part.
struct BusNameCheck {
    std::string message; // the refusal, empty when the name passes
    std::string name;    // the name to use when it passes
    bool ok() const { return message.empty(); }
};
BusNameCheck ApplyBusRule(std::string_view current, std::string_view typed);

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
