// The node-name rules the naming dialogs keep, and the check that names from
// a drawing pass before they are written into simulator or viewer commands.
#include "schematic/model/name_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace schematic {
namespace {

// Runs tables of names through the node-name check, the message texts, the rule for which names
// are shown and the filter for names that go into commands. A table row pairs an input with the
// exact result expected, and the loops print the name with a failure so that the row can be found.
// The tests share no state, so they may run in any order. In this row type, character is the
// offending character for a reserved-character fault and 0 for the other faults.
struct NameCase {
    const char* name;
    NameFault fault;
    char character;
};

TEST(NameRules, NodeNamesByRule)
{
    const NameCase cases[] = {
        {"OUT", NameFault::None, 0},
        {"12", NameFault::None, 0},
        {"0", NameFault::None, 0},
        {"DATA.3", NameFault::None, 0},
        {"abcdefghijklmnop", NameFault::None, 0}, // 16 characters
        {"", NameFault::Empty, 0},
        {"A-1", NameFault::ReservedCharacter, '-'},
        {"a b", NameFault::ReservedCharacter, ' '},
        {"x;y", NameFault::ReservedCharacter, ';'},
        {"in_1", NameFault::ReservedCharacter, '_'},
        {"back\\slash", NameFault::ReservedCharacter, '\\'},
        {"it's", NameFault::ReservedCharacter, '\''},
        {"1A2", NameFault::LeadingDigit, 0},
        {"9.1", NameFault::LeadingDigit, 0},
        {"abcdefghijklmnopq", NameFault::TooLong, 0}, // 17 characters
        // A reserved character is reported before the leading digit.
        {"1+a", NameFault::ReservedCharacter, '+'},
    };
    for (const NameCase& c : cases) {
        const NameCheck check = CheckNodeName(c.name);
        EXPECT_EQ(check.fault, c.fault) << c.name;
        // The character is compared for the other faults too, so a stale one left beside TooLong
        // or LeadingDigit fails here.
        EXPECT_EQ(check.character, c.character) << c.name;
    }
}

TEST(NameRules, EveryReservedCharacterIsRefused)
{
    for (char c : kReservedNameChars) {
        // The character goes between a letter and a digit, as in "N+1", so neither the empty nor
        // the leading-digit rule can be what refuses the name.
        const std::string name = std::string("N") + c + "1";
        EXPECT_EQ(CheckNodeName(name).fault, NameFault::ReservedCharacter) << name;
        EXPECT_EQ(CheckNodeName(name).character, c) << name;
    }
    // The loop would also pass over a shortened set; the fixed count makes a change to the set
    // show up here.
    EXPECT_EQ(kReservedNameChars.size(), 19u);
}

TEST(NameRules, Messages)
{
    EXPECT_EQ(NodeNameMessage({NameFault::ReservedCharacter, ' '}), "The name may not contain a space.");
    EXPECT_EQ(NodeNameMessage({NameFault::ReservedCharacter, '@'}), "The name may not contain a '@' character.");
    EXPECT_EQ(NodeNameMessage({NameFault::LeadingDigit, 0}), "A name beginning with a digit must contain only digits.");
    EXPECT_EQ(NodeNameMessage({NameFault::TooLong, 0}), "The name may not contain more than 16 characters.");
    EXPECT_EQ(NodeNameMessage({NameFault::Empty, 0}), "The name may not be empty.");
    // A default-made check holds no fault and must give an empty text, not one of the messages.
    EXPECT_EQ(NodeNameMessage({}), "");
}

TEST(NameRules, DisplayableNames)
{
    // Only all-digit names are cut off by length: "123" stays hidden and "1234" is shown. One
    // letter is enough to show a name, even "1a".
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"1", false}, {"123", false}, {"1234", true}, {"a", true}, {"1a", true}, {"OUT", true},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(CanShowNodeName(name), shown) << name;
}

struct CommandNameCase {
    // A std::string, not a char pointer, so that a row can hold a zero byte; that row gives its
    // length of 3 explicitly.
    std::string name;
    CommandNameUse use;
    bool safe;
};

TEST(NameRules, NamesForCommands)
{
    using U = CommandNameUse;
    // The two uses differ: "5" passes as a node, while a device must begin with a letter. The last
    // row is one character over the limit.
    const CommandNameCase cases[] = {
        {"5", U::Node, true},
        {"OUT", U::Node, true},
        {"DATA.3", U::Node, true},
        {"out:x1:x2", U::Node, true},
        {"r1", U::Device, true},
        {"q_out", U::Device, true},
        {"r2:x1", U::Device, true},
        {"", U::Node, false},
        {"", U::Device, false},
        {"a;b", U::Node, false},           // a command separator
        {"out\nshell ls", U::Node, false}, // a line end starts another command
        {"out\rplot", U::Device, false},
        {"n1 ; quit", U::Node, false},
        {"v(1)", U::Node, false}, // parentheses belong to the command
        {"a\"b", U::Node, false},
        {"$home", U::Node, false},
        {"x.", U::Node, false}, // empty hierarchical part
        {":x1", U::Node, false},
        {"1a", U::Node, false}, // the leading-digit rule
        {"r1;plot", U::Device, false},
        {"1r", U::Device, false}, // a device name begins with a letter
        {"r-1", U::Device, false},
        {"r\xe9", U::Device, false},
        {std::string("n\0x", 3), U::Node, false},
        {std::string(kMaxCommandNameLength + 1, 'r'), U::Device, false},
    };
    for (const CommandNameCase& c : cases)
        EXPECT_EQ(IsCommandSafeName(c.name, c.use), c.safe) << c.name;
}

TEST(NameRules, RefusedNameMessageHidesControlCharacters)
{
    // The line end becomes '?', so the message stays on one line.
    EXPECT_EQ(RefusedNameMessage("a\nb"), "The name 'a?b' cannot be sent to the simulator or the waveform viewer.");
}

} // namespace
} // namespace schematic
