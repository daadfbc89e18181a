// The texts made from a fault tree: the detection summary, the failure
// report (".TDF", one block per step) and the tree listing (".TDT", the
// generated test program). Files are single-byte text with "\r\n" line
// ends, written beside the drawing under its name with the file's own
// extension.
#pragma once

#include "browser/netlist/fault_tree.h"

#include <string>

namespace browser {

class SpiceDoc;
class Simulation;

// The line of 55 equal signs between steps.
extern const char* const kFaultStepRule;

// The detection summary: numbers the steps from 1 and counts the final
// groups. firstLine is the percentage line alone; a list without tree
// gives "No Tree To Summarize" and an empty first line. With no failure
// counted the percentages are 0.
struct FaultTreeSummary {
    std::string text;
    std::string firstLine;
};
FaultTreeSummary WriteSummary(FaultList& list);

// Appends, for every step of the (sub)tree in step order, the rule line and
// the step's text. Steps must be numbered.
void WriteFaultTreeSteps(const FaultTreeNode* node, std::string& text, const Simulation* simulation,
                         const SpiceDoc& doc, double noFaultWeight);

// The content of the failure report and of the tree listing, given the
// path the file goes to (it is named in the first line).
std::string FailureReportText(FaultList& list, const SpiceDoc& doc, const Simulation* simulation,
                              const std::string& reportPath);
std::string FaultTreeListingText(FaultList& list, const SpiceDoc& doc, const Simulation* simulation,
                                 const std::string& listingPath);

// The heading the Recalc report is shown under.
extern const char* const kRecheckHeading;

enum class FaultReportWrite { Written, NoDrawingPath, CannotWrite };

// Writes the drawing's ".TDF" (failure report) or ".TDT" (tree listing)
// file: the drawing's path with its file name's extension replaced. A file
// that exists is overwritten. writtenPath receives the path (in the
// drawing path's form) when one was made.
FaultReportWrite WriteFailureReport(FaultList& list, const SpiceDoc& doc, const Simulation* simulation,
                                    const std::string& drawingPath, std::string* writtenPath = nullptr);
FaultReportWrite WriteFaultTreeListing(FaultList& list, const SpiceDoc& doc, const Simulation* simulation,
                                       const std::string& drawingPath, std::string* writtenPath = nullptr);

} // namespace browser
