// The node-naming rules and the rules of the three naming dialogs, over a
// small node table: which names pass, which refusal each gets, what the bus
// rule makes of a member name, and how a part's pins take their names.
#include "schematic/dialogs/naming_dialogs.h"
#include "schematic/dialogs/naming_validation.h"

#include "platform/message_service.h"
#include "schematic/model/name_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace schematic {
namespace {

using platform::ScopedRecordingMessages;

// A node table: names by number, pin and continuation counts.
struct FakeNodes : NamingNodes {
    // A node's number is its index in table. The defaults describe an ordinary node with one pin
    // and no continuation.
    struct Node {
        std::string name;
        int pins = 1;
        int continuations = 0;
    };
    std::vector<Node> table;
    std::string NodeName(std::int32_t n) const override
    {
        // Any number outside the table gives an empty name, which covers the -1 that stands for an
        // unconnected pin.
        return n >= 0 && n < NodeCount() ? table[static_cast<std::size_t>(n)].name : std::string();
    }
    // Searches without regard to case and returns the lowest matching number, or -1. The form
    // tests rely on this when "out" has to find "OUT".
    std::int32_t FindNodeByName(const std::string& name) const override
    {
        auto lower = [](std::string s) {
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (int n = 0; n < NodeCount(); ++n)
            if (lower(table[static_cast<std::size_t>(n)].name) == lower(name))
                return n;
        return -1;
    }
    // Unlike NodeName this indexes the table directly, so the number must be in range.
    std::int32_t CountNodePins(std::int32_t n) const override { return table[static_cast<std::size_t>(n)].pins; }
    std::int32_t CountContinuations(std::int32_t n) const override
    {
        return n >= 0 && n < NodeCount() ? table[static_cast<std::size_t>(n)].continuations : 0;
    }
    // Whether a node can be shown follows from its name alone; an all-digit name such as "5"
    // cannot.
    bool NodeDisplayable(std::int32_t n) const override { return CanShowNodeName(NodeName(n)); }
    std::int32_t NodeCount() const override { return static_cast<std::int32_t>(table.size()); }
};

// Gives the recorded texts in the order shown, so one comparison checks wording, order and number
// of messages.
std::vector<std::string> Texts(const ScopedRecordingMessages& m)
{
    std::vector<std::string> out;
    for (const auto& s : m.shown)
        out.push_back(s.text);
    return out;
}

TEST(NamingRules, EveryReservedCharacterIsNamedInItsMessage)
{
    const std::string reserved = ",;:= _+-*^/<>~|&@'\\";
    // The count of 19 guards the literal, in which the escaped backslash at the end is a single
    // character.
    ASSERT_EQ(reserved.size(), 19u);
    for (char c : reserved) {
        // The character stands between two letters, so nothing but that character can cause the
        // refusal.
        const std::string name = std::string("A") + c + "B";
        const std::string expected = c == ' ' ? "The name may not contain spaces."
                                              : std::string("The name may not contain a '") + c + "' character.";
        EXPECT_EQ(ForbiddenCharMessage(name, kReservedNameChars, ""), expected) << name;
    }
    // The character set and the subject of the sentence both come from the caller; an empty
    // subject, as above, reads "The name".
    EXPECT_EQ(ForbiddenCharMessage("a b", ",;:= ", "The subdrawing name"),
              "The subdrawing name may not contain spaces.");
    EXPECT_EQ(ForbiddenCharMessage("a;b", ",;:= ", "The subdrawing name"),
              "The subdrawing name may not contain a ';' character.");
    // The dot is not reserved, because it separates a bus from its member.
    EXPECT_EQ(ForbiddenCharMessage("DATA.3", kReservedNameChars, ""), "");
}

TEST(NamingRules, LengthDigitsGroundAndRange)
{
    // A name that starts with a digit must be all digits: "9.1" fails on its dot. The empty name
    // passes here, as emptiness is a separate check.
    struct Case {
        const char* name;
        bool digitsRefused;
    } digitCases[] = {{"12", false}, {"0", false}, {"1A2", true}, {"9.1", true}, {"A1", false}, {"", false}};
    for (const Case& c : digitCases)
        EXPECT_EQ(!LeadingDigitMessage(c.name).empty(), c.digitsRefused) << c.name;
    // Sixteen letters pass and seventeen do not.
    EXPECT_TRUE(CheckNodeName("abcdefghijklmnop").ok());
    EXPECT_EQ(CheckNodeName("abcdefghijklmnopq").fault, NameFault::TooLong);
    // Only node 0 may be called "0". The comparison is by text, not by value, so "00" is not
    // refused.
    EXPECT_TRUE(GroundNameRefused(5, "0"));
    EXPECT_FALSE(GroundNameRefused(0, "0"));
    EXPECT_FALSE(GroundNameRefused(5, "00"));
    // Both ends of the range are allowed: 257 is outside 1 to 256, but 10 is within 1 to 10.
    EXPECT_EQ(RangeMessage(257, 1, 256, "Pins"), "Pins must be in the range 1 to 256.");
    EXPECT_EQ(RangeMessage(-1, 0, 256, "Width"), "Width must be in the range 0 to 256.");
    EXPECT_EQ(RangeMessage(10, 1, 10, "Size"), "");
}

TEST(NamingRules, BusRuleKeepsTheHierarchicalPart)
{
    // The part of the current name up to its last dot is kept, and what follows the last dot typed
    // replaces the member: "A.B.3" with "Q.5" gives "A.B.5". Typed text without a dot is the
    // member itself. An empty member would leave a trailing dot and is refused. If the current
    // name has no dot, none may be typed.
    struct Case {
        const char* current;
        const char* typed;
        const char* message;
        const char* result;
    } cases[] = {
        {"DATA.3", "X.4", "", "DATA.4"},
        {"DATA.3", "7", "", "DATA.7"},
        {"A.B.3", "Q.5", "", "A.B.5"},
        {"DATA.3", "", "The name must not end with a '.' character.", ""},
        {"DATA.3", "DATA.", "The name must not end with a '.' character.", ""},
        {"OUT", "X.4", "The name must not contain a '.' character.", ""},
        {"OUT", "IN", "", "IN"},
        {"DATA.3", "DATA.3", "", "DATA.3"},
    };
    for (const Case& c : cases) {
        const BusNameCheck check = ApplyBusRule(c.current, c.typed);
        EXPECT_EQ(check.message, c.message) << c.current << " <- " << c.typed;
        // The resulting name is compared only when the rule accepted the text.
        if (check.ok()) {
            EXPECT_EQ(check.name, c.result) << c.current << " <- " << c.typed;
        }
    }
}

TEST(NamingValidation, ChecksRefuseOnlyWhenReadingBack)
{
    ScopedRecordingMessages messages;
    // While the controls are being filled nothing may be refused, so even an empty name and a 0
    // outside 1 to 10 pass in silence.
    DataExchange filling{false, false};
    EXPECT_TRUE(DDV_NameNotEmpty(filling, ""));
    EXPECT_TRUE(DDV_UIntRange(filling, 0, 1, 10, "Pins"));
    EXPECT_TRUE(messages.shown.empty());

    // A default DataExchange reads back. It is used again after a failure to show that each later
    // check still reports its own.
    DataExchange dx;
    EXPECT_FALSE(DDV_NameNotEmpty(dx, ""));
    EXPECT_TRUE(dx.failed);
    EXPECT_FALSE(DDV_NameDigits(dx, "1x"));
    EXPECT_FALSE(DDV_UIntRange(dx, 0, 1, 10, "Pins"));
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text, "Enter a name or press Cancel.");
    // The style also holds other bits, such as the buttons, so the icon is masked out first. The
    // name checks show an error icon, the range check a warning.
    EXPECT_EQ(messages.shown[0].style & platform::mb::IconMask, platform::mb::IconError);
    EXPECT_EQ(messages.shown[2].caption, "Error");
    EXPECT_EQ(messages.shown[2].style & platform::mb::IconMask, platform::mb::IconWarning);
    EXPECT_EQ(messages.beeps.size(), 2u); // the range check does not beep
}

class NamingDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each entry is name, pins, continuations. The tests address nodes by position: 0 is
        // ground, 1 OUT, 2 IN, 3 DATA.3, 4 BIAS and 5 the node named "5". Append new nodes at the
        // end.
        nodes.table = {{"0", 3, 0}, {"OUT", 2, 1}, {"IN", 1, 0}, {"DATA.3", 1, 0}, {"BIAS", 1, 0}, {"5", 1, 0}};
    }
    FakeNodes nodes;
    ScopedRecordingMessages messages;
};

