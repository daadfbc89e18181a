/*
 * Turns a part's component definition into an editable pin grid and applies the result to that
 * part or to the parts sharing its definition. The constructor fills the grid and notes the
 * opening values, which Store later compares with the edited ones to decide what to do. Store
 * takes the pins from the pinout line, not from the grid, so UpdatePinoutLine must run after grid
 * edits for them to count. Parts that change definition are first released from their package and
 * then set up again under the new one.
 */
#include "browser/dialogs/pin_assignment_edit.h"

#include "browser/exports/board_design.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/part_property_table.h"

#include <algorithm>
#include <set>

namespace browser {

namespace cmp = components;

namespace {

// An index outside the list gives null, which lets -1 stand for no definition throughout. A slot
// inside the range may be empty as well, so callers test the result.
Component* DefinitionAt(const SpiceDoc& doc, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < doc.packages.size()
               ? doc.packages[static_cast<std::size_t>(index)].get()
               : nullptr;
}

// The instance property of that row name, "-" when the part has no such row.
std::string PropertyByName(const Part& part, const char* rowName)
{
    for (int row = 0; row < part.instanceRowCount; ++row) {
        const char* name = part.InstanceRow(row).name;
        if (name && std::string(name) == rowName)
            return part.GetProperty(row);
    }
    return kNone;
}

// Parts marked deleted do not block their number, and the same number under another letter does
// not count.
bool NumberInUse(const SpiceDoc& doc, char letter, int number)
{
    return std::any_of(doc.parts.begin(), doc.parts.end(), [&](const auto& p) {
        return p && p->deletedState == 0 && p->letter == letter && p->refNumber == number;
    });
}

// The drawing redraws the part and its labels (its Type may have changed).
void RedrawPart(SpiceDoc& doc, int partId)
{
    if (doc.drawing.IsAttached())
        doc.drawing.InvalidatePart(partId);
}

} // namespace

PinAssignmentEdit::PinAssignmentEdit(SpiceDoc& doc, int partId, int definition, const std::string& partRecords)
    : doc_(doc), part_(doc.partAt(partId)), definition_(DefinitionAt(doc, definition) ? definition : -1)
{
    if (!part_)
        return;
    const Part& part = *part_;
    // Without a usable part number the text is just the part's letter. The length test further
    // down relies on this to skip the record lookup.
    partText = part.partNumber == kNone || part.partNumber == kUnknown ? std::string(1, part.letter) : part.partNumber;
    const Component* current = DefinitionAt(doc, definition_);
    int slotCount = current ? static_cast<int>(current->gates.size()) : 0;
    // With no definition, or one without gates, the count comes from the package the part sits in,
    // or is 1 when it sits in none.
    if (slotCount == 0) {
        const ComponentInstance* instance = doc.InstanceOf(part);
        slotCount = instance ? static_cast<int>(instance->gateParts.size()) : 1;
    }
    grid.partSlots = std::clamp(slotCount, 1, cmp::kMaxPartSlots);
    MakePortRows(current ? current->GetGatePinCount() : -1);
    // A Type that names no footprint leaves the name to be given.
    footprint = PropertyByName(part, kRowType);
    if (footprint == kNone || footprint == kUnknown)
        footprint.clear();
    if (current) {
        // The links are followed for at most as many steps as there are packages, so links that
        // form a ring cannot keep the loop going.
        for (int i = current->first, steps = 0; DefinitionAt(doc, i) && steps < static_cast<int>(doc.packages.size());
             i = doc.packages[static_cast<std::size_t>(i)]->next, ++steps)
            definitions.push_back({doc.packages[static_cast<std::size_t>(i)]->name, i});
        footprint = current->name;
        FillFromDefinition(definition_);
    }
    // These are noted only after the definition has been read in; otherwise Store would take the
    // loaded swap line for an edit by the user.
    slotsAtOpening_ = grid.partSlots;
    swapAtOpening_ = swapText;
    footprintAtOpening_ = footprint;
    if (partText.size() >= 2)
        typeFields = cmp::FindPartTypeFields(partRecords, partText, part.name);
    pinoutText = cmp::BuildPinoutLine(footprint, grid).line;
    pinoutAtOpening_ = pinoutText;
}

// Places a row for the part's node properties ahead of any other rows, stopping at firstSlotPins
// unless that is negative. With five node properties and a limit of 3, only the first three get a
// row. portRows_ ends as their count, and FillFromDefinition needs it to keep slot pins out of the
// extra rows.
void PinAssignmentEdit::MakePortRows(int firstSlotPins)
{
    portRows_ = 0;
    for (int row = 0; row < part_->instanceRowCount; ++row) {
        const PartPropertyEntry& entry = part_->InstanceRow(row);
        if (!IsNodeMode(entry.mode))
            continue;
        if (firstSlotPins >= 0 && portRows_ >= firstSlotPins)
            break;
        grid.rows.insert(grid.rows.begin() + portRows_,
                         {PcbPinName(entry.name ? entry.name : ""), false,
                          std::vector<std::string>(static_cast<std::size_t>(grid.partSlots))});
        ++portRows_;
    }
}

// Needs the port rows in place: gate n of the definition fills column n, and its lines go to the
// port rows in order. Gates beyond the slot count and lines beyond the port rows are ignored.
void PinAssignmentEdit::FillFromDefinition(int definition)
{
    const Component* d = DefinitionAt(doc_, definition);
    if (!d)
        return;
    for (std::size_t slot = 0; slot < d->gates.size() && slot < static_cast<std::size_t>(grid.partSlots); ++slot) {
        if (!d->gates[slot])
            continue;
        const std::vector<std::string>& pins = d->gates[slot]->lines;
        for (std::size_t pin = 0; pin < pins.size() && pin < static_cast<std::size_t>(portRows_); ++pin)
            grid.rows[pin].pins[slot] = pins[pin];
    }
    // The extra pins in the order the definition lists them.
    for (const auto& attributes : d->attributes) {
        if (!attributes)
            continue;
        // Lines starting with '*' are skipped and the rest are taken in twos, a name and then its
        // pin, which is repeated in every slot. With two slots, "VCC" and "14" make one row VCC
        // holding 14 twice. A single line left over adds no row and is not carried into the next
        // block.
        std::vector<std::string> pair;
        for (const std::string& text : attributes->lines) {
            if (!text.empty() && text[0] == '*')
                continue;
            pair.push_back(text);
            if (pair.size() == 2) {
                grid.rows.push_back(
                    {pair[0], true, std::vector<std::string>(static_cast<std::size_t>(grid.partSlots), pair[1])});
                pair.clear();
            }
        }
    }
    // The swap groups are read against the grid, so the rows must be complete by now.
    swapText = d->GetSwapLine();
    groups = cmp::ReadSwapGroups(swapText, grid);
}

void PinAssignmentEdit::SetSlots(int count)
{
    grid.SetSlots(count);
}

void PinAssignmentEdit::ChooseDefinition(int definition)
{
    const Component* chosen = DefinitionAt(doc_, definition);
    // Picking the definition already shown returns here, so edits made to the grid are kept. The
    // opening values are not touched by a real change either, which is how Store notices it.
    if (!chosen || definition == definition_)
        return;
    definition_ = definition;
    footprint = chosen->name;
    grid.rows.clear();
    grid.partSlots = std::clamp(static_cast<int>(chosen->gates.size()), 1, cmp::kMaxPartSlots);
    MakePortRows(chosen->GetGatePinCount());
    groups.clear();
    swapText.clear();
    FillFromDefinition(definition);
    pinoutText = cmp::BuildPinoutLine(footprint, grid).line;
}

// Replaces pinoutText with the line just built, whether or not an error text is returned. Store
// refuses an empty line.
std::string PinAssignmentEdit::UpdatePinoutLine()
{
    const cmp::PinoutLine built = cmp::BuildPinoutLine(footprint, grid);
    pinoutText = built.line;
    return built.error;
}

bool PinAssignmentEdit::MakeSelectedPinsSwappable(const std::vector<int>& rows, int column)
{
    if (!cmp::MakeSelectedPinsSwappable(grid, rows, column >= 1 ? column : -1, groups))
        return false;
    swapText = cmp::BuildSwapLine(footprint, grid.partSlots, groups);
    return true;
}

void PinAssignmentEdit::ClearSwapLine()
{
    groups.clear();
    swapText.clear();
}

bool PinAssignmentEdit::AsksWhichParts() const
{
    // There is a choice of scope only if the part had a footprint at opening and it has since
    // changed.
    return !footprintAtOpening_.empty() && footprintAtOpening_ != kNone && footprintAtOpening_ != footprint;
}

bool PinAssignmentEdit::Store(FootprintScope scope)
{
    if (!part_ || pinoutText.empty())
        return false;
    Part& part = *part_;
    const bool footprintChanged = footprint != footprintAtOpening_;
    const bool slotsChanged = grid.partSlots != slotsAtOpening_;
    const bool pinoutChanged = pinoutText != pinoutAtOpening_;
    const bool swapChanged = swapText != swapAtOpening_;
    std::string key = ComponentKey(part);
    if (key.empty())
        key = part.name + ":" + part.partNumber;
    // Stays -1 unless a new definition is parsed below; the swap line and the result both depend
    // on it.
    int created = -1;
    // A part in no package gets a definition of its own. A new footprint for this part alone moves
    // just that part, unless it has a custom designator. Other changes of footprint, slots or
    // pinout move all parts of the old definition together.
    if (!doc_.InstanceOf(part)) {
        created = doc_.ParsePinoutLine(pinoutText, key);
        doc_.SetupNewPart(part, nullptr, created);
        RedrawPart(doc_, part.partId);
    } else if (footprintChanged && scope == FootprintScope::OnlyThisPart) {
        if (!HasCustomDesignator(part)) {
            created = doc_.ParsePinoutLine(pinoutText, key);
            MovePartToDefinition(doc_, part, created);
        }
    } else if (footprintChanged || slotsChanged || pinoutChanged) {
        // The ids are collected before anything moves, since moving releases the parts from the
        // packages they are read from.
        const std::vector<int> ids = PartsOfDefinition(doc_, doc_.InstanceOf(part)->component);
        if (!ids.empty()) {
            created = doc_.ParsePinoutLine(pinoutText, key);
            MovePartsToDefinition(doc_, ids, created, slotsChanged, grid.partSlots);
        }
    }
    // A new definition starts without a swap line: it takes the one shown.
    Component* used = doc_.ComponentOf(part);
    if (used && (swapChanged || (created >= 0 && !swapText.empty())))
        used->SetSwapLine(swapText);
    const bool changed = pinoutChanged || swapChanged || created >= 0;
    if (changed)
        doc_.SetDirty();
    return changed;
}

bool HasCustomDesignator(const Part& part)
{
    // For a part with letter R, "R5" is ordinary and "X5" is custom. An empty designator is not
    // custom.
    return !part.refDes.empty() && part.refDes[0] != part.letter;
}

// Lists the ids package by package and slot by slot. The order matters to MovePartsToDefinition,
// which assigns new numbers by position in this list.
std::vector<int> PartsOfDefinition(const SpiceDoc& doc, int definition)
{
    std::vector<int> ids;
    for (const auto& array : doc.partArrays)
        if (array)
            for (const auto& instance : array->instances)
                if (instance && instance->component == definition)
                    for (std::uint32_t id : instance->gateParts)
                        if (doc.partAt(static_cast<int>(id)))
                            ids.push_back(static_cast<int>(id));
    return ids;
}

void MovePartToDefinition(SpiceDoc& doc, Part& part, int definition)
{
    doc.ReleasePartFromPackage(part);
    // The old designator text is cleared with the number, as it would still name the old one. A
    // custom designator keeps both.
    if (!HasCustomDesignator(part)) {
        part.refNumber = doc.NextRefNumber(part.letter);
        part.refDes.clear();
    }
    doc.SetupNewPart(part, nullptr, definition);
}

// Each id must name an existing part, as the pointers are used without a test; PartsOfDefinition
// returns only such ids. The parts are released before the first is set up again, so none joins a
// package while others still hold their old places.
void MovePartsToDefinition(SpiceDoc& doc, const std::vector<int>& partIds, int definition, bool renumber, int slotCount)
{
    for (int id : partIds)
        doc.ReleasePartFromPackage(*doc.partAt(id));
    if (renumber && !partIds.empty()) {
        std::vector<int> gathered;
        for (int id : partIds) {
            Part& p = *doc.partAt(id);
            if (HasCustomDesignator(p))
                continue;
            // Collects each old number once, in order of appearance: parts numbered 1, 1, 2, 2
            // give 1 and 2. The -1 set afterwards takes the part out of the NumberInUse search.
            if (p.refNumber >= 0 && std::find(gathered.begin(), gathered.end(), p.refNumber) == gathered.end())
                gathered.push_back(p.refNumber);
            p.refNumber = -1;
            p.refDes.clear();
        }
        std::set<int> handedOut(gathered.begin(), gathered.end());
        const char letter = doc.partAt(partIds.front())->letter;
        // Supplies the lowest number that is not gathered, not handed out before and not in use
        // under this letter. With 1 and 2 gathered and 3 in use, it gives 4. handedOut is needed
        // because new numbers reach the parts only in the loop below.
        const std::vector<int> numbers = cmp::NumberInGroups(partIds.size(), slotCount, gathered, [&] {
            int n = 1;
            while (handedOut.count(n) || NumberInUse(doc, letter, n))
                ++n;
            handedOut.insert(n);
            return n;
        });
        for (std::size_t i = 0; i < partIds.size(); ++i) {
            Part& p = *doc.partAt(partIds[i]);
            // A part with a custom designator takes up a position in numbers, but keeps the number
            // it had.
            if (!HasCustomDesignator(p))
                p.refNumber = numbers[i];
        }
    }
    // Setting up waits until the numbers are final, so that each part enters its new package with
    // the number it will keep.
    for (int id : partIds) {
        doc.SetupNewPart(*doc.partAt(id), nullptr, definition);
        RedrawPart(doc, id);
    }
}

} // namespace browser
