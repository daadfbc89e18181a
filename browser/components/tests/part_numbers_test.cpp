// The coded part-number families: checks of typed numbers (report, mark,
// result), numbers built from wizard choices, wizard presets and the picks
// from a family's table.
#include "browser/components/make_part_number.h"
#include "browser/components/part_number_families.h"
#include "browser/components/part_number_validators.h"
#include "browser/components/picker_rules.h"

#include <gtest/gtest.h>

#include <utility>

using namespace browser::components;

namespace {

using M = WizardMember;
using Mark = ValidationMark;

// Reports are compared character for character, CR LF included. The RLR, G311P742 and PS rows use
// this line for numbers one character too long or too short, such as RLR07C4701FRZ with 13
// characters instead of 12.
constexpr const char* kLengthLine = "Incorect number of characters in the part number\r\n";

// One typed number with the picker state it is checked against and the outcome expected. The value
// and details stand for what the user has currently selected, so the same number can pass in one
// row and fail in the next.
struct ValidateCase {
    const char* style;
    const char* number;
    const char* value;
    const char* details;
    const char* report;
    Mark mark;
    // Independent of the mark. RLR07C4701FRZ gets a cross for its length yet stays valid, because
    // its value and letters decode, while an RBR number that earns a tick still reports false
    // here.
    bool valid;
    // The code left in the fields after the check. It holds the value part of the number, such as
    // 4701, or kNoEncoding when an RLR value disagrees or cannot be decoded. RM_Chip rows with a
    // bad code expect a fresh one made from the selected value instead.
    const char* encodingAfter;
};

// Runs full-length numbers through ValidateByFamily and pins the exact report text, so the order
// of the messages matters as well as their wording. A check moved ahead of another within a family
// changes the joined report and fails here.
TEST(ValidateByFamily, CodedFamiliesReportMarkAndResult)
{
    // The codes follow each family's own form. In 4701 the last digit counts zeros after 470,
    // giving 4700 or 4.7k. In the capacitor code 472 it counts zeros after 47, giving 4700 pF or
    // 4.7n. R470 puts the decimal point at the R, giving 0.47, and 10K000 puts it at the K, giving
    // 10k.
    const ValidateCase cases[] = {
        // RLR: the value, the bounds, then its two letters with their own messages
        {"RLR", "RLR07C4701FR", "4.7k", "", "", Mark::Tick, true, "4701"},
        {"RLR", "RLR07C4701FT", "4.7k", "", "", Mark::Tick, true, "4701"},
        {"RLR", "RLR07C4701FR", "4.8k", "",
         "The encoded value, 4.700k is different than\r\nthe part property value, 4.800k\r\n", Mark::Cross, false,
         kNoEncoding},
        {"RLR", "RLR07C4701XR", "4.7k", "", "Invalid tolerance character: X\r\n", Mark::Cross, false, "4701"},
        {"RLR", "RLR07C4701FA", "4.7k", "", "Invalid failure rate character: A\r\n", Mark::Cross, false, "4701"},
        {"RLR", "RLR07C4701FRZ", "4.7k", "", kLengthLine, Mark::Cross, true, "4701"},
        {"RLR", "XLR07C4701FR", "4.7k", "", "Incorrect Prefix\r\n", Mark::Cross, true, "4701"},
        {"RLR", "RLR07CR470FR", "0.47", "", "The value connot begin with R\r\nImproperly encoded value\r\n",
         Mark::Cross, false, kNoEncoding},
        {"RLR", "RLR07C4701FR", "4.7k", "\tmax = 1k\r\n", "Value is out of range\r\n", Mark::Cross, true, "4701"},
        // RN_, and the RNC90Y numbers it hands on
        {"RN_", "RNC55H4701FR", "4.7k", "", "", Mark::Tick, true, "4701"},
        {"RN_", "RNX55H4701GR", "4.7k", "", "Incorrect Lead\r\nIncorrect Tolerance\r\n", Mark::Cross, true, "4701"},
        {"RN_", "RNC85Z4701FX", "4.7k", "", "Incorrect Size\r\nIncorrect Failure rate\r\n", Mark::Cross, true, "4701"},
        {"RN_", "RNC90Y10K000FP", "10k", "", "", Mark::Tick, true, "10K000"},
        {"RN_", "RNC90Y10K000GP", "10k", "", "", Mark::Tick, true, "10K000"},
        {"RN_", "RNC90Y10K000XP", "10k", "", "Incorrect Tolerance\r\n", Mark::Cross, true, "10K000"},
        // RM_Chip: letters, length, prefix, the letter code, the sheet, the bounds
        {"RM_Chip", "M55342K06B10E0R", "10k", "Sheet = 06", "", Mark::Tick, true, "10E0"},
        {"RM_Chip", "M55342K06B10E0R", "10k", "Sheet = 02",
         "Your part number sheet field, 06 \r\ndoesn't agrre with the current selection, 02\r\n", Mark::Cross, true,
         "10E0"},
        {"RM_Chip", "M55342Z06X10E0R", "10k", "Sheet = 06", "Incorrect Lead\r\nIncorrect Characteristic\r\n",
         Mark::Cross, true, "10E0"},
        // a code without its letter: no message, the encoding made anew, the cross
        {"RM_Chip", "M55342K06B1000R", "10k", "Sheet = 06", "", Mark::Cross, false, "10E0"},
        {"RM_Chip", "M55342K06BA100R", "10k", "Sheet = 06", "A is not valid\r\n", Mark::Cross, false, "10E0"},
        {"RM_Chip", "M55342K06B10D0R", "10k", "Sheet = 06",
         "The encoded value, 10.00 is different than\r\nthe part property value, 10.00k\r\n", Mark::Cross, false,
         "10E0"},
        // G311P742: 17 characters are checked, the tolerance at the end passes
        {"G311P742", "G311P742-121A4701F", "4.7k", "", "", Mark::Tick, false, "4701"},
        {"G311P742", "G311P742-121A4701", "4.7k", "", kLengthLine, Mark::Cross, false, "4701"},
        {"G311P742", "G311P742-122D4701H", "4.7k", "",
         "Incorrect number following the dash\r\nIncorrect tolerance disignation\r\n"
         "Incorrect temperature characteristic disignation\r\n",
         Mark::Cross, false, "4701"},
        {"G311P813", "G311P813C10K000BN", "10k", "", "", Mark::Tick, false, "10K000"},
        {"G311P813", "G311P813E10K000WX", "10k", "",
         "Incorrect performance processing option\r\nIncorrect tolerance disignation\r\n"
         "Incorrect temperature characteristic disignation\r\n",
         Mark::Cross, false, "10K000"},
        // RBR, RWR, RER accept a leading R
        {"RBR", "RBR52LR4700TP", "0.47", "", "", Mark::Tick, false, "R4700"},
        {"RBR", "RBR43XR4700CS", "0.47", "",
         "Incorrect Size\r\nIncorrect Size\r\nIncorrect Terminal Characteristic\r\nIncorrect Tolerance\r\n"
         "Incorrect Failure rate\r\n",
         Mark::Cross, false, "R4700"},
        {"RWR", "RWR80SR470BR", "0.47", "", "", Mark::Tick, false, "R470"},
        {"RWR", "RWR95AR470GX", "0.47", "",
         "Incorrect Terminal Characteristic\r\nIncorrect Size\r\nIncorrect Size\r\nIncorrect Tolerance\r\n"
         "Incorrect Failure rate\r\n",
         Mark::Cross, false, "R470"},
        {"RER", "RER60F4701R", "4.7k", "", "", Mark::Tick, false, "4701"},
        {"RER", "RER60G4701S", "4.7k", "", "Incorrect Tolerance\r\nIncorrect Failure rate\r\n", Mark::Cross, false,
         "4701"},
        {"RZ", "M8340101Y4701FA", "4.7k", "", "", Mark::Tick, false, "4701"},
        {"RZ", "M8340114Q4701XE", "4.7k", "",
         "Incorrect Sheet\r\nIncorrect Sheet\r\nIncorrect Temperature Characteristic\r\nIncorrect Tolerance\r\n"
         "Incorrect Schematic\r\n",
         Mark::Cross, false, "4701"},
        // capacitors, in picofarads
        {"CCR", "CCR05CG472KP", "4.7n", "", "", Mark::Tick, false, "472"},
        {"CCR", "CCR05XZ472AT", "4.7n", "",
         "Incorrect Tolerance\r\nIncorrect Failure Rate\r\nIncorrect Tolerance Envelope\r\n6th char must be C\r\n",
         Mark::Cross, false, "472"},
        {"CKS", "M123A01BPB472KC", "4.7n", "Sheet = 01", "", Mark::Tick, false, "472"},
        {"CKS", "M123A02CPE472XZ", "4.7n", "Sheet = 01",
         "Your part number sheet field, 02 \r\ndoesn't agree with the current selection, 01\r\n"
         "Incorrect Tolerance\r\nIncorrect Termination\r\nIncorrect Voltage\r\nIncorrect Characteristic\r\n",
         Mark::Cross, false, "472"},
        {"PS", "M49470P01472KAN", "4.7n", "", "", Mark::Tick, false, "472"},
        {"PS", "T49470P03472KAN", "4.7n", "",
         "Your part number sheet field, 03 \r\nis invalid, it must be 01 or 02\r\n", Mark::Cross, false, "472"},
        {"PS", "M49470P01472KANX", "4.7n", "", kLengthLine, Mark::Cross, false, kNoEncoding},
    };
    // The fields are built anew for each row, because the check writes the encoding into them and
    // a leftover code could hide a failure in the next row.
    for (const ValidateCase& c : cases) {
        PickerFields fields;
        fields.style = c.style;
        fields.partNumber = c.number;
        fields.spiceValue = c.value;
        fields.details = c.details;
        // The table text is empty because these families are decoded from the number itself. Only
        // the table families need the sheet's text.
        const FamilyValidation v = ValidateByFamily(fields, "");
        SCOPED_TRACE(c.number);
        // Every number here is long enough to be checked. G311P742-121A4701 with 17 characters
        // gets a length message, whereas the next test shows that 16 characters offer the wizard
        // instead.
        EXPECT_FALSE(v.outcome.offersWizard);
        EXPECT_EQ(v.outcome.report, c.report);
        EXPECT_EQ(v.outcome.mark, c.mark);
        EXPECT_EQ(v.outcome.valid, c.valid);
        // only RLR, RN_ and RM_Chip give a verdict; the others show theirs
        const bool verdictFamily =
            std::string(c.style) == "RLR" || std::string(c.style) == "RN_" || std::string(c.style) == "RM_Chip";
        // A valid RLR, RN_ or RM_Chip number returns 1 even when it carries a cross, as
        // RLR07C4701FR does with a maximum of 1k. The other families return 0 whether they show a
        // tick or a cross.
        EXPECT_EQ(v.result, verdictFamily && c.valid ? 1 : 0);
        EXPECT_EQ(fields.encoding, c.encodingAfter);
        // The check reports on the typed number but must not correct it, so even a rejected number
        // stays as the user entered it.
        EXPECT_EQ(fields.partNumber, c.number);
    }
}

// A number that is too short is treated as unfinished rather than wrong: the wizard is offered,
// the report stays empty and the mark is left as it was.
TEST(ValidateByFamily, ShortNumbersOfferTheWizardAndCheckNothing)
{
    // Apart from the empty one, each number is one character short of the shortest its family
    // checks. RNC90Y10K000F has 13 characters, more than the 12 of RNC55H4701FR, so the RN_ limit
    // has to depend on the RNC90Y prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"RLR", ""},
        {"RLR", "RLR07C4701F"},
        {"RN_", "RNC90Y10K000F"},
        {"RM_Chip", "M55342K06B10E0"},
        {"G311P742", "G311P742-121A470"},
        {"RBR", "RBR52LR4700T"},
        {"RER", "RER60F4701"},
        {"PS", "M49470P01472KA"},
    };
    for (const auto& [style, number] : cases) {
        PickerFields fields;
        fields.style = style;
        fields.partNumber = number;
        // A value that matches no code. If the check went on to compare values in spite of the
        // short number, the empty report expected below would not hold.
        fields.spiceValue = "bad";
        const FamilyValidation v = ValidateByFamily(fields, "");
        SCOPED_TRACE(number);
        EXPECT_TRUE(v.outcome.offersWizard);
        EXPECT_EQ(v.outcome.report, "");
        EXPECT_EQ(v.outcome.mark, Mark::Unchanged);
        EXPECT_EQ(v.result, 0);
        // An empty number is replaced by a dash, while a partly typed one is kept so the user can
        // go on from it.
        EXPECT_EQ(fields.partNumber, *number ? number : "-");
    }
}

