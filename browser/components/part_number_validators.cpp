#include "browser/components/part_number_validators.h"

#include "browser/parts/spice_text.h"

#include <algorithm>
#include <cctype>

namespace browser::components {

namespace {

std::string Mid(const std::string& text, std::size_t at, std::size_t count)
{
    return at < text.size() ? text.substr(at, count) : std::string();
}

// One run of a coded family's check over the fields.
class CodedCheck {
public:
    CodedCheck(PickerFields& fields, int valuePrecision) : fields_(fields), precision_(valuePrecision) {}

    // Steps before the grammar: "-" for an empty number, and the wizard
    // offer when the number is shorter than threshold.
    bool TooShort(std::size_t threshold)
    {
        if (fields_.partNumber.empty())
            fields_.partNumber = "-";
        outcome_.offersWizard = fields_.partNumber.size() < threshold;
        return outcome_.offersWizard;
    }

    void Length(std::size_t exact)
    {
        if (fields_.partNumber.size() != exact)
            report() += std::string(kShortNumberMessage) + "\r\n";
    }

    void Prefix(std::string_view prefix, std::size_t at = 0)
    {
        if (Mid(fields_.partNumber, at, prefix.size()) != prefix)
            report() += "Incorrect Prefix\r\n";
    }

    // A letter check passes at the end of the text and beyond it.
    bool LetterOk(std::size_t position, std::string_view allowed) const
    {
        const std::string& pn = fields_.partNumber;
        return position >= pn.size() || allowed.find(pn[position]) != std::string_view::npos;
    }

    bool Letter(std::size_t position, std::string_view allowed, std::string_view message)
    {
        if (LetterOk(position, allowed))
            return true;
        report() += message;
        return false;
    }

    // The sheet at position compared with the two characters after key in
    // the details text; message holds the two "%s" places.
    void SheetAgrees(std::size_t position, std::string_view key, std::string_view agreeWord)
    {
        const std::string number = Mid(fields_.partNumber, position, 2);
        const std::string selection = TextAfterKey(fields_.details, key, 2);
        if (!number.empty() && number != selection)
            report() += "Your part number sheet field, " + number + " \r\ndoesn't " + std::string(agreeWord) +
                        " with the current selection, " + selection + "\r\n";
    }

    bool DigitValue(ValueCodeKind kind, std::size_t at, bool leadingDecimalAllowed = false)
    {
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
        EncodeValue(ValueCodeKind::Letter, std::max(letterIndex, 0), fields_, report());
        return false;
    }

    void Bounds() { CheckValueRange(fields_.spiceValue, ReadValueBounds(fields_.details), report()); }

    const std::string& number() const { return fields_.partNumber; }
    std::string& report() { return outcome_.report; }

