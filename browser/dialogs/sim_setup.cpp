/*
 * Moves values between the document and the run set-up windows, and runs the loop that alternates
 * a part-listing window with part property sheets. Std. and Monte are plain load and commit pairs.
 * OptimizerSetup edits its own copy of the document's ranges, and that copy goes back only through
 * Commit; the scroll position lives in the caller's memory object and so outlasts the window.
 * RunPartSteppingSetup finds a start part with StartingPartInConfig, runs the window, and passes a
 * result of kEditPartResultBase or more to EditPartsInTurn before opening the window again.
 */
#include "browser/dialogs/sim_setup.h"

#include "browser/parts/test_point.h"
#include "common/natural_order.h"
#include "common/spice_number.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cmath>

namespace browser {

// ---- Std. and Monte ---------------------------------------------------------

StdSetup LoadStdSetup(const SpiceDoc& doc, int timeLimit)
{
    return {timeLimit, doc.paramSimulate != 0, doc.includeSimulate != 0};
}

// The time limit in the set-up is not written here, so the caller has to take it from there
// itself.
void CommitStdSetup(SpiceDoc& doc, const StdSetup& setup)
{
    doc.paramSimulate = setup.param ? 1 : 0;
    doc.includeSimulate = setup.include ? 1 : 0;
    doc.SetDirty();
}

MonteSetup LoadMonteSetup(const SpiceDoc& doc)
{
    MonteSetup s;
    s.cases = doc.monteCases;
    s.lots = doc.monteLots;
    // A stored number outside 0 to 2 has no enumerator and falls back to Normal, so 7 loads as
    // Normal. Cases, lots and seed are taken as stored, without a range check.
    s.distribution = doc.monteDistribution >= 0 && doc.monteDistribution <= 2
                         ? static_cast<MonteDistribution>(doc.monteDistribution)
                         : MonteDistribution::Normal;
    s.seed = doc.monteSeed;
    s.param = doc.paramMonte != 0;
    s.include = doc.includeMonte != 0;
    return s;
}

void CommitMonteSetup(SpiceDoc& doc, const MonteSetup& setup)
{
    doc.monteCases = setup.cases;
    doc.monteLots = setup.lots;
    doc.monteDistribution = static_cast<std::int32_t>(setup.distribution);
    doc.monteSeed = setup.seed;
    doc.paramMonte = setup.param ? 1 : 0;
    doc.includeMonte = setup.include ? 1 : 0;
    doc.SetDirty();
}

// ---- Optimizer --------------------------------------------------------------

std::vector<OptimizerPartEntry> OptimizerPartList(const SpiceDoc& doc)
{
    std::vector<OptimizerPartEntry> entries;
    std::vector<std::string> texts;
    for (const int i : doc.PartsInConfig(doc.currentConfigNumber)) {
        const Part* part = doc.partAt(i);
        // Empty slots of the part table and test points never reach the list.
        if (!part || dynamic_cast<const yTestPoint*>(part))
            continue;
        OptimizerPartEntry entry{part->refDes.empty() ? "unknown" : part->refDes, i};
        const std::size_t at = korvalen::NaturalInsertIndex(texts, entry.text);
        // NaturalInsertIndex searches plain strings, so texts mirrors the entries. Both lists must
        // grow at the same index, and the text is copied here before the entry is moved away
        // below.
        texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), entry.text);
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    }
    return entries;
}

int InitialPartEntry(const std::vector<OptimizerPartEntry>& entries, std::string& reselectName, int firstRowPart)
{
    if (entries.empty())
        return -1;
    if (!reselectName.empty()) {
        // The name is emptied before the search, so it is used up even when no entry matches. In
        // that case the first entry is chosen and firstRowPart is not consulted.
        const std::string name = std::exchange(reselectName, std::string());
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].text == name)
                return static_cast<int>(i);
    } else if (firstRowPart >= 0) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].partIndex == firstRowPart)
                return static_cast<int>(i);
    }
    return 0;
}

