// The Fault Simulation Status rows of a test configuration: apart from the
// rest of the failure dialogs' rules, since it needs the browser document.
#include "browser/dialogs/failure_dialogs.h"
#include "browser/netlist/failure_records.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"

#include <algorithm>

namespace browser {

namespace {

// Stops at the first hit over all runs, tests and measurements. The id is tried with bit 0 clear
// and then set, so failure 7 looks up 6 and 7, and a result stored under either form counts.
bool HasResult(const Simulation& configuration, std::int32_t failure)
{
    for (const auto& run : configuration.runs) {
        if (!run)
            continue;
        for (const auto& test : run->tests) {
            if (!test)
                continue;
            for (const auto& measure : test->measurements) {
                if (!measure)
                    continue;
                double value = 0;
                for (std::int32_t id : {failure & ~1, failure | 1})
                    if (measure->FindFailureResult(id, value) >= 0)
                        return true;
            }
        }
    }
    return false;
}

// "<part>::<mode>" as the failure groups write their members.
std::string FailureText(const PartDocument& doc, std::int32_t failure)
{
    // Goes through a one-member group so that the wording matches the groups' own. The line ends
    // are stripped because a row needs a single line.
    AmbiguityGroup one;
    one.members.push_back(failure);
    std::string text = one.GetMemberText(doc, "");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

std::vector<FaultStatusRow> FaultSelectionRows(SpiceDoc& doc, Simulation& configuration)
{
    // Must come first: the loop below walks the selection that this call brings in line with the
    // document.
    configuration.SyncFaultSelection(doc);
    std::vector<FaultStatusRow> rows;
    for (std::int32_t failure : configuration.faultSelection) {
        const Part* part = doc.partAt(static_cast<int>(FailurePartIndex(failure)));
        std::string text = FailureText(doc, failure);
        // An entry without a part or a text gets no row, so a row's index need not match its index
        // in faultSelection; the id stored in the row does.
        if (!part || text.empty())
            continue;
        rows.push_back({std::move(text), HasResult(configuration, failure) ? kFaultSimulated : kFaultNotSimulated,
                        part->refDes, FailureSelected(failure), failure});
    }
    return rows;
}

void ApplyFaultSelection(Simulation& configuration, const std::vector<std::int32_t>& chosen)
{
    // Ids are rewritten in place: part and mode stay, and the selected state is replaced. An empty
    // chosen list therefore deselects everything, and chosen ids that match no entry are ignored.
    for (std::int32_t& failure : configuration.faultSelection) {
        const bool selected =
            std::any_of(chosen.begin(), chosen.end(), [failure](std::int32_t c) { return SameFailure(c, failure); });
        failure = MakeFailureId(static_cast<int>(FailurePartIndex(failure)), FailureModeIndex(failure), selected);
    }
}

} // namespace browser