    ValidationOutcome Finish(bool valid)
    {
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

ValidationOutcome ValidateRlr(CodedCheck& c)
{
    if (c.TooShort(12))
        return c.Finish(false);
    c.Length(12);
    c.Prefix("RLR");
    bool valid = c.DigitValue(ValueCodeKind::FourChar, 6);
    c.Bounds();
    const std::string& pn = c.number();
    if (!c.LetterOk(10, "FG")) {
        c.report() += std::string("Invalid tolerance character: ") + pn[10] + "\r\n";
        valid = false;
    }
    if (!c.LetterOk(11, "PRST")) {
        c.report() += std::string("Invalid failure rate character: ") + pn[11] + "\r\n";
        valid = false;
    }
    return c.Finish(valid);
}

ValidationOutcome ValidateRnc90(CodedCheck& c)
{
    if (c.TooShort(14))
        return c.Finish(false);
    c.Length(14);
    c.Letter(12, "VTABDFG", "Incorrect Tolerance\r\n");
    c.Letter(13, "PRST", "Incorrect Failure rate\r\n");
    const bool valid = c.DigitValue(ValueCodeKind::SixChar, 6);
    c.Bounds();
    return c.Finish(valid);
}

ValidationOutcome ValidateRn(CodedCheck& c)
{
    if (c.number().rfind("RNC90Y", 0) == 0)
        return ValidateRnc90(c);
    if (c.TooShort(12))
        return c.Finish(false);
    c.Length(12);
    c.Prefix("RN");
    c.Letter(2, "CRN", "Incorrect Lead\r\n");
    c.Letter(3, "567", "Incorrect Size\r\n");
    c.Letter(4, "05", "Incorrect Size\r\n");
    c.Letter(10, "VTABDF", "Incorrect Tolerance\r\n");
    c.Letter(11, "PRST", "Incorrect Failure rate\r\n");
    const bool valid = c.DigitValue(ValueCodeKind::FourChar, 6);
    c.Bounds();
    return c.Finish(valid);
}

ValidationOutcome ValidateRmChip(CodedCheck& c)
{
    if (c.TooShort(15))
        return c.Finish(false);
    c.Letter(9, "BCW", "Incorrect Lead\r\n");
    c.Letter(14, "PRST", "Incorrect Failure Rate\r\n");
    c.Letter(6, "EHKM", "Incorrect Characteristic\r\n");
    c.Length(15);
    c.Prefix("M55342");
    const bool valid = c.LetterValue(10);
    c.SheetAgrees(7, "Sheet = ", "agrre");
    c.Bounds();
    ValidationOutcome outcome = c.Finish(valid);
    // A code without a value letter reports nothing, yet is wrong: the cross
    // says so, and the encoding shows the code the value should have.
    if (!valid)
        outcome.mark = ValidationMark::Cross;
    return outcome;
}

ValidationOutcome ValidateG311P742(CodedCheck& c)
{
    if (c.TooShort(17))
        return c.Finish(false);
    c.Length(18);
    c.Prefix("G311P742-");
    const std::string dash = Mid(c.number(), 9, 3);
    if (dash != "121" && dash != "133" && dash != "139")
        c.report() += "Incorrect number following the dash\r\n";
    c.Letter(17, "ABCDFG", "Incorrect tolerance disignation\r\n");
    c.Letter(12, "ABC", "Incorrect temperature characteristic disignation\r\n");
    c.DigitValue(ValueCodeKind::FourChar, 13);
    c.Bounds();
    return c.Finish(false);
}

ValidationOutcome ValidateG311P813(CodedCheck& c)
{
    if (c.TooShort(17))
        return c.Finish(false);
    c.Length(17);
    c.Prefix("G311P813");
    c.Letter(16, "EN", "Incorrect performance processing option\r\n");
    c.Letter(15, "VTQABCDFG", "Incorrect tolerance disignation\r\n");
    c.Letter(8, "ABCD", "Incorrect temperature characteristic disignation\r\n");
    c.DigitValue(ValueCodeKind::SixChar, 9);
    c.Bounds();
    return c.Finish(false);
}

ValidationOutcome ValidateRbr(CodedCheck& c)
{
    if (c.TooShort(13))
        return c.Finish(false);
    c.Length(13);
    c.Prefix("RBR");
    c.Letter(3, "57", "Incorrect Size\r\n");
    c.Letter(4, "124567", "Incorrect Size\r\n");
    c.Letter(5, "LU", "Incorrect Terminal Characteristic\r\n");
    c.Letter(11, "TQAB", "Incorrect Tolerance\r\n");
    c.Letter(12, "PR", "Incorrect Failure rate\r\n");
    c.DigitValue(ValueCodeKind::FiveChar, 6, true);
    c.Bounds();
    return c.Finish(false);
}

ValidationOutcome ValidateRwr(CodedCheck& c)
{
    if (c.TooShort(12))
        return c.Finish(false);
    c.Length(12);
    c.Prefix("RWR");
    c.Letter(5, "WSNZ", "Incorrect Terminal Characteristic\r\n");
    c.Letter(3, "78", "Incorrect Size\r\n");
    c.Letter(4, "01489", "Incorrect Size\r\n");
    c.Letter(10, "BDF", "Incorrect Tolerance\r\n");
    c.Letter(11, "PRST", "Incorrect Failure rate\r\n");
    c.DigitValue(ValueCodeKind::FourChar, 6, true);
    c.Bounds();
    return c.Finish(false);
}

ValidationOutcome ValidateRer(CodedCheck& c)
{
    if (c.TooShort(11))
        return c.Finish(false);
    c.Length(11);
    c.Prefix("RER");
    c.Letter(5, "F", "Incorrect Tolerance\r\n");
    c.Letter(3, "567", "Incorrect Size\r\n");
    c.Letter(4, "05", "Incorrect Size\r\n");
    c.Letter(10, "PR", "Incorrect Failure rate\r\n");
    c.DigitValue(ValueCodeKind::FourChar, 6, true);
    c.Bounds();
    return c.Finish(false);
}

ValidationOutcome ValidateRz(CodedCheck& c)
{
    if (c.TooShort(15))
        return c.Finish(false);
    c.Length(15);
    c.Prefix("M83401");
    c.Letter(6, "0", "Incorrect Sheet\r\n");
    c.Letter(7, "123789", "Incorrect Sheet\r\n");
    c.Letter(8, "YCVHKMR", "Incorrect Temperature Characteristic\r\n");
    c.Letter(13, "VTABDFG", "Incorrect Tolerance\r\n");
    c.Letter(14, "ABCD", "Incorrect Schematic\r\n");
    c.DigitValue(ValueCodeKind::FourChar, 9);
    c.Bounds();
    return c.Finish(false);
}

ValidationOutcome ValidateCcr(CodedCheck& c)
{
    if (c.TooShort(12))
        return c.Finish(false);
    c.Length(12);
    c.Prefix("CCR");
    c.Letter(10, "BCDFGJK", "Incorrect Tolerance\r\n");
    c.Letter(11, "PRS", "Incorrect Failure Rate\r\n");
    c.Letter(6, "FGHJKX", "Incorrect Tolerance Envelope\r\n");
    c.Letter(5, "C", "6th char must be C\r\n");
    c.DigitValue(ValueCodeKind::ThreeChar, 7);
    c.Bounds();
    return c.Finish(false);
}

ValidationOutcome ValidateCks(CodedCheck& c)
{
    if (c.TooShort(15))
        return c.Finish(false);
    c.Length(15);
    c.Prefix("M123A");
    c.SheetAgrees(5, "Sheet = ", "agree");
    c.Letter(13, "CDFJK", "Incorrect Tolerance\r\n");
    c.Letter(14, "CWGMS", "Incorrect Termination\r\n");
    c.Letter(9, "BCD", "Incorrect Voltage\r\n");
    if (!c.LetterOk(7, "B") || !c.LetterOk(8, "PXR"))
        c.report() += "Incorrect Characteristic\r\n";
    c.DigitValue(ValueCodeKind::ThreeChar, 10);
    c.Bounds();
    return c.Finish(false);
}

ValidationOutcome ValidatePs(CodedCheck& c)
{
    if (c.TooShort(15))
        return c.Finish(false);
    if (c.number().size() != 15) {
        c.Length(15);
        return c.Finish(false);
    }
    c.Prefix("49470", 1);
    const std::string sheet = Mid(c.number(), 7, 2);
    if (sheet != "01" && sheet != "02")
        c.report() += "Your part number sheet field, " + sheet + " \r\nis invalid, it must be 01 or 02\r\n";
    c.Letter(12, "JKM", "Incorrect Tolerance\r\n");
    c.Letter(14, "NLMJKABDCF", "Incorrect Termination\r\n");
    c.Letter(13, "ABCE", "Incorrect Voltage\r\n");
    c.Letter(6, "PQRX", "Incorrect Characteristic\r\n");
    c.DigitValue(ValueCodeKind::ThreeChar, 9);
    c.Bounds();
    return c.Finish(false);
}

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

} // namespace

ValidationOutcome ValidateCodedFamily(PartFamily family, PickerFields& fields, int valuePrecision)
{
    CodedCheck check(fields, valuePrecision);
    switch (family) {
    case PartFamily::Rlr: return ValidateRlr(check);
    case PartFamily::Rn: return ValidateRn(check);
    case PartFamily::Rnc90: return ValidateRnc90(check);
    case PartFamily::RmChip: return ValidateRmChip(check);
    case PartFamily::G311P742: return ValidateG311P742(check);
    case PartFamily::G311P813: return ValidateG311P813(check);
    case PartFamily::Rbr: return ValidateRbr(check);
    case PartFamily::Rwr: return ValidateRwr(check);
    case PartFamily::Rer: return ValidateRer(check);
    case PartFamily::Rz: return ValidateRz(check);
    case PartFamily::Ccr: return ValidateCcr(check);
    case PartFamily::Cks: return ValidateCks(check);
    case PartFamily::Ps: return ValidatePs(check);
    default: return {};
    }
}

std::size_t FindWholeWord(std::string_view text, std::string_view word, std::size_t from)
{
    if (word.empty())
        return std::string_view::npos;
    for (std::size_t at = text.find(word, from); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool startsWord = at == 0 || !IsWordCharacter(text[at - 1]);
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
    const std::size_t before = offset == 0 ? std::string_view::npos : table.find_last_of("\r\n", offset - 1);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    const std::size_t end = std::min(table.find_first_of("\r\n", start), table.size());
    if (lineStart)
        *lineStart = start;
    return table.substr(start, std::min(end - start, kLineLimit));
}

ValidationOutcome ValidateTableEntry(PickerFields& fields, std::string_view table, char unit, int valuePrecision)
{
    ValidationOutcome outcome;
    outcome.mark = ValidationMark::Cross;
    const std::size_t found = FindWholeWord(table, fields.partNumber);
    if (found == std::string_view::npos) {
        outcome.report = "Part not found on this sheet\r\n";
        return outcome;
    }
    const std::string line(TableLineAt(table, found));
    const char* cursor = line.c_str();
    std::string token;
    ReadNetlistToken(cursor, token);
    ReadNetlistToken(cursor, token);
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
    case PartFamily::Chs: v.result = 0; return v;
    default: return v;
    }
}

} // namespace browser::components
