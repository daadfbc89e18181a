/*
 * Moves parts, pins and attributes between a SpiceDoc and a layout database through the function
 * table that LayoutBridgeLibrary fills. The transfer collects the board design, checks its texts,
 * stores parts and pins in the bridge, writes them to the database and then sets the attributes in
 * one batch. Back-annotation collects the design, lets the bridge fold a chosen layout into the
 * database, reads the attributes back in one batch, and hands them to PartAnnotator once every
 * text has passed. Both directions address a part by its part id, and a failed step becomes a
 * LayoutResult that ends the operation.
 */
#include "browser/exports/layout_database.h"

#include "browser/exports/board_design.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/part_property_table.h"
#include "common/control_bytes.h"
#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace browser {

namespace {

// Names and values the bridge keeps: 40 characters and a zero.
constexpr std::size_t kBridgeTextSize = 41;
// getError is given no buffer length, so its two buffers have to be as large as what the bridge
// may write.
constexpr std::size_t kBridgeFileTextSize = 261;
constexpr int kLayoutClass = 200;
constexpr int kBackannoMarkerClass = 202;
constexpr const char* kNetlistElement = "main";

// ---- loading the bridge ----------------------------------------------------

// Finds the entry named name and keeps it in the call's slot; false when the
// library has none.
template <typename F>
bool findEntry(const platform::LoadedLibrary& library, const char* name, F LayoutBridgeCalls::*member,
               LayoutBridgeCalls& calls, std::string& missing)
{
    void* entry = library.Entry(name);
    if (!entry) {
        missing = name;
        return false;
    }
    // The library hands out an untyped address and the cast takes its type from the slot. Nothing
    // here compares signatures, so the declarations in LayoutBridgeCalls have to match the
    // library's functions exactly.
    calls.*member = reinterpret_cast<F>(entry);
    return true;
}

bool findEntries(const platform::LoadedLibrary& library, LayoutOperation operation, LayoutBridgeCalls& calls,
                 std::string& missing)
{
    using C = LayoutBridgeCalls;
    // The chain stops at the first entry that is not found, so missing names exactly that one.
    // These two are needed by both operations: each starts with a clear, and each failure message
    // asks for the bridge's error.
    bool found = findEntry(library, "con_clear", &C::clear, calls, missing) &&
                 findEntry(library, "con_geterror", &C::getError, calls, missing);
    if (operation == LayoutOperation::Transfer)
        return found && findEntry(library, "con_storepart", &C::storePart, calls, missing) &&
               findEntry(library, "con_storepin", &C::storePin, calls, missing) &&
               findEntry(library, "con_write", &C::write, calls, missing) &&
               findEntry(library, "con_setddbpattribs", &C::setAttributes, calls, missing);
    // Slots of the other operation stay null, so a table loaded for back-annotation must not be
    // used for a transfer, nor the reverse.
    return found && findEntry(library, "con_scanddbclass", &C::scanClass, calls, missing) &&
           findEntry(library, "con_backanno", &C::backAnnotate, calls, missing) &&
           findEntry(library, "con_getddbpattribs", &C::getAttributes, calls, missing);
}

// ---- what both operations share --------------------------------------------

// The bridge's last error as one text: its file text and item text.
std::string bridgeErrorText(const LayoutBridgeCalls& bridge)
{
    // Both buffers start as zeros, so a text the bridge leaves untouched reads as empty and is
    // left out of the message.
    std::array<char, kBridgeFileTextSize> fileText{};
    std::array<char, kBridgeTextSize> itemText{};
    const int code = bridge.getError(fileText.data(), itemText.data());
    // Ends the texts even when the bridge filled a buffer to its last byte.
    fileText.back() = 0;
    itemText.back() = 0;
    // Code 3 with the file text "a.ddb" and no item text gives "error 3, a.ddb".
    std::string text = "error " + std::to_string(code);
    if (fileText[0])
        text += std::string(", ") + fileText.data();
    if (itemText[0])
        text += std::string(", ") + itemText.data();
    return text;
}

LayoutResult failed(std::string error)
{
    LayoutResult result;
    result.outcome = LayoutOutcome::Failed;
    result.error = std::move(error);
    return result;
}

// A failed bridge call: what was being done, the call's answer and the
// bridge's error.
LayoutResult bridgeFailure(const LayoutBridgeCalls& bridge, const std::string& what, int answer)
{
    // The bridge's error is fetched while this message is built, so the text is whatever the
    // bridge reports at that moment.
    return failed(what + " (answer " + std::to_string(answer) + "; " + bridgeErrorText(bridge) + ")");
}

// The text cut to what the bridge keeps.
std::string bridgeText(std::string text)
{
    // The size counts the closing zero: a text of 40 characters passes whole, one of 41 is cut to
    // 40.
    if (text.size() >= kBridgeTextSize)
        text.resize(kBridgeTextSize - 1);
    return text;
}

// The attributes of one batch call; the texts are owned here, the call gets
// their addresses.
class AttributeBatch {
public:
    void Add(std::string element, std::string sub, std::string attribute, std::string value = {})
    {
        // Only the value is cut to the bridge's size; element, sub and attribute are passed on as
        // given.
        entries_.push_back({std::move(element), std::move(sub), std::move(attribute), bridgeText(std::move(value))});
    }
    std::size_t Size() const { return entries_.size(); }
    const std::string& Attribute(std::size_t i) const { return entries_[i].attribute; }
    const std::string& Element(std::size_t i) const { return entries_[i].element; }
    const std::string& Sub(std::size_t i) const { return entries_[i].sub; }

