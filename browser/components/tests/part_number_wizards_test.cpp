// The part-number wizards as data: every wizard-built family has its form,
// every button of every form composes a number its family's check accepts,
// the index order of the groups gives the right letters, and the remembered
// choices carry over from one run to the next.
#include "browser/components/make_part_number.h"
#include "browser/components/part_number_validators.h"
#include "browser/components/part_number_wizards.h"

#include <gtest/gtest.h>

#include <set>

using namespace browser::components;

namespace {

using M = WizardMember;
using F = PartFamily;

// A style, an entry of it and detail lines that make its numbers complete.
struct WizardStyle {
    const char* style;
    const char* entry;
    // Lines end in \r\n as in real entry details. RZ writes its sheet without an equals sign,
    // while RM_Chip and CKS write it with one.
    const char* details;
    const char* caption;
};

// There is one row for each wizard form, and a later check compares the two counts, so a new form
// needs a row here. RN_ appears twice because the entry decides too: RNC55 and RNC90Y lead to
// different forms.
constexpr WizardStyle kWizardStyles[] = {
    {"RLR", "RLR07", "", "RLR Wizard"},
    {"RN_", "RNC55", "", "RN Part Number Wizard"},
    {"RN_", "RNC90Y", "", "RNC90 Part Number Wizard"},
    {"RM_Chip", "RM0505", "Sheet = 01\r\n", "RM_Chip Part Nummber Wizard"},
    {"G311P742", "G121", "", "G311P742 Wizard"},
    {"G311P813", "G311P813", "", "G311P8 Wizard"},
    {"RBR", "RBR52", "", "RBR Part Number Wizard"},
    {"RWR", "RWR80", "", "RWR Part Number Wizard"},
    {"RER", "RER60", "", "RER Part Number Wizard"},
    {"RZ", "RZ010", "Sheet 01\r\n", "RZ Part Number Wizard"},
    {"CCR", "CCR05", "", "CCR Part Number Wizard"},
    {"CKS", "CKS01", "Sheet = 01\r\n", "CKS Part Number Wizard"},
    {"CDR_Chip", "CDR01", "", "CDR Capacitor Wizard"},
    {"PS", "PS_02", "", "PS Capacitor Wizard"},
    {"CWR", "CWR06", "", "CWR Capacitor Wizard"},
    {"CRH", "CRH01", "", "CRH Capacitor Wizard"},
    {"CHS", "CHS01", "", "CHS Capacitor Wizard"},
};

const WizardForm& FormOfStyle(const WizardStyle& s)
{
    const MakeChoice maker = ChooseMaker(s.style, s.entry, true);
    const WizardForm* form = FindWizardForm(maker.family);
    // Throwing makes the test fail with the style's name, where using the null pointer would end
    // the whole run.
    if (!form)
        throw std::runtime_error(std::string("no wizard for ") + s.style);
    return *form;
}

TEST(WizardForms, EveryBuilderThatRunsAWizardHasOne)
{
    std::set<PartFamily> seen;
    for (const WizardStyle& s : kWizardStyles) {
        SCOPED_TRACE(std::string(s.style) + " " + s.entry);
        const MakeChoice maker = ChooseMaker(s.style, s.entry, true);
        // A wizard can open at once, after a CWR line is picked, or after a dash column is picked.
        // Any other step would mean that the style never reaches its form.
        EXPECT_TRUE(maker.step == MakeStep::Wizard || maker.step == MakeStep::CwrPickThenWizard ||
                    maker.step == MakeStep::DashColumnThenWizard);
        const WizardForm& form = FormOfStyle(s);
        EXPECT_EQ(form.caption, s.caption);
        // insert reports false for a family that is already in the set, which would mean that two
        // rows lead to the same form.
        EXPECT_TRUE(seen.insert(form.family).second) << "one wizard per family";
        std::set<WizardMember> members;
        for (const WizardGroup& group : form.groups) {
            EXPECT_TRUE(members.insert(group.member).second) << group.title;
            EXPECT_GE(ButtonCount(group), 2) << group.title;
            // Only the upper bound is checked, because a group may open with no button chosen,
            // which is index -1, as the lead group of RM_Chip does.
            EXPECT_LT(group.defaultIndex, ButtonCount(group)) << group.title;
        }
        EXPECT_EQ(form.valueReadOnly, form.family == F::Crh || form.family == F::Chs);
    }
    // Since the loop has shown that the rows lead to different families, equal counts mean that no
    // form is left without a style that opens it.
    EXPECT_EQ(AllWizardForms().size(), std::size(kWizardStyles)) << "no wizard without a builder";
    for (const char* style : {"CKR", "DSCC", "RTR22", "XYZ", ""})
        EXPECT_EQ(FindWizardForm(ChooseMaker(style, "", true).family), nullptr) << style;
}

// The fields a builder starts from for a style: the entry, its details and
// a value the family's code can carry.
PickerFields StartFields(const WizardStyle& s, const CodedFamily& family)
{
    PickerFields fields;
    fields.style = s.style;
    fields.entryName = s.entry;
    fields.details = s.details;
    // Families with a three-character code get a capacitance and the others a resistance.
    fields.spiceValue = family.code == ValueCodeKind::ThreeChar ? "2.2n" : "22k";
    return fields;
}

// Whether a builder presets the member from a letter of the current number.
bool PresetFromTheNumber(const CodedFamily& family, WizardMember member)
{
    // The first letter that belongs to the member decides. One with kNoPosition is written into
    // the number but not read back from it, and a member without a letter counts as not preset.
    for (const CodedLetter& letter : family.letters)
        if (letter.member == member)
            return letter.presetPosition != kNoPosition;
    return false;
}

// The checks that give a verdict besides their mark.
bool HasVerdict(PartFamily family)
{
    // The test below looks at check.valid only for these families and judges the others by their
    // report and mark.
    return family == F::Rlr || family == F::Rn || family == F::Rnc90 || family == F::RmChip;
}

TEST(WizardForms, EveryButtonComposesANumberTheFamilyAccepts)
{
    for (const WizardStyle& s : kWizardStyles) {
        const WizardForm& form = FormOfStyle(s);
        // CWR, CRH and CHS have no coded family, because their numbers come from a pattern in a
        // table line.
        const CodedFamily* family = FindCodedFamily(form.family);
        if (!family)
            continue; // the table builders: below
        for (const WizardGroup& group : form.groups) {
            const std::string_view letters = LettersOf(*family, group.member);
            // RM_Chip tolerance is exempt because its buttons need not match its letters one for
            // one. Its buttons still have to give complete numbers in the loop below.
            if (group.member != M::Tolerance || form.family != F::RmChip) {
                EXPECT_LE(ButtonCount(group), static_cast<int>(letters.size()))
                    << s.caption << " " << group.title << ": a button without a letter";
            }
            for (int index = -1; index < ButtonCount(group); ++index) {
                // index -1: the wizard as it opens, with its defaults.
                SCOPED_TRACE(std::string(s.caption) + " " + std::string(group.title) + " " + std::to_string(index));
                PickerFields fields = StartFields(s, *family);
                // The order matters: defaults first, then whatever the fields preset, and the
                // tested button last, so that nothing overwrites it. The empty memory keeps
                // earlier rounds from influencing this one.
                WizardChoices choices = StartChoices(form, {});
                PresetWizard(*family, fields, choices);
                if (index >= 0)
                    choices[group.member] = index;
                // An empty message means that the number was composed. It is written into fields,
                // which the checks below then read.
                EXPECT_EQ(FinishWizard(*family, choices, fields), "");
                // A question mark stands for a place in the number that no choice has filled.
                EXPECT_EQ(fields.partNumber.find('?'), std::string::npos) << fields.partNumber;
                // The builder reads the choice back from the number it made.
                WizardChoices reread = StartChoices(form, {});
                PresetWizard(*family, fields, reread);
                // Round -1 has no button to compare with, and members that are not read from the
                // number cannot be expected to return.
                if (index >= 0 && PresetFromTheNumber(*family, group.member)) {
                    EXPECT_EQ(reread[group.member], index) << fields.partNumber;
                }
                // Only the validation is skipped here. CDR_Chip numbers have already been composed
                // and read back above.
                if (family->family == F::CdrChip)
                    continue; // a family without a check of its own
                const ValidationOutcome check = ValidateCodedFamily(family->family, fields);
                EXPECT_EQ(check.report, "") << fields.partNumber;
                EXPECT_EQ(check.mark, ValidationMark::Tick) << fields.partNumber;
                if (HasVerdict(family->family)) {
                    EXPECT_TRUE(check.valid) << fields.partNumber;
                }
            }
        }
    }
}

TEST(WizardForms, TableBuildersFillTheirPatternFromEveryButton)
{
    // The caret selects the column, so CRH and CHS deliberately use one that is not the first: a
    // builder that ignored the caret would give -1001 or -3001 and fail on the expected start.
    const struct {
        F family;
        std::string_view line;
        std::string_view caretOn; // the caret stands one character into it
        const char* start;        // what the number begins with
    } builders[] = {
        {F::Cwr, "CWR06@C106%#  10  x  10%\n", "CWR06", "CWR06"},
        {F::Crh, "-1001#  -1002#  -1003#  2.2\n", "-1002#", "M83421/01-1002"},
        {F::Chs, "-3001# -3002# -3003# -3004# -3005# -3006# 2.2\n", "-3006#", "M87217/01-3006"},
    };
    for (const auto& b : builders) {
        const WizardForm& form = *FindWizardForm(b.family);
        for (const WizardGroup& group : form.groups) {
            for (int index = 0; index < ButtonCount(group); ++index) {
                SCOPED_TRACE(std::string(form.caption) + " " + std::string(group.title) + " " + std::to_string(index));
                PickerFields fields;
                WizardChoices choices = StartChoices(form, {});
                // One past the start puts the caret inside the word. In the CRH line "-1002#"
                // begins at 8, so the caret is at 9.
                const std::size_t caret = b.line.find(b.caretOn) + 1;
                if (b.family == F::Cwr) {
                    const CwrStart start = StartCwr(fields, b.line, caret, choices);
                    ASSERT_TRUE(start.pick.picked) << start.pick.message;
                    // The tested button is set after the pick, because the pick also receives the
                    // choices and could otherwise replace it.
                    choices[group.member] = index;
                    FinishCwr(choices, fields);
                } else {
                    const DashColumnPick pick = PickDashColumn(b.family, fields, b.line, caret, "", choices);
                    ASSERT_TRUE(pick.pick.picked) << pick.pick.message;
                    choices[group.member] = index;
                    FinishDashColumn(b.family, choices, fields);
                }
                // rfind with position 0 can match only at the very beginning, so this tests for a
                // prefix.
                EXPECT_EQ(fields.partNumber.rfind(b.start, 0), 0u) << fields.partNumber;
                // These are the placeholder characters of the patterns. One that is left over
                // means that a choice was not filled in, as @, % and # would be in CWR06@C106%#.
                EXPECT_EQ(fields.partNumber.find_first_of("@%#?"), std::string::npos) << fields.partNumber;
            }
        }
    }
}

std::string_view ButtonText(const WizardGroup& group, int index)
{
    // Button indexes count only the lines that are buttons, so an index is not a position in
    // group.lines whenever other kinds of line stand in between. An index outside the buttons
    // gives "(none)".
    int at = 0;
    for (const WizardLine& line : group.lines) {
        if (line.kind != WizardLineKind::Button && line.kind != WizardLineKind::MultiLineButton)
            continue;
        if (at++ == index)
            return line.text;
    }
    return "(none)";
}

TEST(WizardForms, ButtonsStandForTheLettersOfTheirIndexOrder)
{
    // Caption and letter are held in separate tables that share only the index, so reordering one
    // of them alone would silently build wrong numbers. The caption cannot identify a button by
    // itself: RWR has two labelled Weldable, index 1 for S and index 3 for Z.
    const struct {
        F family;
        M member;
        int index;
        const char* text;
        char letter;
    } buttons[] = {
        {F::CdrChip, M::FailureRate, 0, "M = 1.0%/1000hrs", 'M'},
        {F::CdrChip, M::FailureRate, 3, "P = 0.1%/1000hrs", 'P'},
        {F::Rwr, M::Terminals, 1, "Weldable", 'S'},
        {F::Rwr, M::Terminals, 2, "Solderable", 'N'},
        {F::Rwr, M::Terminals, 3, "Weldable", 'Z'},
        {F::Rn, M::Characteristic, 3, ".±5ppm/°C", 'Y'},
        {F::Rn, M::Characteristic, 4, "±50ppm/°C", 'C'},
        {F::Rn, M::Characteristic, 5, "±25ppm/°C", 'E'},
        {F::Rz, M::Characteristic, 2, "V ±10ppm/°C", 'V'},
        {F::Rz, M::Schematic, 3, "D", 'D'},
        {F::Ps, M::Lead, 8, "C", 'C'},
        {F::Ps, M::Reliability, 1, "T=High ", 'T'},
        {F::Cks, M::Characteristic, 2, "BR = +15%,-40%", 'R'},
        {F::G311P813, M::Options, 0, "Current Noise, Voltage Coefficient", 'E'},
        {F::G311P813, M::Tolerance, 4, "±0.1 percent", 'B'},
        {F::Ccr, M::Envelope, 5, "X = not practically measurable", 'X'},
        {F::Rnc90, M::Tolerance, 0, "±.0,005 percent", 'V'},
    };
    for (const auto& b : buttons) {
        const WizardForm& form = *FindWizardForm(b.family);
        const WizardGroup* group = GroupOf(form, b.member);
        ASSERT_NE(group, nullptr) << form.caption;
        EXPECT_EQ(ButtonText(*group, b.index), b.text) << form.caption;
        // Each row has to name a family that has both a form and a coded family, because both
        // results are dereferenced here.
        EXPECT_EQ(ChosenLetter(LettersOf(*FindCodedFamily(b.family), b.member), b.index), b.letter) << b.text;
    }
}

TEST(WizardMemory, RememberedGroupsCarryOverAndOthersStartFromTheirDefaults)
{
    WizardMemory memory;
    const WizardForm& chip = *FindWizardForm(F::RmChip);
    // With nothing remembered yet, the form's own defaults appear. The lead has a group but no
    // default button, while the voltage has no group in this form, and both read as -1.
    WizardChoices first = StartChoices(chip, memory);
    EXPECT_EQ(first[M::Tolerance], 1);
    EXPECT_EQ(first[M::Characteristic], 2);
    EXPECT_EQ(first[M::FailureRate], 1);
    EXPECT_EQ(first[M::Lead], -1);
    EXPECT_EQ(first[M::Voltage], -1) << "a member without a group";

    first[M::Tolerance] = 3;
    first[M::Lead] = 2;
    // Both the tolerance and the lead were changed, but only the tolerance may return, since
    // remembering is decided group by group.
    RememberChoices(chip, first, memory);
    const WizardChoices second = StartChoices(chip, memory);
    EXPECT_EQ(second[M::Tolerance], 3);
    EXPECT_EQ(second[M::Characteristic], 2);
    EXPECT_EQ(second[M::Lead], -1) << "the lead is not remembered";

    const WizardForm& rlr = *FindWizardForm(F::Rlr);
    WizardChoices rlrChoices = StartChoices(rlr, memory);
    rlrChoices[M::Tolerance] = 1;
    RememberChoices(rlr, rlrChoices, memory);
    // Tolerance 1 was chosen and passed to RememberChoices, yet the form opens at 0 again.
    EXPECT_EQ(StartChoices(rlr, memory)[M::Tolerance], 0) << "RLR starts from its defaults";
    // RNC90 opens at its own 5, although the memory was given tolerance 3 by RM_Chip, so a
    // remembered choice does not leak into this form.
    EXPECT_EQ(StartChoices(*FindWizardForm(F::Rnc90), memory)[M::Tolerance], 5);
}

} // namespace
