/*
 * Builds a tree of the loose parts and components in the document's current configuration, shows
 * the data of the selected item in one set of fields, and writes footprint changes straight back
 * to the document. Rebuild fills the item list and ends in Select, which sets the part, component
 * and instance that ChangeFootprint and EditFootprintProperties then work on. Items refer to each
 * other by position in one vector, so an item number holds only until the next Rebuild. The
 * arrangement functions at the end share no state with the window: they gather part numbers, turn
 * slots into rows and write slot moves back.
 */
#include "browser/dialogs/mechanical_properties.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/part_property_table.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace browser {

namespace {

// The index is a zero-based position from 0 to 25: 0 gives "A", 3 gives "D".
std::string LetterText(int index)
{
    return std::string(1, static_cast<char>('A' + index));
}

// The "Type" text of a loose part: "none" when it names no footprint.
std::string TypeText(const Part& part)
{
    // The first row with the type name decides. A row's name may be null, so it is tested before a
    // string is made from it.
    for (int row = 0; row < part.instanceRowCount; ++row) {
        const char* name = part.InstanceRow(row).name;
        if (name && std::string(name) == kRowType) {
            const std::string& text = part.GetProperty(row);
            // Both placeholder values read the same as a part without the row.
            return text == kNone || text == kUnknown ? std::string("none") : text;
        }
    }
    return "none";
}

// Decides where a part appears in the tree: with an instance it is reached through its component's
// slots, without one it becomes a loose item.
bool InComponent(const SpiceDoc& doc, const Part& part)
{
    return doc.InstanceOf(part) != nullptr;
}

// Takes the raw id stored in a slot and gives null for a retired part as well as for an id without
// a part. An empty slot's 0xFFFFFFFF reaches partAt as -1.
const Part* LivePart(const SpiceDoc& doc, std::uint32_t id)
{
    const Part* p = doc.partAt(static_cast<int>(id));
    return p && p->deletedState == 0 ? p : nullptr;
}

// The components that hold a part of the current configuration, in
// document order.
std::vector<int> ComponentsInConfig(SpiceDoc& doc)
{
    // A set, because the ids in the slots of every component are looked up in it.
    std::set<int> inConfig;
    for (int id : doc.PartsInConfig(-1))
        inConfig.insert(id);
    std::vector<int> components;
    for (std::size_t c = 0; c < doc.partArrays.size(); ++c) {
        const PartArray* array = doc.partArrays[c].get();
        // One matching slot in any instance is enough, so a listed component may also have empty
        // slots or parts outside the configuration. The result holds indexes into partArrays, and
        // null entries are passed over without shifting the later indexes.
        if (array && std::any_of(array->instances.begin(), array->instances.end(), [&](const auto& instance) {
                return instance &&
                       std::any_of(instance->gateParts.begin(), instance->gateParts.end(),
                                   [&](std::uint32_t id) { return inConfig.count(static_cast<int>(id)) > 0; });
            }))
            components.push_back(static_cast<int>(c));
    }
    return components;
}

std::string LowerCase(std::string text)
{
    // The step through unsigned char is needed because tolower is undefined for negative char
    // values.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The part id must be stored before Rebuild runs, which reads it as the selection to restore.
MechanicalProperties::MechanicalProperties(SpiceDoc& doc, int partId) : doc_(doc), selectedPart_(partId)
{
    Rebuild();
}

// Links the new item to its parent, or to the top level when it has none, and returns its index.
// The parent must have been added earlier because its child list is changed here.
int MechanicalProperties::AddItem(MechanicalItem item)
{
    const int index = static_cast<int>(items_.size());
    if (item.parent >= 0)
        items_[static_cast<std::size_t>(item.parent)].children.push_back(index);
    else
        topLevel_.push_back(index);
    items_.push_back(std::move(item));
    return index;
}

// Item indexes do not survive a rebuild, so the selection is carried over by part id.
void MechanicalProperties::Rebuild()
{
    const int wanted = selectedPart_;
    items_.clear();
    topLevel_.clear();
    selectedItem_ = -1;
    for (int id : doc_.PartsInConfig(-1)) {
        Part& part = *doc_.partAt(id);
        doc_.CheckComponentData(part, true);
        if (!InComponent(doc_, part))
            AddItem({MechanicalItemKind::LoosePart, part.refDes.empty() ? "unknown" : part.refDes, id});
    }
    for (int component : ComponentsInConfig(doc_))
        AddComponentItems(component);
    // Only the list of top-level indexes is sorted. The items stay where they are, which keeps the
    // parent and child indexes valid. The text is compared character by character, so "R10" comes
    // before "R2".
    std::stable_sort(topLevel_.begin(), topLevel_.end(), [this](int a, int b) {
        return items_[static_cast<std::size_t>(a)].text < items_[static_cast<std::size_t>(b)].text;
    });
    // The first item after sorting is the fallback. Empty slots also carry part id -1, so the
    // search is skipped when no part is wanted; otherwise it would settle on an empty slot.
    int chosen = topLevel_.empty() ? -1 : topLevel_.front();
    for (std::size_t i = 0; i < items_.size() && wanted >= 0; ++i)
        if (items_[i].partId == wanted &&
            (items_[i].kind == MechanicalItemKind::LoosePart || items_[i].kind == MechanicalItemKind::Slot))
            chosen = static_cast<int>(i);
    // Cleared before Select, which can return early without filling the fields, and which is not
    // called at all for an empty tree.
    fields_ = {};
    selectedPart_ = -1;
    selectedComponent_ = -1;
    if (chosen >= 0)
        Select(chosen);
}

// Adds the component, then its instances and slots. The instance level exists only when there are
// several instances: two with four slots each give 1 + 2 + 8 = 11 items, while a single one gives
// 1 + 4 = 5, with the slots directly below the component.
void MechanicalProperties::AddComponentItems(int component)
{
    const PartArray& array = *doc_.partArrays[static_cast<std::size_t>(component)];
    MechanicalItem top{MechanicalItemKind::Component, array.refDes.empty() ? "unknown" : array.refDes};
    top.component = component;
    const int topIndex = AddItem(top);
    const bool several = array.instances.size() > 1;
    for (std::size_t i = 0; i < array.instances.size(); ++i) {
        const ComponentInstance* instance = array.instances[i].get();
        // The letter follows the position, so a null entry leaves a gap: with the second of three
        // missing, the items are "A" and "C".
        if (!instance)
            continue;
        int parent = topIndex;
        if (several) {
            MechanicalItem item{MechanicalItemKind::Instance, LetterText(static_cast<int>(i))};
            item.component = component;
            item.instance = static_cast<int>(i);
            item.parent = topIndex;
            parent = AddItem(item);
        }
        for (std::size_t s = 0; s < instance->gateParts.size(); ++s) {
            const std::uint32_t id = instance->gateParts[s];
            const Part* part = doc_.partAt(static_cast<int>(id));
            if (part && part->deletedState != 0)
                continue; // a retired part's slot is not listed
            // A slot without a part is still listed, with part id -1, so that its pins can be
            // shown.
            MechanicalItem item{MechanicalItemKind::Slot, LetterText(static_cast<int>(s)), part ? part->partId : -1};
            item.component = component;
            item.instance = static_cast<int>(i);
            item.slot = static_cast<int>(s);
            item.parent = parent;
            AddItem(item);
        }
    }
}

// Goes from the component to its instance and from there to the definition number in packages. An
// index out of range at any step gives null, and so does an instance whose definition number is
// negative.
const Component* MechanicalProperties::DefinitionOf(int component, int instance) const
{
    if (component < 0 || static_cast<std::size_t>(component) >= doc_.partArrays.size())
        return nullptr;
    const PartArray& array = *doc_.partArrays[static_cast<std::size_t>(component)];
    if (instance < 0 || static_cast<std::size_t>(instance) >= array.instances.size())
        return nullptr;
    const int definition = array.instances[static_cast<std::size_t>(instance)]->component;
    return definition >= 0 && static_cast<std::size_t>(definition) < doc_.packages.size()
               ? doc_.packages[static_cast<std::size_t>(definition)].get()
               : nullptr;
}

// The component's part number, the instance's footprint and the definitions
// of its chain, the instance's own selected.
void MechanicalProperties::ShowInstance(int component, int instance)
{
    // Stored before the definition is looked up, so HasSelectedInstance holds even for an instance
    // without a definition.
    selectedComponent_ = component;
    selectedInstance_ = instance;
    const PartArray& array = *doc_.partArrays[static_cast<std::size_t>(component)];
    fields_.partNumber = array.partNumber;
    const Component* definition = DefinitionOf(component, instance);
    fields_.footprint = definition ? definition->name : std::string();
    // Emptied before the early return below, so that nothing of the previous selection's list
    // remains.
    fields_.footprints.clear();
    fields_.footprintPosition = -1;
    fields_.pinoutBoxShown = false;
    if (!definition)
        return;
    const int own = array.instances[static_cast<std::size_t>(instance)]->component;
    // Walks the chain from its first definition along the next indexes until one is out of range.
    // The step count limits the walk to the number of packages, so a chain that loops back still
    // ends. With first 2, then 5, then -1, and own 5, the list holds 2 and 5 and the position is
    // 1.
    for (int i = definition->first, steps = 0;
         i >= 0 && static_cast<std::size_t>(i) < doc_.packages.size() && steps < static_cast<int>(doc_.packages.size());
         i = doc_.packages[static_cast<std::size_t>(i)]->next, ++steps) {
        // Read before the entry is added, when the list's size is the index the entry will get.
        if (i == own)
            fields_.footprintPosition = static_cast<int>(fields_.footprints.size());
        fields_.footprints.push_back({doc_.packages[static_cast<std::size_t>(i)]->name, i});
    }
}

void MechanicalProperties::ShowLoosePart(const Part& part)
{
    selectedPart_ = part.partId;
    // Without a component HasSelectedInstance is false, so ChangeFootprint leaves a loose part
    // alone.
    selectedComponent_ = -1;
    const std::size_t kindLength = part.name.size();
    fields_.pinoutBoxTicked = kindLength > 1;
    // The box needs a real part number and a kind text of one character, or of two ending in "x".
    // A kind "Q" shows it unticked and "Qx" ticked; "QN" hides it.
    fields_.pinoutBoxShown = !part.partNumber.empty() && part.partNumber != kNone &&
                             (kindLength == 1 || (kindLength == 2 && part.name[1] == 'x'));
    fields_.partNumber = part.partNumber;
    fields_.refDes = part.refDes;
    fields_.footprint = TypeText(part);
    fields_.ports.clear();
    fields_.footprints = {{fields_.footprint, -1}};
    fields_.footprintPosition = 0;
}

// The three kinds of selection set different state. A loose part drops the component, a component
// or instance drops the part, and a slot sets both. An index out of range changes nothing and
// returns no message.
std::string MechanicalProperties::Select(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
        return {};
    const MechanicalItem& item = items_[static_cast<std::size_t>(index)];
    if (item.kind == MechanicalItemKind::LoosePart) {
        selectedItem_ = index;
        if (const Part* part = doc_.partAt(item.partId))
            ShowLoosePart(*part);
        return {};
    }
    if (item.kind != MechanicalItemKind::Slot) {
        selectedItem_ = index;
        selectedPart_ = -1;
        fields_.refDes.clear();
        fields_.ports.clear();
        // A component item shows its first instance.
        ShowInstance(item.component, item.kind == MechanicalItemKind::Instance ? item.instance : 0);
        return {};
    }
    const Component* definition = DefinitionOf(item.component, item.instance);
    // The slot must have a gate in the definition. If not, only the pin list is cleared; the
    // selected item, part and component stay those of the previous selection.
    if (!definition || static_cast<std::size_t>(item.slot) >= definition->gates.size() ||
        !definition->gates[static_cast<std::size_t>(item.slot)]) {
        fields_.ports.clear();
        return kNoSlotInformation;
    }
    selectedItem_ = index;
    ShowInstance(item.component, item.instance);
    fields_.ports = definition->gates[static_cast<std::size_t>(item.slot)]->lines;
    // An empty slot leaves no part selected but keeps the component, so a footprint change for all
    // components still works from here while one for this component is refused.
    const Part* part = item.partId >= 0 ? doc_.partAt(item.partId) : nullptr;
    selectedPart_ = part ? part->partId : -1;
    fields_.refDes = part ? part->refDes : std::string("Not Used");
    return {};
}

// A loose part has component -1, for which DefinitionOf gives null, so the question is empty.
std::string MechanicalProperties::FootprintQuestion() const
{
    const Component* definition = DefinitionOf(selectedComponent_, selectedInstance_);
    if (!definition)
        return {};
    return "Do you want to use this footprint for only this component,\r\nor for all components now using the '" +
           definition->name + "' footprint?";
}

bool MechanicalProperties::ChangeFootprint(int position, FootprintChangeAnswer answer)
{
    if (!HasSelectedInstance() || position < 0 || static_cast<std::size_t>(position) >= fields_.footprints.size())
        return true;
    const PartArray& array = *doc_.partArrays[static_cast<std::size_t>(selectedComponent_)];
    const int old = array.instances[static_cast<std::size_t>(selectedInstance_)]->component;
    const int chosen = fields_.footprints[static_cast<std::size_t>(position)].definition;
    // Choosing the present definition again counts as a cancel. The position is set back to the
    // old definition's entry, since the document was not changed.
    if (answer == FootprintChangeAnswer::Cancel || chosen == old || chosen < 0) {
        for (std::size_t i = 0; i < fields_.footprints.size(); ++i)
            if (fields_.footprints[i].definition == old)
                fields_.footprintPosition = static_cast<int>(i);
        return true;
    }
    if (answer == FootprintChangeAnswer::ThisComponent) {
        Part* part = selectedPart_ >= 0 ? doc_.partAt(selectedPart_) : nullptr;
        if (!part)
            return false;
        MovePartToDefinition(doc_, *part, chosen);
    } else {
        // The move is told whether the slot count changes and what the new count is, at least 1.
        // Going from four slots to two passes true and 2; a definition without gates passes 1.
        const std::size_t oldSlots = doc_.packages[static_cast<std::size_t>(old)]->gates.size();
        const std::size_t newSlots = doc_.packages[static_cast<std::size_t>(chosen)]->gates.size();
        MovePartsToDefinition(doc_, PartsOfDefinition(doc_, old), chosen, oldSlots != newSlots,
                              static_cast<int>(std::max<std::size_t>(newSlots, 1)));
    }
    doc_.SetDirty();
    // The selected part keeps its id through the move, so the rebuild finds it again in its new
    // slot.
    Rebuild();
    return true;
}

// The kind text and the box decide together. With the box ticked, "Q" becomes "Qx" and leads to
// the pin assignment. Unticked, a loose part's "Qx" goes back to "Q" and opens the picker, as a
// plain "Q" does. A part in a component never gets the picker.
FootprintEditStep MechanicalProperties::EditFootprintProperties(bool allowPinoutEditing)
{
    int partId = selectedPart_;
    if (partId < 0 && HasSelectedInstance()) {
        // The first slot of the instance that holds a live part.
        const PartArray& array = *doc_.partArrays[static_cast<std::size_t>(selectedComponent_)];
        for (std::uint32_t id : array.instances[static_cast<std::size_t>(selectedInstance_)]->gateParts)
            if (const Part* p = LivePart(doc_, id)) {
                partId = p->partId;
                break;
            }
    }
    Part* part = partId >= 0 ? doc_.partAt(partId) : nullptr;
    if (!part)
        return {};
    // A reference into the part, so the edits below change the document itself. The copy kept in
    // kindBefore shows whether it must be marked as changed.
    std::string& kind = part->name;
    const bool inComponent = InComponent(doc_, *part);
    bool picker = false;
    const std::string kindBefore = kind;
    if (kind.size() == 1 && allowPinoutEditing) {
        kind += 'x';
    } else if (kind.size() == 2 && !allowPinoutEditing && kind[1] == 'x' && !inComponent) {
        kind.pop_back();
        picker = true;
    } else if (kind.size() <= 1) {
        picker = !inComponent;
    }
    if (kind != kindBefore)
        doc_.SetDirty();
    if (picker)
        return {FootprintEditAction::FootprintPicker, partId, -1};
    // Checked after the picker's return, because only the pin assignment needs a part number.
    if (part->partNumber.empty() || part->partNumber == kNone)
        return {FootprintEditAction::MissingPartNumber, partId, -1};
    int definition = -1;
    // The selected instance comes first, then the part's own instance. For a loose part the
    // definition stays -1.
    if (HasSelectedInstance())
        definition = doc_.partArrays[static_cast<std::size_t>(selectedComponent_)]
                         ->instances[static_cast<std::size_t>(selectedInstance_)]
                         ->component;
    else if (const ComponentInstance* instance = doc_.InstanceOf(*part))
        definition = instance->component;
    return {FootprintEditAction::PinAssignment, partId, definition};
}

// Reads the values back from the part, so the picker's result must already be stored there. The
// tree, the pin list and the pinout box are not touched.
void MechanicalProperties::ShowPickedFootprint()
{
    const Part* part = selectedPart_ >= 0 ? doc_.partAt(selectedPart_) : nullptr;
    if (!part)
        return;
    fields_.footprint = TypeText(*part);
    fields_.footprints = {{fields_.footprint, -1}};
    fields_.footprintPosition = 0;
    fields_.partNumber = part->partNumber;
}

std::vector<std::string> ArrangementPartNumbers(SpiceDoc& doc)
{
    std::vector<std::string> numbers;
    for (int c : ComponentsInConfig(doc)) {
        const std::string& number = doc.partArrays[static_cast<std::size_t>(c)]->partNumber;
        // Duplicates are matched with their case, so "74ls00" and "74LS00" both stay; the sort
        // below treats them as equal and keeps them in document order.
        if (!number.empty() && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(number);
    }
    std::stable_sort(numbers.begin(), numbers.end(),
                     [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
    return numbers;
}

// Gives one row for each slot, ordered by component, instance and slot. The part number must match
// exactly, including case.
std::vector<components::ArrangementRow> ArrangementRows(SpiceDoc& doc, const std::string& partNumber)
{
    std::vector<components::ArrangementRow> rows;
    for (int c : ComponentsInConfig(doc)) {
        const PartArray& array = *doc.partArrays[static_cast<std::size_t>(c)];
        if (array.partNumber != partNumber)
            continue;
        for (std::size_t i = 0; i < array.instances.size(); ++i) {
            const ComponentInstance& instance = *array.instances[i];
            const int definition = instance.component;
            const std::string footprint = definition >= 0 && static_cast<std::size_t>(definition) < doc.packages.size()
                                              ? doc.packages[static_cast<std::size_t>(definition)]->name
                                              : std::string();
            for (std::size_t s = 0; s < instance.gateParts.size(); ++s) {
                // A retired part's slot becomes a row without a part, just like an empty one.
                const Part* part = LivePart(doc, instance.gateParts[s]);
                components::ArrangementRow row;
                row.componentText = components::SlotText(array.refDes, static_cast<int>(s));
                row.partText = components::PartInSlotText(array.refDes, static_cast<int>(s), footprint);
                row.partId = row.startPartId = part ? part->partId : components::kNoPart;
                row.component = c;
                row.instance = static_cast<int>(i);
                row.slot = static_cast<int>(s);
                rows.push_back(row);
            }
        }
    }
    return rows;
}

// Works in three passes so that moves can depend on each other. In a swap, both slots get their
// new ids before either part is updated. A slot is emptied only by a move that names it, so the
// list must include the slot a part leaves as well as the one it enters.
void ApplyArrangementMoves(SpiceDoc& doc, const std::vector<components::SlotMove>& moves)
{
    // Gives null when the component, instance or slot is out of range, and the passes then skip
    // that move.
    const auto instanceOf = [&doc](const components::SlotMove& move) -> ComponentInstance* {
        if (move.component < 0 || static_cast<std::size_t>(move.component) >= doc.partArrays.size())
            return nullptr;
        PartArray& array = *doc.partArrays[static_cast<std::size_t>(move.component)];
        if (move.instance < 0 || static_cast<std::size_t>(move.instance) >= array.instances.size())
            return nullptr;
        ComponentInstance* instance = array.instances[static_cast<std::size_t>(move.instance)].get();
        return move.slot >= 0 && static_cast<std::size_t>(move.slot) < instance->gateParts.size() ? instance : nullptr;
    };
    // A negative target empties the slot. The stored 0xFFFFFFFF is negative again when read as a
    // signed number, which the last pass relies on.
    for (const components::SlotMove& move : moves)
        if (ComponentInstance* instance = instanceOf(move))
            instance->gateParts[static_cast<std::size_t>(move.slot)] =
                move.toPartId < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(move.toPartId);
    for (const components::SlotMove& move : moves) {
        ComponentInstance* instance = instanceOf(move);
        Part* part = move.toPartId >= 0 ? doc.partAt(move.toPartId) : nullptr;
        if (!instance || !part)
            continue;
        part->packageIndex = move.component;
        part->instanceIndex = move.instance;
        part->gateIndex = move.slot;
        // A part with its own designator keeps it. Otherwise the label is the component's
        // designator, a letter for any instance after the first, and a slot letter if there are
        // several slots. For "U3", instance 1 and slot 2 of four give "U3BC"; instance 0 with a
        // single slot gives "U3".
        if (!HasCustomDesignator(*part)) {
            const PartArray& array = *doc.partArrays[static_cast<std::size_t>(move.component)];
            std::string label = array.refDes;
            if (move.instance > 0)
                label += static_cast<char>('A' + move.instance);
            if (instance->gateParts.size() > 1)
                label += static_cast<char>('A' + move.slot);
            part->refNumber = array.refNumber;
            part->refDes = label;
            doc.SetLabel(part->partId, label);
        }
        if (doc.drawing.IsAttached())
            doc.drawing.InvalidatePart(part->partId);
    }
    // Done last, when all slots have their final ids, because one instance may be named by several
    // moves. It is full only when none of its slots is empty.
    for (const components::SlotMove& move : moves)
        if (ComponentInstance* instance = instanceOf(move))
            instance->full = std::none_of(instance->gateParts.begin(), instance->gateParts.end(),
                                          [](std::uint32_t id) { return static_cast<std::int32_t>(id) < 0; });
    if (!moves.empty())
        doc.SetDirty();
}

} // namespace browser