    // The single answers, or none when the call itself failed (answer set).
    std::optional<std::vector<int>> Set(const LayoutBridgeCalls& bridge, const std::string& path, int& answer) const
    {
        // The addresses are taken at the time of the call, because a later Add can move the
        // entries and leave older pointers dangling.
        Pointers p = PointersOf();
        // The bridge fills one result per entry, in the order of the Add calls, so index i here
        // belongs to Attribute(i) and Element(i).
        std::vector<int> results(entries_.size(), 0);
        answer = bridge.setAttributes(path.c_str(), Count(), p.elements.data(), p.subs.data(), p.attributes.data(),
                                      p.values.data(), results.data());
        // Covers the call as a whole. Single attributes can still have failed, which the caller
        // learns from the returned results.
        return answer == 0 ? std::optional(results) : std::nullopt;
    }
    std::optional<std::vector<int>> Get(const LayoutBridgeCalls& bridge, const std::string& path, int& answer,
                                        std::vector<std::string>& values) const
    {
        Pointers p = PointersOf();
        std::vector<int> results(entries_.size(), 0);
        // The values come back in one block of fixed slots of 41 bytes, so entry 2 starts at byte
        // 82. The extra byte keeps the block from being empty when the batch is.
        std::vector<char> slots(entries_.size() * kBridgeTextSize + 1, 0);
        answer = bridge.getAttributes(path.c_str(), Count(), p.elements.data(), p.subs.data(), p.attributes.data(),
                                      slots.data(), results.data());
        if (answer != 0)
            return std::nullopt;
        values.clear();
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const char* slot = slots.data() + i * kBridgeTextSize;
            // The length is bounded to 40, so a slot without a closing zero does not run into the
            // next one.
            values.emplace_back(slot, strnlen(slot, kBridgeTextSize - 1));
        }
        return results;
    }

private:
    struct Entry {
        std::string element, sub, attribute, value;
    };
    struct Pointers {
        std::vector<const char*> elements, subs, attributes, values;
    };
    int Count() const { return static_cast<int>(entries_.size()); }
    // The pointers lead into the strings of entries_ and hold only while the batch is neither
    // changed nor destroyed.
    Pointers PointersOf() const
    {
        Pointers p;
        for (const Entry& e : entries_) {
            p.elements.push_back(e.element.c_str());
            p.subs.push_back(e.sub.c_str());
            p.attributes.push_back(e.attribute.c_str());
            p.values.push_back(e.value.c_str());
        }
        return p;
    }
    std::vector<Entry> entries_;
};

