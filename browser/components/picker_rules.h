// The rules of the footprint picker of a generic part that need no window:
// whether a part may open it, what selecting an entry offers as footprints,
// the family table document and the search key in it, and what OK does.
#pragma once

#include "browser/components/component_database.h"
#include "browser/components/picker_fields.h"

#include <string>
#include <string_view>
#include <vector>

namespace browser::components {

inline constexpr const char* kNonGenericNotice =
    "To define footprints for non-generic parts,\nplease open the Mechanical Properties dialog,\n"
    "and click on the Footprint Properties button.";
inline constexpr const char* kFixedFootprintMessage = "You can't change a components previously selected footprint\r\n";
inline constexpr const char* kNetworkOkNotice = "You get this part from the x-part browser\r\nby selecting from "
                                                "resistors/networks\r\nData in this dialog is for information only\r\n";

// A generic part's kind text is its element letter alone.
bool IsGenericKind(std::string_view kindText);

// The footprint variants an entry offers and the one selected: the variant
// whose value is the part's current "Type", else the first.
struct FootprintChoices {
    std::vector<std::string> names;
    std::vector<std::string> values;
    int selected = -1;         // -1: the entry offers none
    std::string footprintName; // the selected variant's value
};
FootprintChoices EntryFootprints(const ComponentDatabase& database, ItemId entry, std::string_view currentType);

// The families whose table is shown as a document beside the tree.
bool ShowsFamilyDocument(std::string_view style);
// The document of a family item (stored form): "<root>pr\<item>.rtf".
std::string FamilyDocumentPath(std::string_view installRoot, std::string_view itemText);
// The text searched for in the family document: the part number, or for
// numbers longer than 10 characters the pattern of a CWR line or the dash
// number of a CRH or CHS line.
std::string FamilyDocumentKey(std::string_view style, std::string_view partNumber);

// What OK of the picker does.
enum class PickerOk {
    Cancel,            // close as Cancel, nothing stored
    CancelWithMessage, // show message, then close as Cancel
    StayWithMessage,   // show message, stay open
    Store,             // store the fields into the part (and its component)
};
struct PickerOkDecision {
    PickerOk action = PickerOk::Cancel;
    const char* message = nullptr;
};
// footprintName: the picker's footprint; partType: the part's "Type" now.
PickerOkDecision DecideOk(const PickerFields& fields, std::string_view footprintName, bool partInComponent,
                          std::string_view partType, bool potentiometerNoticeShown);

} // namespace browser::components
