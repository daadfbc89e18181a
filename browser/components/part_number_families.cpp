/*
 * Describes coded part numbers as data and interprets that data. A Style text selects a family,
 * whose table entry gives the wizard letters, the ordered pieces of the number and the way its
 * tolerance text is found. Letter choices are indexes into the letter strings, so the order of
 * those strings ties the choices to both the number and the tolerance tables. Composing reads the
 * value code from the fields, so the encoding must be filled in beforehand.
 */
#include "browser/components/part_number_families.h"

#include <algorithm>
#include <utility>

namespace browser::components {

namespace {

using M = WizardMember;
using P = PieceKind;
using K = ValueCodeKind;

Piece Text(std::string_view text)
{
    return {P::Text, text};
}
Piece Entry(std::size_t from = 0)
{
    // The member here is only a filler to reach the positional `from`; entry pieces never read it.
    return {P::EntryName, {}, M::Tolerance, from};
}
Piece Sheet(std::string_view key)
{
    return {P::SheetAfter, key};
}
Piece Code()
{
    return {P::ValueCode};
}
Piece Letter(WizardMember member)
{
    return {P::Letter, {}, member};
}

// Builds the grammar table. Preset positions count from 0 in the finished number and must agree
// with the layout: a change to the length of one piece shifts the position of every letter after
// it. Each string_view refers to a string literal, so the entries can be kept for the life of the
// program.
std::vector<CodedFamily> MakeCodedFamilies()
{
    std::vector<CodedFamily> f;
    // With a five-character entry name, "C" stands at 5 and the code at 6 to 9, which puts the
    // tolerance at 10 and the failure rate at 11.
    f.push_back({PartFamily::Rlr,
                 K::FourChar,
                 {{M::Tolerance, "FG", 10}, {M::FailureRate, "PRST", 11}},
                 {Entry(), Text("C"), Code(), Letter(M::Tolerance), Letter(M::FailureRate)},
                 ToleranceKind::ByIndex,
                 "RLR"});
    // The entry name is used from character 3 on, because "RN" and the lead letter take the place
    // of its first three characters.
    f.push_back({PartFamily::Rn,
                 K::FourChar,
                 {{M::Lead, "CRN", 2},
                  {M::Characteristic, "HJKYCE", 5},
                  {M::Tolerance, "VTABDFG", 10},
                  {M::FailureRate, "PRST", 11}},
                 {Text("RN"), Letter(M::Lead), Entry(3), Letter(M::Characteristic), Code(), Letter(M::Tolerance),
                  Letter(M::FailureRate)},
                 ToleranceKind::ByIndex,
                 "RN_"});
    // Uses the "RN_" tolerance texts, which works because its tolerance letters are in the same
    // order as those of Rn. The six-character code fills 6 to 11, so both letters sit two places
    // later than in Rn.
    f.push_back({PartFamily::Rnc90,
                 K::SixChar,
                 {{M::Tolerance, "VTABDFG", 12}, {M::FailureRate, "PRST", 13}},
                 {Text("RNC90Y"), Code(), Letter(M::Tolerance), Letter(M::FailureRate)},
                 ToleranceKind::ByIndex,
                 "RN_"});
    // Tolerance has no letters and no position since the number does not carry it; its index
    // serves only to look up the tolerance text. The two sheet characters fill 7 and 8, ahead of
    // the lead letter at 9.
    f.push_back({PartFamily::RmChip,
                 K::Letter,
                 {{M::Lead, "BCW", 9},
                  {M::Characteristic, "EHKM", 6},
                  {M::FailureRate, "PRST", 14},
                  {M::Tolerance, "", kNoPosition}},
                 {Text("M55342"), Letter(M::Characteristic), Sheet("Sheet = "), Letter(M::Lead), Code(),
                  Letter(M::FailureRate)},
                 ToleranceKind::ByIndex,
                 "RM_Chip"});
    // The entry name loses its first character here. "G311P7" is the key of the tolerance table,
    // not the Style text, so the two must not be interchanged.
    f.push_back({PartFamily::G311P742,
                 K::FourChar,
                 {{M::Characteristic, "ABC", 12}, {M::Tolerance, "ABCDFG", 17}},
                 {Text("G311P742-"), Entry(1), Letter(M::Characteristic), Code(), Letter(M::Tolerance)},
                 ToleranceKind::ByIndex,
                 "G311P7"});
    f.push_back({PartFamily::G311P813,
                 K::SixChar,
                 {{M::Characteristic, "ABCD", 8}, {M::Tolerance, "VTQABCDFG", 15}, {M::Options, "EN", 16}},
                 {Text("G311P813"), Letter(M::Characteristic), Code(), Letter(M::Tolerance), Letter(M::Options)},
                 ToleranceKind::ByIndex,
                 "G311P8"});
    // Tolerance and failure rate are read from the end of the number, where the layout always puts
    // them, so their presets do not depend on the length of the entry name.
    f.push_back({PartFamily::Rbr,
                 K::FiveChar,
                 {{M::Terminals, "LU", 5},
                  {M::Tolerance, "TQAB", kSecondToLastCharacter},
                  {M::FailureRate, "PR", kLastCharacter}},
                 {Entry(), Letter(M::Terminals), Code(), Letter(M::Tolerance), Letter(M::FailureRate)},
                 ToleranceKind::ByIndex,
                 "RBR"});
    f.push_back({PartFamily::Rwr,
                 K::FourChar,
                 {{M::Terminals, "WSNZ", 5}, {M::Tolerance, "BDF", 10}, {M::FailureRate, "PRST", 11}},
                 {Entry(), Letter(M::Terminals), Code(), Letter(M::Tolerance), Letter(M::FailureRate)},
                 ToleranceKind::ByIndex,
                 "RWR"});
    // There is no tolerance choice: the "F" is fixed text, and with the Fixed kind the last field
    // is the tolerance text itself rather than a table key.
    f.push_back({PartFamily::Rer,
                 K::FourChar,
                 {{M::FailureRate, "PR", kLastCharacter}},
                 {Entry(), Text("F"), Code(), Letter(M::FailureRate)},
                 ToleranceKind::Fixed,
                 "1%"});
    // The sheet key has no "=" here, unlike the other families that read a sheet. Only the
    // schematic letter is preset from the number; the other two members keep what they had.
    f.push_back({PartFamily::Rz,
                 K::FourChar,
                 {{M::Characteristic, "YCVHKMR", kNoPosition},
                  {M::Tolerance, "VTABDFG", kNoPosition},
                  {M::Schematic, "ABCD", kLastCharacter}},
                 {Text("M83401"), Sheet("Sheet "), Letter(M::Characteristic), Code(), Letter(M::Tolerance),
                  Letter(M::Schematic)},
                 ToleranceKind::ByIndex,
                 "RZ"});
    // From here on the tolerance text is looked up by letter, so reordering these tolerance
    // letters changes the button order but not the text a letter stands for.
    f.push_back({PartFamily::Ccr,
                 K::ThreeChar,
                 {{M::Envelope, "FGHJKX", 6}, {M::Tolerance, "BCDFGJK", 10}, {M::FailureRate, "PRS", 11}},
                 {Entry(), Text("C"), Letter(M::Envelope), Code(), Letter(M::Tolerance), Letter(M::FailureRate)},
                 ToleranceKind::ByLetter,
                 "CCR"});
    f.push_back({PartFamily::Cks,
                 K::ThreeChar,
                 {{M::Characteristic, "PXR", 8},
                  {M::Voltage, "BCD", 9},
                  {M::Tolerance, "CDFJK", 13},
                  {M::Termination, "CWGMS", 14}},
                 {Text("M123A"), Sheet("Sheet = "), Text("B"), Letter(M::Characteristic), Letter(M::Voltage), Code(),
                  Letter(M::Tolerance), Letter(M::Termination)},
                 ToleranceKind::ByLetter,
                 "CKS"});
    // The voltage letter follows the value code here, whereas in CKS it comes before it.
    f.push_back({PartFamily::CdrChip,
                 K::ThreeChar,
                 {{M::Characteristic, "GPX", 6},
                  {M::Voltage, "ABCDE", 10},
                  {M::Tolerance, "BCDFGJKM", 11},
                  {M::Termination, "SMNUWY", 12},
                  {M::FailureRate, "MRSP", 13}},
                 {Entry(), Text("B"), Letter(M::Characteristic), Code(), Letter(M::Voltage), Letter(M::Tolerance),
                  Letter(M::Termination), Letter(M::FailureRate)},
                 ToleranceKind::ByLetter,
                 "CDR_Chip"});
    // The number starts with a chosen letter, so the reliability preset reads position 0. The last
    // two characters of the entry name fill 7 and 8, and the code follows at 9 to 11.
    f.push_back({PartFamily::Ps,
                 K::ThreeChar,
                 {{M::Reliability, "MT", 0},
                  {M::Characteristic, "PQRX", 6},
                  {M::Tolerance, "JKM", 12},
                  {M::Voltage, "ABCE", 13},
                  {M::Lead, "NLMJKABDCF", 14}},
                 {Letter(M::Reliability),
                  Text("49470"),
                  Letter(M::Characteristic),
                  {P::EntryNameTail},
                  Code(),
                  Letter(M::Tolerance),
                  Letter(M::Voltage),
                  Letter(M::Lead)},
                 ToleranceKind::ByLetter,
                 "PS"});
    return f;
}

// Tolerance texts of the capacitor families by tolerance letter.
std::string_view CapacitorToleranceText(std::string_view family, char letter)
{
    static constexpr std::pair<char, std::string_view> kPicofaradClasses[] = {
        {'B', ".1p"}, {'C', ".25p"}, {'D', ".5p"}, {'F', "1%"}, {'G', "2%"}, {'J', "5%"}, {'K', "10%"}, {'M', "20%"}};
    static constexpr std::pair<char, std::string_view> kCks[] = {
        {'C', ".25%"}, {'D', ".5%"}, {'F', "1%"}, {'J', "5%"}, {'K', "10%"}};
    static constexpr std::pair<char, std::string_view> kPs[] = {{'J', "5%"}, {'K', "10%"}, {'M', "20%"}};
    auto lookUp = [letter](const auto& table) -> std::string_view {
        for (const auto& [l, text] : table)
            if (l == letter)
                return text;
        return {};
    };
    if (family == "CKS")
        return lookUp(kCks);
    if (family == "PS")
        return lookUp(kPs);
    return lookUp(kPicofaradClasses);
}

} // namespace

PartFamily FamilyOfStyle(std::string_view style)
{
    static constexpr std::pair<std::string_view, PartFamily> kStyles[] = {
        {"RLR", PartFamily::Rlr},
        {"RN_", PartFamily::Rn},
        {"RM_Chip", PartFamily::RmChip},
        {"G311P742", PartFamily::G311P742},
        {"G311P813", PartFamily::G311P813},
        {"RBR", PartFamily::Rbr},
        {"RWR", PartFamily::Rwr},
        {"RER", PartFamily::Rer},
        {"RZ", PartFamily::Rz},
        {"CCR", PartFamily::Ccr},
        {"CKS", PartFamily::Cks},
        {"CDR_Chip", PartFamily::CdrChip},
        {"PS", PartFamily::Ps},
        {"CKR", PartFamily::Ckr},
        {"CYR", PartFamily::Cyr},
        {"CS", PartFamily::Cs},
        {"CLR", PartFamily::Clr},
        {"DSCC", PartFamily::Dscc},
        {"CWR", PartFamily::Cwr},
        {"CRH", PartFamily::Crh},
        {"CHS", PartFamily::Chs},
        {"RTR22", PartFamily::Rtr22},
        {"RTR24", PartFamily::Rtr24},
    };
    // An empty style means nothing is selected, which callers can tell apart from a style that
    // matches no name.
    if (style.empty())
        return PartFamily::None;
    for (const auto& [name, family] : kStyles)
        if (name == style)
            return family;
    return PartFamily::Unknown;
}

const CodedFamily* FindCodedFamily(PartFamily family)
{
    // Built once on the first call and never changed afterwards, so the returned pointers stay
    // valid and may be kept.
    static const std::vector<CodedFamily> kFamilies = MakeCodedFamilies();
    auto found =
        std::find_if(kFamilies.begin(), kFamilies.end(), [family](const CodedFamily& f) { return f.family == family; });
    return found == kFamilies.end() ? nullptr : &*found;
}

std::string_view LettersOf(const CodedFamily& family, WizardMember member)
{
    for (const CodedLetter& letter : family.letters)
        if (letter.member == member)
            return letter.letters;
    return {};
}

char ChosenLetter(std::string_view letters, int index)
{
    // The index is tested for being negative before the cast, since -1 would turn into a huge
    // unsigned value. For "FG", index 1 gives 'G', while -1 and 2 give '?'.
    return index >= 0 && static_cast<std::size_t>(index) < letters.size() ? letters[static_cast<std::size_t>(index)]
                                                                          : '?';
}

std::string GetFamilyToleranceText(int code, std::string_view family)
{
    struct FamilyTexts {
        std::string_view family;
        std::vector<std::pair<int, std::string_view>> texts;
    };
    static const FamilyTexts kTables[] = {
        {"RLR", {{1, "2%"}}},
        {"RN_", {{0, ".005%"}, {1, ".01%"}, {2, ".05%"}, {3, ".1%"}, {4, ".5%"}}},
        {"RM_Chip", {{1, "2%"}, {2, "5%"}, {3, "10%"}}},
        {"G311P7", {{0, ".05%"}, {1, ".1%"}, {2, ".25%"}, {3, ".5%"}, {5, "2%"}}},
        {"G311P8",
         {{0, ".005%"}, {1, ".01%"}, {2, ".02%"}, {3, ".05%"}, {4, ".1%"}, {5, ".25%"}, {6, ".5%"}, {8, "2%"}}},
        {"RBR", {{0, ".01%"}, {1, ".02%"}, {2, ".05%"}, {3, ".1%"}}},
        {"RWR", {{0, ".1%"}, {1, ".5%"}}},
        {"RZ", {{0, ".005%"}, {1, ".01%"}, {2, ".05%"}, {3, ".1%"}, {4, ".5%"}, {6, "2%"}}},
    };
    for (const FamilyTexts& table : kTables) {
        if (table.family != family)
            continue;
        for (const auto& [c, text] : table.texts)
            if (c == code)
                return std::string(text);
    }
    // Reached for an unknown family, an unlisted index and also -1 for no choice. RWR index 2, the
    // letter 'F', gets its "1%" this way.
    return "1%";
}

// A missing choice shows differently by kind: ByIndex passes -1 on and gets "1%", while ByLetter
// looks up '?' and gets an empty text.
std::string ToleranceTextOf(const CodedFamily& family, const WizardChoices& choices)
{
    switch (family.toleranceKind) {
    case ToleranceKind::Fixed: return std::string(family.toleranceFamily);
    case ToleranceKind::ByIndex:
        return GetFamilyToleranceText(choices[WizardMember::Tolerance], family.toleranceFamily);
    case ToleranceKind::ByLetter:
        return std::string(
            CapacitorToleranceText(family.toleranceFamily, ChosenLetter(LettersOf(family, WizardMember::Tolerance),
                                                                        choices[WizardMember::Tolerance])));
    }
    return {};
}

std::string TextAfterKey(std::string_view details, std::string_view key, std::size_t length)
{
    const std::size_t at = details.find(key);
    if (at == std::string_view::npos)
        return {};
    // The copy starts directly behind the key, so the key must include its trailing space: "Sheet
    // = 05" with key "Sheet = " and length 2 gives "05". If the details end early, the result is
    // shorter.
    return std::string(details.substr(at + key.size(), length));
}

// Appends the pieces in layout order. For Rlr with entry "RLR07", encoding "1001", tolerance index
// 0 and failure-rate index 1 the result is "RLR07C1001FR". A member without a choice still adds a
// '?', so the letters after it keep their positions.
std::string ComposePartNumber(const CodedFamily& family, const WizardChoices& choices, const PickerFields& fields)
{
    std::string number;
    for (const Piece& piece : family.layout) {
        switch (piece.kind) {
        case PieceKind::Text: number += piece.text; break;
        case PieceKind::EntryName:
            // substr throws when the start lies beyond the end, so a name that is too short adds
            // nothing.
            if (piece.from < fields.entryName.size())
                number += fields.entryName.substr(piece.from);
            break;
        case PieceKind::EntryNameTail:
            // The minimum keeps the unsigned subtraction from wrapping; a name of one character is
            // used whole.
            number +=
                fields.entryName.substr(fields.entryName.size() - std::min<std::size_t>(2, fields.entryName.size()));
            break;
        case PieceKind::SheetAfter: number += TextAfterKey(fields.details, piece.text, 2); break;
        case PieceKind::ValueCode: number += fields.encoding; break;
        case PieceKind::Letter: number += ChosenLetter(LettersOf(family, piece.member), choices[piece.member]); break;
        }
    }
    return number;
}

} // namespace browser::components