TEST_F(NamingDialogs, NodeNameCompletesBusNamesAndRefusesGround)
{
    NodeNameForm bus(nodes, 3, true, false, false);
    std::string typed = "X.4";
    // OnNameChanged rewrites the caller's text in place: on node 3, "DATA.3", the typed "X.4"
    // becomes "DATA.4" without a message.
    EXPECT_TRUE(bus.OnNameChanged(typed));
    EXPECT_EQ(typed, "DATA.4");
    EXPECT_TRUE(messages.shown.empty());

    NodeNameForm plain(nodes, 2, true, false, false);
    EXPECT_FALSE(plain.Accept("0", false));
    EXPECT_FALSE(plain.Accept("A-1", false));
    EXPECT_FALSE(plain.Accept("1A2", false));
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"Only a grounded node can be named '0'!",
                                                         "The name may not contain a '-' character.",
                                                         "A name beginning with a digit must contain only digits."}));
    // After three refusals the form still holds the node's own name.
    EXPECT_EQ(plain.Name(), "IN");
    EXPECT_TRUE(plain.Accept("", true)); // an empty name goes back to the caller
    EXPECT_TRUE(plain.HideName());
}

TEST_F(NamingDialogs, NodeNameAsksBeforeTakingAnotherNodesName)
{
    NodeNameForm form(nodes, 2, false, false, false);
    // "out" matches node 1, "OUT", despite its case, so the form asks. Cancel refuses the name but
    // leaves the form usable for a second try.
    messages.answer(platform::id::Cancel);
    EXPECT_FALSE(form.Accept("out", false));
    messages.answer(platform::id::Ok);
    EXPECT_TRUE(form.Accept("out", false));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text,
              "The name 'out' is assigned to another node.\r\nDo you want the other node renamed?");
    // The name is kept as typed, not in the other node's spelling.
    EXPECT_EQ(form.Name(), "out");
}

