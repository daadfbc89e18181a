/*
 * Turns a board design into logical library text and, separately, checks whether its names can be
 * written in that format. Both public functions walk the design through ForEachLibraryPart, so the
 * check sees the same parts, keys and footprints as the writer. For a part with a component, both
 * split the pinout text with ReadPinout: the writer builds its net, xlat and swap lines from the
 * pieces, while the check tests each piece. Text is built with bare "\n" and gets its "\r\n" ends
 * in one last pass. The writer itself refuses nothing.
 */
#include "browser/exports/logical_library.h"

#include "browser/exports/pinout_tokens.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace browser {

namespace {

// The key the library lists a part under: its part number, else its letter.
std::string LibraryKey(const BoardPart& part)
{
    // "-" counts as no part number, so parts of letter R whose number is empty or "-" all share
    // the key "R".
    return part.partNumber.empty() || part.partNumber == "-" ? std::string(1, part.letter) : part.partNumber;
}

// An empty result stands for "no footprint": the writer turns such a part into an error line
// instead of a part definition.
std::string Footprint(const BoardPart& part)
{
    return part.type == "-" || part.type == "unknown" ? std::string() : part.type;
}

// The separator goes before each item but the first, so an empty list gives empty text, and
// callers that add parentheses get "()".
std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + items[i];
    return text;
}

// The names of the part's pin rows, only as many as the component's first
// section has pins when it has any.
std::vector<std::string> PinNames(const BoardPart& part)
{
    std::vector<std::string> names;
    for (const BoardNodeRow& row : part.nodeRows)
        if (!row.optional)
            names.push_back(row.pinName);
    // The count is tested for being positive before the cast, since a negative one would turn into
    // a huge size. The list is only cut, not padded: with a count of 3, eight names become the
    // first three and two names stay two.
    if (part.firstSectionPinCount > 0 && names.size() > static_cast<std::size_t>(part.firstSectionPinCount))
        names.resize(static_cast<std::size_t>(part.firstSectionPinCount));
    return names;
}

// Numbered(3) gives "(1, 2, 3)": the footprint's pins count from 1, not 0.
std::string Numbered(std::size_t count)
{
    std::vector<std::string> numbers;
    for (std::size_t i = 1; i <= count; ++i)
        numbers.push_back(std::to_string(i));
    return "(" + Joined(numbers) + ")";
}

// The component's pinout read back: each section's pins as a tuple, and a
// net line for each name=pin pair after the ":".
struct PinoutTuples {
    std::vector<std::string> sections;
    std::string netLines;
    std::vector<std::string> netNames; // as the net lines write them
    std::vector<std::string> pins;     // of the sections and the net lines
};

// Takes its text by value because popping tokens uses it up. The tokens X 1 2 3 ; 4 5 6 : VCC = 14
// give the sections "(1, 2, 3)" and "(4, 5, 6)" and the line net "VCC" : (14). The section strings
// keep their parentheses and commas, which SectionsSwap splits again.
PinoutTuples ReadPinout(std::string text)
{
    PinoutTuples out;
    PopPinoutToken(text); // the component's name
    std::vector<std::string> pins;
    bool inPairs = false;
    auto endSection = [&] {
        out.sections.push_back("(" + Joined(pins) + ")");
        pins.clear();
    };
    std::vector<std::string> pair;
    for (std::string token = PopPinoutToken(text); !token.empty(); token = PopPinoutToken(text)) {
        if (inPairs) {
            if (token == ":" || token == ";")
                continue;
            pair.push_back(token);
            // A pair is complete at its third token: name, the token between, pin. The middle one
            // is dropped, and an incomplete pair at the end of the text writes nothing.
            if (pair.size() == 3) {
                out.netLines += "  net \"" + pair[0] + "\" : (" + pair[2] + ");\n";
                out.netNames.push_back(pair[0]);
                out.pins.push_back(pair[2]);
                pair.clear();
            }
        } else if (token == ";" || token == ":") {
            endSection();
            // The switch to pairs is one-way: after the first ":" no token is read as a section
            // pin again.
            inPairs = token == ":";
        } else {
            pins.push_back(token);
            out.pins.push_back(token);
        }
    }
    // A ":" has already closed the last section; without one it is still open here. Either way
    // sections holds at least one tuple, "()" for a text without pins.
    if (!inPairs)
        endSection();
    return out;
}

