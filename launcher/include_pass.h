// The include pass: makes the project netlist self-contained. It runs the
// *DEFINE pass, expands .LIB, .INC and *INCLUDE statements, and copies from
// the referenced libraries every .MODEL and .SUBCKT definition that the
// netlist's devices use and do not define themselves.
#pragma once

#include "launcher/expr_evaluator.h"

#include <string>
#include <vector>

namespace launcher {

struct PrepRun;

struct IncludeOptions {
    // The optimiser run options (Opt or FirstOpt): an unresolved model then
    // does not stop the run.
    bool optimizer = false;
};

// Runs the pass from `inputPath` to `outputPath` (stored names in the project
// folder). Returns 0 on success; 1 on failure (PassErrorCode: 1 general,
// 2 an included file (.INC, or *INCLUDE of a file that is no library) could
// not be read or the output was not written whole, 3 output or .CONTROL problem,
// 20 malformed device line); 2 when the *DEFINE output cannot be read;
// 3 when it cannot be written; 5 when the *DEFINE pass fails in a later
// resolution cycle. The names of the ".SWEEP" line go to `sweepNames` when
// given (emptied first).
int RunIncludePass(PrepRun& run, const std::string& inputPath, const std::string& outputPath,
                   const IncludeOptions& options = {}, SweptNames* sweepNames = nullptr);

// One expansion cycle over netlist text (exposed for tests): .LIB, .INC and
// *INCLUDE statements are rewritten; returns whether anything changed. A file
// to copy in that cannot be read raises the pass error (PassAbort) with code 2.
bool ExpandIncludes(PrepRun& run, const std::string& text, std::string& out);

} // namespace launcher
