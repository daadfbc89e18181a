/*
 * Checks a typed part number against fixed character positions for its family, or against a line
 * of the family's table, and gathers the findings in one report. ValidateByFamily picks the family
 * from the Style text and calls either ValidateCodedFamily, which runs a CodedCheck over a
 * constexpr layout or a family's own steps, or ValidateTableEntry. The steps of a coded run share
 * one CodedCheck, which holds a reference to the caller's fields and the growing report. TooShort
 * must come first, since later steps count on the length it ensures, and Finish last, since it
 * turns the report into the mark.
 */
#include "browser/components/part_number_validators.h"

#include "browser/parts/spice_text.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace browser::components {

namespace {

// A start past the end gives an empty string, where substr alone would throw. A cut that runs over
// the end comes back shorter than count, so callers can compare the text without testing the
// length first.
std::string Mid(const std::string& text, std::size_t at, std::size_t count)
{
    return at < text.size() ? text.substr(at, count) : std::string();
}

// A letter field of a part number: its position, the letters it allows and
// the line reported for any other.
struct LetterField {
    std::size_t position;
    std::string_view allowed;
    // Must end in its own "\r\n", because Letters appends it as it stands.
    std::string_view message;
};

// One run of a coded family's check over the fields.
class CodedCheck {
public:
    // Keeps a reference, so the fields must outlive the check and edits made during the run reach
    // the caller.
    CodedCheck(PickerFields& fields, int valuePrecision) : fields_(fields), precision_(valuePrecision) {}

    // Steps before the grammar: "-" for an empty number, and the wizard
    // offer when the number is shorter than threshold.
    bool TooShort(std::size_t threshold)
    {
        // Written to the caller's field, not to a copy. The number is then one character long,
        // which is still below each threshold used here.
        if (fields_.partNumber.empty())
            fields_.partNumber = "-";
        // Kept in the outcome as well as returned: the caller stops on it, and Finish then leaves
        // the mark unchanged. A number exactly threshold long goes on to the checks.
        outcome_.offersWizard = fields_.partNumber.size() < threshold;
        return outcome_.offersWizard;
    }

    void Length(std::size_t exact)
    {
        // Adds a line without stopping the run. It also catches numbers that are too long, which
        // TooShort lets through.
        if (fields_.partNumber.size() != exact)
            report() += std::string(kShortNumberMessage) + "\r\n";
    }

    void Prefix(std::string_view prefix, std::size_t at = 0)
    {
        // An empty prefix compares two empty strings and passes, which is what happens for the
        // RNC90 layout.
        if (Mid(fields_.partNumber, at, prefix.size()) != prefix)
            report() += "Incorrect Prefix\r\n";
    }

    // A letter check passes at the end of the text and beyond it.
    bool LetterOk(std::size_t position, std::string_view allowed) const
    {
        const std::string& pn = fields_.partNumber;
        // The range test must stand before pn[position]. A G311P742 number of 17 characters has no
        // position 17, so its missing tolerance passes here and shows up only as the length line.
        return position >= pn.size() || allowed.find(pn[position]) != std::string_view::npos;
    }

    // Each wrong letter field adds its line, in the order given.
    void Letters(std::span<const LetterField> letterFields)
    {
        for (const LetterField& field : letterFields)
            if (!LetterOk(field.position, field.allowed))
                report() += field.message;
    }

    // The sheet at position compared with the two characters after key in
    // the details text; message holds the two "%s" places.
    void SheetAgrees(std::size_t position, std::string_view key, std::string_view agreeWord)
    {
        // Both sides are compared as text, so "7" and "07" count as different sheets.
        const std::string number = Mid(fields_.partNumber, position, 2);
        const std::string selection = TextAfterKey(fields_.details, key, 2);
        if (!number.empty() && number != selection)
            report() += "Your part number sheet field, " + number + " \r\ndoesn't " + std::string(agreeWord) +
                        " with the current selection, " + selection + "\r\n";
    }

    bool DigitValue(ValueCodeKind kind, std::size_t at, bool leadingDecimalAllowed = false)
    {
        // The kind decides how many characters are cut, so kind and at must fit the family's
        // letter positions: for CCR the ThreeChar code at 7 has to end before the tolerance letter
        // at 10.
        const std::string code = Mid(fields_.partNumber, at, static_cast<std::size_t>(ValueCodeLength(kind)));
        return CheckDigitCode(kind, code, leadingDecimalAllowed, fields_, report(), precision_) == CodeReading::Match;
    }