// The swap line of a one-section component: the swap groups' pins.
std::string SingleSectionSwap(std::string swap)
{
    // The tokens 1 2 , 3 4 give "swap internal (((1, 2),(3, 4)));": the opening brings the first
    // group's parenthesis, each separator closes one group and opens the next, and the ending
    // closes the last.
    std::string line;
    bool written = false, groupHasPin = false;
    for (std::string token = PopPinoutToken(swap); !token.empty(); token = PopPinoutToken(swap)) {
        // The opening waits for the first token, so a swap text that holds only the component's
        // name yields no line at all.
        if (!written)
            line += "  swap internal (((";
        written = true;
        if (token == "," || token == ";") {
            line += "),(";
            groupHasPin = false;
        } else if (std::isalnum(static_cast<unsigned char>(token[0]))) {
            line += (groupHasPin ? ", " : "") + token;
            groupHasPin = true;
        }
    }
    return written ? line + ")));\n" : std::string();
}

// The swap line of a component of several sections: each section tuple
// again, with a swap group written in place of its first pin and its other
// pins left out.
std::string SectionsSwap(std::string swap, const std::vector<std::string>& sections)
{
    std::vector<std::string> groupText;
    std::unordered_map<std::string, std::size_t> groupOf;
    std::vector<std::string> pins;
    auto endGroup = [&] {
        // The group's index is the size before its text is pushed, so the pins must be mapped
        // first. try_emplace keeps a pin that appears in two groups with the first of them.
        for (const std::string& pin : pins)
            groupOf.try_emplace(pin, groupText.size());
        groupText.push_back("(" + Joined(pins) + ")");
        pins.clear();
    };
    for (std::string token = PopPinoutToken(swap); !token.empty(); token = PopPinoutToken(swap)) {
        if (token == "," || token == ";")
            endGroup();
        else if (std::isalnum(static_cast<unsigned char>(token[0])))
            pins.push_back(token);
    }
    // The last group has no separator after it. If it is empty it becomes "()", which no pin maps
    // to and which is therefore not written.
    endGroup();
    std::string line = "  swap internal (";
    bool commaDue = false;
    // A comma is held back until another item follows, so a pin that is left out cannot leave a
    // stray comma before a ")".
    auto write = [&](const std::string& item) {
        if (commaDue)
            line += ",";
        commaDue = false;
        line += item;
    };
    // With sections "(1, 2, 3)" and "(4, 5, 6)" and the groups 1 2 and 4 5, the line becomes "swap
    // internal (((1, 2),3),((4, 5),6));". Pins 1 and 4 bring in their whole group, 2 and 5 vanish,
    // 3 and 6 are copied.
    for (std::size_t s = 0; s < sections.size(); ++s) {
        if (s > 0)
            commaDue = true;
        std::string tuple = sections[s];
        for (std::string token = PopPinoutToken(tuple); !token.empty(); token = PopPinoutToken(tuple)) {
            if (token == "(" || token == ")") {
                write(token);
            } else if (token == ",") {
                commaDue = true;
            } else if (std::isdigit(static_cast<unsigned char>(token[0]))) {
                auto group = groupOf.find(token);
                if (group == groupOf.end()) {
                    write(token);
                } else {
                    std::string& text = groupText[group->second];
                    // Empty text marks a group that is already written. Its further pins also
                    // cancel the comma that came before them.
                    if (text.empty())
                        commaDue = false;
                    else
                        write(text);
                    text.clear();
                }
            }
        }
    }
    return line + ");\n";
}

std::string TranslationText(const BoardPart& part, const std::string& pinList, std::size_t pinCount)
{
    if (!part.component) {
        std::string text = "  xlat " + pinList + " to " + Numbered(pinCount) + ";\n";
        // Without a component nothing states which pins may swap; only a two-pin R, L or C with
        // symbol variant 0 is taken to be reversible.
        const bool twoPinPassive = (part.letter == 'R' || part.letter == 'L' || part.letter == 'C') && pinCount == 2 &&
                                   part.symbolVariant == 0;
        if (twoPinPassive)
            text += "  swap internal (((1, 2)));\n";
        return text;
    }
    const PinoutTuples pinout = ReadPinout(part.component->pinoutText);
    std::string text = pinout.netLines + "  xlat " + pinList + " to ";
    // Each section is an alternative target for the same pin list, joined by "or", so one logical
    // part can be placed in any section of the package.
    for (std::size_t s = 0; s < pinout.sections.size(); ++s)
        text += (s ? "\n    or " : "") + pinout.sections[s];
    text += ";\n";
    std::string swap = part.component->swapText;
    if (!swap.empty()) {
        PopPinoutToken(swap); // the component's name
        // A single section can list its swap groups directly; with several, the groups have to be
        // nested inside their section's tuple.
        text += pinout.sections.size() == 1 ? SingleSectionSwap(swap) : SectionsSwap(swap, pinout.sections);
    }
    return text;
}

// A name the library writes between double quotes, and one it writes bare
// among the punctuation of its statements.
constexpr std::string_view kQuotedDelimiters = "\"";
constexpr std::string_view kBareDelimiters = " \"(),;:{}";

