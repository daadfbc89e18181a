/*
 * Holds the fixed description of each family's part number wizard and works out which buttons are
 * chosen when one opens. MakeWizardForms builds the table once, AllWizardForms keeps it for the
 * life of the program, and FindWizardForm and GroupOf hand out pointers into it. StartChoices
 * fills a set of choices from the defaults or from the caller's WizardMemory, and RememberChoices
 * writes back the groups marked as remembered. Choices are button indexes, not texts, so the order
 * of the buttons in a group is part of its meaning.
 */
#include "browser/components/part_number_wizards.h"

#include <algorithm>

namespace browser::components {

namespace {

using M = WizardMember;
using F = PartFamily;

WizardLine B(std::string_view text)
{
    return {WizardLineKind::Button, text};
}
WizardLine MultiLine(std::string_view text)
{
    return {WizardLineKind::MultiLineButton, text};
}
WizardLine Heading(std::string_view text)
{
    return {WizardLineKind::Heading, text};
}
WizardLine Note(std::string_view text)
{
    return {WizardLineKind::Note, text};
}

// defaultIndex counts buttons from 0 and passes over headings and notes: groups that open with a
// heading still use 0 for their first button.
WizardGroup Group(WizardMember member, std::string_view title, std::vector<WizardLine> lines, int defaultIndex)
{
    return {member, title, std::move(lines), defaultIndex};
}

// Groups several wizards share.
std::vector<WizardLine> FailureRatesPrst()
{
    return {B("P = .1%/1000hrs"), B("R = .01%/1000hrs"), B("S = .001%/1000hrs"), B("T = Space Level")};
}
std::vector<WizardLine> FailureRatesPr()
{
    return {B("P = .1%/1000hrs"), B("R = .01%/1000hrs")};
}
// The callers' default of 5 picks the last entry, ±1 percent. An entry put in front of it would
// shift that default.
std::vector<WizardLine> RnTolerances()
{
    return {B("±.0,005 percent"), B("±0.01 percent"), B("±.05 percent"),
            B("±0.1 percent"),    B("±0.5 percent"),  B("±1 percent")};
}
std::vector<WizardLine> Footprints()
{
    return {B("Horizontal"), B("Vertical")};
}

std::vector<WizardForm> MakeWizardForms()
{
    std::vector<WizardForm> w;
    w.push_back({F::Rlr,
                 "RLR Wizard",
                 {Group(M::FailureRate, "Failure Rate",
                        {B("P = .1%/1000hrs"), B("R = .01%/1000hrs"), B("S = .001%/1000hrs")}, 0),
                  Group(M::Tolerance, "Tolerance", {B("±1 percent"), B("±2 percent")}, 0)}});
    // The Characteristic group has nine lines but six buttons. The two under "Hermetic" have the
    // indexes 4 and 5, although their texts repeat those of 0 and 1, so only the index tells them
    // apart.
    w.push_back({F::Rn,
                 "RN Part Number Wizard",
                 {Group(M::FailureRate, "Failure Rate", FailureRatesPrst(), 0),
                  Group(M::Tolerance, "Tolerance", RnTolerances(), 5),
                  Group(M::Lead, "Lead", {B("Solderable/Weldable"), B("Solderable"), B("Weldable")}, 0),
                  Group(M::Characteristic, "Characteristic",
                        {Heading("Nonhermetic"), B(".±50ppm/°C"), B("±25ppm/°C"), B(".±100ppm/°C"), B(".±5ppm/°C"),
                         Note("RNC90 Only"), Heading("Hermetic"), B("±50ppm/°C"), B("±25ppm/°C")},
                        0)}});
    w.push_back({F::Rnc90,
                 "RNC90 Part Number Wizard",
                 {Group(M::FailureRate, "Failure Rate", FailureRatesPrst(), 0),
                  Group(M::Tolerance, "Tolerance", RnTolerances(), 5)}});
    // Built as a named object, because the remembered flags are set after construction. The
    // defaults are ±2 percent, K and R; the Lead default of -1 is no button's index.
    WizardForm rmChip{
        F::RmChip,
        "RM_Chip Part Nummber Wizard",
        {Group(M::Tolerance, "Tolerance", {B("±1 percent"), B("±2 percent"), B("±5 percent"), B("±10 percent")}, 1),
         Group(M::Characteristic, "Characteristic",
               {B("E = ±25 ppm/°C"), B("H = ±50 ppm/°C"), B("K = ±100 ppm/°C"), B("M= ±300 ppm/°C")}, 2),
         Group(M::FailureRate, "Failure Rate", FailureRatesPrst(), 1),
         Group(M::Lead, "Lead", {B("B Solderable"), B("C Epoxy Bondable"), B("W Wire Bondable")}, -1)}};
    // Picks Tolerance, Characteristic and Failure Rate by their place in the list and leaves out
    // Lead. A group added or moved among the first three would change which choices are kept.
    for (std::size_t g = 0; g < 3; ++g)
        rmChip.groups[g].remembered = true;
    w.push_back(std::move(rmChip));
    w.push_back({F::G311P742,
                 "G311P742 Wizard",
                 {Group(M::Characteristic, "Characteristic",
                        {Heading("Nonhermetic"), B(".±5ppm/°C"), B("±10ppm/°C"), B(".±20ppm/°C")}, 0),
                  Group(M::Tolerance, "Tolerance",
                        {B("±.05 percent"), B("±0.1 percent"), B("±0.25 percent"), B("±0.5 percent"), B("±1 percent"),
                         B("±2 percent")},
                        0)}});
    // The tolerance default 4 is ±0.1 percent. The characteristic default 2 is ±10ppm/°C, because
    // the heading is not counted, and option 1 is the button without special inspection.
    w.push_back({F::G311P813,
                 "G311P8 Wizard",
                 {Group(M::Tolerance, "Tolerance",
                        {B("±.005 percent"), B("±0.01 percent"), B("±0.02 percent"), B("±.05 percent"),
                         B("±0.1 percent"), B("±0.25 percent"), B("±0.5 percent"), B("±1 percent"), B("±2 percent")},
                        4),
                  Group(M::Characteristic, "Characteristic",
                        {Heading("Nonhermetic"), B(".±2.5ppm/°C"), B(".±5ppm/°C"), B("±10ppm/°C"), B(".±20ppm/°C")}, 2),
                  Group(M::Options, "Performance Processing Options",
                        {MultiLine("Current Noise, Voltage Coefficient"), B("No Special Inspection")}, 1)}});
    w.push_back({F::Rbr,
                 "RBR Part Number Wizard",
                 {Group(M::Terminals, "Terminals", {B("Solderable"), B("Weldable")}, 0),
                  Group(M::FailureRate, "Failure Rate", FailureRatesPr(), 0),
                  Group(M::Tolerance, "Tolerance",
                        {B("±0.01 percent"), B("±0.02 percent"), B("±.05 percent"), B("±0.1 percent")}, 0)}});
    // Solderable and Weldable appear under both headings, with the indexes 0 and 1 for the first
    // pair and 2 and 3 for the second.
    w.push_back({F::Rwr,
                 "RWR Part Number Wizard",
                 {Group(M::Terminals, "Terminals",
                        {Heading("Inductively wound"), B("Solderable"), B("Weldable"), Heading("Noninductively wound"),
                         B("Solderable"), B("Weldable")},
                        0),
                  Group(M::FailureRate, "Failure Rate", FailureRatesPrst(), 0),
                  Group(M::Tolerance, "Tolerance", {B("±0.1 percent"), B("±0.5 percent"), B("±1 percent")}, 0)}});
    w.push_back({F::Rer, "RER Part Number Wizard", {Group(M::FailureRate, "Failure Rate", FailureRatesPr(), 0)}});
    // The defaults are C ±50ppm/°C at index 1 and ±1 percent at index 5.
    WizardForm rz{F::Rz,
                  "RZ Part Number Wizard",
                  {Group(M::Characteristic, "Characteristic",
                         {B(".Y ±5ppm/°C"), B("C ±50ppm/°C"), B("V ±10ppm/°C"), B("H ±50ppm/°C"), B("K ±100ppm/°C"),
                          B("M ±300ppm/°C"), B("R ±25ppm/°C")},
                         1),
                   Group(M::Tolerance, "Tolerance",
                         {B("±.005 percent"), B("±0.01 percent"), B("±.05 percent"), B("±0.1 percent"),
                          B("±0.5 percent"), B("±1 percent"), B("±2 percent")},
                         5),
                   Group(M::Schematic, "Schematic", {B("A"), B("B"), B("C"), B("D")}, 0)}};
    // Index 2 is the Schematic group, found by its place, so this line must follow any change in
    // the order of the groups.
    rz.groups[2].inert = true;
    w.push_back(std::move(rz));
    // The letters of the three groups are the same ones the CCR check allows, so a letter added
    // here alone would be reported as incorrect there. The defaults are R, J = ±5% and J =
    // ±120ppm/°C.
    w.push_back({F::Ccr,
                 "CCR Part Number Wizard",
                 {Group(M::FailureRate, "Failure Rate",
                        {B("P = .1%/1000hrs"), B("R = .01%/1000hrs"), B("S = .001%/1000hrs")}, 1),
                  Group(M::Tolerance, "Tolerance",
                        {B("B = ±0.1pF"), B("C = ±0.25pF"), B("D = ±0.5pF"), B("F = ±1%"), B("G = ±2%"), B("J = ±5%"),
                         B("K = ±10%")},
                        5),
                  Group(M::Envelope, "Tolerance Envelope",
                        {B("F = ±15ppm/°C"), B("G = ±30ppm/°C"), B("H = ±60ppm/°C"), B("J = ±120ppm/°C"),
                         B("K = ±250ppm/°C"), B("X = not practically measurable")},
                        3)}});
    // The three characteristic pairs are those CheckCksCharacteristic accepts. The defaults are
    // BP, C = Cu, J = ±5% and C = 100V.
    w.push_back({F::Cks,
                 "CKS Part Number Wizard",
                 {Group(M::Characteristic, "Characteristic",
                        {B("BP = ±30ppm/°C"), B("BX = +15%,-25%"), B("BR = +15%,-40%")}, 0),
                  Group(M::Termination, "Termination",
                        {B("C = Cu"), B("W = Cu clad steel"), B("G = Silver/Nickel/Gold"),
                         B("M = Palladium/Silver alloy"), B("S = Guarded, solder-coated")},
                        0),
                  Group(M::Tolerance, "Tolerance",
                        {B("C = ±0.25%"), B("D = ±0.5%"), B("F = ±1%"), B("J = ±5%"), B("K = ±10%")}, 3),
                  Group(M::Voltage, "Rated Voltage", {B("B = 50V"), B("C = 100V"), B("D = 200V")}, 1)}});
    // The failure rates run M, R, S, P, not in the order of the other forms, so index 1 is R and P
    // is 3. The other defaults are S, J = ±5%, B = 100V and BP.
    w.push_back(
        {F::CdrChip,
         "CDR Capacitor Wizard",
         {Group(M::FailureRate, "Failure Rate",
                {B("M = 1.0%/1000hrs"), B("R = .01%/1000hrs"), B("S = .001%/1000hrs"), B("P = 0.1%/1000hrs")}, 1),
          Group(M::Termination, "Termination",
                {B("S - Solder Coated"), B("M = Paladium-Silver"), B("N = Silver/Nickel/Gold"),
                 B("U = Metal-Solder Coated"), B("W = Tin/Lead alloy"), B("Y = Tin")},
                0),
          Group(M::Tolerance, "Tolerance",
                {B("B = ±0.1pF"), B("C = ±0.25pF"), B("D = ±0.5pF"), B("F = ±1%"), B("G = ±2%"), B("J = ±5%"),
                 B("K = ±10%"), B("M = ±20%")},
                5),
          Group(M::Voltage, "Rated Voltage", {B("A = 50V"), B("B= 100V"), B("C = 200V"), B("D = 300V"), B("E = 500V")},
                1),
          Group(M::Characteristic, "Characteristic", {B("BG = 90 ±20ppm/°C"), B("BP = ±30ppm/°C"), B("BX =  ±15%")},
                1)}});
    // The ten lead letters are the ones the PS check allows at position 14. Among the voltages D
    // is left out, so E = 500V has index 3.
    w.push_back({F::Ps,
                 "PS Capacitor Wizard",
                 {Group(M::Characteristic, "Characteristic",
                        {B("P = ±30ppm/°C"), B("Q = +15%, -50%"), B("R =  +15%, -40%"), B("X =  +15%, -25%")}, 0),
                  Group(M::Lead, "Lead Configuration",
                        {B("N"), B("L"), B("M"), B("J"), B("K"), B("A"), B("B"), B("D"), B("C"), B("F")}, 0),
                  Group(M::Tolerance, "Tolerance", {B("J = ±5%"), B("K = ±10%"), B("M = ±20%")}, 0),
                  Group(M::Voltage, "Rated Voltage", {B("A = 50V"), B("B= 100V"), B("C = 200V"), B("E = 500V")}, 0),
                  Group(M::Reliability, "Reliability", {B("B=Standard"), B("T=High ")}, 0)}});
    // The note under Surge testing continues the text of the last button and has no index, so the
    // group's choices run from 0 to 3.
    w.push_back(
        {F::Cwr,
         "CWR Capacitor Wizard",
         {Group(M::FailureRate, "Failure Rate", {B("B = 0.1%/1000hrs"), B("C = .01%/1000hrs"), B("D = .001%/1000hrs")},
                0),
          Group(M::Lead, "Lead", {B("B Gold"), B("C Solder Dipped"), B("H Solder Plated"), B("K Solder Fused")}, 0),
          Group(M::Tolerance, "Tolerance", {B("J = ±5%"), B("K = ±10%"), B("M = ±20%")}, 0),
          Group(M::Surge, "Surge testing",
                {B("(blank) = None"), B("A =25°C ± 5°C"), B("B = -55°C and +85°C"), B("C = Same as B, but"),
                 Note("Tested before Weibull Grading")},
                0)}});
    // The trailing true sets a form flag that only this form and the CHS form set.
    w.push_back({F::Crh,
                 "CRH Capacitor Wizard",
                 {Group(M::FailureRate, "Failure Rate", {B("R = .01%/1000hrs"), B("S = .001%/1000hrs")}, 0),
                  Group(M::Footprint, "Footprint", Footprints(), 0)},
                 true});
    w.push_back({F::Chs,
                 "CHS Capacitor Wizard",
                 {Group(M::Case, "Case", {B("A = Sleeved"), B("B = Unsleeved")}, 0),
                  Group(M::Footprint, "Footprint", Footprints(), 0)},
                 true});
    return w;
}

// What memory kept for a family (const or not, as memory is); nullptr when
// nothing was kept yet.
template <typename Memory>
auto* KeptOf(PartFamily family, Memory& memory)
{
    // The template lets one search serve both callers: const memory gives a pointer to const,
    // other memory one that can be written through. Do not hold the pointer while entries are
    // added to kept.
    auto found = std::find_if(memory.kept.begin(), memory.kept.end(),
                              [family](const WizardMemory::Kept& k) { return k.family == family; });
    return found == memory.kept.end() ? nullptr : &*found;
}

} // namespace

const std::vector<WizardForm>& AllWizardForms()
{
    // Built on the first call and not changed afterwards, so references and pointers into it stay
    // valid.
    static const std::vector<WizardForm> kForms = MakeWizardForms();
    return kForms;
}

const WizardForm* FindWizardForm(PartFamily family)
{
    const std::vector<WizardForm>& forms = AllWizardForms();
    auto found = std::find_if(forms.begin(), forms.end(), [family](const WizardForm& f) { return f.family == family; });
    // nullptr means the family has no wizard, so callers must test for it before using the form.
    return found == forms.end() ? nullptr : &*found;
}

int ButtonCount(const WizardGroup& group)
{
    // Gives the number of valid choice indexes, not of lines: 6 for the nine lines of the RN
    // Characteristic group.
    return static_cast<int>(std::count_if(group.lines.begin(), group.lines.end(), [](const WizardLine& line) {
        return line.kind == WizardLineKind::Button || line.kind == WizardLineKind::MultiLineButton;
    }));
}

const WizardGroup* GroupOf(const WizardForm& form, WizardMember member)
{
    for (const WizardGroup& group : form.groups)
        if (group.member == member)
            return &group;
    // A form has only the groups its family needs: the RER form holds just the failure rate, so
    // asking it for a tolerance ends here.
    return nullptr;
}

// With nothing kept, RM_Chip opens with tolerance 1, characteristic 2, failure rate 1 and lead -1.
// After 3, 0, 2 and lead 1 are remembered, it opens with 3, 0, 2 and lead -1 again, since Lead is
// not a remembered group.
WizardChoices StartChoices(const WizardForm& form, const WizardMemory& memory)
{
    WizardChoices choices;
    const WizardMemory::Kept* kept = KeptOf(form.family, memory);
    for (const WizardGroup& group : form.groups)
        choices[group.member] = group.remembered && kept ? kept->choices[group.member] : group.defaultIndex;
    return choices;
}

void RememberChoices(const WizardForm& form, const WizardChoices& choices, WizardMemory& memory)
{
    WizardMemory::Kept* kept = KeptOf(form.family, memory);
    for (const WizardGroup& group : form.groups) {
        if (!group.remembered)
            continue;
        // The entry is made only when the first remembered group is met, so a form without such
        // groups leaves the memory as it was. kept then points to the new entry, and the groups
        // that follow share it instead of adding more for the same family.
        if (!kept)
            kept = &memory.kept.emplace_back(WizardMemory::Kept{form.family, {}});
        kept->choices[group.member] = choices[group.member];
    }
}

} // namespace browser::components
