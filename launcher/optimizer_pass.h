// The optimizer pass: varies one or two circuit values named by placeholders
// in "*OPT" comment lines, one engine run per value, sweeping a value that has
// a step and searching one without a step by golden-section search for the
// largest objective, which the engine reports as text in the mailbox.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class IpcBillboard;

namespace launcher {

struct PrepRun;

// One *OPT line; stored as 48 bytes in the parameter table file.
struct OptParameter {
    char name[16] = {};
    double start = 0;
    double end = 0;
    double step = 0;
    double current = 0;
};

// One optimizer batch: its *OPT parameters, the state of the search and the
// report; the run controller holds the batch it runs.
struct OptimizerState {
    std::array<OptParameter, 2> params{};
    int count = 0; // *OPT lines read (1 or 2)
    double a = 0, b = 0, x1 = 0, x2 = 0, f1 = 0, f2 = 0;
    bool evaluatingX2 = true;
    int iteration = 0;
    bool sweepMode = true;
    bool sweep1 = false, sweep2 = false;
    double best = 0;
    bool finished = false;
    std::string reportFile; // empty outside a batch
    long reportStartLength = 0;
    std::string message; // collected messages, below 255 characters
    double lastObjective = 0;
};

constexpr double kGoldenRatio = 0.6180339885;
constexpr std::size_t kOptTextLimit = 32000;

// File names, from the prepared netlist (stored, in the project folder).
std::string OptBaseName(const std::string& netlist);
// The binary parameter table. It has its own extension so that it never
// shares a file with the parameter pass's ".par" listing.
std::string OptTableName(const std::string& netlist);
std::string OptStepNetlistName(const std::string& netlist);
std::string OptReportName(const std::string& netlist);

// The optimizer's reader of SPICE numbers. False when the text is no number.
bool ReadOptNumber(const std::string& text, double& value);

// Each returns 0, or 1 after OptimizerError.
int RunOptimizerPass(PrepRun& run, OptimizerState& batch, const std::string& netlist);
int WriteStepNetlist(PrepRun& run, OptimizerState& batch, const std::string& netlist);
int OptimizerStart(PrepRun& run, OptimizerState& batch, const std::string& netlist);
int OptimizerWriteStep(PrepRun& run, OptimizerState& batch, const std::string& netlist);
// Reads the objective of the run just made and moves the search on. The
// objective text comes from the mailbox.
void OptimizerAdvance(PrepRun& run, OptimizerState& batch, const IpcBillboard& billboard);
void OptimizerAdvance(PrepRun& run, OptimizerState& batch, const std::string& objectiveText);
// Gathers the batch results ("Optimizer"), forgets the report file name.
void OptimizerFinish(PrepRun& run, OptimizerState& batch, const std::string& prepared);
// '1' into the error file, the collected message in an error box, the
// batch abandoned through its abort point.
void OptimizerError(PrepRun& run, OptimizerState& batch);
void AppendOptMessage(OptimizerState& batch, const std::string& piece);

} // namespace launcher