// The key of a part in the database is its id in decimal, not its designator. Transfer and
// back-annotation must build it the same way, and a renamed part is still found under it.
std::string partElement(int partId)
{
    return std::to_string(partId);
}

// ---- the transfer ----------------------------------------------------------

// The part type the part is stored under: its part number, else its model
// name.
std::string storedPartType(const SpiceDoc& doc, const BoardPart& part)
{
    if (!IsUnsetValue(part.partNumber))
        return part.partNumber;
    // A part without a part number whose id is not in the document ends up with an empty type.
    const Part* p = doc.partAt(part.partId);
    return p ? ComponentModelName(*p) : std::string();
}

bool isNetName(const std::string& net)
{
    return !IsUnsetValue(net);
}

// Stores the part and the pins of its first section; the nets of rows beyond
// that section become part attributes in the batch.
std::optional<LayoutResult> storePart(const SpiceDoc& doc, const LayoutBridgeCalls& bridge, const BoardPart& part,
                                      AttributeBatch& batch)
{
    const std::string element = partElement(part.partId);
    const std::string type = storedPartType(doc, part);
    if (int answer = bridge.storePart(element.c_str(), type.c_str()); answer != 0)
        return bridgeFailure(bridge, "The part " + part.refDes + " could not be stored", answer);
    const int sectionPins = part.firstSectionPinCount;
    int count = 0;
    for (const BoardNodeRow& row : part.nodeRows) {
        // Optional rows are neither stored nor counted, so they take no place in the first
        // section.
        if (row.optional)
            continue;
        // With a first section of 4 pins and 6 rows that are not optional, rows 1 to 4 go to
        // storePin and rows 5 and 6 to the batch. A count of zero or less means no limit, and
        // every such row is stored as a pin.
        if (sectionPins <= 0 || count < sectionPins) {
            if (int answer = bridge.storePin(element.c_str(), row.pinName.c_str(), row.net.c_str()); answer != 0)
                return bridgeFailure(bridge, "The pin " + row.pinName + " of " + part.refDes + " could not be stored",
                                     answer);
        } else if (isNetName(row.net)) {
            // The attribute is named after the pin: pin "9" on net "OUT" becomes "$9" with the
            // value "OUT". Rows with an unset net add nothing here, while rows of the first
            // section are stored whatever their net.
            batch.Add(element, "", "$" + row.pinName, row.net);
        }
        ++count;
    }
    return std::nullopt;
}

void addPartAttributes(const SpiceDoc& doc, const BoardPart& part, AttributeBatch& batch)
{
    const std::string element = partElement(part.partId);
    std::string name = part.refDes;
    // A part without a designator is stored under its name in the drawing, if the document still
    // has the part.
    if (name.empty())
        if (const Part* p = doc.partAt(part.partId))
            name = p->name;
    const std::pair<const char*, std::string> attributes[] = {
        {"$spname", LayoutPartName(name)},
        {"$val", IsUnsetValue(part.value) ? std::string() : part.value},
        {"$rlext", part.typeText},
    };
    // An empty text adds no entry, so an unset value leaves "$val" out of the batch instead of
    // sending it empty.
    for (const auto& [attribute, value] : attributes)
        if (!value.empty())
            batch.Add(element, "", attribute, value);
}

