// The results of a Monte Carlo batch as plots of the engine's interpreter,
// where the viewer's Monte Carlo dialog finds them and runs its scripts over
// them.
//
// Each case of a batch left its plots in a raw file beside its netlist. The
// engine that serves the batch's results reads them back, one plot per case
// (the last analysis of its file), named after the case ("l1c2": lot 1,
// case 2), and adds the plots the dialog's scripts rely on:
//   - "ref": the first case's vectors, the reference the dialog lists;
//   - "prob" and "montemax": a scale "default" with one element per case
//     (the case numbers 1, 2, ...), where the scripts collect one value per
//     case;
//   - a "default" vector in the constants plot, its scale, so that every
//     plot the scripts skip is recognised by sameplot(X.default).
// Every case's plot has its cursors at the ends of its scale. The list
// reads constants, ref, the cases in order, prob, montemax.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct BatchRun {
    std::string plotName; // the run's plot
    std::string rawPath;  // the raw file it left
};

// The runs of a Monte Carlo batch of lots x cases whose case netlists lie
// in folder ("L<lot>C<case>" files, as the launcher writes them).
std::vector<BatchRun> monteCarloRuns(const std::string& folder, int lots, int cases);

// What loading a batch's results gave.
struct BatchLoad {
    int runs = 0;                      // plots read
    std::vector<std::string> problems; // one line per run that could not be read
};

// Adds the batch's plots to the active interpreter context. Cases whose raw
// file cannot be read (missing, damaged, no plot) are left out and named in
// the problems; "prob" and "montemax" count the cases read. Call it once
// per context.
BatchLoad loadMonteCarloResults(const std::vector<BatchRun>& runs);

} // namespace engine