std::string PartParameterName(const Part& part, int key)
{
    // The sign selects the table: key -3 is model row 3, while 0 is already instance row 0, so
    // model rows can only be addressed from 1 up.
    if (key < 0) {
        const PartPropertyEntry* entry = part.ModelRow(-key);
        return entry && entry->name ? entry->name : "";
    }
    if (key >= part.instanceRowCount)
        return {};
    std::string name = part.InstanceRow(key).name ? part.InstanceRow(key).name : "";
    // "W = 10u" is cut to "W " and then trimmed to "W". Without a "=" find gives npos and the
    // whole name stays.
    name = name.substr(0, name.find('='));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

int ScrolledTopRow(int top, int rowCount, ScrollAction action, int thumb, int pageRows)
{
    // The highest first row that still fills the window: 10 rows with 4 visible give 6, so a page
    // down from 4 stops at 6 instead of 8. With 4 rows or fewer it is 0 and nothing scrolls.
    const int last = MaxTopRow(rowCount);
    switch (action) {
    case ScrollAction::LineUp: return std::max(top - 1, 0);
    case ScrollAction::LineDown: return std::min(top + 1, last);
    case ScrollAction::PageUp:
    case ScrollAction::Top: return std::clamp(top - pageRows, 0, last);
    case ScrollAction::PageDown:
    case ScrollAction::Bottom: return std::clamp(top + pageRows, 0, last);
    case ScrollAction::Thumb: return std::clamp(thumb, 0, last);
    case ScrollAction::Other: break;
    }
    return top;
}

std::string OptimizeValueText(double min, double max)
{
    const double mean = (max + min) / 2;
    std::string text;
    // The percentage divides by the mean, so a zero mean needs the absolute form. A range of 9 to
    // 11 has mean 10 and half width 1, which is 10 percent; -2 to 2 has mean 0 and gives the plain
    // half width 2.
    if (mean != 0) {
        FormatSpiceValue(kLibraryDigits, text, std::abs(max - mean) * 100 / mean);
        text += "%";
    } else {
        FormatSpiceValue(kLibraryDigits, text, std::abs(max - mean));
    }
    return text;
}

// states_ is sized from rows_, which works because rows_ is declared first in the class and so is
// initialised first.
OptimizerSetup::OptimizerSetup(SpiceDoc& doc, OptimizerSetupMemory& memory)
    : param(doc.paramOptimize == 1), include(doc.includeOptimize == 1), doc_(doc), memory_(memory),
      rows_(doc.optimizerRanges), states_(rows_.size(), OptimizerRowState::Active)
{
    // The remembered row may come from a longer list, so it is brought into range before a view
    // adds display rows to it.
    memory_.topRow = std::clamp(memory_.topRow, 0, MaxTopRow(static_cast<int>(rows_.size())));
    RefreshStates();
}

void OptimizerSetup::RefreshStates()
{
    const int config = doc_.currentConfigNumber;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const OptimizerRange& row = rows_[i];
        const Part* part = doc_.partAt(row.partId);
        // A row skipped here or below keeps the Active state the constructor gave it.
        if (!part || part->deletedState != 0 || !doc_.ConfigHasPart(row.partId, config))
            continue;
        const std::string value =
            row.key >= 0 ? part->GetOptimizeValue(row.key) : part->GetModelOptimizeValue(-row.key);
        if (value.empty() || value == "unknown")
            continue;
        // The Disable list numbers model rows after the instance rows: on a part with 5 instance
        // rows, model key -2 is looked up as 7.
        states_[i] = part->ExemptFromRuns(RunExemptKey(*part, row.key)) ? OptimizerRowState::NotOptimized
                                                                        : OptimizerRowState::Active;
    }
}

int OptimizerSetup::InitialEntry(const std::vector<OptimizerPartEntry>& entries)
{
    return InitialPartEntry(entries, memory_.reselectName, rows_.empty() ? -1 : rows_.front().partId);
}

std::string OptimizerSetup::ParameterName(const OptimizerRange& row) const
{
    const Part* part = doc_.partAt(row.partId);
    return part ? PartParameterName(*part, row.key) : std::string();
}

