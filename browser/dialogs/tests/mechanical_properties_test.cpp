// The mechanical properties of a document's parts: the tree of loose parts
// and components, what a selection shows, the footprint moves and which
// window "Edit Footprint Properties" opens.
#include "browser/dialogs/mechanical_properties.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/netlist/spice_doc.h"

#include <algorithm>

using namespace browser;
using namespace browsertest;

namespace {

// Builds parts with their component definitions in a fresh drawing and finds items in the tree.
// Tests change the document first, then call Feed, and only then create MechanicalProperties.
class MechanicalPropertiesDoc : public DialogDoc {
protected:
    // Starts as an ordinary resistor and is then given another kind and part number. The part is
    // loose: it belongs to no component until SetupNewPart places it in one.
    int NetworkPart(const std::string& kind = "RN", const std::string& number = "RN2")
    {
        const int id = AddPart(*d, "R", "1k", {"1", "0"});
        Part& p = part(id);
        p.name = kind;
        p.partNumber = number;
        // The designator given by AddPart is dropped together with its number, so that the part is
        // numbered anew when it is placed.
        p.refDes.clear();
        p.refNumber = -1;
        return id;
    }
    // Parts in components of the definition (made from its pinout line).
    std::vector<int> Registered(int count, const std::string& pinout)
    {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            const int id = NetworkPart();
            // The same line is parsed for each part under the key the parts share. The footprint
            // list later shows a single entry, so repeating it adds no second definition.
            const int definition = d->doc->ParsePinoutLine(pinout, ComponentKey(part(id)));
            // Fills free slots before starting another component. Four parts with two slots each
            // become R1A, R1B, R2A and R2B.
            d->doc->SetupNewPart(part(id), nullptr, definition);
            ids.push_back(id);
        }
        return ids;
    }
    int Definition(const std::string& name)
    {
        for (std::size_t i = 0; i < d->doc->packages.size(); ++i)
            if (d->doc->packages[i] && d->doc->packages[i]->name == name)
                return static_cast<int>(i);
        return -1;
    }
    int DefinitionOf(int id)
    {
        // A loose part has no instance, which is reported as definition -1.
        const ComponentInstance* instance = d->doc->InstanceOf(part(id));
        return instance ? instance->component : -1;
    }
    std::vector<std::string> TopTexts(const MechanicalProperties& m)
    {
        std::vector<std::string> texts;
        // The top level holds indexes into items(), not the items themselves.
        for (int item : m.topLevel())
            texts.push_back(m.items()[static_cast<std::size_t>(item)].text);
        return texts;
    }
    // Kind and part id are matched together, so the result is an item of the wanted kind for that
    // part. It is -1 when there is none.
    int ItemOf(const MechanicalProperties& m, MechanicalItemKind kind, int partId)
    {
        for (std::size_t i = 0; i < m.items().size(); ++i)
            if (m.items()[i].kind == kind && m.items()[i].partId == partId)
                return static_cast<int>(i);
        return -1;
    }
};

