/*
 * Finds the part parameters that a sweep variable drives and holds the texts of the outer and
 * inner loop while they are edited. The constructor takes the loops from the memory of an earlier
 * opening, or else from the document, then builds the rows and the loop names. CheckForOk judges
 * the loops against the active rows and changes nothing. Commit writes to the document without
 * checks of its own, so CheckForOk has to come first. The document and the memory are held by
 * reference and must outlive the object.
 */
#include "browser/dialogs/sweep_setup.h"

#include "browser/parts/part_property_table.h"
#include "platform/text.h"

#include <algorithm>

namespace browser {

namespace {

// A sweep value that names a variable: neither empty, "-" nor "unknown".
bool NamesVariable(const std::string& text)
{
    return !text.empty() && text != kNone && text != kUnknown;
}

// The variable of a parameter: its first sweep value, else its second.
std::string SweepVariableOf(const Part& part, int key)
{
    // The sign of the key picks the table: key 3 reads instance row 3, key -3 reads model row 3.
    const auto value = [&](int which) {
        return key >= 0 ? part.GetSweepValue(key, which) : part.GetModelSweepValue(-key, which);
    };
    std::string name = value(0);
    // Only an empty or kNone first value falls through to the second; a first value of kUnknown is
    // kept, and NamesVariable then drops the parameter.
    if (name.empty() || name == kNone)
        name = value(1);
    return name;
}

bool LoopUsed(const SweepLoopTexts& loop)
{
    return loop.name != kNoSweepLoop;
}

SweepLoopTexts ShownLoop(const SweepLoopTexts& stored)
{
    // The document stores an unused loop with an empty name, while the loop controls show it as
    // "-"; Commit makes the reverse change.
    return stored.name.empty() ? SweepLoopTexts{kNoSweepLoop, "", "", ""} : stored;
}

SweepVerdict Refusal(std::string message)
{
    return {SweepVerdictKind::Refuse, std::move(message)};
}

} // namespace

std::vector<SweepRow> CollectSweepRows(const SpiceDoc& doc, int config)
{
    std::vector<SweepRow> rows;
    // The row's key and the key for the exemption test are passed apart because they can differ
    // for model rows, where RunExemptKey supplies the second one.
    const auto add = [&](const Part& part, int index, int key, int exemptKey) {
        std::string name = SweepVariableOf(part, key);
        if (!NamesVariable(name))
            return;
        const SweepRowState state = part.ExemptFromRuns(exemptKey) ? SweepRowState::NoSweep : SweepRowState::Active;
        rows.push_back({key, index, std::move(name), state});
    };
    for (int i = 0; i < doc.partCount(); ++i) {
        const Part* part = doc.partAt(i);
        if (!part || part->deletedState != 0 || !doc.ConfigHasPart(i, config))
            continue;
        for (int n = 0; n < part->instanceRowCount; ++n)
            add(*part, i, n, n);
        // Model row 0 is the table's heading, which has no value.
        for (int n = 1; n < part->ModelRowCount(); ++n)
            add(*part, i, -n, RunExemptKey(*part, -n));
    }
    return rows;
}

SweepVerdict CheckDistinctLoops(const SweepLoopTexts& outer, const SweepLoopTexts& inner)
{
    // An inner "-" means the loop is unused, so two unused loops pass although their names are
    // equal. "Vin" and "VIN" are refused.
    if (!outer.name.empty() && inner.name != kNoSweepLoop && platform::equalsNoCase(outer.name, inner.name))
        return Refusal("The inner and outer loops may not include the same sweep parameter.");
    return {};
}

SweepSetup::SweepSetup(SpiceDoc& doc, SweepSetupMemory& memory)
    : param(doc.paramSweep != 0), include(doc.includeSweep != 0), doc_(doc), memory_(memory)
{
    // The saved loops are moved out and left empty, so they serve one opening and the next one
    // reads the document again.
    if (!memory_.savedOuter.start.empty() || !memory_.savedOuter.name.empty()) {
        outer = std::exchange(memory_.savedOuter, {});
        inner = std::exchange(memory_.savedInner, {});
    } else {
        outer = ShownLoop(doc.sweepLoop(SweepLoop::Outer));
        inner = ShownLoop(doc.sweepLoop(SweepLoop::Inner));
    }
    // The document's number is the fallback; it stays when WithDrawing does not run the function
    // it is given.
    config_ = doc.currentConfigNumber;
    WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) { config_ = d.GetConfig(); });
    // The document is switched first, so that the rows are collected for the configuration it now
    // holds.
    doc.SelectConfig(config_);
    rows_ = CollectSweepRows(doc, config_);
    loopNames_.push_back(kNoSweepLoop);
    for (const SweepRow& row : rows_)
        AddLoopName(row.name);
    // Loop names go in after the row names, so a stored name that no row uses lands at the end;
    // "-" and names already listed are not added twice.
    AddLoopName(outer.name);
    AddLoopName(inner.name);
    // The remembered first row may lie beyond a list that has become shorter since the last
    // opening.
    memory_.topRow = std::clamp(memory_.topRow, 0, MaxTopRow(static_cast<int>(rows_.size())));
}

