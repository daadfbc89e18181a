/*
 * Carries a part number from a table line or a wizard into the picker's fields. ChooseMaker
 * decides which way a style goes. For plain wizards PresetWizard fills the choices from the
 * present number and FinishWizard composes the new one. CWR, CRH and CHS parts first take a
 * pattern with placeholders from the table; StartCwr or PickDashColumn stores it and presets the
 * choices, and FinishCwr or FinishDashColumn must run afterwards to replace the placeholders. The
 * preset positions and letter strings have to agree with those used when finishing.
 */
#include "browser/components/make_part_number.h"

#include "browser/components/part_number_validators.h"
#include "browser/parts/spice_text.h"

#include <array>
#include <vector>

namespace browser::components {

namespace {

using M = WizardMember;

// The character a preset reads: a position, the last or the second-to-last.
bool CharacterAt(const std::string& number, int position, char& out)
{
    // Signed arithmetic lets the last character of an empty number come out as -1, which the range
    // test refuses; unsigned it would wrap round.
    const long long size = static_cast<long long>(number.size());
    const long long at = position == kLastCharacter           ? size - 1
                         : position == kSecondToLastCharacter ? size - 2
                                                              : position;
    if (at < 0 || at >= size)
        return false;
    out = number[static_cast<std::size_t>(at)];
    return true;
}

// Sets member to the index of the number's letter at position within
// letters; a letter that is not there leaves the member as it was.
void PresetFrom(const std::string& number, int position, std::string_view letters, int& member)
{
    char c = 0;
    if (!CharacterAt(number, position, c))
        return;
    const std::size_t index = letters.find(c);
    if (index != std::string_view::npos)
        member = static_cast<int>(index);
}

std::vector<std::string> LineTokens(std::string_view line)
{
    // The token reader works on a zero-terminated string through a moving cursor, so the view is
    // copied first. An empty token ends the loop as well as a failed read.
    const std::string text(line);
    const char* cursor = text.c_str();
    std::vector<std::string> tokens;
    std::string token;
    while (ReadNetlistToken(cursor, token) && !token.empty())
        tokens.push_back(token);
    return tokens;
}

bool BeginsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view prefix : prefixes)
        if (IsPrefixNoCase(prefix, text))
            return true;
    return false;
}

// A missing column reads as empty text, so short table lines need no checks of their own before
// each access.
std::string Token(const std::vector<std::string>& tokens, std::size_t index)
{
    return index < tokens.size() ? tokens[index] : std::string();
}

// A token of a table line with the offset at which it ends in the line.
struct PlacedToken {
    std::string text;
    std::size_t end;
};

// The tokens of a dash-number line where they stand, so that a caret finds
// its column however wide the gaps between columns are.
std::vector<PlacedToken> PlacedTokens(std::string_view line)
{
    constexpr std::string_view kSeparators = " \t,()=";
    std::vector<PlacedToken> tokens;
    std::size_t at = line.find_first_not_of(kSeparators);
    while (at != std::string_view::npos) {
        // The last token has no separator after it, so npos is brought down to the line's length.
        // `end` is one past the token's last character, which PickDashColumn compares with the
        // caret.
        const std::size_t end = std::min(line.find_first_of(kSeparators, at), line.size());
        tokens.push_back({std::string(line.substr(at, end - at)), end});
        at = line.find_first_not_of(kSeparators, end);
    }
    return tokens;
}

TablePick Refused(const char* message)
{
    TablePick pick;
    pick.message = message;
    return pick;
}

} // namespace