// Covers families whose numbers are looked up in the sheet's table, families that accept a number
// without checking it, and styles the dispatcher does not handle. The result tells the last two
// apart: 0 for no check made, -1 for a style it does not handle.
TEST(ValidateByFamily, TableFamiliesAndFamiliesWithoutACheck)
{
    // The first part number is also the beginning of the second one, so a plain substring search
    // could stop at the wrong line. Values carry no unit of their own: the family decides whether
    // 10 means 10p, as for CYR, or 10u, as for CS.
    const std::string table = "Part Number     Cap    V   Tol Unit\r\n"
                              "M39014/01-1234  4700   50  10  %\r\n"
                              "M39014/01-12345 10     50  1   pF\r\n";
    // A table match gives a tick but still a result of 0, since these families return no verdict.
    // The lower-case rlr row gives -1, which shows that style names are matched with their case,
    // and the m39014 row shows the same for part numbers.
    const struct {
        const char* style;
        const char* number;
        const char* value;
        int result;
        const char* report;
        Mark mark;
    } cases[] = {
        {"CKR", "M39014/01-1234", "4.7n", 0, "", Mark::Tick},
        {"CYR", "M39014/01-12345", "10p", 0, "", Mark::Tick},
        {"CKR", "M39014/01-1234", "4.8n", 0, "The Spice Value is different\r\nthan encoded by the part number\r\n",
         Mark::Cross},
        // only inside a longer word of the table: not found
        {"CKR", "M39014/01-123", "4.7n", 0, "Part not found on this sheet\r\n", Mark::Cross},
        {"CKR", "m39014/01-1234", "4.7n", 0, "Part not found on this sheet\r\n", Mark::Cross},
        // microfarad tables read the same line in u
        {"CS", "M39014/01-12345", "10u", 0, "", Mark::Tick},
        {"CDR_Chip", "anything", "1", 0, "", Mark::Unchanged},
        {"CWR", "anything", "1", 0, "", Mark::Unchanged},
        {"CRH", "", "1", 0, "", Mark::Unchanged},
        {"CHS", "x", "1", 0, "", Mark::Unchanged},
        {"RTR22", "x", "1", -1, "", Mark::Unchanged},
        {"rlr", "RLR07C4701FR", "4.7k", -1, "", Mark::Unchanged},
    };
    // The same table is passed for every style, so the rows that expect an unchanged mark also
    // show that those families ignore it.
    for (const auto& c : cases) {
        PickerFields fields;
        fields.style = c.style;
        fields.partNumber = c.number;
        fields.spiceValue = c.value;
        const FamilyValidation v = ValidateByFamily(fields, table);
        SCOPED_TRACE(std::string(c.style) + " " + c.number);
        EXPECT_EQ(v.result, c.result);
        EXPECT_EQ(v.outcome.report, c.report);
        EXPECT_EQ(v.outcome.mark, c.mark);
        // Unlike the coded families, an empty number is left empty here. The CRH row would fail if
        // the dash were filled in for it too.
        EXPECT_EQ(fields.partNumber, c.number);
    }
}

