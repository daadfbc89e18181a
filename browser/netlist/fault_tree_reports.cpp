/*
 * Turns a fault tree into report text and writes it beside the drawing. The failure report runs
 * from WriteReportFile through FailureReportText, which first lets WriteSummary number the steps
 * and count the final groups, then appends one DescribeStep block for each step. The listing
 * follows the same file path but calls WriteTestProgram, which recurses through the tree and emits
 * nested if/else text without using step numbers. RecheckSteps stands apart: it changes the groups
 * stored in the nodes and prints the step numbers it finds there, so numbering has to come before
 * it.
 */
#include "browser/netlist/fault_tree_reports.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/part_document.h"
#include "common/spice_number.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace browser {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to its source file.
const char* const kFaultStepRule = "=======================================================\r\n";

namespace {

std::string Tabs(int count)
{
    // WriteTestProgram asks for depth - 1 tabs, which is -1 at the root; unclamped, the cast to
    // size_t would wrap to a huge length and the string constructor would throw.
    return std::string(static_cast<std::size_t>(std::max(count, 0)), '\t');
}

std::string SpiceText(double value)
{
    std::string text;
    FormatSpiceValue(kLibraryDigits, text, value);
    return text;
}

std::string StepHeading(int step)
{
    return "Step " + std::to_string(step) + "\r\n";
}

double GroupWeight(const AmbiguityGroup& group, const SpiceDoc& doc, double noFaultWeight)
{
    double sum = 0.0;
    for (std::int32_t id : group.members)
        sum += FailureWeight(id, doc, noFaultWeight);
    return sum;
}

const char* FailingSideText(FailureStateKind kind, int state)
{
    switch (kind) {
    case FailureStateKind::Binary: return "outside of limits";
    // For example, state 2 reads as below the low limit and state 4 as above the high one.
    case FailureStateKind::Tertiary: return state < 3 ? "below low limit" : "above high limit";
    case FailureStateKind::Histogram:
    case FailureStateKind::Vector: return "between limits";
    }
    return "";
}

void TrimTrailingSpace(std::string& text)
{
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    // When nothing but blanks is found the erase starts at 0 and empties the text; otherwise it
    // starts just past the last visible character, so "ab \r\n" is cut from index 2.
    text.erase(end == std::string::npos ? 0 : end + 1);
}

std::string PercentText(const char* format, double value)
{
    char buffer[64];
    // The format must consume exactly one double. Output beyond 63 characters is cut off, not
    // overrun.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

FaultReportWrite WriteReportFile(const std::string& drawingPath, const char* extension, std::string* writtenPath,
                                 const std::function<std::string(const std::string&)>& makeText)
{
    if (drawingPath.empty())
        return FaultReportWrite::NoDrawingPath;
    // From here on the caller gets the path even if writing fails, so it can name the file in a
    // message. Only an empty drawing path leaves writtenPath untouched.
    const std::string path = platform::replaceExtension(drawingPath, extension);
    if (writtenPath)
        *writtenPath = path;
    // The text is complete before the file is opened, because opening truncates an existing one.
    // Any numbering done while making the text therefore happens even when the file can't be
    // written.
    const std::string text = makeText(path);
    // Binary mode keeps the "\r\n" already in the text from being translated to "\r\r\n" on
    // Windows.
    std::ofstream file(platform::nativePathForEitherForm(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return FaultReportWrite::CannotWrite;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffered bytes, so a late failure such as a full disk shows up in the
    // stream state tested next.
    file.close();
    return file ? FaultReportWrite::Written : FaultReportWrite::CannotWrite;
}

} // namespace

// ---- steps -------------------------------------------------------------------------

std::string FaultTreeNode::DescribeStep(const Simulation* simulation, const SpiceDoc& doc, double noFaultWeight) const
{
    const VectorList* vectors = FaultStepVectorList(doc, testGroup, simulation);
    std::string text = StepHeading(stepNumber) + description + "\r\n" +
                       testGroup.GetText(doc, vectors, "", kGroupTestLine, 0) + "\r\n";
    if (failChild)
        text += "IF test fails\r\n\t goto " + StepHeading(failChild->stepNumber);
    else
        text += "IF test fails\r\n\t replace Fail Ambiguity Group\r\n";
    if (passChild)
        text += "ELSE \r\n\tgoto " + StepHeading(passChild->stepNumber);
    else if (finalPass)
        text += "ELSE\r\n\t test finished see Pass Ambiguity Group\r\n";
    else
        text += "ELSE \r\n\t replace Pass Ambiguity Group\r\n";
    const CMeasure* measure = testGroup.Measurement();
    // Without a measurement there are no limits to print, and the block ends after the goto lines,
    // leaving out the three group listings too.
    if (!measure)
        return text;
    const double passWeight = GroupWeight(passGroup, doc, noFaultWeight);
    const double failWeight = GroupWeight(failGroup, doc, noFaultWeight);
    const double total = passWeight + failWeight;
    // Weights of 1 on the fail side and 3 on the pass side give 0.25; groups without weight give 0
    // instead of a division by zero.
    const double pFail = total != 0.0 ? failWeight / total : 0.0;
    const auto testKind = testGroup.kind;
    text += "\r\nTest Description:\r\n\tTest Fails if measurement is\r\n\t";
    text += FailingSideText(testKind, testGroup.state);
    text += "\r\n";
    text += measure->test ? measure->test->description : std::string(" WARNING, measurement has been deleted.");
    // This trims the whole text so far, not just the description. With an empty description it
    // also removes the line end before it, and the one added next restores it.
    TrimTrailingSpace(text);
    text += "\r\n";
    double high = 0.0;
    double low = 0.0;
    measure->GetStateLimits(high, low, testGroup.state - 3, kind);
    std::string highText = SpiceText(high);
    std::string lowText = SpiceText(low);
    // Only the printed word changes for the outermost histogram states; the guard band below is
    // still computed from the numeric limits.
    if (kind == FailureStateKind::Histogram && testGroup.state == 0)
        lowText = "minimum limit";
    if (kind == FailureStateKind::Histogram && testGroup.state == 5)
        highText = "maximum limit";
    // The guard band is the state's width times the fraction: limits 5 and 3 with a fraction of
    // 0.1 print 0.2.
    text += "Measurement limits are:\r\n\tHigh Limit = " + highText + "\r\n\tLow Limit = " + lowText +
            "\r\n\tGuard Band = " + SpiceText((high - low) * guardBandFraction) + "\r\n";
    text += "\r\nFail Ambiguity Group, pFail = " + SpiceText(pFail) + "\r\n" +
            failGroup.GetText(doc, vectors, "", kGroupMembers, 1);
    text += "\r\nPass Ambiguity Group\r\n" + passGroup.GetText(doc, vectors, "", kGroupMembers, 1);
    text += "\r\nTest Ambiguity Group\r\n" + testGroup.GetText(doc, vectors, "", kGroupMembers, 1);
    return text;
}

void WriteFaultTreeSteps(const FaultTreeNode* node, std::string& text, const Simulation* simulation,
                         const SpiceDoc& doc, double noFaultWeight)
{
    ForEachFaultStep(node, [&](const FaultTreeNode& step) {
        text += kFaultStepRule;
        text += step.DescribeStep(simulation, doc, noFaultWeight);
    });
}

// ---- test program ---------------------------------------------------------------

bool FaultTreeNode::WriteTestProgram(std::string& out, const SpiceDoc& doc, const Simulation* simulation,
                                     int& depth) const
{
    // The fail side is nested one level deeper, while the pass side continues at the same depth,
    // so a pass chain reads as else-if. A step inside a fail block also has to close that block,
    // which belongs to its parent; the last step of the pass chain does so.
    const bool hasChildren = failChild || passChild;
    // A false return means nothing was appended, which tells the caller to list the group's
    // members in place of the subtree.
    if (!hasChildren && testGroup.members.empty())
        return false;
    const std::string outer = Tabs(depth);
    const std::string enclosing = Tabs(depth - 1);
    const VectorList* vectors = FaultStepVectorList(doc, testGroup, simulation);
    auto members = [&](const AmbiguityGroup& group, int indent) {
        return group.GetText(doc, vectors, "", kGroupMembers, indent);
    };
    out += testGroup.GetText(doc, vectors, "if( ", kGroupTestLine, depth) + " == FAIL)\r\n" + outer + "{ \r\n";
    bool elseWritten = false;
    bool passWritten = false;
    // With a single failure left, or no further step, the diagnosis ends here, so the members fill
    // the block and the else opens at once.
    if (failGroup.members.size() == 1 || !hasChildren) {
        out += members(failGroup, depth + 1) + outer + "}\r\n" + outer + "else\r\n";
        elseWritten = true;
    }
    if (failChild) {
        ++depth;
        // If the child did write, its own pass chain closes this block and adds the else. A
        // one-member group was already listed above and must not be repeated.
        if (!failChild->WriteTestProgram(out, doc, simulation, depth) && failGroup.members.size() != 1) {
            out += members(failGroup, depth) + "\r\n" + outer + "}\r\n" + outer + "else \r\n";
            elseWritten = true;
        }
        // The counter is shared by the whole walk, so it must be restored before the pass child is
        // written at this step's own level.
        --depth;
    }
    if (passGroup.members.size() == 1 || !hasChildren) {
        out += outer + "{ \r\n" + members(passGroup, depth + 1) + "\r\n" + outer + "}\r\n";
        passWritten = true;
    }
    // The recursion comes first in the condition, so the pass child's text lands directly after
    // the else; the members are listed only if it wrote nothing.
    if (passChild && !passChild->WriteTestProgram(out, doc, simulation, depth) && passGroup.members.size() != 1) {
        out += outer + "{ \r\n" + members(passGroup, depth + 1) + "\r\n" + outer + "}\r\n";
        if (depth > 0)
            out += enclosing + "}\r\n" + enclosing + "else \r\n";
    }
    // This can't close the enclosing block a second time after the branch above: that one needs a
    // pass child and a pass group whose size is not 1, which makes both alternatives here false.
    if (depth > 0 && ((passWritten && elseWritten) || (hasChildren && !passChild)))
        out += enclosing + "} \r\n" + enclosing + "else \r\n";
    return true;
}

// ---- Recalc ------------------------------------------------------------------------

const char* const kRecheckHeading = "The following test steps have changed, tests\r\nwith group size of zero should be "
                                    "removed\r\n\r\n    step     test-group  pass-group  fail-group\r\n";

void FaultTreeNode::RecheckSteps(const SpiceDoc& doc, double noFaultWeight, std::string& report)
{
    const CMeasure* measure = testGroup.Measurement();
    const bool tested = measure && measure->test;
    // The old members and counts are saved first, since the collection and the split below
    // overwrite the groups in place.
    const std::vector<std::int32_t> oldMembers = testGroup.members;
    const auto oldPass = passGroup.members.size();
    const auto oldFail = failGroup.members.size();
    char line[96];
    if (tested) {
        measure->CollectDetectedFailures(testGroup.members, testGroup.kind, testGroup.state);
    } else {
        std::snprintf(line, sizeof line, "\r\nThe test for step %d no longer exists\r\n", stepNumber);
        report += line;
    }
    // The split is redone even when the test is gone, because a changed parent may have altered
    // this step's input. The result is ignored, so a rejected split leaves the step in the tree.
    EvaluateSplit(doc, noFaultWeight, false);
    // Only a changed test group is reported; pass and fail counts that shift merely because the
    // input changed produce no lines.
    if (testGroup.members != oldMembers) {
        std::snprintf(line, sizeof line, "\r\n%6d%6s %12d%12d%12d\r\n", stepNumber, "old",
                      static_cast<int>(oldMembers.size()), static_cast<int>(oldPass), static_cast<int>(oldFail));
        report += line;
        std::snprintf(line, sizeof line, "%6d%6s%12d%12d%12d\r\n", stepNumber, "new",
                      static_cast<int>(testGroup.members.size()), static_cast<int>(passGroup.members.size()),
                      static_cast<int>(failGroup.members.size()));
        report += line;
    }
    // The children work on this step's fail and pass groups, so they may be rechecked only after
    // the split above has refreshed them.
    if (failChild)
        failChild->RecheckSteps(doc, noFaultWeight, report);
    if (passChild)
        passChild->RecheckSteps(doc, noFaultWeight, report);
}

// ---- summary and files ----------------------------------------------------------

FaultTreeSummary WriteSummary(FaultList& list)
{
    FaultTreeSummary summary;
    if (!list.root) {
        summary.text = "No Tree To Summarize";
        return summary;
    }
    int counter = 1;
    NumberFaultTreeSteps(list.root.get(), counter);
    FaultTreeGroupCount count;
    CountFaultTreeGroups(list.root.get(), count);
    // NoFault is counted among the members but is not a failure. With 11 counted, 1 of them
    // NoFault and 2 undetected, 8 of 10 failures are detected, printed as 80.0.
    const int failures = count.total - count.noFaultCounted;
    const double detected = failures - count.undetected;
    auto percentOf = [failures](double share) { return failures > 0 ? share * 100.0 / failures : 0.0; };
    summary.firstLine = PercentText("%2.1f Percent of Failures Detected", percentOf(detected));
    summary.text = summary.firstLine + "\r\n\r\nGroup Size\tPercent in Group\tNumber of Groups\r\n";
    for (int size = 1; size <= count.top && size < static_cast<int>(count.histogram.size()); ++size) {
        const int cell = count.histogram[static_cast<std::size_t>(size)];
        if (cell == 0)
            continue;
        // A cell counts failures, not groups, so 6 failures in cell 3 mean 2 groups of size 3, and
        // 60.0 percent when there are 10 failures.
        summary.text += std::to_string(size) + PercentText("\t\t%2.1f", percentOf(cell)) + "\t\t" +
                        std::to_string(cell / size) + "\r\n";
    }
    return summary;
}

std::string FailureReportText(FaultList& list, const SpiceDoc& doc, const Simulation* simulation,
                              const std::string& reportPath)
{
    std::string text = "File " + reportPath + "\r\nFailure Report, for Fault Tree for: " + list.name + "\r\n" +
                       list.timeStamp + "\r\n";
    // This must come before the steps are written: it assigns the numbers used in headings and
    // gotos and sets the final-pass flag.
    text += WriteSummary(list).text;
    WriteFaultTreeSteps(list.root.get(), text, simulation, doc, list.noFaultWeight);
    text += kFaultStepRule;
    return text;
}

std::string FaultTreeListingText(FaultList& list, const SpiceDoc& doc, const Simulation* simulation,
                                 const std::string& listingPath)
{
    std::string text = "File " + listingPath + "\r\nFault Tree for: " + list.name + "\r\n" + list.timeStamp + "\r\n";
    int depth = 0;
    // A list without a tree still yields a listing, made of the heading lines alone.
    if (list.root)
        list.root->WriteTestProgram(text, doc, simulation, depth);
    return text;
}

FaultReportWrite WriteFailureReport(FaultList& list, const SpiceDoc& doc, const Simulation* simulation,
                                    const std::string& drawingPath, std::string* writtenPath)
{
    return WriteReportFile(drawingPath, ".TDF", writtenPath,
                           [&](const std::string& path) { return FailureReportText(list, doc, simulation, path); });
}

FaultReportWrite WriteFaultTreeListing(FaultList& list, const SpiceDoc& doc, const Simulation* simulation,
                                       const std::string& drawingPath, std::string* writtenPath)
{
    return WriteReportFile(drawingPath, ".TDT", writtenPath,
                           [&](const std::string& path) { return FaultTreeListingText(list, doc, simulation, path); });
}

} // namespace browser
