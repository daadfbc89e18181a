/*
 * Turns one configuration of an open drawing into a plain record that export writers can format
 * without the document. CollectBoardDesign selects the configuration, has ReadPart copy each part
 * with its package, component and node rows, and then walks the node records. PinReference turns
 * each part and row found there into a label and a pin. It works on the finished BoardPart, so the
 * parts have to be collected before the nets.
 */
#include "browser/exports/board_design.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/spice_text.h"
#include "common/control_bytes.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <cctype>
#include <utility>

namespace browser {

namespace {

// The text of the instance row named rowName; empty without such a row and
// "-" for a value the part does not know.
std::string PropertyNamed(const Part& part, const char* rowName)
{
    for (int row = 0; row < part.instanceRowCount; ++row) {
        const char* name = part.InstanceRow(row).name;
        // A row may have no name, and a string_view must not be built from a null pointer. The
        // first row with the name wins.
        if (name && std::string_view(name) == rowName) {
            const std::string& value = part.GetProperty(row);
            return value == kUnknown ? std::string(kNone) : value;
        }
    }
    return {};
}

// Where the word (any case) stands in the caption as a word of its own:
// after the start or a blank, and before a blank or the end; npos when it
// does not.
std::size_t FindWord(std::string_view caption, std::string_view word)
{
    // Only the caption is lowered, so word must be passed in lower case. A rejected hit resumes
    // one character on: in "nodeset node" the hit at 0 fails because "s" follows, and the one at 8
    // is returned.
    const std::string lower = platform::asciiLower(caption);
    for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
        const bool startsWord = at == 0 || caption[at - 1] == ' ';
        const std::size_t end = at + word.size();
        const bool endsWord = end == caption.size() || caption[end] == ' ';
        if (startsWord && endsWord)
            return at;
    }
    return std::string::npos;
}

BoardComponent CopyComponent(const Component& c)
{
    BoardComponent out;
    out.name = c.name;
    // A missing gate still gets an empty pin list, so that a part's gateIndex keeps pointing at
    // its own section.
    for (const auto& gate : c.gates)
        out.sections.push_back(gate ? gate->lines : std::vector<std::string>{});
    if (!c.attributes.empty() && c.attributes[0]) {
        // Name and pin in turn; the swap entry (a "*" text) stands alone.
        std::vector<const std::string*> words;
        for (const std::string& line : c.attributes[0]->lines)
            if (line.empty() || line[0] != '*')
                words.push_back(&line);
        // The lines VCC, 14, GND, 7 give the pairs (VCC, 14) and (GND, 7). A last word without a
        // partner is dropped.
        for (std::size_t i = 0; i + 1 < words.size(); i += 2)
            out.hiddenPins.emplace_back(*words[i], *words[i + 1]);
    }
    out.pinoutText = c.GetPinoutText();
    out.swapText = c.GetSwapLine();
    return out;
}

// A section beyond the component's: the part has no pin list, and the user
// is told once how to mend it.
void TellLostSection(CBrowserApp& app, const Part& part)
{
    // The flag belongs to the application, so after the first message later parts stay silent,
    // even those of another model.
    if (std::exchange(app.lostSectionTold, true))
        return;
    platform::messages().show(
        "Mechanical properties for model " + part.name +
            "\r\nhave been set to an unknown state\r\nIf you are exporting to a layout program\r\n"
            "you must delete all parts using this model\r\nclose and save the drawing, then re-open "
            "it\r\nand get the " +
            part.name + " model from the library and place\r\neach instance again",
        "", platform::mb::Ok);
}

// The package side of a part: its package instance, component and the pins
// of its section.
void ReadPackage(const SpiceDoc& doc, const Part& part, BoardPart& out)
{
    const bool validPackage = part.packageIndex >= 0 && part.packageIndex < static_cast<int>(doc.partArrays.size()) &&
                              doc.partArrays[static_cast<std::size_t>(part.packageIndex)];
    if (validPackage) {
        const PartArray& pa = *doc.partArrays[static_cast<std::size_t>(part.packageIndex)];
        out.packaged = true;
        out.packageLabel = pa.refDes;
        out.packageRefNumber = pa.refNumber;
    }
    // The key is made from the two indexes alone: package 2 and instance 0 give "2:0".
    if (part.packageIndex >= 0 && part.instanceIndex >= 0)
        out.packageKey = std::to_string(part.packageIndex) + ":" + std::to_string(part.instanceIndex);
    if (const Component* c = doc.ComponentOf(part)) {
        out.component = CopyComponent(*c);
        out.firstSectionPinCount = c->GetGatePinCount();
        // A section without a gate yields a pin list that is present but empty, which differs from
        // having no sectionPins at all. A negative gateIndex leaves sectionPins unset and shows no
        // message.
        if (part.gateIndex >= 0 && part.gateIndex < static_cast<int>(out.component->sections.size()))
            out.sectionPins = out.component->sections[static_cast<std::size_t>(part.gateIndex)];
        else if (part.gateIndex >= 0)
            TellLostSection(doc.app(), part);
    }
}

std::string TypeText(const SpiceDoc& doc, const Part& part, const BoardPart& out)
{
    // The component's name wins over the "Type" property. The class name is the last resort and is
    // used just for a part without a component instance; a part that has an instance but neither
    // name nor type gives an empty text.
    if (out.component)
        return out.component->name;
    if (!IsUnsetValue(out.type))
        return out.type;
    if (!doc.InstanceOf(part))
        return std::string(part.runtimeClass().name());
    return {};
}

BoardPart ReadPart(SpiceDoc& doc, Part& part, bool zone)
{
    BoardPart out;
    out.partId = part.partId;
    out.letter = part.letter;
    out.className = std::string(part.runtimeClass().name());
    out.refDes = part.refDes;
    out.value = PropertyNamed(part, kRowValue);
    out.partNumber = PropertyNamed(part, kRowPartNumber);
    out.type = PropertyNamed(part, kRowType);
    out.symbolVariant = part.symbolVariant;
    ReadPackage(doc, part, out);
    // TypeText reads out.component and out.type, so it has to follow both ReadPackage and the
    // reading of the properties.
    out.typeText = TypeText(doc, part, out);
    for (int row = 0; row < part.instanceRowCount; ++row) {
        const PartPropertyEntry& entry = part.InstanceRow(row);
        if (!IsNodeMode(entry.mode))
            continue;
        // The original row index is stored along with the data because the node records refer to
        // rows by it, and rows that are not nodes are left out of this list.
        out.nodeRows.push_back(
            {row, PcbPinName(entry.name ? entry.name : ""), part.GetProperty(row), entry.mode == pmode::OptionalNode});
    }
    if (zone)
        WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) { out.zone = d.GetDrawingZone(part.partId); });
    return out;
}