// The texts of a part the transfer stores, each with what it is; a control
// character in one (a line break would break the lines a layout tool writes
// of it) refuses the transfer before the bridge is called, named with the
// part and the character.
std::optional<LayoutResult> unstorableText(const SpiceDoc& doc, const BoardPart& part)
{
    std::vector<std::pair<const char*, std::string>> texts = {
        {"designator", part.refDes},
        {"part type", storedPartType(doc, part)},
        {"value", part.value},
        {"package", part.typeText},
    };
    // Rows are checked whether optional or not, so a control character in a row that would be
    // skipped also refuses the transfer.
    for (const BoardNodeRow& row : part.nodeRows) {
        texts.emplace_back("pin name", row.pinName);
        texts.emplace_back("net name", row.net);
    }
    for (const auto& [what, text] : texts)
        if (const std::size_t at = korvalen::FirstUnwritableByte(text); at != std::string::npos)
            return failed(korvalen::UnwritableTextMessage("part " + part.refDes, "layout database", what, text, at));
    return std::nullopt;
}

LayoutResult setBatch(const LayoutBridgeCalls& bridge, const std::string& path, const AttributeBatch& batch)
{
    int answer = 0;
    auto results = batch.Set(bridge, path, answer);
    // Two levels of failure: no results means the call itself failed, while a nonzero single
    // result names the one attribute that was refused. The bridge has processed the batch by then,
    // and nothing here takes back the attributes that did go in.
    if (!results)
        return bridgeFailure(bridge, "The part attributes could not be stored", answer);
    for (std::size_t i = 0; i < results->size(); ++i)
        if ((*results)[i] != 0)
            return bridgeFailure(
                bridge, "The attribute " + batch.Attribute(i) + " of part " + batch.Element(i) + " could not be stored",
                (*results)[i]);
    LayoutResult done;
    done.outcome = LayoutOutcome::Done;
    return done;
}

// ---- back-annotation -------------------------------------------------------

// The layout to back-annotate: none when the database has no back-annotation
// data (the parts are then read as they are), else the one layout or the
// user's choice among them.
struct LayoutChoice {
    // When set, the operation ends with this result and layout has no meaning.
    std::optional<LayoutResult> stop;
    std::string layout; // empty: no back-annotation data, read the parts
};

LayoutChoice chooseLayout(const LayoutBridgeCalls& bridge, const std::string& path, const LayoutChooser& chooser)
{
    std::array<char, kBridgeTextSize> name{};
    // A negative answer is a failure. Any other nonzero answer, or an empty name, means that no
    // marker was found, and the empty choice returned then makes the caller skip the bridge's
    // back-annotation.
    const int markers = bridge.scanClass(path.c_str(), name.data(), kBackannoMarkerClass);
    if (markers < 0)
        return {bridgeFailure(bridge, "The database " + path + " cannot be read", markers), {}};
    if (markers != 0 || !name[0])
        return {};
    std::vector<std::string> layouts;
    // The marker scan left a name in the buffer. The listing has to start with an empty one,
    // because the loop hands the same buffer back on each call with the previous name still in it.
    name.fill(0);
    int answer = 0;
    // Zero means another layout was delivered. A positive answer ends the list normally, a
    // negative one is an error and is told apart after the loop.
    while ((answer = bridge.scanClass(path.c_str(), name.data(), kLayoutClass)) == 0) {
        name.back() = 0;
        const std::string found = name.data();
        // Any name containing "_log" is left out, so "main" and "main_log" count as one layout and
        // the user is not asked.
        if (found.find("_log") == std::string::npos)
            layouts.push_back(found);
    }
    if (answer < 0)
        return {bridgeFailure(bridge, "The layouts of " + path + " cannot be listed", answer), {}};
    if (layouts.empty())
        return {failed("The database " + path + " holds no layout to back-annotate."), {}};
    if (layouts.size() == 1)
        return {std::nullopt, layouts.front()};
    // With several layouts and no chooser set, the operation ends as cancelled, just as when the
    // user declines.
    std::optional<std::string> chosen = chooser ? chooser(layouts) : std::nullopt;
    if (!chosen) {
        LayoutResult cancelled;
        cancelled.outcome = LayoutOutcome::Cancelled;
        return {cancelled, {}};
    }
    return {std::nullopt, *chosen};
}

