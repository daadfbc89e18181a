// What every code writer shares: the states and how each is fed, the rows
// the generated routine solves and the order it walks them in, the
// fixed-point coefficients in that order, and the delay copies made after
// the solve. Built once from the reduced matrix and the parameter file; a
// network the generator cannot translate is refused here with a message,
// before any file is written.
#pragma once

#include "browser/dspcode/parameter_file.h"
#include "browser/dspcode/reduced_matrix.h"

#include <string>
#include <vector>

namespace browser::dspcode {

// The code targets, by the numbers the Export dialog uses.
enum class DspTarget { GenericC = 0, DsPic30 = 16, DsPic33 = 17, TiC2812 = 32, TiC28027 = 33 };

bool IsDsPic(DspTarget target) noexcept;
bool IsTi(DspTarget target) noexcept;

// How a state gets its value before the solve.
enum class StateInput {
    Solved,       // computed by the routine, or a delay output
    UserSupplied, // name ends in "in": the user's code writes it
    RelativeAdc,  // last four characters hold "ind": reference minus A/D value
    PlainAdc,     // last three characters hold "in": the A/D value (assembly targets)
};

struct StateInfo {
    std::string name;
    StateInput input = StateInput::Solved;
    int channel = -1; // A/D channel of RelativeAdc and PlainAdc
};

// One visited entry of a row: a coefficient or a marker (a zero entry that a
// backward row must pass so that the forward row before it gets stored).
struct WalkEntry {
    int column = 0;
    bool marker = false;
    int coefficient = -1; // index into DspPlan::coefficients when !marker
};

struct WalkRow {
    int row = 0;
    bool forward = false;
    std::vector<WalkEntry> entries; // in walk order
    int lastTermColumn = -1;        // column of the row's last coefficient, -1 for none
};

struct Coefficient {
    int row = 0;
    int column = 0;
    long value = 0;   // floor(0.5 - a * 2^radix): negated fixed point
    std::string name; // "A" row+1 column+1
};

struct DelayCopy {
    int from = 0; // the "zi" state
    int to = 0;   // the "zo" state that takes its value
};

// The marker value written in comments for a passed zero entry.
inline constexpr double kMarkerValue = 1e-30;

struct DspPlan {
    std::string block;         // N: file and routine names
    std::string stateType;     // N_State
    std::string stateVariable; // N_Statei
    std::string coefType;      // N_Coef
    std::string coefVariable;  // N_Coefi
    ReducedMatrix matrix;
    std::vector<StateInfo> states;
    int firstSolvedRow = 0; // j: rows j-1 .. 0 are solved
    int radix = 0;
    std::string radixText;
    char channel = ' '; // the character after "ind" in the first state holding it
    std::vector<WalkRow> rows;
    std::vector<Coefficient> coefficients; // walk order
    std::vector<DelayCopy> delays;

    int stateCount() const noexcept { return matrix.size(); }
    // The name of state c; the right-hand column (c == n) is "rhs".
    std::string stateName(int column) const;
};

struct PlanResult {
    bool ok = false;
    std::string message;
    DspPlan plan;
};

// Builds the plan for block name `block`. Refuses: a block or state name that
// is not a C identifier, a missing or out-of-range "RADIX", a coefficient
// outside the 16-bit range (its row and column named), a non-zero entry in
// the right-hand column among the solved rows (the routine has no state to
// read it from), an A/D input whose channel is not a digit 0 to 8.
PlanResult MakeDspPlan(const std::string& block, ReducedMatrix matrix, const ParameterFile& parameters);

// The first solved row j of a matrix: the smallest row whose entries right
// of the diagonal (up to the last state column) are all zero.
int FirstSolvedRow(const ReducedMatrix& matrix);

// Pairs each "zi" state with the later "zo" states that take its value.
std::vector<DelayCopy> PairDelays(const std::vector<StateInfo>& states);

// How the name feeds its state (channel set for A/D inputs; -1 when the
// channel character is not a digit).
StateInfo ClassifyState(const std::string& name);

bool IsCIdentifier(const std::string& text) noexcept;

// Case-blind helpers on names.
bool StartsWithNoCase(const std::string& text, const char* prefix) noexcept;
bool ContainsNoCase(const std::string& text, const char* part) noexcept;

} // namespace browser::dspcode