// The pins a swap line may write: the swap text's tokens after the
// component's name that begin with a letter or digit.
std::vector<std::string> SwapPins(std::string swap)
{
    // The letter-or-digit test matches the one in SingleSectionSwap and SectionsSwap. If they pick
    // tokens differently, a pin could be written without having been checked.
    std::vector<std::string> pins;
    PopPinoutToken(swap); // the component's name
    for (std::string token = PopPinoutToken(swap); !token.empty(); token = PopPinoutToken(swap))
        if (std::isalnum(static_cast<unsigned char>(token[0])))
            pins.push_back(token);
    return pins;
}

// Checks the tokens after splitting, not the raw texts, whose separators are legitimate. Swap pins
// are checked on their own because the swap text can name pins that the pinout does not.
void CheckComponentTexts(const BoardComponent& component, const std::string& owner, UnwritableTexts& texts)
{
    const PinoutTuples pinout = ReadPinout(component.pinoutText);
    for (const std::string& net : pinout.netNames)
        texts.Check(owner, "supply net name", net, kQuotedDelimiters);
    for (const std::string& pin : pinout.pins)
        texts.Check(owner, "component pin", pin, kBareDelimiters);
    if (!component.swapText.empty())
        for (const std::string& pin : SwapPins(component.swapText))
            texts.Check(owner, "swap pin", pin, kBareDelimiters);
}

// Calls visit(part, key, footprint, first) for each part the library
// writes, in the order of the file: per key, its parts without a footprint
// (footprint empty) and the first part of each footprint; first marks the
// key's first part.
template <class Visit>
void ForEachLibraryPart(const BoardDesign& design, Visit&& visit)
{
    // Keys are collected in order of first appearance, which fixes the order of the file even when
    // parts of one key are scattered through the design.
    std::vector<std::string> keys;
    for (const BoardPart& part : design.parts)
        if (std::find(keys.begin(), keys.end(), LibraryKey(part)) == keys.end())
            keys.push_back(LibraryKey(part));
    for (const std::string& key : keys) {
        std::vector<std::string> writtenFootprints;
        bool firstPart = true;
        for (const BoardPart& part : design.parts) {
            if (LibraryKey(part) != key)
                continue;
            const std::string footprint = Footprint(part);
            // The flag is used up by the key's first part, before the duplicate test below can
            // skip anything. Footprints F1, F2, F1 under one key give two visits, the first of
            // them with first set.
            const bool first = std::exchange(firstPart, false);
            if (!footprint.empty()) {
                if (std::find(writtenFootprints.begin(), writtenFootprints.end(), footprint) != writtenFootprints.end())
                    continue;
                writtenFootprints.push_back(footprint);
            }
            visit(part, key, footprint, first);
        }
    }
}

// Expects text with bare "\n" ends; text that already had "\r\n" would come out with two carriage
// returns.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

std::string LogicalLibraryText(const BoardDesign& design)
{
    std::string text = "loglib\n";
    ForEachLibraryPart(design,
                       [&](const BoardPart& part, const std::string& key, const std::string& footprint, bool first) {
                           if (footprint.empty()) {
                               text += "**** Error: No footprint for " + part.refDes + "\n";
                               return;
                           }
                           const std::vector<std::string> pins = PinNames(part);
                           const std::string pinList = "(" + Joined(pins) + ")";
                           const std::string letter(1, part.letter);
                           // The generic part maps its pins one to one onto 1..n and takes the
                           // footprint of the key's first part; the component's own pin numbers
                           // appear only in the physical parts below.
                           if (first)
                               text += "\npart \"" + key + "\" : class " + letter + " " + footprint + " {\n  pin " +
                                       pinList + ";\n  xlat " + pinList + " to " + Numbered(pins.size()) + ";\n}\n";
                           text += "part \"" + key + "_" + footprint + "\" : class " + letter + " " + footprint +
                                   " {\n  pin " + pinList + ";\n" + TranslationText(part, pinList, pins.size()) + "}\n";
                       });
    return WithCrLf(text + "\nend.\n");
}

std::string LogicalLibraryRefusal(const BoardDesign& design)
{
    UnwritableTexts texts("logical library");
    ForEachLibraryPart(design, [&](const BoardPart& part, const std::string& key, const std::string& footprint, bool) {
        const std::string owner = "part " + part.refDes;
        // Such a part writes nothing but its reference designator, inside the error line, so its
        // other names need no check.
        if (footprint.empty()) {
            texts.Check(owner, "reference designator", part.refDes);
            return;
        }
        texts.Check(owner, "part number", key, kQuotedDelimiters);
        texts.Check(owner, "footprint", footprint, kBareDelimiters);
        for (const std::string& pin : PinNames(part))
            texts.Check(owner, "pin name", pin, kBareDelimiters);
        if (part.component)
            CheckComponentTexts(*part.component, owner, texts);
    });
    return texts.Refusal();
}

} // namespace browser
