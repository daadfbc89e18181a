// The Monte Carlo pass: writes one netlist per lot and case in which every
// component value that carries a tolerance (TOL=<number>[%] on the value, or
// TOL=<model> of a "*TOL <model> DEV=... LOT=..." statistical model) is
// replaced by a value drawn from a normal distribution whose three standard
// deviations are the tolerance.
#pragma once

#include "platform/crt_rand.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace launcher {

struct PrepRun;

struct ToleranceModel {
    std::string name; // at most 8 characters
    bool lotRelative = false;
    bool devRelative = false;
    float dev = 0.0f;
    float lotDeviation = 0.0f; // drawn once per lot
    float lot = 0.0f;
};

// What one Monte Carlo batch reads and draws: held by its MonteCarloCases.
struct MonteCarloState {
    bool nominal = false;
    std::vector<ToleranceModel> models; // at most 100
    // Messages already shown in this batch: a faulty statement is reported
    // once, not once per case.
    std::set<std::string> shownErrors;
};

constexpr std::size_t kMonteCarloTextLimit = 32000;
constexpr std::size_t kToleranceModelLimit = 100;

// The case netlists of one batch, written one at a time as the batch runs
// them, into the folder named after the netlist: L<lot>C<case><ext>, or for
// a nominal run one netlist named after the circuit. Draws come from the
// process-wide C runtime generator, a lot's deviations at its first case, so
// cases written in order draw what a pass writing them all at once would.
class MonteCarloCases {
public:
    // Reads `netlistPath` (a stored name in the project folder) and its
    // tolerance models and makes the case folder. 0, or 1 after a fatal
    // error (the error file then holds '1').
    int Begin(PrepRun& run, bool nominal, const std::string& netlistPath);
    // Writes the netlist of one case; 0, or 1 after a fatal error.
    int WriteCase(PrepRun& run, int lot, int caseNumber);
    // The stored name of a case's netlist.
    std::string CaseName(int lot, int caseNumber) const;
    const MonteCarloState& State() const { return state_; }

private:
    MonteCarloState state_;
    std::string original_;
    std::string folder_;       // the netlist's name without its extension
    std::string nativeFolder_; // the case folder, as found when the batch began
    std::string extension_;
    std::string base_; // the circuit's name without folder and extension
    bool nominal_ = false;
};

// The passes of a Monte Carlo series that a drawing's Simulation Control
// drives itself, one simulation per case: the netlist of each pass carries
// ".MONTE LOT=<lot> CASE=<case>" and the parts' tolerances, and the launcher,
// whose own Monte Carlo loop is off, draws the pass's values as its batch
// draws that case: the generator seeded as a batch seeds it at lot 1 case 1,
// the lot deviations drawn at a lot's first case. Passes asked in lot/case
// order, as the series asks them, get the values of the batch's cases.
class MonteCarloSeries {
public:
    // The lot and case a ".MONTE" line of the text names (both from 1);
    // nothing when it has none.
    static std::optional<std::pair<int, int>> PassOf(const std::string& text);
    // Writes `outputPath` (stored names in the project folder; it may be the
    // input) with the values drawn for the pass the input names. 0 after
    // writing, -1 (nothing written) for a netlist that names no pass, 1
    // after a fatal error (the error file then holds '1').
    int WritePass(PrepRun& run, const std::string& inputPath, const std::string& outputPath);

private:
    MonteCarloState state_;
    platform::CrtRandom random_;
    int lot_ = 0; // the lot whose deviations `state_` holds; 0 none
};

// Writes every case netlist of `netlistPath` at once (see MonteCarloCases).
// Returns 0, or 1 after a fatal error (the error file then holds '1').
int RunMonteCarloPass(PrepRun& run, bool nominal, int lots, int cases, const std::string& netlistPath);

// Reads a tolerance or component value: an optional '-', digits, an optional
// fraction, then an exponent or one scale suffix (F P N U M MEG K G, or '%',
// which marks the value relative). Fails when the value is an expression.
bool ParseTolValue(const std::string& text, double& value, bool& relative);

// A value as "%1.6e" or as a mantissa with a scale suffix (1K is "1.000000K").
std::string FormatSpiceNumber(double value);

// nominal + S * tolerance * 0.33333 with S the sum of twelve uniform numbers
// in -0.5..0.5 from rand(); the nominal value itself in a nominal run.
double GaussianDraw(const MonteCarloState& batch, double nominal, double tolerance);

// The applications of one case (exposed for tests): model tolerances, then
// value tolerances. Returns false after a message.
bool ApplyModelTolerances(MonteCarloState& batch, std::string& text);
bool ApplyValueTolerances(MonteCarloState& batch, std::string& text);
// Reads the *TOL statements of the text into the state.
void ReadToleranceModels(MonteCarloState& batch, const std::string& text);
void DrawLotDeviations(MonteCarloState& batch);

} // namespace launcher
