// The footprint pin assignment of a document's part: what the window opens
// with, and what OK stores into the definitions, the components and the
// parts' designators.
#include "browser/dialogs/pin_assignment_edit.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/part_property_table.h"

using namespace browser;
using namespace browsertest;

namespace {

// A footprint name, then the pins of each slot separated by ";", then named extra pins after ":".
// Slot 1 has pins 1 and 2, slot 2 has 3 and 4. In the grid a row is a port and a column a slot, so
// the rows read 1, 3 and 2, 4, followed by GND.
constexpr const char* kDualPinout = "SIP4 1 2; 3 4: GND=5";

// Builds parts that share one footprint definition and reads back what Store changed: designators,
// the definition each part uses, and the definition's own lines.
class PinAssignmentStore : public DialogDoc {
protected:
    // A resistor network part "RN" of part number RN2, not yet in a component.
    int LooseNetworkPart()
    {
        const int id = AddPart(*d, "R", "1k", {"1", "0"});
        Part& p = part(id);
        p.name = "RN";
        p.partNumber = "RN2";
        // Without designator and number the part counts as not yet numbered, and SetupNewPart
        // gives it one.
        p.refDes.clear();
        p.refNumber = -1;
        return id;
    }
    // count parts registered with the two-slot definition SIP4: R1A, R1B, R2A...
    std::vector<int> NetworkParts(int count)
    {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            const int id = LooseNetworkPart();
            // The line is parsed once, under the first part's component key; later parts join the
            // same definition. Designators then fill the slots in order, so four parts become R1A,
            // R1B, R2A, R2B.
            if (definition < 0)
                definition = d->doc->ParsePinoutLine(kDualPinout, ComponentKey(part(id)));
            d->doc->SetupNewPart(part(id), nullptr, definition);
            ids.push_back(id);
        }
        return ids;
    }
    std::vector<std::string> Designators(const std::vector<int>& ids)
    {
        std::vector<std::string> texts;
        for (int id : ids)
            texts.push_back(part(id).refDes);
        return texts;
    }
    // Returns the index of the part's definition in the document's packages, or -1 for a part in
    // no component. Check for -1 before using it as an index.
    int DefinitionOf(int id)
    {
        const ComponentInstance* instance = d->doc->InstanceOf(part(id));
        return instance ? instance->component : -1;
    }
    // Index of the shared definition, -1 until NetworkParts has parsed it. It belongs to the
    // current drawing and must be reset when d is replaced.
    int definition = -1;
};