// One wizard run: the picker entry and details it starts from, the value and choices made, and the
// fields it should leave behind.
struct BuildCase {
    PartFamily family;
    const char* entry;
    const char* details;
    const char* value;
    // Pairs of a member and the index chosen in its list. A member that is not listed keeps its
    // unset default, which the last row relies on to get a question mark in the number.
    std::vector<std::pair<WizardMember, int>> choices;
    const char* number;
    const char* tolerance;
    // The value can change because it is rounded to what the code can express. In the RLR row 1234
    // becomes 1231, that is 123 with one zero, so the value is rewritten as 1.23k to agree with
    // the number.
    const char* valueAfter;
    const char* report;
};

// Checks how FinishWizard puts a number together from the entry name, the details, the encoded
// value and one letter per choice, and what it writes back into the fields.
TEST(FinishWizard, NumbersComposedFromTheChoices)
{
    using F = PartFamily;
    // For RLR07 with 4.7k, the entry is followed by C, the code 4701, then F for tolerance 0 and R
    // for failure rate 1. The same index means different letters in different families. In the RWR
    // row 4700 stands for 470 ohms, because its last digit adds no zeros. When a value is out of
    // range, question marks take the place of the code and the value is kept.
    const BuildCase cases[] = {
        {F::Rlr, "RLR07", "", "4.7k", {{M::Tolerance, 0}, {M::FailureRate, 1}}, "RLR07C4701FR", "1%", "4.7k", ""},
        {F::Rlr, "RLR07", "", "4.7k", {{M::Tolerance, 1}, {M::FailureRate, 2}}, "RLR07C4701GS", "2%", "4.7k", ""},
        {F::Rlr, "RLR07", "", "1234", {{M::Tolerance, 0}, {M::FailureRate, 0}}, "RLR07C1231FP", "1%", "1.23k", ""},
        {F::Rlr,
         "RLR07",
         "max = 1k",
         "4.7k",
         {{M::Tolerance, 0}, {M::FailureRate, 0}},
         "RLR07C????FP",
         "1%",
         "4.7k",
         "Value is outside the allowed range for this part type."},
        {F::Rn,
         "RNC55",
         "",
         "4.7k",
         {{M::Lead, 0}, {M::Characteristic, 0}, {M::Tolerance, 5}, {M::FailureRate, 1}},
         "RNC55H4701FR",
         "1%",
         "4.7k",
         ""},
        {F::Rn,
         "RNR60",
         "",
         "100",
         {{M::Lead, 2}, {M::Characteristic, 3}, {M::Tolerance, 2}, {M::FailureRate, 3}},
         "RNN60Y100RAT",
         ".05%",
         "100",
         ""},
        {F::Rnc90, "RNC90Y", "", "10k", {{M::Tolerance, 0}, {M::FailureRate, 0}}, "RNC90Y10K000VP", ".005%", "10k", ""},
        {F::RmChip,
         "RM0505",
         "Sheet = 06\r\n",
         "4.7k",
         {{M::Characteristic, 2}, {M::Lead, 0}, {M::Tolerance, 2}, {M::FailureRate, 1}},
         "M55342K06B4K70R",
         "5%",
         "4.7k",
         ""},
        {F::G311P742,
         "G121",
         "",
         "4.7k",
         {{M::Characteristic, 0}, {M::Tolerance, 4}},
         "G311P742-121A4701F",
         "1%",
         "4.7k",
         ""},
        {F::G311P813,
         "G311P813",
         "",
         "10k",
         {{M::Characteristic, 2}, {M::Tolerance, 4}, {M::Options, 1}},
         "G311P813C10K000BN",
         ".1%",
         "10k",
         ""},
        {F::Rbr,
         "RBR52",
         "",
         "0.47",
         {{M::Terminals, 0}, {M::Tolerance, 0}, {M::FailureRate, 0}},
         "RBR52LR4700TP",
         ".01%",
         "0.47",
         ""},
        {F::Rwr,
         "RWR80",
         "",
         "470",
         {{M::Terminals, 2}, {M::Tolerance, 2}, {M::FailureRate, 1}},
         "RWR80N4700FR",
         "1%",
         "470",
         ""},
        {F::Rer, "RER60", "", "4.7k", {{M::FailureRate, 1}, {M::Tolerance, 3}}, "RER60F4701R", "1%", "4.7k", ""},
        {F::Rz,
         "RZ",
         "Sheet 03\r\n",
         "4.7k",
         {{M::Characteristic, 0}, {M::Tolerance, 5}, {M::Schematic, 0}},
         "M8340103Y4701FA",
         "1%",
         "4.7k",
         ""},
        {F::Ccr,
         "CCR05",
         "",
         "4.7n",
         {{M::Envelope, 1}, {M::Tolerance, 6}, {M::FailureRate, 0}},
         "CCR05CG472KP",
         "10%",
         "4.7n",
         ""},
        {F::Ccr,
         "CCR05",
         "",
         "4.7p",
         {{M::Envelope, 0}, {M::Tolerance, 1}, {M::FailureRate, 2}},
         "CCR05CF4R7CS",
         ".25p",
         "4.7p",
         ""},
        {F::Cks,
         "CKS01",
         "Sheet = 01",
         "4.7n",
         {{M::Characteristic, 0}, {M::Voltage, 0}, {M::Tolerance, 4}, {M::Termination, 0}},
         "M123A01BPB472KC",
         "10%",
         "4.7n",
         ""},
        {F::CdrChip,
         "CDR01",
         "",
         "4.7n",
         {{M::Characteristic, 2}, {M::Voltage, 1}, {M::Tolerance, 6}, {M::Termination, 0}, {M::FailureRate, 3}},
         "CDR01BX472BKSP",
         "10%",
         "4.7n",
         ""},
        {F::Ps,
         "PS_01",
         "",
         "4.7n",
         {{M::Reliability, 1}, {M::Characteristic, 0}, {M::Tolerance, 1}, {M::Voltage, 0}, {M::Lead, 9}},
         "T49470P01472KAF",
         "10%",
         "4.7n",
         ""},
        // a member left without a choice shows as "?" (the check then rejects it)
        {F::Rlr, "RLR07", "", "4.7k", {{M::FailureRate, 0}}, "RLR07C4701?P", "1%", "4.7k", ""},
    };
    for (const BuildCase& c : cases) {
        const CodedFamily* family = FindCodedFamily(c.family);
        // The family is dereferenced below, so a missing entry has to end the test here instead of
        // crashing it.
        ASSERT_NE(family, nullptr);
        PickerFields fields;
        fields.entryName = c.entry;
        fields.details = c.details;
        WizardChoices choices;
        // The value enters through the choices and not through fields.spiceValue, which is left
        // unset. The value expected afterwards therefore shows that FinishWizard wrote it back.
        choices.value = c.value;
        for (const auto& [member, index] : c.choices)
            choices[member] = index;
        // An empty return means success. FinishWizard fills in the number and the tolerance in
        // either case, so the fields are compared for the failing row as well.
        const std::string report = FinishWizard(*family, choices, fields);
        SCOPED_TRACE(c.number);
        EXPECT_EQ(fields.partNumber, c.number);
        EXPECT_EQ(fields.tolerance, c.tolerance);
        EXPECT_EQ(fields.spiceValue, c.valueAfter);
        EXPECT_EQ(report, c.report);
        // A refused value must not leave a usable code behind. Otherwise the encoding has to be
        // the very text placed in the number, such as 4701 inside RLR07C4701FR, so that later
        // steps can rely on the two agreeing.
        if (*c.report) {
            EXPECT_EQ(fields.encoding, kNoEncoding);
        } else {
            EXPECT_NE(std::string(c.number).find(fields.encoding), std::string::npos);
        }
    }
}