// Two components of one part number become two instances of one component.
TEST_F(MechanicalPropertiesDoc, TreeOfLoosePartsComponentsInstancesAndSlots)
{
    // Semicolons separate the slots of a pinout: this one has two, with pins 1 and 2 in the first
    // and 3 and 4 in the second.
    const std::vector<int> ids = Registered(4, "SIP4 1 2; 3 4");
    // R9 is added before R5, so the sorted order expected below cannot come from the order of
    // insertion.
    const int r9 = Resistor("R9", "1k");
    Resistor("R5", "2k");
    ASSERT_EQ(part(ids[3]).refDes, "R2B");
    PartArray& first = *d->doc->partArrays[static_cast<std::size_t>(part(ids[0]).packageIndex)];
    PartArray& second = *d->doc->partArrays[static_cast<std::size_t>(part(ids[2]).packageIndex)];
    // Joins the two components into one with two instances. The entry left behind by the move is
    // an empty shell, so the second component's list is cleared as well.
    first.instances.push_back(std::move(second.instances[0]));
    second.instances.clear();
    second.refDes.clear();
    for (int id : {ids[2], ids[3]}) {
        // The parts hold their own indexes into the components, so both must be pointed at
        // instance 1 of the first. Otherwise they would still lead to the component that was just
        // emptied. Their slot indexes stay the same.
        part(id).packageIndex = part(ids[0]).packageIndex;
        part(id).instanceIndex = 1;
    }
    part(ids[2]).refDes = "R1BA"; // the instance letter, then the slot's
    part(ids[3]).refDes = "R1BB";
    Feed();

    MechanicalProperties m(*d->doc, ids[3]);
    // R2 no longer appears, since its instance now lies below R1.
    EXPECT_EQ(TopTexts(m), (std::vector<std::string>{"R1", "R5", "R9"})) << "the top level sorted by text";
    const MechanicalItem& component = m.items()[static_cast<std::size_t>(m.topLevel()[0])];
    ASSERT_EQ(component.children.size(), 2u) << "an item per instance";
    EXPECT_EQ(m.items()[static_cast<std::size_t>(component.children[1])].text, "B");
    EXPECT_EQ(m.items()[static_cast<std::size_t>(component.children[1])].children.size(), 2u);

    // Opened on slot B of instance B: the second slot's pins.
    EXPECT_EQ(m.selectedItem(), ItemOf(m, MechanicalItemKind::Slot, ids[3]));
    EXPECT_EQ(m.selectedPart(), ids[3]);
    EXPECT_EQ(m.fields().ports, (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(m.fields().refDes, "R1BB");
    EXPECT_EQ(m.fields().partNumber, "RN2");
    EXPECT_EQ(m.fields().footprint, "SIP4");
    ASSERT_EQ(m.fields().footprints.size(), 1u);
    EXPECT_EQ(m.fields().footprintPosition, 0);

    MechanicalProperties onComponent(*d->doc, ids[3]);
    // A component stands for several parts, so there is no single designator or pin list to show.
    // The footprint belongs to the definition they share and is still shown.
    EXPECT_EQ(onComponent.Select(onComponent.topLevel()[0]), "");
    EXPECT_EQ(onComponent.selectedPart(), -1);
    EXPECT_EQ(onComponent.fields().refDes, "");
    EXPECT_TRUE(onComponent.fields().ports.empty());
    EXPECT_EQ(onComponent.fields().footprint, "SIP4");

    // A definition that lost its second slot has nothing to show for it.
    const int definition = d->doc->InstanceOf(part(ids[3]))->component;
    // Shortens the shared definition, so slot B is missing for every part that uses it, including
    // the one selected next.
    d->doc->packages[static_cast<std::size_t>(definition)]->gates.pop_back();
    EXPECT_EQ(m.Select(ItemOf(m, MechanicalItemKind::Slot, ids[1])), kNoSlotInformation);
    EXPECT_TRUE(m.fields().ports.empty());

    // A part that is not in the current configuration is not listed.
    auto& placed = d->fake->configs[0].parts;
    // Only the configuration loses the part; the document keeps its record. The tree must go by
    // what is placed in the configuration.
    placed.erase(std::remove_if(placed.begin(), placed.end(), [r9](const PlacedPart& p) { return p.id == r9; }),
                 placed.end());
    Feed();
    MechanicalProperties withoutR9(*d->doc, -1);
    EXPECT_EQ(TopTexts(withoutR9), (std::vector<std::string>{"R1", "R5"}));
}

TEST_F(MechanicalPropertiesDoc, LoosePartsBoxAndTheWindowEditFootprintOpens)
{
    // The box appears for kinds R and Rx with a real part number, and is ticked for every kind but
    // R. Allowing a pinout turns R into Rx, and refusing it turns Rx back into R, while RN stays
    // as it is. Refusal leads to the footprint picker except for RN. Allowing leads to the pin
    // assignment, or to the missing-number message when the number is "-".
    const struct {
        const char* kind;
        const char* number;
        bool shown, ticked;
        bool allow;
        FootprintEditAction action;
        const char* kindAfter;
    } cases[] = {
        {"R", "RN55", true, false, false, FootprintEditAction::FootprintPicker, "R"},
        {"R", "RN55", true, false, true, FootprintEditAction::PinAssignment, "Rx"},
        {"R", "-", false, false, false, FootprintEditAction::FootprintPicker, "R"},
        {"R", "-", false, false, true, FootprintEditAction::MissingPartNumber, "Rx"},
        {"Rx", "-", false, true, true, FootprintEditAction::MissingPartNumber, "Rx"},
        {"Rx", "RN55", true, true, false, FootprintEditAction::FootprintPicker, "R"},
        {"Rx", "RN55", true, true, true, FootprintEditAction::PinAssignment, "Rx"},
        {"RN", "RN55", false, true, false, FootprintEditAction::PinAssignment, "RN"},
    };
    for (const auto& c : cases) {
        // Each row needs its own drawing, because editing the footprint may change the part's
        // kind.
        d = std::make_unique<Drawing>(app);
        const int id = NetworkPart(c.kind, c.number);
        // Gives back the designator that NetworkPart removed, without placing the part in a
        // component.
        part(id).SetRefDes("R1");
        Feed();
        MechanicalProperties m(*d->doc, id);
        const std::string what = std::string(c.kind) + " " + c.number;
        EXPECT_EQ(m.fields().pinoutBoxShown, c.shown) << what;
        EXPECT_EQ(m.fields().pinoutBoxTicked, c.ticked) << what;
        EXPECT_EQ(m.fields().partNumber, c.number) << what;
        const FootprintEditStep step = m.EditFootprintProperties(c.allow);
        EXPECT_EQ(step.action, c.action) << what;
        EXPECT_EQ(step.partId, id) << what;
        // None of these parts has been placed in a component, so there is no definition to pass
        // on, even for the pin assignment.
        EXPECT_EQ(step.definition, -1) << what;
        EXPECT_EQ(part(id).name, c.kindAfter) << what;
    }
}

TEST_F(MechanicalPropertiesDoc, AnotherFootprintForThisComponentOrForAll)
{
    // Changing a single component moves the first part into a new one, R3A, while R1B stays where
    // it is. Changing all of them to DIP4 keeps the designators, as DIP4 has two slots just like
    // SIP4. AX2 has one slot, so the four parts need four components and the slot letters
    // disappear.
    const struct {
        FootprintChangeAnswer answer;
        const char* chosen;
        std::vector<std::string> designators;
        std::vector<const char*> footprints;
    } cases[] = {
        {FootprintChangeAnswer::ThisComponent, "DIP4", {"R3A", "R1B", "R2A", "R2B"}, {"DIP4", "SIP4", "SIP4", "SIP4"}},
        {FootprintChangeAnswer::AllWithFootprint,
         "DIP4",
         {"R1A", "R1B", "R2A", "R2B"},
         {"DIP4", "DIP4", "DIP4", "DIP4"}},
        // One slot instead of two: numbered again, one part a component.
        {FootprintChangeAnswer::AllWithFootprint, "AX2", {"R1", "R2", "R3", "R4"}, {"AX2", "AX2", "AX2", "AX2"}},
        {FootprintChangeAnswer::Cancel, "DIP4", {"R1A", "R1B", "R2A", "R2B"}, {"SIP4", "SIP4", "SIP4", "SIP4"}},
    };
    for (const auto& c : cases) {
        d = std::make_unique<Drawing>(app);
        const std::vector<int> ids = Registered(4, "SIP4 1 2; 3 4");
        const std::string key = ComponentKey(part(ids[0]));
        // Parsed under the key of the existing parts, so these footprints join the list offered
        // for their part number.
        d->doc->ParsePinoutLine("DIP4 1 4; 2 3", key);
        d->doc->ParsePinoutLine("AX2 1 2", key);
        Feed();
        MechanicalProperties m(*d->doc, ids[0]);
        EXPECT_NE(m.FootprintQuestion().find("'SIP4' footprint?"), std::string::npos);
        int position = -1;
        // Looks the footprint up by name, so the test does not depend on the order in which the
        // footprints are listed.
        for (std::size_t i = 0; i < m.fields().footprints.size(); ++i)
            if (m.fields().footprints[i].name == c.chosen)
                position = static_cast<int>(i);
        ASSERT_GE(position, 0) << "the chain offers " << c.chosen;
        // Cancel returns true as well. That nothing was changed shows only in the designators and
        // footprints checked below.
        EXPECT_TRUE(m.ChangeFootprint(position, c.answer));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(part(ids[i]).refDes, c.designators[i]) << c.chosen << " " << i;
            EXPECT_EQ(d->doc->packages[static_cast<std::size_t>(DefinitionOf(ids[i]))]->name, c.footprints[i])
                << c.chosen << " " << i;
        }
        EXPECT_EQ(m.fields().footprints[static_cast<std::size_t>(m.fields().footprintPosition)].name, c.footprints[0])
            << "the list shows the footprint the part now has";
    }

    // "This Component" on a component item, without a part, only beeps.
    const std::vector<int> ids = Registered(2, "SIP4 1 2; 3 4");
    Feed();
    MechanicalProperties m(*d->doc, ids[0]);
    // Goes from the part's slot to the item above it, which leaves no part selected for "This
    // Component" to apply to.
    m.Select(m.items()[static_cast<std::size_t>(m.selectedItem())].parent);
    EXPECT_FALSE(m.ChangeFootprint(1, FootprintChangeAnswer::ThisComponent));
}

// The Mechanical Arrangement's rows of a part number and a move between
// two components, and one into an empty slot: each moved part takes its new
// slot's indexes and designator, and the components stay consistent.
TEST_F(MechanicalPropertiesDoc, ArrangementRowsAndMovesBetweenSlots)
{
    const std::vector<int> ids = Registered(4, "SIP4 1 2; 3 4");
    // A second part number, placed in a component with three slots of one pin each. It must not
    // show up among the rows of RN2.
    const int other = NetworkPart("RN", "RN3");
    d->doc->SetupNewPart(part(other), nullptr, d->doc->ParsePinoutLine("TRI 1; 2; 3", ComponentKey(part(other))));
    Feed();
    EXPECT_EQ(ArrangementPartNumbers(*d->doc), (std::vector<std::string>{"RN2", "RN3"}));
    std::vector<components::ArrangementRow> rows = ArrangementRows(*d->doc, "RN2");
    // Two components with two slots each, listed component by component, so row 2 is the first
    // slot of R2.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].componentText, "R1 Port B");
    EXPECT_EQ(rows[2].partText, "R2A:SIP4");
    EXPECT_EQ(rows[2].partId, ids[2]);

    components::MechanicalArrangement arrangement;
    arrangement.Load(rows);
    // Row 1 is R1B. Moving it down exchanges it with R2A in row 2, so the part changes component
    // as well as slot.
    arrangement.SetCurrentRow(1);
    ASSERT_TRUE(arrangement.MoveDown());
    // Until this call the exchange exists only in the arrangement's rows, and the document's parts
    // still have their old slots.
    ApplyArrangementMoves(*d->doc, arrangement.Moves());
    EXPECT_EQ(part(ids[1]).refDes, "R2A");
    EXPECT_EQ(part(ids[2]).refDes, "R1B");
    for (int id : ids) {
        const ComponentInstance* instance = d->doc->InstanceOf(part(id));
        ASSERT_NE(instance, nullptr);
        // The link has to hold in both directions: the part names its slot by index, and that slot
        // must name the part.
        EXPECT_EQ(static_cast<int>(instance->gateParts[static_cast<std::size_t>(part(id).gateIndex)]), id);
        EXPECT_EQ(d->doc->CheckComponentData(part(id), false), 0) << part(id).refDes;
    }

    // RN3 has one part in three slots: it moves past the empty slot B to C.
    rows = ArrangementRows(*d->doc, "RN3");
    ASSERT_EQ(rows.size(), 3u);
    // Empty slots are listed too, marked with kNoPart, so that a part can be moved into them.
    EXPECT_EQ(rows[1].partId, components::kNoPart);
    // Loading starts again at the first row. The current row left by the earlier move would
    // otherwise decide which slot the next moves begin from.
    arrangement.Load(rows);
    ASSERT_TRUE(arrangement.MoveDown());
    // The first move takes the part from slot A to B and the second from B to C, each time
    // exchanging it with an empty slot.
    ASSERT_TRUE(arrangement.MoveDown());
    ApplyArrangementMoves(*d->doc, arrangement.Moves());
    EXPECT_EQ(part(other).gateIndex, 2);
    EXPECT_EQ(part(other).refDes, "R3C");
    const ComponentInstance* instance = d->doc->InstanceOf(part(other));
    ASSERT_NE(instance, nullptr);
    // The slot the part came from must be released with -1, or the component would list the same
    // part twice.
    EXPECT_EQ(static_cast<int>(instance->gateParts[0]), -1);
    EXPECT_EQ(static_cast<int>(instance->gateParts[2]), other);
}

} // namespace
