// The coded part-number families of military resistors and capacitors: which
// letter stands at which position, how a number is composed from a wizard's
// choices, and the tolerance text that goes with a tolerance choice. The
// validators and builders read their grammar from here.
#pragma once

#include "browser/components/picker_fields.h"
#include "browser/components/value_codes.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace browser::components {

// A family as the Style text names it; "RN_" is Rn or Rnc90 by the entry
// (building) or the number (validating).
enum class PartFamily {
    Unknown, // a style no rule knows
    None,    // no family selected (empty style)
    Rlr,
    Rn,
    Rnc90,
    RmChip,
    G311P742,
    G311P813,
    Rbr,
    Rwr,
    Rer,
    Rz,
    Ccr,
    Cks,
    CdrChip,
    Ps,
    Ckr,
    Cyr,
    Cs,
    Clr,
    Dscc,
    Cwr,
    Crh,
    Chs,
    Rtr22,
    Rtr24,
};

// The family of a Style text (compared exactly); "RN_" gives Rn.
PartFamily FamilyOfStyle(std::string_view style);

// The radio groups of the part-number wizards; a member holds the index of
// the chosen button, -1 when none is chosen.
enum class WizardMember {
    Tolerance,
    FailureRate,
    Lead,
    Characteristic,
    Terminals,
    Envelope,
    Voltage,
    Termination,
    Reliability,
    Schematic,
    Options,
    Surge,
    Case,
    Footprint,
};
inline constexpr std::size_t kWizardMemberCount = 14;

struct WizardChoices {
    std::array<int, kWizardMemberCount> index{};
    std::string value; // the wizard's Value field

    WizardChoices() { index.fill(-1); }
    int& operator[](WizardMember m) { return index[static_cast<std::size_t>(m)]; }
    int operator[](WizardMember m) const { return index[static_cast<std::size_t>(m)]; }
};

// Where a preset reads its letter in the current part number.
inline constexpr int kLastCharacter = -1;
inline constexpr int kSecondToLastCharacter = -2;
inline constexpr int kNoPosition = -3; // the member is not preset from the number

// One coded letter of a family: the wizard member that chooses it, the
// letters in button order and the position a builder presets it from.
struct CodedLetter {
    WizardMember member;
    std::string_view letters;
    int presetPosition;
};

// A piece of a composed part number.
enum class PieceKind {
    Text,          // fixed text
    EntryName,     // the entry name from character `from` on
    EntryNameTail, // the last two characters of the entry name
    SheetAfter,    // the two characters after key `text` in the details text
    ValueCode,     // the Part Number Encoding
    Letter,        // the letter chosen for member
};
struct Piece {
    PieceKind kind;
    std::string_view text = {};
    WizardMember member = WizardMember::Tolerance;
    std::size_t from = 0;
};

// How a family's tolerance choice becomes the Tolerance text.
enum class ToleranceKind {
    ByIndex,  // GetFamilyToleranceText of the chosen index and toleranceFamily
    ByLetter, // the text of the chosen tolerance letter (capacitor families)
    Fixed,    // always toleranceFamily itself ("1%")
};

struct CodedFamily {
    PartFamily family;
    ValueCodeKind code;
    std::vector<CodedLetter> letters;
    std::vector<Piece> layout;
    ToleranceKind toleranceKind;
    std::string_view toleranceFamily;
};

// The grammar of a wizard-built family; nullptr for the table families and
// those without a builder.
const CodedFamily* FindCodedFamily(PartFamily family);

// The letters of a member in a family ("" when the family has no such letter).
std::string_view LettersOf(const CodedFamily& family, WizardMember member);

// The letter for a chosen index, '?' when the index chooses none of them.
char ChosenLetter(std::string_view letters, int index);

// The tolerance text of a resistor family's tolerance index: "RLR", "RN_",
// "RM_Chip", "G311P7", "G311P8", "RBR", "RWR", "RZ"; any pair not listed
// gives "1%".
std::string GetFamilyToleranceText(int code, std::string_view family);

// The Tolerance text of the wizard's tolerance choice in a family.
std::string ToleranceTextOf(const CodedFamily& family, const WizardChoices& choices);

// The `length` characters after the first occurrence of key in the details
// text; empty when the key is absent.
std::string TextAfterKey(std::string_view details, std::string_view key, std::size_t length);

// The part number composed from the family's layout, the choices and the
// fields (the Part Number Encoding is the value code, "????" included).
std::string ComposePartNumber(const CodedFamily& family, const WizardChoices& choices, const PickerFields& fields);

} // namespace browser::components
