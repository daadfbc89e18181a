/*
 * Finds the subdrawing instance a page's selection stands for, counts the nets in use and words
 * the status-bar reports of two commands. The report functions only format what they are given, so
 * the caller does the work and the counting first.
 */
#include "schematic/shell/command_feedback.h"

#include "platform/runtime_class.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"

namespace schematic {

CDravSubdrawing* PushIntoTarget(const CDravPage& page)
{
    return platform::objectCast<CDravSubdrawing>(page.GetSingleSelectionWithLabels());
}

int CountNetsInUse(const CDravDrawing& drawing)
{
    const NodeTable& nodes = drawing.Nodes();
    int inUse = 0;
    // Entries without a use are passed over, so the result can be lower than the table's size.
    for (std::int32_t n = 0; n < nodes.Size(); ++n)
        if (nodes[n].useCount > 0)
            ++inUse;
    return inUse;
}

namespace {

std::string Counted(int count, const char* one, const char* many)
{
    // Only exactly 1 takes the singular: "0 nets", "1 net", "2 nets".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string ReNetAllReport(int nets, int pages)
{
    return "Re Net All: " + Counted(nets, "net", "nets") + " on " + Counted(pages, "page", "pages") + " numbered anew.";
}

std::string SavePreferencesReport(bool saved, const std::string& file)
{
    if (saved)
        return "Preferences saved in " + file + ".";
    return "The preferences were not saved: " + file + " could not be written.";
}

} // namespace schematic