// A round trip through ChooseMaker, PresetWizard, FinishWizard and ValidateByFamily. It catches a
// builder and a checker that disagree on a letter list, a position or a length, even if each one
// matches its own table of cases.
TEST(FinishWizard, EveryBuiltNumberPassesItsFamilyCheck)
{
    // Styles paired with an entry name, because the entry can decide the family: RNC55 and RNC90Y
    // share the style RN_ but have different builders. CDR_Chip has a builder but no check, so it
    // could not earn the tick expected below.
    const std::pair<const char*, const char*> styleOf[] = {
        {"RLR", "RLR07"},         {"RN_", "RNC55"}, {"RN_", "RNC90Y"}, {"RM_Chip", "RM0505"}, {"G311P742", "G121"},
        {"G311P813", "G311P813"}, {"RBR", "RBR52"}, {"RWR", "RWR80"},  {"RER", "RER60"},      {"RZ", "RZ"},
        {"CCR", "CCR05"},         {"CKS", "CKS01"}, {"PS", "PS_02"},
    };
    for (const auto& [style, entry] : styleOf) {
        // The last argument says the picker was opened from a component. RZ needs it, since the
        // ChooseMaker test shows an RZ entry getting only a message without it.
        const MakeChoice maker = ChooseMaker(style, entry, true);
        ASSERT_EQ(maker.step, MakeStep::Wizard) << style;
        const CodedFamily* family = FindCodedFamily(maker.family);
        ASSERT_NE(family, nullptr) << style;
        PickerFields fields;
        fields.style = style;
        fields.entryName = entry;
        // The sheet number is taken from this text, both when the number is built and when CKS and
        // RM_Chip compare their sheet field. RZ uses the form without an equals sign.
        fields.details = std::string(style) == "RZ" ? "Sheet 01\r\n" : "Sheet = 01\r\n";
        // Three-character codes belong to the capacitor families, so they need a value in that
        // range: 2.2n is 2200 pF, coded 222. The resistor families get 22k.
        fields.spiceValue = family->code == ValueCodeKind::ThreeChar ? "2.2n" : "22k";
        WizardChoices choices;
        // Each member starts at its first option, because an unset one would put a question mark
        // in the number and the check would reject it.
        for (int& index : choices.index)
            index = 0;
        // Has to run before FinishWizard, because it copies the component value into the choices.
        // The number is still empty at this point, so there are no letters to read from it.
        PresetWizard(*family, fields, choices);
        EXPECT_TRUE(FinishWizard(*family, choices, fields).empty()) << style;
        // Uses the fields just filled by FinishWizard, so the number is checked against the value
        // and sheet it was built from.
        const FamilyValidation v = ValidateByFamily(fields, "");
        EXPECT_EQ(v.outcome.report, "") << fields.partNumber;
        EXPECT_EQ(v.outcome.mark, Mark::Tick) << fields.partNumber;
    }
}

