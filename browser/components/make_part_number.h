// Building a part number for the selected database entry: which builder a
// family has, the wizard's presets taken from the current number, the number
// composed after the wizard, and the picks from a family's table line.
#pragma once

#include "browser/components/part_number_families.h"
#include "browser/components/picker_fields.h"
#include "common/spice_number.h"

#include <string>
#include <string_view>

namespace browser::components {

inline constexpr const char* kSelectPartMessage = "Please select a part from the Component Database tree.";
inline constexpr const char* kNoWizardMessage = "There is no part number wizard available for this part.";
inline constexpr const char* kPotentiometerNotice =
    "You get this part from the x-part browser\r\nby selecting from resistors/potentiometers\r\n"
    "Data in this dialog is for information only\r\n";
inline constexpr const char* kNetworkBuilderNotice =
    "You get this part from the x-part browser\r\nby selecting from resistors/networks\r\n";
inline constexpr const char* kChooseTablePartMessage = "Please choose a part from the table \r\n";
inline constexpr const char* kChooseDashNumberMessage = "Please select a dash number from the tolerance field. \r\n";

enum class MakeStep {
    Wizard,               // PresetWizard, the family's wizard, FinishWizard
    TablePick,            // PickTablePartNumber with the unit
    DsccPick,             // PickDsccPartNumber
    CwrPickThenWizard,    // StartCwr, the wizard, FinishCwr
    DashColumnThenWizard, // PickDashColumn, the wizard, FinishDashColumn (CRH, CHS)
    Notice,               // show message; for the potentiometers also set the notice flag
    Message,              // show message (OK)
};

struct MakeChoice {
    MakeStep step = MakeStep::Message;
    PartFamily family = PartFamily::Unknown; // for the wizards: which one
    char unit = 0;                           // TablePick: p or u
    const char* message = nullptr;
};

// The builder of the Style: "RN_" builds RNC90Y numbers only under the entry
// "RNC90Y"; networks ("RZ") come from the part browser unless the part belongs
// to a component.
MakeChoice ChooseMaker(std::string_view style, std::string_view entryName, bool partInComponent);

// ---- wizard builders ---------------------------------------------------------

// Presets the wizard's members from the fields: the value, and each member
// from its position of the part number when the number is not empty and the
// letter there is one of the member's (otherwise the member keeps what it
// had); the fixed presets of a family come first.
void PresetWizard(const CodedFamily& family, const PickerFields& fields, WizardChoices& choices);

// After the wizard's OK: the Spice Value and Tolerance from the choices, the
// value code into the encoding ("????" when the encoder reports) and the
// composed part number. Returns the encoder's report, empty when it had none.
std::string FinishWizard(const CodedFamily& family, const WizardChoices& choices, PickerFields& fields);

// The question asked when building changed the Spice Value.
std::string ValueChangeQuestion(std::string_view oldValue, std::string_view newValue);
// Its Cancel: the old value back, the number emptied, no encoding.
void UndoValueChange(PickerFields& fields, std::string_view oldValue);

// ---- table picks -------------------------------------------------------------

struct TablePick {
    bool picked = false;
    std::string message; // shown when not empty
    // The text to select in the table; npos when nothing was found.
    std::size_t foundAt = std::string_view::npos;
    std::size_t foundLength = 0;
};

// The line of the table under the caret names a part of the family: its
// number, value (with unit, normalized) and tolerance go into the fields.
TablePick PickTablePartNumber(PickerFields& fields, std::string_view table, std::size_t caret, char unit,
                              int valuePrecision = kBrowserExtraDecimals);
TablePick PickDsccPartNumber(PickerFields& fields, std::string_view table, std::size_t caret,
                             int valuePrecision = kBrowserExtraDecimals);

// Replaces the first placeholder in text by letter: its position, or -1
// (text unchanged) when there is none.
int ReplacePlaceholder(char placeholder, char letter, std::string& text);

// CWR: the table pick (which may refuse; the wizard runs either way) and the
// wizard's presets from the number as it was. Keep keptNumber for Cancel.
struct CwrStart {
    TablePick pick;
    std::string keptNumber;
};
CwrStart StartCwr(PickerFields& fields, std::string_view table, std::size_t caret, WizardChoices& choices,
                  int valuePrecision = kBrowserExtraDecimals);
// After OK: the placeholders of the pattern replaced, the surge letter
// appended, the tolerance text. The caller gives the part this tolerance.
void FinishCwr(const WizardChoices& choices, PickerFields& fields);

// CRH and CHS: the dash-number column under the caret.
struct DashColumnPick {
    TablePick pick;
    std::string keptNumber;
    char dashDigit = 0; // the digit after the '-' of the line's first token
};
DashColumnPick PickDashColumn(PartFamily family, PickerFields& fields, std::string_view table, std::size_t caret,
                              std::string_view footprintVariant, WizardChoices& choices,
                              int valuePrecision = kBrowserExtraDecimals);
// After OK: the first "#" of the number becomes the failure-rate (CRH) or
// case (CHS) letter. The caller names the footprint and sets the part's
// tolerance to the Tolerance text.
void FinishDashColumn(PartFamily family, const WizardChoices& choices, PickerFields& fields);

} // namespace browser::components