TEST_F(NamingDialogs, NodeNameCheckBoxFollowsTheName)
{
    // A new wire on a numbered node comes with its name hidden; naming the
    // node turns the box on and unchecks it, so that the name shows.
    NodeNameForm digits(nodes, 5, true, false, true);
    EXPECT_FALSE(digits.CheckEnabled()); // "5" cannot be shown
    std::string typed = "VOUT";
    // The box is worked out afresh as the name changes, before anything is accepted.
    digits.OnNameChanged(typed);
    EXPECT_TRUE(digits.CheckEnabled());
    EXPECT_FALSE(digits.HideName());
    ASSERT_TRUE(digits.Accept("VOUT", digits.HideName()));
    EXPECT_FALSE(digits.HideName());
    // A named node keeps the state its wire had.
    NodeNameForm named(nodes, 2, true, false, true);
    std::string renamed = "OUTPUT";
    named.OnNameChanged(renamed);
    EXPECT_TRUE(named.HideName());
    // The fourth argument alone greys the box here, since the name "IN" could be shown.
    EXPECT_FALSE(NodeNameForm(nodes, 2, true, true, false).CheckEnabled());
}

TEST_F(NamingDialogs, ContinuationListsCarriedNodesAndChoosesByName)
{
    // Node 4 is BIAS. With a continuation count above zero it joins the list.
    nodes.table[4].continuations = 2;
    ContinuationNameForm form(nodes, 2, false, false);
    std::vector<std::string> listed;
    for (const auto& e : form.Entries())
        listed.push_back(e.name);
    // The list holds the nodes that have continuations, BIAS and OUT, and the form's own node IN,
    // sorted by name and not by number. The others have a count of zero and stay out.
    EXPECT_EQ(listed, (std::vector<std::string>{"BIAS", "IN", "OUT"}));
    // BIAS comes first in the list but has two continuations, so it is passed over for OUT, which
    // has one.
    EXPECT_EQ(form.Preselection(), "OUT"); // OUT waits for its mate
    // Choosing an existing name switches to that node and takes over its spelling, unlike
    // NodeNameForm, which keeps the typed one.
    EXPECT_TRUE(form.Accept("out"));
    EXPECT_EQ(form.ChosenNode(), 1);
    EXPECT_EQ(form.Name(), "OUT");

    ContinuationNameForm renamed(nodes, 2, false, false);
    EXPECT_TRUE(renamed.Accept("NEW"));
    // An unknown name switches to no other node; the form stays on node 2, which is to take the
    // new name.
    EXPECT_EQ(renamed.ChosenNode(), 2);
    EXPECT_FALSE(renamed.Accept(""));
    EXPECT_FALSE(renamed.Accept("0"));
    EXPECT_EQ(Texts(messages),
              (std::vector<std::string>{"Enter a name or press Cancel.", "Only a grounded node can be named '0'!"}));
}

