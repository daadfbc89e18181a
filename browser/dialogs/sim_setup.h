// The rules of the three run set-up dialogs: "Std." (time limit, Param and
// Include of standard runs), "Monte" (lots, cases, distribution, seed) and
// "Optimizer" (the optimise ranges of part parameters). Each reads its
// values from the document when it opens and writes them back on OK only;
// the windows in ui/sim_setup_dialogs.h show these values and nothing more.
#pragma once

#include "browser/netlist/spice_doc.h"
#include "browser/parts/part.h"
#include "common/integer_entry.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace browser {

// An integer edit's accepted range; the common integer entry reads it and
// words the message that refuses the rest.
using SetupIntegerRange = korvalen::IntegerRange;
inline constexpr SetupIntegerRange kTimeLimitRange{0, 100000};
inline constexpr SetupIntegerRange kSeedRange{1, 10000};
inline constexpr SetupIntegerRange kLotsRange{1, 100000};
inline constexpr SetupIntegerRange kCasesRange{1, 100000};
inline std::optional<int> ReadSetupInteger(const std::string& text, SetupIntegerRange range)
{
    return korvalen::ParseIntegerInRange(text, range);
}
inline std::string SetupRangeMessage(SetupIntegerRange range)
{
    return korvalen::IntegerRangeMessage(range);
}

// The browser's numbers of the three windows.
inline constexpr int kStdSetupDialog = 165;
inline constexpr int kMonteSetupDialog = 166;
inline constexpr int kOptimizerSetupDialog = 168;

// ---- Std. -------------------------------------------------------------------

struct StdSetup {
    int timeLimit = 0; // seconds, 0: no limit
    bool param = true;
    bool include = true;
};
// The time limit is the caller's: it lives for the session, not the drawing.
StdSetup LoadStdSetup(const SpiceDoc& doc, int timeLimit);
// Param and Include into the document, which becomes modified.
void CommitStdSetup(SpiceDoc& doc, const StdSetup& setup);

// ---- Monte ------------------------------------------------------------------

enum class MonteDistribution { Normal = 0, Uniform = 1, Binary = 2 };
// The entries of the distribution list, in list order (the index is the
// document's distribution number).
inline constexpr const char* kDistributionNames[] = {"1. Normal", "2. Uniform", "3. Binary"};

struct MonteSetup {
    int cases = 30;
    int lots = 1;
    MonteDistribution distribution = MonteDistribution::Normal;
    int seed = 1234;
    bool param = true;
    bool include = true;
};
MonteSetup LoadMonteSetup(const SpiceDoc& doc);
void CommitMonteSetup(SpiceDoc& doc, const MonteSetup& setup);

// ---- Optimizer --------------------------------------------------------------

inline constexpr int kOptimizerVisibleRows = 4;
inline constexpr int kEditPartResultBase = 100; // "Edit Part" ends with this + part index

// What outlives one opening of the Optimizer dialog: the first row shown,
// the part that "Edit Part" went to, selected again at the next opening, and
// the part the command starts from (RunPartSteppingSetup).
struct OptimizerSetupMemory {
    int topRow = 0;
    std::string reselectName;
    int startPart = -1;
};

// One entry of the part list: reference designator ("unknown" when empty)
// and part index.
struct OptimizerPartEntry {
    std::string text;
    int partIndex = -1;
};
// The parts of the current configuration, test points left out, in natural
// order of their texts.
std::vector<OptimizerPartEntry> OptimizerPartList(const SpiceDoc& doc);

// The part index of a part-list entry; -1 outside the list.
inline int PartIndexOfEntry(const std::vector<OptimizerPartEntry>& entries, int entry)
{
    return entry >= 0 && entry < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(entry)].partIndex
                                                                  : -1;
}
// What "Edit Part" ends a window with for a part-list entry (the first part
// outside the list).
inline int EditPartResult(const std::vector<OptimizerPartEntry>& entries, int entry)
{
    return kEditPartResultBase + std::max(PartIndexOfEntry(entries, entry), 0);
}

// The entry a part list opens on: the remembered name (which is then
// forgotten), else the part of the first row (-1: no rows), else the first.
int InitialPartEntry(const std::vector<OptimizerPartEntry>& entries, std::string& reselectName, int firstRowPart);

