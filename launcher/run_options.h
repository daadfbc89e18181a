// The launcher's run options: one record per launcher (its state holds it),
// in memory only, set by the Simulation Control dialog or one option at a
// time through automation, and copied by the run controller before each use.
#pragma once

#include <string>

namespace launcher {

struct RunOptionRecord {
    std::string tag;       // empty until the record is filled
    std::string secondTag; // written again on every OK of the dialog
    int include = 0;
    int param = 0;
    int nomMonte = 0;
    int monte = 0;
    int lots = 0;
    int cases = 0;
    int paramAfterMonte = 0;
    int firstOpt = 0;
    int opt = 0;
    int paramAfterOpt = 0;
    int closeOpenedApps = 0;
    int simPause = 0;
};

inline constexpr const char* kRunOptionTag = "Marriks7.06211";

// The most lots, and the most cases per lot, of a Monte Carlo batch: the
// dialog's edits hold at most this, and every other way of setting a count
// is held to it too.
inline constexpr int kMaxMonteCarloCount = 32000;

// Fills the record with its initial values when its tag is empty: the tag in
// both fields; Include and Param on; everything else 0 (SimPause off: the
// engine runs at once unless the user asks for a paused start).
void FillRunOptionsIfNeeded(RunOptionRecord& record);

// The option a setter stores: a negative value (an automation true) becomes 1.
inline int StoredOptionValue(int value)
{
    return value < 0 ? 1 : value;
}

// The dialog's logic: one variable per control, the greyed (indeterminate)
// state of the exclusive boxes and the limits of the two edits. The Qt dialog
// shows this model; tests drive it directly.
class SimControlModel {
public:
    // Control ids of the dialog template.
    enum Control {
        kInclude = 100,
        kParam = 101,
        kNomMonte = 102,
        kMonte = 103,
        kLots = 106,
        kCases = 107,
        kParamAfterMonte = 111,
        kFirstOpt = 116,
        kOpt = 117,
        kParamAfterOpt = 118,
        kCloseApps = 121,
        kSimPause = 122,
    };

    // Loads from the record (filled first when needed), Lots and Cases at
    // least 1, and greys the boxes the loaded values exclude.
    void Load(RunOptionRecord& record);
    // A click on a check box; greyed boxes do not react.
    void Click(int control);
    // An edit change of 106 or 107: the text read as a decimal number (at most
    // 31 characters); outside 0..kMaxMonteCarloCount the edit is rewritten with the nearest
    // limit and the result is true (the dialog beeps).
    bool EditChanged(int control, const std::string& text);
    // Writes the variables into the record (Lots and Cases at least 1).
    void Ok(RunOptionRecord& record) const;

    int Value(int control) const;
    bool Greyed(int control) const;
    std::string EditText(int control) const;

private:
    int* variable(int control);
    const int* variable(int control) const;
    void grey(std::initializer_list<int> controls);
    void restore(std::initializer_list<int> controls);

    RunOptionRecord v_;
    bool greyed_[23] = {}; // indexed by control - 100
};

} // namespace launcher