TEST_F(NamingDialogs, GroundedContinuationKeepsGround)
{
    // Node 0 with the grounded flag set: here "0" is the one name accepted, although the form for
    // node 2 refused it.
    ContinuationNameForm form(nodes, 0, true, false);
    EXPECT_EQ(form.Preselection(), "0");
    EXPECT_FALSE(form.Accept("OUT"));
    EXPECT_EQ(Texts(messages), std::vector<std::string>{"You cannot reset this node because it is grounded!"});
    EXPECT_TRUE(form.Accept("0"));
    EXPECT_EQ(form.ChosenNode(), 0);
}

// A part of four pins: IN, OUT, ground and an unconnected pin.
class PartNodeNames : public NamingDialogs {
protected:
    // The three vectors run in parallel, one entry for each pin, and -1 marks a pin without a
    // node. The form writes names and hidden in place, so the tests read results from them.
    std::vector<std::int32_t> pinNodes{2, 1, 0, -1};
    std::vector<std::string> names{"IN", "OUT", "0", ""};
    std::vector<std::int32_t> hidden{0, 0, 1, 0};
};

TEST_F(PartNodeNames, RowsShowPinsGroundAndUnconnected)
{
    PartNodeNameForm form(nodes, pinNodes, names, hidden);
    // Four pins fit into the form's six rows, so there is nothing to scroll.
    EXPECT_FALSE(form.ScrollEnabled());
    const auto& rows = form.Rows();
    EXPECT_TRUE(rows[0].fieldEnabled && rows[0].checkEnabled && rows[0].labelEnabled);
    // Ground cannot be renamed or shown: field and box are locked, with the box checked, but the
    // label is not greyed.
    EXPECT_FALSE(rows[2].fieldEnabled || rows[2].checkEnabled);
    EXPECT_TRUE(rows[2].check && rows[2].labelEnabled);
    EXPECT_FALSE(rows[3].labelEnabled || rows[3].fieldEnabled || rows[3].checkEnabled);
    EXPECT_TRUE(rows[3].shown);
    // An unconnected pin still has its row, fully greyed, while a row beyond the last pin is not
    // shown at all.
    EXPECT_FALSE(rows[4].shown);
}

TEST_F(PartNodeNames, RefusalsAndWhatTheFieldKeeps)
{
    // fieldAfter tells the two kinds of refusal apart. Text with a mistake in it stays so that it
    // can be corrected, while an empty name and "0" are replaced by the pin's old name.
    struct Case {
        const char* typed;
        const char* message;
        const char* fieldAfter;
    } cases[] = {
        {"1A2", "A name beginning with a digit must contain only digits.", "1A2"},
        {"A-1", "The name may not contain a '-' character.", "A-1"},
        {"a b", "The name may not contain a space.", "a b"},
        {"", "The name may not be empty.", "IN"},
        {"0", "Only a grounded node may be named '0'.", "IN"},
        {"X.1", "The name must not contain a '.' character.", "X.1"},
        {"abcdefghijklmnopq", "The name may not contain more than 16 characters.", "abcdefghijklmnopq"},
    };
    for (const Case& c : cases) {
        messages.clear();
        // A new form for each case starts again from names, which is possible because a refused
        // row never writes to it.
        PartNodeNameForm form(nodes, pinNodes, names, hidden);
        form.Rows()[0].text = c.typed;
        EXPECT_FALSE(form.ValidateRow(0)) << c.typed;
        EXPECT_EQ(Texts(messages), std::vector<std::string>{c.message}) << c.typed;
        EXPECT_EQ(form.Rows()[0].text, c.fieldAfter) << c.typed;
        EXPECT_EQ(names[0], "IN");
    }
}

TEST_F(PartNodeNames, BusMemberKeepsItsBus)
{
    // The vectors are replaced before the form is built on them, leaving one pin on node 3.
    pinNodes = {3};
    names = {"DATA.3"};
    hidden = {0};
    PartNodeNameForm form(nodes, pinNodes, names, hidden);
    form.Rows()[0].text = "X.4";
    // The row is refused although the form has already put the corrected "DATA.4" into the field.
    // The same text passes when validated again below.
    EXPECT_FALSE(form.ValidateRow(0));
    EXPECT_EQ(form.Rows()[0].text, "DATA.4");
    form.Rows()[0].text = "";
    EXPECT_FALSE(form.ValidateRow(0));
    EXPECT_EQ(Texts(messages), (std::vector<std::string>{"The heirarchical part of a bus node name may not be changed.",
                                                         "The name must not end with a '.' character."}));
    form.Rows()[0].text = "DATA.4";
    EXPECT_TRUE(form.ValidateRow(0));
    // The name reaches the caller's vector only with the row that validated.
    EXPECT_EQ(names[0], "DATA.4");
}

