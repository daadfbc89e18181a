// The include pass: makes the project netlist self-contained. It runs the
// *DEFINE pass, expands .LIB, .INC and *INCLUDE statements, and copies from
// the referenced libraries every .MODEL and .SUBCKT definition that the
// netlist's devices use and do not define themselves.
#pragma once

#include "launcher/expr_evaluator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// A file that the expansion cycles copied in, read once however often it is
// included: its bytes and, for its sections, where the first ".lib <name>"
// line of each name ends (by the name in capitals) and where each ".endl"
// line begins.
struct IncludedFileText {
    std::string bytes;
    std::unordered_map<std::string, std::size_t> sectionStarts;
    std::vector<std::size_t> sectionEnds;
    bool statementsChecked = false; // its statements were found to be ASCII
};

// What the expansion cycles of one pass have included, for the limits that
// end includes which fan out: at most kMaxInclusions files or sections
// included in all, each cycle's text at most kMaxExpandedBytes, and the
// distinct files read at most kMaxExpandedBytes too. Real model libraries
// (tens of MB, including each other a few hundred times) stay far below.
inline constexpr std::size_t kMaxInclusions = 100000;
inline constexpr std::uintmax_t kMaxExpandedBytes = std::uintmax_t{512} << 20;
struct IncludeTally {
    std::size_t inclusions = 0;
    std::uintmax_t bytesRead = 0;
    // By the name as the statements write it: the cycles of a pass look
    // names up in the same folders.
    std::unordered_map<std::string, IncludedFileText> files;
};

// One expansion cycle over netlist text (exposed for tests): .LIB, .INC and
// *INCLUDE statements are rewritten; returns whether anything changed. A file
// to copy in that cannot be read raises the pass error (PassAbort) with code 2;
// a limit of the tally met raises it with code 1, naming the file.
bool ExpandIncludes(PrepRun& run, const std::string& text, std::string& out, IncludeTally& tally);
bool ExpandIncludes(PrepRun& run, const std::string& text, std::string& out);

} // namespace launcher