// A parameter's name as its part's property table gives it: key n is
// instance row n (cut before its "=", trailing blanks removed), -n model
// row n. Empty outside the tables.
std::string PartParameterName(const Part& part, int key);
// The key under which a part's Disable list holds a parameter.
inline int RunExemptKey(const Part& part, int key)
{
    return key >= 0 ? key : part.instanceRowCount - key;
}

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb, Other };
// The first row shown after a scroll action over rowCount rows; a page
// moves pageRows rows.
int ScrolledTopRow(int top, int rowCount, ScrollAction action, int thumb, int pageRows = kOptimizerVisibleRows);
inline int MaxTopRow(int rowCount)
{
    return rowCount > kOptimizerVisibleRows ? rowCount - kOptimizerVisibleRows : 0;
}

// The text an optimise value gets from a range: the half width in percent of
// the middle ("10%"), or absolute when the middle is 0.
std::string OptimizeValueText(double min, double max);

enum class OptimizerRowState { NotOptimized, Active };
inline const char* RowStateText(OptimizerRowState state)
{
    return state == OptimizerRowState::Active ? "Active" : "No Opt.";
}

struct OptimizerRowView {
    bool present = false; // false: a display row below the last range
    std::string refDes;
    std::string parameter;
    double min = 0, max = 0, mean = 0;
    OptimizerRowState state = OptimizerRowState::NotOptimized;
};

class OptimizerSetup {
public:
    // Copies the document's ranges and marks the rows whose parameter the
    // part keeps out of runs.
    OptimizerSetup(SpiceDoc& doc, OptimizerSetupMemory& memory);

    const std::vector<OptimizerRange>& rows() const { return rows_; }
    int topRow() const { return memory_.topRow; }
    bool param = true;
    bool include = true;

    // The entry selected when the dialog opens: the remembered name (which
    // is then forgotten), else the part of the first range, else the first.
    int InitialEntry(const std::vector<OptimizerPartEntry>& entries);

    OptimizerRowView View(int displayRow) const;
    // The edited min and max of a shown row; a row below the last range is
    // ignored.
    void SetShownRange(int displayRow, double min, double max);
    // After an edit: the middle of each shown row follows its range.
    void UpdateShownMeans();
    void Scroll(ScrollAction action, int thumb = 0);
    // "Delete Selections" texts of every row, and the removal of the chosen.
    std::vector<std::string> RowTexts() const;
    void DeleteRows(const std::vector<std::size_t>& sortedRows);
    // OK: optimise values into the parts (removed rows get "-"), the rows
    // into the document, which becomes modified.
    void Commit();

private:
    void RefreshStates();
    std::string ParameterName(const OptimizerRange& row) const;

    SpiceDoc& doc_;
    OptimizerSetupMemory& memory_;
    std::vector<OptimizerRange> rows_;
    std::vector<OptimizerRowState> states_; // one per row
};

// ---- Part stepping (Optimizer and Sweep) ------------------------------------

enum class SteppingSetup { Optimizer, Sweep };

// The part a command that steps through the parts of a configuration starts
// from: the remembered part when the configuration holds it, else the one
// before it, else the configuration's first; an index past the part table
// counts from its end. -1 when the configuration holds no part.
int StartingPartInConfig(const SpiceDoc& doc, int remembered, int config);

// Asks the drawing to select a part and bring it into view in its current
// configuration; a drawing that is gone is passed over.
void SelectAndShowPart(SpiceDoc& doc, int partIndex);

// Opens the property sheet of a part and, while the sheet is left with Next
// or Previous, of the configuration's next or previous part, selecting each
// in the drawing.
void EditPartsInTurn(SpiceDoc& doc, int part, int config);

// Runs a set-up window that lists the parts of the drawing's configuration:
// it needs an open project and a part to start from (startPart, kept for the
// process, follows the drawing's selection). A window that ends with
// kEditPartResultBase + part index has that part's property sheet opened
// (EditPartsInTurn), and then opens again; OK or Cancel end the command with
// their answer. Without a project or a part it says so and answers Cancel.
int RunPartSteppingSetup(SpiceDoc& doc, SteppingSetup kind, int& startPart, const std::function<int()>& runDialog);

} // namespace browser
