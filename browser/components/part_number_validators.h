// The built-in checks of a typed part number against its family's grammar,
// value code and the entry's bounds. A check reads and writes the fields
// (an empty number becomes "-", a confirmed code becomes the Part Number
// Encoding) and hands back what the dialog shows: a report, a tick or a cross,
// or the offer of the family's wizard when the number is too short.
#pragma once

#include "browser/components/part_number_families.h"
#include "browser/components/picker_fields.h"
#include "common/spice_number.h"

#include <string>
#include <string_view>

namespace browser::components {

inline constexpr const char* kWizardQuestion = "Do you want to start the Part Number Wizard?";
inline constexpr const char* kShortNumberMessage = "Incorect number of characters in the part number";

enum class ValidationMark { Unchanged, Tick, Cross };

struct ValidationOutcome {
    // The number is shorter than the family's shortest: ask kWizardQuestion;
    // Yes runs the family's builder, No shows kShortNumberMessage. Nothing
    // else was checked.
    bool offersWizard = false;
    std::string report; // shown in one message box when not empty
    ValidationMark mark = ValidationMark::Unchanged;
    bool valid = false; // the value code matched (and the letters, for RLR)
};

// Runs the check of a coded family (RLR ... PS, Rn handing "RNC90Y" numbers
// to Rnc90). The table families and those without a check give an outcome
// that changes nothing.
ValidationOutcome ValidateCodedFamily(PartFamily family, PickerFields& fields,
                                      int valuePrecision = kBrowserExtraDecimals);

// A table family's check: the part number looked up as a whole word (case
// counted) in the family's table text, and the value of its line (token 2
// with the unit letter, p or u) compared with the Spice Value.
ValidationOutcome ValidateTableEntry(PickerFields& fields, std::string_view table, char unit,
                                     int valuePrecision = kBrowserExtraDecimals);

// The built-in dispatch on the Style text: result > 0 valid, 0 invalid or no
// verdict (the families whose checks only show), < 0 no check for the family.
struct FamilyValidation {
    int result = -1;
    ValidationOutcome outcome;
};
FamilyValidation ValidateByFamily(PickerFields& fields, std::string_view table,
                                  int valuePrecision = kBrowserExtraDecimals);

// ---- the family table -------------------------------------------------------

// The first occurrence of word in text at or after from that stands as a whole
// word (no letter, digit or "_" right before or after it), case counted;
// npos when there is none or word is empty.
std::size_t FindWholeWord(std::string_view text, std::string_view word, std::size_t from = 0);

// The table line that holds offset: from the line break before it to the
// next line break, at most 500 characters.
std::string_view TableLineAt(std::string_view table, std::size_t offset, std::size_t* lineStart = nullptr);

} // namespace browser::components
