// The results of a batch of runs (a Monte Carlo batch, a parameter sweep)
// as plots of the engine's interpreter, where the viewer's Monte Carlo and
// Sweep dialogs find them and run their scripts over them.
//
// Each run of a batch left its plots in a raw file beside its netlist. The
// engine that serves the batch's results reads them back, one plot per run
// (the last analysis of its file), named after the run ("l1c2": lot 1,
// case 2; "step3": the third step), and adds the plots the dialogs' scripts
// rely on:
//   - "ref": the first run's vectors, the reference the dialogs list;
//   - "prob" and "montemax" (Monte Carlo) or "sweep" (a sweep): a scale
//     "default" with one element per run (the run numbers 1, 2, ...), where
//     the scripts collect one value per run;
//   - a "default" vector in the constants plot, so that every plot the
//     scripts skip is recognised by sameplot(X.default);
//   - in a sweep, a vector "paramindex" in each step's plot: its step number.
// Walking the plot list from its head (nextplot) meets the runs in order.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct BatchRun {
    std::string plotName; // the run's plot
    std::string rawPath;  // the raw file it left
};

enum class BatchKind { MonteCarlo, Sweep };

// The runs of a Monte Carlo batch of lots x cases whose case netlists lie
// in folder ("L<lot>C<case>" files, as the launcher writes them).
std::vector<BatchRun> monteCarloRuns(const std::string& folder, int lots, int cases);

// What loading a batch's results gave.
struct BatchLoad {
    int runs = 0;                      // plots read
    std::vector<std::string> problems; // one line per run that could not be read
};

// Adds the batch's plots to the active interpreter context. Runs whose raw
// file cannot be read (missing, damaged, no plot) are left out and named in
// the problems; the kind's plots are made whatever was read. Call it once
// per context.
BatchLoad loadBatchResults(BatchKind kind, const std::vector<BatchRun>& runs);

} // namespace engine
