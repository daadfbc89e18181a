// The "Footprint Pin Assignment" window without its widgets: the footprint
// definition of one part as a pin grid (one row per port, one column per
// part slot, extra named pins below), its "*PINOUT" and "*SWAP" lines, and
// what OK stores into the document: a new definition, and the part (or every
// part that used the old definition) registered with it, renumbered in
// groups of the slot count when that changed.
#pragma once

#include "browser/components/pin_assignment.h"

#include <string>
#include <vector>

namespace browser {

class Part;
class SpiceDoc;

// A footprint definition the Footprint list offers: its name and index.
struct FootprintDefinitionItem {
    std::string name;
    int definition = -1;
};

// Which parts take a renamed footprint.
enum class FootprintScope { OnlyThisPart, AllWithFootprint };

// A designator the user gave, not made of the part's letter and number.
bool HasCustomDesignator(const Part& part);
// The parts in the slots of every component instance of a definition, in
// the order of components, instances and slots.
std::vector<int> PartsOfDefinition(const SpiceDoc& doc, int definition);
// One part leaves its component for a definition: a part with a designator
// of its own keeps it, another takes the lowest free number of its letter.
void MovePartToDefinition(SpiceDoc& doc, Part& part, int definition);
// Parts leave their components for a definition. With renumber set (the
// slot count changed) the parts without a designator of their own give up
// their numbers and take them again in groups of `slots` consecutive parts,
// fresh numbers once the given-up ones are used.
void MovePartsToDefinition(SpiceDoc& doc, const std::vector<int>& partIds, int definition, bool renumber,
                           int slotCount);

class PinAssignmentEdit {
public:
    // definition: the part's current footprint definition, -1 for none.
    // partRecords: the part database's records, where Type, Sub Tp and
    // Details are looked up (empty: they stay empty).
    PinAssignmentEdit(SpiceDoc& doc, int partId, int definition, const std::string& partRecords = {});

    bool HasPart() const { return part_ != nullptr; }

    // What the window shows.
    std::string partText;                      // the part number, or the element letter
    components::PartTypeFields typeFields;     // Type, Sub Tp, Details
    std::string footprint;                     // the name being edited
    components::PinGrid grid;                  // its slots are the parts per component
    std::vector<components::SwapGroup> groups; // groups made or read from the swap line
    std::string pinoutText;
    std::string swapText;
    std::vector<FootprintDefinitionItem> definitions; // the chain of the current one
    int definition() const { return definition_; }
    // The parts per component.
    int SlotCount() const { return grid.partSlots; }
    int portRows() const { return portRows_; }

    // Parts per component changed (1 to 99): columns come and go at the end.
    void SetSlots(int count);
    // Another definition of the chain chosen: its name, slots, pins and swap
    // line replace the grid's.
    void ChooseDefinition(int definition);
    // "Update Pinout Line": the message that blocks the line, empty when the
    // line was built.
    std::string UpdatePinoutLine();
    // "Make Selected Pins Swapable" over the selected rows; column: the
    // grid's current part column, 0 for none. True when a group was added.
    bool MakeSelectedPinsSwappable(const std::vector<int>& rows, int column);
    // "Clear Swap Line".
    void ClearSwapLine();

    // OK: whether the renamed footprint asks which parts take it.
    bool AsksWhichParts() const;
    const std::string& footprintAtOpening() const { return footprintAtOpening_; }
    // Stores the definition and registers the parts; the pinout line must
    // have been built. True when the drawing changed.
    bool Store(FootprintScope scope);

private:
    void MakePortRows(int firstSlotPins);
    void FillFromDefinition(int definition);

    SpiceDoc& doc_;
    Part* part_;
    int definition_;
    int portRows_ = 0;
    std::string footprintAtOpening_;
    int slotsAtOpening_ = 1;
    std::string pinoutAtOpening_;
    std::string swapAtOpening_;
};

} // namespace browser