OptimizerRowView OptimizerSetup::View(int displayRow) const
{
    OptimizerRowView view;
    const std::size_t index = static_cast<std::size_t>(memory_.topRow + displayRow);
    // The sign of displayRow needs its own test: with topRow 1, display row -1 would give index 0,
    // which is a valid row.
    if (displayRow < 0 || index >= rows_.size())
        return view;
    const OptimizerRange& row = rows_[index];
    const Part* part = doc_.partAt(row.partId);
    view.present = true;
    // A row whose part is gone is still shown, with its range but without names.
    view.refDes = part ? part->refDes : "";
    view.parameter = ParameterName(row);
    view.min = row.lower;
    view.max = row.upper;
    view.mean = row.nominal;
    view.state = states_[index];
    return view;
}

// Leaves the row's nominal value as it was; UpdateShownMeans brings it into line afterwards.
void OptimizerSetup::SetShownRange(int displayRow, double min, double max)
{
    const std::size_t index = static_cast<std::size_t>(memory_.topRow + displayRow);
    if (displayRow < 0 || displayRow >= kOptimizerVisibleRows || index >= rows_.size())
        return;
    rows_[index].lower = min;
    rows_[index].upper = max;
}

void OptimizerSetup::UpdateShownMeans()
{
    for (int r = 0; r < kOptimizerVisibleRows; ++r) {
        const std::size_t index = static_cast<std::size_t>(memory_.topRow + r);
        if (index < rows_.size())
            rows_[index].nominal = (rows_[index].lower + rows_[index].upper) / 2;
    }
}

void OptimizerSetup::Scroll(ScrollAction action, int thumb)
{
    memory_.topRow = ScrolledTopRow(memory_.topRow, static_cast<int>(rows_.size()), action, thumb);
}

std::vector<std::string> OptimizerSetup::RowTexts() const
{
    std::vector<std::string> texts;
    for (const OptimizerRange& row : rows_) {
        const Part* part = doc_.partAt(row.partId);
        texts.push_back((part ? part->refDes : std::string()) + " " + ParameterName(row));
    }
    return texts;
}

// The indices refer to all rows, in the order of RowTexts, not to display rows. They must be
// ascending and without duplicates, since each erase shifts the rows behind it.
void OptimizerSetup::DeleteRows(const std::vector<std::size_t>& sortedRows)
{
    // Going from the back keeps the remaining indices valid: for 1 and 3, row 3 goes first and row
    // 1 has not moved.
    for (auto it = sortedRows.rbegin(); it != sortedRows.rend(); ++it) {
        if (*it >= rows_.size())
            continue;
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*it));
        // Both vectors lose the same index, because View reads a row's state by the row's
        // position.
        states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // A shorter list may no longer reach the old first row: 6 rows at topRow 2, less two, fit the
    // window and go back to 0.
    memory_.topRow = std::min(memory_.topRow, MaxTopRow(static_cast<int>(rows_.size())));
}

namespace {

void SetPartOptimizeValue(Part& part, int key, const std::string& text)
{
    if (key >= 0)
        part.SetOptimizeValue(key, text, false);
    else
        part.SetModelOptimizeValue(-key, text, false);
}

} // namespace

void OptimizerSetup::Commit()
{
    doc_.includeOptimize = include ? 1 : 0;
    doc_.paramOptimize = param ? 1 : 0;
    for (OptimizerRange& row : rows_) {
        // Worked out for every row here, as UpdateShownMeans covers only the visible ones.
        row.nominal = (row.upper + row.lower) / 2;
        if (Part* part = doc_.partAt(row.partId))
            SetPartOptimizeValue(*part, row.key, OptimizeValueText(row.lower, row.upper));
    }
    doc_.SetDirty();
    // The document still holds the ranges from before the edit, which is how removed rows are
    // recognised: an old range with no row of the same part and key has its part's value set to
    // "-".
    for (const OptimizerRange& old : doc_.optimizerRanges) {
        const bool kept = std::any_of(rows_.begin(), rows_.end(), [&](const OptimizerRange& r) {
            return r.key == old.key && r.partId == old.partId;
        });
        Part* part = doc_.partAt(old.partId);
        if (!kept && part)
            SetPartOptimizeValue(*part, old.key, "-");
    }
    // Has to come after the loop above, which compares the old ranges with the new rows.
    doc_.optimizerRanges = rows_;
}