// Where a physical pin stands in the components of a key: the section and
// the position in it, in chain order.
struct PinPlace {
    int section = -1;
    int position = -1;
};

std::optional<PinPlace> findPhysicalPin(const SpiceDoc& doc, int chainHead, const std::string& pin)
{
    // Follows the components' next indexes until one falls outside the packages. The guard ends a
    // chain that loops back on itself: with 3 packages at most 4 steps are taken.
    for (int c = chainHead, guard = 0;
         c >= 0 && c < static_cast<int>(doc.packages.size()) && guard <= static_cast<int>(doc.packages.size());
         ++guard) {
        const Component* component = doc.packages[static_cast<std::size_t>(c)].get();
        if (!component)
            break;
        for (std::size_t s = 0; s < component->gates.size(); ++s) {
            // An empty gate is passed over but keeps its index, so section numbers still match the
            // component's own.
            if (!component->gates[s])
                continue;
            const auto& pins = component->gates[s]->lines;
            auto at = std::find(pins.begin(), pins.end(), pin);
            // The first match wins. A pin listed third in the second gate gives section 1 and
            // position 2; the section counts within its own component, not along the chain.
            if (at != pins.end())
                return PinPlace{static_cast<int>(s), static_cast<int>(at - pins.begin())};
        }
        c = component->next;
    }
    return std::nullopt;
}

// What the database says of one part: the physical pin of each pin row, its
// own name and value.
struct LayoutPartData {
    // One entry for each row that is not optional, in row order; empty when the database names no
    // physical pin for the row.
    std::vector<std::string> physicalPins;
    // Name and value stay unset when the database does not have the attribute.
    std::optional<std::string> name;
    std::optional<std::string> value;
};

// The number in a layout name: the digits that follow its leading letters
// ("U7" gives 7, "RN12" gives 12); none without digits there.
std::optional<int> layoutNumber(const std::string& name)
{
    std::size_t at = 0;
    // The cast matters because isalpha is undefined for negative values, which a plain char can
    // hold.
    while (at < name.size() && std::isalpha(static_cast<unsigned char>(name[at])))
        ++at;
    if (at == name.size() || !std::isdigit(static_cast<unsigned char>(name[at])))
        return std::nullopt;
    // Reading stops at the first character that is not a digit, so "U7A" gives 7 as well.
    return std::atoi(name.c_str() + at);
}

std::string upperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Applies the database's data for one part at a time to the drawing and counts the changes in the
// result. It keeps references to both, so they must outlive it.
class PartAnnotator {
public:
    PartAnnotator(SpiceDoc& doc, LayoutResult& result) : doc_(doc), result_(result) {}

    void Annotate(const BoardPart& part, const LayoutPartData& data)
    {
        // The pins go first, because the section they are found in decides the section letter and
        // number in Rename.
        const std::optional<PinPlace> first = ReorderPins(part, data);
        Rename(part, data, first);
        TakeValue(part, data);
    }

private:
    // Orders the pins as the layout has them; the first section a physical
    // pin was found in, when one was.
    std::optional<PinPlace> ReorderPins(const BoardPart& part, const LayoutPartData& data)
    {
        const Part* p = doc_.partAt(part.partId);
        const int head = p ? doc_.ChainHead(ComponentKey(*p)) : -1;
        std::optional<PinPlace> first;
        std::vector<int> positions;
        for (const std::string& pin : data.physicalPins) {
            // Rows without a physical pin, and pins the chain does not know, are left out of the
            // order instead of stopping the annotation.
            auto place = head >= 0 && !pin.empty() ? findPhysicalPin(doc_, head, pin) : std::nullopt;
            if (!place)
                continue;
            if (!first)
                first = place;
            positions.push_back(place->position);
        }
        // Fewer than two known positions have no order to change, and a rising sequence is already
        // the order wanted. Equal neighbours count as sorted.
        if (positions.size() >= 2 && !std::is_sorted(positions.begin(), positions.end())) {
            std::string order;
            // Positions 0, 2 and 1 become "0", "2" and "1", each followed by a tab, the last one
            // too.
            for (int position : positions)
                order += std::to_string(position) + "\t";
            doc_.drawing.ReorderPins(part.partId, order);
            Changed(part.partId);
            ++result_.reorderedParts;
        }
        return first;
    }