TEST_F(PinAssignmentStore, OpensOnTheDefinitionOrOnThePartAlone)
{
    const std::vector<int> ids = NetworkParts(2);
    ASSERT_EQ(Designators(ids), (std::vector<std::string>{"R1A", "R1B"}));
    // The last argument is a semicolon-separated type line; its third, fourth and fifth fields
    // become type, subtype and details. The blanks and control characters at the end are there to
    // be cut off the details.
    const PinAssignmentEdit edit(*d->doc, ids[1], definition, "RN2;RN;Network;Isolated;Two resistors  \x01\r");
    EXPECT_EQ(edit.partText, "RN2");
    EXPECT_EQ(edit.typeFields.type, "Network");
    EXPECT_EQ(edit.typeFields.subType, "Isolated");
    EXPECT_EQ(edit.typeFields.details, "Two resistors");
    EXPECT_EQ(edit.footprint, "SIP4");
    EXPECT_EQ(edit.SlotCount(), 2);
    // portRows counts the part's own ports, while the grid also holds the extra GND row, hence 2
    // against 3.
    ASSERT_EQ(edit.portRows(), 2);
    ASSERT_EQ(edit.grid.rows.size(), 3u);
    EXPECT_EQ(edit.grid.rows[0].pins, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(edit.grid.rows[1].pins, (std::vector<std::string>{"2", "4"}));
    EXPECT_TRUE(edit.grid.rows[2].extra);
    EXPECT_EQ(edit.grid.rows[2].name, "GND");
    EXPECT_EQ(edit.pinoutText, kDualPinout) << "the line is made again from the grid";
    ASSERT_EQ(edit.definitions.size(), 1u);
    EXPECT_EQ(edit.definitions[0].name, "SIP4");

    // A part without a definition: its Type as footprint, the ports alone.
    const int loose = LooseNetworkPart();
    // A part number of "-" counts as none, which is why the element letter is shown below.
    part(loose).partNumber = "-";
    const PinAssignmentEdit alone(*d->doc, loose, -1);
    EXPECT_EQ(alone.partText, "R") << "without a part number the element letter";
    EXPECT_TRUE(alone.definitions.empty());
    EXPECT_EQ(alone.footprint, "") << "a Type that names no footprint is not offered as its name";
    EXPECT_EQ(alone.SlotCount(), 1);
    ASSERT_EQ(alone.grid.rows.size(), 2u);
    // One empty pin cell per port. With no pins filled in, the pinout line stays empty too.
    EXPECT_EQ(alone.grid.rows[0].pins, (std::vector<std::string>{""}));
    EXPECT_EQ(alone.pinoutText, "");
}

TEST_F(PinAssignmentStore, OnlyANewSwapGroupChangesTheSwapLineAndNoPart)
{
    const std::vector<int> ids = NetworkParts(2);
    d->doc->packages[static_cast<std::size_t>(definition)]->SetSwapLine("SIP4 1 2");
    PinAssignmentEdit edit(*d->doc, ids[0], definition);
    ASSERT_EQ(edit.groups.size(), 1u) << "the stored groups are read back";
    // Rows 0 and 1 in slot column 1 are pins 1 and 2, the stored group. The same rows in column 2
    // are pins 3 and 4, which makes the new group.
    EXPECT_FALSE(edit.MakeSelectedPinsSwappable({0, 1}, 1)) << "the same group again adds nothing";
    EXPECT_TRUE(edit.MakeSelectedPinsSwappable({0, 1}, 2));
    EXPECT_EQ(edit.swapText, "SIP4 1 2; 3 4") << "the new group joins the stored one";
    const int marks = d->fake->dirtyMarks;
    EXPECT_TRUE(edit.Store(FootprintScope::AllWithFootprint));
    EXPECT_EQ(d->doc->packages[static_cast<std::size_t>(definition)]->GetSwapLine(), "SIP4 1 2; 3 4");
    EXPECT_EQ(DefinitionOf(ids[0]), definition);
    EXPECT_EQ(Designators(ids), (std::vector<std::string>{"R1A", "R1B"}));
    EXPECT_GT(d->fake->dirtyMarks, marks) << "the drawing is marked modified";

    // A fresh edit reads the line just stored, so it has nothing left to write and Store returns
    // false.
    PinAssignmentEdit unchanged(*d->doc, ids[0], definition);
    EXPECT_FALSE(unchanged.Store(FootprintScope::AllWithFootprint)) << "OK without a change stores nothing";
}

// Fewer slots: every part of the footprint is numbered again in groups of
// the new count, first with the numbers the parts gave up, then fresh ones.
TEST_F(PinAssignmentStore, AChangedSlotCountRenumbersEveryPartInGroups)
{
    const std::vector<int> ids = NetworkParts(4);
    ASSERT_EQ(Designators(ids), (std::vector<std::string>{"R1A", "R1B", "R2A", "R2B"}));
    PinAssignmentEdit edit(*d->doc, ids[0], definition);
    // Drops the second slot with its pins 3 and 4; the extra GND pin stays.
    edit.SetSlots(1);
    // Rebuilds pinoutText from the footprint name and the grid, and returns an error text, empty
    // on success. The tests call it after each change to either and before Store.
    EXPECT_EQ(edit.UpdatePinoutLine(), "");
    EXPECT_EQ(edit.pinoutText, "SIP4 1 2: GND=5");
    // The footprint keeps its name, so there is no choice of parts to offer; a renamed footprint
    // does ask, as the next test shows.
    EXPECT_FALSE(edit.AsksWhichParts());
    EXPECT_TRUE(edit.Store(FootprintScope::AllWithFootprint));
    // Four parts in two components gave up numbers 1 and 2. With one slot each needs its own
    // number, so 1 and 2 are used again and 3 and 4 are new.
    EXPECT_EQ(Designators(ids), (std::vector<std::string>{"R1", "R2", "R3", "R4"}));
    for (int id : ids) {
        EXPECT_EQ(DefinitionOf(id), definition) << "the same name replaces the definition in its chain";
        EXPECT_EQ(d->doc->InstanceOf(part(id))->gateParts.size(), 1u);
    }
}

TEST_F(PinAssignmentStore, ARenamedFootprintGoesToThisPartOrToAllParts)
{
    // Moving one part takes it out of R1, and as 1 and 2 are still in use it becomes R3A while R1B
    // stays. Moving them all keeps the designators, since the new footprint also has two slots.
    const struct {
        FootprintScope scope;
        std::vector<std::string> designators;
        std::vector<bool> onNewDefinition;
    } cases[] = {
        {FootprintScope::OnlyThisPart, {"R3A", "R1B", "R2A", "R2B"}, {true, false, false, false}},
        {FootprintScope::AllWithFootprint, {"R1A", "R1B", "R2A", "R2B"}, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        // Each case needs an untouched drawing. The definition index is reset with it, so that
        // NetworkParts parses the line again in the new document.
        d = std::make_unique<Drawing>(app);
        definition = -1;
        const std::vector<int> ids = NetworkParts(4);
        PinAssignmentEdit edit(*d->doc, ids[0], definition);
        edit.footprint = "DIP4";
        EXPECT_EQ(edit.UpdatePinoutLine(), "");
        EXPECT_TRUE(edit.AsksWhichParts());
        EXPECT_TRUE(edit.Store(c.scope));
        EXPECT_EQ(Designators(ids), c.designators);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const int used = DefinitionOf(ids[i]);
            // Stops here when the part has no definition, as -1 cast to size_t would index far
            // outside packages.
            ASSERT_GE(used, 0);
            EXPECT_EQ(d->doc->packages[static_cast<std::size_t>(used)]->name == "DIP4", c.onNewDefinition[i]) << i;
        }
    }
}

TEST_F(PinAssignmentStore, ALoosePartJoinsTheDefinitionItsPinsMake)
{
    const int id = LooseNetworkPart();
    PinAssignmentEdit edit(*d->doc, id, -1);
    edit.footprint = "AX2";
    EXPECT_EQ(edit.UpdatePinoutLine(), "All pin assignments must be filled in.");
    // Arguments are grid, row, column and text. Column 1 is the first slot, so the two ports get
    // pins 1 and 2 and the line becomes "AX2 1 2".
    components::CommitCellEdit(edit.grid, 0, 1, "1");
    components::CommitCellEdit(edit.grid, 1, 1, "2");
    EXPECT_EQ(edit.UpdatePinoutLine(), "");
    EXPECT_TRUE(edit.Store(FootprintScope::AllWithFootprint));
    ASSERT_GE(DefinitionOf(id), 0);
    EXPECT_EQ(d->doc->packages[static_cast<std::size_t>(DefinitionOf(id))]->GetPinoutText(), "AX2 1 2");
    for (int row = 0; row < part(id).instanceRowCount; ++row) {
        if (std::string(part(id).InstanceRow(row).name) == kRowType) {
            EXPECT_EQ(part(id).GetProperty(row), "AX2") << "the part's Type names its footprint";
        }
    }
}

} // namespace