// Presetting reads the letters of the current number back into list indexes, so that reopening the
// wizard shows the earlier choices. Each row looks at one member before and after.
TEST(PresetWizard, MembersFromTheCurrentNumber)
{
    using F = PartFamily;
    // Families differ when there is nothing to read. An unknown or missing letter leaves an RLR
    // member alone, while an empty number sets the RNC90 tolerance and the RM_Chip lead to 0.
    // RM_Chip takes its tolerance from the letter inside the encoding: 4K70 selects index 2, and
    // an encoding of question marks keeps the old index.
    const struct {
        PartFamily family;
        const char* number;
        const char* encoding;
        WizardMember member;
        int before;
        int after;
    } cases[] = {
        {F::Rlr, "RLR07C4701GS", "", M::Tolerance, 0, 1},
        {F::Rlr, "RLR07C4701GS", "", M::FailureRate, 0, 2},
        {F::Rlr, "RLR07C4701XS", "", M::Tolerance, 7, 7}, // a letter not offered keeps the member
        {F::Rlr, "", "", M::Tolerance, 7, 7},
        {F::Rbr, "RBR52LR4700QR", "", M::Tolerance, 0, 1}, // second-to-last
        {F::Rbr, "RBR52UR4700QR", "", M::FailureRate, 0, 1},
        {F::Rbr, "RBR52UR4700QR", "", M::Terminals, 0, 1},
        {F::Rer, "RER60F4701R", "", M::FailureRate, 0, 1},
        {F::Rz, "", "", M::Schematic, 3, 0},
        {F::Rz, "M8340103Y4701FC", "", M::Schematic, 0, 2},
        {F::Rz, "M8340103Y4701FX", "", M::Schematic, 3, 0},
        {F::Rz, "M8340103Y4701BC", "", M::Tolerance, 5, 5}, // nothing else of RZ is preset
        {F::Rnc90, "", "", M::Tolerance, 5, 0},
        {F::Rnc90, "RNC90Y10K000DP", "", M::Tolerance, 5, 4},
        {F::RmChip, "", "", M::Lead, -1, 0},
        {F::RmChip, "M55342K06W4K70R", "4K70", M::Lead, -1, 2},
        {F::RmChip, "M55342K06W4K70R", "4K70", M::Tolerance, 0, 2},
        {F::RmChip, "M55342K06W4K70R", "????", M::Tolerance, 3, 3},
        {F::CdrChip, "CDR01BX472BKSP", "", M::FailureRate, 0, 3},
        {F::Ps, "T49470P01472KAF", "", M::Reliability, 0, 1},
        {F::Ps, "T49470P01472KAF", "", M::Lead, 0, 9},
    };
    for (const auto& c : cases) {
        PickerFields fields;
        fields.partNumber = c.number;
        fields.encoding = c.encoding;
        fields.spiceValue = "4.7k";
        WizardChoices choices;
        // Where a change is expected the starting index differs from the final one, so a preset
        // that did nothing would be noticed.
        choices[c.member] = c.before;
        PresetWizard(*FindCodedFamily(c.family), fields, choices);
        EXPECT_EQ(choices[c.member], c.after) << c.number << " member " << static_cast<int>(c.member);
        EXPECT_EQ(choices.value, "4.7k");
    }
}

