/*
 * Decides what the footprint picker offers and what its OK does, working from plain texts and
 * database records and keeping nothing between calls. EntryFootprints makes an entry's variants
 * into choices, two functions give the path of a family document and the text to find in it, and
 * DecideOk tests its conditions in an order where the first match wins.
 */
#include "browser/components/picker_rules.h"

#include "browser/components/make_part_number.h"

namespace browser::components {

bool IsGenericKind(std::string_view kindText)
{
    return kindText.size() < 2;
}

FootprintChoices EntryFootprints(const ComponentDatabase& database, ItemId entry, std::string_view currentType)
{
    FootprintChoices choices;
    const DatabaseEntry* record = entry == kNoItem ? nullptr : database.entryOf(entry);
    if (!record || record->footprintNames.empty())
        return choices;
    choices.names = record->footprintNames;
    choices.values = record->footprintValues;
    choices.selected = 0;
    for (std::size_t i = 0; i < choices.values.size(); ++i) {
        if (choices.values[i] == currentType) {
            choices.selected = static_cast<int>(i);
            break;
        }
    }
    // values is indexed after a test of names alone, so a record must keep both lists equally
    // long.
    choices.footprintName = choices.values[static_cast<std::size_t>(choices.selected)];
    return choices;
}

bool ShowsFamilyDocument(std::string_view style)
{
    for (std::string_view family : {"CKR", "DSCC", "CYR", "CS", "CLR", "CWR", "CRH", "CHS"})
        if (style == family)
            return true;
    return false;
}

std::string FamilyDocumentPath(std::string_view installRoot, std::string_view itemText)
{
    return std::string(installRoot) + "pr\\" + std::string(itemText) + ".rtf";
}

std::string FamilyDocumentKey(std::string_view style, std::string_view partNumber)
{
    // This return also keeps the fixed positions below in range: past it a number has at least 11
    // characters.
    if (partNumber.size() <= 10)
        return std::string(partNumber);
    if (style == "CWR") {
        // The table holds the pattern: lead, tolerance and failure rate
        // are placeholders there.
        std::string key(partNumber.substr(0, 10));
        // "CWR09FC105KB" becomes "CWR09F@105%#*": the C at index 6 is replaced and the tail cut
        // off.
        key[6] = '@';
        return key + "%#*";
    }
    if (style == "CRH" || style == "CHS")
        return std::string(partNumber.substr(9, 5));
    return std::string(partNumber);
}

PickerOkDecision DecideOk(const PickerFields& fields, std::string_view footprintName, bool partInComponent,
                          std::string_view partType, bool potentiometerNoticeShown)
{
    // Missing data is tested first, so a part without a number closes as Cancel even where its
    // footprint would otherwise bring the fixed-footprint message.
    if (fields.partNumber.empty() || footprintName.empty())
        return {PickerOk::Cancel};
    if (partInComponent && footprintName != partType)
        return {PickerOk::StayWithMessage, kFixedFootprintMessage};
    if (fields.style == "RTR22" || fields.style == "RTR24") {
        if (potentiometerNoticeShown)
            return {PickerOk::Cancel};
        return {PickerOk::CancelWithMessage, kPotentiometerNotice};
    }
    if (fields.style == "RZ" && !partInComponent)
        return {PickerOk::CancelWithMessage, kNetworkOkNotice};
    return {PickerOk::Store};
}

} // namespace browser::components
