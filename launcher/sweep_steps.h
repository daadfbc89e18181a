// What a sweep run here leaves of each step. Every step's engine run writes
// the drawing's listing (and raw file) anew, and the sweep's summary takes
// the listing's place at the end, so each step's listing and raw file are
// kept in the folder named after the circuit as "S<step>.out" and
// "S<step>.raw" (step from 1), the names a step sent to the farm has there.
// The drawing side reads the steps' listings back in step order.
#pragma once

#include <string>

namespace launcher {

struct OptimizerState;
struct PrepRun;

// Whether an optimizer batch steps every value it varies (a sweep) rather
// than searching one of them.
bool IsSweep(const OptimizerState& batch);

// The stored names of a step's kept listing and raw file, from the prepared
// netlist ("amp.ckt", step 2: "amp\S2.out").
std::string SweepStepListingName(const std::string& prepared, int step);
std::string SweepStepRawName(const std::string& prepared, int step);

// Removes the steps an earlier sweep of the circuit left ("S<n>.out" and
// "S<n>.raw" in its folder), so that a shorter sweep leaves no step of the
// longer one behind.
void RemoveSweepSteps(const PrepRun& run, const std::string& prepared);

// Keeps the listing and raw file the step's engine run wrote beside the
// prepared netlist as the step's own. A step whose run wrote no listing
// (`listingWritten` false) keeps none, so that no earlier run's listing
// passes for it. False, with `error` saying why, when a file could not be
// copied.
bool KeepSweepStep(const PrepRun& run, const std::string& prepared, int step, bool listingWritten, std::string& error);

} // namespace launcher