// Pins which way of building a number each style leads to, and which message is shown when there
// is none.
TEST(ChooseMaker, BuilderOfEveryStyle)
{
    using F = PartFamily;
    // The entry name matters for RN_, where only RNC90Y selects the Rnc90 builder and RNC90 does
    // not. Style names are case-sensitive: Rlr counts as unknown, which gets a different message
    // from an empty style.
    const struct {
        const char* style;
        const char* entry;
        bool inComponent;
        MakeStep step;
        PartFamily family;
        const char* message;
    } cases[] = {
        {"RN_", "RNC90Y", false, MakeStep::Wizard, F::Rnc90, nullptr},
        {"RN_", "RNC90", false, MakeStep::Wizard, F::Rn, nullptr},
        {"RZ", "RZ010", false, MakeStep::Message, F::Rz, kNetworkBuilderNotice},
        {"RZ", "RZ010", true, MakeStep::Wizard, F::Rz, nullptr},
        {"RTR24", "x", false, MakeStep::Notice, F::Rtr24, kPotentiometerNotice},
        {"CKR", "x", false, MakeStep::TablePick, F::Ckr, nullptr},
        {"CLR", "x", false, MakeStep::TablePick, F::Clr, nullptr},
        {"DSCC", "x", false, MakeStep::DsccPick, F::Dscc, nullptr},
        {"CWR", "x", false, MakeStep::CwrPickThenWizard, F::Cwr, nullptr},
        {"CHS", "x", false, MakeStep::DashColumnThenWizard, F::Chs, nullptr},
        {"CDR_Chip", "x", false, MakeStep::Wizard, F::CdrChip, nullptr},
        {"", "x", false, MakeStep::Message, F::None, kSelectPartMessage},
        {"Rlr", "x", false, MakeStep::Message, F::Unknown, kNoWizardMessage},
    };
    for (const auto& c : cases) {
        const MakeChoice choice = ChooseMaker(c.style, c.entry, c.inComponent);
        EXPECT_EQ(choice.step, c.step) << c.style;
        EXPECT_EQ(choice.family, c.family) << c.style;
        // A missing message is a null pointer, which EXPECT_STREQ treats as different from an
        // empty string. Both sides are mapped to empty text so that the two count as equal.
        EXPECT_STREQ(choice.message ? choice.message : "", c.message ? c.message : "") << c.style;
    }
    // The unit in which the table's plain numbers are read. With the wrong one a table value of 10
    // would become 10u instead of 10p.
    EXPECT_EQ(ChooseMaker("CKR", "", false).unit, 'p');
    EXPECT_EQ(ChooseMaker("CS", "", false).unit, 'u');
}

