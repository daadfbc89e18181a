// The netlist's ".meas" statements, evaluated as ngspice evaluates its own:
// after each analysis, the statements of that analysis on the plot it made,
// whether the circuit's analyses ran by themselves or a command ran them
// ("run", "tran ...", a session's "run start"). Each statement is the
// command "meas" on that plot, so that its result is kept in full precision
// as a value of the plot. Parameter values in a statement are read from
// ngspice's constant vectors (see PreparedDeck::Measure) when it is
// evaluated.
#pragma once

#include "engine/deck_preparation.h"

#include <string>
#include <vector>

namespace engine {

class NgspiceSession;

class DeckMeasures {
public:
    DeckMeasures() = default;
    explicit DeckMeasures(std::vector<PreparedDeck::Measure> measures) : measures_(std::move(measures)) {}

    // Evaluates the statements on every plot made since the last call,
    // leaving ngspice's messages in the session for the caller to take.
    // ngspice's current plot stays as it was. Gives the plots it found.
    std::vector<std::string> measureNewPlots(NgspiceSession& spice);

    // "Warning: no <analysis> results for: <command>" for each statement
    // whose analysis has made no plot.
    std::vector<std::string> unmeasured() const;

    // The command for a statement, with its parameter values filled in from
    // `constants` (name and value); a name without a value stays.
    // The analysis that made a plot: "tran" for "tran3", ...
    static std::string analysisOf(const std::string& plot);

    static std::string commandWithValues(const PreparedDeck::Measure& measure,
                                         const std::vector<std::pair<std::string, double>>& constants);

private:
    std::vector<PreparedDeck::Measure> measures_;
    std::vector<std::string> seenPlots_;
    std::vector<std::string> measuredAnalyses_;
};

} // namespace engine