    void Rename(const BoardPart& part, const LayoutPartData& data, const std::optional<PinPlace>& first)
    {
        // A name that does not start with a letter is ignored and the part keeps its designator.
        if (!data.name || data.name->empty() || !std::isalpha(static_cast<unsigned char>((*data.name)[0])))
            return;
        std::string designator = upperCase(*data.name);
        // Only a component with several sections gets a letter: "u7" with a pin found in section 1
        // becomes "U7B".
        if (first && part.sectionPins && part.component && part.component->sections.size() > 1)
            designator += static_cast<char>('A' + first->section);
        const std::optional<int> number = layoutNumber(*data.name);
        const Part* p = doc_.partAt(part.partId);
        // Minus one stands for an unknown section, when no physical pin of the part was found; the
        // check below then compares the number alone.
        const int section = first ? first->section : -1;
        if (!p || !number || designator == p->refDes)
            return;
        // Renaming a section renames its package's other sections too; a
        // part whose number and section are the layout's keeps its name.
        if (p->refNumber == *number && (section < 0 || p->gateIndex == section))
            return;
        doc_.SetRefNum(part.partId, *number, section);
        Changed(part.partId);
        ++result_.renamedParts;
    }

    void TakeValue(const BoardPart& part, const LayoutPartData& data)
    {
        // The database holds values cut to 40 characters, so the drawing's value is cut the same
        // way before comparing. Otherwise a longer value would look changed and be replaced by its
        // own shortened form.
        if (!data.value || data.value->empty() || *data.value == bridgeText(part.value))
            return;
        Part* p = doc_.partAt(part.partId);
        if (!p)
            return;
        // Only the first row named kRowValue is set; a part without such a row stays as it is and
        // is not counted.
        for (int row = 0; row < p->instanceRowCount; ++row) {
            const char* name = p->InstanceRow(row).name;
            if (name && std::string_view(name) == kRowValue) {
                p->SetProperty(row, *data.value);
                p->SetRefDes(""); // the label shows the new value
                Changed(part.partId);
                ++result_.changedValues;
                return;
            }
        }
    }

    void Changed(int partId)
    {
        doc_.drawing.InvalidatePart(partId);
        doc_.drawing.SetDirty();
    }

    SpiceDoc& doc_;
    LayoutResult& result_;
};