MakeChoice ChooseMaker(std::string_view style, std::string_view entryName, bool partInComponent)
{
    const PartFamily family = FamilyOfStyle(style);
    switch (family) {
    case PartFamily::None: return {MakeStep::Message, family, 0, kSelectPartMessage};
    case PartFamily::Unknown: return {MakeStep::Message, family, 0, kNoWizardMessage};
    // RNC90Y shares its style with the other RN entries, so only the entry's name can tell it
    // apart.
    case PartFamily::Rn: return {MakeStep::Wizard, entryName == "RNC90Y" ? PartFamily::Rnc90 : PartFamily::Rn};
    case PartFamily::Rz:
        if (!partInComponent)
            return {MakeStep::Message, family, 0, kNetworkBuilderNotice};
        return {MakeStep::Wizard, family};
    case PartFamily::Rtr22:
    case PartFamily::Rtr24: return {MakeStep::Notice, family, 0, kPotentiometerNotice};
    case PartFamily::Ckr:
    // The third value is the capacitance unit in the form PickTablePartNumber takes: 'p' for these
    // two families, 'u' for the next two.
    case PartFamily::Cyr: return {MakeStep::TablePick, family, 'p'};
    case PartFamily::Cs:
    case PartFamily::Clr: return {MakeStep::TablePick, family, 'u'};
    case PartFamily::Dscc: return {MakeStep::DsccPick, family};
    case PartFamily::Cwr: return {MakeStep::CwrPickThenWizard, family};
    case PartFamily::Crh:
    case PartFamily::Chs: return {MakeStep::DashColumnThenWizard, family};
    default: return {MakeStep::Wizard, family};
    }
}

void PresetWizard(const CodedFamily& family, const PickerFields& fields, WizardChoices& choices)
{
    choices.value = fields.spiceValue;
    if (family.family == PartFamily::Rnc90)
        choices[M::Tolerance] = 0;
    if (family.family == PartFamily::RmChip)
        choices[M::Lead] = 0;
    if (family.family == PartFamily::Rz) {
        // Networks keep their schematic letter; a new number gets A.
        char last = 0;
        // A number ending in 'C' gives 2. An empty number gives 0, and any other last letter gives
        // npos, which also becomes 0 below.
        const std::size_t index =
            CharacterAt(fields.partNumber, kLastCharacter, last) ? std::string_view("ABCD").find(last) : 0;
        choices[M::Schematic] = index == std::string_view::npos ? 0 : static_cast<int>(index);
        return;
    }
    // What stands above also applies to a new part; everything below reads the old number and is
    // left alone when there is none.
    if (fields.partNumber.empty())
        return;
    for (const CodedLetter& letter : family.letters)
        if (letter.presetPosition != kNoPosition)
            PresetFrom(fields.partNumber, letter.presetPosition, letter.letters, choices[letter.member]);
    if (family.family == PartFamily::RmChip) {
        // The tolerance is carried by the value code's letter.
        const std::size_t at = fields.encoding.find_first_of(kValueLetters);
        // The letters count in groups of four, with the tolerance as the place within the group: a
        // letter at index 6 gives 6 % 4 = 2. This comes after the loop, so it replaces a tolerance
        // set there.
        if (at != std::string::npos)
            choices[M::Tolerance] = static_cast<int>(kValueLetters.find(fields.encoding[at]) % 4);
    }
}

std::string FinishWizard(const CodedFamily& family, const WizardChoices& choices, PickerFields& fields)
{
    fields.spiceValue = choices.value;
    fields.tolerance = ToleranceTextOf(family, choices);
    std::string report;
    // Value and tolerance are stored first because EncodeValue is handed `fields`, and
    // ComposePartNumber comes last so that it sees the resulting encoding. A failed encoding does
    // not stop the number from being composed; the caller learns of it through the report.
    if (!EncodeValue(family.code, choices[M::Tolerance], fields, report))
        fields.encoding = kNoEncoding;
    fields.partNumber = ComposePartNumber(family, choices, fields);
    return report;
}

std::string ValueChangeQuestion(std::string_view oldValue, std::string_view newValue)
{
    return "This selection will change the component value from " + std::string(oldValue) + " to " +
           std::string(newValue) + ".";
}

// Only the old value comes back. The number and encoding are reset because they were made for the
// rejected value.
void UndoValueChange(PickerFields& fields, std::string_view oldValue)
{
    fields.spiceValue = std::string(oldValue);
    fields.partNumber.clear();
    fields.encoding = kNoEncoding;
}