// The pin of a net entry: on a part with a section, the section's pin at the
// row's place among the pin rows, under the package's label; otherwise the
// row's place among all node rows, counted from 1.
BoardPinRef PinReference(const BoardPart& part, int row)
{
    BoardPinRef ref{part.refDes, {}};
    if (part.sectionPins && part.packaged) {
        // Counts the mandatory node rows ahead of the wanted one. With rows 0, 1 (optional) and 2,
        // row 2 gets the ordinal 1 and so the section's second pin.
        int ordinal = 0;
        bool pinRow = false;
        for (const BoardNodeRow& r : part.nodeRows) {
            if (r.row == row) {
                pinRow = !r.optional;
                break;
            }
            if (!r.optional)
                ++ordinal;
        }
        // An optional row, or one that is not a node row, takes place 0. An ordinal past the end
        // of the section gives an empty pin name.
        if (!pinRow)
            ordinal = 0;
        const std::vector<std::string>& pins = *part.sectionPins;
        ref.pin = ordinal < static_cast<int>(pins.size()) ? pins[static_cast<std::size_t>(ordinal)] : std::string();
        ref.label = part.packageLabel;
        return ref;
    }
    // Here optional rows count as well. The third node row becomes pin "3" unless a section
    // without a valid package supplies a name for that place; a row that is not found leaves the
    // pin empty.
    for (std::size_t count = 0; count < part.nodeRows.size(); ++count)
        if (part.nodeRows[count].row == row) {
            const std::vector<std::string>* pins = part.sectionPins ? &*part.sectionPins : nullptr;
            ref.pin = pins && count < pins->size() ? (*pins)[count] : std::to_string(count + 1);
            break;
        }
    return ref;
}

// Marks the document as running a layout export for the life of a scope.
class PcbExportMark {
public:
    PcbExportMark(SpiceDoc& doc, bool on) : doc_(doc), on_(on)
    {
        if (on_)
            doc_.pcbExportRunning = true;
    }
    ~PcbExportMark()
    {
        // The flag is cleared, not set back to an earlier value, so two active marks on one
        // document must not be nested.
        if (on_)
            doc_.pcbExportRunning = false;
    }
    // A copy would clear the flag when it is destroyed, while the first mark is still in scope.
    PcbExportMark(const PcbExportMark&) = delete;
    PcbExportMark& operator=(const PcbExportMark&) = delete;

private:
    SpiceDoc& doc_;
    bool on_;
};

} // namespace