TEST_F(PartNodeNames, DigitNamesForceDoNotDisplay)
{
    PartNodeNameForm form(nodes, pinNodes, names, hidden);
    form.Rows()[0].text = "12";
    EXPECT_TRUE(form.ValidateRow(0));
    // An all-digit name cannot be shown, so its box is greyed as soon as the row validates.
    EXPECT_FALSE(form.Rows()[0].checkEnabled);
    ASSERT_TRUE(form.Accept(0));
    EXPECT_EQ(names[0], "12");
    // The flag was 0 and the test never touched the box; the digits alone force it to 1.
    EXPECT_EQ(hidden[0], 1);
}

TEST_F(PartNodeNames, TakingAnotherPinsNameSwapsTheTwoNodes)
{
    PartNodeNameForm form(nodes, pinNodes, names, hidden);
    form.Rows()[0].text = "OUT";
    messages.answer(platform::id::Cancel);
    EXPECT_FALSE(form.ValidateRow(0));
    // Cancel puts the pin's old name back, so the test has to type "OUT" again before the second
    // try.
    EXPECT_EQ(form.Rows()[0].text, "IN");
    form.Rows()[0].text = "OUT";
    messages.answer(platform::id::Ok);
    EXPECT_TRUE(form.ValidateRow(0));
    // Pin 0 takes "OUT" and pin 1 gets "IN" in exchange, so no two nodes share a name. The other
    // pin's visible row follows as well.
    EXPECT_EQ(names, (std::vector<std::string>{"OUT", "IN", "0", ""}));
    EXPECT_EQ(form.Rows()[1].text, "IN");
}

TEST_F(PartNodeNames, AnOutsideNodeIsAskedAboutOnce)
{
    PartNodeNameForm form(nodes, pinNodes, names, hidden);
    // BIAS is node 4, to which none of these pins is connected, so there is no pin to swap names
    // with and the form asks about the outside node.
    form.Rows()[0].text = "BIAS";
    EXPECT_TRUE(form.ValidateRow(0));
    form.Rows()[0].text = "IN2";
    EXPECT_TRUE(form.ValidateRow(0));
    form.Rows()[0].text = "bias";
    EXPECT_TRUE(form.ValidateRow(0));
    // Going to "IN2" and back to "bias" asks nothing more: the consent is remembered, and without
    // regard to case.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(names[0], "bias");
}

TEST_F(PartNodeNames, ScrollingShowsLaterPinsAndKeepsFlags)
{
    // Eight pins, two more than the rows hold. Several pins share a node, and index 3 is the node
    // named "5".
    pinNodes = {2, 1, 4, 5, 2, 1, 4, 1};
    names = {"IN", "OUT", "BIAS", "5", "IN", "OUT", "BIAS", "OUT"};
    hidden = {0, 1, 0, 0, 0, 0, 0, 0};
    PartNodeNameForm form(nodes, pinNodes, names, hidden);
    // The last position is the pin count less the rows: 8 - 6 = 2.
    EXPECT_EQ(form.ScrollMaximum(), 2);
    // Set before scrolling, to show that ScrollTo stores the boxes of the rows on screen before
    // they are used for other pins.
    form.Rows()[0].check = true;
    EXPECT_TRUE(form.ScrollTo(10, 0));
    // The requested row 10 is cut back to the maximum of 2.
    EXPECT_EQ(form.FirstRow(), 2);
    EXPECT_EQ(hidden[0], 1);
    EXPECT_EQ(hidden[3], 1); // "5" is never shown
    // Labels count pins from 1, so the first row, now at index 2, reads "3".
    EXPECT_EQ(form.Rows()[0].label, "3");
    // Row 5 shows the last pin, index 2 + 5 = 7.
    EXPECT_EQ(form.Rows()[5].text, "OUT");
    EXPECT_FALSE(form.ScrollTo(2, -1)); // already there
}

} // namespace
} // namespace schematic
