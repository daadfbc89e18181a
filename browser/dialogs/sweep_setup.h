// The rules of the "Sweep" set-up dialog: the part parameters of the current
// configuration that carry a sweep variable, and the outer and inner loop a
// sweep run steps (each a variable's name with its start, stop and step).
// The loops and the Param and Include flags come from the document at each
// opening and go back on OK only, after the checks below; the window in
// ui/sweep_setup_dialog.h shows these values and nothing more.
#pragma once

#include "browser/dialogs/sim_setup.h"

#include <string>
#include <vector>

namespace browser {

// The browser's number of the window.
inline constexpr int kSweepSetupDialog = 169;
inline constexpr int kSweepVisibleRows = kOptimizerVisibleRows;
// The loop-name entry of an unused loop.
inline constexpr const char* kNoSweepLoop = "-";

enum class SweepRowState { Active, NoSweep };
inline const char* SweepStateText(SweepRowState state)
{
    return state == SweepRowState::Active ? "Active" : "No Sweep";
}

// One listed parameter: key n for instance parameter n, -n for model
// parameter n; the part; the sweep variable that drives it.
struct SweepRow {
    int key = 0;
    int partIndex = -1;
    std::string name;
    SweepRowState state = SweepRowState::Active;
};

// The parameters of the parts of a configuration (deleted parts left out)
// that name a sweep variable, instance parameters before model parameters
// of each part, parts in table order.
std::vector<SweepRow> CollectSweepRows(const SpiceDoc& doc, int config);

// What outlives one opening: the first row shown, the part the command
// starts from, and what "Edit Part" left for the next opening (the loops as
// they were typed and the chosen part's entry text).
struct SweepSetupMemory {
    int topRow = 0;
    int startPart = -1;
    SweepLoopTexts savedOuter, savedInner;
    std::string reselectName;
};

struct SweepRowView {
    bool present = false; // false: a display row below the last row
    std::string refDes;
    std::string parameter;
    std::string name;
    std::string state;
};

// What a check of the typed loops found.
enum class SweepVerdictKind { Accept, Refuse, Ask };
struct SweepVerdict {
    SweepVerdictKind kind = SweepVerdictKind::Accept;
    std::string message;
};
inline constexpr const char* kSweepErrorCaption = "Sweep Setup Error";
inline constexpr const char* kSweepWarningCaption = "Sweep Setup Warning";

// The check every reading of the loop controls makes: the inner loop may not
// step the outer loop's variable (compared ignoring case).
SweepVerdict CheckDistinctLoops(const SweepLoopTexts& outer, const SweepLoopTexts& inner);

class SweepSetup {
public:
    // Takes the drawing's configuration, makes it the document's, and builds
    // the rows; the loops come from what "Edit Part" saved, else from the
    // document (an unused loop shows "-" and empty texts).
    SweepSetup(SpiceDoc& doc, SweepSetupMemory& memory);

    const std::vector<SweepRow>& rows() const { return rows_; }
    // The entries of both loop-name lists: "-", then every variable the rows
    // name, then a loop's stored name that no row names any more.
    const std::vector<std::string>& loopNames() const { return loopNames_; }
    int topRow() const { return memory_.topRow; }
    int configuration() const { return config_; }

    SweepLoopTexts outer, inner;
    bool param = true;
    bool include = true;

    // The part-list entry selected when the window opens.
    int InitialEntry(const std::vector<OptimizerPartEntry>& entries);
    SweepRowView View(int displayRow) const;
    // Moves the rows shown; true when the first row shown changed.
    bool Scroll(ScrollAction action, int thumb = 0);

    // OK's checks of the typed loops, in order; an Ask verdict is a
    // question that OK answers by storing the loops all the same.
    SweepVerdict CheckForOk() const;
    // The flags and both loops into the document (an unused loop empty),
    // which becomes modified.
    void Commit();
    // "Edit Part": the loops as typed and the chosen entry's text wait for
    // the next opening.
    void SaveForReopening(const std::string& entryText);

private:
    void AddLoopName(const std::string& name);

    SpiceDoc& doc_;
    SweepSetupMemory& memory_;
    int config_ = 0;
    std::vector<SweepRow> rows_;
    std::vector<std::string> loopNames_;
};

} // namespace browser