// ---- Part stepping (Optimizer and Sweep) ------------------------------------

namespace {

constexpr int kSheetNext = 1053;
constexpr int kSheetPrevious = 1054;

void SaySetupRefused(const char* text)
{
    platform::messages().show(text, "Dravmont", platform::mb::Ok | platform::mb::IconWarning);
}

} // namespace

int StartingPartInConfig(const SpiceDoc& doc, int remembered, int config)
{
    // A part past the table is held by no configuration, whatever the
    // membership bits say.
    const auto held = [&](int part) { return part >= 0 && part < doc.partCount() && doc.ConfigHasPart(part, config); };
    // Suppose the configuration holds parts 1 and 3. Remembered 3 is kept and 2 steps back to 1.
    // For 0 the backward walk finds nothing and answers 0, which is not held, so the forward walk
    // from -1 gives 1.
    int part = remembered;
    if (part >= doc.partCount())
        part = doc.PrevPartInConfig(part, config);
    if (part < 0) {
        part = doc.NextPartInConfig(-1, config);
    } else if (!held(part)) {
        // Both walks answer their own start when they find nothing.
        part = doc.PrevPartInConfig(part, config);
        if (!held(part))
            part = doc.NextPartInConfig(-1, config);
    }
    // With no part in the configuration the walks only hand back their start, so the result is
    // tested once more before it is returned.
    return held(part) ? part : -1;
}

void SelectAndShowPart(SpiceDoc& doc, int partIndex)
{
    WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) {
        d.SelectPart(partIndex, false);
        d.FindSelect(partIndex, d.GetConfig());
    });
}

void EditPartsInTurn(SpiceDoc& doc, int part, int config)
{
    for (;;) {
        Part* shown = doc.partAt(part);
        if (!shown)
            return;
        const int answer = shown->DoLabel("");
        // A cancelled sheet needs no redraw; any other answer, Next and Previous included, redraws
        // the part just shown before moving on.
        if (answer != platform::id::Cancel)
            WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) { d.InvalidatePart(part); });
        // At either end of the configuration the walk answers its own start, so the same part's
        // sheet opens again.
        if (answer == kSheetNext)
            part = doc.NextPartInConfig(part, config);
        else if (answer == kSheetPrevious)
            part = doc.PrevPartInConfig(part, config);
        else
            return;
        WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) { d.SelectPart(part, false); });
    }
}

int RunPartSteppingSetup(SpiceDoc& doc, SteppingSetup kind, int& startPart, const std::function<int()>& runDialog)
{
    // Each turn checks the project and reads the drawing's configuration and selection afresh,
    // since the property sheets of the turn before may have moved the selection.
    for (;;) {
        if (!doc.launcherLink.ProjectOpen()) {
            SaySetupRefused(kNoProjectSelected);
            return platform::id::Cancel;
        }
        // Stands in when the drawing cannot be asked.
        int config = doc.currentConfigNumber;
        WithDrawing(doc.drawing, [&](CDravDrawingDriver& d) {
            const int selected = d.GetNextSelecedPart(-1);
            if (selected >= 0)
                startPart = selected;
            config = d.GetConfig();
        });
        // The document is put on the drawing's configuration before the start part is sought and
        // the window opens, so that both work on the same parts.
        doc.SelectConfig(config);
        // Written through the caller's reference, so the caller's remembered part becomes -1 when
        // the configuration holds none.
        startPart = StartingPartInConfig(doc, startPart, config);
        if (startPart < 0) {
            SaySetupRefused(kind == SteppingSetup::Optimizer ? "The drawing has no parts to optimize"
                                                             : "The drawing has no parts to sweep");
            return platform::id::Cancel;
        }
        const int result = runDialog();
        // Ordinary answers such as OK and Cancel must stay below the base of 100; 107 asks for the
        // sheet of part 7.
        if (result < kEditPartResultBase)
            return result;
        // The next turn starts from this part unless the drawing reports a selected one, which
        // takes precedence.
        startPart = result - kEditPartResultBase;
        EditPartsInTurn(doc, startPart, config);
    }
}

} // namespace browser