TablePick PickTablePartNumber(PickerFields& fields, std::string_view table, std::size_t caret, char unit,
                              int valuePrecision)
{
    const std::vector<std::string> tokens = LineTokens(TableLineAt(table, caret));
    const std::string number = Token(tokens, 0);
    // Refusal comes before the first write, so a caret on a heading or an empty line leaves the
    // fields as they were.
    if (number.size() < 3 || !BeginsWithAny(number, {"M39014", "M23269", "M39006", "CWR", "M39003"}))
        return Refused(kChooseTablePartMessage);
    fields.spiceValue = NormalizedValueText(Token(tokens, 1) + unit, valuePrecision);
    fields.partNumber = number;
    fields.tolerance = Token(tokens, 3);
    // These three tables give the tolerance as a bare number with its unit in the next column:
    // "0.5" followed by "pF" becomes "0.5p", and "10" followed by anything else becomes "10%". For
    // the other prefixes column 3 is taken as it stands.
    if (BeginsWithAny(number, {"M39014", "M39003", "M39006"}))
        fields.tolerance += Token(tokens, 4) == "pF" ? "p" : "%";
    TablePick pick;
    pick.picked = true;
    pick.foundAt = FindWholeWord(table, number);
    pick.foundLength = number.size();
    return pick;
}

TablePick PickDsccPartNumber(PickerFields& fields, std::string_view table, std::size_t caret, int valuePrecision)
{
    const std::vector<std::string> tokens = LineTokens(TableLineAt(table, caret));
    const std::string number = Token(tokens, 0);
    if (number.size() < 3 || !IsPrefixNoCase("87106", number))
        return Refused(kChooseTablePartMessage);
    fields.spiceValue = NormalizedValueText(Token(tokens, 1) + 'u', valuePrecision);
    fields.partNumber = number;
    // Only a capital "M" in the fourth column means 20%; any other text, or a missing column,
    // gives 10%.
    fields.tolerance = Token(tokens, 3) == "M" ? "20%" : "10%";
    TablePick pick;
    pick.picked = true;
    pick.foundAt = FindWholeWord(table, number);
    pick.foundLength = number.size();
    return pick;
}

// Replaces the first occurrence only and returns its position. Without the placeholder the text
// stays as it is and -1 comes back, so a finish step does no harm to a number that has none.
int ReplacePlaceholder(char placeholder, char letter, std::string& text)
{
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos)
        return -1;
    text[at] = letter;
    return static_cast<int>(at);
}

CwrStart StartCwr(PickerFields& fields, std::string_view table, std::size_t caret, WizardChoices& choices,
                  int valuePrecision)
{
    CwrStart start;
    // Must be saved before the pick, which overwrites the part number with the table's pattern;
    // the presets below read the old letters from this copy.
    start.keptNumber = fields.partNumber;
    start.pick = PickTablePartNumber(fields, table, caret, 'u', valuePrecision);
    choices.value = fields.spiceValue;
    const std::string& kept = start.keptNumber;
    if (!kept.empty()) {
        // With CWR09FC475KCB kept, position 6 is 'C' (lead 1), 10 is 'K' (tolerance 1), 11 is 'C'
        // (failure rate 1) and 12 is 'B' (surge 2). Index 0 of the surge letters is the blank that
        // stands for no test.
        PresetFrom(kept, 6, "BCHK", choices[M::Lead]);
        PresetFrom(kept, 10, "JKM", choices[M::Tolerance]);
        PresetFrom(kept, 11, "BCD", choices[M::FailureRate]);
        if (kept.size() > 12)
            PresetFrom(kept, 12, " ABC", choices[M::Surge]);
    }
    return start;
}

void FinishCwr(const WizardChoices& choices, PickerFields& fields)
{
    // The pattern CWR09F@475%# with choices 1, 1 and 1 becomes CWR09FC475KC. A surge choice of 2
    // then adds 'B'.
    ReplacePlaceholder('@', ChosenLetter("BCHK", choices[M::Lead]), fields.partNumber);
    ReplacePlaceholder('%', ChosenLetter("JKM", choices[M::Tolerance]), fields.partNumber);
    ReplacePlaceholder('#', ChosenLetter("BCD", choices[M::FailureRate]), fields.partNumber);
    // A table pattern marks the surge letter's place with '*' (the place
    // goes when no surge test is chosen); a pattern without it gets the
    // letter appended.
    const int surge = choices[M::Surge];
    const bool surgeChosen = surge >= 1 && surge <= 3;
    if (const std::size_t star = fields.partNumber.find('*'); star != std::string::npos) {
        if (surgeChosen)
            fields.partNumber[star] = " ABC"[surge];
        else
            fields.partNumber.erase(star, 1);
    } else if (surgeChosen) {
        fields.partNumber += " ABC"[surge];
    }
    // Same order as the letters "JKM" above, so one index serves both; J is 5%, K is 10% and M is
    // 20%.
    static constexpr std::array<const char*, 3> kTolerances = {"5%", "10%", "20%"};
    const int tolerance = choices[M::Tolerance];
    if (tolerance >= 0 && tolerance < 3)
        fields.tolerance = kTolerances[static_cast<std::size_t>(tolerance)];
}