std::string PcbPinName(std::string_view caption)
{
    // "node" is looked for first and "analog" is tried just when it is absent, wherever the two
    // stand in the caption.
    std::size_t at = FindWord(caption, "node");
    std::size_t length = 4;
    if (at == std::string::npos) {
        at = FindWord(caption, "analog");
        length = 6;
    }
    std::string name;
    if (at == 0) {
        name = std::string(caption.substr(length));
    } else if (at != std::string::npos) {
        // Everything from the word onwards is dropped, a number behind it included.
        name = std::string(caption.substr(0, at));
    } else {
        // Trimming first makes the next blank the one after the first word. "pos input" has it at
        // 3, the erase leaves " input", and the last trim removes the blank; a single word stays
        // whole.
        name = platform::trimmed(caption, " ");
        const std::size_t blank = name.find(' ', 1);
        if (blank != std::string::npos)
            name.erase(0, blank);
    }
    return platform::trimmed(name, " ");
}

std::string LeftAligned(std::string_view text, std::size_t width)
{
    std::string out(text);
    // A text already as wide as the column is kept in full and gets no blank behind it.
    if (out.size() < width)
        out.append(width - out.size(), ' ');
    return out;
}

void UnwritableTexts::Check(std::string_view owner, std::string_view what, std::string_view text,
                            std::string_view delimiters)
{
    // The first refusal sticks, so a caller can check a whole series of texts and ask for the
    // result once at the end.
    if (!refusal_.empty())
        return;
    if (const std::size_t at = korvalen::FirstUnwritableByte(text, delimiters); at != std::string_view::npos)
        refusal_ = korvalen::UnwritableTextMessage(owner, target_, what, text, at);
}

std::optional<BoardDesign> CollectBoardDesign(SpiceDoc& doc, int config, const BoardCollectOptions& options,
                                              std::string& error)
{
    if (!doc.drawing.IsAttached()) {
        error = "The drawing is not open.";
        return std::nullopt;
    }
    // The negative value has to be resolved before it is compared with selectedConfig below.
    if (config < 0)
        config = doc.currentConfigNumber;
    // Set before SelectConfig so that the refresh runs under the mark. The destructor clears it on
    // every return below.
    PcbExportMark mark(doc, options.markPcbExport);
    if (doc.drawing.GetDirty() || config != doc.selectedConfig)
        doc.SelectConfig(config);
    const CConfig* record = doc.FindConfig(config);
    if (!record) {
        error = "The drawing has no configuration " + std::to_string(config) + ".";
        return std::nullopt;
    }
    BoardDesign design;
    design.projectName = doc.drawing.GetProjName();
    design.projectPath = doc.drawing.GetProjPathName();
    // Maps a part id to its place in design.parts, with -1 for parts outside this configuration.
    // The two numbers differ as soon as one part is left out.
    std::vector<int> indexOfPart(static_cast<std::size_t>(doc.partCount()), -1);
    for (int id : doc.PartsInConfig(config)) {
        Part* part = doc.partAt(id);
        if (!part)
            continue;
        // The repair has to come before ReadPart, which copies the package data as it finds them.
        if (options.repairPackages)
            doc.CheckComponentData(*part, true);
        indexOfPart[static_cast<std::size_t>(id)] = static_cast<int>(design.parts.size());
        design.parts.push_back(ReadPart(doc, *part, options.zones));
    }
    for (const auto& node : record->nodeRecords) {
        if (!node)
            continue;
        BoardNet net{node->name, {}};
        for (const auto& pin : node->pins) {
            // A pin whose part index lies outside the table is skipped before it is used as a
            // subscript.
            if (!pin || pin->part < 0 || pin->part >= static_cast<int>(indexOfPart.size()))
                continue;
            const int index = indexOfPart[static_cast<std::size_t>(pin->part)];
            if (index >= 0)
                net.pins.push_back(PinReference(design.parts[static_cast<std::size_t>(index)], pin->row));
        }
        // A record whose pins all belong to parts outside the configuration leaves no net. Records
        // that share a name are kept as separate entries.
        if (!net.pins.empty())
            design.nets.push_back(std::move(net));
    }
    return design;
}

} // namespace browser