// Reads the "$" of every pin row and of each part, and each part's "$val",
// in one batch.
std::optional<LayoutResult> readLayoutData(const LayoutBridgeCalls& bridge, const std::string& path,
                                           const BoardDesign& design, std::vector<LayoutPartData>& data)
{
    // Answers are matched to requests by position alone. A part with two pin rows takes entries 0
    // and 1 for its pins, 2 for "$" and 3 for "$val", and the next part starts at 4.
    AttributeBatch batch;
    for (const BoardPart& part : design.parts) {
        const std::string element = partElement(part.partId);
        for (const BoardNodeRow& row : part.nodeRows)
            if (!row.optional)
                batch.Add(element, row.pinName, "$");
        batch.Add(element, "", "$");
        batch.Add(element, "", "$val");
    }
    int answer = 0;
    std::vector<std::string> values;
    auto results = batch.Get(bridge, path, answer, values);
    if (!results)
        return bridgeFailure(bridge, "The part attributes of " + path + " could not be read", answer);
    // One record per part, at the same index as in design.parts; the caller pairs the two by that
    // index.
    data.assign(design.parts.size(), {});
    std::size_t i = 0;
    for (std::size_t p = 0; p < design.parts.size(); ++p) {
        for (const BoardNodeRow& row : design.parts[p].nodeRows) {
            // Has to skip exactly the rows that were skipped when the batch was filled, or each
            // later answer would be given to the wrong pin or part.
            if (row.optional)
                continue;
            if ((*results)[i] < 0)
                return bridgeFailure(bridge,
                                     "The pin " + batch.Sub(i) + " of part " + batch.Element(i) + " could not be read",
                                     (*results)[i]);
            // A result of 1 means the attribute has a value. For other results that are not
            // negative an empty text is kept, so the list still has one entry per requested row.
            data[p].physicalPins.push_back((*results)[i] == 1 ? values[i] : std::string());
            ++i;
        }
        // Name before value, the order in which "$" and "$val" were added.
        for (std::optional<std::string>* slot : {&data[p].name, &data[p].value}) {
            if ((*results)[i] < 0)
                return bridgeFailure(bridge,
                                     "The attribute " + batch.Attribute(i) + " of part " + batch.Element(i) +
                                         " could not be read",
                                     (*results)[i]);
            if ((*results)[i] == 1)
                *slot = values[i];
            ++i;
        }
    }
    return std::nullopt;
}

// What the database says of a part may come from any program that wrote
// the file: a name, value or pin holding a control character would carry a
// line break into the drawing and its netlist, so the back-annotation stops
// before the drawing is changed, naming the part and the character.
std::optional<LayoutResult> unreadableText(const BoardPart& part, const LayoutPartData& data)
{
    // Unset names and values are checked as empty texts, which hold no control character.
    std::vector<std::pair<const char*, std::string>> texts;
    for (const std::string& pin : data.physicalPins)
        texts.emplace_back("pin", pin);
    texts.emplace_back("name", data.name.value_or(std::string()));
    texts.emplace_back("value", data.value.value_or(std::string()));
    for (const auto& [what, text] : texts)
        if (const std::size_t at = korvalen::FirstUnwritableByte(text); at != std::string::npos)
            return failed("The layout database gives part " + korvalen::EscapeOnOneLine(part.refDes) + " the " + what +
                          " \"" + korvalen::EscapeOnOneLine(text) + "\", which holds " +
                          korvalen::ByteDescription(static_cast<unsigned char>(text[at])) +
                          "; the drawing is left as it was.");
    return std::nullopt;
}

} // namespace

std::unique_ptr<LayoutBridgeLibrary> LayoutBridgeLibrary::Load(const std::string& path, LayoutOperation operation,
                                                               std::string& error)
{
    std::string why;
    auto library = platform::LoadedLibrary::Open(path, why);
    if (!library) {
        error = "Unable to load '" + path + "'";
        return nullptr;
    }
    // The constructor is private, which make_unique cannot reach, hence the plain new.
    std::unique_ptr<LayoutBridgeLibrary> bridge(new LayoutBridgeLibrary);
    std::string missing;
    if (!findEntries(*library, operation, bridge->calls_, missing)) {
        error = "The layout bridge '" + path + "' has no entry point '" + missing + "'";
        return nullptr;
    }
    // The pointers in calls_ lead into the loaded library, so the object keeps the library for as
    // long as it lives. When an entry is missing, the local library goes with the return above.
    bridge->library_ = std::move(library);
    return bridge;
}

std::string LayoutBridgeLibraryPath()
{
    return platform::installRoot() + "/lib/libcordwin.so";
}

std::string LayoutPartName(const std::string& designator)
{
    std::string name = designator;
    const std::size_t n = name.size();
    // Only one letter directly after a digit is dropped: "U1A" gives "U1", while "U1", "RA" and
    // "U1AB" stay as they are.
    if (n >= 2 && std::isalpha(static_cast<unsigned char>(name[n - 1])) &&
        std::isdigit(static_cast<unsigned char>(name[n - 2])))
        name.pop_back();
    return name;
}