DashColumnPick PickDashColumn(PartFamily family, PickerFields& fields, std::string_view table, std::size_t caret,
                              std::string_view footprintVariant, WizardChoices& choices, int valuePrecision)
{
    static constexpr std::array<std::string_view, 3> kCrhTolerances = {"1%", "5%", "10%"};
    static constexpr std::array<std::string_view, 6> kChsTolerances = {"0.25%", "0.5%", "1.0%", ".0%", "5.0%", "10%"};
    const bool chs = family == PartFamily::Chs;
    const std::size_t columns = chs ? kChsTolerances.size() : kCrhTolerances.size();

    DashColumnPick result;
    result.keptNumber = fields.partNumber;
    std::size_t lineStart = 0;
    const std::vector<PlacedToken> tokens = PlacedTokens(TableLineAt(table, caret, &lineStart));
    const std::string first = tokens.empty() ? std::string() : tokens[0].text;
    // A line holds one dash number for each tolerance and then the value, so the value's index
    // equals the number of tolerance columns: 3 for CRH, 6 for CHS. A value that is present also
    // proves that every dash column exists, which makes the indexing below valid.
    const std::string value = columns < tokens.size() ? tokens[columns].text : std::string();
    if (first.size() < 3 || !BeginsWithAny(first, {"-1", "-2", "-3", "-4", "-5"}) || value.empty()) {
        result.pick = Refused(kChooseTablePartMessage);
        return result;
    }
    result.dashDigit = first[1];
    // TableLineAt gives the line's start in the table, while token ends are counted within the
    // line, so the caret is brought to the same base after being held to the table's size.
    const std::size_t caretInLine = std::min(caret, table.size()) - lineStart;
    std::size_t column = 0;
    // Picks the first dash number that ends at or after the caret. In "-1001  -1002" the ends are
    // 5 and 12: a caret at 5 still belongs to the first, while one at 6, in the gap, belongs to
    // the second. A caret beyond the last dash number, such as on the value, is refused below.
    while (column < columns && tokens[column].end < caretInLine)
        ++column;
    if (column == columns) {
        result.pick = Refused(kChooseDashNumberMessage);
        return result;
    }
    const std::string& dash = tokens[column].text;
    fields.spiceValue = NormalizedValueText(value + 'u', valuePrecision);
    // The base has nine characters, so a dash number such as -1001# fills positions 9 to 13 and
    // its placeholder lands at 14, the position the presets below read from the old number.
    fields.partNumber = std::string(chs ? "M87217/01" : "M83421/01") + dash;
    fields.tolerance = std::string(chs ? kChsTolerances[column] : kCrhTolerances[column]);
    result.pick.picked = true;
    result.pick.foundAt = table.find(dash);
    result.pick.foundLength = dash.size();

    choices.value = fields.spiceValue;
    if (!result.keptNumber.empty()) {
        if (chs)
            PresetFrom(result.keptNumber, 14, "AB", choices[M::Case]);
        else
            PresetFrom(result.keptNumber, 14, "RS", choices[M::FailureRate]);
        // Uses the same numbering as GetFootprintName, with 0 for horizontal. With no earlier
        // number the footprint choice stays as the caller set it.
        choices[M::Footprint] = IsPrefixNoCase("horiz", footprintVariant) ? 0 : 1;
    }
    return result;
}

// The same '#' stands for the case letter in a CHS number and for the failure rate letter in a CRH
// number, so the family decides which choice fills it.
void FinishDashColumn(PartFamily family, const WizardChoices& choices, PickerFields& fields)
{
    const char letter =
        family == PartFamily::Chs ? ChosenLetter("AB", choices[M::Case]) : ChosenLetter("RS", choices[M::FailureRate]);
    ReplacePlaceholder('#', letter, fields.partNumber);
}

} // namespace browser::components