    // The RM_Chip letter code; a code that does not match is made anew from
    // the Spice Value with the tolerance group of the code's letter, so that
    // the encoding shows what the number should hold.
    bool LetterValue(std::size_t at)
    {
        int letterIndex = -1;
        const std::string code = Mid(fields_.partNumber, at, 4);
        if (CheckLetterCode(code, fields_, report(), letterIndex, precision_) == CodeReading::Match)
            return true;
        // letterIndex is still -1 when CheckLetterCode sets none; std::max then encodes with
        // tolerance group 0 instead of a negative index.
        EncodeValue(ValueCodeKind::Letter, std::max(letterIndex, 0), fields_, report());
        return false;
    }

    // What the range check reports turns the mark into a cross through Finish, but it does not
    // touch the valid flag.
    void Bounds() { CheckValueRange(fields_.spiceValue, ReadValueBounds(fields_.details), report()); }

    const std::string& number() const { return fields_.partNumber; }
    std::string& report() { return outcome_.report; }

    ValidationOutcome Finish(bool valid)
    {
        // Mark and valid answer different questions. An RN number whose value code matches but
        // whose lead letter is X has a report line, so it gets a cross while valid stays true.
        // After a wizard offer there is neither a mark nor a valid result.
        if (!outcome_.offersWizard)
            outcome_.mark = outcome_.report.empty() ? ValidationMark::Tick : ValidationMark::Cross;
        outcome_.valid = valid && !outcome_.offersWizard;
        return outcome_;
    }

private:
    PickerFields& fields_;
    int precision_;
    ValidationOutcome outcome_;
};

// A family whose checks run in one order: length, prefix, the family's own
// field check, the letter fields, a second own check, the digit value code
// and the bounds. Only a family whose value decides gives a verdict.
enum class ValueVerdict { Decides, Shown };

// Positions count from 0. A layout that leaves a field out gets a FourChar value code, no checks
// of its own, no leading decimal and a verdict that is only shown.
struct CodedLayout {
    // Separate from length because the two can differ: G311P742 checks a number from 17 characters
    // on but reports any length other than 18.
    std::size_t wizardBelow = 0; // a shorter number offers the wizard
    std::size_t length = 0;
    std::string_view prefix{};
    std::size_t prefixAt = 0;
    void (*afterPrefix)(CodedCheck&) = nullptr;
    std::span<const LetterField> letters{};
    void (*afterLetters)(CodedCheck&) = nullptr;
    ValueCodeKind valueKind = ValueCodeKind::FourChar;
    std::size_t valueAt = 0;
    bool leadingDecimalAllowed = false; // the value code may begin with R
    ValueVerdict verdict = ValueVerdict::Shown;
};

// The order of the calls is the order of the lines in the report, so moving a call changes the
// text the user reads.
ValidationOutcome CheckLayout(CodedCheck& c, const CodedLayout& layout)
{
    c.Length(layout.length);
    c.Prefix(layout.prefix, layout.prefixAt);
    if (layout.afterPrefix)
        layout.afterPrefix(c);
    c.Letters(layout.letters);
    if (layout.afterLetters)
        layout.afterLetters(c);
    // Kept in a variable so that the check runs for each family. Placed behind the && below, it
    // would be skipped for Shown families, and what it reports would be lost.
    const bool valueMatches = c.DigitValue(layout.valueKind, layout.valueAt, layout.leadingDecimalAllowed);
    c.Bounds();
    return c.Finish(layout.verdict == ValueVerdict::Decides && valueMatches);
}

ValidationOutcome ValidateLayout(CodedCheck& c, const CodedLayout& layout)
{
    if (c.TooShort(layout.wizardBelow))
        return c.Finish(false);
    return CheckLayout(c, layout);
}

void CheckG311P742Dash(CodedCheck& c)
{
    // Positions 9 to 11 follow the nine characters of "G311P742-". TooShort has ensured at least
    // 17 characters, so the cut is full.
    const std::string dash = Mid(c.number(), 9, 3);
    if (dash != "121" && dash != "133" && dash != "139")
        c.report() += "Incorrect number following the dash\r\n";
}

void CheckCksSheet(CodedCheck& c)
{
    c.SheetAgrees(5, "Sheet = ", "agree");
}

// Two letters make the characteristic; either wrong gives one line.
void CheckCksCharacteristic(CodedCheck& c)
{
    // Accepts BP, BX and BR. The pair is tested here and not in kCksLetters, where two wrong
    // letters would give two lines.
    if (!c.LetterOk(7, "B") || !c.LetterOk(8, "PXR"))
        c.report() += "Incorrect Characteristic\r\n";
}

// Tests the sheet against two fixed values, unlike CKS, which compares it with the current
// selection.
void CheckPsSheet(CodedCheck& c)
{
    const std::string sheet = Mid(c.number(), 7, 2);
    if (sheet != "01" && sheet != "02")
        c.report() += "Your part number sheet field, " + sheet + " \r\nis invalid, it must be 01 or 02\r\n";
}

// In these tables the order of the entries is the order of the report lines, so the positions need
// not ascend.
constexpr LetterField kRnc90Letters[] = {
    {12, "VTABDFG", "Incorrect Tolerance\r\n"},
    {13, "PRST", "Incorrect Failure rate\r\n"},
};
constexpr LetterField kRnLetters[] = {
    {2, "CRN", "Incorrect Lead\r\n"},
    {3, "567", "Incorrect Size\r\n"},
    {4, "05", "Incorrect Size\r\n"},
    {10, "VTABDF", "Incorrect Tolerance\r\n"},
    {11, "PRST", "Incorrect Failure rate\r\n"},
};
// The number splits as M55342 at 0 to 5, characteristic at 6, sheet at 7 and 8, lead at 9, value
// code at 10 to 13 and failure rate at 14, which makes 15 characters.
constexpr LetterField kRmChipLetters[] = {
    {9, "BCW", "Incorrect Lead\r\n"},
    {14, "PRST", "Incorrect Failure Rate\r\n"},
    {6, "EHKM", "Incorrect Characteristic\r\n"},
};
constexpr LetterField kG311P742Letters[] = {
    {17, "ABCDFG", "Incorrect tolerance disignation\r\n"},
    {12, "ABC", "Incorrect temperature characteristic disignation\r\n"},
};
constexpr LetterField kG311P813Letters[] = {
    {16, "EN", "Incorrect performance processing option\r\n"},
    {15, "VTQABCDFG", "Incorrect tolerance disignation\r\n"},
    {8, "ABCD", "Incorrect temperature characteristic disignation\r\n"},
};
constexpr LetterField kRbrLetters[] = {
    {3, "57", "Incorrect Size\r\n"},
    {4, "124567", "Incorrect Size\r\n"},
    {5, "LU", "Incorrect Terminal Characteristic\r\n"},
    {11, "TQAB", "Incorrect Tolerance\r\n"},
    {12, "PR", "Incorrect Failure rate\r\n"},
};
constexpr LetterField kRwrLetters[] = {
    {5, "WSNZ", "Incorrect Terminal Characteristic\r\n"},
    {3, "78", "Incorrect Size\r\n"},
    {4, "01489", "Incorrect Size\r\n"},
    {10, "BDF", "Incorrect Tolerance\r\n"},
    {11, "PRST", "Incorrect Failure rate\r\n"},
};
constexpr LetterField kRerLetters[] = {
    {5, "F", "Incorrect Tolerance\r\n"},
    {3, "567", "Incorrect Size\r\n"},
    {4, "05", "Incorrect Size\r\n"},
    {10, "PR", "Incorrect Failure rate\r\n"},
};
// The first two entries together allow the sheets 01, 02, 03, 07, 08 and 09.
constexpr LetterField kRzLetters[] = {
    {6, "0", "Incorrect Sheet\r\n"},
    {7, "123789", "Incorrect Sheet\r\n"},
    {8, "YCVHKMR", "Incorrect Temperature Characteristic\r\n"},
    {13, "VTABDFG", "Incorrect Tolerance\r\n"},
    {14, "ABCD", "Incorrect Schematic\r\n"},
};
constexpr LetterField kCcrLetters[] = {
    {10, "BCDFGJK", "Incorrect Tolerance\r\n"},
    {11, "PRS", "Incorrect Failure Rate\r\n"},
    {6, "FGHJKX", "Incorrect Tolerance Envelope\r\n"},
    {5, "C", "6th char must be C\r\n"},
};
constexpr LetterField kCksLetters[] = {
    {13, "CDFJK", "Incorrect Tolerance\r\n"},
    {14, "CWGMS", "Incorrect Termination\r\n"},
    {9, "BCD", "Incorrect Voltage\r\n"},
};
constexpr LetterField kPsLetters[] = {
    {12, "JKM", "Incorrect Tolerance\r\n"},
    {14, "NLMJKABDCF", "Incorrect Termination\r\n"},
    {13, "ABCE", "Incorrect Voltage\r\n"},
    {6, "PQRX", "Incorrect Characteristic\r\n"},
};

using VK = ValueCodeKind;

// Sets no prefix: numbers coming through ValidateRn have been matched against "RNC90Y" already.
// Those six characters fill 0 to 5, the value code 6 to 11, and the letters stand at 12 and 13.
constexpr CodedLayout kRnc90{.wizardBelow = 14,
                             .length = 14,
                             .letters = kRnc90Letters,
                             .valueKind = VK::SixChar,
                             .valueAt = 6,
                             .verdict = ValueVerdict::Decides};
// RNC55H1002FS splits as RN, lead C, size 55, the value code 1002 at 6 to 9, tolerance F and
// failure rate S. The H at position 5 is not checked.
constexpr CodedLayout kRn{.wizardBelow = 12,
                          .length = 12,
                          .prefix = "RN",
                          .letters = kRnLetters,
                          .valueAt = 6,
                          .verdict = ValueVerdict::Decides};
constexpr CodedLayout kG311P742{.wizardBelow = 17,
                                .length = 18,
                                .prefix = "G311P742-",
                                .afterPrefix = CheckG311P742Dash,
                                .letters = kG311P742Letters,
                                .valueAt = 13};
constexpr CodedLayout kG311P813{.wizardBelow = 17,
                                .length = 17,
                                .prefix = "G311P813",
                                .letters = kG311P813Letters,
                                .valueKind = VK::SixChar,
                                .valueAt = 9};
constexpr CodedLayout kRbr{.wizardBelow = 13,
                           .length = 13,
                           .prefix = "RBR",
                           .letters = kRbrLetters,
                           .valueKind = VK::FiveChar,
                           .valueAt = 6,
                           .leadingDecimalAllowed = true};
constexpr CodedLayout kRwr{.wizardBelow = 12,
                           .length = 12,
                           .prefix = "RWR",
                           .letters = kRwrLetters,
                           .valueAt = 6,
                           .leadingDecimalAllowed = true};
constexpr CodedLayout kRer{.wizardBelow = 11,
                           .length = 11,
                           .prefix = "RER",
                           .letters = kRerLetters,
                           .valueAt = 6,
                           .leadingDecimalAllowed = true};
constexpr CodedLayout kRz{.wizardBelow = 15, .length = 15, .prefix = "M83401", .letters = kRzLetters, .valueAt = 9};
// The value code fills 7 to 9, between the envelope letter and the tolerance letter. Positions 3
// and 4 are not checked.
constexpr CodedLayout kCcr{
    .wizardBelow = 12, .length = 12, .prefix = "CCR", .letters = kCcrLetters, .valueKind = VK::ThreeChar, .valueAt = 7};
// M123A fills 0 to 4, the sheet 5 and 6, the characteristic 7 and 8, the voltage 9, the value code
// 10 to 12, and tolerance and termination 13 and 14.
constexpr CodedLayout kCks{.wizardBelow = 15,
                           .length = 15,
                           .prefix = "M123A",
                           .afterPrefix = CheckCksSheet,
                           .letters = kCksLetters,
                           .afterLetters = CheckCksCharacteristic,
                           .valueKind = VK::ThreeChar,
                           .valueAt = 10};
// The prefix starts at 1, so the first character can be anything. ValidatePs reads the lengths
// from here too, before it runs the layout.
constexpr CodedLayout kPs{.wizardBelow = 15,
                          .length = 15,
                          .prefix = "49470",
                          .prefixAt = 1,
                          .afterPrefix = CheckPsSheet,
                          .letters = kPsLetters,
                          .valueKind = VK::ThreeChar,
                          .valueAt = 9};

// The families that follow their layout alone; RLR, RN_, RM_Chip and PS
// have steps of their own.
const CodedLayout* LayoutOf(PartFamily family)
{
    switch (family) {
    case PartFamily::Rnc90: return &kRnc90;
    case PartFamily::G311P742: return &kG311P742;
    case PartFamily::G311P813: return &kG311P813;
    case PartFamily::Rbr: return &kRbr;
    case PartFamily::Rwr: return &kRwr;
    case PartFamily::Rer: return &kRer;
    case PartFamily::Rz: return &kRz;
    case PartFamily::Ccr: return &kCcr;
    case PartFamily::Cks: return &kCks;
    // ValidateCodedFamily turns nullptr into an outcome that changes nothing.
    default: return nullptr;
    }
}

// RLR checks its value before its letters, and names the wrong letter.
ValidationOutcome ValidateRlr(CodedCheck& c)
{
    if (c.TooShort(12))
        return c.Finish(false);
    c.Length(12);
    c.Prefix("RLR");
    // The verdict starts from the value code, and a wrong letter below can only lower it. Length,
    // prefix and bounds add lines but leave it alone.
    bool valid = c.DigitValue(ValueCodeKind::FourChar, 6);
    c.Bounds();
    const std::string& pn = c.number();
    if (!c.LetterOk(10, "FG")) {
        // pn[10] exists here, because LetterOk fails only for a position inside the text.
        c.report() += std::string("Invalid tolerance character: ") + pn[10] + "\r\n";
        valid = false;
    }
    if (!c.LetterOk(11, "PRST")) {
        c.report() += std::string("Invalid failure rate character: ") + pn[11] + "\r\n";
        valid = false;
    }
    return c.Finish(valid);
}

// RN_ hands its "RNC90Y" numbers to the RNC90 layout.
ValidationOutcome ValidateRn(CodedCheck& c)
{
    // rfind with position 0 looks at the start only. The choice must come before the length test,
    // as the limits differ: a "RNC90Y" number of 12 characters is long enough for kRn but gets the
    // wizard offer under kRnc90.
    return ValidateLayout(c, c.number().rfind("RNC90Y", 0) == 0 ? kRnc90 : kRn);
}

// RM_Chip checks its letters before the length and carries its value in
// the letter code.
ValidationOutcome ValidateRmChip(CodedCheck& c)
{
    if (c.TooShort(15))
        return c.Finish(false);
    c.Letters(kRmChipLetters);
    c.Length(15);
    c.Prefix("M55342");
    const bool valid = c.LetterValue(10);
    c.SheetAgrees(7, "Sheet = ", "agrre");
    c.Bounds();
    // Finish has to come before the mark is overridden, since it would set a tick for an empty
    // report.
    ValidationOutcome outcome = c.Finish(valid);
    // A code without a value letter reports nothing, yet is wrong: the cross
    // says so, and the encoding shows the code the value should have.
    if (!valid)
        outcome.mark = ValidationMark::Cross;
    return outcome;
}

// A PS number of the wrong length is reported and checked no further.
ValidationOutcome ValidatePs(CodedCheck& c)
{
    if (c.TooShort(kPs.wizardBelow))
        return c.Finish(false);
    // Shorter numbers have left through TooShort, so only those over 15 characters stop here. The
    // length line makes the mark a cross.
    if (c.number().size() != kPs.length) {
        c.Length(kPs.length);
        return c.Finish(false);
    }
    return CheckLayout(c, kPs);
}

bool IsWordCharacter(char c)
{
    // isalnum is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

} // namespace

ValidationOutcome ValidateCodedFamily(PartFamily family, PickerFields& fields, int valuePrecision)
{
    // Made anew for each call, so the report starts empty.
    CodedCheck check(fields, valuePrecision);
    switch (family) {
    case PartFamily::Rlr: return ValidateRlr(check);
    case PartFamily::Rn: return ValidateRn(check);
    case PartFamily::RmChip: return ValidateRmChip(check);
    case PartFamily::Ps: return ValidatePs(check);
    default: break;
    }
    const CodedLayout* layout = LayoutOf(family);
    return layout ? ValidateLayout(check, *layout) : ValidationOutcome{};
}

std::size_t FindWholeWord(std::string_view text, std::string_view word, std::size_t from)
{
    // find reports an empty word at its starting point, so without this test an empty part number
    // could count as found.
    if (word.empty())
        return std::string_view::npos;
    // Goes on one character after a failed hit. For "M1" in "M10 M1" the hit at 0 fails on the
    // following "0", and the search then returns 4.
    for (std::size_t at = text.find(word, from); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool startsWord = at == 0 || !IsWordCharacter(text[at - 1]);
        // A hyphen is no word character, so "AB1" is found as a whole word inside "AB1-2".
        const bool endsWord = end == text.size() || !IsWordCharacter(text[end]);
        if (startsWord && endsWord)
            return at;
    }
    return std::string_view::npos;
}

std::string_view TableLineAt(std::string_view table, std::size_t offset, std::size_t* lineStart)
{
    constexpr std::size_t kLineLimit = 500;
    offset = std::min(offset, table.size());
    // At offset 0 the subtraction would wrap round and search the whole table, so the first line
    // is handled apart. In "ab\r\ncd", offset 4 finds the break at 3 and the line starts at 4.
    const std::size_t before = offset == 0 ? std::string_view::npos : table.find_last_of("\r\n", offset - 1);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    // The last line may have no break; find_first_of then gives npos, which the min turns into the
    // table's end.
    const std::size_t end = std::min(table.find_first_of("\r\n", start), table.size());
    if (lineStart)
        *lineStart = start;
    // The view points into table and is valid only as long as that text is.
    return table.substr(start, std::min(end - start, kLineLimit));
}

ValidationOutcome ValidateTableEntry(PickerFields& fields, std::string_view table, char unit, int valuePrecision)
{
    ValidationOutcome outcome;
    // Starts as a cross, so both early returns below carry one. Unlike the coded checks, this one
    // leaves an empty part number as it is and reports it as not found.
    outcome.mark = ValidationMark::Cross;
    const std::size_t found = FindWholeWord(table, fields.partNumber);
    if (found == std::string_view::npos) {
        outcome.report = "Part not found on this sheet\r\n";
        return outcome;
    }
    // Copied because the token reader works on a null-terminated string, which a view into the
    // table is not.
    const std::string line(TableLineAt(table, found));
    const char* cursor = line.c_str();
    std::string token;
    ReadNetlistToken(cursor, token);
    // The second read replaces the first token, leaving the one that holds the value.
    ReadNetlistToken(cursor, token);
    // Both sides are normalized with the same precision, so the comparison does not depend on how
    // the user spelled the value.
    if (NormalizedValueText(token + unit, valuePrecision) != NormalizedValueText(fields.spiceValue, valuePrecision)) {
        outcome.report = "The Spice Value is different\r\nthan encoded by the part number\r\n";
        return outcome;
    }
    outcome.mark = ValidationMark::Tick;
    outcome.valid = true;
    return outcome;
}

FamilyValidation ValidateByFamily(PickerFields& fields, std::string_view table, int valuePrecision)
{
    const PartFamily family = FamilyOfStyle(fields.style);
    FamilyValidation v;
    switch (family) {
    case PartFamily::Rlr:
    case PartFamily::Rn:
    case PartFamily::RmChip:
        v.outcome = ValidateCodedFamily(family, fields, valuePrecision);
        // Only these three families can return 1. The rest get a fixed 0 below, even when their
        // mark is a tick, so changing a layout's verdict alone would not change their result.
        v.result = v.outcome.valid ? 1 : 0;
        return v;
    case PartFamily::G311P742:
    case PartFamily::G311P813:
    case PartFamily::Rbr:
    case PartFamily::Rwr:
    case PartFamily::Rer:
    case PartFamily::Rz:
    case PartFamily::Ccr:
    case PartFamily::Cks:
    case PartFamily::Ps:
        v.outcome = ValidateCodedFamily(family, fields, valuePrecision);
        v.result = 0;
        return v;
    case PartFamily::Ckr:
    case PartFamily::Cyr:
        v.outcome = ValidateTableEntry(fields, table, 'p', valuePrecision);
        v.result = 0;
        return v;
    case PartFamily::Cs:
    case PartFamily::Clr:
    case PartFamily::Dscc:
        v.outcome = ValidateTableEntry(fields, table, 'u', valuePrecision);
        v.result = 0;
        return v;
    case PartFamily::CdrChip:
    case PartFamily::Cwr:
    case PartFamily::Crh:
    // Known families without a check here: the result is 0 and the outcome stays untouched, so no
    // mark changes. Any other style keeps the initial -1.
    case PartFamily::Chs: v.result = 0; return v;
    default: return v;
    }
}

} // namespace browser::components