LayoutResult TransferToLayoutDatabase(SpiceDoc& doc, const LayoutBridgeCalls& bridge, const std::string& path,
                                      int config)
{
    // storePart and storePin take no path; what they store is held by the bridge until write.
    // Clearing first keeps an earlier operation's parts out of this one.
    if (int answer = bridge.clear(); answer != 0)
        return bridgeFailure(bridge, "The layout bridge could not be cleared", answer);
    BoardCollectOptions options;
    options.repairPackages = true;
    std::string error;
    std::optional<BoardDesign> design = CollectBoardDesign(doc, config, options, error);
    if (!design)
        return failed(error);
    // All parts are checked before the first is stored, so a bad text in the last part leaves
    // nothing half stored.
    for (const BoardPart& part : design->parts)
        if (auto refused = unstorableText(doc, part))
            return *refused;
    // Filled in two places: storePart adds the nets beyond the first section, and the part
    // attributes follow after the write. Both go out in the single call of setBatch.
    AttributeBatch batch;
    for (const BoardPart& part : design->parts)
        if (auto stop = storePart(doc, bridge, part, batch)) {
            // The failure in stop already carries the bridge's error text, so clearing cannot
            // change the message.
            bridge.clear();
            return *stop;
        }
    if (design->parts.empty())
        return failed("The configuration has no parts to transfer.");
    if (int answer = bridge.write(path.c_str(), kNetlistElement); answer != 0) {
        bridge.clear();
        return bridgeFailure(bridge, "The parts could not be written to " + path, answer);
    }
    // Attributes are set in the database at path, not in the bridge's store, so the parts are
    // written there first.
    for (const BoardPart& part : design->parts)
        addPartAttributes(doc, part, batch);
    return setBatch(bridge, path, batch);
}

LayoutResult BackAnnotateFromLayoutDatabase(SpiceDoc& doc, const LayoutBridgeCalls& bridge, const std::string& path,
                                            const LayoutChooser& chooseLayoutOf)
{
    BoardCollectOptions options;
    options.markPcbExport = false;
    std::string error;
    const int config = doc.drawing.IsAttached() ? doc.drawing.GetConfig() : -1;
    std::optional<BoardDesign> design = CollectBoardDesign(doc, config, options, error);
    if (!design)
        return failed(error);
    if (int answer = bridge.clear(); answer != 0)
        return bridgeFailure(bridge, "The layout bridge could not be cleared", answer);
    LayoutChoice choice = chooseLayout(bridge, path, chooseLayoutOf);
    if (choice.stop)
        return *choice.stop;
    // An empty layout means there is nothing to fold in, and the attributes are read as the
    // database holds them.
    if (!choice.layout.empty())
        if (int answer = bridge.backAnnotate(path.c_str(), choice.layout.c_str()); answer != 0)
            return bridgeFailure(bridge, "The layout " + choice.layout + " could not be back-annotated", answer);
    std::vector<LayoutPartData> data;
    if (auto stop = readLayoutData(bridge, path, *design, data))
        return *stop;
    // A loop of its own ahead of the annotation: checking inside the loop below would leave
    // earlier parts changed when a later one is refused.
    for (std::size_t p = 0; p < design->parts.size(); ++p)
        if (auto refused = unreadableText(design->parts[p], data[p]))
            return *refused;
    LayoutResult result;
    result.outcome = LayoutOutcome::Done;
    // The annotator counts directly into result, which is returned once every part is done.
    PartAnnotator annotator(doc, result);
    for (std::size_t p = 0; p < design->parts.size(); ++p)
        annotator.Annotate(design->parts[p], data[p]);
    return result;
}

} // namespace browser
