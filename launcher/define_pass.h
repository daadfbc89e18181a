// The *DEFINE pass: text macros of a netlist. "*DEFINE name=value" makes every
// later stand-alone occurrence of the name in its region read as the value;
// the region of a definition inside a .SUBCKT block ends with that block.
#pragma once

#include "launcher/prep_run.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Finds `pattern` in text[place, place + length) without regard to case. A
// pattern that begins with a line end matches only at the beginning of a line
// (the line end itself is not part of the result). Returns the offset of the
// match, or npos.
std::size_t FindText(const std::string& text, std::size_t place, std::string_view pattern, std::size_t length);

// Offset of the first line at or after `from` (and before `to`) that begins
// with `keyword` (case-blind), or npos. Offset 0 (the title line) never counts.
std::size_t FindLineStart(const std::string& text, std::size_t from, std::size_t to, std::string_view keyword);

// One *DEFINE statement and its region.
struct DefineRecord {
    std::size_t regionStart = 0; // the line end before "*DEFINE"
    std::size_t regionEnd = 0;   // after the closing ".ENDS", or the end of the text
    std::vector<int> path;       // enclosing .SUBCKT block numbers, outermost first
    bool applied = false;
};

// Reads `inputPath`, applies the definitions and writes `outputPath` (both
// stored names in the project folder; they may be the same file). Returns 0,
// 2 (input cannot be opened) or 4 (an error ended the pass; the pass error
// code is then 1). A statement with a byte outside ASCII and an output that
// cannot be written raise the pass error (PassAbort) with a message naming
// the file.
int ExpandDefines(PrepRun& run, const std::string& inputPath, const std::string& outputPath);

// The pass on text in memory (already case-folded); for tests and for the
// include pass. Returns 0 or 4; on 4, `text` holds the marked text and
// `report` the line written to standard output.
int ApplyDefinesToText(PrepRun& run, std::string& text, const std::string& outputName, std::string* report = nullptr);

} // namespace launcher
