/*
 * Turns a board design into the netlist texts of several PCB layout programs and can check
 * beforehand which texts a format cannot hold. The net-oriented writers (Tango and Tavrin, PADS,
 * Quenby Tollgate) first walk the parts, collecting the pins that components tie to named nets,
 * and then walk the nets, merging those pins in; that order matters because the net pass empties
 * what the part pass filled. The part-oriented writers (OrCAD/PCB II and WINBOARD) first build a
 * table of nets by board name and pin number, then print each part with its pins. Over-long or
 * illegal names are still written, with an error text on their line and the result's flagged mark
 * set where the result has one. The check for unwritable texts is separate: no writer here calls
 * it, so it has to be run by whoever wants it.
 */
#include "browser/exports/pcb_netlists.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace browser {

namespace {

// Text collected under a net name, for the pins that components tie to a
// named net; kept in the order the names first came, and taken out when
// their net is written.
class HiddenConnections {
public:
    // Texts added under one name are joined in call order, so each text must bring its own
    // separator, such as the "\r\n" or " " that the writers pass as suffix.
    void Add(const std::string& name, const std::string& text)
    {
        // The size before the push is the position the new entry is about to take; for a known
        // name try_emplace leaves the stored position alone, and the text goes to the old entry.
        auto [it, added] = index_.try_emplace(name, entries_.size());
        if (added)
            entries_.push_back({name, {}});
        entries_[it->second].second += text;
    }
    // The text under the name, which leaves the table; empty when none.
    std::string Take(const std::string& name)
    {
        auto it = index_.find(name);
        if (it == index_.end())
            return {};
        std::string text = std::move(entries_[it->second].second);
        // The entry stays in the vector so that the positions held in index_ remain valid. Its
        // name is cleared because a later Add of the same name makes a new entry, and ForEachLeft
        // would otherwise visit both.
        entries_[it->second].first.clear();
        index_.erase(it);
        return text;
    }
    // The names still in the table with their texts, in order.
    template <class F>
    void ForEachLeft(F&& visit) const
    {
        // Walks the vector, not the map, since an unordered_map would give the names in no
        // dependable order.
        for (const auto& [name, text] : entries_)
            if (index_.count(name))
                visit(name, text);
    }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    // Position in entries_ of each name that has not been taken yet.
    std::unordered_map<std::string, std::size_t> index_;
};

// Visits the parts once per physical part: a packaged part whose package
// label was listed already is passed over.
template <class F>
void ForEachPhysicalPart(const BoardDesign& design, F&& visit)
{
    std::unordered_set<std::string> listed;
    for (const BoardPart& part : design.parts) {
        // The label is recorded only for packaged parts, so unpackaged ones are visited every
        // time. With two parts packaged as U1, the first in the list stands for both, and its
        // type, value and component are the ones used.
        if (part.packaged && !listed.insert(part.packageLabel).second)
            continue;
        visit(part);
    }
}

// Adds the pins the part's component ties to named nets: label, separator,
// pin and suffix under each net name.
void AddHiddenPins(const BoardPart& part, HiddenConnections& hidden, const std::string& separator,
                   const std::string& suffix)
{
    // Only a packaged part has a label to write the pins under, and the component pointer may be
    // null.
    if (!part.packaged || !part.component)
        return;
    for (const auto& [net, pin] : part.component->hiddenPins)
        hidden.Add(net, part.packageLabel + separator + pin + suffix);
}

// The walk over the nets that the net-oriented formats share: a net opens
// where its name differs from the entry before, its pins follow, and it
// closes where the next entry's name differs. The last entry closes with
// `last` instead.
struct NetWalk {
    // WalkNets calls all four without testing them, and an empty std::function throws when called,
    // so each must be set.
    std::function<void(const BoardNet&)> open;
    std::function<void(const BoardPinRef&)> pin;
    std::function<void()> close;
    std::function<void()> last;
};

// Compares neighbours only, so entries of one net must stand next to each other; a name that
// returns later opens a second time. Entries A, A, B give open(A), the pins of both A entries,
// close, open(B), its pins, last. An empty net list calls none of the four.
void WalkNets(const BoardDesign& design, const NetWalk& walk)
{
    const auto& nets = design.nets;
    for (std::size_t i = 0; i < nets.size(); ++i) {
        if (i == 0 || nets[i].name != nets[i - 1].name)
            walk.open(nets[i]);
        for (const BoardPinRef& ref : nets[i].pins)
            walk.pin(ref);
        if (i + 1 == nets.size())
            walk.last();
        else if (nets[i + 1].name != nets[i].name)
            walk.close();
    }
}

// The value column of a part: its value, else its part number.
std::string ValueOrPartNumber(const BoardPart& part)
{
    // A value of "-" counts as no value. The part number is returned as it is, even when empty.
    return part.value.empty() || part.value == "-" ? part.partNumber : part.value;
}

// The part number line of Tango and Tavrin PWB: the part number, else the
// value, else "-".
std::string PwbNumber(const BoardPart& part)
{
    // "-" and "unknown" are treated like an empty number. For example, number "unknown" with value
    // "10k" gives "10k", and with an empty value gives "-".
    const std::string& number = part.partNumber;
    if (number.empty() || number == "-" || number == "unknown")
        return part.value.empty() ? "-" : part.value;
    return number;
}

// Collects the error texts of one line: the first error is written with
// the line's error mark, a later one without.
class LineErrors {
public:
    // Takes both wordings because only the order of the checks decides which one is needed: the
    // first call finds text_ empty and uses the marked form.
    void Add(const std::string& first, const std::string& later) { text_ += text_.empty() ? first : later; }
    bool any() const { return !text_.empty(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// An empty text passes. The cast is needed because isalnum is undefined for negative char values,
// which bytes above 127 can be.
bool AllLettersOrDigits(const std::string& text)
{
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Accepts letters, digits and the listed punctuation, so a blank, a comma or a bracket makes the
// name illegal; an empty name passes.
bool LegalPadsNetName(const std::string& name)
{
    static constexpr std::string_view kAllowed = "~!#$%_-=+|/.:;<>";
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && kAllowed.find(c) == std::string_view::npos)
            return false;
    return true;
}

// The fixed texts of one PADS variant and its limit for net names. Headers and closing start with
// "\r\n", which ends whatever line was written before them.
struct PadsForm {
    const char* partHeader;
    const char* netHeader;
    const char* signalPrefix;
    const char* closing;
    // The longest length still accepted: with 12, a name of 12 characters passes and one of 13 is
    // marked.
    std::size_t longestNetName;
};

// The variant's integer value picks the row, so the rows must stay in the order of PadsVariant.
const PadsForm& PadsFormOf(PadsVariant variant)
{
    static const PadsForm forms[] = {
        {"\r\n*PADS2000*\r\n*PART*\r\n", "\r\n*NET*\r\n", "*SIGNAL* ", "\r\n*END*", 47},
        {"\r\n*PADS-PCB\r\n*Part*\r\n", "\r\n*PADS-PCB\r\n*Net\r\n", "*Sig ", "\r\n*End", 6},
        {"\r\n*PADS-PCB\r\n*Part*\r\n", "\r\n*PADS-PCB\r\n*Net\r\n", "*Sig ", "\r\n*End", 12},
        {"\r\n*PADS-PCB*\r\n*PART*\r\n", "\r\n*NET*\r\n", "*SIGNAL* ", "\r\n*END*", 12},
    };
    return forms[static_cast<int>(variant)];
}

// The nets of the pin numbers 1 to 999 of each board name, from the net
// list and then from the components' named pins where the drawing leaves a
// pin without a net.
using PinNetTable = std::unordered_map<std::string, std::map<int, std::string>>;

// The pin number a pin name writes as "%d" (1 to 999); 0 for any other name.
int PinNumber(const std::string& pin)
{
    // Three characters at most keep the number within 999, and a leading zero is turned down
    // because "%d" would not write it: "012" gives 0, not 12.
    if (pin.empty() || pin.size() > 3 || pin[0] == '0')
        return 0;
    int number = 0;
    auto [end, ec] = std::from_chars(pin.data(), pin.data() + pin.size(), number);
    // The whole name must be consumed. For "12A" from_chars stops at the A, so the result is 0,
    // which callers read as "not a numbered pin".
    return ec == std::errc() && end == pin.data() + pin.size() ? number : 0;
}

// Keyed by the pin reference's label and then by number. When a pin occurs in several nets, the
// last one in the list wins.
PinNetTable PinNets(const BoardDesign& design)
{
    PinNetTable table;
    for (const BoardNet& net : design.nets)
        for (const BoardPinRef& ref : net.pins)
            if (const int k = PinNumber(ref.pin))
                table[ref.label][k] = net.name;
    return table;
}

// Has to run for a part before its pins are written, since it completes the same table that
// ForEachNumberedPin reads.
void AddHiddenPinNets(const BoardPart& part, PinNetTable& table)
{
    if (!part.packaged || !part.component)
        return;
    for (const auto& [net, pin] : part.component->hiddenPins)
        if (const int k = PinNumber(pin))
            table[part.packageLabel].try_emplace(k, net);
}

// Writes the numbered pins of a part: every numbered pin of a packaged
// part, and those of an unpackaged part up to its first pin without a net.
template <class F>
void ForEachNumberedPin(const BoardPart& part, const PinNetTable& table, F&& write)
{
    // The table is filled under ref.label and packageLabel but read under boardName(), so pins are
    // found only where these texts agree.
    auto it = table.find(part.boardName());
    if (it == table.end())
        return;
    int expected = 1;
    for (const auto& [k, net] : it->second) {
        // Relies on the map giving the numbers in ascending order. An unpackaged part with nets on
        // pins 1, 2 and 4 writes 1 and 2 and stops at 4, where 3 was expected; one without pin 1
        // writes nothing.
        if (!part.packaged && k != expected++)
            return;
        write(k, net);
    }
}

// ---- what a format can hold ---------------------------------------------------

// Which text a format writes in a part's value column.
enum class ValueColumn { None, PwbNumber, ValueOrPartNumber };

// What PcbNetlistRefusal needs to know about a format. The delimiters are characters that have a
// meaning in the format's own syntax, so a text containing one could not be read back as a single
// field.
struct PcbFormatRules {
    bool writesHead; // the drawing's name and path
    // Used only when writesHead is set.
    std::string_view headDelimiters;
    std::string_view partDelimiters; // a part's name, type and value
    std::string_view netDelimiters;  // net and pin names
    // Must name the same helper that the format's writer calls, or the check looks at a text other
    // than the one written.
    ValueColumn value;
    bool numberedPinsOnly; // pins written as numbers: only their nets' names appear
};

const PcbFormatRules& RulesOf(PcbNetlistFormat format)
{
    // In the order of PcbNetlistFormat.
    static const PcbFormatRules kRules[] = {
        {false, "", "[]()", "[]()", ValueColumn::PwbNumber, false},
        {false, "", "", "", ValueColumn::None, false},
        {false, "", "", "'", ValueColumn::ValueOrPartNumber, false},
        {false, "", "(){} ", "(){} ", ValueColumn::ValueOrPartNumber, true},
        {true, "\"", "\",;`", "() ", ValueColumn::ValueOrPartNumber, true},
    };
    return kRules[static_cast<int>(format)];
}

std::string PartOwner(const std::string& name)
{
    return "part " + name;
}

// Checks the texts a writer takes from the part itself. The owner shown is the reference
// designator, with the board name standing in when that is empty.
void CheckPartTexts(const BoardPart& part, const PcbFormatRules& rules, UnwritableTexts& texts)
{
    const std::string owner = PartOwner(part.refDes.empty() ? part.boardName() : part.refDes);
    texts.Check(owner, "board name", part.boardName(), rules.partDelimiters);
    texts.Check(owner, "type", part.typeText, rules.partDelimiters);
    if (rules.value == ValueColumn::PwbNumber)
        texts.Check(owner, "part number", PwbNumber(part), rules.partDelimiters);
    else if (rules.value == ValueColumn::ValueOrPartNumber)
        texts.Check(owner, "value", ValueOrPartNumber(part), rules.partDelimiters);
    if (!part.packaged || !part.component)
        return;
    for (const auto& [net, pin] : part.component->hiddenPins) {
        if (!rules.numberedPinsOnly)
            texts.Check(owner, "pin name", pin, rules.netDelimiters);
        // In a numbered format a tied pin without a number is not written, so neither is its net
        // name, and a delimiter in it does no harm.
        if (!rules.numberedPinsOnly || PinNumber(pin) != 0)
            texts.Check(owner, "net name", net, rules.netDelimiters);
    }
}

void CheckNetTexts(const BoardNet& net, const PcbFormatRules& rules, UnwritableTexts& texts)
{
    // A numbered format writes a net's name only beside a numbered pin, so a net without such a
    // pin is not checked.
    const bool named = !rules.numberedPinsOnly || std::any_of(net.pins.begin(), net.pins.end(),
                                                              [](const auto& ref) { return PinNumber(ref.pin) != 0; });
    if (named)
        texts.Check("net " + net.name, "name", net.name, rules.netDelimiters);
    // These formats take no labels from the nets; the board names they write are checked with the
    // parts.
    if (rules.numberedPinsOnly)
        return;
    for (const BoardPinRef& ref : net.pins) {
        texts.Check(PartOwner(ref.label), "board name", ref.label, rules.partDelimiters);
        texts.Check(PartOwner(ref.label), "pin name", ref.pin, rules.netDelimiters);
    }
}

} // namespace

// Goes through the parts with the same once-per-package walk as the writers, so a part they pass
// over cannot cause a refusal by its own texts.
std::string PcbNetlistRefusal(const BoardDesign& design, PcbNetlistFormat format, std::string_view formatName)
{
    const PcbFormatRules& rules = RulesOf(format);
    UnwritableTexts texts(std::string(formatName) + " netlist");
    if (rules.writesHead) {
        texts.Check("drawing", "name", design.projectName, rules.headDelimiters);
        texts.Check("drawing", "path", design.projectPath, rules.headDelimiters);
    }
    ForEachPhysicalPart(design, [&](const BoardPart& part) { CheckPartTexts(part, rules, texts); });
    for (const BoardNet& net : design.nets)
        CheckNetTexts(net, rules, texts);
    return texts.Refusal();
}

// ---- Tango and Tavrin PWB ------------------------------------------------------

std::string PwbNetlistText(const BoardDesign& design, PwbVariant variant)
{
    std::string text;
    HiddenConnections hidden;
    ForEachPhysicalPart(design, [&](const BoardPart& part) {
        text += "[\r\n" + part.boardName() + "\r\n";
        // Nothing is written here: the pins wait under their net names, as "U1-14\r\n" for pin 14
        // of U1, until the net walk below asks for them.
        AddHiddenPins(part, hidden, "-", "\r\n");
        text += part.typeText + "\r\n";
        text += PwbNumber(part) + "\r\n";
        if (variant == PwbVariant::Tavrin)
            text += "\r\n\r\n\r\n";
        text += "]\r\n";
    });
    // Taking a net's hidden pins as it opens puts them before its drawn pins and removes them from
    // the table, so what is left at the end belongs to names that the net list does not have.
    WalkNets(design, {
                         [&](const BoardNet& net) { text += "(\r\n" + net.name + "\r\n" + hidden.Take(net.name); },
                         [&](const BoardPinRef& ref) { text += ref.label + "-" + ref.pin + "\r\n"; },
                         [&] { text += ")\r\n"; },
                         [&] {
                             // The last drawn net must be closed before the remaining names follow
                             // as nets of their own.
                             text += ")\r\n";
                             hidden.ForEachLeft([&](const std::string& name, const std::string& lines) {
                                 text += "(\r\n" + name + "\r\n" + lines + ")\r\n";
                             });
                         },
                     });
    return text;
}

// ---- PADS -------------------------------------------------------------------------

bool PadsHasPartListFile(PadsVariant variant) noexcept
{
    return variant == PadsVariant::Ascii1 || variant == PadsVariant::Ascii2;
}

// Builds the part section and the net section separately, because the variants with a part list
// file put them into two texts and the others join them into one.
LayoutNetlistTexts PadsNetlistTexts(const BoardDesign& design, PadsVariant variant)
{
    const PadsForm& form = PadsFormOf(variant);
    const bool ascii = PadsHasPartListFile(variant);
    LayoutNetlistTexts out;
    std::string parts = form.partHeader;
    HiddenConnections hidden;
    ForEachPhysicalPart(design, [&](const BoardPart& part) {
        const std::string& name = part.boardName();
        LineErrors errors;
        if (ascii && !AllLettersOrDigits(name))
            errors.Add("\t\t**Error Illegal reference string. ", "Illegal reference string. ");
        // The packaged and unpackaged wordings differ only in the mark, and the mark shows only if
        // this is the line's first error. In an ASCII variant "R-10000" fails both checks and ends
        // in "**Error Illegal reference string. Reference string too long."
        if (name.size() > 6)
            errors.Add(std::string(part.packaged ? "\t\tError " : "\t\t**Error ") + "Reference string too long.",
                       "Reference string too long.");
        out.flagged = out.flagged || errors.any();
        parts += LeftAligned(name, 6) + " " + part.typeText + errors.text() + "\r\n";
        AddHiddenPins(part, hidden, ".", " ");
    });
    std::string nets;
    if (ascii) {
        // The part list gets its own "*End" here, while form.closing ends the net text in every
        // variant.
        out.partList = parts + "*End";
        nets = form.netHeader;
    } else {
        nets = parts + form.netHeader;
    }
    WalkNets(design, {
                         [&](const BoardNet& net) {
                             LineErrors errors;
                             if (!LegalPadsNetName(net.name))
                                 errors.Add("\t\t**Error Illegal netname. ", "Illegal netname. ");
                             if (net.name.size() > form.longestNetName)
                                 errors.Add("\t\t**Error Netname too long.", "Netname too long.");
                             out.flagged = out.flagged || errors.any();
                             nets += form.signalPrefix + net.name + errors.text() + "\r\n" + hidden.Take(net.name);
                         },
                         [&](const BoardPinRef& ref) { nets += ref.label + "." + ref.pin + " "; },
                         [&] { nets += "\r\n"; },
                         [&] {
                             // The last net's line is left open at this point; the "\r\n" that
                             // begins each remaining net, or form.closing, ends it.
                             hidden.ForEachLeft([&](const std::string& name, const std::string& pins) {
                                 // The prefix is made a std::string first because a literal and a
                                 // const char* cannot be added.
                                 nets += "\r\n" + std::string(form.signalPrefix) + name + "\r\n" + pins;
                             });
                         },
                     });
    nets += form.closing;
    out.netlist = std::move(nets);
    return out;
}

// ---- Quenby Tollgate V6 --------------------------------------------------------

LayoutNetlistTexts QuenbyNetlistTexts(const BoardDesign& design)
{
    // Longest accepted package, reference and value: 19 characters pass, 20 are marked.
    constexpr std::size_t kLongestField = 19;
    LayoutNetlistTexts out;
    std::string parts = "#Korvalen formatted netlist for Quenby Tollgate V6\r\n#" +
                        LeftAligned("Reference Designator", 45) + " " + LeftAligned("Value", 46) + " Foot Print\r\n";
    HiddenConnections hidden;
    ForEachPhysicalPart(design, [&](const BoardPart& part) {
        const std::string& name = part.boardName();
        const std::string value = ValueOrPartNumber(part);
        // Package, reference and value are tested in this order, so the error mark goes with the
        // first of them that is too long.
        LineErrors errors;
        if (part.typeText.size() > kLongestField)
            errors.Add("\t\t**Error: Package string too long. ", "Package string too long. ");
        if (name.size() > kLongestField)
            errors.Add("\t\t**Error: Reference string too long. ", "Reference string too long. ");
        if (value.size() > kLongestField)
            errors.Add("\t\t**Error: Value string too long. ", "Value string too long. ");
        out.flagged = out.flagged || errors.any();
        parts += LeftAligned(name, 46) + " PART " + LeftAligned(value, 41) + " " + part.typeText + " " + errors.text() +
                 "\r\n";
        AddHiddenPins(part, hidden, "-", " ");
    });
    out.partList = std::move(parts);
    // A reference into the result, so the text the walk appends is already in place when out is
    // returned.
    std::string& nets = out.netlist;
    WalkNets(design, {
                         [&](const BoardNet& net) { nets += "NET '" + net.name + "' " + hidden.Take(net.name); },
                         [&](const BoardPinRef& ref) { nets += ref.label + "-" + ref.pin + " "; },
                         [&] { nets += "\r\n"; },
                         [&] {
                             // Each remaining net brings a "\r\n" in front, which ends the last
                             // drawn net's line; when no name remains, the text stops after the
                             // last pin and its blank.
                             hidden.ForEachLeft([&](const std::string& name, const std::string& pins) {
                                 nets += "\r\nNET '" + name + "' " + pins + "\r\n";
                             });
                         },
                     });
    return out;
}

// ---- OrCAD/PCB II and WINBOARD -------------------------------------------------

std::string OrcadNetlistText(const BoardDesign& design)
{
    // A copy of its own, since the loop over the parts adds the components' tied pins to it.
    PinNetTable pinNets = PinNets(design);
    std::string text = "(\r\n {Korvalen formatted OrCAD/PCB II netlist}\r\n";
    ForEachPhysicalPart(design, [&](const BoardPart& part) {
        char number[16];
        // Part ids are written from one up in eight digits, so id 0 becomes "00000001".
        std::snprintf(number, sizeof number, "%08d", part.partId + 1);
        text += std::string(" ( ") + number + " " + part.typeText + " " + part.boardName() + " " +
                ValueOrPartNumber(part) + "\r\n";
        // Must come before the pins are written: a tied pin added afterwards would be missing from
        // this part's list.
        AddHiddenPinNets(part, pinNets);
        ForEachNumberedPin(part, pinNets, [&](int k, const std::string& net) {
            text += "  (" + std::to_string(k) + " " + net + ")\r\n";
        });
        text += " )\r\n";
    });
    return text + ")\r\n";
}

LayoutNetlistTexts WinboardNetlistTexts(const BoardDesign& design)
{
    constexpr std::size_t kLongestField = 14;
    LayoutNetlistTexts out;
    PinNetTable pinNets = PinNets(design);
    std::string& text = out.netlist;
    text = "WINBOARD\r\n";
    // refusedFrom is the first length that is marked, unlike the limits of the part fields below:
    // with 80, a name of 79 characters passes and one of 80 is marked. The value is written in
    // full either way.
    auto headLine = [&](char code, const std::string& value, std::size_t refusedFrom) {
        text += std::string("`") + code + " \"" + value + "\";";
        if (value.size() >= refusedFrom) {
            text += "\t\t*Error: length too long";
            out.flagged = true;
        }
        text += "\r\n";
    };
    headLine('T', design.projectName, 80);
    headLine('F', design.projectPath, 67);
    ForEachPhysicalPart(design, [&](const BoardPart& part) {
        const std::string value = ValueOrPartNumber(part);
        const std::string& name = part.boardName();
        // A packaged part is numbered by its package and any other by its own id, here without the
        // one that the OrCAD text adds.
        const int number = part.packaged ? part.packageRefNumber : part.partId;
        text += "`M " + part.typeText + ",," + value + "," + std::to_string(number) + "," + name + ",C,GR1";
        LineErrors errors;
        // The later wordings begin with a blank because the first ones end without one, so two
        // errors on a line stay apart.
        if (part.typeText.size() > kLongestField)
            errors.Add("\t\t**Error: Module name too long.", " Module name too long.");
        if (value.size() > kLongestField)
            errors.Add("\t\t**Error: Partname too long.", " Partname too long.");
        if (name.size() > kLongestField)
            errors.Add("\t\t**Error: Reference string too long.", " Reference string too long.");
        out.flagged = out.flagged || errors.any();
        text += errors.text() + "\r\n";
        AddHiddenPinNets(part, pinNets);
        // The pin lines follow the part's own line and come before the ";" that ends its entry, in
        // ascending pin order.
        ForEachNumberedPin(part, pinNets, [&](int k, const std::string& net) {
            text += "  (" + std::to_string(k) + " " + net + " X 0.0)\r\n";
        });
        text += ";\r\n";
    });
    return out;
}

} // namespace browser
