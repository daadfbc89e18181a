// Case folding of netlist text as the passes read it: keywords and names are
// compared in upper case, except inside .CONTROL ... .ENDC blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace launcher {

struct PrepRun;

// Whether a control block is open; carried from one buffer of a file to the
// next.
struct FoldState {
    bool inControl = false;
    bool inQuotes = false; // inside a double-quoted text of the current line
};

// Folds `length` bytes from `text` in place: outside control blocks every byte
// that is not a line end and not in 32..126 becomes a blank (except bytes
// above 127 inside double quotes: a quoted file name keeps its characters)
// and letters become upper case. ".control" (any case) opens a block, ".endc"
// (any case) closes it.
void FoldNetlistCase(char* text, std::size_t length, FoldState& state);
void FoldNetlistCase(std::string& text);

// The 1-based number of the first line that holds a byte outside ASCII in a
// netlist statement, or 0 when there is none. Folding would blank such a byte
// and so split or shift the fields of the statement. Any byte may stand in a
// comment (the first line when `titleLine`, a line that begins with '*', the
// rest of a line from ';' or from a '$' after a blank), in double quotes (a
// file name) and in a .CONTROL block, which folding leaves alone.
std::size_t FirstNonAsciiStatementLine(std::string_view text, bool titleLine);

// Raises the pass error (PassAbort) with a message that names the file, the
// line number and the line when the text holds a byte outside ASCII in a
// statement (see FirstNonAsciiStatementLine).
void RefuseNonAsciiStatements(PrepRun& run, std::string_view text, const std::string& fileName, bool titleLine);

} // namespace launcher
