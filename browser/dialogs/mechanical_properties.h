// The "Mechanical Properties" window without its widgets: the loose parts and
// the components of the current configuration as a tree, what selecting an
// item shows (part number, designator, footprint, the slot's pins), moving a
// component to another footprint definition, and which window "Edit Footprint
// Properties" opens for the selection. Every change is made in the document
// at once; OK and Cancel store nothing.
#pragma once

#include "browser/components/mechanical_arrangement.h"
#include "browser/dialogs/pin_assignment_edit.h"

#include <string>
#include <vector>

namespace browser {

class Component;
class Part;
class SpiceDoc;

enum class MechanicalItemKind { LoosePart, Component, Instance, Slot };

struct MechanicalItem {
    MechanicalItemKind kind = MechanicalItemKind::LoosePart;
    std::string text{};
    int partId = -1;    // a loose part, or the part in a slot (-1: empty)
    int component = -1; // the component's index among the document's
    int instance = 0;
    int slot = 0;
    int parent = -1; // index of the parent item, -1 at the top
    std::vector<int> children{};
};

// What the window's fields show for the selection.
struct MechanicalFields {
    std::string partNumber;
    std::string refDes;
    std::string footprint;
    std::vector<std::string> ports;
    // The footprint list: the definitions the selection may use, or the one
    // "Type" text of a loose part (definition -1).
    std::vector<FootprintDefinitionItem> footprints;
    int footprintPosition = -1;
    bool pinoutBoxShown = false;
    bool pinoutBoxTicked = false;
};

inline constexpr const char* kNoSlotInformation =
    "There is no information for this package entry in the selected footprint. Please check the *family lines for "
    "this device for consistency.";
inline constexpr const char* kNoPartNumberForPinout =
    "It is not possible to edit footprint pinout properties\nfor parts that do not have assigned part numbers.";

// The answers of the footprint question.
enum class FootprintChangeAnswer { ThisComponent, AllWithFootprint, Cancel };

// What "Edit Footprint Properties" runs.
enum class FootprintEditAction { Nothing, FootprintPicker, PinAssignment, MissingPartNumber };
struct FootprintEditStep {
    FootprintEditAction action = FootprintEditAction::Nothing;
    int partId = -1;
    int definition = -1; // for the pin assignment: the selected instance's, or -1
};

class MechanicalProperties {
public:
    // partId: the part the window opens on (-1: the first item).
    MechanicalProperties(SpiceDoc& doc, int partId);

    const std::vector<MechanicalItem>& items() const { return items_; }
    const std::vector<int>& topLevel() const { return topLevel_; }
    // The item selected after opening or rebuilding (-1: the tree is empty).
    int selectedItem() const { return selectedItem_; }
    int selectedPart() const { return selectedPart_; }
    bool HasSelectedInstance() const { return selectedComponent_ >= 0; }
    const MechanicalFields& fields() const { return fields_; }

    // Rebuilds the tree and selects the item of the selected part.
    void Rebuild();
    // A tree item selected: the fields follow it. The message to show when
    // the slot has no pins in its definition (the fields then stay).
    std::string Select(int item);

    // The question asked when another footprint is chosen; empty when the
    // selection has no component (nothing happens then).
    std::string FootprintQuestion() const;
    // Moves the selection's component (or every component of its footprint)
    // to the definition at that position of the footprint list. False when
    // "This Component" has no part selected (the window beeps). Cancel and
    // the moves put the list back or rebuild the tree.
    bool ChangeFootprint(int position, FootprintChangeAnswer answer);

    // "Edit Footprint Properties" with the box ticked or not: the part's kind
    // text changes as the box says, and the step tells which window opens.
    FootprintEditStep EditFootprintProperties(bool allowPinoutEditing);
    // After the picker's OK: its footprint and part number are shown.
    void ShowPickedFootprint();

private:
    int AddItem(MechanicalItem item);
    void AddComponentItems(int component);
    void ShowInstance(int component, int instance);
    void ShowLoosePart(const Part& part);
    const Component* DefinitionOf(int component, int instance) const;

    SpiceDoc& doc_;
    std::vector<MechanicalItem> items_;
    std::vector<int> topLevel_;
    int selectedItem_ = -1;
    int selectedPart_ = -1;
    int selectedComponent_ = -1;
    int selectedInstance_ = 0;
    MechanicalFields fields_;
};

// The document side of the Mechanical Arrangement: the distinct part
// numbers of the components with a part in the current configuration (in
// order ignoring case), the slot rows of the components of one number, and
// the moves applied to the slots. A moved part keeps its id and takes the
// slot's component, instance and slot indexes and, unless its designator is
// its own, the slot's designator; every row counts, empty slots included.
std::vector<std::string> ArrangementPartNumbers(SpiceDoc& doc);
std::vector<components::ArrangementRow> ArrangementRows(SpiceDoc& doc, const std::string& partNumber);
void ApplyArrangementMoves(SpiceDoc& doc, const std::vector<components::SlotMove>& moves);

} // namespace browser