void SweepSetup::AddLoopName(const std::string& name)
{
    if (!name.empty() && std::find(loopNames_.begin(), loopNames_.end(), name) == loopNames_.end())
        loopNames_.push_back(name);
}

int SweepSetup::InitialEntry(const std::vector<OptimizerPartEntry>& entries)
{
    // The first row's part is the fallback choice, or -1 when there are no rows.
    return InitialPartEntry(entries, memory_.reselectName, rows_.empty() ? -1 : rows_.front().partIndex);
}

SweepRowView SweepSetup::View(int displayRow) const
{
    SweepRowView view;
    const std::size_t index = static_cast<std::size_t>(memory_.topRow + displayRow);
    // With topRow 4, display row 2 shows rows_[6]. A negative display row could wrap the unsigned
    // index, so it is tested before the index is used.
    if (displayRow < 0 || displayRow >= kSweepVisibleRows || index >= rows_.size())
        return view;
    const SweepRow& row = rows_[index];
    view.present = true;
    // Without the part, the view still counts as present and carries the variable's name and
    // state.
    if (const Part* part = doc_.partAt(row.partIndex)) {
        view.refDes = part->refDes;
        view.parameter = PartParameterName(*part, row.key);
    }
    view.name = row.name;
    view.state = SweepStateText(row.state);
    return view;
}

bool SweepSetup::Scroll(ScrollAction action, int thumb)
{
    // A page moves by all the rows that do not fit; the bar's ends do not move.
    if (action == ScrollAction::Top || action == ScrollAction::Bottom)
        return false;
    const int count = static_cast<int>(rows_.size());
    const int top = ScrolledTopRow(memory_.topRow, count, action, thumb, MaxTopRow(count));
    const bool moved = top != memory_.topRow;
    memory_.topRow = top;
    return moved;
}

SweepVerdict SweepSetup::CheckForOk() const
{
    // This check ignores case, but the comparisons below are exact: with "Vin" active, a loop
    // named "vin" does not define it.
    if (SweepVerdict distinct = CheckDistinctLoops(outer, inner); distinct.kind != SweepVerdictKind::Accept)
        return distinct;
    std::vector<std::string> active;
    // Variables are counted, not rows: active rows naming Vin, Vin and Temp give two entries, and
    // rows marked No Sweep add none.
    for (const SweepRow& row : rows_)
        if (row.state == SweepRowState::Active && std::find(active.begin(), active.end(), row.name) == active.end())
            active.push_back(row.name);
    if (active.size() >= 3)
        return Refusal("You may not have more than two active sweep variables in a simulation.\r\nSelect \"Edit "
                       "Part\", and turn off extra variables.");
    std::string undefined;
    // At most two names are left here, so " and " is added once at most.
    for (const std::string& name : active)
        if (name != outer.name && name != inner.name)
            undefined += (undefined.empty() ? "" : " and ") + name;
    if (!undefined.empty())
        return Refusal("All active sweep variables must be defined for either the inner or the outer loop.\r\nPlease "
                       "define " +
                       undefined + ".");
    // Only emptiness is tested; whether the texts are usable numbers is not looked at. An unused
    // loop may leave them empty.
    for (const SweepLoopTexts* loop : {&outer, &inner})
        if (LoopUsed(*loop) && (loop->start.empty() || loop->stop.empty() || loop->step.empty()))
            return Refusal(
                "If a loop's name is specified, its \"Start\", \"Stop\", and\"Step\" values must be defined.");
    // A used loop is idle when its name is not among the active variables, for example when the
    // rows naming it are all marked No Sweep.
    const auto drivesNothing = [&](const SweepLoopTexts& loop) {
        return LoopUsed(loop) && std::find(active.begin(), active.end(), loop.name) == active.end();
    };
    const bool outerIdle = drivesNothing(outer);
    const bool innerIdle = drivesNothing(inner);
    if (!outerIdle && !innerIdle)
        return {};
    std::string question = "The ";
    if (outerIdle)
        question += "outer loop ";
    if (outerIdle && innerIdle)
        question += "and ";
    if (innerIdle)
        question += "inner loop ";
    question += outerIdle && innerIdle ? "are defined, but their manes do not reference\r\nactive parameters, so "
                                         "they will not change the simulation"
                                       : "is defined, but its name does not reference\r\nan active parameter, so it "
                                         "will not change the simulation";
    // Ask rather than Refuse, since an idle loop may still be stored once the user agrees.
    return {SweepVerdictKind::Ask, question};
}

void SweepSetup::Commit()
{
    doc_.includeSweep = include ? 1 : 0;
    doc_.paramSweep = param ? 1 : 0;
    // An unused loop is written with all its texts empty, so "-" and any leftover start, stop or
    // step do not reach the document.
    doc_.setSweepLoop(SweepLoop::Inner, LoopUsed(inner) ? inner : SweepLoopTexts{});
    doc_.setSweepLoop(SweepLoop::Outer, LoopUsed(outer) ? outer : SweepLoopTexts{});
    doc_.SetDirty();
}

void SweepSetup::SaveForReopening(const std::string& entryText)
{
    // The document is not touched here; the typed loops live in the memory until the next
    // constructor takes them.
    memory_.savedOuter = outer;
    memory_.savedInner = inner;
    memory_.reselectName = entryText;
}

} // namespace browser
