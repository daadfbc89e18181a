/*
 * Answers the drawing model's requests for dialogs by running the matching window over the one
 * Parent() supplies at that moment. Names, flags and records travel through the reference
 * arguments, while the return value carries the user's answer. The class keeps no state between
 * calls beyond the parent callback.
 */
#include "schematic/dialogs/ui/dialog_services_qt.h"

#include "common/dialogs/ui/list_pick_dialog.h"
#include "schematic/dialogs/ui/bus_properties_dialog.h"
#include "schematic/dialogs/ui/characteristics_windows.h"
#include "schematic/dialogs/ui/naming_windows.h"

namespace schematic {

int QtDialogServices::NodeName(const CDravDrawing& drawing, int node, std::string& name, bool& hide, bool showCheck)
{
    return RunNodeNameDialog(drawing, node, name, hide, showCheck, false, Parent());
}

int QtDialogServices::ContinuationName(const CDravDrawing& drawing, int dialogId, int& node, std::string& name,
                                       bool ground, bool keepName)
{
    std::int32_t chosen = node;
    const int answer = RunContinuationNameDialog(drawing, dialogId, chosen, name, ground, keepName, Parent());
    node = chosen;
    return answer;
}

int QtDialogServices::PartNodeNames(const CDravDrawing& drawing, const std::vector<std::int32_t>& pinNodes,
                                    std::vector<std::string>& names, std::vector<std::int32_t>& hidden)
{
    return RunPartNodeNamesDialog(drawing, pinNodes, names, hidden, Parent());
}

BusDialogResult QtDialogServices::BusProperties(CDravBus& bus, bool breakoutWanted, CDravBreakout* breakout)
{
    return RunBusPropertiesDialog(bus, breakoutWanted, breakout, Parent());
}

int QtDialogServices::ListPick(const std::vector<std::string>& lines)
{
    korvalen::CListPickDlg dialog(Parent());
    dialog.Texts() = lines;
    // Anything but OK gives -1, which cannot be mistaken for a row number.
    if (dialog.DoModal() != korvalen::CListPickDlg::IDOK)
        return -1;
    return dialog.GetChosenIndex();
}

// The two records are compared by value, so an own record equal to the inherited one counts as
// none. A null caption is passed on as an empty string.
int QtDialogServices::Characteristics(const char* which, const ItemChars& inherited, ItemChars& edited)
{
    // An item whose record differs from its layer's has a record of its own.
    const bool hasOwn = !(edited == inherited);
    return RunItemCharsDialog(Parent(), which ? which : "", inherited, edited, hasOwn);
}

} // namespace schematic