// The code is an index into the family's own tolerance list, so it has no meaning without the
// family: 1 is 2% for RLR but .5% for RWR. A family that is not known gives 1%.
TEST(GetFamilyToleranceText, TableAndDefault)
{
    const struct {
        const char* family;
        int code;
        const char* text;
    } cases[] = {
        {"RLR", 1, "2%"},      {"RLR", 0, "1%"},    {"RN_", 0, ".005%"}, {"RN_", 4, ".5%"},   {"RN_", 5, "1%"},
        {"RM_Chip", 3, "10%"}, {"G311P7", 5, "2%"}, {"G311P7", 4, "1%"}, {"G311P8", 8, "2%"}, {"G311P8", 2, ".02%"},
        {"RBR", 3, ".1%"},     {"RWR", 1, ".5%"},   {"RZ", 6, "2%"},     {"RZ", 5, "1%"},     {"XYZ", 0, "1%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFamilyToleranceText(c.code, c.family), c.text) << c.family << ' ' << c.code;
}

// A part chosen for another value may change the component, so the user is asked first, and a
// refusal has to be undone.
TEST(ValueChange, QuestionAndUndo)
{
    EXPECT_EQ(ValueChangeQuestion("4.7k", "1k"), "This selection will change the component value from 4.7k to 1k.");
    PickerFields fields;
    fields.spiceValue = "1k";
    fields.partNumber = "RLR07C1001FR";
    fields.encoding = "1001";
    // Restoring the value alone would leave a number that encodes 1k beside a value of 4.7k. The
    // number and its encoding are therefore cleared together with it.
    UndoValueChange(fields, "4.7k");
    EXPECT_EQ(fields.spiceValue, "4.7k");
    EXPECT_EQ(fields.partNumber, "");
    EXPECT_EQ(fields.encoding, kNoEncoding);
}

// ---- table picks -------------------------------------------------------------

const std::string kCapacitorTable = "Part Number     Cap    V   Tol Unit\r\n"
                                    "M39014/01-1234  4700   50  10  %\r\n"
                                    "M39014/01-1235  10     50  1   pF\r\n"
                                    "M23269/01-0001  2.2    50  5\r\n";

// Gives a caret position just behind the first character of the text, inside the word and not at
// its edge. The text must occur in the table: npos plus one wraps to 0, which would quietly place
// the caret on the header line.
std::size_t CaretOn(const std::string& table, const char* text)
{
    return table.find(text) + 1;
}

// The caret may stand anywhere on a line, since the part number is looked up from the start of
// that line. A header line is refused and leaves the fields as they were.
TEST(PickTablePartNumber, TheLineUnderTheCaret)
{
    // The unit column shapes the tolerance: a percent sign gives 10%, pF gives 1p, and a line
    // without a unit gives the bare 5. The space at the end of the second caret text is needed,
    // because without it the text would first match the 50  10 of the line above.
    const struct {
        const char* caretOn;
        char unit;
        bool picked;
        const char* number;
        const char* value;
        const char* tolerance;
    } cases[] = {
        {"M39014/01-1234", 'p', true, "M39014/01-1234", "4.700n", "10%"},
        {"50  1 ", 'p', true, "M39014/01-1235", "10.00p", "1p"},
        {"M23269", 'u', true, "M23269/01-0001", "2.200u", "5"},
        {"Part Number", 'p', false, "before", "1", "t"},
    };
    for (const auto& c : cases) {
        PickerFields fields;
        // Recognisable old contents, so the refused pick can be seen to have changed none of the
        // three fields.
        fields.partNumber = "before";
        fields.spiceValue = "1";
        fields.tolerance = "t";
        const TablePick pick =
            PickTablePartNumber(fields, kCapacitorTable, CaretOn(kCapacitorTable, c.caretOn), c.unit);
        SCOPED_TRACE(c.caretOn);
        EXPECT_EQ(pick.picked, c.picked);
        EXPECT_EQ(pick.message, c.picked ? "" : kChooseTablePartMessage);
        EXPECT_EQ(fields.partNumber, c.number);
        EXPECT_EQ(fields.spiceValue, c.value);
        EXPECT_EQ(fields.tolerance, c.tolerance);
        if (c.picked) {
            // The reported position and length must cover exactly the part number in the table
            // text, even when the caret stood in another column.
            EXPECT_EQ(kCapacitorTable.substr(pick.foundAt, pick.foundLength), c.number);
        }
    }
}

// These tables give values in microfarads, so 0.1 becomes 100.0n, and they state the tolerance as
// a letter: M is 20% and K is 10%. The three picks share one set of fields on purpose.
TEST(PickDsccPartNumber, ToleranceByLetter)
{
    const std::string table = "87106-001  0.1  50  M\r\n87106-002  0.22 50  K\r\nCWR06  1  2  3\r\n";
    PickerFields fields;
    EXPECT_TRUE(PickDsccPartNumber(fields, table, 2).picked);
    EXPECT_EQ(fields.partNumber, "87106-001");
    EXPECT_EQ(fields.spiceValue, "100.0n");
    EXPECT_EQ(fields.tolerance, "20%");
    EXPECT_TRUE(PickDsccPartNumber(fields, table, table.find("0.22")).picked);
    EXPECT_EQ(fields.tolerance, "10%");
    EXPECT_EQ(PickDsccPartNumber(fields, table, table.find("CWR")).message, kChooseTablePartMessage);
    // The refused CWR line must leave the number of the previous successful pick in place.
    EXPECT_EQ(fields.partNumber, "87106-002");
}

// A CWR table line holds a pattern, not a finished number: @ takes the lead letter, % the
// tolerance and # the failure rate. StartCwr picks the line and presets the choices, then
// FinishCwr fills in the letters.
TEST(MakeCwr, PatternLettersAndSurge)
{
    const std::string table = "CWR06@C106%#  10  10  10\r\nnot a part\r\n";
    PickerFields fields;
    WizardChoices choices;
    CwrStart start = StartCwr(fields, table, 3, choices);
    EXPECT_TRUE(start.pick.picked);
    EXPECT_EQ(choices.value, "10.00u");
    // Indexes 1, 1, 2 and 2 stand for C, K, D and B, so CWR06@C106%# becomes CWR06CC106KD. The
    // pattern has no place for the surge letter, so B is added at the end.
    choices[M::Lead] = 1;
    choices[M::Tolerance] = 1;
    choices[M::FailureRate] = 2;
    choices[M::Surge] = 2;
    // FinishCwr receives only the choices and the fields, so StartCwr has to have run on the same
    // fields before it.
    FinishCwr(choices, fields);
    EXPECT_EQ(fields.partNumber, "CWR06CC106KDB");
    EXPECT_EQ(fields.tolerance, "10%");

    // the next build presets from the number and keeps it on a refused line
    WizardChoices again;
    // The caret is on a line that is no part. The pick is refused, but the choices are still
    // preset by reading C, K, D and B back from the number built above.
    start = StartCwr(fields, table, table.find("not"), again);
    EXPECT_EQ(start.pick.message, kChooseTablePartMessage);
    EXPECT_EQ(start.keptNumber, "CWR06CC106KDB");
    EXPECT_EQ(again[M::Lead], 1);
    EXPECT_EQ(again[M::Tolerance], 1);
    EXPECT_EQ(again[M::FailureRate], 2);
    EXPECT_EQ(again[M::Surge], 2);
    again[M::Surge] = 0; // no surge letter: nothing appended
    // The kept number has no placeholders left to fill, and surge 0 adds no letter, so finishing
    // it again changes nothing. The old B stays because it is already part of the text.
    FinishCwr(again, fields);
    EXPECT_EQ(fields.partNumber, "CWR06CC106KDB");
}

// A pattern that marks the surge letter's place with '*' (as the picker's
// search key for a CWR number expects) takes the letter there, or loses the
// mark when no surge test is chosen.
TEST(MakeCwr, SurgePlaceInThePattern)
{
    const std::string table = "CWR06F@106%#*  10  10  3\r\n";
    // Surge 0 means no test and removes the star, 1 gives A and 3 gives C. A star left in the text
    // would make the number unusable as a part number.
    const struct {
        int surge;
        const char* number;
    } cases[] = {{0, "CWR06FC106KD"}, {1, "CWR06FC106KDA"}, {3, "CWR06FC106KDC"}};
    for (const auto& c : cases) {
        PickerFields fields;
        WizardChoices choices;
        // The rest of the row needs the pattern in the fields, so a failed pick ends the test at
        // once.
        ASSERT_TRUE(StartCwr(fields, table, 3, choices).pick.picked);
        choices[M::Lead] = 1;
        choices[M::Tolerance] = 1;
        choices[M::FailureRate] = 2;
        choices[M::Surge] = c.surge;
        FinishCwr(choices, fields);
        EXPECT_EQ(fields.partNumber, c.number) << c.surge;
        // The way back from a finished number to the table's pattern. The key has to be the same
        // with and without a surge letter, or a number built without one could not be found in the
        // table again.
        EXPECT_EQ(FamilyDocumentKey("CWR", c.number), "CWR06F@106%#*") << c.surge;
    }
}

// In these tables one line offers several part numbers, one per tolerance column. The caret's
// column therefore decides both the dash number and the tolerance, while the value at the end of
// the line is common to all of them.
TEST(PickDashColumn, ColumnsGiveDashNumberAndTolerance)
{
    // Each column stands for a tolerance, 1%, 5% and 10% from left to right. The # is kept in the
    // picked number as the place of the failure rate letter, which FinishDashColumn fills in
    // later.
    const std::string crh = "-1001#   -1002#   -1003#   4.7\r\n";
    const struct {
        const char* caretOn;
        const char* number;
        const char* tolerance;
    } crhCases[] = {
        {"-1001#", "M83421/01-1001#", "1%"}, {"-1002#", "M83421/01-1002#", "5%"}, {"-1003#", "M83421/01-1003#", "10%"}};
    for (const auto& c : crhCases) {
        PickerFields fields;
        WizardChoices choices;
        const DashColumnPick pick =
            PickDashColumn(PartFamily::Crh, fields, crh, CaretOn(crh, c.caretOn), "Horizontal", choices);
        EXPECT_TRUE(pick.pick.picked) << c.caretOn;
        // The first digit after the dash, here 1 from -1001#. The CHS numbers below, such as
        // -3001#, give 3.
        EXPECT_EQ(pick.dashDigit, '1');
        EXPECT_EQ(fields.partNumber, c.number);
        EXPECT_EQ(fields.tolerance, c.tolerance);
        EXPECT_EQ(fields.spiceValue, "4.700u");
        EXPECT_EQ(crh.substr(pick.pick.foundAt, pick.pick.foundLength), c.caretOn);
    }
    PickerFields fields;
    fields.partNumber = "M83421/01-1001S";
    WizardChoices choices;
    // The caret is on the value, which belongs to no dash column. The line itself is good, so the
    // message asks for a dash number, and the earlier number stays.
    DashColumnPick pick = PickDashColumn(PartFamily::Crh, fields, crh, crh.find("4.7") + 1, "Vertical", choices);
    EXPECT_EQ(pick.pick.message, kChooseDashNumberMessage);
    EXPECT_EQ(fields.partNumber, "M83421/01-1001S");
    pick = PickDashColumn(PartFamily::Crh, fields, crh, 2, "Vertical", choices);
    // The S at the end of the earlier number selects failure rate 1. It has to be read before the
    // new number with its # replaces the old one. The word Vertical selects footprint 1.
    EXPECT_EQ(choices[M::FailureRate], 1);
    EXPECT_EQ(choices[M::Footprint], 1);
    // Puts the S chosen above in place of the #, which brings back the number the fields started
    // with.
    FinishDashColumn(PartFamily::Crh, choices, fields);
    EXPECT_EQ(fields.partNumber, "M83421/01-1001S");

    const std::string chs = "-3001#  -3002#  -3003#  -3004#  -3005#  -3006#  6.8\r\n";
    const char* tolerances[] = {"0.25%", "0.5%", "1.0%", ".0%", "5.0%", "10%"};
    // Goes through all six columns with new fields and choices each time, since a pick overwrites
    // the number from which the case letter is preset.
    for (int column = 0; column < 6; ++column) {
        PickerFields f;
        f.partNumber = "M87217/01-3001B";
        WizardChoices c;
        const std::string dash = "-300" + std::to_string(column + 1) + "#";
        const DashColumnPick p = PickDashColumn(PartFamily::Chs, f, chs, chs.find(dash) + 2, "horizontal", c);
        EXPECT_EQ(p.dashDigit, '3');
        EXPECT_EQ(f.tolerance, tolerances[column]);
        EXPECT_EQ(c[M::Case], 1);
        EXPECT_EQ(c[M::Footprint], 0);
        // The preset took index 1 from the B of the old number. Choosing 0 instead shows that the
        // finished number follows the choice and not the old letter.
        c[M::Case] = 0;
        FinishDashColumn(PartFamily::Chs, c, f);
        // Five characters of the column text leave out its #, so for the first column the expected
        // number is M87217/01-3001A.
        EXPECT_EQ(f.partNumber, "M87217/01" + dash.substr(0, 5) + "A");
    }
    // Without a leading dash the line is not a part line at all, so the message asks for a table
    // part and not for a dash number.
    const std::string notDash = "1001  1002  1003  4.7\r\n";
    EXPECT_EQ(PickDashColumn(PartFamily::Crh, fields, notDash, 1, "", choices).pick.message, kChooseTablePartMessage);
}

TEST(TableText, WholeWordsLinesAndPlaceholders)
{
    // The shorter number also occurs inside the longer one on the first line, so a plain search
    // would find the wrong place.
    const std::string text = "ab M39014/01-1234 x\r\nM39014/01-123\r\n";
    // The expected position skips the match inside M39014/01-1234 and adds 2 to step over the CR
    // LF before the second line.
    EXPECT_EQ(FindWholeWord(text, "M39014/01-123"), text.find("\r\nM") + 2);
    // A slash ends a word, so M39014 counts as whole here, whereas b inside ab does not. An empty
    // word is never found.
    EXPECT_EQ(FindWholeWord(text, "M39014"), 3u);
    EXPECT_EQ(FindWholeWord(text, "ab"), 0u);
    EXPECT_EQ(FindWholeWord(text, "b"), std::string::npos);
    EXPECT_EQ(FindWholeWord(text, ""), std::string::npos);
    // A value that is no valid answer, so the test can see that TableLineAt really stored the
    // start of the line.
    std::size_t start = 99;
    // Three from the end is the last digit of the second line. The CR LF is not part of the line
    // returned.
    EXPECT_EQ(TableLineAt(text, text.size() - 3, &start), "M39014/01-123");
    EXPECT_EQ(start, text.find("\r\nM") + 2);
    EXPECT_EQ(TableLineAt(text, 0), "ab M39014/01-1234 x");
    // A line is cut off at 500 characters, so text beyond that is not seen by anything that works
    // on the returned line.
    EXPECT_EQ(TableLineAt(std::string(600, 'x'), 5).size(), 500u);

    std::string pattern = "CWR@%#@";
    // Replaces only the first mark and returns its position, 3, leaving the second @ alone. A mark
    // that does not occur gives -1 and an unchanged pattern.
    EXPECT_EQ(ReplacePlaceholder('@', 'B', pattern), 3);
    EXPECT_EQ(pattern, "CWRB%#@");
    EXPECT_EQ(ReplacePlaceholder('!', 'B', pattern), -1);
    EXPECT_EQ(pattern, "CWRB%#@");
}

} // namespace
